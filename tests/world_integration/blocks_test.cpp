// Gun-target cells overwritten, explosive shots and blocks, meltable blocks
// and crates in explosions, with the robot's shots and the World's fuses.

#include <functional>
#include <string>
#include <vector>

#include "game/entities/acid_burner.h"
#include "game/entities/crate.h"
#include "game/entities/gun_target.h"
#include "tests/entities_integration/integration_fixture.h"

namespace integration_test {
namespace {

using GunTargetCells = RobotLevel;

// SetGridEX over a marker cell, by physics version and the target's state.
TEST_F(GunTargetCells, OverwritingTheMarkerFiresAsThePhysicsVersionSays) {
    enum State { kArmed, kCountingDown, kFired };
    struct Case {
        int physics;
        State state;
        bool fires;
    };
    const Case cases[] = {
        {1, kArmed, true}, {1, kCountingDown, true}, {1, kFired, true},
        {2, kArmed, true}, {2, kCountingDown, true}, {2, kFired, false},
    };
    for (const Case& c : cases) {
        for (int key : {0, 5}) {
            // A marker at (3,1); a virus door near it, a gate keyed 5.
            Make({"R......", ".....V.", "..r..V.", "..s....", "#######"}, c.physics);
            *world->GetGridPtr(3, 1) = 0x30;
            SetKey(2, 2, 5);
            SetKey(2, 3, 5);
            GunTarget* target = AddAt<GunTarget>(3, 1);
            target->live = false;  // as the level makes it
            target->key = key;
            if (c.state != kArmed) target->Hit();
            if (c.state == kFired) target->countdown = 0;
            fake.log.clear();
            world->SetGridEX(3, 1, 0);
            const std::string what =
                std::to_string(c.physics) + " " + std::to_string(c.state) + " " + std::to_string(key);
            EXPECT_EQ(Code(3, 1), 0) << what;
            EXPECT_TRUE(target->IsKilled()) << what;
            EXPECT_FALSE(target->armed) << what;
            bool doorOpened = Code(5, 1) == 0 && Code(5, 2) == 0;
            bool gateOpened = Code(2, 2) == 0 && Code(2, 3) == 0;
            EXPECT_EQ(doorOpened, c.fires && key == 0) << what;
            EXPECT_EQ(gateOpened, c.fires && key == 5) << what;
            // Only an armed target plays the hit.
            EXPECT_EQ(fake.Count("sound sounds://happycomputer 1.250000 1.000000"), c.state == kArmed ? 1 : 0) << what;
        }
    }
}

TEST_F(GunTargetCells, OnlyTargetsWhoseBoxHoldsTheCellCentre) {
    // The box reaches 35 units to each side and 20 up and down.
    struct Case {
        float dx;
        float dy;
        bool hit;
    };
    const Case cases[] = {{0.0f, 0.0f, true},   {30.0f, 0.0f, true}, {-34.0f, 0.0f, true},
                          {40.0f, 0.0f, false}, {0.0f, 19.0f, true}, {0.0f, 25.0f, false}};
    for (const Case& c : cases) {
        Make({"R......", ".....V.", ".....V.", "#######"});
        *world->GetGridPtr(3, 1) = 0x30;
        GunTarget* target = AddAt<GunTarget>(3, 1);
        target->live = false;  // as the level makes it
        target->position.x += c.dx;
        target->position.y += c.dy;
        world->SetGridEX(3, 1, 0);
        EXPECT_EQ(target->IsKilled(), c.hit) << c.dx << " " << c.dy;
        EXPECT_EQ(Code(5, 1) == 0, c.hit) << c.dx << " " << c.dy;
    }
}

TEST_F(GunTargetCells, AFiredAndKilledTargetDoesNotFireAgain) {
    // Two virus doors: the nearer opens when the marker is overwritten; the
    // killed target's running countdown must not open the other later.
    for (int physics : {1, 2}) {
        for (bool armed : {true, false}) {
            Make({"R.........", ".....V..V.", ".....V..V.", "##########"}, physics);
            *world->GetGridPtr(3, 1) = 0x30;
            GunTarget* target = AddAt<GunTarget>(3, 1);
            target->live = false;  // as the level makes it
            if (!armed) {
                target->Hit();
                target->countdown = 10;
            }
            world->SetGridEX(3, 1, 0);
            EXPECT_EQ(Code(5, 1), 0) << physics << armed;
            Ticks(60);
            EXPECT_EQ(Code(8, 1), 0x31) << physics << armed;
            EXPECT_EQ(Code(8, 2), 0x31) << physics << armed;
        }
    }
}

TEST_F(GunTargetCells, AnotherCodeLeavesTheTargetAlone) {
    Make({"R......", ".....V.", ".....V.", "#######"});
    *world->GetGridPtr(3, 1) = 1;
    GunTarget* target = AddAt<GunTarget>(3, 1);
    target->live = false;  // as the level makes it
    world->SetGridEX(3, 1, 0);
    EXPECT_FALSE(target->IsKilled());
    EXPECT_TRUE(target->armed);
    EXPECT_EQ(Code(5, 1), 0x31);
}

using Explosions = RobotLevel;

// First tick (after the shot) at which each watched cell is empty.
std::vector<int> EmptiedAt(RobotLevel& level, World& world, const std::vector<IPoint>& cells, int limit,
                           const std::function<void()>& tick) {
    (void)level;
    std::vector<int> at(cells.size(), -1);
    for (int t = 1; t <= limit; ++t) {
        tick();
        for (size_t i = 0; i < cells.size(); ++i)
            if (at[i] < 0 && world.GetGrid(cells[i].x, cells[i].y) == 0) at[i] = t;
    }
    return at;
}

TEST_F(Explosions, AnExplosiveShotSetsOffARowThatSmashesABrickAndStartsABurner) {
    // Explosive block 0x1D at 5, two 0x1E after it, a brick at 8, a
    // meltable block diagonally beside the last explosive one and an
    // explosive block two cells away from the row that stays.
    Make({"........m....", ".R...*xx%..x.", "#############"});
    robot->apps[kAppDefense] = true;
    robot->apps[kAppExplozor] = true;
    Settle();
    Tick(kShoot);
    std::vector<IPoint> watched = {{5, 1}, {6, 1}, {7, 1}, {8, 1}, {8, 0}};
    std::vector<int> at = EmptiedAt(*this, *world, watched, 120, [this] { Tick(); });
    ASSERT_GT(at[0], 0);
    ASSERT_GT(at[1], 0);
    ASSERT_GT(at[2], 0);
    // A chained fuse is 10 to 14 and counted down once in the pass that
    // makes it.
    EXPECT_GE(at[1] - at[0], 9);
    EXPECT_LE(at[1] - at[0], 13);
    EXPECT_GE(at[2] - at[1], 9);
    EXPECT_LE(at[2] - at[1], 13);
    // The brick goes with the last explosion.
    EXPECT_EQ(at[3], at[2]);
    EXPECT_EQ(fake.Count("sound sounds://crumble 1.000000 1.000000"), 1);
    EXPECT_EQ(Code(11, 1), 0x1E);
    // The last explosion starts one burner on the meltable block, which
    // melts it afterwards.
    EXPECT_GT(at[4], at[2]);
    EXPECT_LE(CountKind(kKindAcidBurner), 1);
    EXPECT_TRUE(world->exploders.mCount == 0);
}

TEST_F(Explosions, APlainShotSetsNothingOff) {
    Make({".........", ".R...*m..", "#########"});
    robot->apps[kAppDefense] = true;
    Settle();
    Tick(kShoot);
    Ticks(60);
    EXPECT_EQ(Code(5, 1), 0x1D);
    EXPECT_EQ(world->exploders.mCount, 0);
    EXPECT_EQ(CountKind(kKindAcidBurner), 0);
}

TEST_F(Explosions, AnExplosiveShotMeltsAMeltableBlockOnce) {
    Make({".........", ".R...m...", "#########"});
    robot->apps[kAppDefense] = true;
    robot->apps[kAppExplozor] = true;
    Settle();
    Tick(kShoot);
    Ticks(30);
    ASSERT_EQ(CountKind(kKindAcidBurner), 1);
    // A second shot and a direct Melt of the busy cell add none.
    Ticks(30, kShoot);
    world->Melt(5, 1);
    EXPECT_EQ(CountKind(kKindAcidBurner), 1);
    world->Melt(5, 0);
    EXPECT_EQ(CountKind(kKindAcidBurner), 2);
}

// A crate is broken once killed; the framework deletes it (and it leaves
// the crate list) later.
bool Broken(World& world, Crate* crate) {
    bool listed = false;
    for (Crate* c : world.crates) listed = listed || c == crate;
    return !listed || crate->IsKilled();
}

TEST_F(Explosions, AnExplosiveShotBreaksTheCrateItHits) {
    for (bool explozor : {false, true}) {
        Make({".........", ".R...C...", "#########"});
        robot->apps[kAppDefense] = true;
        robot->apps[kAppExplozor] = explozor;
        Crate* crate = world->crates.at(0);
        Settle();
        Tick(kShoot);
        bool broken = false;
        for (int t = 0; t < 30 && !broken; ++t) {
            Tick();
            broken = Broken(*world, crate);
        }
        EXPECT_EQ(broken, explozor);
        EXPECT_EQ(fake.Count("sound sounds://crumble 1.000000 1.000000"), explozor ? 1 : 0);
    }
}

TEST_F(Explosions, CratesStrictlyInsideTheBlastAreaBreak) {
    // Exploding (5,1): the area is x 160..280, y 0..120. Crates at columns
    // 3 and 7 only touch its edges; the one at 4 overlaps it.
    Make({"..........", ".R.CC..C..", "##########"});
    Settle();
    Crate* leftEdge = world->crates.at(0);
    Crate* inside = world->crates.at(1);
    Crate* rightEdge = world->crates.at(2);
    world->Explode(5, 1, 1);
    Tick();
    EXPECT_TRUE(Broken(*world, inside));
    EXPECT_FALSE(Broken(*world, leftEdge));
    EXPECT_FALSE(Broken(*world, rightEdge));
    Ticks(3);
    EXPECT_EQ(world->crates, (std::vector<Crate*>{leftEdge, rightEdge}));
}

TEST_F(Explosions, AnEmptiedCellStillExplodesAndChains) {
    Make({"..........", ".R...*x...", "##########"});
    Settle();
    world->Explode(5, 1, 3);
    world->Explode(5, 1, 1);  // the first fuse stays
    *world->GetGridPtr(5, 1) = 0;
    Ticks(2);
    EXPECT_EQ(world->exploders.mCount, 1);
    Tick();
    // Exploded on the third tick and set off its neighbour.
    int booms = 0;
    for (const std::string& entry : fake.log) booms += entry.rfind("sound sounds://explodecrate ", 0) == 0;
    EXPECT_EQ(booms, 1);
    EXPECT_EQ(world->exploders.mCount, 1);
    Ticks(14);
    EXPECT_EQ(Code(6, 1), 0);
    EXPECT_EQ(world->exploders.mCount, 0);
}

TEST_F(Explosions, PhysicsOneMapsTheEmptiedCellsAsEmpty) {
    for (int physics : {1, 2}) {
        Make({"R.......", "....x%..", "########"}, physics);
        *world->GetMapPtr(4, 1) = 0;
        *world->GetMapPtr(5, 1) = 0;
        world->Explode(4, 1, 1);
        Tick();
        EXPECT_EQ(Code(4, 1), 0);
        EXPECT_EQ(Code(5, 1), 0);
        if (physics == 1) {
            EXPECT_EQ(*world->GetMapPtr(4, 1), 99);
            EXPECT_EQ(*world->GetMapPtr(5, 1), 99);
        }
    }
}

}  // namespace
}  // namespace integration_test
