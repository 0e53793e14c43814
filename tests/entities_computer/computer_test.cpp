// Wall computers hacked by the robot's hacking app.

#include <gtest/gtest.h>

#include <vector>

#include "game/entities/computer.h"
#include "tests/entities_guys/enemy_fixture.h"

namespace {

// Each test draws a small level, puts computers at chosen distances from the robot and counts
// ticks until a cell changes. In this map the door reads 0x20 and the boss block 0x25, and an
// opened cell reads 0.
class ComputerTest : public enemy_test::EnemyWorld {
protected:
    // The robot in column 1; a computer door in column 10; a boss block of
    // key 7 in column 12.
    void MakeRoom(bool app) {
        Make({"..............", ".R........D.X.", "##############"});
        robot->apps[kAppHaxxor] = app;
        // The door has to be in the computerDoors list as well as in the drawn grid.
        world->computerDoors.AppendRect(10, 1, 1, 1);
        world->keyLayer.assign(static_cast<size_t>(world->gridWidth * world->gridHeight), 0);
        // The key layer is stored row by row with one entry per cell, so column 12 of row 1 in a
        // grid 14 wide is index 26.
        world->keyLayer[static_cast<size_t>(12 + 1 * world->gridWidth)] = 7;
    }
    // The cell given to Put is only a starting place. The position is then overwritten, so the
    // computer is exactly dx units to the side of the robot at the same height.
    Computer* Near(float dx) {
        Computer* c = Put(new Computer(), 3, 1);
        c->position = KespPoint(robot->position.x + dx, robot->position.y);
        return c;
    }
};

TEST_F(ComputerTest, WithoutTheAppItStaysSadHoweverClose) {
    MakeRoom(false);
    Computer* c = Near(0.0f);
    Ticks(100);
    EXPECT_FALSE(c->hacked);
    EXPECT_EQ(world->GetGrid(10, 1), 0x20);
}

TEST_F(ComputerTest, TheAppHacksWithinSixtyUnits) {
    struct Case {
        float dx;
        bool hacked;
    };
    // 59.5 is in reach and 60.0 is not, so the limit itself is excluded. -75 checks that a
    // computer far to the left isn't taken for a near one because its offset is negative.
    const Case cases[] = {{0.0f, true}, {59.5f, true}, {60.0f, false}, {-75.0f, false}};
    for (const Case& k : cases) {
        MakeRoom(true);
        Computer* c = Near(k.dx);
        Tick();
        EXPECT_EQ(c->hacked, k.hacked) << k.dx;
        EXPECT_EQ(Sounds("sounds://happycomputer"), k.hacked ? 1 : 0) << k.dx;
        // The log outlives the rebuilt room. Without this, the sound from dx 0 would still be
        // counted at 59.5, giving 2 instead of 1.
        fake.log.clear();
    }
}

TEST_F(ComputerTest, OutsideTheNearViewItCannotBeHacked) {
    MakeRoom(true);
    Computer* c = Near(20.0f);
    // At 20 units the computer would be hacked, so only the camera, 5000 units away, can prevent
    // it. The check on activeView after the tick confirms that the computer really was out of
    // view.
    world->camera = KespPoint(robot->position.x + 5000.0f, robot->position.y);
    Tick();
    EXPECT_FALSE(world->activeView.ContainsPoint(c->position));
    EXPECT_FALSE(c->hacked);
}

TEST_F(ComputerTest, WithoutAKeyItOpensTheNearestComputerDoorFortyNineTicksLater) {
    MakeRoom(true);
    Computer* c = Near(10.0f);
    Tick();
    ASSERT_TRUE(c->hacked);
    EXPECT_EQ(c->glow, 1.0f);
    // The tick that hacks isn't part of the countdown. The door is still shut after kFireTicks - 1
    // further ticks and opens on the next one, while the boss block stays because the computer has
    // no key.
    Ticks(Computer::kFireTicks - 1);
    EXPECT_EQ(world->GetGrid(10, 1), 0x20);
    Tick();
    EXPECT_EQ(world->GetGrid(10, 1), 0);
    EXPECT_EQ(world->GetGrid(12, 1), 0x25);
}

TEST_F(ComputerTest, WithAKeyItActivatesTheKeyInstead) {
    MakeRoom(true);
    Computer* c = Near(10.0f);
    c->key = 7;
    // One tick to hack plus the whole countdown. Key 7 matches the entry in the key layer at
    // column 12, so that block goes and the door in column 10 stays shut.
    Ticks(1 + Computer::kFireTicks);
    EXPECT_EQ(world->GetGrid(10, 1), 0x20);
    EXPECT_EQ(world->GetGrid(12, 1), 0);
}

TEST_F(ComputerTest, NoBlinkStartsDuringTheCountdown) {
    MakeRoom(true);
    std::vector<Computer*> hacked;
    std::vector<Computer*> idle;
    for (int i = 0; i < 30; ++i) hacked.push_back(Near(5.0f));
    for (int i = 0; i < 30; ++i) {
        idle.push_back(Put(new Computer(), 5, 1));
        // Setting the flag by hand skips the hack itself, so no countdown starts for these.
        idle.back()->hacked = true;  // happy, never counting down
    }
    Tick();
    // A blink may already be running when the computer is hacked on this first tick. Clearing it
    // means that any nonzero value seen later was started during the countdown.
    for (Computer* c : hacked) c->blink = 0;
    int idleStarts = 0;
    // One tick short of firing, so each check falls inside the countdown.
    for (int t = 0; t < Computer::kFireTicks - 1; ++t) {
        Tick();
        for (Computer* c : hacked) ASSERT_EQ(c->blink, 0) << t;
        // A blink is counted as started on a tick where its counter reads 10.
        for (Computer* c : idle) idleStarts += c->blink == 10;
    }
    EXPECT_GT(idleStarts, 0);  // the same draws do start blinks without a countdown
}

// The numbers all differ from one another, so two fields read back in the wrong order would show
// up.
TEST(ComputerSync, FieldsRoundTrip) {
    World world;
    Computer a;
    a.hacked = true;
    a.blink = 3;
    a.phase = 77.0f;
    a.glow = 0.25f;
    a.fireCountdown = 12;
    Computer b;
    enemy_test::RoundTrip(a, b);
    EXPECT_TRUE(b.hacked);
    EXPECT_EQ(b.blink, 3);
    EXPECT_EQ(b.phase, 77.0f);
    EXPECT_EQ(b.glow, 0.25f);
    EXPECT_EQ(b.fireCountdown, 12);
}

}  // namespace
