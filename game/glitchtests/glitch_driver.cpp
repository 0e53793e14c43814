/*
 * Runs one physics test per process: the environment names it, kTests supplies its maker, and the
 * test object then lives in the app's update list until it ends the process. GlitchTest::Update is
 * the clock: it counts ready updates, loads the level, carries out pending restores and hands the
 * remaining updates to the test's RunStep. Steps report through Check, which adds failures to
 * gGlitchFailures, and GlitchVerdict turns that count into the exit code. Level start and restore
 * share one save name, so a restore picks up what the running Game saved.
 */
#include "game/glitchtests/glitch_driver.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/kesp_string.h"
#include "game/app/app_seams.h"
#include "game/app/my_app.h"
#include "game/app/one_game.h"
#include "game/entities/player.h"
#include "game/entities/robot.h"
#include "game/glitchtests/crates_test.h"
#include "game/glitchtests/glitch_tests.h"
#include "game/levels/game.h"
#include "game/levels/game_services.h"
#include "game/replay/replay.h"
#include "game/world/world.h"

int gGlitchFailures = 0;

namespace {

constexpr const char* kSaveName = "glitchtest.sav";

// make is a plain function pointer, so a lambda in the table must capture nothing.
struct TableRow {
    const char* name;
    CPU* (*make)();
};

// The tests in the order their names are compared.
const TableRow kTests[] = {
    {"bossdoor", NewBossDoorTest}, {"bosses2", NewBosses2Test},
    {"energy", NewEnergyTest},     {"checkpoints", NewCheckpointsTest},
    {"virus", NewVirusTest},       {"dripcrash", NewDripCrashTest},
    {"slamwall", NewSlamwallTest}, {"velcrospikes", NewVelcroSpikesTest},
    {"leftedge", NewLeftEdgeTest}, {"map", NewMapTest},
    {"keys", NewKeysTest},         {"goosense", NewGooSenseTest},
    {"redbelts", NewRedBeltsTest}, {"crates", []() -> CPU* { return new CratesTest(); }},
    {"cancels", NewCancelsTest},   {"teleoff", NewTeleOffTest},
    {"scripts", NewScriptsTest},   {"scriptbench", NewScriptBench},
};

// The list of names is typed by hand, not built from kTests; a new row has to be added to both.
[[noreturn]] void UnknownTest(const char* name) {
    std::printf(
        "GLITCHTEST unknown test \"%s\" (known: bossdoor, bosses2, energy, checkpoints, virus, dripcrash, slamwall, "
        "velcrospikes, leftedge, map, keys, teleoff, goosense, redbelts, crates, cancels, scripts)\n",
        name);
    GlitchExit(2);
}

}  // namespace

void GlitchExit(int code) {
    // _exit does not flush stdio, so without this the last lines could be lost when output goes to
    // a pipe or file.
    std::fflush(stdout);
    // The recording's lock goes with the test, and the working folder of
    // the recordings with it (the touch test's recording stays).
    Rec3Reset();
    SelfTestRecordingsGo();
    _exit(code);
}

void StartGlitchTest() {
    AppStep("StartGlitchTest");
    const char* name = std::getenv("ZTP_GLITCHTEST");
    if (!name || !*name) return;
    const char* physics = std::getenv("ZTP_PHYSICS");
    if (physics && *physics) {
        // A version the readers do not know would reach the resume save:
        // above 2 forces Physics 2, below 0 Physics 1.
        const int version = std::atoi(physics);
        // 0, 1 and 2 pass through unchanged: 7 becomes 2 and -3 becomes 1. Text without a leading
        // number counts as 0, atoi's result for it.
        gPhysicsVersionOverride = version > 2 ? 2 : version < 0 ? 1 : version;
    }
    for (const TableRow& row : kTests) {
        if (std::strcmp(row.name, name) != 0) continue;
        gApp.mUpdateList.Add(row.make());
        return;
    }
    UnknownTest(name);
}

// The Game joins gApp only after its World has loaded. If no World with a robot comes of it,
// nothing is reported here; Update counts the empty updates and gives up.
void LoadBuiltInLevel(const char* name) {
    auto* game = new Game();
    game->mLevelPath = Sprintf("data://%s.nubbo", name);
    game->mSaveName = String(kSaveName);
    auto* world = new World();
    game->AddCPU(world);
    world->LoadLevel(game->mLevelPath, true);
    gApp.AddCPU(game);
}

void GlitchRestore(const char* levelPath) {
    gTempSaveName = String(kSaveName);
    Game* game = gApp.GoNewGame(String(levelPath));
    if (game) gApp.AddCPU(game);
}

Player* FindPlayer(int kind) {
    World* w = gWorld;
    if (!w) return nullptr;
    for (int i = 0; i < w->objects.mCount; ++i) {
        auto* p = static_cast<Player*>(w->objects[i]);
        if (p && p->kind == kind) return p;
    }
    for (int i = 0; i < w->parked.mCount; ++i) {
        Player* p = w->parked[i];
        if (p && p->kind == kind) return p;
    }
    return nullptr;
}

void PlaceRobotNear(Player* object) {
    World* w = gWorld;
    if (!w || !w->robot || !object) return;
    const IPoint c = World::WorldToGrid(object->position);
    for (int k = 2; k <= 6; ++k) {
        // Nearer columns come first, left before right: for an object in column 10 the order is 8,
        // 12, 7, 13 and so on to 4, 16. If nothing fits, the robot stays where it was.
        for (int column : {c.x - k, c.x + k}) {
            for (int row = c.y - 3; row <= c.y + 3; ++row) {
                // The robot needs two empty cells, this one and the one above, over a blocked one.
                if (w->GetGrid(column, row) != 0 || w->GetGrid(column, row - 1) != 0) continue;
                if (!w->IsBlocked(column, row + 1, false)) continue;
                const KespPoint centre = w->GridToWorld(column, row);
                w->robot->position = KespPoint(centre.x, centre.y + w->gridOrigin.y - 23.0f);
                w->robot->vy = 0.0f;
                return;
            }
        }
    }
}

void GlitchAnnounce(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// A failure does not stop the test; later checks still run. Flushing each line keeps it even if
// the game crashes afterwards.
void Check(bool ok, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::printf("GLITCHTEST   %s %s\n", ok ? "ok  " : "FAIL", text);
    std::fflush(stdout);
    if (!ok) ++gGlitchFailures;
}

void GlitchVerdict(const char* name) {
    std::printf("GLITCHTEST %s %s\n", name, gGlitchFailures == 0 ? "PASSED" : "FAILED");
    GlitchExit(gGlitchFailures == 0 ? 0 : 1);
}

void GlitchNeedsPhysics2(const char* name) {
    std::printf("GLITCHTEST %s needs ZTP_PHYSICS=2\n", name);
    GlitchExit(2);
}

void GlitchLevelLost(const char* name) {
    Check(false, "the level loaded");
    GlitchVerdict(name);
}

// Only the pointers are kept, so both strings must outlive the test, as literals do.
GlitchTest::GlitchTest(const char* name, const char* level, bool needsPhysics2, bool keepInvulnerable)
    : mName(name), mLevel(level), mNeedsPhysics2(needsPhysics2), mKeepInvulnerable(keepInvulnerable) {}

void GlitchTest::Update() {
    if (!gApp.mLoaded) return;
    const int n = mUpdates++;
    if (n < 29) return;
    if (n == 29) {
        gApp.GoIdle();
        return;
    }
    if (n == 49) {
        LoadBuiltInLevel(mLevel);
        mNoWorld = 0;
        return;
    }
    // This comes before the World check because the level has ended by now, and a missing World
    // must not count against the test here.
    if (mStep == kRestoreStep) {
        if (--mWait > 0) return;
        GlitchRestore(Sprintf("data://%s.nubbo", mLevel).c());
        mNoWorld = 0;
        mStep = mRestoreNext;
        mWait = 10;
        return;
    }
    if (n < 59) return;
    // Only updates in a row count, since a World with a robot sets the counter back to 0.
    if (!gWorld || !gWorld->robot) {
        if (++mNoWorld >= kGlitchNoWorldLimit) GlitchLevelLost(mName);
        return;
    }
    mNoWorld = 0;
    if (mNeedsPhysics2 && gWorld->physics < 2) GlitchNeedsPhysics2(mName);
    if (mKeepInvulnerable) gWorld->robot->invulnerableTicks = 1000;
    EveryUpdate();
    // A wait of 5 skips five updates and the step runs on the sixth; 0 runs it on the next one.
    if (mWait > 0) {
        --mWait;
        return;
    }
    RunStep();
}

// Call this last in a step: GoIdle ends the level, so pointers into its World must not be used
// afterwards. The save has to come first, while the Game still runs.
void GlitchTest::SaveAndRestore(int next) {
    if (gGame) gGame->Save();
    gApp.GoIdle();
    mRestoreNext = next;
    mStep = kRestoreStep;
    mWait = 30;
}
