/*
 * Checks what stops a rectangle in a World: grid cells, goo, one-way walls and crates, and how
 * fast belts carry what stands on them. Each test writes tile codes into a small fresh grid, then
 * puts the same rectangle through Collide, CollideY and CollideDir, because the three disagree on
 * some codes. Collisions with goo also report through world.touchedGoo, which the tests clear by
 * hand between calls. Crates are held by the World beside the grid, so they are tested with real
 * Crate objects. Cells are 40 units square, with cell (0, 0) starting at the origin.
 */
#include <gtest/gtest.h>

#include "game/entities/crate.h"
#include "game/entities/player_deps.h"
#include "game/world/world.h"

namespace {

// A 6 x 5 grid of empty cells.
class CollideTest : public ::testing::Test {
protected:
    // The grid covers 240 x 200 units. GoogleTest builds a new fixture for each test, so no cell
    // or crate carries over.
    void SetUp() override { world.InitializeGrid(6, 5); }
    // The cell must be inside the grid, x 0..5 and y 0..4, because GetGridPtr gives null
    // elsewhere. The whole word is replaced, flag bits included.
    void Set(int x, int y, int code) { *world.GetGridPtr(x, y) = static_cast<uint32_t>(code); }
    // A rectangle of the given size centred on a point.
    static KespRect Around(float cx, float cy, float w, float h) {
        return KespRect(cx - w / 2.0f, cy - h / 2.0f, w, h);
    }

    // Constructing a World also points gWorld at it.
    World world;
};

TEST_F(CollideTest, SolidNeighbourOnlyWhenOverlapping) {
    Set(3, 2, 1);  // right of cell (2, 2), whose box is 80..120 x 80..120
    EXPECT_FALSE(world.Collide(Around(100.0f, 100.0f, 20.0f, 20.0f)));
    // Right edge exactly on the wall's left edge: touching is not overlapping.
    EXPECT_FALSE(world.Collide(KespRect(100.0f, 90.0f, 20.0f, 20.0f)));
    // The right edge is at 120.5, half a unit into the wall that starts at 120.
    EXPECT_TRUE(world.Collide(KespRect(100.5f, 90.0f, 20.0f, 20.0f)));
    EXPECT_TRUE(world.CollideY(KespRect(100.5f, 90.0f, 20.0f, 20.0f), 1.0f, false));
    EXPECT_TRUE(world.CollideDir(KespRect(100.5f, 90.0f, 20.0f, 20.0f), 1.0f));
    EXPECT_FALSE(world.touchedGoo);
}

// The rectangle spans 35..165 and cell (4, 2) starts at 160, so they overlap by 5 units. The
// centre cell is (2, 2), so only columns 1 to 3 are examined.
TEST_F(CollideTest, OnlyTheNineCellsAroundTheCentreCount) {
    Set(4, 2, 1);
    // A wide rectangle centred in cell (2, 2) reaches into (4, 2), which is
    // not among the nine cells looked at.
    EXPECT_FALSE(world.Collide(Around(100.0f, 100.0f, 130.0f, 20.0f)));
    Set(3, 2, 1);
    EXPECT_TRUE(world.Collide(Around(100.0f, 100.0f, 130.0f, 20.0f)));
}

TEST_F(CollideTest, GooBelow) {
    Set(2, 3, 2);
    KespRect r = KespRect(90.0f, 110.0f, 20.0f, 20.0f);  // reaches 10 units into (2, 3)
    EXPECT_TRUE(world.Collide(r));
    EXPECT_TRUE(world.touchedGoo);
    world.touchedGoo = false;
    // The last argument of CollideY decides whether goo counts. When it does not, the flag must
    // stay clear as well.
    EXPECT_FALSE(world.CollideY(r, 1.0f, false));
    EXPECT_FALSE(world.touchedGoo);
    EXPECT_TRUE(world.CollideY(r, 1.0f, true));
    EXPECT_TRUE(world.touchedGoo);
    world.touchedGoo = false;
    // CollideDir has no such argument and counts goo, even with no direction.
    EXPECT_TRUE(world.CollideDir(r, 0.0f));
    EXPECT_TRUE(world.touchedGoo);
}

TEST_F(CollideTest, GooAboveAndTheHelmet) {
    Set(2, 1, 2);
    KespRect r = KespRect(90.0f, 70.0f, 20.0f, 20.0f);  // reaches 10 units into (2, 1)
    EXPECT_TRUE(world.Collide(r));
    EXPECT_TRUE(world.touchedGoo);

    // A lambda without captures converts to the plain function pointer the hook takes. It answers
    // true without looking at the Robot.
    auto helmet = [](const Robot*) { return true; };
    player_deps::gRobotHelmetHook = helmet;
    world.robot = reinterpret_cast<Robot*>(&world);  // only asked, never used
    world.touchedGoo = false;
    // With the helmet the goo still stops the rectangle, but it no longer counts as touched. The
    // centre (100, 80) is in row 2 and the goo in row 1.
    EXPECT_TRUE(world.Collide(r));
    EXPECT_FALSE(world.touchedGoo);
    // The helmet only covers the row above the centre.
    Set(2, 1, 0);
    // Here the centre is (100, 120), so the goo lies in the centre's own row and the flag is set
    // despite the helmet.
    Set(2, 3, 2);
    EXPECT_TRUE(world.Collide(KespRect(90.0f, 110.0f, 20.0f, 20.0f)));
    EXPECT_TRUE(world.touchedGoo);
    // Clear the fake pointer before the fixture destroys the World, and the hook because it is
    // global and would reach later tests.
    world.robot = nullptr;
    player_deps::gRobotHelmetHook = nullptr;
}

// Code 54 stops movement to the right and code 55 movement to the left. A direction of 0 is
// stopped by both, while Collide and CollideY, shown here with 54, let the rectangle through.
TEST_F(CollideTest, OneWayWallsByDirection) {
    KespRect r = KespRect(100.5f, 90.0f, 20.0f, 20.0f);  // into (3, 2)
    Set(3, 2, 54);
    EXPECT_TRUE(world.CollideDir(r, 1.0f));
    EXPECT_FALSE(world.CollideDir(r, -1.0f));
    EXPECT_TRUE(world.CollideDir(r, 0.0f));
    EXPECT_FALSE(world.Collide(r));
    EXPECT_FALSE(world.CollideY(r, 1.0f, true));
    Set(3, 2, 55);
    EXPECT_FALSE(world.CollideDir(r, 1.0f));
    EXPECT_TRUE(world.CollideDir(r, -1.0f));
    EXPECT_TRUE(world.CollideDir(r, 0.0f));
}

TEST_F(CollideTest, SpikesAndLedgesByTest) {
    KespRect r = KespRect(90.0f, 110.0f, 20.0f, 20.0f);  // into (2, 3)
    // These two codes separate the tests: Collide and CollideDir stop at them, CollideY passes.
    for (int code : {68, 69}) {
        Set(2, 3, code);
        EXPECT_TRUE(world.Collide(r)) << code;
        EXPECT_TRUE(world.CollideDir(r, 1.0f)) << code;
        EXPECT_FALSE(world.CollideY(r, 1.0f, true)) << code;
    }
    // Code 64 stops none of the three.
    Set(2, 3, 64);
    EXPECT_FALSE(world.Collide(r));
    EXPECT_FALSE(world.CollideDir(r, 1.0f));
    EXPECT_FALSE(world.CollideY(r, 1.0f, true));
}

TEST_F(CollideTest, OutsideTheGridNothingStops) {
    Set(0, 0, 1);
    // The rectangle spans -40..-20, so it does not reach cell (0, 0), although that cell is next
    // to its centre cell.
    EXPECT_FALSE(world.Collide(Around(-30.0f, 20.0f, 20.0f, 20.0f)));
    // Reaching into the grid from outside: the solid cell stops it.
    EXPECT_TRUE(world.Collide(Around(-10.0f, 20.0f, 30.0f, 20.0f)));
    // 1e11 / 40 is beyond the int range, so the centre has no usable cell number. The answer must
    // still be false.
    EXPECT_FALSE(world.Collide(Around(1e11f, 1e11f, 20.0f, 20.0f)));
    EXPECT_FALSE(world.Collide(Around(-1e11f, -1e11f, 20.0f, 20.0f)));
}

TEST_F(CollideTest, LiveCratesCollideKilledOnesDoNot) {
    Crate* crate = new Crate();
    // The constructor puts the crate in world.crates by itself. Adding it to world.objects is a
    // separate step that hands over ownership.
    ASSERT_EQ(world.crates.size(), 1u);
    crate->position = KespPoint(220.0f, 60.0f);  // box 200..240 x 40..80
    world.objects.Add(crate);

    // The rectangle spans 235..245, 5 units into the crate. Its centre, x = 240, is already
    // outside the grid, so crates are found without a grid cell.
    EXPECT_TRUE(world.Collide(KespRect(235.0f, 70.0f, 10.0f, 10.0f)));
    EXPECT_TRUE(world.CollideY(KespRect(235.0f, 70.0f, 10.0f, 10.0f), 1.0f, false));
    EXPECT_TRUE(world.CollideDir(KespRect(235.0f, 70.0f, 10.0f, 10.0f), -1.0f));
    EXPECT_FALSE(world.Collide(KespRect(240.0f, 70.0f, 10.0f, 10.0f)));
    EXPECT_EQ(world.CrateIn(KespRect(235.0f, 70.0f, 10.0f, 10.0f), nullptr), crate);
    // The second argument is a crate to leave out, so a crate can search its own box without
    // finding itself.
    EXPECT_EQ(world.CrateIn(KespRect(235.0f, 70.0f, 10.0f, 10.0f), crate), nullptr);

    // Half-open: left and top edges in, right and bottom edges out.
    EXPECT_TRUE(world.CrateAt(KespPoint(200.0f, 40.0f)));
    EXPECT_FALSE(world.CrateAt(KespPoint(240.0f, 60.0f)));
    EXPECT_FALSE(world.CrateAt(KespPoint(220.0f, 80.0f)));

    crate->Kill();
    // Kill does not remove the crate from the list, so each search has to skip killed crates.
    EXPECT_EQ(world.crates.size(), 1u);
    EXPECT_FALSE(world.Collide(KespRect(235.0f, 70.0f, 10.0f, 10.0f)));
    EXPECT_EQ(world.CrateIn(KespRect(235.0f, 70.0f, 10.0f, 10.0f), nullptr), nullptr);
    EXPECT_FALSE(world.CrateAt(KespPoint(220.0f, 60.0f)));
}

TEST_F(CollideTest, CratesLeaveTheListWhenDestroyed) {
    Crate* a = new Crate();
    Crate* b = new Crate();
    EXPECT_EQ(a->kind, 28);
    // The list keeps the order of creation.
    ASSERT_EQ(world.crates, (std::vector<Crate*>{a, b}));
    delete a;
    EXPECT_EQ(world.crates, (std::vector<Crate*>{b}));
    world.objects.Add(b);  // the World destroys it
}

// CrateSolid and CrateCanEnter are not opposites: for goo both answer false. Code 73 is solid to
// crates, although Collide's cell test lets it through.
TEST_F(CollideTest, CrateEntersGooButCannotByTheOtherTest) {
    Set(1, 1, 2);
    EXPECT_FALSE(world.CrateSolid(1, 1, 1.0f));
    EXPECT_FALSE(world.CrateCanEnter(1, 1, 1.0f));
    Set(1, 1, 73);
    EXPECT_TRUE(world.CrateSolid(1, 1, 1.0f));
}

TEST_F(CollideTest, BeltSpeedAtKeyedAndUnkeyed) {
    // Starts true to show that the call writes false and does not just leave the value alone.
    bool keyed = true;
    // The result is the belt speed times 5: the default 0.5 gives 2.5.
    EXPECT_EQ(world.BeltSpeedAt(1, 1, &keyed), 2.5f);
    EXPECT_FALSE(keyed);
    world.beltSpeed = -0.3f;
    EXPECT_EQ(world.BeltSpeedAt(1, 1, nullptr), -0.3f * 5.0f);

    world.keyLayer.assign(30, 0);
    // The key layer is row by row, x + y * width, with one entry for each of the 30 cells.
    world.keyLayer[1 + 1 * 6] = 7;
    world.keyLayer[2 + 1 * 6] = 8;
    world.keyedBelts.push_back(World::KeyedBelts{7, -0.25f, 0.5f, 0.0f});
    EXPECT_EQ(world.BeltSpeedAt(1, 1, &keyed), -0.25f * 5.0f);
    // An unknown key gives 2.5 and not the World's own -0.3 * 5, and the cell still counts as
    // keyed.
    EXPECT_TRUE(keyed);
    // Key 8 has no belt entry.
    EXPECT_EQ(world.BeltSpeedAt(2, 1, &keyed), 2.5f);
    EXPECT_TRUE(keyed);
    // Outside the grid: unkeyed.
    EXPECT_EQ(world.BeltSpeedAt(-1, 1, &keyed), -0.3f * 5.0f);
    EXPECT_FALSE(keyed);
}

TEST_F(CollideTest, BeltFeel) {
    world.keyLayer.assign(30, 0);
    world.keyLayer[1] = 3;
    world.keyLayer[2] = 3;
    world.keyedBelts.push_back(World::KeyedBelts{3, 0.5f, 0.5f, 0.0f});

    World::BeltFeel keyedFeel;
    // Add returns whether the cell was keyed. Its second argument is the sign given to that cell's
    // speed.
    EXPECT_TRUE(keyedFeel.Add(IPoint(1, 0), 1));
    EXPECT_TRUE(keyedFeel.Add(IPoint(2, 0), 1));
    EXPECT_EQ(keyedFeel.count, 2);
    // Two cells of 0.5 * 5 average 2.5. The argument of Speed then supplies the sign, and 0 gives
    // no speed.
    EXPECT_EQ(keyedFeel.Speed(1.0f), 2.5f);
    EXPECT_EQ(keyedFeel.Speed(-1.0f), -2.5f);
    EXPECT_EQ(keyedFeel.Speed(0.0f), 0.0f);

    world.beltSpeed = 0.75f;
    World::BeltFeel plain;
    EXPECT_FALSE(plain.Add(IPoint(4, 0), -1));
    EXPECT_FALSE(plain.Add(IPoint(4, 1), 1));
    // With only unkeyed cells, or none, the World's speed is returned whatever the signs or the
    // argument. The mean of the two cells added here would be 0.
    EXPECT_EQ(plain.Speed(1.0f), 0.75f * 5.0f);
    EXPECT_EQ(plain.Speed(-1.0f), 0.75f * 5.0f);
    EXPECT_EQ(World::BeltFeel().Speed(1.0f), 0.75f * 5.0f);

    // Mixed cells: the mean of what was added, keyed or not.
    World::BeltFeel mixed;
    mixed.Add(IPoint(1, 0), 1);
    mixed.Add(IPoint(4, 0), -1);
    // (2.5 - 3.75) / 2 = -0.625. Speed(2) returns just this, so the size of its argument does not
    // scale the result.
    float mean = (0.5f * 5.0f + -1.0f * (0.75f * 5.0f)) / 2.0f;
    EXPECT_EQ(mixed.Speed(2.0f), mean);
}

}  // namespace
