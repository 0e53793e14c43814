// "slamwall", "velcrospikes", "leftedge", "goosense" and "redbelts": the
// robot and a red guy against walls, spikes, goo and belts.
#include <cmath>
#include <cstdio>

#include "game/entities/red_guy.h"
#include "game/entities/robot.h"
#include "game/glitchtests/glitch_driver.h"
#include "game/glitchtests/glitch_tests.h"
#include "game/world/world.h"

namespace {
// Short names such as Put and Fill stand in other sources of the library's unity
// batches too.
namespace movement_tests {

void Put(int x, int y, int code) { gWorld->SetGrid(x, y, static_cast<char>(code)); }

// Both corners are included, so Fill(3, 5, 3, 7, 0) writes three cells. With x2 below x1 or y2
// below y1 it writes nothing.
void Fill(int x1, int y1, int x2, int y2, int code) {
    for (int x = x1; x <= x2; ++x)
        for (int y = y1; y <= y2; ++y) Put(x, y, code);
}

// No speed, facing right: how a new robot starts.
void NewMotion(Robot* robot) {
    robot->speed = 0.0f;
    robot->facing = 1.0f;
    robot->lookDir = 1.0f;
    robot->vy = 0.0f;
}

// Worked out anew from the position at each call, so the result follows the robot. A step that
// needs a fixed origin must keep the value before the robot moves.
IPoint RobotCell() { return World::WorldToGrid(gWorld->robot->position); }

// Step 0 builds the scene, step 1 notes the resting height and starts the rocket, step 2 lets it
// burn, and step 3 walks left and judges by the distance covered. What counts as a pass depends on
// gWorld->physics: from 2 up the robot must get away, below 2 it must be stuck.
class SlamwallTest : public GlitchTest {
public:
    SlamwallTest() : GlitchTest("slamwall", "SHORTBOSSY", false, true) {}

    void RunStep() override {
        Robot* robot = gWorld->robot;
        switch (mStep) {
            case 0: {
                GlitchAnnounce("GLITCHTEST slamwall: the robot rockets into a slamwall over a pit, then walks");
                const IPoint c = RobotCell();
                for (int x = c.x - 6; x <= c.x + 8; ++x) {
                    // Clears the robot's row and the three above it, then lays a floor right under
                    // the robot and a second one three rows further down.
                    Fill(x, c.y - 3, x, c.y, 0);
                    Put(x, c.y + 1, 1);
                    Put(x, c.y + 4, 1);
                }
                // Must come after the loop, which laid floor in this column too. Rows c.y + 1 to
                // c.y + 3 are opened, and the lower floor at c.y + 4 is left as the pit's bottom.
                Fill(c.x + 3, c.y + 1, c.x + 3, c.y + 3, 0);
                Put(c.x + 3, c.y, 64);
                const KespPoint centre = gWorld->GridToWorld(c);
                // Cells are 40 px, so 20 below the centre is the cell's lower edge and 23 back up
                // is the standing height: 3 px above the centre in all.
                robot->position = KespPoint(centre.x + 5.0f, centre.y + 20.0f - 23.0f);
                NewMotion(robot);
                robot->apps[kAppZoom] = true;
                mStep = 1;
                mWait = 20;
                break;
            }
            case 1:
                // Read after the 20 updates of waiting, once the robot has had time to settle; the
                // printout in step 2 gives its depth relative to this.
                mFloor = robot->position.y;
                gGlitchActions = World::kActRocket;
                mCounter = 0;
                mStep = 2;
                break;
            case 2:
                // The rocket action was set in step 1 and stays set through these updates; the
                // 150th call clears it and notes where the robot ended up.
                if (++mCounter < 150) break;
                gGlitchActions = 0;
                mX = robot->position.x;
                std::printf("GLITCHTEST   ..   after the rocket: x %.2f, %.4f below the floor's height\n",
                            static_cast<double>(mX), static_cast<double>(robot->position.y - mFloor));
                std::fflush(stdout);
                mCounter = 0;
                mStep = 3;
                break;
            case 3: {
                gGlitchActions = World::kActLeft;
                if (++mCounter < 60) break;
                gGlitchActions = 0;
                // Start minus present x, so a walk to the left gives a positive distance. A result
                // from 1 to 20 px fails under either physics.
                const float d = mX - robot->position.x;
                if (gWorld->physics >= 2)
                    Check(d > 20.0f, "it walked away (%.1f px)", static_cast<double>(d));
                else
                    Check(d < 1.0f, "it is stuck in the floor (%.1f px): the glitch", static_cast<double>(d));
                GlitchVerdict("slamwall");
            }
        }
    }

private:
    float mFloor = 0.0f;
    float mX = 0.0f;
    int mCounter = 0;
};

// Two trials share one spike pit. Steps 0 and 1 stand the robot on the ledge with part of its box
// over the spikes, where it must survive under any physics. Steps 2 and 3 drop it into the pit
// against the velcro cell, and there the expected outcome depends on gWorld->physics.
class VelcroSpikesTest : public GlitchTest {
public:
    VelcroSpikesTest() : GlitchTest("velcrospikes", "SHORTBOSSY", false, false) {}

    void RunStep() override {
        Robot* robot = gWorld->robot;
        switch (mStep) {
            case 0: {
                GlitchAnnounce(
                    "GLITCHTEST velcrospikes: a robot on a spike pit's ledge, then one dropping in beside velcro");
                const IPoint c = RobotCell();
                // Kept because RobotCell() changes if the robot slips off; step 1 compares its row
                // with this one.
                mRow = c.y;
                for (int x = c.x - 4; x <= c.x + 6; ++x) {
                    Fill(x, c.y - 4, x, c.y, 0);
                    Put(x, c.y + 1, 1);
                    Put(x, c.y + 2, 1);
                }
                mPit = IPoint(c.x + 2, c.y + 1);
                // Replaces one cell of the upper floor row. The lower row, at c.y + 2, still
                // closes the pit from below, and the velcro cell forms its right side.
                Put(mPit.x, mPit.y, 68);
                Put(c.x + 3, c.y + 1, 66);
                robot->apps[kAppVelcro] = true;
                const KespPoint centre = gWorld->GridToWorld(c.x + 1, c.y);
                // The x is 4 px short of the pit's column. The box reaches 7 px to the side, so 3
                // px of it hang over the spikes while the centre stays above solid floor.
                robot->position = KespPoint(centre.x + 20.0f - 4.0f, centre.y + 20.0f - 23.0f);
                robot->vy = 0.0f;
                robot->speed = 0.0f;
                // Leftover invulnerability could keep the robot alive over the spikes and make the
                // survival check pass for the wrong reason.
                robot->invulnerableTicks = 0;
                mCounter = 0;
                mDying = 0;
                mStep = 1;
                break;
            }
            case 1:
                // Counted at each update because the robot may die and be back on its feet before
                // update 300; looking at the end alone would miss that.
                if (robot->respawnTicks != 0) ++mDying;
                if (++mCounter < 300) break;
                Check(mDying == 0 && RobotCell().y == mRow,
                      "a robot on the ledge, its box over the spikes, stays there");
                mStep = 2;
                break;
            case 2: {
                const KespPoint centre = gWorld->GridToWorld(mPit.x, mPit.y - 2);
                // Two rows above the pit, so it falls through the free row into it. The x is 7 px
                // short of the cell's right edge, which puts the side of the box right against the
                // velcro column.
                robot->position = KespPoint(centre.x + 20.0f - 7.0f, centre.y);
                NewMotion(robot);
                mCounter = 0;
                mDying = 0;
                mStep = 3;
                break;
            }
            case 3: {
                ++mCounter;
                // A height taken after the fall, to show at update 400 that the robot hangs still
                // and isn't slowly sinking. The check that reads it wants a living robot, so by
                // then all 400 updates have run and this is set.
                if (mCounter == 101) mY = robot->position.y;
                // Stops at the first sign of death, or after 400 updates if the robot lives.
                if (robot->respawnTicks == 0 && mCounter < 400) break;
                const IPoint c = RobotCell();
                // The pit row times 40 is the y of the cell's top edge, so this is how far the
                // robot's position lies below it. With the pit in row 10 the edge is at 400, and a
                // robot at y 404 is 4 px in.
                const float depth = robot->position.y - static_cast<float>(mPit.y) * 40.0f;
                std::printf("GLITCHTEST   ..   after %d updates: in cell (%d,%d) (the pit %d,%d), %.2f px into it\n",
                            mCounter, c.x, c.y, mPit.x, mPit.y, static_cast<double>(depth));
                std::fflush(stdout);
                if (gWorld->physics >= 2)
                    Check(robot->respawnTicks != 0, "the spikes kept pulling, and it died");
                else
                    Check(robot->respawnTicks == 0 && depth > 0.0f && depth < 10.0f && c.x == mPit.x && c.y == mPit.y &&
                              std::fabs(robot->position.y - mY) < 0.5f,
                          "it is alive in the spikes and stays there: the glitch");
                GlitchVerdict("velcrospikes");
            }
        }
    }

private:
    IPoint mPit;
    int mRow = 0;
    int mCounter = 0;
    int mDying = 0;
    float mY = 0.0f;
};

// Calls Jump() directly instead of going through gGlitchActions, so the checks see x and vy right
// after the press, before an update can change them. Step 0 makes the first press in mid-air
// outside the grid, and step 1 makes a second one 30 updates later.
class LeftEdgeTest : public GlitchTest {
public:
    LeftEdgeTest() : GlitchTest("leftedge", "SHORTBOSSY", false, false) {}

    void RunStep() override {
        Robot* robot = gWorld->robot;
        const bool one = gWorld->physics < 2;
        switch (mStep) {
            case 0: {
                std::printf(
                    "GLITCHTEST leftedge: a jump press beside a wall on the grid's left edge, from outside "
                    "(Physics %d)\n",
                    one ? 1 : 2);
                std::fflush(stdout);
                const int y = RobotCell().y;
                Fill(0, y - 6, 0, y + 6, 1);
                // Outside the grid: the box reaches 7 px to the right, so at x -7 its side is at
                // 0, exactly on the wall's left face. One pixel further right and it overlaps the
                // wall.
                robot->position = KespPoint(-7.0f, gWorld->GridToWorld(0, y).y);
                robot->invulnerableTicks = 0;
                robot->speed = 0.0f;
                robot->vy = 0.0f;
                robot->facing = -1.0f;
                robot->lookDir = -1.0f;
                robot->apps[kAppJump] = true;
                // This and the next three lines take away air jumps, ground and grace time, so
                // that a press which lifts the robot can be put down to the wall.
                robot->apps[kAppJumpAddon] = false;
                robot->airJumps = 0;
                robot->onGround = 0;
                robot->graceTicks = 0;
                mStartY = robot->position.y;
                robot->Jump();
                std::printf("GLITCHTEST   ..   after the press: x %.2f, gravity %.2f\n",
                            static_cast<double>(robot->position.x), static_cast<double>(robot->vy));
                std::fflush(stdout);
                // Upward speeds are negative, so a vy above -1 means the press gave no real lift.
                Check(robot->vy > -1.0f, "the press doesn't jump: there's no ground");
                if (one)
                    Check(robot->position.x == -6.0f, "x becomes -6: the box is 1 px inside the wall");
                else
                    Check(robot->position.x == -7.0f, "x stays -7: the box only touches the wall");
                mCounter = 0;
                mStep = 1;
                break;
            }
            case 1: {
                if (++mCounter < 30) break;
                const KespPoint p = robot->position;
                std::printf("GLITCHTEST   ..   after %d updates: at %.2f,%.2f (started at y %.2f)\n", 30,
                            static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(mStartY));
                std::fflush(stdout);
                if (one) {
                    // Sticking means that x hasn't changed at all and y has moved less than half a
                    // pixel in 30 updates of free air.
                    Check(p.x == -6.0f && std::fabs(p.y - mStartY) < 0.5f, "it sticks to the wall: the glitch");
                    robot->Jump();
                    std::printf("GLITCHTEST   ..   a second press: gravity %.2f\n", static_cast<double>(robot->vy));
                    std::fflush(stdout);
                    Check(robot->vy <= -8.75f, "the second press jumps: it climbs");
                } else {
                    // More than one cell of 40 px in 30 updates; the later check for a positive vy
                    // then shows that it is still falling after the press.
                    Check(p.y > mStartY + 40.0f, "it falls");
                    robot->Jump();
                    std::printf("GLITCHTEST   ..   a second press: gravity %.2f\n", static_cast<double>(robot->vy));
                    std::fflush(stdout);
                    Check(robot->vy > 0.0f, "the second press doesn't jump");
                }
                GlitchVerdict("leftedge");
            }
        }
    }

private:
    float mStartY = 0.0f;
    int mCounter = 0;
};

// The same walk into the same goo is done twice, with a death in a goo pit in between. Place()
// gives both walks equal health and position, so a different outcome comes from what the death
// left behind.
class GooSenseTest : public GlitchTest {
public:
    GooSenseTest() : GlitchTest("goosense", "SHORTBOSSY", false, false) {}

    void Place() {
        Robot* robot = gWorld->robot;
        const KespPoint centre = gWorld->GridToWorld(mStart);
        robot->position = KespPoint(centre.x, centre.y + 20.0f - 23.0f);
        robot->vy = 0.0f;
        robot->speed = 0.0f;
        robot->invulnerableTicks = 0;
        robot->stunTicks = 0;
        // WalkIntoGoo() takes a health other than 3 as the sign of a hit, so this value and the
        // one it compares with must change together.
        robot->health = 3;
        robot->maxHealth = 3;
    }

    // Walks right until hurt, dying or 60 updates; true when done.
    bool WalkIntoGoo() {
        Robot* robot = gWorld->robot;
        gGlitchActions = World::kActRight;
        ++mCounter;
        // Running out of updates ends the walk as well, so true doesn't mean that the goo was
        // reached; the caller must check health and respawnTicks.
        if (robot->health == 3 && robot->respawnTicks == 0 && mCounter < 60) return false;
        gGlitchActions = 0;
        return true;
    }

    void RunStep() override {
        Robot* robot = gWorld->robot;
        switch (mStep) {
            case 0: {
                GlitchAnnounce("GLITCHTEST goosense: the robot walks into goo, dies in goo, walks into goo again");
                mStart = RobotCell();
                const IPoint c = mStart;
                for (int x = c.x - 8; x <= c.x + 8; ++x) {
                    Fill(x, c.y - 4, x, c.y, 0);
                    Put(x, c.y + 1, 1);
                    Put(x, c.y + 2, 1);
                }
                Put(c.x + 3, c.y, kTileGoo);
                // Set into the floor four cells to the left, with the floor row c.y + 2 under it:
                // the pit for step 2. The other goo cell stands on the floor, in the way of the
                // walk to the right.
                Put(c.x - 4, c.y + 1, kTileGoo);
                Place();
                Next(1, 5);
                break;
            }
            case 1:
                if (!WalkIntoGoo()) break;
                Check(robot->health == 2 && robot->respawnTicks == 0, "touching goo hurts (hp %d, %s)", robot->health,
                      robot->respawnTicks != 0 ? "dead" : "alive");
                Next(2, 110);
                break;
            case 2:
                robot->position = gWorld->GridToWorld(mStart.x - 4, mStart.y - 1);
                robot->vy = 0.0f;
                // The hit in step 1 may have left invulnerability behind, and the pit has to kill.
                robot->invulnerableTicks = 0;
                mSawDeath = false;
                Next(3, 0);
                break;
            case 3:
                ++mCounter;
                // The countdown is caught at one value, so the check runs once per death; by then
                // health must be back at its maximum.
                if (robot->respawnTicks == 30) {
                    mSawDeath = true;
                    Check(robot->health == robot->maxHealth, "it died in the goo pit");
                }
                // Goes on to update 100 even after a death has been seen, so that the respawn can
                // finish before Place() moves the robot.
                if (mCounter < 100) break;
                // A robot that never died there would let the later checks
                // pass without the death they are about.
                if (!mSawDeath) Check(false, "it died in the goo pit");
                Place();
                Next(4, 5);
                break;
            case 4:
                if (!WalkIntoGoo()) break;
                // With 3 hit points one touch should cost a single one, as in step 1. Below
                // physics 2 the expected result is death at the first touch.
                if (gWorld->physics >= 2)
                    Check(robot->health == 2 && robot->respawnTicks == 0,
                          "after the goo death, touching goo still hurts (hp %d, %s)", robot->health,
                          robot->respawnTicks != 0 ? "dead" : "alive");
                else
                    Check(robot->respawnTicks > 0,
                          "after the goo death, touching goo kills, with 3 hit points: the glitch (goo cell %d,%d)",
                          robot->deathCell.x, robot->deathCell.y);
                Next(5, 0);
                break;
            case 5:
                GlitchVerdict("goosense");
        }
    }

private:
    // Also zeroes mCounter, which step 3 and WalkIntoGoo() count with. Setting mStep by hand would
    // let a step start with the last one's count.
    void Next(int step, int wait) {
        mStep = step;
        mWait = wait;
        mCounter = 0;
    }

    IPoint mStart;
    int mCounter = 0;
    bool mSawDeath = false;
};

// Measures the same red guy walk twice, first on an open belt and then with a roof over it. The
// first drift, kept in mOpen, is the yardstick for the second.
class RedBeltsTest : public GlitchTest {
public:
    RedBeltsTest() : GlitchTest("redbelts", "SHORTBOSSY", false, true) {}

    void Build(bool roof) {
        const IPoint c = mStart;
        for (int x = c.x - 12; x <= c.x + 12; ++x) {
            // Clears nine rows first, so the second call wipes the first call's belt before
            // building anew. mStart must stay as it was, or the two scenes would lie in different
            // places.
            Fill(x, c.y - 8, x, c.y, 0);
            Put(x, c.y + 1, 1);
            Put(x, c.y - 3, kTileBeltRight);
            // Comes after Put, which sets the cell's code; the flag is then added to that same
            // cell. The pointer is tested because a column may lie off the grid.
            if (uint32_t* cell = gWorld->GetGridPtr(x, c.y - 3)) *cell |= kCellActive;
            // The red guy goes into row c.y - 4, between the belt at c.y - 3 and this roof at c.y
            // - 5, with one free row to walk in.
            if (roof) Put(x, c.y - 5, 1);
        }
        mGuy = static_cast<RedGuy*>(gWorld->CreatePlayerByID(kKindRedGuy));
        mGuy->position = gWorld->GridToWorld(c.x, c.y - 4);
        // Unlike the robot, for which 1 means right, the red guy is expected to walk left with
        // this value: step 3 wants a negative drift where the belt has no effect.
        mGuy->facing = 1.0f;
        gWorld->objects.Add(mGuy);
    }

    // The red guy's drift over 50 updates; true on the last.
    bool Measure(float* d) {
        // The first call just notes the start and the 50th gives the drift. The counter then goes
        // back to 0, so the next trial can measure without any setup.
        if (mCounter++ == 0) {
            mX = mGuy->position.x;
            return false;
        }
        if (mCounter < 50) return false;
        *d = mGuy->position.x - mX;
        mCounter = 0;
        return true;
    }

    void RunStep() override {
        switch (mStep) {
            case 0:
                GlitchAnnounce("GLITCHTEST redbelts: a red guy walks left on a right belt, without and with a roof");
                mStart = RobotCell();
                Build(false);
                mStep = 1;
                mWait = 20;
                break;
            case 1:
                if (!Measure(&mOpen)) break;
                Check(mOpen > 20.0f, "without a roof, the belt carries it (%.1f px in 50 updates)",
                      static_cast<double>(mOpen));
                mStep = 2;
                break;
            case 2:
                // Has to come before Build(), which overwrites mGuy; afterwards the first red guy
                // could no longer be reached through it.
                mGuy->Kill();
                Build(true);
                mStep = 3;
                mWait = 20;
                break;
            case 3: {
                float d = 0.0f;
                if (!Measure(&d)) break;
                // From physics 2 up both drifts must agree to a hundredth of a pixel. Below 2 the
                // sign turns: the red guy's own walk to the left is all that is left.
                if (gWorld->physics >= 2)
                    Check(std::fabs(d - mOpen) < 0.01f, "under a roof, the belt carries it alike (%.1f px)",
                          static_cast<double>(d));
                else
                    Check(d < -20.0f, "under a roof, it walks as if there were no belt (%.1f px): the glitch",
                          static_cast<double>(d));
                GlitchVerdict("redbelts");
            }
        }
    }

private:
    IPoint mStart;
    RedGuy* mGuy = nullptr;
    float mX = 0.0f;
    float mOpen = 0.0f;
    int mCounter = 0;
};

}  // namespace movement_tests
}  // namespace

// The classes are in an unnamed namespace, so other sources can create the tests only through
// these functions.
CPU* NewSlamwallTest() { return new movement_tests::SlamwallTest(); }
CPU* NewVelcroSpikesTest() { return new movement_tests::VelcroSpikesTest(); }
CPU* NewLeftEdgeTest() { return new movement_tests::LeftEdgeTest(); }
CPU* NewGooSenseTest() { return new movement_tests::GooSenseTest(); }
CPU* NewRedBeltsTest() { return new movement_tests::RedBeltsTest(); }
