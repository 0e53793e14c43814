// Level objects acting on the World: gun targets hit by the robot's shots,
// Computrons taking over the respawn point, the goal winning the level and
// a script erasing the crate the robot pushes.

#include <algorithm>
#include <string>
#include <vector>

#include "game/entities/computron.h"
#include "game/entities/crate.h"
#include "game/entities/gun_target.h"
#include "game/entities/nubbo.h"
#include "game/world/script.h"
#include "tests/entities_integration/integration_fixture.h"

namespace integration_test {
namespace {

using GunTargets = RobotLevel;

// The target stands in a gun-target marker cell (0x30) the shot hits; a
// virus door two cells behind it, another far away, a gate keyed 5 beyond.
TEST_F(GunTargets, AShotTargetFiresItsKeyOrTheNearestVirusDoorFiftyTicksLater) {
    for (int key : {0, 5}) {
        std::string top(40, '.');
        std::string mid(40, '.');
        mid[1] = 'R';
        top[8] = 'V';
        mid[8] = 'V';
        top[36] = 'V';
        mid[36] = 'V';
        top[10] = 'r';
        mid[10] = 's';
        Make({top, mid, std::string(40, '#')});
        *world->GetGridPtr(6, 1) = 0x30;
        SetKey(10, 0, 5);
        SetKey(10, 1, 5);
        GunTarget* target = AddAt<GunTarget>(6, 1);
        target->live = false;  // as the level makes it
        target->key = key;
        robot->apps[kAppDefense] = true;
        Settle();
        Tick(kShoot);
        int hitTick = -1;
        for (int t = 1; t < 40 && hitTick < 0; ++t) {
            Tick();
            if (!target->armed) hitTick = t;
        }
        ASSERT_GT(hitTick, 0) << key;
        EXPECT_EQ(fake.Count("sound sounds://happycomputer 1.250000 1.000000"), 1);
        int fired = -1;
        for (int t = 1; t <= 60 && fired < 0; ++t) {
            Tick();
            bool opened = key == 0 ? Code(8, 1) != 0x31 : Code(10, 1) != 15;
            if (opened) fired = t;
        }
        EXPECT_EQ(fired, 50) << key;
        if (key == 0) {
            EXPECT_EQ(Code(8, 0), 0);
            EXPECT_EQ(Code(8, 1), 0);
            EXPECT_EQ(Code(10, 1), 15);
        } else {
            EXPECT_EQ(Code(10, 0), 0);
            EXPECT_EQ(Code(8, 1), 0x31);
        }
        EXPECT_EQ(Code(36, 1), 0x31) << key;
        // Fired once; the target stays in the level.
        EXPECT_EQ(target->countdown, 0);
        EXPECT_FALSE(target->IsKilled());
        fake.log.clear();
    }
}

TEST_F(GunTargets, AShotPastTheTargetLeavesItArmed) {
    // The target stands a row above the line of fire.
    Make({"..........", ".R....#...", "##########"});
    *world->GetGridPtr(6, 0) = 0x30;
    GunTarget* target = AddAt<GunTarget>(6, 0);
    target->live = false;  // as the level makes it
    robot->apps[kAppDefense] = true;
    Settle();
    Tick(kShoot);
    Ticks(80);
    EXPECT_TRUE(target->armed);
    EXPECT_EQ(target->countdown, 0);
}

using Computrons = RobotLevel;

TEST_F(Computrons, TwoWithinReachSwitchOnInListOrderAndTheLaterStays) {
    // Physics 1 switches on whenever the robot is inside, so the pair takes
    // turns every tick; physics 2 only on stepping in.
    for (int physics : {1, 2}) {
        Make({"......", ".R....", "######"}, physics);
        Settle();
        Computron* first = AddAt<Computron>(1, 1);
        Computron* second = AddAt<Computron>(1, 1);
        first->position = robot->position;
        second->position = robot->position;
        fake.log.clear();
        Tick();
        EXPECT_FALSE(first->active) << physics;
        EXPECT_TRUE(second->active) << physics;
        EXPECT_EQ(world->respawnPoint, second->position);
        EXPECT_EQ(fake.Count("sound sounds://computron 1.000000 1.000000"), 2);
        Ticks(5);
        EXPECT_FALSE(first->active) << physics;
        EXPECT_TRUE(second->active) << physics;
        EXPECT_EQ(fake.Count("sound sounds://computron 1.000000 1.000000"), physics == 1 ? 12 : 2) << physics;
    }
}

TEST_F(Computrons, TheOneTheRobotReachesLastEndsActive) {
    Make({"..........", ".R........", "##########"});
    Settle();
    Computron* right = AddAt<Computron>(7, 1);
    Computron* left = AddAt<Computron>(3, 1);
    right->position.y = robot->position.y;
    left->position.y = robot->position.y;
    world->song = 2;
    int t = 0;
    while (!left->active && t < 100) {
        Tick(kRight);
        ++t;
    }
    ASSERT_TRUE(left->active);
    EXPECT_FALSE(right->active);
    EXPECT_EQ(world->respawnPoint, left->position);
    while (!right->active && t < 200) {
        Tick(kRight);
        ++t;
    }
    ASSERT_TRUE(right->active);
    EXPECT_FALSE(left->active);
    EXPECT_EQ(world->respawnPoint, right->position);
    EXPECT_EQ(world->respawnSong, 2);
    // Walking back past the first switches it on again and the second off.
    while (!left->active && t < 300) {
        Tick(kLeft);
        ++t;
    }
    EXPECT_TRUE(left->active);
    EXPECT_FALSE(right->active);
    // Dying, the robot comes back at the active one with its song.
    world->song = 3;
    world->songChangePending = false;
    robot->Die(false, true);
    ASSERT_GT(robot->respawnTicks, 0);
    for (int i = 0; i < 60 && robot->respawnTicks != 0; ++i) Tick();
    ASSERT_EQ(robot->respawnTicks, 0);
    EXPECT_EQ(robot->position.x, left->position.x);
    EXPECT_EQ(World::WorldToGrid(robot->position), World::WorldToGrid(left->position));
    EXPECT_EQ(world->nextSong, 2);
    EXPECT_TRUE(left->active);
    EXPECT_FALSE(right->active);
}

using Goal = RobotLevel;

TEST_F(Goal, ReachingTheGoalWinsOnceAlongTheNativePath) {
    Make({"........", ".R...N..", "########"});
    fake.SetCurrentLevel(3);
    fake.log.clear();
    // Level 3 stands at index 7 of the order.
    const int32_t savedOrder[2] = {gLevelOrder[3], gLevelOrder[7]};
    gLevelOrder[3] = 9;
    gLevelOrder[7] = 3;
    gHighScoreListNumber = 0;
    int t = 0;
    while (!world->won && t < 200) {
        Tick(kRight);
        ++t;
    }
    ASSERT_TRUE(world->won);
    int32_t shown = world->shownTime;
    // Keep walking over the goal: no second win.
    Ticks(30, kRight);
    EXPECT_EQ(fake.Count("event win"), 1);
    EXPECT_EQ(fake.Count("win level 3"), 1);
    std::vector<std::string> path;
    for (const std::string& entry : fake.log) {
        if (entry.rfind("sound ", 0) == 0 || entry.rfind("actions", 0) == 0 || entry == "begin" || entry == "end" ||
            entry == "start")
            continue;
        path.push_back(entry);
    }
    const std::string score = std::to_string(shown);
    const std::vector<std::string> expected = {"event win",
                                               "fade all except -1 0.500000",
                                               "publishing won",
                                               "highscore won",
                                               "add score 3 ANNA " + score,
                                               "last highscore 2 3",
                                               "submit 3 MY*NAME " + score,
                                               "win level 3",
                                               "win no dying 3",
                                               "win got everything 3",
                                               "win kill everything 3",
                                               "save game data"};
    EXPECT_EQ(path, expected);
    EXPECT_EQ(gHighScoreListNumber, 7);
    gLevelOrder[3] = savedOrder[0];
    gLevelOrder[7] = savedOrder[1];
    ASSERT_EQ(fake.app.size(), 1u);
}

TEST_F(Goal, AWinWithAPickupLeftAndADeathSkipsThoseFlags) {
    Make({"........", ".R...N.P", "########"});
    fake.SetCurrentLevel(4);
    world->robotDied = true;
    int t = 0;
    while (!world->won && t < 200) {
        Tick(kRight);
        ++t;
    }
    ASSERT_TRUE(world->won);
    EXPECT_EQ(fake.Count("win level 4"), 1);
    EXPECT_EQ(fake.Count("win no dying 4"), 0);
    EXPECT_EQ(fake.Count("win got everything 4"), 0);
    EXPECT_EQ(fake.Count("win kill everything 4"), 1);
}

using CratePush = RobotLevel;

TEST_F(CratePush, AScriptErasingThePushedCrateEndsThePush) {
    // Key 7 runs "erase" over the crate's row; a delayed key fires it while
    // the robot pushes.
    Make({"..............", ".R..C.........", "##############"});
    robot->apps[kAppTracks] = true;
    World::Entity entry;
    entry.key = 7;
    entry.source = "erase(@(3,1)..@(13,1))";
    entry.program = std::make_shared<Script::Program>(Script::Compile(entry.source));
    ASSERT_TRUE(entry.program->ok) << entry.program->errorText;
    world->scripts.push_back(entry);
    Crate* crate = world->crates.at(0);
    Settle();
    int pushTicks = 0;
    for (int t = 0; t < 200 && pushTicks < 5; ++t) {
        Tick(kRight);
        if (robot->pushedCrate == crate) ++pushTicks;
    }
    ASSERT_EQ(pushTicks, 5);
    World::KeyDue due;
    due.key = 7;
    due.ticksLeft = 1;
    due.cell = IPoint(0, 0);
    world->keysDue.push_back(due);
    Tick(kRight);
    EXPECT_TRUE(world->crates.empty());
    EXPECT_EQ(robot->pushedCrate, nullptr);
    // The robot walks on at its own pace, no longer the push's 2 a tick.
    float x = robot->position.x;
    Ticks(20, kRight);
    EXPECT_EQ(robot->pushedCrate, nullptr);
    EXPECT_GT(robot->speed, 2.0f);
    EXPECT_GT(robot->position.x - x, 20 * 2.0f);
}

}  // namespace
}  // namespace integration_test
