// "bossdoor" and "bosses2": the door a dead boss opens when the robot dies
// around the boss's death, and bosses in goo, in a box and with families.
#include <algorithm>
#include <cstdio>

#include "engine/math/kesp_math.h"
#include "game/app/my_app.h"
#include "game/entities/red_baby.h"
#include "game/entities/red_boss.h"
#include "game/entities/red_guy.h"
#include "game/entities/robot.h"
#include "game/glitchtests/glitch_driver.h"
#include "game/glitchtests/glitch_tests.h"
#include "game/world/world.h"

namespace {

// One run of the door test. delay is the number of updates from the boss's final hit to the
// robot's death; ownDoorOpens is the result expected below physics 2.
struct BossDoorCase {
    const char* title;
    int delay;
    bool ownDoorOpens;
};

const BossDoorCase kBossDoorCases[3] = {
    {"robot dies on the final hit (respawns before the boss is gone)", 0, true},
    {"robot dies 40 updates after the final hit (respawns while the door is pending)", 40, false},
    {"robot dies 100 updates after the final hit (respawns after the door opened)", 100, true},
};

// Tells whether no cell of a straight door still holds 37. For a horizontal door the roles swap:
// column is then the fixed row, and firstRow to lastRow run along x, so (45, 30, 32, false) reads
// cells (30..32, 45).
bool DoorOpen(int column, int firstRow, int lastRow, bool vertical) {
    for (int i = 0; i <= lastRow - firstRow; ++i) {
        const int x = vertical ? column : firstRow + i;
        const int y = vertical ? firstRow + i : column;
        if (gWorld->GetGrid(x, y) == 37) return false;
    }
    return true;
}

// The drip boss's door (30..32, 45) and the blue boss's (27, 11..13).
bool OwnDoorOpen() { return DoorOpen(45, 30, 32, false); }
bool BlueDoorOpen() { return DoorOpen(27, 11, 13, true); }

// Plays the three cases one after another, each on a freshly loaded level. mPhase is the clock:
// -1000 asks for a reset, negative values wait for the level, and from 0 on it counts the updates
// of the running case.
class BossDoorTest : public CPU {
public:
    void Update() override {
        if (!gApp.mLoaded) return;
        const int n = mUpdates++;
        // The first 29 updates after the app has loaded are let pass before anything is started.
        if (n < 29) return;
        if (mPhase == -1000) {
            gApp.GoIdle();
            // From -30 the count reaches -10 after 20 updates, when the level is loaded, and
            // leaves ten more before the case begins at 0.
            mPhase = -30;
            return;
        }
        if (mPhase < 0) {
            ++mPhase;
            if (mPhase == -10) {
                LoadBuiltInLevel("SHORTBOSSY");
                mNoWorld = 0;
            }
            return;
        }
        // The clock stands still while the world or robot is missing, so a slow load does not
        // shift the timings. Only an unbroken run of such updates reaches the limit, as the
        // counter is reset below.
        if (!gWorld || !gWorld->robot) {
            if (++mNoWorld >= kGlitchNoWorldLimit) GlitchLevelLost("bossdoor");
            return;
        }
        mNoWorld = 0;
        const BossDoorCase& c = kBossDoorCases[mCase];
        const int p = mPhase;
        Robot* robot = gWorld->robot;
        if (p == 0) {
            std::printf("GLITCHTEST bossdoor: %s\n", c.title);
            std::fflush(stdout);
            mBoss = FindPlayer(kKindDripBoss);
            PlaceRobotNear(mBoss);
        }
        // Renewed on every update up to the planned death, so that the boss cannot kill the robot
        // early and spoil the timing.
        if (p < c.delay + 20) robot->invulnerableTicks = 1000;
        // This comes before the robot's death below because with a delay of 0 both fall on update
        // 20, and the boss has to be hit first.
        if (p == 20 && mBoss) {
            mBoss->health = 1;
            mBoss->Ouch(0);
        }
        if (p == c.delay + 20) {
            // The protection given above has to be taken away again before the robot is killed on
            // purpose.
            robot->invulnerableTicks = 0;
            robot->respawnTicks = 0;
            robot->Die(false, true);
        }
        // The doors are read 199 updates after the robot's death: at update 219, 259 or 319,
        // depending on the case.
        if (p == c.delay + 219) {
            Check(FindPlayer(kKindDripBoss) == nullptr, "the drip boss is dead");
            // From physics 2 on the boss's own door is expected to open in all three cases,
            // whatever the table says.
            if (c.ownDoorOpens || gWorld->physics >= 2) {
                Check(OwnDoorOpen(), "its own door (30..32,45) opened");
                Check(!BlueDoorOpen(), "the blue boss's door (27,11..13) stayed shut");
            } else {
                Check(!OwnDoorOpen(), "its own door (30..32,45) stayed shut (the glitch)");
                Check(BlueDoorOpen(), "the blue boss's door (27,11..13) opened instead (the door nearest 0,0)");
            }
            // The 3 is the length of kBossDoorCases and has to change along with it.
            if (++mCase == 3) GlitchVerdict("bossdoor");
            mPhase = -1000;
            // The next case loads the level again, so the old pointer must not be carried over.
            mBoss = nullptr;
            return;
        }
        ++mPhase;
    }

private:
    int mUpdates = 0;
    int mCase = 0;
    int mPhase = -1000;
    int mNoWorld = 0;
    Player* mBoss = nullptr;
};

// Takes the bosses through a chain of scenes in one level, each step setting up what a later one
// checks. A step names its successor and a wait through Next; a step that does not call it is
// entered again, which step 4 uses to watch a boss over many updates.
class Bosses2Test : public GlitchTest {
public:
    Bosses2Test() : GlitchTest("bosses2", "SHORTBOSSY", true, true) {}

    // Live objects of a kind in the object list; babies and red guys of one
    // family only, red guys not dying, and hatched ones when hatchedOnly.
    static int Count(int kind, int family, bool hatchedOnly) {
        int n = 0;
        for (int i = 0; i < gWorld->objects.mCount; ++i) {
            auto* p = static_cast<Player*>(gWorld->objects[i]);
            // The kind is settled here before the casts below, which are valid only for objects of
            // the matching class.
            if (!p || p->IsKilled() || p->kind != kind) continue;
            if (kind == kKindRedBaby && static_cast<RedBaby*>(p)->family != family) continue;
            if (kind == kKindRedGuy) {
                auto* guy = static_cast<RedGuy*>(p);
                if (guy->family != family || guy->doomed) continue;
                if (hatchedOnly && !guy->hatched) continue;
            }
            ++n;
        }
        return n;
    }
    static int Babies(int family) { return Count(kKindRedBaby, family, false); }
    static int Children(int family) { return Count(kKindRedGuy, family, true); }

    void RunStep() override {
        World* w = gWorld;
        switch (mStep) {
            case 0: {
                mBoss = FindPlayer(kKindBoss);
                PlaceRobotNear(mBoss);
                Announce("a blue boss in goo loses its floor");
                if (mBoss) {
                    const IPoint c = World::WorldToGrid(mBoss->position);
                    // Covers seven columns and three rows with goo: the boss's own row and the two
                    // above it.
                    Fill(c.x - 3, c.y - 2, c.x + 3, c.y, 2);
                }
                Next(1, 60);
                break;
            }
            case 1:
                if (mBoss) {
                    const IPoint c = World::WorldToGrid(mBoss->position);
                    // Clears four rows beneath the boss, wider than the goo on both sides, so that
                    // nothing is left for it to rest on.
                    Fill(c.x - 8, c.y + 1, c.x + 8, c.y + 4, 0);
                    mPos = mBoss->position;
                }
                Next(2, 60);
                break;
            case 2: {
                // Looked up again instead of using mBoss, since a boss that died may have left the
                // list by now. Finding none counts as a death too.
                Player* boss = FindPlayer(kKindBoss);
                Check(!boss || boss->doomed || boss->IsKilled(), "it fell into the goo and died");
                // A boss that is still around is removed so that it cannot disturb the later
                // scenes.
                if (boss) boss->Kill();
                Next(3, 0);
                break;
            }
            case 3: {
                mBoss = FindPlayer(kKindDripBoss);
                PlaceRobotNear(mBoss);
                Announce("a drip boss boxed in");
                if (mBoss) {
                    const IPoint c = World::WorldToGrid(mBoss->position);
                    // The block is filled whole and its middle cell opened again, leaving the boss
                    // one free cell with walls on all eight sides.
                    Fill(c.x - 1, c.y - 1, c.x + 1, c.y + 1, 1);
                    w->SetGrid(c.x, c.y, 0);
                    mPos = mBoss->position;
                }
                mLargest = 0.0f;
                mCounter = 0;
                Next(4, 0);
                break;
            }
            case 4:
                if (mBoss)
                    mLargest = std::max(mLargest, Math::Distance(mBoss->position.x, mBoss->position.y, mPos.x, mPos.y));
                // The largest distance over 1000 runs of this step is what counts, so a boss that
                // slips out and comes back is still noticed.
                if (++mCounter == 1000) {
                    Check(mLargest < 40.0f, "it stayed in its box (at most %.0f px from where it was)",
                          static_cast<double>(mLargest));
                    Next(5, 0);
                }
                break;
            case 5: {
                if (Player* boss = FindPlayer(kKindDripBoss)) boss->Kill();
                const IPoint c = World::WorldToGrid(mPos);
                // Builds a room of nine by nine cells around the old box: the rim is wall and the
                // seven by seven cells inside are emptied, which also removes the box.
                for (int x = c.x - 4; x <= c.x + 4; ++x)
                    for (int y = c.y - 4; y <= c.y + 4; ++y)
                        w->SetGrid(x, y, (x == c.x - 4 || x == c.x + 4 || y == c.y - 4 || y == c.y + 4) ? 1 : 0);
                const KespPoint p = w->GridToWorld(c.x, c.y + 3);
                mA = static_cast<RedBoss*>(w->CreatePlayerByID(kKindRedBoss));
                mA->position = KespPoint(p.x - 40.0f, p.y - 40.0f);
                // Energized twice because step 7 expects this boss's babies at level 2. The other
                // boss stays plain for comparison.
                mA->Energize();
                mA->Energize();
                mA->health = 20;
                w->objects.Add(mA);
                mB = static_cast<RedBoss*>(w->CreatePlayerByID(kKindRedBoss));
                mB->position = KespPoint(p.x + 40.0f, p.y - 40.0f);
                mB->health = 30;
                w->objects.Add(mB);
                Announce("red bosses, their babies and their deaths");
                Next(6, 5);
                break;
            }
            case 6:
                // The family numbers are kept apart from the bosses because step 10 still needs
                // them after the first boss has been killed.
                mFamilyA = mA->family;
                mFamilyB = mB->family;
                Check(mFamilyA != 0 && mFamilyB != 0 && mFamilyA != mFamilyB, "each red boss has a family (%d, %d)",
                      mFamilyA, mFamilyB);
                // Both get the same hit, so the different number of babies in step 7 comes from
                // their differing state.
                mA->Ouch(0);
                mB->Ouch(0);
                Next(7, 40);
                break;
            case 7: {
                int j = 0;
                int i = 0;
                for (int k = 0; k < w->objects.mCount; ++k) {
                    auto* p = static_cast<Player*>(w->objects[k]);
                    // Counts by hand instead of through Babies, because the energy and health of
                    // each baby have to be looked at as well.
                    if (!p || p->kind != kKindRedBaby || static_cast<RedBaby*>(p)->family != mFamilyA) continue;
                    ++j;
                    if (p->energyLevel == 2 && p->health == 12) ++i;
                }
                Check(j == 2, "the energized one, low, had two babies (%d)", j);
                Check(i == 2, "both have its energy: level 2, 12 HP (%d of them)", i);
                Check(Babies(mFamilyB) == 1, "the other had one baby");
                Next(8, 300);
                break;
            }
            case 8: {
                const int children = Children(mFamilyB);
                Check(children > 0, "the other's baby hatched (%d children)", children);
                // The cooldowns are cleared so that the next hit can bring new babies without
                // waiting, giving the mother a family to lose in step 10.
                mA->layCooldown = 0;
                mB->layCooldown = 0;
                mA->Ouch(0);
                mB->Ouch(0);
                Next(9, 20);
                break;
            }
            case 9:
                // Only reports the numbers for the log; nothing is checked in this step.
                std::printf(
                    "GLITCHTEST   ..   the mother: %d children, %d babies balled up; the other: %d children, %d "
                    "babies\n",
                    Children(mFamilyA), Babies(mFamilyA), Children(mFamilyB), Babies(mFamilyB));
                std::fflush(stdout);
                mA->health = 1;
                mA->Ouch(0);
                Next(10, 200);
                break;
            case 10: {
                // Count leaves out red guys that are doomed, so a child still in the middle of
                // dying already counts as gone.
                Check(Children(mFamilyA) == 0, "her children died with her");
                Check(Babies(mFamilyA) == 0, "her babies died, balled up or not");
                const int family = Children(mFamilyB) + Babies(mFamilyB);
                Check(family > 1, "the other red boss's family lives (%d)", family);
                // Has to be read before the child is hit, since step 11 measures the growth from
                // here.
                mBonus = w->bonusTicks;
                for (int k = 0; k < w->objects.mCount; ++k) {
                    auto* p = static_cast<Player*>(w->objects[k]);
                    if (!p || p->IsKilled() || p->kind != kKindRedGuy) continue;
                    auto* guy = static_cast<RedGuy*>(p);
                    if (!guy->hatched || guy->family != mFamilyB) continue;
                    guy->health = 1;
                    guy->Ouch(0);
                    // Exactly one child is hit, as the expected gain of 50 is for a single one.
                    // Leaving at once also means the list is not walked further after the hit.
                    break;
                }
                Next(11, 120);
                break;
            }
            case 11: {
                const int grew = w->bonusTicks - mBonus;
                Check(grew == 50, "killing a child saves a second (%d updates)", grew);
                GlitchVerdict("bosses2");
            }
        }
    }

private:
    void Announce(const char* text) {
        std::printf("GLITCHTEST bosses2: %s\n", text);
        // Flushed so that the log shows which scene was running even if the program stops in the
        // middle of it.
        std::fflush(stdout);
    }
    void Next(int step, int wait) {
        mStep = step;
        mWait = wait;
    }
    // Both corners are included: x from 5 to 7 fills three columns.
    static void Fill(int x1, int y1, int x2, int y2, int code) {
        for (int x = x1; x <= x2; ++x)
            for (int y = y1; y <= y2; ++y) gWorld->SetGrid(x, y, static_cast<char>(code));
    }

    Player* mBoss = nullptr;
    RedBoss* mA = nullptr;
    RedBoss* mB = nullptr;
    KespPoint mPos;
    float mLargest = 0.0f;
    int mCounter = 0;
    int mFamilyA = 0;
    int mFamilyB = 0;
    int mBonus = 0;
};

}  // namespace

// The test classes are local to this source, so these two functions are how other code gets one,
// as a plain CPU pointer to a new object.
CPU* NewBossDoorTest() { return new BossDoorTest(); }
CPU* NewBosses2Test() { return new Bosses2Test(); }
