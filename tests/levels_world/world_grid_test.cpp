/*
 * Checks a World's life and its grid: defaults, what its destructor frees, conversion between
 * positions and cells, the cell accessors, and every tile code against every cell test. It ends
 * with the distance rule for sound and the culling test for drawing. A World sets the global
 * gWorld when built, and other globals such as gPhysicsVersionOverride and gDrawEverything change
 * its answers, so a test that sets one puts it back. Ownership is checked with objects that count
 * their own destruction in an int declared outside the World's scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "game/entities/player.h"
#include "game/levels/float_to_int.h"
#include "game/world/processor.h"
#include "game/world/world.h"

namespace {

// Counts destructions, so ownership can be checked.
struct CountedProcessor : Processor {
    explicit CountedProcessor(int* gone) : gone(gone) {}
    // The override needs a virtual base destructor, so this also runs when a list deletes the
    // object through a Processor pointer. The int must outlive the object.
    ~CountedProcessor() override { ++*gone; }
    int* gone;
};

// The same counter for the lists that hold entities.
struct CountedPlayer : Player {
    explicit CountedPlayer(int* gone) : gone(gone) {}
    ~CountedPlayer() override { ++*gone; }
    int* gone;
};

TEST(WorldLife, NewWorldDefaults) {
    // An override left behind by another test would change the physics value checked below, so
    // stop here if there is one.
    ASSERT_EQ(gPhysicsVersionOverride, 0);
    World world;
    EXPECT_EQ(gWorld, &world);
    EXPECT_EQ(world.mID, 123456);
    EXPECT_EQ(world.physics, 1);
    EXPECT_EQ(world.zoom, 1.0f);
    EXPECT_EQ(world.zoomStep, 0.005f);
    EXPECT_EQ(world.beltSpeed, 0.5f);
    EXPECT_EQ(world.beltTarget, 0.5f);
    EXPECT_EQ(world.beltPhase, 0.0f);
    EXPECT_EQ(world.gridOrigin, KespPoint(20.0f, 20.0f));
    // (-1, -1) is outside every grid, so no real cell is taken for the last one touched.
    EXPECT_EQ(world.lastTouchCell, IPoint(-1, -1));
    EXPECT_EQ(world.song, 1);
    EXPECT_EQ(world.nextSong, 1);
    EXPECT_EQ(world.respawnSong, 1);
    EXPECT_EQ(world.fade, 1.0f);
    EXPECT_EQ(world.fadeStep, -0.1f);
    EXPECT_EQ(world.cameraFollow, 0.25f);
    EXPECT_TRUE(world.cameraClose);
    EXPECT_TRUE(world.musicOn);
    EXPECT_EQ(world.respawnPoint, KespPoint());
    EXPECT_EQ(world.coins, 0);
    EXPECT_EQ(world.coinsTotal, 0);
    EXPECT_EQ(world.redBossSerial, 0);
    EXPECT_EQ(world.gridWidth, 0);
    EXPECT_EQ(world.gridHeight, 0);
    EXPECT_EQ(world.cells, nullptr);
    EXPECT_EQ(world.robot, nullptr);
    EXPECT_EQ(world.nubbo, nullptr);
    // The two parking lists differ: parked is marked unique, toPark is not.
    EXPECT_TRUE(world.parked.mUnique);
    EXPECT_FALSE(world.toPark.mUnique);
    // Before a grid exists every access sees an empty grid.
    EXPECT_EQ(world.GetGridPtr(0, 0), nullptr);
    // GetGrid answers 0, the code of an empty cell, so a caller that only wants the code needs no
    // null check.
    EXPECT_EQ(world.GetGrid(0, 0), 0);
    EXPECT_EQ(world.GetSuperGrid(0, 0), nullptr);
    EXPECT_FALSE(world.Collide(KespRect(0.0f, 0.0f, 40.0f, 40.0f)));
}

TEST(WorldLife, PhysicsOverrideAndGlobalPointer) {
    // The override is read while a World is being built, so it must be set before the constructor
    // runs.
    gPhysicsVersionOverride = 2;
    {
        World world;
        EXPECT_EQ(world.physics, 2);
    }
    // Reset at once, so that later Worlds get the default physics again.
    gPhysicsVersionOverride = 0;
    // Destroying the World that gWorld points at clears the pointer.
    EXPECT_EQ(gWorld, nullptr);

    World first;
    {
        World second;
        EXPECT_EQ(gWorld, &second);
        // Building second took the pointer over. Handing it back means second no longer matches
        // gWorld when it is destroyed.
        gWorld = &first;
    }
    // The destroyed World did not own the pointer.
    EXPECT_EQ(gWorld, &first);
}

TEST(WorldLife, DestructionFreesObjectsParkedAndProcessors) {
    int objectsGone = 0;
    int processorsGone = 0;
    {
        World world;
        // 40 x 30 cells give 2 x 2 buckets, so bucket (1, 1) used below exists.
        world.InitializeGrid(40, 30);
        world.objects.Add(new CountedPlayer(&objectsGone));
        world.effectsFront.Add(new CountedPlayer(&objectsGone));
        world.effectsBehindTiles.Add(new CountedPlayer(&objectsGone));
        world.parked.Add(new CountedPlayer(&objectsGone));
        world.GetSuperGrid(1, 1)->Add(new CountedProcessor(&processorsGone));
        // These two records have no counter. They are here so that the destructor also meets lists
        // that are not empty.
        world.cracks.Add(new World::CrackRecord{IPoint(1, 1), 1});
        world.bossBlocks.Add(new IPoint(2, 2));
    }
    // One each from objects, effectsFront, effectsBehindTiles and parked.
    EXPECT_EQ(objectsGone, 4);
    EXPECT_EQ(processorsGone, 1);
}

TEST(WorldLife, ResetPhysicsRandomKeepsResolution) {
    gPhysicsRand.Seed(12345);
    // Drawing a number after seeding moves the generator well away from the zero state expected
    // below.
    gPhysicsRand.Get(100);
    ResetPhysicsRandom();
    EXPECT_EQ(gPhysicsRand.mSeed, 0);
    EXPECT_EQ(gPhysicsRand.mJ, 0);
    EXPECT_EQ(gPhysicsRand.mK, 0);
    for (int32_t word : gPhysicsRand.mTable) {
        EXPECT_EQ(word, 0);
    }
    EXPECT_EQ(gPhysicsRand.mResolution, KespRandom::kDefaultResolution);
}

// A negative quotient is cut towards zero and then lowered by one: -1 / 40 gives -1, and -40 / 40
// gives -2, one cell further than rounding down would. Quotients outside the int range, and NaN,
// give INT32_MIN: 1e11 / 40 is 2.5e9, while 1e10 / 40 still fits.
TEST(WorldGrid, WorldToGrid) {
    struct Case {
        float x, y;
        IPoint cell;
    } cases[] = {
        {39.9f, 0.0f, IPoint(0, 0)},          {40.0f, 0.0f, IPoint(1, 0)},
        {-1.0f, 0.0f, IPoint(-1, 0)},         {-40.0f, 0.0f, IPoint(-2, 0)},
        {-40.5f, 79.0f, IPoint(-2, 1)},       {0.0f, -0.0f, IPoint(0, 0)},
        {1e10f, 0.0f, IPoint(250000000, 0)},  {1e11f, 0.0f, IPoint(INT32_MIN, 0)},
        {0.0f, -1e11f, IPoint(0, INT32_MIN)}, {std::numeric_limits<float>::quiet_NaN(), 80.0f, IPoint(INT32_MIN, 2)},
    };
    for (const Case& c : cases) {
        IPoint got = World::WorldToGrid(c.x, c.y);
        EXPECT_EQ(got, c.cell) << c.x << "," << c.y << " gave " << got.x << "," << got.y;
    }
}

TEST(WorldGrid, GridToWorld) {
    World world;
    EXPECT_EQ(world.GridToWorld(0, 0), KespPoint(20.0f, 20.0f));
    // GridToWorld gives the cell's centre, 40 units per cell plus gridOrigin: 2 * 40 + 20 = 100
    // and 3 * 40 + 20 = 140. GridToWorldRect gives the whole cell, from its top left corner.
    EXPECT_EQ(world.GridToWorld(2, 3), KespPoint(100.0f, 140.0f));
    EXPECT_EQ(world.GridToWorld(IPoint(-1, 0)), KespPoint(-20.0f, 20.0f));
    KespRect r = World::GridToWorldRect(2, 3);
    EXPECT_EQ(r.x, 80.0f);
    EXPECT_EQ(r.y, 120.0f);
    EXPECT_EQ(r.w, 40.0f);
    EXPECT_EQ(r.h, 40.0f);
}

TEST(WorldGrid, InitializeGridSizesAndBuckets) {
    World world;
    world.InitializeGrid(30, 25);
    // The sizes here fit width / 30 + 1 and height / 25 + 1 in whole numbers, so an exact multiple
    // gets one more bucket: 30 gives 2, 29 gives 1 and 60 gives 3.
    EXPECT_EQ(world.superGridWidth, 2);
    EXPECT_EQ(world.superGridHeight, 2);
    EXPECT_NE(world.GetSuperGrid(1, 1), nullptr);
    EXPECT_EQ(world.GetSuperGrid(2, 0), nullptr);
    EXPECT_EQ(world.GetSuperGrid(0, -1), nullptr);
    world.InitializeGrid(29, 24);
    EXPECT_EQ(world.superGridWidth, 1);
    EXPECT_EQ(world.superGridHeight, 1);
    EXPECT_EQ(world.GetSuperGrid(1, 0), nullptr);
    world.InitializeGrid(60, 10);
    EXPECT_EQ(world.superGridWidth, 3);
    // There is one mark per cell, 60 * 10.
    EXPECT_EQ(world.objectMarks.size(), 600u);
}

TEST(WorldGrid, SecondInitializeStartsClean) {
    int processorsGone = 0;
    World world;
    world.InitializeGrid(4, 3);
    *world.GetGridPtr(3, 2) = 0x123456u;
    *world.GetMapPtr(3, 2) = 7;
    // Fill everything that belongs to the old grid, so that anything surviving the second call
    // shows up.
    world.objectMarks[5] = 9;
    world.keyLayer.assign(12, 4);
    world.keysThisTick.insert(4);
    world.scriptsDue.push_back(1);
    world.GetSuperGrid(0, 0)->Add(new CountedProcessor(&processorsGone));

    world.InitializeGrid(5, 3);
    // Replacing the buckets also destroys the processors they own.
    EXPECT_EQ(processorsGone, 1);
    EXPECT_EQ(world.gridWidth, 5);
    EXPECT_EQ(world.gridHeight, 3);
    // Look at each cell, not just (3, 2): the old width was 4, so that word had index 11, which is
    // cell (1, 2) at width 5.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            ASSERT_NE(world.GetGridPtr(x, y), nullptr);
            EXPECT_EQ(*world.GetGridPtr(x, y), 0u);
            EXPECT_EQ(*world.GetMapPtr(x, y), 0);
        }
    }
    EXPECT_EQ(world.objectMarks, std::vector<uint8_t>(15, 0));
    // The key layer is emptied, not resized to the new grid.
    EXPECT_TRUE(world.keyLayer.empty());
    EXPECT_TRUE(world.keysThisTick.empty());
    EXPECT_TRUE(world.scriptsDue.empty());
    EXPECT_EQ(world.GetSuperGrid(0, 0)->mCount, 0);
}

TEST(WorldGrid, AccessorsOutsideTheGrid) {
    World world;
    world.InitializeGrid(3, 2);
    *world.GetGridPtr(2, 1) = 0x800000u | (5u << 7) | 47u;
    // Only the low 7 bits are the code. The flag bits written above it are dropped.
    EXPECT_EQ(world.GetGrid(2, 1), 47);
    EXPECT_EQ(world.GetGridPtr(1, 0) + 4, world.GetGridPtr(2, 1));  // row-major
    // Each edge is crossed once, and INT32_MIN is what WorldToGrid returns for positions out of
    // range.
    for (IPoint c : {IPoint(-1, 0), IPoint(3, 0), IPoint(0, 2), IPoint(0, -1), IPoint(INT32_MIN, INT32_MIN)}) {
        EXPECT_EQ(world.GetGridPtr(c.x, c.y), nullptr);
        EXPECT_EQ(world.GetMapPtr(c.x, c.y), nullptr);
        EXPECT_EQ(world.GetGrid(c.x, c.y), 0);
        EXPECT_FALSE(world.IsBlocked(c.x, c.y, true));
        EXPECT_FALSE(world.IsBlockedGround(c.x, c.y, true));
        EXPECT_FALSE(world.IsBlockedDir(c.x, c.y, 1.0f, true));
        EXPECT_FALSE(world.IsBlockedY(c.x, c.y, 1.0f, true));
        EXPECT_FALSE(world.IsBlockedOneWayWall(c.x, c.y, 0.0f));
        EXPECT_FALSE(world.CrateSolid(c.x, c.y, 0.0f));
        // Outside the grid counts as empty, so a crate may enter.
        EXPECT_TRUE(world.CrateCanEnter(c.x, c.y, 0.0f));
    }
}

// Codes 0-127 through every cell test, against the tile table: which codes
// each test lets through, written out independently of the code's tables.
TEST(WorldGrid, SolidityOfEveryCode) {
    // The codes each test lets through. Code 2 appears only in the crate set, because in the
    // others the goo argument decides it.
    const std::set<int> blockedFree = {0, 33, 34, 35, 54, 55, 63, 64, 67, 73};
    // Unlike blockedFree, this lacks 54, 55 and 64: the ground test stops at both one-way walls
    // and at 64.
    const std::set<int> groundFree = {0, 33, 34, 35, 63, 67, 73};
    const std::set<int> dirFree = {0, 33, 34, 35, 63, 64, 67, 73};
    const std::set<int> yFree = {0, 33, 34, 35, 54, 55, 63, 64, 67, 68, 69, 73};
    // Much shorter than the others: 33, 34, 35, 67 and 73 stop a crate and nothing else.
    const std::set<int> crateFree = {0, 2, 63, 64};
    const float kNaN = std::numeric_limits<float>::quiet_NaN();

    World world;
    world.InitializeGrid(1, 1);
    uint32_t* word = world.GetGridPtr(0, 0);
    for (int code = 0; code < 128; ++code) {
        // Flag bits above the code never change the answer.
        *word = 0xFF0000u | (3u << 7) | static_cast<uint32_t>(code);
        SCOPED_TRACE(code);
        for (bool goo : {false, true}) {
            auto expect = [&](const std::set<int>& free) { return code == 2 ? goo : free.count(code) == 0; };
            EXPECT_EQ(world.IsBlocked(0, 0, goo), expect(blockedFree));
            EXPECT_EQ(world.IsBlockedGround(0, 0, goo), expect(groundFree));
            EXPECT_EQ(world.IsBlockedY(0, 0, 1.0f, goo), expect(yFree));
            for (float dx : {-1.0f, 0.0f, 1.0f, kNaN}) {
                bool dir = expect(dirFree);
                // Written as a negated comparison on purpose: comparing with NaN is false, so a
                // NaN direction is blocked by both walls, and so is 0.
                if (code == 54) dir = !(dx < 0.0f);
                if (code == 55) dir = !(dx > 0.0f);
                EXPECT_EQ(world.IsBlockedDir(0, 0, dx, goo), dir) << dx;
            }
        }
        for (float dx : {-1.0f, 0.0f, 1.0f, kNaN}) {
            bool oneWay = (code == 54 && !(dx < 0.0f)) || (code == 55 && !(dx > 0.0f));
            EXPECT_EQ(world.IsBlockedOneWayWall(0, 0, dx), oneWay) << dx;
            bool crate = crateFree.count(code) == 0;
            // Crates differ at 0: with <= a crate that is not moving passes both walls. NaN still
            // blocks.
            if (code == 54) crate = !(dx <= 0.0f);
            if (code == 55) crate = !(dx >= 0.0f);
            EXPECT_EQ(world.CrateSolid(0, 0, dx), crate) << dx;
            // For goo both crate tests are false. For the other codes one is the opposite of the
            // other.
            EXPECT_EQ(world.CrateCanEnter(0, 0, dx), code != 2 && !crate) << dx;
        }
    }
}

TEST(WorldView, GetVolume) {
    World world;
    world.camera = KespPoint(100.0f, 50.0f);
    EXPECT_EQ(world.GetVolume(KespPoint(100.0f, 50.0f)), 1.0f);
    EXPECT_EQ(world.GetVolume(KespPoint(340.0f, 50.0f)), 1.0f);
    // Full volume up to 240 units from the camera, then a straight fall to 0 at 540. Here the
    // distance is 390: 1 - 150 / 300 = 0.5.
    EXPECT_EQ(world.GetVolume(KespPoint(100.0f, 440.0f)), 0.5f);
    EXPECT_EQ(world.GetVolume(KespPoint(640.0f, 50.0f)), 0.0f);
    // Past 540 the volume stays at 0 and does not go negative.
    EXPECT_EQ(world.GetVolume(KespPoint(641.0f, 50.0f)), 0.0f);
    // 3-4-5: d = 300 exactly.
    float expected = 1.0f - (300.0f - 240.0f) / 300.0f;
    EXPECT_EQ(world.GetVolume(KespPoint(280.0f, 290.0f)), expected);
}

TEST(WorldView, InDrawView) {
    World world;
    world.drawView = KespRect(100.0f, 200.0f, 300.0f, 100.0f);
    EXPECT_TRUE(world.InDrawView(KespPoint(100.0f, 200.0f), 0.0f));
    EXPECT_TRUE(world.InDrawView(KespPoint(400.0f, 300.0f), 0.0f));  // edges included
    EXPECT_FALSE(world.InDrawView(KespPoint(400.5f, 300.0f), 0.0f));
    EXPECT_FALSE(world.InDrawView(KespPoint(99.0f, 250.0f), 0.0f));
    // The margin widens the view on each side: 100 - 300 = -200 and 300 + 300 = 600, so this point
    // is exactly on the widened corner.
    EXPECT_TRUE(world.InDrawView(KespPoint(-200.0f, 600.0f), 300.0f));
    EXPECT_FALSE(world.InDrawView(KespPoint(-201.0f, 600.0f), 300.0f));

    gDrawEverything = true;
    EXPECT_TRUE(world.InDrawView(KespPoint(1e6f, -1e6f), 0.0f));
    gDrawEverything = false;

    // The culling check restarts the cosmetic generator at every test.
    KespRandom fresh;
    fresh.Seed(1);
    // Put gRand in another state than fresh, so that the equal draws below can only come from the
    // restart.
    gRand.Seed(99);
    gRand.Get(10);
    gDrawCheck = true;
    EXPECT_FALSE(world.InDrawView(KespPoint(-1000.0f, 0.0f), 0.0f));
    gDrawCheck = false;
    EXPECT_EQ(gRand.Get(1000000), fresh.Get(1000000));
}

}  // namespace
