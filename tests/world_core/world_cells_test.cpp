// Writing cells: SetGrid keeps the other bits and feeds the map memory in
// physics 1; SetGridEX drops the cell's list entries; GetDisplayTile picks
// paint, tile or picture 0.
#include <gtest/gtest.h>

#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/gun_target.h"
#include "tests/support/world_text.h"

namespace {

using test_world::MakeWorld;

TEST(WorldCells, SetGridKeepsPaintAndPadMark) {
    auto world = MakeWorld({"...", "..."}, 1);
    uint32_t* cell = world->GetGridPtr(1, 1);
    // The code fills the low seven bits and the paint number starts at bit 7. Paint 111 ends at
    // bit 13, clear of bit 17 and of the 0x800000 mark.
    const uint32_t painted = 0x800000u | (111u << 7) | (1u << 17) | kCellActive;
    *cell = painted | 1u;
    world->SetGrid(1, 1, 61);
    EXPECT_EQ(*cell, painted | 61u);
    // Bits above the code are never taken from the code byte.
    world->SetGrid(1, 1, static_cast<char>(0xFF));
    // Where char is signed, 0xFF arrives as -1, and widening it unmasked would set every upper
    // bit. Keeping seven bits leaves 0x7F.
    EXPECT_EQ(*cell, painted | 0x7Fu);
}

TEST(WorldCells, SetGridMapMemoryByPhysicsAndFixing) {
    struct Case {
        int physics;
        bool noFixing;
        int code;
        int mapByte;
    };
    // In physics 1 code 15 is remembered as 14, or as 15 with gNoFixing on. Codes 0 and 34 both
    // give 99, and code 1 is stored as it is. The 7 expected for physics 2 is the value put into
    // the map before the call.
    const Case cases[] = {
        {1, false, 15, 14}, {1, true, 15, 15}, {1, false, 0, 99},
        {1, false, 34, 99}, {1, false, 1, 1},  {2, false, 15, 7},  // physics 2 leaves the map to the tick
    };
    for (const Case& c : cases) {
        auto world = MakeWorld({"..."}, c.physics);
        *world->GetMapPtr(1, 0) = 7;
        // gNoFixing is global, so it is changed for this one call and put back before the checks.
        bool saved = gNoFixing;
        gNoFixing = c.noFixing;
        world->SetGrid(1, 0, static_cast<char>(c.code));
        gNoFixing = saved;
        EXPECT_EQ(*world->GetMapPtr(1, 0), c.mapByte) << "physics " << c.physics << " code " << c.code;
        EXPECT_EQ(world->GetGrid(1, 0), c.code);
    }
}

TEST(WorldCells, WritesOutsideTheGridDoNothing) {
    auto world = MakeWorld({"##", "##"}, 1);
    // The smallest int is written as a difference because 2147483648 does not fit an int.
    const IPoint outside[] = {{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {-2147483647 - 1, 5}};
    for (IPoint p : outside) {
        world->SetGrid(p.x, p.y, 2);
        world->SetGridEX(p.x, p.y, 2);
    }
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(world->GetGrid(x, y), 1);
        }

    World empty;  // no grid yet
    empty.SetGrid(0, 0, 1);
    empty.SetGridEX(0, 0, 1);
    // Without a grid, reading gives 0 just as writing does nothing.
    EXPECT_EQ(empty.GetGrid(0, 0), 0);
}

TEST(WorldCells, SetGridExRemovesOneListEntryOfTheCell) {
    auto world = MakeWorld({"....", "...."}, 2);
    // The code in the cell picks the list that SetGridEX searches: 0x3A leads to coinBlocks and
    // 0x25 to bossBlocks.
    world->SetGrid(1, 1, 0x3A);
    world->SetGrid(2, 1, 0x25);
    world->coinBlocks.Add(new IPoint(1, 1));
    world->coinBlocks.Add(new IPoint(3, 0));
    world->coinBlocks.Add(new IPoint(1, 1));  // a duplicate stays
    world->bossBlocks.Add(new IPoint(2, 1));
    world->bossBlocks.Add(new IPoint(0, 0));

    // The call passes coordinates, not one of the stored pointers, so entries are matched by
    // value. The first match at index 0 goes and the other two move down in order.
    world->SetGridEX(1, 1, 0);
    ASSERT_EQ(world->coinBlocks.mCount, 2);
    EXPECT_EQ(*world->coinBlocks[0], IPoint(3, 0));
    EXPECT_EQ(*world->coinBlocks[1], IPoint(1, 1));
    EXPECT_EQ(world->GetGrid(1, 1), 0);

    // Only the code being replaced counts: a plain cell leaves the lists.
    world->SetGridEX(3, 0, 1);
    // Cell (3, 0) is in the list but held code 0, so its entry stays.
    EXPECT_EQ(world->coinBlocks.mCount, 2);

    world->SetGridEX(2, 1, 0);
    ASSERT_EQ(world->bossBlocks.mCount, 1);
    EXPECT_EQ(*world->bossBlocks[0], IPoint(0, 0));
}

TEST(WorldCells, SetGridExKillsTheGunTargetsOverTheCell) {
    auto world = MakeWorld({"....", "...."}, 2);
    // Code 0x30 is what makes SetGridEX look for gun targets over the cell.
    world->SetGrid(1, 1, 0x30);
    auto* near = new GunTarget();
    near->position = world->GridToWorld(1, 1) + KespPoint(30.0f, 0.0f);  // box reaches 35 to the side
    auto* far = new GunTarget();
    far->position = world->GridToWorld(1, 1) + KespPoint(36.0f, 0.0f);
    world->objects.Add(near);
    world->objects.Add(far);
    world->SetGridEX(1, 1, 0);
    // The kill takes effect within SetGridEX, with no Update in between. An offset of 30 is within
    // the reach of 35, while 36 is just beyond it.
    EXPECT_TRUE(near->IsKilled());
    EXPECT_FALSE(far->IsKilled());
    EXPECT_EQ(world->GetGrid(1, 1), 0);
}

TEST(WorldCells, DisplayTileWithoutTheSheetIsNull) {
    auto world = MakeWorld({"#"}, 2);
    Bundle_Tiles* saved = gBundle_Tiles;
    gBundle_Tiles = nullptr;
    EXPECT_EQ(world->GetDisplayTile(IPoint(0, 0)), nullptr);
    gBundle_Tiles = saved;
}

TEST(WorldCells, DisplayTilePicksPaintTileOrPictureZero) {
    Bundle_Tiles* saved = gBundle_Tiles;
    Bundle_Tiles tiles;  // unloaded: its arrays grow on demand
    gBundle_Tiles = &tiles;
    Sprite paint;
    // Only paint 300 gets a picture. Paint 301 stays empty, which lets the cell at (0, 1) show the
    // fallback to its tile code.
    tiles.mDisplayTiles[300] = &paint;

    auto world = MakeWorld({"#.", ".."}, 2);
    *world->GetGridPtr(1, 0) = 0x800000u | (300u << 7) | 59u;  // paint wins over the belt
    *world->GetGridPtr(0, 1) = 0x800000u | (301u << 7) | 1u;   // no picture there: the tile

    EXPECT_EQ(world->GetDisplayTile(IPoint(0, 0)), &tiles.mTileSprites[1]);
    EXPECT_EQ(world->GetDisplayTile(IPoint(1, 0)), &paint);
    EXPECT_EQ(world->GetDisplayTile(IPoint(0, 1)), &tiles.mTileSprites[1]);
    EXPECT_EQ(world->GetDisplayTile(IPoint(1, 1)), &tiles.mTileSprites[0]);
    // A cell outside the grid and a World without a grid both get picture 0 instead of null. Null
    // is left for the missing sheet.
    EXPECT_EQ(world->GetDisplayTile(IPoint(5, 5)), &tiles.mTileSprites[0]);
    World empty;
    EXPECT_EQ(empty.GetDisplayTile(IPoint(0, 0)), &tiles.mTileSprites[0]);
    // tiles is a local object, so the global must stop pointing at it before the test returns.
    gBundle_Tiles = saved;
}

}  // namespace
