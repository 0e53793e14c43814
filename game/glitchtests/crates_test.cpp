/*
 * Runs crate scenarios one after another in a loaded level, then saves and restores the game in
 * mid-push and mid-fall. Update drives it all, one step per call: it loads the level, builds the
 * list around the robot's cell, and for each scenario lets Next prepare the arena, feeds the
 * actions while a watch function samples, then runs the check. Setups, watches and checks talk to
 * each other through shared members such as steps, others, keys and flag. After the last scenario
 * Next hands over to Restore, whose phase number carries it across the updates in which there may
 * be no world.
 */
#include "game/glitchtests/crates_test.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/app/my_app.h"
#include "game/entities/crate.h"
#include "game/entities/nubbo.h"
#include "game/entities/player.h"
#include "game/entities/robot.h"
#include "game/glitchtests/glitch_driver.h"
#include "game/levels/game.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"

namespace {

constexpr int kButtonKey = 7;

void ResetMotion(Robot* robot) {
    robot->speed = 0.0f;
    robot->facing = 1.0f;
    robot->lookDir = 1.0f;
    robot->vy = 0.0f;
}

bool KeyThisTick(int key) { return gWorld && gWorld->keysThisTick.count(key) != 0; }

}  // namespace

CratesTest::CratesTest() = default;
CratesTest::~CratesTest() = default;

KespPoint CratesTest::Centre(int dx, int dy) const {
    const IPoint c = Cell(dx, dy);
    if (gWorld) return gWorld->GridToWorld(c);
    return KespPoint(static_cast<float>(c.x) * 40.0f + 20.0f, static_cast<float>(c.y) * 40.0f + 20.0f);
}

// Clears bits 16 to 22 after setting the code, so that a value PutBelt or a setup left there can't
// outlive its scenario when Arena rewrites the cell.
void CratesTest::PutCell(int dx, int dy, int code) {
    const IPoint c = Cell(dx, dy);
    gWorld->SetGrid(c.x, c.y, static_cast<char>(code));
    if (uint32_t* value = gWorld->GetGridPtr(c.x, c.y)) *value &= ~0x7F0000u;
}

void CratesTest::PutBelt(int dx, int dy, int code) {
    const IPoint c = Cell(dx, dy);
    gWorld->SetGrid(c.x, c.y, static_cast<char>(code));
    if (uint32_t* value = gWorld->GetGridPtr(c.x, c.y)) *value = (*value & ~0x7F0000u) | 0x10000u;
}

void CratesTest::RobotAt(int dx, int dy) {
    Robot* robot = gWorld->robot;
    const KespPoint centre = Centre(dx, dy);
    robot->position = KespPoint(centre.x, centre.y + gWorld->gridOrigin.y - 23.0f);
    ResetMotion(robot);
}

Crate* CratesTest::CrateAt(int dx, int dy, float ox) {
    const KespPoint centre = Centre(dx, dy);
    return gWorld->AddCrate(KespPoint(centre.x + ox, centre.y));
}

void CratesTest::BeltSpeed(float speed) {
    gWorld->beltSpeed = speed;
    gWorld->beltTarget = speed;
}

Crate* CratesTest::First() {
    if (!gWorld) return nullptr;
    for (Crate* crate : gWorld->crates)
        if (crate && !crate->IsKilled()) return crate;
    return nullptr;
}

std::vector<Crate*> CratesTest::Live() {
    std::vector<Crate*> live;
    if (!gWorld) return live;
    for (Crate* crate : gWorld->crates)
        if (crate && !crate->IsKilled()) live.push_back(crate);
    return live;
}

// Compares addresses only and never reads through the argument, so a pointer to an object the
// world has already dropped may be passed in.
Player* CratesTest::Listed(Player* object) {
    if (!gWorld || !object) return nullptr;
    for (int i = 0; i < gWorld->objects.mCount; ++i)
        if (gWorld->objects[i] == object) return object;
    return nullptr;
}

Player* CratesTest::FirstMade() { return made.empty() ? nullptr : Listed(made.front()); }

bool CratesTest::Well(Player* object) {
    Player* p = Listed(object);
    return p && !p->IsKilled() && !p->doomed;
}

// The exact opposite of Well, so an object that is no longer listed counts as gone.
bool CratesTest::GoneOrDying(Player* object) {
    Player* p = Listed(object);
    return !p || p->IsKilled() || p->doomed;
}

void CratesTest::Add(const char* title, std::function<void()> setup, int updates, int actions,
                     std::function<void()> check, int release) {
    Scenario s;
    s.title = title;
    s.setup = std::move(setup);
    s.updates = updates;
    s.actions = actions;
    s.check = std::move(check);
    s.release = release;
    scenarios.push_back(std::move(s));
}

void CratesTest::Build() {
    BuildPushes();
    BuildWalls();
}

// Falling and sinking crates are passed over, so one that drops through the cell's centre at this
// moment doesn't count as standing there.
bool CratesTest::At(int dx, int dy) {
    const KespPoint centre = Centre(dx, dy);
    for (Crate* crate : Live()) {
        if (crate->falling || crate->sinkDepth != 0.0f) continue;
        if (std::fabs(crate->position.x - centre.x) < 0.01f && std::fabs(crate->position.y - centre.y) < 0.01f)
            return true;
    }
    return false;
}

float CratesTest::OffCell(Crate* crate, int dx) {
    // Far below the offsets the checks ask for, so a missing crate fails "a > 10" as well as
    // "fabs(a) < 0.01".
    if (!crate) return -999.0f;
    return crate->position.x - Centre(dx, 0).x;
}

// Counts a crate once however many signs of motion it shows. A non-zero beltCode is enough, so a
// crate may count while its x stands still.
int CratesTest::Moving() {
    int moving = 0;
    for (Crate* crate : Live())
        if (crate->pushSpeed != 0.0f || crate->falling || crate->sinkDepth > 0.0f || crate->beltCode != 0) ++moving;
    return moving;
}

// Records the object in made too, which is how Arena finds it for removal wherever it has
// wandered.
Player* CratesTest::Make(int kind, int dx, int dy) {
    Player* p = gWorld->CreatePlayerByID(kind);
    if (!p) return nullptr;
    p->position = Centre(dx, dy);
    gWorld->objects.Add(p);
    made.push_back(p);
    return p;
}

// Samples the crate's x on each update and sorts the change into steps or others, but only while
// the robot is pushing that crate. With step 3, a move from 120 to 123 adds to steps and one from
// 120 to 122 to others. A lastX of 0 means no sample yet.
std::function<void()> CratesTest::WatchPush(float step) {
    return [this, step]() {
        Crate* crate = First();
        Robot* robot = gWorld->robot;
        if (!crate || !robot) return;
        if (robot->pushedCrate == crate && lastX != 0.0f) {
            const float d = crate->position.x - lastX;
            if (std::fabs(d - step) < 0.01f)
                ++steps;
            else
                ++others;
            const float gap = (crate->position.x - 20.0f) - (robot->position.x + robot->box.x + robot->box.w);
            if (gap > maxGap) maxGap = gap;
        }
        lastX = crate->position.x;
    };
}

// The first settle samples may move freely. The very first has nothing to compare with, so it is
// left out even when settle is 0.
std::function<void()> CratesTest::WatchStill(int settle) {
    return [this, settle]() {
        Crate* crate = First();
        if (!crate) return;
        const int c = watched++;
        if (c > 0 && c >= settle && std::fabs(crate->position.x - lastX) > 0.001f) ++others;
        lastX = crate->position.x;
    };
}

// Counts updates, not sends: a key sent twice in one update adds one. Updates without a live crate
// add nothing.
std::function<void()> CratesTest::WatchKey(int key) {
    return [this, key]() {
        if (!First()) return;
        if (KeyThisTick(key)) ++keys;
    };
}

// Kills what the level and earlier scenarios left in the arena, redraws its cells and resets the
// counters. It leaves mark, mark2, keys and the robot's apps other than kAppTracks alone, so a
// setup that relies on those must set them itself.
void CratesTest::Arena() {
    World* w = gWorld;
    for (Crate* crate : w->crates)
        if (crate && !crate->IsKilled()) crate->Kill();
    for (Player* object : made) {
        Player* p = Listed(object);
        if (p && !p->IsKilled()) p->Kill();
    }
    made.clear();
    const KespPoint corner = Centre(-14, -10) - w->gridOrigin;
    // 29 columns (-14 to 14) of 40 units make 1160 and 15 rows (-10 to 4) make 600, so this has to
    // change together with the cell loops below.
    const KespRect arena(corner.x, corner.y, 1160.0f, 600.0f);
    Robot* robot = w->robot;
    for (int i = 0; i < w->objects.mCount; ++i) {
        auto* p = static_cast<Player*>(w->objects[i]);
        if (!p || p == robot || p == static_cast<Player*>(w->nubbo) || p->kind == kKindCrate) continue;
        if (arena.ContainsPoint(p->position.x, p->position.y) && !p->IsKilled()) p->Kill();
    }
    for (int i = 0; i < w->parked.mCount; ++i) {
        Player* p = w->parked[i];
        if (!p || p == static_cast<Player*>(w->nubbo)) continue;
        if (arena.ContainsPoint(p->position.x, p->position.y) && !p->IsKilled()) p->Kill();
    }
    // Row 1 is the floor, so things stand in row 0, between walls in columns -14 and 14.
    for (int dy = -10; dy <= 4; ++dy)
        for (int dx = -14; dx <= 14; ++dx) PutCell(dx, dy, (dx == -14 || dx == 14 || dy == 1 || dy == 2) ? 1 : 0);
    robot->respawnTicks = 0;
    robot->pushedCrate = nullptr;
    robot->invulnerableTicks = 1000;
    robot->stunTicks = 0;
    robot->health = robot->maxHealth;
    robot->rocketTicks = 0;
    robot->upRocketTicks = 0;
    robot->apps[kAppTracks] = true;
    RobotAt(-12, 0);
    deaths = 0;
    watch = nullptr;
    // Only the first call finds the sentinel and stores the level's own belt speed; later calls
    // bring that speed back after a scenario changed it.
    if (savedBelt == -999.0f) savedBelt = w->beltSpeed;
    BeltSpeed(savedBelt);
    lastX = 0.0f;
    maxGap = 0.0f;
    steps = 0;
    others = 0;
    watched = 0;
    flag = false;
    flag2 = false;
}

// Positions are printed in cells from the centre of cell (0, 0): a crate 20 units to its right
// shows as 0.500.
void CratesTest::Dump() {
    std::string text;
    char piece[256];
    const KespPoint centre = Centre(0, 0);
    for (Crate* crate : Live()) {
        std::snprintf(piece, sizeof piece, " crate(%.3f,%.3f push %g fall %d sunk %g belt %d)",
                      static_cast<double>((crate->position.x - centre.x) / 40.0f),
                      static_cast<double>((crate->position.y - centre.y) / 40.0f),
                      static_cast<double>(crate->pushSpeed), crate->falling ? 1 : 0,
                      static_cast<double>(crate->sinkDepth), static_cast<int>(crate->beltCode));
        text += piece;
    }
    if (Robot* robot = gWorld ? gWorld->robot : nullptr) {
        std::snprintf(piece, sizeof piece, " robot(%.2f,%.2f kill %d)",
                      static_cast<double>((robot->position.x - centre.x) / 40.0f),
                      static_cast<double>((robot->position.y - centre.y) / 40.0f), robot->respawnTicks);
        text += piece;
    }
    std::printf("GLITCHTEST   ..     %s\n", text.c_str());
    std::fflush(stdout);
}

void CratesTest::Next() {
    ++current;
    if (current >= static_cast<int>(scenarios.size())) {
        phase = 1;
        Restore();
        return;
    }
    const Scenario& s = scenarios[current];
    std::printf("GLITCHTEST   ..   %s\n", s.title);
    std::fflush(stdout);
    // A title that starts with a space marks a scenario that continues the one before, so the
    // arena, the watch and the counters stay as they were.
    if (s.title[0] != ' ') Arena();
    if (!s.setup) std::abort();
    s.setup();
    tick = 0;
}

void CratesTest::Update() {
    if (!gApp.mLoaded) return;
    const int t = ticks++;
    if (t < 29) return;
    if (t == 29) {
        gApp.GoIdle();
        return;
    }
    if (t == 49) {
        LoadBuiltInLevel("SHORTBOSSY");
        return;
    }
    if (wait > 0) {
        --wait;
        return;
    }
    // These phases come before the world test below, since the level is being left and loaded
    // again and Restore handles an absent world itself.
    if (phase == 3 || phase == 4) {
        Restore();
        return;
    }
    if (t < 59) return;
    if (!gWorld || !gWorld->robot) {
        if (++noWorld >= kGlitchNoWorldLimit) GlitchLevelLost("crates");
        return;
    }
    noWorld = 0;
    if (gWorld->physics < 2) {
        std::puts("GLITCHTEST crates needs ZTP_PHYSICS=2");
        GlitchExit(2);
    }
    if (phase == 1 || phase == 2 || phase == 5) {
        Restore();
        return;
    }
    if (scenarios.empty()) {
        std::printf("GLITCHTEST crates: the crates' rules, scenario by scenario\n");
        std::fflush(stdout);
        // Taken once: the cells of the scenarios, and of the checks after the restore, are offsets
        // from here.
        base = World::WorldToGrid(gWorld->robot->position);
        Build();
        current = -1;
        tick = 0;
        gGlitchActions = 0;
        Next();
        return;
    }
    if (current == -1) {
        gGlitchActions = 0;
        Next();
        return;
    }
    const Scenario& s = scenarios[current];
    const int n = tick;
    // n runs from 0 to updates - 1 and the check comes one update later. With updates 60 and
    // release 50, the actions are held for 50 updates and let go for 10.
    if (n < s.updates) {
        int held = (s.release >= 0 && n >= s.release) ? 0 : s.actions;
        if (gWorld->robot->respawnTicks == 30) ++deaths;
        // Bit 8 becomes a tap on every tenth update instead of a long hold: 40 updates give taps
        // at 0, 10, 20 and 30. Other bits are dropped meanwhile.
        if (held & 8) held = (n % 10 == 0) ? 8 : 0;
        gGlitchActions = static_cast<uint32_t>(held);
        if (watch) watch();
        ++tick;
        return;
    }
    gGlitchActions = 0;
    if (!s.check) std::abort();
    const int before = gGlitchFailures;
    s.check();
    // Has to come before Next, whose Arena call kills the crates this would print.
    if (gGlitchFailures != before) Dump();
    Next();
}

void CratesTest::Restore() {
    World* w = gWorld;
    switch (phase) {
        case 1: {
            std::puts("GLITCHTEST   ..   a save and restore in the middle of a push and of a fall");
            std::fflush(stdout);
            Arena();
            RobotAt(-1, 0);
            CrateAt(0, 0);
            CrateAt(4, -5);
            if (Player* button = Make(kKindCrateButton, 0, 0)) button->key = kButtonKey;
            keys = 0;
            phase = 2;
            tick = 0;
            return;
        }
        case 2: {
            gGlitchActions = 2;
            if (KeyThisTick(kButtonKey)) ++keys;
            const int n = tick++;
            if (n < 13) return;
            gGlitchActions = 0;
            int fallingCount = 0;
            for (Crate* crate : Live()) fallingCount += crate->falling ? 1 : 0;
            Check(w->robot->pushedCrate && w->robot->pushedCrate->pushSpeed > 0.0f && fallingCount == 1,
                  "saved with a push and a fall under way");
            if (gGame) gGame->Save();
            gApp.GoIdle();
            phase = 3;
            wait = 30;
            return;
        }
        case 3:
            // Update returns early while wait runs down and leaves the actions as they are, so the
            // robot keeps pushing through those ten updates, up to the check in phase 4.
            gGlitchActions = 2;
            GlitchRestore("data://SHORTBOSSY.nubbo");
            phase = 4;
            wait = 10;
            return;
        case 4: {
            if (!w || !w->robot) {
                if (++noWorld >= kGlitchNoWorldLimit) GlitchLevelLost("crates");
                return;
            }
            noWorld = 0;
            int fallingCount = 0;
            for (Crate* crate : Live()) fallingCount += crate->falling ? 1 : 0;
            Check(w->robot->pushedCrate && w->robot->pushedCrate->pushSpeed > 0.0f && fallingCount == 1,
                  "restored: the robot still pushes, the other still falls");
            gGlitchActions = 0;
            phase = 5;
            tick = 0;
            return;
        }
        case 5: {
            if (KeyThisTick(kButtonKey)) ++keys;
            const int n = tick++;
            if (n < 59) return;
            // keys belongs to the test and not to the world, so the count carries over the save
            // and restore.
            Check(keys == 1, "the button sent its key once, before the save (%d)", keys);
            Crate* pushed = nullptr;
            // The crates are told apart by place, not by list order: the pushed one starts in
            // column 0, the other falls in column 4.
            const float limit = Centre(3, 0).x;
            for (Crate* crate : Live())
                if (crate->position.x < limit) pushed = crate;
            const float off = OffCell(pushed, 0);
            Check(pushed && off > 10.0f && At(4, 0) && Live().size() == 2 && !w->robot->pushedCrate && Moving() == 0,
                  "both stand: the pushed one where the robot let go (%.2f), the other where it fell",
                  static_cast<double>(off));
            if (gGlitchFailures != 0) Dump();
            GlitchVerdict("crates");
        }
        default:
            return;
    }
}
