#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/entities/robot.h"
#include "tests/world_keys/keys_fixture.h"

using keys_test::Codes;
using keys_test::KeysTest;
using keys_test::Paint;
using keys_test::Pieces;
using keys_test::SetKeys;
using test_world::MakeWorld;

namespace {

constexpr uint32_t kPaintedBit = 0x800000u;

// The piece of a cell among the pieces (null when none).
Anim_Sprite* PieceAt(World& world, IPoint cell) {
    for (Anim_Sprite* piece : Pieces(world.effectsBehindTiles))
        if (piece->position == world.GridToWorld(cell)) return piece;
    return nullptr;
}

// ---- gates ----

class GateTest : public KeysTest {
protected:
    void SetUp() override {
        world = MakeWorld({"R....", ".....", "....."});
        robot = world->robot;
    }
    // The point in the middle of a cell.
    static KespPoint In(int x, int y) { return KespPoint(x * 40.0f + 20.0f, y * 40.0f + 20.0f); }

    std::unique_ptr<World> world;
    Robot* robot = nullptr;
};

TEST_F(GateTest, PushingAGate) {
    struct Case {
        const char* name;
        int upper;
        int lower;
        int pushedRow;  // 1 upper half, 2 lower half
        bool red, green, blue;
        int gold;
        bool opens;
        int goldAfter;
    };
    const Case cases[] = {
        {"red upper over green lower, pushed above with red", 14, 17, 1, true, false, false, 0, true, 0},
        {"green lower pushed without green", 14, 17, 2, true, false, false, 0, false, 0},
        {"green lower pushed with green", 14, 17, 2, false, true, false, 0, true, 0},
        {"blue upper without blue", 18, 19, 1, true, true, false, 0, false, 0},
        {"blue lower with blue", 18, 19, 2, false, false, true, 0, true, 0},
        {"gold with two keycards", 51, 52, 1, false, false, false, 2, true, 1},
        {"gold lower with one", 51, 52, 2, false, false, false, 1, true, 0},
        {"gold with none", 51, 52, 1, true, true, true, 0, false, 0},
        {"red keycard does not open gold", 51, 52, 2, true, false, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        *world->GetGridPtr(2, 1) = static_cast<uint32_t>(c.upper);
        *world->GetGridPtr(2, 2) = static_cast<uint32_t>(c.lower);
        Paint(*world, 2, 1, 5);
        robot->apps[kAppRedKey] = c.red;
        robot->apps[kAppGreenKey] = c.green;
        robot->apps[kAppBlueKey] = c.blue;
        robot->goldKeys = c.gold;
        fake.sounds.clear();
        EXPECT_EQ(world->PushWall(In(2, c.pushedRow)), c.opens) << c.name;
        EXPECT_EQ(robot->goldKeys, c.goldAfter) << c.name;
        if (!c.opens) {
            EXPECT_EQ(world->GetGrid(2, 1), c.upper) << c.name;
            EXPECT_EQ(world->GetGrid(2, 2), c.lower) << c.name;
            EXPECT_TRUE(fake.sounds.empty()) << c.name;
            EXPECT_EQ(world->effectsBehindTiles.mCount, 0) << c.name;
            continue;
        }
        EXPECT_EQ(world->GetGrid(2, 1), 0) << c.name;
        EXPECT_EQ(world->GetGrid(2, 2), 0) << c.name;
        EXPECT_EQ(*world->GetGridPtr(2, 1), (5u << 7) | kPaintedBit) << c.name;  // paint kept
        EXPECT_EQ(fake.sounds, std::vector<std::string>{"sounds://opendoor"}) << c.name;
        auto pieces = Pieces(world->effectsBehindTiles);
        ASSERT_EQ(pieces.size(), 2u) << c.name;
        EXPECT_EQ(pieces[0]->sprite, Tile(c.upper)) << c.name;  // the tile, not the paint
        EXPECT_EQ(pieces[0]->position, KespPoint(100, 60));
        EXPECT_EQ(pieces[0]->velocity, KespPoint(0, -2));
        EXPECT_EQ(pieces[0]->life, 20);
        EXPECT_EQ(pieces[1]->sprite, Tile(c.lower));
        EXPECT_EQ(pieces[1]->position, KespPoint(100, 100));
        EXPECT_EQ(pieces[1]->velocity, KespPoint(0, 2));
        EXPECT_EQ(pieces[1]->life, 20);
    }
}

TEST_F(GateTest, HalvesOnlyWhereTheyBelong) {
    // A lower half on the top row and an upper half on the bottom row open
    // alone; a half whose partner is not a matching half opens alone.
    *world->GetGridPtr(1, 0) = 15;
    *world->GetGridPtr(3, 2) = 16;
    *world->GetGridPtr(4, 1) = 14;
    *world->GetGridPtr(4, 2) = 1;
    robot->apps[kAppRedKey] = true;
    robot->apps[kAppGreenKey] = true;
    EXPECT_TRUE(world->PushWall(In(1, 0)));
    EXPECT_TRUE(world->PushWall(In(3, 2)));
    EXPECT_TRUE(world->PushWall(In(4, 1)));
    EXPECT_EQ(world->GetGrid(4, 2), 1);
    EXPECT_EQ(world->effectsBehindTiles.mCount, 3);
}

TEST_F(GateTest, OffTheGridOrNotAGate) {
    robot->apps[kAppRedKey] = robot->apps[kAppGreenKey] = robot->apps[kAppBlueKey] = true;
    robot->goldKeys = 3;
    *world->GetGridPtr(1, 1) = 1;
    for (KespPoint p :
         {KespPoint(-1, 20), KespPoint(20, -0.5f), KespPoint(200, 20), KespPoint(20, 120), In(1, 1), In(2, 2)})
        EXPECT_FALSE(world->PushWall(p)) << p.x << "," << p.y;
    EXPECT_TRUE(fake.sounds.empty());
    EXPECT_EQ(robot->goldKeys, 3);
    // A point on the cell's edge belongs to the cell to its right and below.
    *world->GetGridPtr(2, 1) = 14;
    EXPECT_TRUE(world->PushWall(KespPoint(80, 40)));
}

TEST_F(GateTest, OnlyThePushedHalfsKeyActs) {
    *world->GetGridPtr(2, 1) = 18;
    *world->GetGridPtr(2, 2) = 19;
    *world->GetGridPtr(0, 2) = 0x25;
    SetKeys(*world, {"", "..3", "4.4"});
    robot->apps[kAppBlueKey] = true;
    EXPECT_TRUE(world->PushWall(In(2, 2)));
    EXPECT_EQ(world->keysThisTick, std::set<int32_t>{4});
    // The activation runs first: its key slides the pushed half itself.
    EXPECT_EQ(fake.sounds, (std::vector<std::string>{"sounds://evaporate", "sounds://opendoor", "sounds://opendoor"}));
    auto pieces = Pieces(world->effectsBehindTiles);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0]->position, KespPoint(100, 100));  // by the key
    EXPECT_EQ(pieces[1]->position, KespPoint(100, 60));   // the upper half by the push
    EXPECT_EQ(pieces[1]->velocity, KespPoint(0, -2));
}

TEST_F(GateTest, NoRobotNoGate) {
    auto empty = MakeWorld({"r", "s"});
    EXPECT_FALSE(empty->PushWall(In(0, 0)));
}

// ---- the nearest unkeyed door ----

TEST_F(KeysTest, AFiveCellVirusDoorSlidesAwayFromItsTrigger) {
    auto world = MakeWorld({"..VVVVV...", ".........."});
    Paint(*world, 4, 0, 5);
    *world->GetGridPtr(4, 0) |= 0x10000u;
    world->OpenVirusDoor(IPoint(8, 1));
    // Found first: the east end; then alternately west and east.
    auto pieces = Pieces(world->effectsBehindTiles);
    ASSERT_EQ(pieces.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        int x = 6 - i;
        EXPECT_EQ(pieces[i]->position, world->GridToWorld(x, 0)) << i;
        EXPECT_EQ(pieces[i]->velocity, KespPoint(20, 0)) << i;
        EXPECT_EQ(pieces[i]->life, 2 * (i + 1)) << i;  // shorter towards the east end
        EXPECT_EQ(pieces[i]->sprite, x == 4 ? &paintSprite : Tile(0x31)) << i;
    }
    for (int x = 2; x <= 6; ++x) {
        EXPECT_EQ(world->GetGrid(x, 0), 0) << x;
    }
    EXPECT_EQ(*world->GetGridPtr(4, 0), 0x10000u);  // paint gone, active bit kept
    EXPECT_EQ(fake.sounds, std::vector<std::string>{"sounds://computerdoor"});
}

TEST_F(KeysTest, SlideDirections) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        IPoint trigger;
        IPoint first;
        KespPoint velocity;
        std::vector<int> lives;  // in list order
    };
    const Case cases[] = {
        {"horizontal, trigger west", {"VVV..", "....."}, IPoint(0, 1), IPoint(0, 0), {-20, 0}, {2, 4, 6}},
        {"horizontal, trigger in line", {".VVV.", "....."}, IPoint(2, 1), IPoint(2, 0), {-20, 0}, {4, 2, 6}},
        {"vertical, trigger above", {"....", ".V..", ".V..", ".V.."}, IPoint(0, 0), IPoint(1, 1), {0, 20}, {6, 4, 2}},
        {"vertical, trigger below", {".V..", ".V..", "....", "...."}, IPoint(2, 3), IPoint(1, 1), {0, -20}, {4, 2}},
        {"vertical, trigger level", {".V..", ".V..", "....", "...."}, IPoint(3, 1), IPoint(1, 1), {0, -20}, {4, 2}},
        {"single cell", {"....", ".V..", "....", "...."}, IPoint(0, 0), IPoint(1, 1), {0, 20}, {2}},
    };
    for (const Case& c : cases) {
        auto world = MakeWorld(c.rows);
        world->OpenVirusDoor(c.trigger);
        auto pieces = Pieces(world->effectsBehindTiles);
        ASSERT_EQ(pieces.size(), c.lives.size()) << c.name;
        EXPECT_EQ(pieces[0]->position, world->GridToWorld(c.first)) << c.name;
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i]->velocity, c.velocity) << c.name << " " << i;
            EXPECT_EQ(pieces[i]->life, c.lives[i]) << c.name << " " << i;
        }
    }
}

TEST_F(KeysTest, DoorCellsOfTheDoorAndTheTravelAhead) {
    // Keyed door cells stop the door but count in the travel ahead; the
    // travel counts at most up to the grid width.
    auto world = MakeWorld({"VVVV.", "....."});
    SetKeys(*world, {"..5"});
    world->OpenVirusDoor(IPoint(0, 1));
    EXPECT_EQ(Codes(*world), (std::vector<int>{0, 0, 0x31, 0x31, 0, 0, 0, 0, 0, 0}));
    auto pieces = Pieces(world->effectsBehindTiles);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0]->life, 2);
    EXPECT_EQ(pieces[1]->life, 4);

    auto east = MakeWorld({".VVVV", "....."});
    SetKeys(*east, {".....", ""});
    east->OpenVirusDoor(IPoint(4, 1));  // trigger level with the east end
    auto eastPieces = Pieces(east->effectsBehindTiles);
    ASSERT_EQ(eastPieces.size(), 4u);
    EXPECT_EQ(eastPieces[0]->life, 8);  // nearest (4,0) first; west: three cells more
    EXPECT_EQ(eastPieces[0]->velocity, KespPoint(-20, 0));

    // A vertical door in a grid one cell wide: every piece travels one cell.
    auto narrow = MakeWorld({".", "V", "V", "V", "."});
    narrow->OpenVirusDoor(IPoint(0, 0));
    for (Anim_Sprite* piece : Pieces(narrow->effectsBehindTiles)) {
        EXPECT_EQ(piece->life, 2);
    }
    EXPECT_EQ(narrow->effectsBehindTiles.mCount, 3);
}

TEST_F(KeysTest, TheVirusWindowFollowsTheZoom) {
    // Trigger at cell (0, 0); the window's last column is floor((20 + hw) / 40) + 1.
    struct Case {
        int physics;
        float zoom;
        int column;
        bool opens;
    };
    const Case cases[] = {
        {2, 1.0f, 9, true},  {2, 1.0f, 10, false},  // hw 300: columns -8..9
        {1, 1.0f, 7, true},  {1, 1.0f, 8, false},   // hw 240: up to 7
        {1, 0.5f, 13, true}, {1, 0.5f, 14, false},  // hw 480: up to 13
        {2, 0.5f, 9, true},  {2, 0.5f, 10, false},  // physics 2 ignores the zoom
    };
    for (const Case& c : cases) {
        std::vector<std::string> rows(8, std::string(20, '.'));
        rows[2][static_cast<size_t>(c.column)] = 'V';
        auto world = MakeWorld(rows, c.physics);
        world->zoom = c.zoom;
        world->OpenVirusDoor(IPoint(0, 0));
        EXPECT_EQ(world->GetGrid(c.column, 2), c.opens ? 0 : 0x31) << c.physics << " " << c.zoom << " " << c.column;
        EXPECT_EQ(fake.sounds.size(), c.opens ? 1u : 0u);
        fake.sounds.clear();
    }
    // Rows: hh 200 in physics 2: rows -5..6.
    for (int row : {6, 7}) {
        std::vector<std::string> rows(9, std::string(3, '.'));
        rows[static_cast<size_t>(row)][2] = 'V';
        auto world = MakeWorld(rows, 2);
        world->OpenVirusDoor(IPoint(0, 0));
        EXPECT_EQ(world->GetGrid(2, row), row == 6 ? 0 : 0x31) << row;
    }
}

TEST_F(KeysTest, TheComputerWindowIsAroundTheView) {
    // Physics 2: half width 569 * 0.5 / 0.8 = 355.625, centre camera + cameraShift.
    struct Case {
        float shiftX;
        int column;
        bool opens;
    };
    const Case cases[] = {{0, 10, true}, {0, 11, false}, {400, 20, true}, {400, 21, false}};
    for (const Case& c : cases) {
        std::vector<std::string> rows(3, std::string(24, '.'));
        rows[1][static_cast<size_t>(c.column)] = 'D';
        auto world = MakeWorld(rows, 2);
        world->camera = KespPoint(20, 20);
        world->cameraShift = KespPoint(c.shiftX, 0);
        world->OpenComputerDoor(IPoint(0, 0));
        EXPECT_EQ(world->GetGrid(c.column, 1), c.opens ? 0 : 0x20) << c.shiftX << " " << c.column;
    }
}

TEST_F(KeysTest, TheAreaScanReachesOneCellPastEachRectangle) {
    struct Case {
        const char* row;
        bool opens;
    };
    // The area holds cell (2, 0) only; the scan visits columns 2..3, rows 0..1.
    const Case cases[] = {{"..D..", true}, {"...D.", true}, {"....D", false}, {".D...", false}};
    for (const Case& c : cases) {
        auto world = MakeWorld({c.row, ".....", "....."});
        world->computerDoors.AppendRect(2, 0, 1, 1);
        world->OpenComputerDoor(IPoint(0, 2));
        int column = static_cast<int>(std::string(c.row).find('D'));
        EXPECT_EQ(world->GetGrid(column, 0), c.opens ? 0 : 0x20) << c.row;
        EXPECT_EQ(fake.sounds.size(), c.opens ? 1u : 0u) << c.row;
        fake.sounds.clear();
    }
    // Rectangles reaching off the grid are scanned where they overlap it.
    auto world = MakeWorld({"D....", "....."});
    world->computerDoors.AppendRect(-50, -50, 1e6f, 1e6f);
    world->OpenComputerDoor(IPoint(4, 1));
    EXPECT_EQ(world->GetGrid(0, 0), 0);
}

TEST_F(KeysTest, TheFirstOfEquallyNearDoorsWins) {
    // Two computer doors two cells from the computer at (2, 1).
    auto world = MakeWorld({"D...D", "....."});
    world->computerDoors.AppendRect(4, 0, 1, 1);
    world->computerDoors.AppendRect(0, 0, 1, 1);
    world->OpenComputerDoor(IPoint(2, 1));
    EXPECT_EQ(world->GetGrid(4, 0), 0);
    EXPECT_EQ(world->GetGrid(0, 0), 0x20);
    // Column by column within the window: the west door is met first.
    auto windowed = MakeWorld({"D...D", "....."});
    windowed->camera = KespPoint(100, 20);
    windowed->OpenComputerDoor(IPoint(2, 1));
    EXPECT_EQ(windowed->GetGrid(0, 0), 0);
    EXPECT_EQ(windowed->GetGrid(4, 0), 0x20);
    // A later door that is strictly nearer wins.
    auto nearer = MakeWorld({"D..D.", "....."});
    nearer->camera = KespPoint(100, 20);
    nearer->OpenComputerDoor(IPoint(2, 1));
    EXPECT_EQ(nearer->GetGrid(3, 0), 0);
    EXPECT_EQ(nearer->GetGrid(0, 0), 0x20);
}

TEST_F(KeysTest, NoUnkeyedDoorNoSound) {
    auto world = MakeWorld({"DV...", "....."});
    SetKeys(*world, {"12"});
    world->OpenComputerDoor(IPoint(3, 1));
    world->OpenVirusDoor(IPoint(3, 1));
    auto empty = MakeWorld({"....."});
    empty->OpenComputerDoor(IPoint(0, 0));
    empty->OpenVirusDoor(IPoint(0, 0));
    World noGrid;
    noGrid.OpenComputerDoor(IPoint(0, 0));
    noGrid.OpenVirusDoor(IPoint(0, 0));
    EXPECT_TRUE(fake.sounds.empty());
    EXPECT_EQ(world->GetGrid(0, 0), 0x20);
    EXPECT_EQ(world->GetGrid(1, 0), 0x31);
}

// ---- keyed doors ----

TEST_F(KeysTest, KeyedPiecesOpenAsSeparateDoors) {
    auto world = MakeWorld({
        "DDD..D",
        ".....D",
        "......",
        "D.....",
    });
    SetKeys(*world, {"777..7", ".....7", "", "7....."});
    Paint(*world, 1, 0, 5);
    world->Activate(7, IPoint(4, 3));
    for (int v : Codes(*world)) {
        EXPECT_EQ(v, 0);
    }
    EXPECT_EQ(fake.sounds, std::vector<std::string>{"sounds://computerdoor"});
    EXPECT_EQ(world->keyLayer[5], 7);  // keys stay
    EXPECT_EQ(*world->GetGridPtr(1, 0), 0u);
    // (0,0)-(2,0): horizontal, nearest (2,0), trigger east: east, the east end shortest.
    EXPECT_EQ(PieceAt(*world, {0, 0})->velocity, KespPoint(20, 0));
    EXPECT_EQ(PieceAt(*world, {0, 0})->life, 6);
    EXPECT_EQ(PieceAt(*world, {2, 0})->life, 2);
    EXPECT_EQ(PieceAt(*world, {1, 0})->sprite, &paintSprite);
    // (0,3): a single cell level with the trigger: up.
    EXPECT_EQ(PieceAt(*world, {0, 3})->velocity, KespPoint(0, -20));
    EXPECT_EQ(PieceAt(*world, {0, 3})->life, 2);
    // (5,0)-(5,1): vertical, nearest (5,1), trigger below: up.
    EXPECT_EQ(PieceAt(*world, {5, 0})->velocity, KespPoint(0, -20));
    EXPECT_EQ(PieceAt(*world, {5, 0})->life, 2);
    EXPECT_EQ(PieceAt(*world, {5, 1})->life, 4);
    // Groups in set order: (0,0) first, then (0,3), then (5,0); each in flood order.
    auto pieces = Pieces(world->effectsBehindTiles);
    std::vector<KespPoint> order;
    for (Anim_Sprite* p : pieces) order.push_back(p->position);
    EXPECT_EQ(order,
              (std::vector<KespPoint>{world->GridToWorld(0, 0), world->GridToWorld(1, 0), world->GridToWorld(2, 0),
                                      world->GridToWorld(0, 3), world->GridToWorld(5, 0), world->GridToWorld(5, 1)}));
}

TEST_F(KeysTest, OpenKeyedDoorDirectly) {
    struct Case {
        IPoint trigger;
        KespPoint velocity;
    };
    // A single cell slides down when the activation came from above it, else up.
    const Case cases[] = {{{1, 0}, {0, 20}}, {{5, 0}, {0, 20}}, {{1, 2}, {0, -20}}, {{0, 1}, {0, -20}}};
    for (const Case& c : cases) {
        auto world = MakeWorld({"...", ".V.", "..."});
        std::vector<IPoint> cells{{1, 1}, {1, 1}, {9, 9}, {-1, 0}};  // a duplicate and cells off the grid
        world->OpenKeyedDoor(cells, 0, c.trigger);
        auto pieces = Pieces(world->effectsBehindTiles);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(pieces[0]->velocity, c.velocity) << c.trigger.x << "," << c.trigger.y;
        EXPECT_EQ(pieces[0]->life, 2);
        EXPECT_EQ(world->GetGrid(1, 1), 0);
    }
    // Equally near cells: the first in flood order decides.
    auto world = MakeWorld({"VVV", "..."});
    std::vector<IPoint> cells{{2, 0}, {1, 0}, {0, 0}};
    world->OpenKeyedDoor(cells, 0, IPoint(1, 1));  // nearest (1,0); trigger level in x: west
    for (Anim_Sprite* piece : Pieces(world->effectsBehindTiles)) {
        EXPECT_EQ(piece->velocity, KespPoint(-20, 0));
    }
}

}  // namespace
