// Red and blue guys in a text-grid World.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/entities/blue_guy.h"
#include "game/entities/red_guy.h"
#include "tests/entities_guys/enemy_fixture.h"

namespace {

// Checks how red and blue guys walk, fall, turn, take hits, die and are saved. Guys are put
// straight into cells of a text grid, then hit with Ouch or set up through their fields, and Tick
// moves the World on. Death mostly takes two stages: a hit or goo sets doomed, and a countdown of
// ticks then leads to the kill, which is when the bonus is given. The tests count ticks exactly,
// so a Tick added or moved changes what they prove.
class GuyTest : public enemy_test::EnemyWorld {};

// A red guy on a long floor, the robot far to the left.
const std::vector<std::string> kFloor = {"................", "R...............", "################"};

// Cells are 40 high. Rounding down with floor keeps heights above the grid in row -1, where a
// plain cast would give row 0.
int FloorRow(float y) { return static_cast<int>(std::floor(y / 40.0f)); }

// Health starts at 3 and each hit it survives turns the guy round. The third dooms it; it then
// lives through 19 ticks and is killed, with the bonus, in the 20th.
TEST_F(GuyTest, RedGuySurvivesTwoShotsTurningAndTheThirdKillsIt) {
    Make(kFloor);
    RedGuy* guy = Put(new RedGuy(), 8, 1);
    guy->Ouch(0);
    EXPECT_EQ(guy->health, 2);
    EXPECT_EQ(guy->facing, -1.0f);
    Tick();
    guy->Ouch(0);
    EXPECT_EQ(guy->health, 1);
    EXPECT_EQ(guy->facing, 1.0f);
    Tick();
    guy->Ouch(0);
    EXPECT_TRUE(guy->doomed);
    EXPECT_EQ(Sounds("sounds://critterscreech"), 1);
    Ticks(19);
    EXPECT_FALSE(guy->IsKilled());
    EXPECT_EQ(world->bonusTicks, 0);
    Tick();
    EXPECT_TRUE(guy->IsKilled());
    EXPECT_EQ(world->bonusTicks, 50);
    EXPECT_EQ(Sounds("sounds://laserouch"), 1);
    // Counted again at the end: the screech belongs to the dooming hit and must not sound a second
    // time at the kill.
    EXPECT_EQ(Sounds("sounds://critterscreech"), 1);
}

TEST_F(GuyTest, RedGuyOnGooScreechesAndDiesTwentyTicksLater) {
    Make({"................", "R...............", "########~#######"});
    RedGuy* guy = Put(new RedGuy(), 8, 1);
    Tick();
    EXPECT_TRUE(guy->doomed);
    EXPECT_EQ(Sounds("sounds://critterscreech"), 1);
    // The tick that found the goo already counts as the first of the twenty: 1 + 18 + 1.
    Ticks(18);
    EXPECT_FALSE(guy->IsKilled());
    Tick();
    EXPECT_TRUE(guy->IsKilled());
    EXPECT_EQ(world->bonusTicks, 50);
}

TEST_F(GuyTest, RedGuyTurnsAtALedgeOverGooAndAtAWall) {
    // Goo in column 5 covers x 200 to 240 and the wall in column 11 begins at 440, so the guy in
    // column 8 has to turn at both ends.
    Make({"................", "R..........#....", "#####~##########"});
    RedGuy* guy = Put(new RedGuy(), 8, 1);
    float lowest = guy->position.x;
    float highest = guy->position.x;
    int turns = 0;
    float facing = guy->facing;
    // A crossing is about 176 units, some 157 ticks at 1.125 a step, so 700 ticks hold the four
    // turns asked for.
    for (int t = 0; t < 700; ++t) {
        Tick();
        lowest = std::min(lowest, guy->position.x);
        highest = std::max(highest, guy->position.x);
        if (guy->facing != facing) ++turns;
        facing = guy->facing;
    }
    // Still on its feet after all the turns: the ledge was seen ahead and never stepped over.
    EXPECT_FALSE(guy->doomed);
    EXPECT_FALSE(guy->falling);
    // It turns once the probe 13 units ahead reaches the goo (x < 240) or
    // the wall (x > 427), one step of 1.125 past at most.
    EXPECT_GE(lowest, 240.0f + 13.0f - 1.125f);
    EXPECT_LE(highest, 440.0f - 13.0f + 1.125f);
    EXPECT_GE(turns, 4);
}

TEST_F(GuyTest, RedGuyLosesAPointForEachFallTickBegunInSpikes) {
    Make({"R.......", "........", "........", "....^...", "....^...", "########"});
    RedGuy* guy = Put(new RedGuy(), 4, 1);
    // Enough health to come through the spikes alive, so each lost point can be counted.
    guy->health = 100;
    guy->falling = true;
    int expected = 0;
    for (int t = 0; t < 40; ++t) {
        // The cell is read before the tick because the loss depends on where the guy is when the
        // tick begins, not on where it ends.
        IPoint c = World::WorldToGrid(guy->position);
        bool spiked = guy->falling && world->GetGrid(c.x, c.y) == 68;
        expected += spiked ? 1 : 0;
        Tick();
    }
    EXPECT_FALSE(guy->falling);
    // Makes sure the fall really passed through spikes; with no spiked tick the next check would
    // prove nothing.
    EXPECT_GE(expected, 2);
    EXPECT_EQ(guy->health, 100 - expected);
    // At rest inside the spike cell it loses nothing more.
    Ticks(30);
    EXPECT_EQ(guy->health, 100 - expected);
}

TEST_F(GuyTest, RedGuyFloorProbeStartsAFallEveryFifthTick) {
    Make({"R.......", "........", "........", "########"});
    RedGuy* guy = Put(new RedGuy(), 4, 1);
    float y0 = guy->position.y;
    Ticks(4);
    // There is no floor right below, but the probe has not run yet, so for four ticks the guy
    // stands in the air.
    EXPECT_FALSE(guy->falling);
    EXPECT_EQ(guy->position.y, y0);
    Tick();  // the step counter is back at 0
    EXPECT_TRUE(guy->falling);
    // The fall moves it in the same tick the probe starts it, by 5 units.
    EXPECT_EQ(guy->position.y, y0 + 5.0f);
}

// One way to die and the bonus it must give. In physics 1 being hatched alone costs the bonus; in
// physics 2 killedWithFamily does.
struct HatchCase {
    int physics;
    bool hatched;
    bool killedWithFamily;
    int bonus;
};

TEST_F(GuyTest, HatchedRedGuysGiveTheBonusOnlyInPhysicsTwoWithoutTheFamily) {
    const HatchCase cases[] = {{1, false, false, 50}, {1, true, false, 0}, {2, true, true, 0}, {2, true, false, 50}};
    for (const HatchCase& c : cases) {
        Make(kFloor, c.physics);
        gRedChildren = 2;
        RedGuy* guy = Put(new RedGuy(), 8, 1);
        guy->hatched = c.hatched;
        guy->killedWithFamily = c.killedWithFamily;
        guy->doomed = true;
        // The countdown is at its last tick, so the next Tick kills the guy.
        guy->deathTimer = 1;
        Tick();
        EXPECT_EQ(world->bonusTicks, c.bonus) << c.physics << c.hatched << c.killedWithFamily;
        // The count of hatched guys drops when the guy is destroyed, so the World has to go before
        // it is read.
        world.reset();
        EXPECT_EQ(gRedChildren, c.hatched ? 1 : 2);
    }
}

TEST_F(GuyTest, EnergyDoublesHealthAndStopsAtLevelThree) {
    Make(kFloor);
    RedGuy* red = Put(new RedGuy(), 8, 1);
    BlueGuy* blue = Put(new BlueGuy(), 10, 0);
    // Health doubles with every call, from 3 for red and from 1 for blue, which is why blue is a
    // third of red. The fourth call still doubles it, 24 to 48, while the level stays at 3.
    const int health[] = {6, 12, 24, 48};
    const int level[] = {1, 2, 3, 3};
    for (int i = 0; i < 4; ++i) {
        red->Energize();
        blue->Energize();
        EXPECT_EQ(red->health, health[i]);
        EXPECT_EQ(red->energyLevel, level[i]);
        EXPECT_EQ(blue->health, health[i] / 3);
        EXPECT_EQ(blue->energyLevel, level[i]);
    }
}

TEST_F(GuyTest, TouchingAGuyKillsTheRobot) {
    Make(kFloor);
    RedGuy* guy = Put(new RedGuy(), 3, 1);
    // Placed right on the robot, so the contact doesn't depend on either of them walking.
    guy->position = robot->position;
    Tick();
    EXPECT_TRUE(world->robotDied);
}

TEST_F(GuyTest, BlueGuyTurnsTwentyThreeBelowAndSeventeenAbove) {
    Make({"########", "........", "........", "........", "R.......", "########"});
    BlueGuy* guy = Put(new BlueGuy(), 4, 2);
    // The same float arithmetic: turn when the probe's cell is a block row.
    float y = guy->position.y;
    float v = -1.0f;
    float lowest = y;
    float highest = y;
    std::vector<float> path;
    for (int t = 0; t < 400; ++t) {
        y += v;
        // The probe is 20 ahead in the direction of travel plus 3 down, so 17 above when rising
        // and 23 below when sinking. At y = 56 rising it reads 39, row 0, and turns; at 57 it
        // would read 40, still row 1. At y = 177 sinking it reads 200, row 5.
        int row = FloorRow(y + 20.0f * v + 3.0f);
        if (row == 0 || row == 5) v = -v;
        path.push_back(y);
    }
    for (int t = 0; t < 400; ++t) {
        Tick();
        // Exact equality works because the path above is summed in the same order, moving first
        // and testing the new height after.
        ASSERT_EQ(guy->position.y, path[static_cast<size_t>(t)]) << t;
        lowest = std::min(lowest, guy->position.y);
        highest = std::max(highest, guy->position.y);
    }
    EXPECT_EQ(lowest, 56.0f);    // 17 above the centre meets the ceiling's row
    EXPECT_EQ(highest, 177.0f);  // 23 below meets the floor
}

TEST_F(GuyTest, HelmetKillsABlueGuyAtOnceWithoutTheFade) {
    Make(kFloor);
    BlueGuy* guy = Put(new BlueGuy(), 8, 1);
    // 40 points show that the helmet doesn't take one point but sets health to -1 whatever it was.
    guy->health = 40;
    gHelmetOuch = true;
    guy->Ouch(0);
    gHelmetOuch = false;
    EXPECT_EQ(guy->health, -1);
    EXPECT_TRUE(guy->doomed);
    // A single tick is enough here, where a plain shot leaves a countdown of 20.
    Tick();
    EXPECT_TRUE(guy->IsKilled());
    EXPECT_EQ(world->bonusTicks, 50);
}

TEST_F(GuyTest, PlainShotsTakeOnePointFromABlueGuy) {
    Make(kFloor);
    BlueGuy* guy = Put(new BlueGuy(), 8, 1);
    guy->health = 2;
    guy->Ouch(0);
    EXPECT_EQ(guy->health, 1);
    EXPECT_FALSE(guy->doomed);
    guy->Ouch(0);
    EXPECT_TRUE(guy->doomed);
    EXPECT_EQ(guy->deathTimer, 20);
}

TEST(GuySync, RedGuyKeepsItsPhysicsTwoTailOnlyInPhysicsTwo) {
    for (int physics : {1, 2}) {
        // The override matters only while the World is constructed and is put back at once, so
        // later tests are not affected.
        int saved = gPhysicsVersionOverride;
        gPhysicsVersionOverride = physics;
        World world;
        gPhysicsVersionOverride = saved;
        RedGuy a;
        a.walkPhase = 12.5f;
        a.stridePhase = 90.0f;
        a.facing = -1.0f;
        a.walkRate = 7.25f;
        a.hurtFlash = 0.5f;
        a.doomed = true;
        a.deathTimer = 7;
        a.hatched = true;
        a.reserved = 99;
        a.falling = true;
        a.fallSpeed = 3.5f;
        a.stepCounter = 3;
        a.family = 5;
        a.killedWithFamily = true;
        RedGuy b;
        enemy_test::RoundTrip(a, b);
        EXPECT_EQ(b.walkPhase, 12.5f);
        EXPECT_EQ(b.stridePhase, 90.0f);
        EXPECT_EQ(b.facing, -1.0f);
        EXPECT_EQ(b.walkRate, 7.25f);
        EXPECT_EQ(b.hurtFlash, 0.5f);
        EXPECT_TRUE(b.doomed);
        EXPECT_EQ(b.deathTimer, 7);
        EXPECT_TRUE(b.hatched);
        EXPECT_EQ(b.reserved, 99);
        EXPECT_TRUE(b.falling);
        EXPECT_EQ(b.fallSpeed, 3.5f);
        // stepCounter, family and killedWithFamily form the tail that only physics 2 saves; in
        // physics 1 the reader keeps its defaults.
        EXPECT_EQ(b.stepCounter, physics >= 2 ? 3 : 0);
        EXPECT_EQ(b.family, physics >= 2 ? 5 : 0);
        EXPECT_EQ(b.killedWithFamily, physics >= 2);
        b.hatched = false;  // keeps gRedChildren as it is
        // Both guys are destroyed at the end of each round, and a hatched one would lower the
        // global count for whatever runs next.
        a.hatched = false;
    }
}

TEST(GuySync, BlueGuyFieldsRoundTrip) {
    World world;
    BlueGuy a;
    a.bodyPhase = 2.5f;
    a.direction = -1.0f;
    a.hurtFlash = 0.25f;
    a.doomed = true;
    a.deathTimer = 3;
    a.verticalSpeed = 1.0f;
    a.blink = 4;
    // The four eye values all differ, so two of them read in the wrong order would show.
    a.eyeAngle = 33.0f;
    a.eyeTargetAngle = 44.0f;
    a.eyeDistance = 1.5f;
    a.eyeTargetDistance = 2.5f;
    a.energyLevel = 2;
    BlueGuy b;
    enemy_test::RoundTrip(a, b);
    EXPECT_EQ(b.bodyPhase, 2.5f);
    EXPECT_EQ(b.direction, -1.0f);
    EXPECT_EQ(b.hurtFlash, 0.25f);
    EXPECT_TRUE(b.doomed);
    EXPECT_EQ(b.deathTimer, 3);
    EXPECT_EQ(b.verticalSpeed, 1.0f);
    EXPECT_EQ(b.blink, 4);
    EXPECT_EQ(b.eyeAngle, 33.0f);
    EXPECT_EQ(b.eyeTargetAngle, 44.0f);
    EXPECT_EQ(b.eyeDistance, 1.5f);
    EXPECT_EQ(b.eyeTargetDistance, 2.5f);
    EXPECT_EQ(b.energyLevel, 2);
}

}  // namespace

namespace {

class BeltTest : public enemy_test::EnemyWorld {};

// Under a low ceiling the belt carries the guy only with the physics-2 box
// (top 19 above the centre instead of 25).
TEST_F(BeltTest, ThePhysicsTwoBoxRidesUnderALowCeiling) {
    // Blocks in row 0 end at 40 and the guy's centre is at 60. A top 25 above it is at 35, inside
    // the blocks, so the belt can't move it; a top 19 above is at 41 and clears them.
    for (int physics : {1, 2}) {
        Make({"R.######..", "..........", ">>>>>>>>>>"}, physics);
        RedGuy* guy = Put(new RedGuy(), 4, 1);
        KespRect box = guy->box;
        float x = guy->position.x;
        // Called directly instead of through a tick, so walking can't add to the change in x.
        guy->CheckMyFeet();
        if (physics >= 2)
            EXPECT_GT(guy->position.x, x);
        else
            EXPECT_EQ(guy->position.x, x);
        // The lower box serves only during the call; afterwards the guy has its own box back in
        // both versions.
        EXPECT_EQ(guy->box.y, box.y);
        EXPECT_EQ(guy->box.h, box.h);
    }
}

}  // namespace
