/*
 * Drives an AcidBurner through worlds built from text rows and checks how it warms up, dissolves
 * its block, explodes, falls, leaves a scorch mark or fades, and that its state survives a save.
 * MakeColumn lays out the cells under the burner, starts it with Melt and stores it in a member;
 * the tests then tick the world and read the burner's fields and the grid. Several tests first
 * spend exactly WarmUpTicks(), because the burner picks its next state when the warm-up ends.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/entities/acid_burner.h"
#include "game/levels/savegame.h"
#include "tests/entities_critters/critter_fixture.h"

namespace {

using critter_test::CritterWorld;

// Ticks of warming up: fade += 0.02 until it is above 1, in float32.
int WarmUpTicks() {
    // Counted with the same float32 additions rather than by division: 1 / 0.02 suggests 50, but
    // fifty rounded steps do not get above 1, so a 51st is needed.
    float fade = 0.0f;
    int n = 0;
    while (!(fade > 1.0f)) {
        fade += 0.02f;
        ++n;
    }
    return n;
}

class BurnerTest : public CritterWorld {
protected:
    // A level 20 wide with the burner's column at x = 10 from row 3 down:
    // column[i] is the character of row 3 + i.
    void MakeColumn(const std::string& column, int height = 20) {
        std::vector<std::string> rows = critter_test::Floor(20, height);
        // Character 0 replaces a floor cell, since row 3 is the floor. The column must fit: with
        // height 20 it can hold at most 17 characters before the row index runs off the end.
        for (size_t i = 0; i < column.size(); ++i) rows[3 + i][10] = column[i];
        Make(rows);
        world->Melt(10, 3);
        burner = Burner();
        ASSERT_NE(burner, nullptr);
    }
    AcidBurner* Burner() {
        for (int i = 0; i < world->objects.mCount; ++i) {
            // The list holds base pointers, so the kind is tested before the cast to AcidBurner.
            // The first match in list order wins, and null means there is none.
            Player* p = static_cast<Player*>(world->objects[i]);
            if (p && p->kind == kKindAcidBurner) return static_cast<AcidBurner*>(p);
        }
        return nullptr;
    }
    AcidBurner* burner = nullptr;
};

TEST_F(BurnerTest, TheWorldStartsOneBurnerPerStartCell) {
    MakeColumn("m#");
    // MakeColumn has already melted this cell; a second call must not add another burner.
    world->Melt(10, 3);
    int n = 0;
    for (int i = 0; i < world->objects.mCount; ++i)
        n += static_cast<Player*>(world->objects[i])->kind == kKindAcidBurner;
    EXPECT_EQ(n, 1);
    EXPECT_EQ(burner->startCell, IPoint(10, 3));
    EXPECT_EQ(burner->position, world->GridToWorld(10, 3));
}

TEST_F(BurnerTest, ItWarmsUpThenDissolvesItsBlock) {
    MakeColumn("m~");
    int n = WarmUpTicks();
    EXPECT_EQ(n, 51);
    // Fifty ticks stop one short of the end of the warm-up, so the block is still whole. The 51st
    // clears the cell and leaves fade at exactly 1, not at the overshoot.
    Ticks(n - 1);
    EXPECT_EQ(world->GetGrid(10, 3), 0x2F);
    EXPECT_EQ(burner->stage, 1);
    Tick();
    EXPECT_EQ(world->GetGrid(10, 3), 0);
    EXPECT_EQ(burner->stage, 0);
    EXPECT_EQ(burner->fade, 1.0f);
}

TEST_F(BurnerTest, AnExplosiveBlockBelowExplodesAndTheBurnerEndsTenTicksLater) {
    MakeColumn("m*#");
    int n = WarmUpTicks();
    Ticks(n);
    EXPECT_EQ(burner->state, 3);
    bool found = false;
    for (int i = 0; i < world->exploders.mCount; ++i) {
        World::Exploder* e = world->exploders[i];
        if (e->cell == IPoint(10, 4)) {
            found = true;
            // Either value is accepted, so the test does not depend on whether the exploder is
            // already counted down in the tick that creates it.
            EXPECT_GE(e->ticksLeft, 9);
            EXPECT_LE(e->ticksLeft, 10);
        }
    }
    EXPECT_TRUE(found);
    Ticks(9);
    EXPECT_FALSE(burner->IsKilled());
    Tick();
    EXPECT_TRUE(burner->IsKilled());
}

TEST_F(BurnerTest, ItDropsIntoAGapAtUpToTenATickAndWorksOnTheBlockItLandsIn) {
    std::string column = "m";
    column += std::string(12, '.');
    // The m is in row 3, the twelve empty cells are rows 4 to 15, and the block to land in is row
    // 16, which is the 3 + 13 checked below.
    column += "%#";
    MakeColumn(column);
    Ticks(WarmUpTicks());
    EXPECT_EQ(burner->state, 2);
    float top = 0.0f;
    int t = 0;
    // The limit of 200 ends the loop if the burner never lands; the state check after it then
    // fails. The highest speed seen must be exactly 10, which shows both that the cap is reached
    // and that it holds.
    for (; t < 200 && burner->state == 2; ++t) {
        Tick();
        top = std::max(top, burner->fallSpeed);
    }
    EXPECT_EQ(top, 10.0f);
    EXPECT_EQ(burner->state, 0);
    EXPECT_TRUE(burner->dropping);
    EXPECT_EQ(burner->meltCell, IPoint(10, 3 + 13));
    // 40 ticks at 1 a tick through the block, then it is gone.
    Ticks(39);
    EXPECT_EQ(world->GetGrid(10, 16), 3);
    Tick();
    EXPECT_EQ(world->GetGrid(10, 16), 0);
    EXPECT_EQ(burner->blocksLeft, 2);
}

TEST_F(BurnerTest, AfterThreeBlocksItLeavesAScorchMarkThatWaitsForTheCellToEmpty) {
    MakeColumn("m%%%%#");
    // Rows 4 to 7 hold four blocks. Three are used up, and the burner stops at the fourth, which
    // must keep its code 3.
    for (int t = 0; t < 400 && !burner->waiting; ++t) Tick();
    ASSERT_TRUE(burner->waiting);
    EXPECT_EQ(world->GetGrid(10, 4), 0);
    EXPECT_EQ(world->GetGrid(10, 5), 0);
    EXPECT_EQ(world->GetGrid(10, 6), 0);
    EXPECT_EQ(world->GetGrid(10, 7), 3);
    EXPECT_EQ(burner->meltCell, IPoint(10, 7));
    EXPECT_EQ(burner->blocksLeft, 0);
    // Moved to the front of the object list.
    EXPECT_EQ(world->objects[0], burner);
    Ticks(30);
    EXPECT_FALSE(burner->IsKilled());
    SetCode(10, 7, 0);
    // The burner notices the empty cell only on ticks divisible by 10, so a limit of 11 covers any
    // starting phase. A timeout gives -1, which the next line rejects.
    int t = TicksUntil([&] { return burner->IsKilled(); }, 11);
    ASSERT_GT(t, 0);
    EXPECT_EQ(world->tick % 10, 0);
}

TEST_F(BurnerTest, GooAndTheLeftAloneCodesBelowMakeItFadeInPlace) {
    // MakeColumn builds a new world and replaces the burner for each code, so no case inherits
    // state from the one before.
    for (uint32_t code : {2u, 20u, 38u, 39u, 43u}) {
        MakeColumn("m.#");
        SetCode(10, 4, code);
        float y = burner->position.y;
        Ticks(WarmUpTicks());
        EXPECT_EQ(burner->state, 1) << code;
        EXPECT_EQ(burner->fallSpeed, 0.0f);
        int t = TicksUntil([&] { return burner->IsKilled(); }, 40);
        EXPECT_GT(t, 0) << code;
        EXPECT_EQ(burner->position.y, y);
        EXPECT_EQ(world->GetGrid(10, 4), static_cast<int>(code));
    }
}

TEST_F(BurnerTest, ItHurtsTheRobotWhileItGlows) {
    MakeColumn("m~#");
    // Opens the floor cell beside the burner, where the robot is put next.
    SetCode(11, 3, 0);
    robot->position = KespPoint(burner->position.x + 25.0f, burner->position.y);
    robot->invulnerableTicks = 0;
    robot->health = 3;
    // Not while fade is at most 0.5.
    burner->fade = 0.5f;
    Tick();
    EXPECT_EQ(robot->health, 3);
    // The first tick began with fade at the 0.5 limit and raised it past that, so this second tick
    // can hurt. The robot is put back in case it moved meanwhile.
    robot->position = KespPoint(burner->position.x + 25.0f, burner->position.y);
    Tick();
    EXPECT_EQ(robot->health, 2);
}

TEST(BurnerSync, OldFormatFieldsRoundTrip) {
    for (int physics : {1, 2}) {
        // The override is in force only while the World is constructed and is then restored, so
        // later tests do not inherit it.
        int saved = gPhysicsVersionOverride;
        gPhysicsVersionOverride = physics;
        World world;
        gPhysicsVersionOverride = saved;
        AcidBurner b;
        b.fade = 0.3f;
        b.dropping = true;
        b.stage = -1;
        b.startCell = IPoint(4, 5);
        b.meltCell = IPoint(4, 7);
        b.countdown = 12;
        b.state = 2;
        b.fallSpeed = 7.5f;
        b.blocksLeft = 1;
        b.waiting = true;
        b.endCountdown = 3;
        SaveGame out;
        out.Saving(String("burner.sav"));
        b.Sync(out);
        IOBuffer bytes;
        out.Commit(bytes);
        bytes.SeekBeginning();
        SaveGame in;
        in.Load(bytes);
        AcidBurner a;
        a.Sync(in);
        EXPECT_EQ(a.fade, 0.3f);
        EXPECT_TRUE(a.dropping);
        EXPECT_EQ(a.stage, -1);
        EXPECT_EQ(a.startCell, IPoint(4, 5));
        EXPECT_EQ(a.meltCell, IPoint(4, 7));
        EXPECT_EQ(a.countdown, 12);
        EXPECT_EQ(a.state, 2);
        EXPECT_EQ(a.fallSpeed, 7.5f);
        EXPECT_EQ(a.blocksLeft, 1);
        EXPECT_TRUE(a.waiting);
        EXPECT_EQ(a.endCountdown, 3);
        // Never assigned in this test: a burner that has been read back must still have its full
        // 3000.
        EXPECT_EQ(a.health, 3000);
    }
}

}  // namespace
