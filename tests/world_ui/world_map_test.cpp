// Map memory: the display codes, the reveal around the robot and its trail,
// the physics-2 map window with tube bits and object markers.
#include <gtest/gtest.h>

#include "game/entities/player.h"
#include "game/world/world.h"
#include "tests/world_ui/world_ui_fakes.h"

using world_ui_test::CellCentre;
using world_ui_test::SetRobot;

namespace {

// A player whose kind and place the test chooses.
struct Marked : Player {
    // kind and position are inherited from Player, so they are assigned in the body; an
    // initializer list can only name Marked's own members and bases.
    Marked(int k, KespPoint at) {
        kind = k;
        position = at;
    }
};

// gNoFixing and gMapMarkerFactsHook are globals that outlive a test, so they are reset both before
// and after each one. A test that fails half way therefore can't change the display codes or
// markers seen by the next.
struct MapTest : ::testing::Test {
    void SetUp() override {
        gNoFixing = false;
        gMapMarkerFactsHook = nullptr;
    }
    void TearDown() override {
        gNoFixing = false;
        gMapMarkerFactsHook = nullptr;
        // WindowTest's robot is destroyed before world, which belongs to this base class. Without
        // this line World's destructor would run with a pointer to a dead object.
        world.robot = nullptr;  // the test's own object, not the World's
    }
    // The code fills the low 7 bits and the paint starts at bit 7, so code must stay below 128.
    // Code 2 with paint 240 gives 2 + 30720 = 30722. The whole cell is overwritten, so leaving
    // paint out also clears an old one.
    void SetCode(int x, int y, uint32_t code, uint32_t paint = 0) { *world.GetGridPtr(x, y) = code | (paint << 7); }
    uint8_t Map(int x, int y) { return *world.GetMapPtr(x, y); }
    // Scans the whole grid, so a test can prove that nothing outside the expected area was
    // written. 0 counts the cells never stored, 99 those seen as empty.
    int CountMap(uint8_t value) {
        int n = 0;
        for (int i = 0; i < world.gridWidth * world.gridHeight; ++i) n += world.mapMemory[i] == value;
        return n;
    }
    World world;
};

struct FixCase {
    int code;
    int shown;
};

// Codes 0 and 33 to 35 become 99, and 15, 17 and 19 become the code one below. The rest pass
// through, and with gNoFixing set each listed code does.
TEST_F(MapTest, FixMeShowsEmptyPlatesAndUpperDoorHalves) {
    const FixCase cases[] = {{0, 99},  {33, 99}, {34, 99}, {35, 99}, {15, 14}, {17, 16}, {19, 18},
                             {14, 14}, {16, 16}, {18, 18}, {3, 3},   {67, 67}, {2, 2},   {36, 36}};
    for (const FixCase& c : cases) {
        // The previous pass leaves the flag true, so it has to be cleared again before the fixed
        // value is checked.
        gNoFixing = false;
        EXPECT_EQ(FixMe(c.code), c.shown) << c.code;
        gNoFixing = true;
        EXPECT_EQ(FixMe(c.code), c.code) << c.code;
    }
}

// Code 2 shows as 98 only for paints 235 to 281 inclusive; 234 and 282 are the first values
// outside on either side. Code 3 with paint 240 stays 3, so the paint matters only together with
// code 2.
TEST_F(MapTest, DisplayCodeOfGooDependsOnItsPaintSet) {
    world.InitializeGrid(10, 10);
    struct Case {
        uint32_t code;
        uint32_t paint;
        uint8_t shown;
    };
    const Case cases[] = {{2, 0, 2},   {2, 234, 2}, {2, 235, 98}, {2, 281, 98}, {2, 282, 2},
                          {3, 240, 3}, {33, 0, 99}, {15, 0, 14},  {0, 0, 99}};
    for (const Case& c : cases) {
        SetCode(4, 4, c.code, c.paint);
        EXPECT_EQ(world.IsMapMarkable(4, 4), c.shown) << c.code << " paint " << c.paint;
    }
    // Outside the grid: the code of an empty cell.
    EXPECT_EQ(world.IsMapMarkable(-1, 0), 99);
    EXPECT_EQ(world.IsMapMarkable(10, 0), 99);
    // The flag turns off the empty and door substitutions, so a cell outside reads 0 instead of
    // 99. The goo rule doesn't depend on it: paint 240 still gives 98.
    gNoFixing = true;
    EXPECT_EQ(world.IsMapMarkable(-1, 0), 0);
    SetCode(4, 4, 2, 240);
    EXPECT_EQ(world.IsMapMarkable(4, 4), 98);
}

// The area reaches 7 cells left and right and 5 up and down. Around (20, 15) that is x 13 to 27
// and y 10 to 20, and the cells checked for 0 lie one step beyond those limits.
TEST_F(MapTest, FirstRevealShowsFifteenByElevenAndTheTrailComesOnTheNextEntry) {
    world.InitializeGrid(40, 30);
    SetCode(13, 10, 3);   // top-left corner of the area
    SetCode(27, 20, 15);  // bottom-right corner: an upper door half
    SetCode(28, 15, 3);   // just right of the area
    world.RevealMap(IPoint(20, 15));
    EXPECT_EQ(CountMap(0), 40 * 30 - 15 * 11);
    EXPECT_EQ(Map(20, 15), 99);
    EXPECT_EQ(Map(13, 10), 3);
    EXPECT_EQ(Map(27, 20), 14);
    EXPECT_EQ(Map(28, 15), 0);
    EXPECT_EQ(Map(12, 15), 0);
    EXPECT_EQ(Map(20, 21), 0);
    EXPECT_EQ(Map(20, 9), 0);

    // The first call found 0 under the robot and stored 99. This one finds the cell already known
    // and passable, so it becomes trail, 255.
    world.RevealMap(IPoint(20, 15));
    EXPECT_EQ(Map(20, 15), 255);

    // A trail cell ends the reveal at once.
    *world.GetMapPtr(21, 15) = 0;
    // The neighbour was cleared by hand, and a full reveal would have set it to 99 again. It stays
    // 0 because the robot's own cell already holds 255.
    world.RevealMap(IPoint(20, 15));
    EXPECT_EQ(Map(21, 15), 0);
    EXPECT_EQ(Map(20, 15), 255);
}

TEST_F(MapTest, RevealKeepsWhatWasSeenAndTrailsOnlyEmptyOrPassableCells) {
    world.InitializeGrid(20, 20);
    *world.GetMapPtr(5, 5) = 67;
    *world.GetMapPtr(6, 5) = 3;  // remembered block, now gone
    // The grid is empty here, yet the remembered 3 at (6, 5) survives: this reveal fills only
    // cells still at 0. UpdateMapMemory differs and replaces a remembered block that is gone.
    world.RevealMap(IPoint(5, 5));
    EXPECT_EQ(Map(5, 5), 255);
    EXPECT_EQ(Map(6, 5), 3);

    *world.GetMapPtr(10, 10) = 3;
    world.RevealMap(IPoint(10, 10));
    EXPECT_EQ(Map(10, 10), 3);  // a block is no trail
}

// Clipping keeps the part of the 15 by 11 area that overlaps the grid. Around (-3, -3) it spans x
// -10 to 4 and y -8 to 2, which leaves 5 by 3 cells. Around (-8, 0) it ends at x = -1 and leaves
// none.
TEST_F(MapTest, RevealAtTheEdgeIsClippedToTheGrid) {
    struct Case {
        IPoint cell;
        int revealed;
    };
    const Case cases[] = {{IPoint(0, 0), 8 * 6},
                          {IPoint(-3, -3), 5 * 3},
                          {IPoint(19, 19), 8 * 6},
                          {IPoint(-8, 0), 0},
                          {IPoint(30, 30), 0}};
    for (const Case& c : cases) {
        // The counts are exact, so each pass needs a fresh map memory; cells left from the (0, 0)
        // case would spoil the count for (-3, -3).
        world.InitializeGrid(20, 20);
        world.RevealMap(c.cell);
        EXPECT_EQ(CountMap(99), c.revealed) << c.cell.x << "," << c.cell.y;
    }
}

// Without fixing, an empty cell's display code is 0, the same value as a cell never seen. Only the
// block at (6, 6) leaves a mark, hence 399 zeros.
TEST_F(MapTest, RevealWithoutFixingStoresNoEmptyCells) {
    world.InitializeGrid(20, 20);
    SetCode(6, 6, 3);
    gNoFixing = true;
    world.RevealMap(IPoint(5, 5));
    EXPECT_EQ(CountMap(0), 20 * 20 - 1);
    EXPECT_EQ(Map(6, 6), 3);
}

TEST_F(MapTest, MarkerTable) {
    int pickupType = 0;
    bool taken = false;
    int telepadState = 0;
    static int* sType;
    static bool* sTaken;
    static int* sState;
    // The statics keep their values between runs while the locals don't, so the pointers are set
    // anew each time the test runs.
    sType = &pickupType;
    sTaken = &taken;
    sState = &telepadState;
    // The lambda captures nothing and reads the case's values through the static pointers. The
    // hook fills in the facts, so a plain Marked can stand for a pickup or telepad. TearDown must
    // remove it, since the locals it reads die with the test.
    gMapMarkerFactsHook = [](const Player*, MapMarkerFacts& facts) {
        facts.pickupType = *sType;
        facts.pickupTaken = *sTaken;
        facts.telepadState = *sState;
    };
    struct Case {
        int kind;
        int type;
        bool taken;
        int state;
        int marker;
    };
    // 0 means no marker. A telepad's marker depends on its state (0, 3 and 6 give 3, 6 and 5) and
    // a pickup's on its type, but a taken pickup has none whatever its type.
    const Case cases[] = {
        {kKindNubbo, 0, false, 0, 1},         {kKindComputron, 0, false, 0, 2}, {kKindTelematic, 0, false, 0, 2},
        {kKindTelepad, 0, false, 0, 3},       {kKindTelepad, 0, false, 3, 6},   {kKindTelepad, 0, false, 6, 5},
        {kKindTelematicSlot, 0, false, 0, 7}, {kKindLever, 0, false, 0, 8},     {kKindRadio, 0, false, 0, 8},
        {kKindCrateButton, 0, false, 0, 8},   {kKindComputer, 0, false, 0, 9},  {kKindPickup, 8, false, 0, 10},
        {kKindPickup, 7, false, 0, 11},       {kKindPickup, 9, false, 0, 12},   {kKindPickup, 1, false, 0, 13},
        {kKindPickup, 8, true, 0, 0},         {kKindRobot, 0, false, 0, 0},     {kKindCrate, 0, false, 0, 0},
        {kKindRedGuy, 0, false, 0, 0},        {kKindPhage, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        pickupType = c.type;
        taken = c.taken;
        telepadState = c.state;
        Marked object(c.kind, KespPoint());
        EXPECT_EQ(World::MapMarker(&object), c.marker) << "kind " << c.kind;
    }
    EXPECT_EQ(World::MapMarker(nullptr), 0);
}

// The base SetUp must run first to reset the globals. The grid is large enough that the window
// around (20, 15), x 3 to 37 and y 5 to 25, isn't clipped.
struct WindowTest : MapTest {
    void SetUp() override {
        MapTest::SetUp();
        world.physics = 2;
        world.InitializeGrid(60, 40);
        robot.position = CellCentre(20, 15);
        SetRobot(world, robot);
    }
    Marked robot{kKindRobot, KespPoint()};
};

TEST_F(WindowTest, NothingWithoutARobotOrWithMarkersOfTheWrongSize) {
    world.robot = nullptr;
    world.UpdateMapMemory();
    EXPECT_EQ(CountMap(0), 60 * 40);
    // With the robot back in place, the wrong marker size is the only thing left that can stop the
    // update.
    SetRobot(world, robot);
    world.objectMarks.resize(5);
    world.UpdateMapMemory();
    EXPECT_EQ(CountMap(0), 60 * 40);
}

// The window reaches 17 cells sideways and 10 up and down, so 735 cells in all. Each pair of cases
// takes the last cell inside and the first outside.
TEST_F(WindowTest, TheWindowIsThirtyFiveByTwentyOneAroundTheRobot) {
    world.UpdateMapMemory();
    EXPECT_EQ(CountMap(99), 35 * 21);
    const struct {
        int x, y;
        uint8_t seen;
    } cases[] = {{3, 15, 99}, {2, 15, 0}, {37, 15, 99}, {38, 15, 0},
                 {20, 5, 99}, {20, 4, 0}, {20, 25, 99}, {20, 26, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Map(c.x, c.y), c.seen) << c.x << "," << c.y;
    }
}

// At (0, 0) only x 0 to 17 and y 0 to 10 remain, 18 by 11 cells. InMapWindow looks at the distance
// alone, so (-17, -10) counts as inside although the grid has no such cell.
TEST_F(WindowTest, TheWindowIsClippedInACornerAndInMapWindowAnswersByDistance) {
    robot.position = CellCentre(0, 0);
    world.UpdateMapMemory();
    EXPECT_EQ(CountMap(99), 18 * 11);
    const struct {
        int x, y;
        bool in;
    } cases[] = {{-17, -10, true}, {17, 10, true}, {18, 0, false}, {0, 11, false}, {-18, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(world.InMapWindow(c.x, c.y), c.in) << c.x << "," << c.y;
    }
    world.robot = nullptr;
    EXPECT_FALSE(world.InMapWindow(0, 0));
}

// A trail cell keeps 255 over an empty cell or code 67, while goo and solid blocks replace it. The
// remembered 3 over an empty cell turns to 99, since the current grid wins.
TEST_F(WindowTest, TrailSurvivesWhileEmptyAndBlocksShowAtOnce) {
    *world.GetMapPtr(21, 15) = 255;
    *world.GetMapPtr(22, 15) = 255;
    SetCode(22, 15, 67);
    *world.GetMapPtr(23, 15) = 3;  // a block destroyed this tick
    *world.GetMapPtr(24, 15) = 255;
    SetCode(24, 15, 2, 240);  // goo always shows
    world.UpdateMapMemory();
    EXPECT_EQ(Map(21, 15), 255);
    EXPECT_EQ(Map(22, 15), 255);
    EXPECT_EQ(Map(23, 15), 99);
    EXPECT_EQ(Map(24, 15), 98);

    SetCode(21, 15, 3);  // a script places a block on the trail
    world.UpdateMapMemory();
    EXPECT_EQ(Map(21, 15), 3);
}

// In a marker byte 0x80 says that a tube piece is there and the low bits hold the object's marker.
// Marks 5 and 63 set the bit, 64 doesn't.
TEST_F(WindowTest, TubeBitsAndMarkers) {
    world.tubeMarks = new uint8_t[60 * 40]();
    world.tubeMarks[21 + 15 * 60] = 5;
    world.tubeMarks[22 + 15 * 60] = 63;
    world.tubeMarks[23 + 15 * 60] = 64;  // not a tube piece
    world.tubeMarks[40 + 15 * 60] = 5;   // outside the window
    // Stale values on both sides of the window's edge: the one inside must be rebuilt to 0, the
    // one outside must keep its 3.
    world.objectMarks[23 + 15 * 60] = 0x85;
    world.objectMarks[40 + 15 * 60] = 0x03;

    auto add = [&](int kind, int x, int y) {
        Marked* m = new Marked(kind, CellCentre(x, y));
        world.objects.Add(m);
        return m;
    };
    world.parked.Add(new Marked(kKindComputer, CellCentre(21, 15)));  // parked: marked first
    add(kKindNubbo, 21, 15);                                          // later wins
    add(kKindLever, 25, 15)->Kill();                                  // killed: none
    add(kKindComputron, 25, 15);
    add(kKindComputer, 25, 15);
    add(kKindNubbo, 38, 15);  // outside the window
    add(kKindRobot, 26, 15);  // no marker

    world.UpdateMapMemory();
    // The parked computer's 9 is replaced by the listed nubbo's 1, and the tube mark adds 0x80,
    // giving 0x81.
    EXPECT_EQ(world.objectMarks[21 + 15 * 60], 0x81);
    EXPECT_EQ(world.objectMarks[22 + 15 * 60], 0x80);
    EXPECT_EQ(world.objectMarks[23 + 15 * 60], 0x00);
    EXPECT_EQ(world.objectMarks[25 + 15 * 60], 9);
    EXPECT_EQ(world.objectMarks[26 + 15 * 60], 0);
    EXPECT_EQ(world.objectMarks[38 + 15 * 60], 0);
    EXPECT_EQ(world.objectMarks[40 + 15 * 60], 0x03);  // outside: kept

    // Without a tube layer no tube bit is set.
    delete[] world.tubeMarks;
    // World still holds the freed array's address, so it must be nulled before the next update
    // reads it.
    world.tubeMarks = nullptr;
    world.UpdateMapMemory();
    EXPECT_EQ(world.objectMarks[21 + 15 * 60], 0x01);
    EXPECT_EQ(world.objectMarks[22 + 15 * 60], 0x00);
}

// The other half of the order rule above: parked markers are written first, so 7 stays when no
// listed object overwrites it.
TEST_F(WindowTest, ParkedMarkerShowsWhenNoListedObjectSharesItsCell) {
    world.parked.Add(new Marked(kKindTelematicSlot, CellCentre(19, 14)));
    world.UpdateMapMemory();
    EXPECT_EQ(world.objectMarks[19 + 14 * 60], 7);
}

}  // namespace
