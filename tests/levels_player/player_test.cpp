#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/entities/player.h"
#include "game/world/world.h"

namespace {

// Counts Energize calls.
struct Eater : Player {
    void Energize() override { ++energized; }
    int energized = 0;
};

// Records the order of the virtual steps of Update.
struct Recorder : Player {
    void EatEnergy() override { steps += "E"; }
    void CheckLive() override { steps += "L"; }
    void CheckMyFeet() override { steps += "F"; }
    std::string steps;
};

// An 8 x 4 grid: row 3 is solid ground; the active area is the top-left
// 400 x 400 square.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.InitializeGrid(8, 4);
        for (int x = 0; x < 8; ++x) Set(x, 3, 1);
        world.ambientView = KespRect(0.0f, 0.0f, 400.0f, 400.0f);
    }
    void Set(int x, int y, uint32_t word) { *world.GetGridPtr(x, y) = word; }
    // A 10 x 10 box around the position, owned by the World.
    template <class T = Player>
    T* Make(float x, float y, int kind = 0, bool live = false) {
        T* p = new T();
        p->kind = kind;
        p->live = live;
        p->position = KespPoint(x, y);
        p->box = KespRect(-5.0f, -5.0f, 10.0f, 10.0f);
        world.objects.Add(p);
        return p;
    }
    bool Listed(Player* p) { return world.objects.Find(p) != -1; }

    World world;
};

TEST_F(PlayerTest, ConstructedDefaults) {
    Player* p = new Player();
    EXPECT_EQ(p->kind, 0);
    EXPECT_EQ(p->position, KespPoint());
    EXPECT_EQ(p->health, 1);
    EXPECT_FALSE(p->live);
    EXPECT_EQ(p->cell, IPoint());
    EXPECT_EQ(p->energyLevel, 0);
    EXPECT_EQ(p->key, 0);
    EXPECT_FALSE(p->doomed);
    EXPECT_EQ(p->box.w, 0.0f);
    EXPECT_EQ(p->outsideCount, 0);
    EXPECT_FALSE(p->touchedGoo);
    // Construction does all the setting up: the manager never initialises it.
    EXPECT_TRUE(p->IsInitialized());
    world.objects.Add(p);
}

TEST_F(PlayerTest, UpdateSteps) {
    Recorder* r = Make<Recorder>(100.0f, 60.0f, 20, true);
    r->touchedGoo = true;
    world.touchedGoo = true;
    r->Update();
    EXPECT_EQ(r->steps, "ELF");
    EXPECT_EQ(r->cell, IPoint(2, 1));
    EXPECT_FALSE(r->touchedGoo);
    EXPECT_FALSE(world.touchedGoo);
    r->steps.clear();
    r->position.x = 119.0f;  // same cell
    r->Update();
    EXPECT_EQ(r->steps, "F");
    r->live = false;
    r->steps.clear();
    r->position.x = 300.0f;
    r->Update();
    EXPECT_EQ(r->steps, "F");
    EXPECT_EQ(r->cell, IPoint(2, 1));
}

TEST_F(PlayerTest, ParkedOnTheTenthCellChangeOutside) {
    Player* p = Make(1020.0f, 60.0f, 20, true);
    for (int change = 1; change <= 9; ++change) {
        p->Update();
        EXPECT_EQ(p->outsideCount, change);
        EXPECT_TRUE(Listed(p));
        p->position.x += 40.0f;
    }
    p->Update();
    EXPECT_EQ(p->outsideCount, 10);
    EXPECT_FALSE(Listed(p));
    ASSERT_EQ(world.parked.mCount, 1);
    EXPECT_EQ(world.parked[0], p);
    EXPECT_EQ(world.toPark.mCount, 0);
}

TEST_F(PlayerTest, StayingInOneCellIsNeverParked) {
    Player* p = Make(5000.0f, 60.0f, 20, true);
    for (int tick = 0; tick < 100; ++tick) p->Update();
    EXPECT_EQ(p->outsideCount, 1);
    EXPECT_TRUE(Listed(p));
}

TEST_F(PlayerTest, EnteringTheActiveAreaResetsTheCount) {
    Player* p = Make(1020.0f, 60.0f, 20, true);
    for (int change = 0; change < 9; ++change) {
        p->Update();
        p->position.x += 40.0f;
    }
    EXPECT_EQ(p->outsideCount, 9);
    p->position = KespPoint(100.0f, 60.0f);
    p->Update();
    EXPECT_EQ(p->outsideCount, 0);
    p->position = KespPoint(1020.0f, 60.0f);
    p->Update();
    EXPECT_EQ(p->outsideCount, 1);
    EXPECT_TRUE(Listed(p));
}

TEST_F(PlayerTest, NotLiveAndAcid) {
    Player* still = Make(1020.0f, 60.0f, 20, false);
    still->Update();
    EXPECT_EQ(still->cell, IPoint());
    // Acid tracks its cell but, not being live, is never parked.
    Player* acid = Make(1020.0f, 60.0f, 9, false);
    for (int change = 0; change < 10; ++change) {
        acid->Update();
        acid->position.x += 40.0f;
    }
    EXPECT_EQ(acid->cell, IPoint(34, 1));
    EXPECT_EQ(acid->outsideCount, 0);
    EXPECT_TRUE(Listed(acid));
}

TEST_F(PlayerTest, TwoWanderersKeepEachOtherAwake) {
    Player* a = Make(1020.0f, 60.0f, 20, true);
    Player* b = Make(1100.0f, 60.0f, 20, true);  // 80 units away
    b->outsideCount = 3;
    for (int change = 0; change < 10; ++change) {
        a->Update();
        // Alternate between two cells, staying within 120 units of b.
        a->position.x = (change % 2 == 0) ? 1060.0f : 1020.0f;
    }
    EXPECT_EQ(a->outsideCount, 10);
    EXPECT_TRUE(Listed(a));
    EXPECT_EQ(world.parked.mCount, 0);

    // b 121 units away no longer protects a on its 20th change.
    b->position.x = 1020.0f + 121.0f + 40.0f;
    for (int change = 0; change < 10; ++change) {
        a->Update();
        a->position.x = (change % 2 == 0) ? 1060.0f : 1020.0f;
    }
    EXPECT_EQ(a->outsideCount, 20);
    EXPECT_FALSE(Listed(a));
}

TEST_F(PlayerTest, NeighbourInsideTheAreaGivesNoProtection) {
    Player* inside = Make(390.0f, 60.0f, 20, true);
    Player* a = Make(420.0f, 60.0f, 20, true);
    inside->Update();
    EXPECT_EQ(inside->outsideCount, 0);
    for (int change = 0; change < 10; ++change) {
        a->Update();
        a->position.x = (change % 2 == 0) ? 460.0f : 420.0f;
    }
    EXPECT_FALSE(Listed(a));
    EXPECT_TRUE(Listed(inside));
}

TEST_F(PlayerTest, PhysicsTwoParksAfterThePassAndSparesWanderers) {
    world.physics = 2;
    Player* wanderers[3] = {Make(1020.0f, 60.0f, 6, true), Make(1020.0f, 60.0f, 7, true),
                            Make(1020.0f, 60.0f, 21, true)};
    Player* other = Make(3020.0f, 60.0f, 20, true);
    for (int change = 0; change < 30; ++change) {
        for (Player* p : wanderers) {
            p->Update();
            p->position.x += 40.0f;
        }
        other->Update();
        other->position.x += 40.0f;
    }
    for (Player* p : wanderers) {
        EXPECT_EQ(p->outsideCount, 0);
        EXPECT_TRUE(Listed(p));
    }
    // Asked on its 10th, 20th and 30th change; the World moves it later.
    EXPECT_EQ(other->outsideCount, 30);
    EXPECT_TRUE(Listed(other));
    ASSERT_EQ(world.toPark.mCount, 3);
    EXPECT_EQ(world.toPark[0], other);
    EXPECT_EQ(world.parked.mCount, 0);
}

TEST_F(PlayerTest, EatEnergyClearsTheCodeAndEnergizesPerObject) {
    const uint32_t flags = 0x800000u | kCellActive | (5u << 7);
    Set(3, 1, flags | 73u);
    Eater* eater = Make<Eater>(100.0f, 60.0f);
    Player* stored = Make(140.0f, 60.0f, 26);
    stored->cell = IPoint(3, 1);
    Player* rowZero = Make(150.0f, 70.0f, 26);  // its cell is worked out first
    Player* elsewhere = Make(180.0f, 60.0f, 26);
    elsewhere->cell = IPoint(4, 1);

    eater->EatEnergyAt(3, 1);
    EXPECT_EQ(*world.GetGridPtr(3, 1), flags);
    EXPECT_EQ(eater->energized, 2);
    EXPECT_TRUE(stored->IsKilled());
    EXPECT_TRUE(rowZero->IsKilled());
    EXPECT_EQ(rowZero->cell, IPoint(3, 1));
    EXPECT_FALSE(elsewhere->IsKilled());

    // Nothing left to eat: no second energizing.
    eater->EatEnergyAt(3, 1);
    EXPECT_EQ(eater->energized, 2);
    eater->EatEnergyAt(-1, 1);
    eater->EatEnergyAt(8, 1);
}

TEST_F(PlayerTest, FullEaterLeavesEnergyAlone) {
    Set(3, 1, 73u);
    Eater* eater = Make<Eater>(140.0f, 60.0f, 20, true);
    Player* energy = Make(140.0f, 60.0f, 26);
    eater->energyLevel = 3;
    eater->Update();
    EXPECT_EQ(eater->cell, IPoint(3, 1));
    EXPECT_EQ(world.GetGrid(3, 1), 73);
    EXPECT_EQ(eater->energized, 0);
    EXPECT_FALSE(energy->IsKilled());

    // At level 2 it still eats, on entering the cell.
    eater->energyLevel = 2;
    eater->position.x = 20.0f;
    eater->Update();
    eater->position.x = 140.0f;
    eater->Update();
    EXPECT_EQ(world.GetGrid(3, 1), 0);
    EXPECT_EQ(eater->energized, 1);
}

TEST_F(PlayerTest, MoveHitsAWallOnTheLastChunk) {
    Set(2, 1, 1);  // x 80..120
    Player* p = Make(30.0f, 60.0f);
    KespPoint moved = p->Move(KespPoint(1.0f, 0.0f), 50.0f, false);
    // Chunks to 50 and 70 pass; the last 10 reach the wall and the whole
    // call goes back to its start plus one probe step.
    EXPECT_EQ(p->position, KespPoint(31.0f, 60.0f));
    EXPECT_EQ(moved, KespPoint(1.0f, 0.0f));

    p->position = KespPoint(30.0f, 60.0f);
    EXPECT_EQ(p->Move(KespPoint(1.0f, 0.0f), 40.0f, false), KespPoint(40.0f, 0.0f));
}

TEST_F(PlayerTest, MoveInChunksCannotJumpAWall) {
    Set(1, 1, 1);  // x 40..80
    Player* p = Make(20.0f, 60.0f);
    // One step of 100 would land beyond the wall's neighbourhood.
    EXPECT_FALSE(world.Collide(KespRect(115.0f, 55.0f, 10.0f, 10.0f)));
    p->Move(KespPoint(1.0f, 0.0f), 100.0f, false);
    EXPECT_EQ(p->position, KespPoint(21.0f, 60.0f));
}

TEST_F(PlayerTest, MoveProbeTowardAWall) {
    Set(2, 1, 1);  // x 80..120
    struct Case {
        float start;  // box right edge = start + 5
        float end;
    } cases[] = {
        {73.0f, 74.0f},  // 2 units away: one probe step
        {74.5f, 74.5f},  // 0.5 units away: the probe collides too
        {60.0f, 63.0f},  // free
    };
    for (const Case& c : cases) {
        Player* p = Make(c.start, 60.0f);
        p->Move(KespPoint(1.0f, 0.0f), 3.0f, false);
        EXPECT_EQ(p->position.x, c.end) << c.start;
        EXPECT_EQ(p->position.y, 60.0f);
    }
}

TEST_F(PlayerTest, MoveWithoutDistanceMakesNoProbe) {
    Set(2, 1, 1);
    Player* p = Make(85.0f, 60.0f);  // inside the wall
    EXPECT_EQ(p->Move(KespPoint(2.0f, 0.0f), 0.0f, false), KespPoint());
    EXPECT_EQ(p->position, KespPoint(85.0f, 60.0f));
    // With a distance the probe adds dir.x / |dir| = 1 and, still colliding,
    // takes dir.x = 2 off again.
    p->Move(KespPoint(2.0f, 0.0f), 0.25f, false);
    EXPECT_EQ(p->position, KespPoint(84.0f, 60.0f));
}

TEST_F(PlayerTest, MoveDownOntoTheGround) {
    Player* p = Make(60.0f, 113.0f);  // box bottom 118, ground at 120
    p->Move(KespPoint(0.0f, 1.0f), 3.0f, false);
    EXPECT_EQ(p->position, KespPoint(60.0f, 114.0f));
}

TEST_F(PlayerTest, HorizontalSettlesBeforeVertical) {
    Set(2, 2, 1);  // wall right of the corner, ground below
    Player* p = Make(73.0f, 113.0f);
    p->Move(KespPoint(1.0f, 1.0f), 3.0f, false);
    // The horizontal probe is tested at the new y, still in the ground, so
    // it takes dir.x off; the vertical test then uses that x.
    float step = 1.0f / std::sqrt(2.0f);
    float x = 73.0f + step - 1.0f;
    float y = 113.0f + step;
    EXPECT_EQ(p->position, KespPoint(x, y));
}

TEST_F(PlayerTest, GooTouchOnlyWhenNotMovingDown) {
    Set(2, 1, 2);  // goo right of the object
    Player* p = Make(73.0f, 60.0f);
    p->Move(KespPoint(1.0f, 0.0f), 3.0f, false);
    EXPECT_TRUE(p->touchedGoo);
    EXPECT_TRUE(world.touchedGoo);

    Set(2, 1, 0);
    Set(5, 2, 2);  // goo below another object
    Player* q = Make(220.0f, 73.0f);
    q->Move(KespPoint(0.0f, 1.0f), 3.0f, true);
    EXPECT_EQ(q->position.y, 74.0f);
    EXPECT_TRUE(world.touchedGoo);
    EXPECT_FALSE(q->touchedGoo);
    // Without gooSolid it sinks in.
    q->Move(KespPoint(0.0f, 1.0f), 3.0f, false);
    EXPECT_EQ(q->position.y, 77.0f);

    // Every move starts with the World's flag cleared.
    world.touchedGoo = true;
    Player* r = Make(20.0f, 20.0f);
    r->Move(KespPoint(0.0f, -1.0f), 1.0f, false);
    EXPECT_FALSE(world.touchedGoo);
    EXPECT_FALSE(r->touchedGoo);
}

TEST_F(PlayerTest, BeltsCarryOnlyWithTheActiveBit) {
    Player* p = Make(60.0f, 113.0f);  // feet point (60, 135) in cell (1, 3)
    Set(1, 3, 60u);
    p->CheckMyFeet();
    EXPECT_EQ(p->position.x, 60.0f);
    Set(1, 3, 60u | kCellActive);
    p->CheckMyFeet();
    EXPECT_EQ(p->position.x, 60.0f + -1.0f * (0.5f * 5.0f));
    Set(1, 3, 59u | kCellActive);
    p->position.x = 60.0f;
    world.beltSpeed = -0.2f;  // reversed belts carry the other way
    p->CheckMyFeet();
    EXPECT_EQ(p->position.x, 60.0f + 1.0f * (-0.2f * 5.0f));
    // Update always looks at the feet.
    p->position.x = 60.0f;
    p->Update();
    EXPECT_EQ(p->position.x, 60.0f + 1.0f * (-0.2f * 5.0f));
}

TEST_F(PlayerTest, FeetOutsideTheGridDoNothing) {
    Player* p = Make(-60.0f, 113.0f);
    p->CheckMyFeet();
    EXPECT_EQ(p->position, KespPoint(-60.0f, 113.0f));
}

TEST_F(PlayerTest, FixPosition) {
    struct Case {
        float startY;
        bool settle;
        float endY;
        bool result;
    } cases[] = {
        {50.0f, true, 115.0f, true},     // drops until the taller box touches the ground
        {50.0f, false, 50.0f, false},    // only lifts
        {130.0f, false, 114.0f, false},  // lifted out of the ground
        {130.0f, true, 115.0f, true},
    };
    for (const Case& c : cases) {
        Player* p = Make(60.0f, c.startY);
        EXPECT_EQ(p->FixPosition(c.settle), c.result) << c.startY << " " << c.settle;
        EXPECT_EQ(p->position.y, c.endY) << c.startY << " " << c.settle;
    }
    // Over a bottomless column it gives up after 299 steps.
    Set(6, 3, 0);
    Player* p = Make(260.0f, 50.0f);
    EXPECT_FALSE(p->FixPosition(true));
    EXPECT_EQ(p->position.y, 50.0f + 299.0f);
}

TEST_F(PlayerTest, CanDrawWithinThreeHundredOfTheView) {
    world.drawView = KespRect(0.0f, 0.0f, 569.0f, 320.0f);
    Player* p = Make(869.0f, 100.0f);
    EXPECT_TRUE(p->CanDraw());
    p->position.x = 869.5f;
    EXPECT_FALSE(p->CanDraw());
}

}  // namespace
