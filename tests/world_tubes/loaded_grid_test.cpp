/*
 * Builds small worlds from text rows, writes raw cell words and key values into them, and checks
 * what World::SetUpLoadedGrid derives from that state: door regions, active bits, bouncer marks,
 * block lists, bubblers and keyed belts. The cells and keyLayer have to be filled in before the
 * call, which reads them as they stand. Its bool argument decides whether door regions are built
 * from the tiles or left empty. The LoadedGrid fixture holds the fake services and the helpers
 * that pack and unpack cell words, while the belt test sets up its own services.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/kesp_random.h"
#include "game/world/bubbler.h"
#include "game/world/processor.h"
#include "tests/support/world_text.h"

using test_world::MakeWorld;

namespace {

class LoadedGrid : public ::testing::Test {
protected:
    test_world::RecordingServices fake;
    // fake is declared first, so it exists before scoped takes its address and is destroyed after
    // it.
    ScopedGameServices scoped{&fake};

    static void Put(World& world, int x, int y, uint32_t word) { *world.GetGridPtr(x, y) = word; }
    static uint32_t Word(World& world, int x, int y) { return *world.GetGridPtr(x, y); }
    // The mark is the six bits from bit 17 up, so it ranges from 0 to 63.
    static uint32_t Mark(World& world, int x, int y) { return (Word(world, x, y) >> 17) & 0x3Fu; }
    // A goo cell painted with paint index p.
    static uint32_t Goo(int paint) { return 2u | (static_cast<uint32_t>(paint) << 7) | 0x800000u; }
};

TEST_F(LoadedGrid, DoorRegionsFromUnkeyedDoorTiles) {
    auto world = MakeWorld({"......", "......", "......"}, 2);
    Put(*world, 1, 1, 0x31);
    Put(*world, 2, 1, 0x31);
    Put(*world, 4, 0, 0x20);
    Put(*world, 4, 1, 0x20);
    Put(*world, 5, 2, 0x31);
    world->keyLayer.assign(18, 0);
    // Keys are indexed x + y * width, so 5 + 2 * 6 = 17 is the last of the 18 entries. The tile
    // there has the same type as the virus doors, and its key alone keeps it out.
    world->keyLayer[5 + 2 * 6] = 7;  // a keyed door belongs to no region
    world->SetUpLoadedGrid(false);
    ASSERT_EQ(world->virusDoors.GetCount(), 1);
    const KespRect& virus = world->virusDoors.GetRect(0);
    // Regions are measured in cells: the 0x31 tiles at (1, 1) and (2, 1) merge into one rectangle
    // two wide and one high.
    EXPECT_EQ(virus.x, 1.0f);
    EXPECT_EQ(virus.y, 1.0f);
    EXPECT_EQ(virus.w, 2.0f);
    EXPECT_EQ(virus.h, 1.0f);
    ASSERT_EQ(world->computerDoors.GetCount(), 1);
    const KespRect& computer = world->computerDoors.GetRect(0);
    EXPECT_EQ(computer.x, 4.0f);
    EXPECT_EQ(computer.h, 2.0f);
    EXPECT_FALSE(world->virusDoors.ContainsPoint(5.5f, 2.5f));
}

TEST_F(LoadedGrid, StoredRegionsAreLeftToTheReader) {
    auto world = MakeWorld({"...", "..."}, 2);
    Put(*world, 1, 1, 0x31);
    // With a region present beforehand, the zero count shows both that the old list is emptied and
    // that the 0x31 tile adds nothing when the argument is true.
    world->virusDoors.Add(0.0f, 0.0f, 1.0f, 1.0f);
    world->SetUpLoadedGrid(true);
    EXPECT_EQ(world->virusDoors.GetCount(), 0);
    EXPECT_EQ(world->computerDoors.GetCount(), 0);
}

TEST_F(LoadedGrid, ActiveBitsAndBouncerTops) {
    for (int physics : {1, 2}) {
        SCOPED_TRACE(physics);
        auto world = MakeWorld({"........", "........", "........", "........"}, physics);
        // A column of three bouncers with a stale mark in the middle one, and
        // a bouncer in row 0.
        Put(*world, 0, 1, 0x3D | (0x2Au << 17));
        // This cell and the one above both start with 0x2A in the mark bits. The top one must be
        // overwritten with 1, while this one has a bouncer above it and keeps its value.
        Put(*world, 0, 2, 0x3D | (0x2Au << 17));
        Put(*world, 0, 3, 0x3D);
        Put(*world, 1, 0, 0x3D);
        const int active[] = {0x36, 0x37, 0x3B, 0x3C, 0x3F, 0x40};
        for (int i = 0; i < 6; ++i) Put(*world, 2 + i, 3, static_cast<uint32_t>(active[i]));
        Put(*world, 2, 2, 1);
        world->SetUpLoadedGrid(false);
        EXPECT_EQ(Mark(*world, 0, 1), 1u);
        EXPECT_EQ(Mark(*world, 0, 2), 0x2Au);  // not a top: left as it was
        EXPECT_EQ(Mark(*world, 0, 3), 0u);
        // A bouncer in row 0 has no cell above it, and it is marked as a top only in physics 2.
        EXPECT_EQ(Mark(*world, 1, 0), physics >= 2 ? 1u : 0u);
        for (int y = 1; y <= 3; ++y) {
            EXPECT_TRUE(Word(*world, 0, y) & kCellActive);
        }
        for (int i = 0; i < 6; ++i) {
            EXPECT_TRUE(Word(*world, 2 + i, 3) & kCellActive) << active[i];
        }
        EXPECT_FALSE(Word(*world, 2, 2) & kCellActive);
    }
}

TEST_F(LoadedGrid, BossBlocksAndCoinGatesColumnByColumn) {
    auto world = MakeWorld({"....", "....", "...."}, 2);
    world->bossBlocks.Add(new IPoint(9, 9));  // a stale entry goes
    Put(*world, 2, 0, 0x25);
    Put(*world, 0, 2, 0x25);
    Put(*world, 1, 1, 0x25);  // keyed: no entry
    Put(*world, 3, 0, 0x3A);
    Put(*world, 0, 1, 0x3A);
    world->keyLayer.assign(12, 0);
    world->keyLayer[1 + 1 * 4] = 3;
    world->SetUpLoadedGrid(false);
    ASSERT_EQ(world->bossBlocks.mCount, 2);
    // The scan goes down each column before moving to the next, so (0, 2) comes before (2, 0). A
    // scan row by row would give the reverse.
    EXPECT_EQ(*world->bossBlocks[0], IPoint(0, 2));
    EXPECT_EQ(*world->bossBlocks[1], IPoint(2, 0));
    ASSERT_EQ(world->coinBlocks.mCount, 2);
    EXPECT_EQ(*world->coinBlocks[0], IPoint(0, 1));
    EXPECT_EQ(*world->coinBlocks[1], IPoint(3, 0));
}

TEST_F(LoadedGrid, GooBubblersAtTheBottomOfPaintedColumns) {
    auto world = MakeWorld(std::vector<std::string>(8, "......"), 2);
    // Column 1: goo in rows 3..6, painted 200 at the bottom.
    for (int y = 3; y <= 6; ++y) Put(*world, 1, y, 2);
    Put(*world, 1, 6, Goo(200));
    // Column 2: the same, unpainted.
    for (int y = 3; y <= 6; ++y) Put(*world, 2, y, 2);
    // Column 3: goo from row 0 to 2, painted 250: the area starts at row 1.
    for (int y = 0; y <= 2; ++y) Put(*world, 3, y, 2);
    Put(*world, 3, 2, Goo(250));
    // Column 4: paint 300 makes none; column 5: a painted cell over goo is
    // not a bottom.
    Put(*world, 4, 7, Goo(300));
    Put(*world, 5, 6, Goo(200));
    Put(*world, 5, 7, Goo(200));
    gRand.Seed(11);
    // twin starts from the same seed as gRand and repeats its draws, so the expected countdowns
    // need no fixed numbers. It has to be drawn from in the order in which the bubblers were made.
    KespRandom twin;
    twin.Seed(11);
    world->SetUpLoadedGrid(false);
    PointerList<Processor*>* bucket = world->GetSuperGrid(0, 0);
    ASSERT_NE(bucket, nullptr);
    ASSERT_EQ(bucket->mCount, 3);
    const Bubbler& first = *static_cast<Bubbler*>((*bucket)[0]);
    const Bubbler& second = *static_cast<Bubbler*>((*bucket)[1]);
    const Bubbler& third = *static_cast<Bubbler*>((*bucket)[2]);
    EXPECT_EQ(first.bubbleKind, 0);
    // Cells are 40 units wide. The point is the middle of the bottom cell (1, 6): 1.5 * 40 = 60
    // and 6.5 * 40 = 260. The area runs from the top of row 3, at 3 * 40 = 120, down to that
    // point, so its height is 260 - 120 = 140.
    EXPECT_EQ(first.point.x, 60.0f);
    EXPECT_EQ(first.point.y, 260.0f);
    EXPECT_EQ(first.area.x, 40.0f);
    EXPECT_EQ(first.area.y, 120.0f);
    EXPECT_EQ(first.area.w, 40.0f);
    EXPECT_EQ(first.area.h, 140.0f);
    EXPECT_EQ(first.countdown, twin.Get(100));
    EXPECT_EQ(second.bubbleKind, 1);
    EXPECT_EQ(second.area.y, 40.0f);
    // The middle of the bottom cell (3, 2) is at 2.5 * 40 = 100 and the area starts at 40, which
    // leaves 60.
    EXPECT_EQ(second.area.h, 60.0f);
    EXPECT_EQ(second.countdown, twin.Get(100));
    EXPECT_EQ(third.point.x, 220.0f);
    EXPECT_EQ(third.point.y, 300.0f);
    EXPECT_EQ(third.countdown, twin.Get(100));
    // One draw per bubbler, nothing more.
    EXPECT_EQ(gRand.Get(1000), twin.Get(1000));
}

}  // namespace

namespace {

TEST(LoadedGridBelts, KeyedBeltsJoinTheirKeysEntryOnce) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    auto world = MakeWorld({"><>.", "...."}, 2);
    world->keyLayer.assign(8, 0);
    // Three belt cells carry two different keys, so two entries are expected and the second cell
    // with key 7 adds none.
    world->keyLayer[0] = 7;
    world->keyLayer[1] = 7;
    world->keyLayer[2] = 9;  // key 9 on a belt
    world->keyLayer[4] = 3;  // a key on an empty cell makes no belt entry
    world->SetUpLoadedGrid(false);
    ASSERT_EQ(world->keyedBelts.size(), 2u);
    EXPECT_EQ(world->keyedBelts[0].key, 7);
    EXPECT_EQ(world->keyedBelts[1].key, 9);
    EXPECT_NE(world->BeltsFor(7, false), nullptr);
    EXPECT_EQ(world->BeltsFor(3, false), nullptr);
}

}  // namespace
