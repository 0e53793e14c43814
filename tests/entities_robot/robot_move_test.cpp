// Walking, gravity, the feet on bouncers and velcro, jumps, shots and rockets.

#include <algorithm>
#include <cmath>

#include "game/entities/crate.h"
#include "tests/entities_robot/robot_fixture.h"

namespace robot_test {
namespace {

using Walk = RobotWorld;

// The loop repeats the speed rule beside the robot. Eight steps of 0.5 reach 4.0; the next gives
// 4.5, which is above 4 and loses 1.0, leaving 3.5, and then 4.0 again. The position must move by
// the new speed within the same tick.
TEST_F(Walk, HoldingRightAcceleratesToFourThenAlternates) {
    Make(Floor(60));
    Settle();
    float expected = 0.0f;
    for (int t = 0; t < 16; ++t) {
        float old = expected;
        expected += 0.5f;
        if (old < 4.0f && expected > 4.0f) expected = 4.0f;
        if (expected > 4.0f) expected -= 1.0f;
        float x = robot->position.x;
        Tick(kRight);
        EXPECT_EQ(robot->speed, expected) << t;
        EXPECT_EQ(robot->position.x - x, expected) << t;
    }
    // 0.5 ... 4.0, then 3.5 and 4.0 in turn.
    Tick(kRight);
    float a = robot->speed;
    Tick(kRight);
    float b = robot->speed;
    // Taking the smaller and the larger of two ticks in a row makes the check independent of which
    // one comes first.
    EXPECT_EQ(std::min(a, b), 3.5f);
    EXPECT_EQ(std::max(a, b), 4.0f);
    // Letting go slows by 0.5 a tick.
    float before = robot->speed;
    Tick();
    EXPECT_EQ(robot->speed, before - 0.5f);
}

// With both keys down the speed never builds up: each tick moves 0.5 to the right, and the robot
// faces right.
TEST_F(Walk, LeftAndRightTogetherCreepRight) {
    Make(Floor(20));
    Settle();
    for (int t = 0; t < 5; ++t) {
        float x = robot->position.x;
        Tick(kLeft | kRight);
        EXPECT_EQ(robot->position.x - x, 0.5f);
        EXPECT_EQ(robot->facing, 1.0f);
    }
}

TEST_F(Walk, AfterASideRocketTheSpeedFallsBackToFour) {
    for (bool held : {true, false}) {
        Make(Floor(120));
        robot->apps[kAppZoom] = true;
        Settle();
        Tick(kRocket | kRight);
        EXPECT_EQ(robot->speed, 15.0f);
        float expected = 15.0f;
        int ticks = 0;
        // With right held each tick adds 0.5 and loses 1.0, so 15 falls to 4 in 11 / 0.5 = 22
        // ticks. With the key let go it loses 1.5 a tick, reaching 4.5 after 7 ticks; the eighth
        // takes only 0.5, since 4.0 is no longer above the limit.
        while (expected > 4.0f) {
            float old = expected;
            if (held) {
                expected += 0.5f;
                if (old < 4.0f && expected > 4.0f) expected = 4.0f;
            } else {
                expected = std::max(0.0f, expected - 0.5f);
            }
            if (expected > 4.0f) expected -= 1.0f;
            Tick(held ? kRight : 0u);
            ASSERT_EQ(robot->speed, expected) << held << " " << ticks;
            ++ticks;
        }
        EXPECT_EQ(ticks, held ? 22 : 8) << held;
    }
}

using Gravity = RobotWorld;

// Nothing lies under the single cell, so the robot falls freely. 100 / 0.35 is about 286 ticks,
// and 320 also shows the speed staying at the cap.
TEST_F(Gravity, FallSpeedGrowsBy035AndStopsAt100) {
    Make({"R"});
    float vy = 0.0f;
    for (int t = 0; t < 320; ++t) {
        vy = std::min(vy + 0.35f, 100.0f);
        Tick();
        ASSERT_EQ(robot->vy, vy) << t;
    }
    EXPECT_EQ(robot->vy, 100.0f);
}

TEST_F(Gravity, AFallFasterThan80BurnsToDeath) {
    Make({"R"});
    // The tick of death from the same float arithmetic.
    float vy = 0.0f;
    float burn = 0.0f;
    int fast = 0;
    int deathTick = 0;
    // Speed passes 80 at about tick 229, the 101st fast tick is the first to burn, and steps of
    // 0.01 then take burn past 1 roughly 100 ticks later. Rounding decides the exact tick, so it
    // is computed with the same float additions in the same order.
    for (int t = 1; t < 2000 && deathTick == 0; ++t) {
        vy = std::min(vy + 0.35f, 100.0f);
        if (vy > 80.0f) {
            fast += 1;
            if (fast > 100) {
                burn += 0.01f;
                if (burn > 1.0f) deathTick = t;
            }
        }
    }
    ASSERT_GT(deathTick, 0);
    for (int t = 1; t < deathTick; ++t) {
        Tick();
        ASSERT_EQ(robot->respawnTicks, 0) << t;
    }
    // Burn is read one tick before death, when it is nearly full but has not yet killed.
    EXPECT_GT(robot->burn, 0.99f);
    Tick();
    EXPECT_EQ(robot->respawnTicks, Robot::kRespawnTicks);
    EXPECT_EQ(fake.Count("sound sounds://die 1.000000 1.000000"), 1);
}

TEST_F(Gravity, SlowingLiquidHoldsTheFallTo15) {
    std::vector<std::string> rows(30, "l");
    rows[0] = "R";
    Make(rows);
    for (int t = 0; t < 60; ++t) {
        Tick();
        // The liquid limits the fall to 1.5 units a tick, against 100 in the open.
        ASSERT_LE(robot->vy, 1.5f) << t;
    }
    EXPECT_EQ(robot->gravityScale, 0.2f);
    // Out of it the scale recovers by 0.1 a tick.
    robot->position = KespPoint(-200.0f, -200.0f);
    Tick();
    EXPECT_EQ(robot->gravityScale, 0.2f + 0.1f);
}

TEST_F(Gravity, AVelcroWallHoldsTheRobot) {
    Make({".v", ".v", ".v", ".v", "Rv"});
    robot->apps[kAppVelcro] = true;
    // At x = 30 the robot's right side reaches the velcro column, which starts at 40; velcroSide 1
    // means the right.
    robot->position = KespPoint(30.0f, 60.0f);
    robot->vy = 1.2f;
    float vy = 1.2f;
    for (int t = 0; t < 6; ++t) {
        // With the gravity scale at 0 nothing is added and the speed only halves: 1.2, 0.6, 0.3
        // and so on.
        vy /= 2.0f;
        Tick();
        EXPECT_EQ(robot->velcroSide, 1);
        EXPECT_EQ(robot->gravityScale, 0.0f);
        EXPECT_EQ(robot->vy, vy) << t;
    }
    // Without the app it falls.
    robot->apps[kAppVelcro] = false;
    Tick();
    EXPECT_EQ(robot->velcroSide, 0);
    EXPECT_GT(robot->vy, vy);
}

TEST_F(Gravity, BouncerColumnsThrowByTheirHeight) {
    struct Case {
        std::vector<std::string> rows;
        int height;
    };
    const Case cases[] = {
        {{"R", ".", "u", "#"}, 1},
        {{"R", ".", "u", "u", "u", "#"}, 3},
    };
    for (const Case& c : cases) {
        // The log is emptied for each column so that the single zoing counted below belongs to
        // this bounce.
        fake.log.clear();
        Make(c.rows);
        float expected = (static_cast<float>(c.height) * 0.5f + 1.1f) * -5.0f;
        int t = 0;
        // The loop stops in the very tick of the bounce, before gravity can change the thrown
        // speed.
        while (!robot->zoinged && t < 100) {
            Tick();
            ++t;
        }
        ASSERT_TRUE(robot->zoinged) << c.height;
        EXPECT_EQ(robot->vy, expected) << c.height;
        EXPECT_EQ(robot->jumpPitch, 1.11f);
        EXPECT_EQ(world->zoings.mCount, 1);
        EXPECT_EQ(fake.Count("sound sounds://zoing 1.000000 1.000000"), 1);
    }
    EXPECT_EQ((3.0f * 0.5f + 1.1f) * -5.0f, -13.0f);
    EXPECT_EQ((1.0f * 0.5f + 1.1f) * -5.0f, -8.0f);
}

// Zoing is called directly with one obstacle at a time: a side rocket, an up rocket, then a rising
// robot. Each counter goes back to 0 before the next case, so every refusal has a single cause.
TEST_F(Gravity, NoBounceWhileARocketRunsOrWhileRising) {
    Make({"R", ".", "u", "#"});
    robot->rocketTicks = 3;
    robot->Zoing(1, IPoint(0, 2));
    EXPECT_EQ(robot->vy, 0.0f);
    robot->rocketTicks = 0;
    robot->upRocketTicks = 3;
    robot->Zoing(1, IPoint(0, 2));
    EXPECT_EQ(robot->vy, 0.0f);
    robot->upRocketTicks = 0;
    robot->vy = -0.5f;
    robot->Zoing(1, IPoint(0, 2));
    EXPECT_EQ(robot->vy, -0.5f);
    EXPECT_FALSE(robot->zoinged);
}

TEST_F(Gravity, AHelmetBumpBouncesDownAtTheSameSpeed) {
    for (bool helmet : {true, false}) {
        Make({"#", "R", "#"});
        robot->apps[kAppHelmet] = helmet;
        Settle();
        robot->vy = -9.0f;
        Tick();
        // Gravity acts before the ceiling is met, so the robot hits it at -8.65. The helmet turns
        // that into 8.65 downwards; without it the speed becomes 0.
        float rising = -9.0f + 0.35f;
        if (helmet) {
            EXPECT_EQ(robot->vy, std::fabs(rising));
            EXPECT_EQ(fake.Count("sound sounds://hit_helmet 1.200000 1.000000"), 1);
            EXPECT_EQ(world->shake, 5.0f);
        } else {
            EXPECT_EQ(robot->vy, 0.0f);
        }
    }
}

TEST_F(Gravity, AFallStoppedOverSpikesKeepsItsSpeed) {
    for (char under : {'^', '.'}) {
        Make({"R", ".", std::string(1, under), "#"});
        // A crate reaching 2 units into the third row stops the fall.
        Crate* crate = new Crate();
        crate->position = KespPoint(20.0f, 102.0f);
        robot->position = KespPoint(20.0f, 20.0f);
        Ticks(30);
        // The feet are 21 units below the position, and the crate's top is at 82. The drop is
        // about 41 units, which takes some 15 ticks and gives a speed near 5.25, hence the bound
        // of 5 for the spike case.
        EXPECT_NEAR(robot->position.y + 21.0f, 82.0f, 1.0f) << under;
        if (under == '^')
            EXPECT_GT(robot->vy, 5.0f);
        else
            EXPECT_EQ(robot->vy, 0.0f);
        // The crate was never added to world->objects, so the test deletes it itself, once the
        // world is gone.
        world.reset();
        delete crate;
    }
}

using Jumps = RobotWorld;

TEST_F(Jumps, AGraceJumpAfterLeavingALedge) {
    Make({"....", ".R..", "##.."});
    robot->apps[kAppJump] = true;
    Settle();
    // Walk off the ledge; jump on the first tick without ground.
    int t = 0;
    while (robot->onGround != 0 && t < 100) {
        Tick(kRight);
        ++t;
    }
    ASSERT_EQ(robot->onGround, 0);
    ASSERT_GT(robot->graceTicks, 0);
    // The ground is gone but graceTicks still runs, so this counts as a jump from the ground:
    // airJumps stays 0 and no addon is needed. Jumping sets -8.75 and gravity adds 0.35 in the
    // same tick.
    Tick(kJump);
    EXPECT_TRUE(robot->jumped);
    EXPECT_EQ(robot->airJumps, 0);
    EXPECT_EQ(robot->vy, -8.75f + 0.35f);
}

TEST_F(Jumps, ASecondJumpNeedsTheAddonAndComesOnce) {
    for (bool addon : {false, true}) {
        Make(Floor(6));
        robot->apps[kAppJump] = true;
        robot->apps[kAppJumpAddon] = addon;
        Settle();
        Tick(kJump);
        EXPECT_EQ(fake.Count("sound sounds://jump 1.000000 1.000000"), 1);
        // Twelve ticks with the key up make the next press a new one. The robot is still rising
        // then, at about -4.2, so a second jump shows clearly as a return to -8.4.
        Ticks(12);
        float vy = robot->vy;
        Tick(kJump);
        if (addon) {
            EXPECT_EQ(robot->vy, -8.75f + 0.35f);
            EXPECT_EQ(robot->airJumps, 1);
            EXPECT_EQ(fake.Count("sound sounds://jump 1.250000 1.000000"), 1);
        } else {
            // A refused jump leaves only the 0.35 of gravity.
            EXPECT_EQ(robot->vy, vy + 0.35f);
        }
        vy = robot->vy;
        Tick(kJump);
        EXPECT_EQ(robot->vy, vy + 0.35f) << "never a third";
        fake.log.clear();
    }
}

TEST_F(Jumps, TheSnapTruncatesInPhysicsOneAndFloorsInTwo) {
    for (int physics : {1, 2}) {
        Make({"R"}, physics);
        robot->apps[kAppJump] = true;
        // The position is negative because truncating and flooring agree for positive values. Here
        // truncation moves toward zero, to -6, while flooring gives -7.
        robot->position = KespPoint(-7.0f, 20.0f);
        // There is no ground in this level; the grace ticks are what let Jump go ahead.
        robot->graceTicks = 5;
        robot->Jump();
        EXPECT_EQ(robot->position.x, physics == 1 ? -6.0f : -7.0f);
    }
}

TEST_F(Jumps, PitchesRiseByAQuarterPerJump) {
    Make(Floor(6));
    robot->apps[kAppJump] = true;
    robot->apps[kAppJumpAddon] = true;
    Settle();
    Tick(kJump);
    // The pitch is raised after the sound is played, so jumpPitch holds the pitch of the next
    // jump: the first sounds at 1.0 and leaves 1.25.
    EXPECT_EQ(robot->jumpPitch, 1.25f);
    Ticks(3);
    Tick(kJump);
    EXPECT_EQ(robot->jumpPitch, 1.5f);
}

using Guns = RobotWorld;

TEST_F(Guns, ShotsEverySixTicksWithTheAddonAndTwentyWithout) {
    for (bool addon : {true, false}) {
        Make(Floor(30, 2));
        robot->apps[kAppDefense] = true;
        robot->apps[kAppDefenseAddon] = addon;
        Settle();
        int shots = 0;
        for (int t = 0; t < 60; ++t) {
            int before = CountKind(kKindLazor);
            Tick(kShoot);
            // A rise in the number of lazors marks the tick of a new shot. Within 60 ticks that is
            // 0, 6 up to 54 with the addon, ten shots, and 0, 20 and 40 without it.
            if (CountKind(kKindLazor) > before) {
                EXPECT_EQ(t % (addon ? 6 : 20), 0) << t;
                ++shots;
            }
        }
        EXPECT_EQ(shots, addon ? 10 : 3);
    }
}

TEST_F(Guns, NoShotAboveSpeedFourOrWithoutTheApp) {
    Make(Floor(10, 2));
    // Speed 4.5 blocks the shot and exactly 4.0 allows it. The blocked call still sets shootHeld.
    robot->speed = 4.5f;
    robot->apps[kAppDefense] = true;
    robot->Shoot();
    EXPECT_EQ(CountKind(kKindLazor), 0);
    EXPECT_TRUE(robot->shootHeld);
    robot->speed = 4.0f;
    robot->apps[kAppDefense] = false;
    robot->Shoot();
    EXPECT_EQ(CountKind(kKindLazor), 0);
    robot->apps[kAppDefense] = true;
    robot->Shoot();
    ASSERT_EQ(CountKind(kKindLazor), 1);
    // Shoot appends to the object list, so the newest shot is the last entry.
    Lazor* shot = static_cast<Lazor*>(world->objects[world->objects.mCount - 1]);
    EXPECT_EQ(shot->position.x, robot->position.x + 20.0f);
    EXPECT_EQ(shot->position.y, robot->position.y - 13.0f);
    EXPECT_EQ(shot->direction, 1.0f);
}

TEST_F(Guns, AShotAtAWallIsPulledBack) {
    Make({"....", ".R#.", "####"});
    Settle();
    robot->apps[kAppDefense] = true;
    robot->Shoot();
    ASSERT_EQ(CountKind(kKindLazor), 1);
    Lazor* shot = static_cast<Lazor*>(world->objects[world->objects.mCount - 1]);
    // Stepped back 7 at a time until the point's cell is free.
    float x = robot->position.x + 20.0f + 7.0f;
    while (World::WorldToGrid(x, shot->position.y).x == 2) x -= 7.0f;
    EXPECT_EQ(shot->position.x, x);
}

using Rockets = RobotWorld;

TEST_F(Rockets, TheSideRocketNeedsRoomAndCrashesAtAWall) {
    // A wall 30 units ahead of the box: no room for 25 + the box.
    Make({"......", ".R#...", "######"});
    robot->apps[kAppZoom] = true;
    Settle();
    Tick(kRocket);
    EXPECT_EQ(robot->rocketTicks, 0);
    // A rocket refused for lack of room is not spent, so it can be tried again.
    EXPECT_FALSE(robot->rocketSpent);

    Make({"..........", ".R......#.", "##########"});
    robot->apps[kAppZoom] = true;
    Settle();
    Tick(kRocket);
    EXPECT_GT(robot->rocketTicks, 0);
    int t = 0;
    // The bit stays down all the way to the wall. The crash sound and the shake of 20 below show
    // that the wall ended the rocket and not its running out.
    while (robot->rocketTicks != 0 && t < 20) {
        Tick(kRocket);
        ++t;
    }
    EXPECT_EQ(robot->rocketTicks, 0);
    EXPECT_TRUE(robot->rocketSpent);
    EXPECT_EQ(fake.Count("sound sounds://hit_helmet 0.800000 1.000000"), 1);
    EXPECT_EQ(world->shake, 20.0f);
    // Spent until the bit is let go.
    Tick(kRocket);
    EXPECT_EQ(robot->rocketTicks, 0);
}

TEST_F(Rockets, TheUpRocketNeedsGroundAndRoom) {
    // In the air: nothing.
    Make({"...", ".R.", "...", "..."});
    robot->apps[kAppLaunch] = true;
    robot->RocketUp();
    EXPECT_EQ(robot->upRocketTicks, 0);
    // A ceiling right above: nothing.
    Make({".#.", ".R.", "###"});
    robot->apps[kAppLaunch] = true;
    Settle();
    Tick(kRocketUp);
    EXPECT_EQ(robot->upRocketTicks, 0);
    // Room above: it fires and rises 15 a tick.
    Make({"...", "...", "...", "...", ".R.", "###"});
    robot->apps[kAppLaunch] = true;
    Settle();
    Tick(kRocketUp);
    // The launch sets the full count, and the same tick already takes one off.
    EXPECT_EQ(robot->upRocketTicks, Robot::kRocketTicks - 1);
    float y = robot->position.y;
    Tick(kRocketUp);
    EXPECT_EQ(robot->position.y, y - 15.0f);
}

// A live object that notes its hurts and whether the helmet dealt them.
class Bumped : public Player {
public:
    Bumped() {
        box = KespRect(-10.0f, -10.0f, 20.0f, 20.0f);
        live = true;
    }
    // Replaces the usual reaction, so the object only takes notes. gHelmetOuch has to be read
    // here, during the call, because it is down again once the tick is over.
    void Ouch(int damage) override {
        hits += 1;
        byHelmet = byHelmet || gHelmetOuch;
        last = damage;
    }
    int hits = 0;
    // Starts at -1 so that a hit with damage 0, which is what the helmet deals, differs from no
    // hit.
    int last = -1;
    bool byHelmet = false;
};

TEST_F(Rockets, TheHelmetHurtsWhatIsAboveTheRisingRobot) {
    for (bool helmet : {true, false}) {
        Make({"...", "...", "...", "...", ".R.", "###"});
        robot->apps[kAppLaunch] = true;
        robot->apps[kAppHelmet] = helmet;
        Settle();
        Bumped* above = new Bumped();
        // The object's lower edge is 35 units above the robot's position, close enough for the
        // first 15-unit rise to bring the helmet against it.
        above->position = KespPoint(robot->position.x, robot->position.y - 45.0f);
        world->objects.Add(above);
        Tick(kRocketUp);
        EXPECT_EQ(above->hits > 0, helmet) << helmet;
        EXPECT_EQ(above->byHelmet, helmet);
        if (helmet) {
            EXPECT_EQ(above->last, 0);
        }
        EXPECT_FALSE(gHelmetOuch);
    }
}

}  // namespace
}  // namespace robot_test
