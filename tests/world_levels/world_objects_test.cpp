/*
 * Checks how a world turns its grid of cell codes into live objects, lists and cell marks. Most
 * tests build a small world from a text picture through WorldOf, run PositionPlayers, and then
 * read back the object list, the grid cells and the door and block lists. Two table-style tests go
 * one level lower and call CreatePlayerByID and ObjectOfBlock directly, where the test itself
 * deletes what it receives. Many cases run under physics 1 and physics 2, because the expected
 * kinds, codes and marks differ between them. Cells are 40 units wide, so the centre of column 1
 * is at 60.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/entities/crate.h"
#include "game/entities/lever.h"
#include "game/entities/monster_energy.h"
#include "game/entities/phage.h"
#include "game/entities/pickup.h"
#include "game/entities/radio.h"
#include "game/entities/red_baby.h"
#include "game/entities/telematic.h"
#include "game/entities/telepad.h"
#include "game/world/processor.h"
#include "tests/world_levels/levels_test_support.h"

using levels_test::Kinds;
using levels_test::NewWorld;

namespace {

// The member order matters: scoped receives the address of fake, so fake has to be constructed
// first and destroyed last.
class ObjectsTest : public ::testing::Test {
protected:
    // gNewBubbler is a global function pointer that one test replaces, so it is put back after
    // each test to keep the replacement from reaching later ones.
    void TearDown() override { gNewBubbler = savedBubbler; }
    test_world::RecordingServices fake;
    ScopedGameServices scoped{&fake};
    Processor* (*savedBubbler)(KespPoint, int, int, const KespRect&) = gNewBubbler;
};

// A World of the picture with its robot and goal object in the list.
std::unique_ptr<World> WorldOf(const std::vector<std::string>& rows, int physics) {
    auto world = NewWorld(physics);
    level_fixtures::FillGrid(*world, rows);
    // The robot and then the goal go into the list, so a world from here starts with two objects.
    // Counts further down include them: two pickups in the picture give a total of 4.
    world->robot = new Robot();
    world->objects.Add(world->robot);
    world->nubbo = new Nubbo();
    // Placed far outside the picture, away from the cells under test.
    world->nubbo->position = KespPoint(-500.0f, -500.0f);
    world->objects.Add(world->nubbo);
    return world;
}

// Adds each comparison as 0 or 1. The cast is unchecked, so everything in the list has to be a
// Player.
int CountKind(World& world, int kind) {
    int n = 0;
    for (int i = 0; i < world.objects.mCount; ++i) n += static_cast<Player*>(world.objects[i])->kind == kind;
    return n;
}

TEST_F(ObjectsTest, CreatePlayerByIDMakesEveryKind) {
    for (int physics : {1, 2}) {
        auto world = NewWorld(physics);
        // Ids 0 to 29 are the full accepted range; -1 and 30, just outside it, must give null.
        for (int id = 0; id <= 29; ++id) {
            Player* object = world->CreatePlayerByID(id);
            ASSERT_NE(object, nullptr) << id;
            // Under physics 1 the phage id yields an object that reports the radio kind, yet the
            // dynamic_cast below shows that its class is still Phage.
            int want = (id == kKindPhage && physics == 1) ? kKindRadio : id;
            // Physics 1 bolts have no kind of their own.
            if (id == kKindEnergyBolt && physics == 1) want = kKindPlayer;
            EXPECT_EQ(object->kind, want) << id;
            if (id == kKindPhage) {
                EXPECT_NE(dynamic_cast<Phage*>(object), nullptr);
            }
            if (id == kKindRedBaby) {
                EXPECT_EQ(object->position.y, -60.0f);  // leaves from above (0, 0)
            }
            // The new object is not entered in world->objects, which stays at 0, so the caller has
            // to free it. Deleting the phage must also leave gPhageList empty.
            delete object;
        }
        EXPECT_EQ(world->CreatePlayerByID(-1), nullptr);
        EXPECT_EQ(world->CreatePlayerByID(30), nullptr);
        EXPECT_EQ(world->objects.mCount, 0);
        EXPECT_TRUE(world->crates.empty());
        EXPECT_EQ(gPhageList.mCount, 0);
    }
}

// The cell-code table: kind, keep cell, front group, pad group, pickup type.
struct Row {
    int code;
    int kind;
    bool keep;
    bool front;
    bool pad;
    // -1 marks a row that is not a pickup, and the type comparison is then skipped.
    int type;
};
// Three runs of codes map to pickup types by a fixed offset, for example 27 - 15 = 12 and 105 - 81
// = 24. The single pickup rows in the fixed list fill types 14 to 20, so together the rows cover
// types 0 to 35 once each.
std::vector<Row> TableRows() {
    std::vector<Row> rows;
    for (int c = 4; c <= 13; ++c) rows.push_back({c, kKindPickup, false, true, false, c - 4});
    for (int c = 25; c <= 28; ++c) rows.push_back({c, kKindPickup, false, true, false, c - 15});
    for (int c = 102; c <= 116; ++c) rows.push_back({c, kKindPickup, false, true, false, c - 81});
    const Row fixed[] = {
        {20, kKindComputron, false, true, false, -1},     {21, kKindRedGuy, false, false, false, -1},
        {22, kKindBlueGuy, false, false, false, -1},      {23, kKindDrip, false, false, false, -1},
        {24, kKindBoss, false, false, false, -1},         {31, kKindComputer, false, true, false, -1},
        {36, kKindRedBoss, false, false, false, -1},      {38, kKindTelematic, true, false, false, -1},
        {39, kKindTelematicSlot, true, false, false, -1}, {40, kKindTelepad, false, true, true, -1},
        {41, kKindDripBoss, false, false, false, -1},     {42, kKindPickup, false, true, false, 14},
        {43, kKindTelematic, true, false, false, -1},     {44, kKindPickup, false, true, false, 15},
        {45, kKindPickup, false, true, false, 16},        {46, kKindPickup, false, true, false, 17},
        {48, kKindGunTarget, true, true, false, -1},      {50, kKindPickup, false, true, false, 18},
        {53, kKindGreenguy, false, true, false, -1},      {56, kKindBuzzoid, false, false, false, -1},
        {57, kKindCoin, false, false, false, -1},         {62, kKindLever, false, false, false, -1},
        {65, kKindPickup, false, true, false, 19},        {70, kKindRadio, false, false, false, -1},
        {71, kKindPhage, false, false, false, -1},        {72, kKindPickup, false, true, false, 20},
        {73, kKindMonsterEnergy, true, true, false, -1},  {100, kKindCrate, false, false, false, -1},
        {101, kKindCrateButton, false, false, false, -1},
    };
    rows.insert(rows.end(), std::begin(fixed), std::end(fixed));
    return rows;
}

// Walks all 128 codes, so codes missing from the table are checked too: they must return null and
// leave the three output flags as they were.
TEST_F(ObjectsTest, ObjectOfBlockFollowsTheTable) {
    std::vector<Row> rows = TableRows();
    for (int physics : {1, 2}) {
        auto world = NewWorld(physics);
        for (int code = 0; code < 128; ++code) {
            const Row* row = nullptr;
            for (const Row& r : rows)
                if (r.code == code) row = &r;
            // Codes from 100 up make objects only from physics 2 on; under physics 1 they count as
            // absent from the table.
            if (row && physics < 2 && code >= 100) row = nullptr;
            // front starts as true, so a row expecting false proves that the call wrote it, while
            // a code without an object must leave it true.
            bool keep = false, front = true, pad = false;
            int coinsBefore = world->coinsTotal;
            Player* object = world->ObjectOfBlock(code, 3, 4, keep, front, pad);
            SCOPED_TRACE("code " + std::to_string(code) + " physics " + std::to_string(physics));
            if (!row) {
                EXPECT_EQ(object, nullptr);
                EXPECT_FALSE(keep);
                EXPECT_TRUE(front);
                EXPECT_FALSE(pad);
                continue;
            }
            ASSERT_NE(object, nullptr);
            int kind = (row->kind == kKindPhage && physics == 1) ? kKindRadio : row->kind;
            EXPECT_EQ(object->kind, kind);
            EXPECT_EQ(keep, row->keep);
            EXPECT_EQ(front, row->front);
            EXPECT_EQ(pad, row->pad);
            if (row->type >= 0) {
                EXPECT_EQ(static_cast<Pickup*>(object)->type, row->type);
            }
            // Codes 38 and 43 make the same kind and differ only in padOrder, 0 against 1.
            if (code == 38 || code == 43) {
                EXPECT_EQ(static_cast<Telematic*>(object)->padOrder, code == 43 ? 1 : 0);
            }
            if (code == 70 || code == 100) {
                EXPECT_EQ(object->cell.x, 3);
            }
            // A coin is counted when its object is made, not when it is collected, so only code 57
            // raises the total.
            EXPECT_EQ(world->coinsTotal, coinsBefore + (code == 57 ? 1 : 0));
            delete object;
        }
    }
}

// The pickups sit at (0, 0) and (0, 1), with centres at y 20 and 60. The upper one is visited
// first and ends up second, and both stand ahead of the robot and the goal.
TEST_F(ObjectsTest, FrontGroupStandsFirstInReverseVisitingOrder) {
    auto world = WorldOf({"p.", "p."}, 1);
    world->PositionPlayers(true);
    ASSERT_EQ(world->objects.mCount, 4);
    EXPECT_EQ(static_cast<Player*>(world->objects[0])->position.y, 60.0f);
    EXPECT_EQ(static_cast<Player*>(world->objects[1])->position.y, 20.0f);
    EXPECT_EQ(world->objects[2], world->robot);
    EXPECT_EQ(world->objects[3], world->nubbo);
    EXPECT_FALSE(gNoFixing);
}

// These cells keep their code after the first pass, so a second pass meets them again and must not
// add another object. The exception is kKindMonsterEnergy under physics 1, where two are expected;
// physics 2 gives one.
TEST_F(ObjectsTest, SecondPassDoesNotDoubleOwnedBlocks) {
    struct Case {
        const char* picture;
        int kind;
        int physics;
        int want;
    } cases[] = {
        {"H.", kKindTelematic, 1, 1},     {"S.", kKindTelematicSlot, 1, 1}, {"G.", kKindGunTarget, 1, 1},
        {"E.", kKindMonsterEnergy, 1, 2}, {"E.", kKindMonsterEnergy, 2, 1}, {"H.", kKindTelematic, 2, 1},
    };
    for (const Case& c : cases) {
        auto world = WorldOf({c.picture}, c.physics);
        world->PositionPlayers(true);
        world->PositionPlayers(true);
        EXPECT_EQ(CountKind(*world, c.kind), c.want) << c.picture << " physics " << c.physics;
        EXPECT_EQ(world->GetGrid(0, 0), static_cast<int>(level_fixtures::CellOf(c.picture[0])));
    }
}

// Code 47 only stays in place, and 49 stays while adding its one cell to virusDoors. Code 105 is a
// pickup under physics 2, which adds a third object and clears the cell to 0; under physics 1 it
// is left alone.
TEST_F(ObjectsTest, CodesWithoutObjects) {
    for (int physics : {1, 2}) {
        auto world = WorldOf({"..."}, physics);
        *world->GetGridPtr(0, 0) = 47;
        *world->GetGridPtr(1, 0) = 49;
        *world->GetGridPtr(2, 0) = 105;
        world->PositionPlayers(true);
        EXPECT_EQ(world->objects.mCount, physics == 1 ? 2 : 3);
        EXPECT_EQ(world->GetGrid(0, 0), 47);
        EXPECT_EQ(world->GetGrid(1, 0), 49);
        EXPECT_TRUE(world->virusDoors.ContainsPoint(1.5f, 0.5f));
        EXPECT_EQ(world->virusDoors.GetArea(), 1.0f);
        EXPECT_EQ(world->GetGrid(2, 0), physics == 1 ? 105 : 0);
    }
}

TEST_F(ObjectsTest, GooColumnsGetBubblers) {
    struct Made {
        KespPoint at;
        int direction;
        KespRect area;
    };
    // The replacement has to convert to a plain function pointer, so the lambda cannot capture; a
    // static vector is reachable without capturing. It outlives each case and is therefore cleared
    // at the start of the loop.
    static std::vector<Made> made;
    gNewBubbler = [](KespPoint at, int, int direction, const KespRect& area) -> Processor* {
        made.push_back({at, direction, area});
        return new Processor();
    };
    struct Case {
        int paint;
        bool topGoo;  // a goo cell in row 0 above a gap: the area starts there
        // -1 means that no bubbler is expected, and the other columns are then not read.
        int wantDirection;
        float wantY;
        float wantH;
    } cases[] = {
        {200, false, 0, 120.0f, 100.0f}, {250, false, 1, 120.0f, 100.0f}, {300, false, -1, 0.0f, 0.0f},
        {187, false, -1, 0.0f, 0.0f},    {234, true, 0, 0.0f, 220.0f},
    };
    for (const Case& c : cases) {
        made.clear();
        auto world = WorldOf({"...", "...", "...", "...", "...", "...", "..."}, 1);
        // The cell code sits in the low 7 bits and the paint number above it. Rows 3 to 5 form one
        // goo column.
        for (int y = 3; y <= 5; ++y) *world->GetGridPtr(2, y) = 2u | (static_cast<uint32_t>(c.paint) << 7);
        if (c.topGoo) *world->GetGridPtr(2, 0) = 2u;
        world->PositionPlayers(true);
        SCOPED_TRACE(c.paint);
        if (c.wantDirection < 0) {
            EXPECT_TRUE(made.empty());
            continue;
        }
        // The lone goo cell of row 0 has no bubbling paint.
        ASSERT_EQ(made.size(), 1u);
        const Made& m = made.back();
        // One bubbler serves the whole column and stands at the centre of its lowest cell: x = 2 *
        // 40 + 20 = 100, y = 5 * 40 + 20 = 220. Its area reaches from the top of the goo at 3 * 40
        // = 120 down to that point, a height of 100. With goo in row 0 it starts at 0 and is 220
        // high.
        EXPECT_EQ(m.direction, c.wantDirection);
        EXPECT_EQ(m.at.x, 100.0f);
        EXPECT_EQ(m.at.y, 220.0f);
        EXPECT_EQ(m.area.x, 80.0f);
        EXPECT_EQ(m.area.y, c.wantY);
        EXPECT_EQ(m.area.w, 40.0f);
        EXPECT_EQ(m.area.h, c.wantH);
        EXPECT_EQ(world->GetSuperGrid(0, 0)->mCount, static_cast<int>(made.size()));
    }
}

TEST_F(ObjectsTest, CellMarks) {
    for (int physics : {1, 2}) {
        auto world = WorldOf({"6>", "6_"}, physics);
        world->PositionPlayers(true);
        uint32_t top = *world->GetGridPtr(0, 0);
        uint32_t below = *world->GetGridPtr(0, 1);
        EXPECT_NE(top & kCellActive, 0u);
        // The six bits from bit 17 hold the column-top mark. For a column starting in row 0 it is
        // set only from physics 2 on, while the active flag is set in both.
        EXPECT_EQ((top >> 17) & 0x3Fu, physics >= 2 ? 1u : 0u) << physics;
        EXPECT_NE(below & kCellActive, 0u);
        EXPECT_EQ((below >> 17) & 0x3Fu, 0u);
        EXPECT_NE(*world->GetGridPtr(1, 0) & kCellActive, 0u);
        EXPECT_NE(*world->GetGridPtr(1, 1) & kCellActive, 0u);
    }
    // The top of a column below other cells is marked in every version.
    auto world = WorldOf({".", "6", "6"}, 1);
    world->PositionPlayers(true);
    EXPECT_EQ((*world->GetGridPtr(0, 1) >> 17) & 0x3Fu, 1u);
    EXPECT_EQ((*world->GetGridPtr(0, 2) >> 17) & 0x3Fu, 0u);
}

// The objects go in as telepad, robot, goal, lever and come out as lever, robot, goal, telepad, so
// the sorting does not depend on there being cells to walk.
TEST_F(ObjectsTest, EmptyGridStillOrdersRobotGoalAndPads) {
    auto world = NewWorld(1);
    world->InitializeGrid(0, 0);
    Telepad* pad = new Telepad();
    world->objects.Add(pad);
    world->robot = new Robot();
    world->objects.Add(world->robot);
    world->nubbo = new Nubbo();
    world->objects.Add(world->nubbo);
    Lever* lever = new Lever();
    world->objects.Add(lever);
    world->PositionPlayers(true);
    EXPECT_EQ(Kinds(*world), (std::vector<std::string>{"o 23", "o 1", "o 3", "o 16"}));
}

// A telepad already in the list stays ahead of those made from cells, even when it was inserted at
// the very front. The new ones follow in visiting order, column by column, unlike the reversed
// front group.
TEST_F(ObjectsTest, TelepadsStandLastInWalkOrder) {
    auto world = WorldOf({".T", "T."}, 1);
    Telepad* early = new Telepad();
    early->position = KespPoint(999.0f, 0.0f);
    world->objects.Insert(early, 0);
    world->PositionPlayers(true);
    ASSERT_EQ(world->objects.mCount, 5);
    EXPECT_EQ(world->objects[0], world->robot);
    EXPECT_EQ(world->objects[1], world->nubbo);
    EXPECT_EQ(world->objects[2], early);
    EXPECT_EQ(static_cast<Player*>(world->objects[3])->position.y, 60.0f);  // (0, 1) is visited first
    EXPECT_EQ(static_cast<Player*>(world->objects[4])->position.x, 60.0f);
}

TEST_F(ObjectsTest, BlocksDoorsAndMapMemory) {
    auto world = WorldOf({"DDBK", "p$.H"}, 1);
    *world->GetMapPtr(0, 1) = 9;
    world->PositionPlayers(true);
    EXPECT_EQ(world->computerDoors.GetArea(), 2.0f);
    EXPECT_TRUE(world->computerDoors.ContainsPoint(1.5f, 0.5f));
    ASSERT_EQ(world->bossBlocks.mCount, 1);
    EXPECT_EQ(world->bossBlocks[0]->x, 2);
    ASSERT_EQ(world->coinBlocks.mCount, 1);
    EXPECT_EQ(world->coinBlocks[0]->x, 3);
    // The map value set to 9 above belongs to the cell of the pickup and is reset when the object
    // is made.
    EXPECT_EQ(*world->GetMapPtr(0, 1), 0);
    EXPECT_EQ(world->coinsTotal, 1);
    // The telematic's cell keeps its code, whereas a pickup's cell is emptied.
    EXPECT_EQ(world->GetGrid(3, 1), 38);

    // Without making objects the cells stay and only the lists and marks
    // are built.
    auto plain = WorldOf({"DDBK", "p$>H"}, 1);
    plain->PositionPlayers(false);
    EXPECT_EQ(plain->objects.mCount, 2);
    EXPECT_EQ(plain->GetGrid(0, 1), 4);
    EXPECT_EQ(plain->bossBlocks.mCount, 1);
    EXPECT_EQ(plain->coinBlocks.mCount, 1);
    EXPECT_EQ(plain->coinsTotal, 0);
    EXPECT_NE(*plain->GetGridPtr(2, 1) & kCellActive, 0u);
    EXPECT_EQ(plain->computerDoors.GetArea(), 2.0f);
}

TEST_F(ObjectsTest, LookupsByPlace) {
    auto world = WorldOf({"...", "..."}, 1);
    Telematic* hub = new Telematic();
    hub->position = KespPoint(100.0f, 60.0f);  // cell (2, 1)
    world->objects.Add(hub);
    // Never added to the world, so the lookup at its cell (0, 0) must find nothing, and the test
    // deletes it itself.
    Telematic* loose = new Telematic();
    loose->position = KespPoint(20.0f, 20.0f);
    EXPECT_EQ(world->GetTelematic(IPoint(2, 1)), hub);
    EXPECT_EQ(world->GetTelematic(IPoint(0, 0)), nullptr);
    EXPECT_EQ(world->GetTelematic(IPoint(1, 1)), nullptr);
    delete loose;

    // The match allows a difference of up to 2 units, inclusive, on either axis: 102 against 100
    // still counts and 102.01 does not. The kind has to agree as well, so a telepad query at the
    // exact spot fails.
    EXPECT_TRUE(world->IsPlayerAlreadyHere(kKindTelematic, KespPoint(102.0f, 60.0f)));
    EXPECT_TRUE(world->IsPlayerAlreadyHere(kKindTelematic, KespPoint(100.0f, 58.0f)));
    EXPECT_FALSE(world->IsPlayerAlreadyHere(kKindTelematic, KespPoint(102.01f, 60.0f)));
    EXPECT_FALSE(world->IsPlayerAlreadyHere(kKindTelepad, KespPoint(100.0f, 60.0f)));
}

}  // namespace
