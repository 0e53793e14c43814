// The robot acting on the World: helmet bumps crack bricks, keycards open
// gates, song plates change the music.

#include <functional>
#include <string>
#include <vector>

#include "tests/entities_integration/integration_fixture.h"

namespace integration_test {
namespace {

using HelmetBump = RobotLevel;

// Scans the crack records for the one at the cell. A result of -1 means there is no record, which
// differs from 0, the count a brick holds after its first bump.
int CrackHits(World& world, int x, int y) {
    for (int i = 0; i < world.cracks.mCount; ++i) {
        World::CrackRecord* crack = world.cracks[i];
        if (crack->cell == IPoint(x, y)) return crack->hits;
    }
    return -1;
}

// Jumps from the ground and ticks until the robot stands again.
void JumpAndLand(RobotLevel& level, Robot* robot, const std::function<void(uint32_t)>& tick) {
    (void)level;
    // The jump mask is held for a single tick. The first loop then waits for onGround to drop to 1
    // or less; without it the landing loop would stop at once, since the robot still counts as
    // standing. Both loops are bounded, so a robot that never lifts off or lands ends the helper
    // without an error.
    tick(kJump);
    for (int i = 0; i < 20 && robot->onGround > 1; ++i) tick(0);
    for (int i = 0; i < 80 && !(robot->onGround > 1); ++i) tick(0);
}

// The first bump makes a record with 0 hits, the second raises it to 1, and the third clears the
// cell and removes the record. The cell keeps code 3 until then, so damage shows in the record and
// not in the grid.
TEST_F(HelmetBump, TwoJumpsCrackTheBrickAndTheThirdSmashesIt) {
    Make({"...", ".%.", "...", ".R.", "###"});
    robot->apps[kAppJump] = true;
    robot->apps[kAppHelmet] = true;
    Settle();
    auto tick = [this](uint32_t mask) { Tick(mask); };
    JumpAndLand(*this, robot, tick);
    // The log is not cleared between jumps, so the sound counts add up: one helmet hit here, three
    // at the end.
    EXPECT_EQ(fake.Count("sound sounds://hit_helmet 1.200000 1.000000"), 1);
    EXPECT_EQ(world->cracks.mCount, 1);
    EXPECT_EQ(CrackHits(*world, 1, 1), 0);
    EXPECT_EQ(Code(1, 1), 3);
    JumpAndLand(*this, robot, tick);
    EXPECT_EQ(CrackHits(*world, 1, 1), 1);
    EXPECT_EQ(Code(1, 1), 3);
    EXPECT_EQ(fake.Count("sound sounds://crumble 1.000000 1.000000"), 0);
    JumpAndLand(*this, robot, tick);
    EXPECT_EQ(Code(1, 1), 0);
    EXPECT_EQ(world->cracks.mCount, 0);
    EXPECT_EQ(fake.Count("sound sounds://crumble 1.000000 1.000000"), 1);
    EXPECT_EQ(fake.Count("sound sounds://hit_helmet 1.200000 1.000000"), 3);
}

// Three jumps are as many as smash the brick with the helmet on, so an untouched brick here is
// down to the missing app and not to too few bumps.
TEST_F(HelmetBump, WithoutTheHelmetNothingCracks) {
    Make({"...", ".%.", "...", ".R.", "###"});
    robot->apps[kAppJump] = true;
    Settle();
    auto tick = [this](uint32_t mask) { Tick(mask); };
    for (int i = 0; i < 3; ++i) JumpAndLand(*this, robot, tick);
    EXPECT_EQ(world->cracks.mCount, 0);
    EXPECT_EQ(Code(1, 1), 3);
}

TEST_F(HelmetBump, ABumpBetweenTwoBricksCracksBoth) {
    // Robot standing 5 units right of a column edge: x - 10 lies in the
    // brick to the left, x and x + 10 in the one above.
    Make({"....", ".%%.", "....", "..R.", "####"});
    // With 40-unit columns the edge lies at x = 80. From 85 the points 75, 85 and 95 fall in
    // columns 1, 2 and 2.
    robot->apps[kAppJump] = true;
    robot->apps[kAppHelmet] = true;
    Settle();
    robot->position.x = 85.0f;
    Settle();
    // Checked after settling, because a robot shifted off 85 could bump one brick and the counts
    // below would then mean something else.
    ASSERT_EQ(World::WorldToGrid(robot->position.x, 0.0f).x, 2);
    ASSERT_EQ(World::WorldToGrid(robot->position.x - 10.0f, 0.0f).x, 1);
    auto tick = [this](uint32_t mask) { Tick(mask); };
    JumpAndLand(*this, robot, tick);
    EXPECT_EQ(world->cracks.mCount, 2);
    // Two of the three points lie in this brick, yet it stands at 0 hits like its neighbour: one
    // bump counts once per brick.
    EXPECT_EQ(CrackHits(*world, 2, 1), 0);
    EXPECT_EQ(CrackHits(*world, 1, 1), 0);
}

// The helmet still sounds against a plain block, but no record is made and the cell keeps code 1.
// Cracking depends on the cell's code, not on the bump alone.
TEST_F(HelmetBump, ACeilingOfOtherBlocksLeavesNoCrack) {
    Make({"...", ".#.", "...", ".R.", "###"});
    robot->apps[kAppJump] = true;
    robot->apps[kAppHelmet] = true;
    Settle();
    auto tick = [this](uint32_t mask) { Tick(mask); };
    JumpAndLand(*this, robot, tick);
    EXPECT_EQ(fake.Count("sound sounds://hit_helmet 1.200000 1.000000"), 1);
    EXPECT_EQ(world->cracks.mCount, 0);
    EXPECT_EQ(Code(1, 1), 1);
}

using Gates = RobotLevel;

TEST_F(Gates, KeycardsOpenTheirOwnGatesOnly) {
    struct Case {
        char upper;
        char lower;
        int app;  // -1: the gold gate, opened by a gold key
    };
    // A gate is two cells high with its own letter for the upper and the lower cell. Each one is
    // played without its key and then with it.
    const Case cases[] = {{'r', 's', kAppRedKey}, {'g', 'h', kAppGreenKey}, {'b', 'c', kAppBlueKey}, {'y', 'z', -1}};
    for (const Case& c : cases) {
        for (bool held : {false, true}) {
            std::string top = "......";
            std::string mid = ".R....";
            top[4] = c.upper;
            mid[4] = c.lower;
            Make({"......", top, mid, "######"});
            // Read before the robot moves, as the closed state to compare with; the code need not
            // be spelled out per colour.
            int upperCode = Code(4, 1);
            // The other keycards never open this gate.
            for (int app : {kAppRedKey, kAppGreenKey, kAppBlueKey}) robot->apps[app] = app != c.app;
            // The gold gate has no app flag, so its -1 must not be used as an index; it is held
            // through the key count instead. In that case the robot carries all three keycards.
            if (c.app >= 0)
                robot->apps[c.app] = held;
            else
                robot->goldKeys = held ? 1 : 0;
            Settle();
            Ticks(60, kRight);
            if (held) {
                EXPECT_EQ(Code(4, 1), 0) << c.upper;
                EXPECT_EQ(Code(4, 2), 0) << c.upper;
                // The gate's column starts at 4 * 40 = 160. Beyond it the robot has walked into
                // the opened gate; a closed one keeps it below 160.
                EXPECT_GT(robot->position.x, 4 * 40.0f) << c.upper;
                // One sound for the whole gate, although two cells are cleared.
                EXPECT_EQ(fake.Count("sound sounds://opendoor 1.000000 1.000000"), 1) << c.upper;
                if (c.app < 0) {
                    EXPECT_EQ(robot->goldKeys, 0);
                }
            } else {
                EXPECT_EQ(Code(4, 1), upperCode) << c.upper;
                EXPECT_LT(robot->position.x, 4 * 40.0f) << c.upper;
                EXPECT_EQ(fake.Count("sound sounds://opendoor 1.000000 1.000000"), 0) << c.upper;
            }
            // The door sound is counted per case, so entries of this case must not carry over to
            // the next.
            fake.log.clear();
        }
    }
}

// The first gate uses up the single key, so the second keeps its lower cell at 52 and stops the
// robot short of x = 240.
TEST_F(Gates, AGoldKeyOpensOneGateOnly) {
    Make({"........", "....y.y.", ".R..z.z.", "########"});
    robot->goldKeys = 1;
    Settle();
    Ticks(80, kRight);
    EXPECT_EQ(Code(4, 2), 0);
    EXPECT_EQ(Code(6, 2), 52);
    EXPECT_EQ(robot->goldKeys, 0);
    EXPECT_LT(robot->position.x, 6 * 40.0f);
}

// The robot walks along row 2 while the door fills rows 0 and 1 of column 6, so the door can't
// open by touch: key 9 has to clear it.
TEST_F(Gates, AKeyedGateActivatesItsKey) {
    // The gate carries key 9, which also holds a computer door elsewhere.
    Make({"......D", "....r.D", ".R..s..", "#######"});
    robot->apps[kAppRedKey] = true;
    SetKey(4, 1, 9);
    SetKey(4, 2, 9);
    SetKey(6, 0, 9);
    SetKey(6, 1, 9);
    Settle();
    Ticks(40, kRight);
    EXPECT_EQ(Code(4, 2), 0);
    EXPECT_EQ(Code(6, 0), 0);
    EXPECT_EQ(Code(6, 1), 0);
}

using SongPlates = RobotLevel;

// Two plates stepped on about 60 ticks apart: the first song starts on the
// next tick, the second 250 ticks after the first.
TEST_F(SongPlates, ASecondPlateWaitsForTheDelayOfTheFirst) {
    // The plates are six columns, 240 units, apart, which the robot covers well within the 250
    // ticks of delay.
    Make({"..............", ".R..2.....3...", "##############"});
    world->song = 1;
    world->musicOn = true;
    Settle();
    int t = 0;
    int firstChange = -1;
    int secondChange = -1;
    int secondRequest = -1;
    while (t < 600 && secondChange < 0) {
        // Sampled before the tick, so a change is booked to the very tick that made it.
        int song = world->song;
        Tick(kRight);
        ++t;
        // Notes the first tick on which song 3 is waiting, to prove later that the request came
        // before the song could change.
        if (world->songChangePending && world->nextSong == 3 && secondRequest < 0) secondRequest = t;
        if (world->song != song) {
            if (firstChange < 0) {
                firstChange = t;
                EXPECT_EQ(world->song, 2);
                EXPECT_EQ(world->songChangeDelay, 250);
            } else {
                secondChange = t;
                EXPECT_EQ(world->song, 3);
            }
        }
    }
    ASSERT_GT(firstChange, 0);
    // Both checks place the second request inside the running delay. Outside it, the 250 ticks
    // measured below would say nothing about waiting.
    ASSERT_GT(secondRequest, firstChange);
    ASSERT_LT(secondRequest - firstChange, 250);
    EXPECT_EQ(secondChange - firstChange, 250);
    // Songs 2 and 3 sit at the application's slots 3 and 4.
    EXPECT_EQ(fake.Count("fade in 3 0.100000"), 1);
    EXPECT_EQ(fake.Count("fade in 4 0.100000"), 1);
}

TEST_F(SongPlates, ThePlateOfTheSongPlayingChangesNothing) {
    Make({"......", ".R.3..", "######"});
    world->song = 3;
    world->musicOn = true;
    Settle();
    Ticks(30, kRight);
    // Makes sure the robot reached the plate in column 3; otherwise the unchanged song would prove
    // nothing.
    ASSERT_GE(World::WorldToGrid(robot->position).x, 3);
    EXPECT_FALSE(world->songChangePending);
    EXPECT_EQ(world->song, 3);
    EXPECT_EQ(fake.Count("fade in 4 0.100000"), 0);
}

// Song 2 is playing and the plate is for song 1, so a song request would show up as a pending
// change. The plate's key 4 clears both door cells instead.
TEST_F(SongPlates, AKeyedPlateActivatesOncePerEntryAndPicksNoSong) {
    Make({".....D", ".R.1.D", "######"});
    world->song = 2;
    SetKey(3, 1, 4);
    SetKey(5, 0, 4);
    SetKey(5, 1, 4);
    Settle();
    Ticks(40, kRight);
    EXPECT_EQ(Code(5, 0), 0);
    EXPECT_EQ(Code(5, 1), 0);
    EXPECT_FALSE(world->songChangePending);
    EXPECT_EQ(world->song, 2);
}

}  // namespace
}  // namespace integration_test
