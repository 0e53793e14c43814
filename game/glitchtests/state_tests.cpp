// "energy", "checkpoints", "virus" and "dripcrash": how level objects keep
// or share their state across saves, respawns and deaths.
#include <cstdio>

#include "game/app/my_app.h"
#include "game/entities/acid.h"
#include "game/entities/computron.h"
#include "game/entities/drip.h"
#include "game/entities/gun_target.h"
#include "game/entities/robot.h"
#include "game/glitchtests/glitch_driver.h"
#include "game/glitchtests/glitch_tests.h"
#include "game/levels/game.h"
#include "game/world/world.h"

namespace {
// Short names such as Make stand in other sources of the library's unity
// batches too.
namespace state_tests {

// Runs four scripted scenarios in SHORTBOSSY, each a GlitchTest whose RunStep is a state machine:
// mStep picks the stage, mWait sets the pause before the next one, and the last stage calls
// GlitchVerdict. The first stage builds a scene around the robot with the small helpers here;
// later stages disturb it and compare the outcome through Check. The energy, checkpoints and virus
// tests read World::physics, because the result they demand differs between values below 2 and the
// rest; the drip test demands one result throughout. Members filled in stage 0 are used by the
// later stages, so the order of the stages matters.
void Clear(int x1, int y1, int x2, int y2) {
    // Both corners are included: from r.x - 3, r.y - 5 to r.x + 3, r.y - 2 is 7 by 4 cells. A
    // first corner beyond the second clears nothing.
    for (int x = x1; x <= x2; ++x)
        for (int y = y1; y <= y2; ++y) gWorld->SetGrid(x, y, 0);
}

// The position is set before the object joins the world's list, so no pass over that list meets it
// anywhere else. Callers keep the result only to reach the object again.
Player* Make(int kind, KespPoint at) {
    Player* p = gWorld->CreatePlayerByID(kind);
    p->position = at;
    gWorld->objects.Add(p);
    return p;
}

// Compares grid cells instead of coordinates, so an object that moved a little within its cell
// still counts.
bool InCell(const Player* p, IPoint c) {
    const IPoint at = World::WorldToGrid(p->position);
    return at.x == c.x && at.y == c.y;
}

// Steps 1 to 3 form a loop: save and go idle, restore, count the restore. It is run twice before
// step 4 judges the result.
class EnergyTest : public GlitchTest {
public:
    EnergyTest() : GlitchTest("energy", "SHORTBOSSY", false, false) {}

    void RunStep() override {
        World* w = gWorld;
        switch (mStep) {
            case 0: {
                const IPoint r = World::WorldToGrid(w->robot->position);
                // Takes the first empty cell 2 to 9 columns along from the robot in row r.y - 1.
                // With columns 2 and 3 filled, k stops at 4 and mCell becomes (r.x + 4, r.y - 1).
                for (int k = 2; k <= 9; ++k) {
                    if (w->GetGrid(r.x + k, r.y - 1) != 0) continue;
                    mCell = IPoint(r.x + k, r.y - 1);
                    break;
                }
                // The energy is both a tile in the grid and an object in the same cell; step 4
                // counts the objects.
                w->SetGrid(mCell.x, mCell.y, kTileMonsterEnergy);
                Make(kKindMonsterEnergy, w->GridToWorld(mCell));
                GlitchAnnounce("GLITCHTEST energy: monster energy, saved and restored twice, then eaten by a fly");
                mStep = 1;
                break;
            }
            case 1:
                // The save has to come before GoIdle, after which there is no World left to save.
                if (gGame) gGame->Save();
                gApp.GoIdle();
                mStep = 2;
                mWait = 30;
                break;
            case 2:
                // Handled in Update: no World exists until the restore.
                break;
            case 3:
                // The increment comes first: the first restore makes mRestores 1 and leads back to
                // step 1, the second makes it 2 and leads on to step 4.
                mStep = ++mRestores < 2 ? 1 : 4;
                break;
            case 4: {
                int count = 0;
                for (int i = 0; i < w->objects.mCount; ++i) {
                    auto* p = static_cast<Player*>(w->objects[i]);
                    // Only live energies in the test's own cell count, so neither a killed one
                    // still listed nor one elsewhere in the level changes the result.
                    if (p && p->kind == kKindMonsterEnergy && !p->IsKilled() && InCell(p, mCell)) ++count;
                }
                Player* fly = Make(kKindBuzzoid, w->GridToWorld(mCell));
                const int h0 = fly->health;
                // The bite is called directly, so the two health readings enclose it and nothing
                // else.
                fly->EatEnergyAt(mCell.x, mCell.y);
                const int h1 = fly->health;
                if (w->physics < 2) {
                    Check(count == 3, "three energies after two restores (%d): the glitch", count);
                    // Each energizing doubles the health, so three of them shift it by 3: 5 HP
                    // becomes 40, where a single one gives 10.
                    Check(h1 == h0 << 3, "one bite energized the fly three times (HP %d to %d)", h0, h1);
                } else {
                    Check(count == 1, "one energy after two restores (%d)", count);
                    Check(h1 == h0 << 1, "one bite energized the fly once (HP %d to %d)", h0, h1);
                }
                GlitchVerdict("energy");
            }
        }
    }

    // Takes over from the base class for the restore alone. Every other update goes on to
    // GlitchTest::Update, and so do those of step 2 while the app isn't loaded or mUpdates is
    // below 59.
    void Update() override {
        // The restore is an ordinary step: its 30 updates of waiting run
        // without a World, so they are counted here.
        if (gApp.mLoaded && mStep == 2 && mUpdates >= 59) {
            // This path returns before GlitchTest::Update, so the count is kept going here.
            ++mUpdates;
            // Step 1 leaves mWait at 30, so 30 updates only count down and the next one restores.
            if (mWait > 0) {
                --mWait;
                return;
            }
            GlitchRestore("data://SHORTBOSSY.nubbo");
            // Leaving step 2 at once keeps the next update from restoring again.
            mStep = 3;
            mWait = 10;
            return;
        }
        GlitchTest::Update();
    }

private:
    IPoint mCell{0, 0};
    int mRestores = 0;
};

// Watches the same pair of checkpoints twice, first with the robot placed between them and then
// after its death and respawn. Each watch adds up Activations over 20 updates.
class CheckpointsTest : public GlitchTest {
public:
    CheckpointsTest() : GlitchTest("checkpoints", "SHORTBOSSY", false, false) {}

    // Takes a glow of nearly 1 as the sign of a fresh activation. Two glowing at once still give
    // 1, so the sum counts updates and not activations. Both pointers are followed, so step 0 must
    // have run.
    int Activations() const { return (mEarly->glow >= 0.99f || mLate->glow >= 0.99f) ? 1 : 0; }

    void RunStep() override {
        World* w = gWorld;
        Robot* robot = w->robot;
        switch (mStep) {
            case 0: {
                GlitchAnnounce("GLITCHTEST checkpoints: two overlapping checkpoints, the robot standing in both");
                const KespPoint at = robot->position;
                // The order of the two Make calls matters: mEarly joins the list first, which
                // makes mLate the later one in the update order that step 1 checks for.
                mEarly = static_cast<Computron*>(Make(kKindComputron, KespPoint(at.x - 10.0f, at.y)));
                mLate = static_cast<Computron*>(Make(kKindComputron, KespPoint(at.x + 10.0f, at.y)));
                mStep = 1;
                mWait = 2;
                break;
            }
            case 1:
                mActivations += Activations();
                // The step repeats until it has its samples: the 20th pass makes mCounter 20 and
                // goes on to the checks.
                if (++mCounter < 20) break;
                Check(mLate->active && !mEarly->active, "the later one in the update order is active");
                Check(w->respawnPoint.x == mLate->position.x && w->respawnPoint.y == mLate->position.y,
                      "the respawn point is the later one's");
                if (w->physics < 2)
                    Check(mActivations == 20,
                          "they take turns on every update (%d of 20 updates with an activation): the glitch",
                          mActivations);
                else
                    Check(mActivations == 0,
                          "neither activates again while the robot stands there (%d updates with an activation)",
                          mActivations);
                // One point of damage is enough to show healing: with a maximum of 10 the robot is
                // left with 9, and step 2 wants 10 again.
                robot->health = robot->maxHealth - 1;
                mStep = 2;
                break;
            case 2:
                Check(robot->health == robot->maxHealth, "a robot hurt standing in them is healed at once");
                PlaceRobotNear(mLate);
                mStep = 3;
                mWait = 5;
                break;
            case 3:
                Check(!mEarly->RobotInside() && !mLate->RobotInside(), "the robot left them");
                // Both counters are cleared before Die, so the respawnTicks that step 4 waits for
                // come from this death.
                robot->invulnerableTicks = 0;
                robot->respawnTicks = 0;
                robot->Die(false, true);
                mActivations = 0;
                // Left at 20, the counter would skip the wait for the respawn in step 4 and end
                // the second watch after a single sample.
                mCounter = 0;
                mStep = 4;
                break;
            case 4:
                // Sampling begins once respawnTicks is 0. The condition holds back only the first
                // sample, so the 20 samples then run without a gap.
                if (mCounter == 0 && robot->respawnTicks != 0) break;
                mActivations += Activations();
                if (++mCounter < 20) break;
                Check(mEarly->RobotInside() && mLate->RobotInside(), "the robot respawned inside both");
                Check(mLate->active && !mEarly->active && w->respawnPoint.x == mLate->position.x &&
                          w->respawnPoint.y == mLate->position.y,
                      "the respawn point is still the later one's");
                // The older rule allows one update without an activation here: 19 and 20 pass, 18
                // fails.
                if (w->physics < 2)
                    Check(mActivations > 18, "they take turns again (%d of 20 updates with an activation)",
                          mActivations);
                else
                    Check(mActivations == 0, "the respawn activated neither (%d updates with an activation)",
                          mActivations);
                GlitchVerdict("checkpoints");
        }
    }

private:
    Computron* mEarly = nullptr;
    Computron* mLate = nullptr;
    int mActivations = 0;
    int mCounter = 0;
};

// Sets one screen between two doors, 2 and 4 columns away. The hit must open the nearer one, and
// erasing the screen then shows whether it opens another.
class VirusTest : public GlitchTest {
public:
    VirusTest() : GlitchTest("virus", "SHORTBOSSY", false, true) {}

    void RunStep() override {
        World* w = gWorld;
        switch (mStep) {
            case 0: {
                GlitchAnnounce(
                    "GLITCHTEST virus: a virus screen shot, then eaten by acid, with two virus doors in reach");
                const IPoint r = World::WorldToGrid(w->robot->position);
                // The emptied block of 13 by 4 cells holds the screen and both doors, so no tile
                // of the level is left between them.
                Clear(r.x - 6, r.y - 5, r.x + 6, r.y - 2);
                mScreen = IPoint(r.x, r.y - 4);
                mNear = IPoint(r.x + 2, r.y - 4);
                mFar = IPoint(r.x - 4, r.y - 4);
                w->SetGrid(mScreen.x, mScreen.y, 48);
                w->SetGrid(mNear.x, mNear.y, 49);
                w->SetGrid(mFar.x, mFar.y, 49);
                // Emptying the list leaves just the two doors added below. Each door needs its
                // entry here as well as its tile 49, which is what the later checks read.
                w->virusDoors.Reset();
                w->virusDoors.Add(static_cast<float>(mNear.x), static_cast<float>(mNear.y), 1.0f, 1.0f);
                w->virusDoors.Add(static_cast<float>(mFar.x), static_cast<float>(mFar.y), 1.0f, 1.0f);
                // A target keeps the cell it was placed in, as a level's do.
                Make(kKindGunTarget, w->GridToWorld(mScreen))->cell = mScreen;
                mStep = 1;
                mWait = 2;
                break;
            }
            case 1:
                for (int i = 0; i < w->objects.mCount; ++i) {
                    auto* p = static_cast<Player*>(w->objects[i]);
                    // Comparing the cell leaves the level's other gun targets alone. Hit is called
                    // directly, so no projectile has to reach the screen.
                    if (p && p->kind == kKindGunTarget && p->cell == mScreen) static_cast<GunTarget*>(p)->Hit();
                }
                mStep = 2;
                mWait = 150;
                break;
            case 2:
                Check(w->GetGrid(mNear.x, mNear.y) != 49, "the shot opened the nearer door");
                Check(w->GetGrid(mFar.x, mFar.y) == 49, "the farther door is shut");
                // No acid is created: erasing the tile plays the part of the eating, through
                // SetGridEX and not the SetGrid of the setup. It follows the checks, so the
                // farther door is known to be shut beforehand.
                w->SetGridEX(mScreen.x, mScreen.y, 0);
                mStep = 3;
                mWait = 150;
                break;
            case 3:
                if (w->physics >= 2)
                    Check(w->GetGrid(mFar.x, mFar.y) == 49,
                          "eaten, the screen opened nothing more: the farther door is shut");
                else
                    Check(w->GetGrid(mFar.x, mFar.y) != 49,
                          "eaten, the screen opened the farther door too: the glitch");
                GlitchVerdict("virus");
        }
    }

private:
    IPoint mScreen;
    IPoint mNear;
    IPoint mFar;
};

// Two acids point to one drip, one from the objects list and one from the parked list, so the
// drip's death shows whether the pointer is cleared in both.
class DripCrashTest : public GlitchTest {
public:
    DripCrashTest() : GlitchTest("dripcrash", "SHORTBOSSY", false, true) {}

    // Holds the awake drop still in mDropCell, where step 2 puts the energy. A drop that is gone
    // is forgotten, and step 2 then sees a null mAwake.
    void EveryUpdate() override {
        if (!mAwake) return;
        bool listed = false;
        // The search compares addresses without following mAwake, because a drop that left the
        // list may be deleted already. IsKilled is asked only after the drop was found.
        for (int i = 0; i < gWorld->objects.mCount && !listed; ++i) listed = gWorld->objects[i] == mAwake;
        if (!listed || mAwake->IsKilled()) {
            mAwake = nullptr;
            return;
        }
        mAwake->speed = 0.0f;
        mAwake->position = gWorld->GridToWorld(mDropCell);
    }

    void RunStep() override {
        World* w = gWorld;
        switch (mStep) {
            case 0: {
                GlitchAnnounce("GLITCHTEST dripcrash: drops eat energy after their drip died");
                const IPoint r = World::WorldToGrid(w->robot->position);
                Clear(r.x - 3, r.y - 5, r.x + 3, r.y - 2);
                mDropCell = IPoint(r.x + 1, r.y - 3);
                mDrip = static_cast<Drip*>(Make(kKindDrip, w->GridToWorld(r.x + 1, r.y - 5)));
                mAwake = static_cast<Acid*>(w->CreatePlayerByID(kKindAcid));
                mAwake->drip = mDrip;
                mAwake->position = w->GridToWorld(mDropCell);
                w->objects.Add(mAwake);
                mAsleep = static_cast<Acid*>(w->CreatePlayerByID(kKindAcid));
                mAsleep->drip = mDrip;
                mAsleep->position = w->GridToWorld(r.x - 2, r.y - 3);
                // Parking this drop instead of adding it to objects is what makes it the asleep
                // one.
                w->parked.Add(mAsleep);
                mStep = 1;
                mWait = 2;
                break;
            }
            case 1:
                mDrip->Kill();
                mStep = 2;
                // The pause gives the world some updates to take the killed drip out of its list.
                mWait = 5;
                break;
            case 2: {
                bool listed = false;
                // mDrip is only compared here, not followed, since the object may no longer exist.
                for (int i = 0; i < w->objects.mCount; ++i) listed = listed || w->objects[i] == mDrip;
                Check(!listed, "the drip is gone");
                Check(mAwake && mAwake->drip == nullptr, "the awake drop forgot it");
                Check(mAsleep->drip == nullptr, "the asleep drop forgot it");
                w->SetGrid(mDropCell.x, mDropCell.y, kTileMonsterEnergy);
                Make(kKindMonsterEnergy, w->GridToWorld(mDropCell));
                if (mAwake) mAwake->EatEnergyAt(mDropCell.x, mDropCell.y);
                // The asleep drop is energized by a direct call, while the awake one eats from its
                // cell; both must reach level 1.
                mAsleep->Energize();
                // A lost awake drop is printed as level 0 and fails the check below.
                std::printf("GLITCHTEST   ..   energy levels: awake %d, asleep %d\n", mAwake ? mAwake->energyLevel : 0,
                            mAsleep->energyLevel);
                std::fflush(stdout);
                Check(mAwake && mAwake->energyLevel == 1 && mAsleep->energyLevel == 1,
                      "both drops are energized, and nothing crashed");
                mStep = 3;
                mWait = 10;
                break;
            }
            case 3:
                GlitchVerdict("dripcrash");
        }
    }

private:
    Drip* mDrip = nullptr;
    Acid* mAwake = nullptr;
    Acid* mAsleep = nullptr;
    IPoint mDropCell;
};

}  // namespace state_tests
}  // namespace

// The factories return the tests as plain CPU pointers, so the classes themselves can stay private
// to this source.
CPU* NewEnergyTest() { return new state_tests::EnergyTest(); }
CPU* NewCheckpointsTest() { return new state_tests::CheckpointsTest(); }
CPU* NewVirusTest() { return new state_tests::VirusTest(); }
CPU* NewDripCrashTest() { return new state_tests::DripCrashTest(); }
