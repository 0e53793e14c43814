// Level scripts run on small physics-2 worlds: what each command does to the
// cells, the side lists and the objects, the end-of-tick promotion of set
// blocks into objects, and the queue's place in the tick.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/entities/coin.h"
#include "game/entities/computer.h"
#include "game/entities/crate.h"
#include "game/entities/crate_button.h"
#include "game/entities/gun_target.h"
#include "game/world/script.h"
#include "game/world/script_paint.h"
#include "tests/support/world_text.h"

using test_world::MakeWorld;

namespace {

// Runs compiled scripts on grids of a few cells and compares the cell words, key layer, side lists
// and objects that result. Many tests go through Run, which queues a source under key 7 and drains
// the queue; draining also promotes the blocks that the scripts set. Tests about timing call
// Activate and Update instead, because the order inside a tick is what they check, and tests of
// the helpers call the World methods directly. Worlds are drawn as rows of characters, and the
// fixture's recording services stand in for the game's while a test runs.
constexpr uint32_t kPaintedBit = 0x800000u;
// The tests read a cell word as follows: the low seven bits are the block code, the nine bits from
// bit 7 the paint index, bit 17 the mark of a pad column's top, and bit 23 the painted flag.
constexpr uint32_t kPadTop = 1u << 17;

// Recording services that also record the word filter's calls and mark the
// texts it returns.
class ScriptServices : public test_world::RecordingServices {
public:
    // Grows in step with filterFlags, one entry for each call.
    std::vector<std::string> filtered;
    std::vector<bool> filterFlags;
    String PFilter(Font&, const String& text, bool flag) override {
        filtered.push_back(text.c());
        filterFlags.push_back(flag);
        // The brackets let a test tell the filter's result from the text that went in.
        return String(("[" + std::string(text.c()) + "]").c_str());
    }
};

class ScriptRunTest : public ::testing::Test {
protected:
    // A script entry of key 7 with the source; it must compile.
    void AddScript(World& world, const std::string& source, int key = 7) {
        World::Entity entry;
        entry.key = static_cast<uint8_t>(key);
        entry.source = source;
        entry.program = std::make_shared<Script::Program>(Script::Compile(source));
        // A failed ASSERT leaves only this helper. The entry is then not added, and the calling
        // test runs on without the script.
        ASSERT_TRUE(entry.program->ok) << source << ": " << entry.program->errorText;
        world.scripts.push_back(entry);
    }
    // Queues the key's scripts and runs the queue as the tick does.
    void Run(World& world, const std::string& source) {
        // Scripts of an earlier Run share key 7 and would run again beside the new one.
        world.scripts.clear();
        AddScript(world, source);
        // Matches the default key of AddScript.
        world.ScriptsFor(7);
        world.RunScriptsDue();
    }
    template <class T>
    T* Place(World& world, int x, int y, bool parked = false) {
        T* object = new T();
        // Nothing spawns the object here, so its position, cell and live flag are set by hand.
        // Counters such as coinsTotal are not touched either; tests that need them set them.
        object->position = world.GridToWorld(x, y);
        object->cell = IPoint(x, y);
        object->live = true;
        if (parked)
            world.parked.Add(object);
        else
            world.objects.Add(object);
        return object;
    }
    static uint32_t Word(World& world, int x, int y) { return *world.GetGridPtr(x, y); }
    // A paint index is (style - 1) * 47 + shape, so the remainder is the shape and the quotient
    // the style counted from 0. Index 111 is 2 * 47 + 17: style 3, shape 17.
    static int Shape(World& world, int x, int y) { return static_cast<int>((Word(world, x, y) >> 7) & 0x1FF) % 47; }
    static int PaintIndex(World& world, int x, int y) { return static_cast<int>((Word(world, x, y) >> 7) & 0x1FF); }
    // Cells lie row by row: on a grid 5 wide, (2,1) is index 7.
    static size_t Index(World& world, int x, int y) {
        return static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(world.gridWidth);
    }
    // The live objects of a kind in objects and parked.
    static std::vector<Player*> Live(World& world, int kind) {
        std::vector<Player*> out;
        for (int i = 0; i < world.objects.mCount; ++i) {
            // The cast drops entries of objects that are not Players, and killed ones are filtered
            // out because they can still be in the list.
            Player* p = dynamic_cast<Player*>(world.objects[i]);
            if (p && !p->IsKilled() && p->kind == kind) out.push_back(p);
        }
        for (int i = 0; i < world.parked.mCount; ++i) {
            Player* p = world.parked[i];
            if (p && !p->IsKilled() && p->kind == kind) out.push_back(p);
        }
        return out;
    }
    static bool InArea(const RectComplex& area, int x, int y) {
        // The centre of the cell is tested, so a point on the border between two cells cannot blur
        // the answer.
        return area.ContainsPoint(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    }
    static int Entries(const PointerList<IPoint*>& list, int x, int y) {
        int n = 0;
        // Null entries are passed over. The count, rather than a yes or no, lets tests find cells
        // listed twice.
        for (int i = 0; i < list.mCount; ++i) n += list[i] && list[i]->x == x && list[i]->y == y;
        return n;
    }

    ScriptServices fake;
    // Declared after fake because it takes its address. Members are destroyed in reverse order, so
    // the scope ends while fake still exists.
    ScopedGameServices scoped{&fake};
};

// ---- base_block ----

TEST_F(ScriptRunTest, BaseBlockOverACoinRemovesItAndLowersTheTotal) {
    auto world = MakeWorld({"R....", ".....", "....."});
    Coin* coin = Place<Coin>(*world, 2, 1);
    Coin* other = Place<Coin>(*world, 3, 1);
    // Place does not count coins, so the total is set to match the two placed above.
    world->coinsTotal = 2;
    Run(*world, "base_block(1, @(2,1))");
    EXPECT_TRUE(coin->IsKilled());
    EXPECT_FALSE(other->IsKilled());
    EXPECT_EQ(world->coinsTotal, 1);
    EXPECT_EQ(world->GetGrid(2, 1), 1);
    // The wall turns into no object, yet its entry must still leave the list.
    EXPECT_TRUE(world->scriptBlocks.empty());
    // The total never goes below zero.
    world->coinsTotal = 0;
    Run(*world, "base_block(1, @(3,1))");
    EXPECT_TRUE(other->IsKilled());
    EXPECT_EQ(world->coinsTotal, 0);
}

TEST_F(ScriptRunTest, BaseBlockSparesTelepadsAndTeleporterBlocks) {
    auto world = MakeWorld({"R.T..", ".HS..", "....."});
    *world->GetGridPtr(3, 1) = 43;
    Player* pad = Live(*world, kKindTelepad).at(0);
    // The region covers the two upper rows. The telepad's cell and codes 38, 39 and 43 keep what
    // they had, while ordinary cells such as (1,0) and (4,1) become walls.
    Run(*world, "base_block(1, @(0,0)..@(4,1))");
    EXPECT_FALSE(pad->IsKilled());
    EXPECT_EQ(world->GetGrid(2, 0), 0);  // the telepad's cell
    EXPECT_EQ(world->GetGrid(1, 1), 38);
    EXPECT_EQ(world->GetGrid(2, 1), 39);
    EXPECT_EQ(world->GetGrid(3, 1), 43);
    EXPECT_EQ(world->GetGrid(4, 1), 1);
    EXPECT_EQ(world->GetGrid(1, 0), 1);
    // The objects that belong to the two teleporter cells must survive along with the codes.
    EXPECT_EQ(Live(*world, kKindTelematic).size(), 1u);
    EXPECT_EQ(Live(*world, kKindTelematicSlot).size(), 1u);
}

TEST_F(ScriptRunTest, BaseBlockTwiceMakesOneObject) {
    struct Case {
        int code;
        int kind;
    };
    for (Case c : {Case{31, kKindComputer}, Case{101, kKindCrateButton}}) {
        auto world = MakeWorld({"R....", ".....", "....."});
        std::string line = "base_block(" + std::to_string(c.code) + ", @(2,1))\n";
        // Both lines run before promotion, so the cell is set twice but holds only one block when
        // objects are made.
        Run(*world, line + line);
        std::vector<Player*> made = Live(*world, c.kind);
        ASSERT_EQ(made.size(), 1u) << c.code;
        EXPECT_EQ(made[0]->position, world->GridToWorld(2, 1)) << c.code;
        EXPECT_EQ(world->GetGrid(2, 1), 0) << c.code;  // the block was lifted
        // Promotion adds the new object at the end of the list.
        EXPECT_EQ(world->objects[world->objects.mCount - 1], made[0]) << c.code;
        // Run again in a later tick: the object is replaced, not doubled.
        Run(*world, line);
        std::vector<Player*> again = Live(*world, c.kind);
        ASSERT_EQ(again.size(), 1u) << c.code;
        EXPECT_NE(again[0], made[0]) << c.code;
        // The old object is read after its removal, so Run must only mark it as killed and not
        // free it.
        EXPECT_TRUE(made[0]->IsKilled()) << c.code;
    }
}

TEST_F(ScriptRunTest, CrateBlockBecomesACrateOnlyAfterTheScripts) {
    auto world = MakeWorld({"R....", ".....", "....."});
    Script::Program program = Script::Compile("base_block(100, @(3,1))");
    // Called directly, without the queue, so the test can look at the world between running the
    // script and promoting its blocks.
    world->RunScript(program);
    EXPECT_EQ(world->GetGrid(3, 1), 100);
    EXPECT_TRUE(world->crates.empty());
    // Set blocks are remembered by cell index: 3 + 1 * 5 = 8.
    EXPECT_EQ(world->scriptBlocks, std::vector<int32_t>{static_cast<int32_t>(Index(*world, 3, 1))});
    world->PromoteScriptBlocks();
    ASSERT_EQ(world->crates.size(), 1u);
    EXPECT_EQ(world->crates[0]->position, world->GridToWorld(3, 1));
    EXPECT_EQ(world->crates[0]->cell, IPoint(3, 1));
    EXPECT_EQ(world->GetGrid(3, 1), 0);
    EXPECT_TRUE(world->scriptBlocks.empty());
}

TEST_F(ScriptRunTest, ALaterBlockOfTheSameTickWins) {
    auto world = MakeWorld({"R....", ".....", "....."});
    // Two scripts of two keys activated in the same tick.
    AddScript(*world, "base_block(100, @(3,1))", 7);
    AddScript(*world, "base_block(1, @(3,1))", 8);
    world->Activate(7, IPoint(0, 0));
    world->Activate(8, IPoint(0, 0));
    // The queue holds positions in world->scripts, in the order of activation.
    EXPECT_EQ(world->scriptsDue, (std::vector<int32_t>{0, 1}));
    // Both scripts run before promotion. The first notes cell (3,1) for code 100, the second
    // overwrites the cell with 1, and promotion then finds a wall and makes no crate.
    world->Update();
    EXPECT_TRUE(world->crates.empty());
    EXPECT_EQ(world->GetGrid(3, 1), 1);
    EXPECT_TRUE(world->scriptsDue.empty());
    EXPECT_TRUE(world->scriptBlocks.empty());
}

// ---- clipping ----

TEST_F(ScriptRunTest, RegionsOffTheGridDoNothing) {
    // The grid is 5 by 3, so x = 5 and y = 3 are the first values outside. The list has regions
    // just past an edge as well as ones far away.
    const char* const sources[] = {
        "base_block(1, @(-5,-5)..@(-1,-1))",
        "erase(@(-5,-5)..@(-1,-1))",
        "paint(1, @(-5,-5)..@(-1,-1))",
        "paint_tile(1, 3, @(5,0)..@(9,2))",
        "key(5, @(0,3)..@(4,9))",
        "base_block(1, @(100000,0))",
        "erase(@(-100000,-100000))",
        "robot(@(-1,1))",
        "quorlet(@(5,1))",
        "robot(@(2,3))",
    };
    for (const char* source : sources) {
        auto world = MakeWorld({"R#.#N", "#####", "..~.."});
        *world->GetGridPtr(1, 0) |= kPaintedBit | (3u << 7);
        std::vector<uint32_t> before(world->cells, world->cells + 15);
        KespPoint robotAt = world->robot->position;
        KespPoint goalAt = world->nubbo->position;
        Run(*world, source);
        EXPECT_EQ(std::vector<uint32_t>(world->cells, world->cells + 15), before) << source;
        // A key command that hits no cell must not even create the layer.
        EXPECT_TRUE(world->keyLayer.empty()) << source;
        EXPECT_EQ(world->robot->position, robotAt) << source;
        EXPECT_EQ(world->nubbo->position, goalAt) << source;
        // The robot and the goal, and nothing added.
        EXPECT_EQ(world->objects.mCount, 2) << source;
    }
}

TEST_F(ScriptRunTest, RegionsPartlyOffTheGridActInside) {
    auto world = MakeWorld({"R....", ".....", "....."});
    // The region is clipped to columns 0 to 1 and rows 1 to 2, which leaves four cells.
    Run(*world, "base_block(3, @(-10,1)..@(1,30))");
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(world->GetGrid(x, y), (x <= 1 && y >= 1) ? 3 : 0) << x << "," << y;
        }
}

// ---- erase ----

TEST_F(ScriptRunTest, EraseRemovesObjectsButNotTeleporters) {
    auto world = MakeWorld({"RE.C.", "..T..", "....."});
    Player* guy = Live(*world, kKindRedGuy).at(0);
    Player* pad = Live(*world, kKindTelepad).at(0);
    Crate* crate = world->crates.at(0);
    Crate* otherCrate = new Crate();
    otherCrate->position = world->GridToWorld(4, 2);
    // Added to objects but not to crates. Finding it in crates below means that erase works that
    // list out again from the objects.
    world->objects.Add(otherCrate);
    // The robot's push must not go on naming a crate that the script has removed.
    world->robot->pushedCrate = crate;
    Run(*world, "erase(@(0,0)..@(3,1))");
    EXPECT_TRUE(guy->IsKilled());
    EXPECT_TRUE(crate->IsKilled());
    EXPECT_FALSE(pad->IsKilled());
    // The robot stands inside the region at (0,0) and is spared.
    EXPECT_FALSE(world->robot->IsKilled());
    EXPECT_EQ(world->crates, std::vector<Crate*>{otherCrate});
    EXPECT_EQ(world->robot->pushedCrate, nullptr);
}

// Counterpart of the test above: only a push of the erased crate itself ends.
TEST_F(ScriptRunTest, EraseKeepsAPushOfAnotherCrate) {
    auto world = MakeWorld({"R..CC", ".....", "....."});
    Crate* first = world->crates.at(0);
    Crate* second = world->crates.at(1);
    world->robot->pushedCrate = second;
    Run(*world, "erase(@(3,0))");
    EXPECT_TRUE(first->IsKilled());
    EXPECT_EQ(world->robot->pushedCrate, second);
}

TEST_F(ScriptRunTest, EraseClearsAGateAndItsKey) {
    auto world = MakeWorld({"R....", "..r..", "..s.."});
    world->keyLayer.assign(15, 0);
    world->keyLayer[Index(*world, 2, 1)] = 4;
    world->keyLayer[Index(*world, 2, 2)] = 4;
    *world->GetGridPtr(2, 1) |= kPaintedBit | (10u << 7) | kCellActive;
    Run(*world, "erase(@(2,1))");
    EXPECT_EQ(Word(*world, 2, 1), 0u);
    EXPECT_EQ(world->keyLayer[Index(*world, 2, 1)], 0);
    // The cell below lies outside the region and keeps its code and its key.
    EXPECT_EQ(world->GetGrid(2, 2), 15);
    EXPECT_EQ(world->keyLayer[Index(*world, 2, 2)], 4);
}

TEST_F(ScriptRunTest, ErasedCellsTakeTheirEdgeFromThePaintBeside) {
    auto world = MakeWorld({"R....", "###..", "###.."});
    Run(*world, "paint(1, @(0,1)..@(2,2))");
    // The 3 x 2 block: top row N-less shapes, joined on every side inside.
    EXPECT_EQ(Shape(*world, 1, 1), 21);  // E S W with both lower corners
    Run(*world, "erase(@(2,1))");
    EXPECT_EQ(Word(*world, 2, 1), 0u);
    // (1, 1) lost its east edge and the SE corner with it.
    EXPECT_EQ(Shape(*world, 1, 1), 10);  // S W, SW
    EXPECT_EQ(Shape(*world, 2, 2), 3);   // was N W NW: only W is left
    EXPECT_EQ(Shape(*world, 1, 2), 26);  // was N E W NE NW: NE goes
    EXPECT_EQ(Shape(*world, 0, 1), 9);   // not beside the erased cell
    // An index equal to its shape means style 1, since styles are stored from 0.
    EXPECT_EQ(PaintIndex(*world, 0, 1), 9);
}

// ---- paint ----

TEST_F(ScriptRunTest, PaintJoinsARowOfWalls) {
    auto world = MakeWorld({"R.....", ".####.", "......"});
    // The region takes in the empty cells at both ends, which must stay bare.
    Run(*world, "paint(1, @(0,1)..@(5,1))");
    // The left end has only an east neighbour (shape 1), the middle cells east and west (46), the
    // right end only west (3).
    EXPECT_EQ(Shape(*world, 1, 1), 1);
    EXPECT_EQ(Shape(*world, 2, 1), 46);
    EXPECT_EQ(Shape(*world, 3, 1), 46);
    EXPECT_EQ(Shape(*world, 4, 1), 3);
    for (int x = 1; x <= 4; ++x) {
        EXPECT_EQ(PaintIndex(*world, x, 1) / 47, 0) << x;
        EXPECT_EQ(Word(*world, x, 1) & 0x7Fu, 1u) << x;
        EXPECT_NE(Word(*world, x, 1) & kPaintedBit, 0u) << x;
        EXPECT_EQ(Word(*world, x, 1) >> 24, 0u) << x;  // scripts set bit 23 only
    }
    EXPECT_EQ(Word(*world, 0, 1), 0u);
    EXPECT_EQ(Word(*world, 5, 1), 0u);
}

TEST_F(ScriptRunTest, PaintTileSetsExactlyTheShape) {
    auto world = MakeWorld({"R.....", ".##~..", "......"});
    *world->GetGridPtr(4, 1) = 67 | kCellActive;
    Run(*world, "paint_tile(3, 17, @(0,1)..@(5,1))");
    for (int x : {1, 2, 4}) {
        // (3 - 1) * 47 + 17 = 111. Neighbours are not asked: shape 17 has north and south edges
        // although this row has none.
        EXPECT_EQ(PaintIndex(*world, x, 1), 111) << x;
    }
    // Paint is added to the word; the code and the active flag stay.
    EXPECT_EQ(Word(*world, 4, 1), 67u | kCellActive | kPaintedBit | (111u << 7));
    EXPECT_EQ(Word(*world, 3, 1), 2u);  // goo is not a wall style's
    EXPECT_EQ(Word(*world, 0, 1), 0u);
}

TEST_F(ScriptRunTest, StylesPaintTheirOwnCodes) {
    struct Case {
        int style;
        std::vector<int> painted;  // codes of the row that take the paint
    };
    // The row: wall, goo, velcro, decoration, empty.
    const Case cases[] = {
        {1, {1, 67}}, {4, {1, 67}}, {5, {2}}, {6, {2}}, {7, {1, 67}}, {9, {1, 67}}, {10, {66}},
    };
    for (const Case& c : cases) {
        auto world = MakeWorld({"R....", "#~...", "....."});
        *world->GetGridPtr(2, 1) = 66;
        *world->GetGridPtr(3, 1) = 67;
        Run(*world, "paint(" + std::to_string(c.style) + ", @(0,1)..@(4,1))");
        for (int x = 0; x < 5; ++x) {
            int code = world->GetGrid(x, 1);
            bool wanted = false;
            for (int p : c.painted) wanted = wanted || p == code;
            EXPECT_EQ((Word(*world, x, 1) & kPaintedBit) != 0, wanted) << c.style << " code " << code;
            if (wanted) {
                EXPECT_EQ(PaintIndex(*world, x, 1) / 47, c.style - 1) << c.style;
                // No two cells that take the same style lie side by side in this row, so each one
                // is alone.
                EXPECT_EQ(Shape(*world, x, 1), kPaintShapeAlone) << c.style;  // lone cells
            }
        }
    }
}

TEST_F(ScriptRunTest, PaintJoinsOnlyTheSameStyle) {
    auto world = MakeWorld({"R....", "###..", "....."});
    Run(*world, "paint(2, @(0,1))");
    Run(*world, "paint(1, @(1,1)..@(2,1))");
    EXPECT_EQ(Shape(*world, 0, 1), kPaintShapeAlone);
    // Style 2 is stored as 1, so the index is 1 * 47 + 44 = 91.
    EXPECT_EQ(PaintIndex(*world, 0, 1), 47 + kPaintShapeAlone);
    // The cell to the west is painted too, but in style 2, so only the east edge counts.
    EXPECT_EQ(Shape(*world, 1, 1), 1);
    EXPECT_EQ(Shape(*world, 2, 1), 3);
    // Repainting the first cell in style 1 joins the row and the old paint.
    Run(*world, "paint(1, @(0,1))");
    // Repainting changes the neighbour as well: (1,1) gains its west edge and goes from shape 1 to
    // 46.
    EXPECT_EQ(Shape(*world, 0, 1), 1);
    EXPECT_EQ(Shape(*world, 1, 1), 46);
}

TEST_F(ScriptRunTest, FixPaintKeepsTheBitsOfUnchangedNeighbours) {
    auto world = MakeWorld({"R...", ".##.", "...."});
    // A cell drawn with every neighbour although it has none.
    Run(*world, "paint_tile(1, 43, @(1,1))");
    // Painting the neighbour also revisits (1,1), but only for the direction in which something
    // changed.
    Run(*world, "paint(1, @(2,1))");
    // Only its east bit was looked at again: it stays all-round.
    EXPECT_EQ(Shape(*world, 1, 1), 43);
    EXPECT_EQ(Shape(*world, 2, 1), 3);
    // Erasing its east neighbour drops the east edge and both east corners.
    Run(*world, "erase(@(2,1))");
    EXPECT_EQ(Shape(*world, 1, 1), 24);  // N S W, SW NW
}

TEST_F(ScriptRunTest, FixPaintLeavesPaintPastTheLastStyle) {
    auto world = MakeWorld({"R...", ".##.", "...."});
    *world->GetGridPtr(1, 1) |= kPaintedBit | (500u << 7);
    Run(*world, "paint(1, @(2,1))");
    EXPECT_EQ(Word(*world, 1, 1), 1u | kPaintedBit | (500u << 7));
    // The unknown paint is no partner either: the new cell does not join it.
    EXPECT_EQ(Shape(*world, 2, 1), kPaintShapeAlone);
}

// ---- key ----

TEST_F(ScriptRunTest, KeyTakesADoorOutOfItsAreaAndTheKeyOpensIt) {
    for (char door : {'D', 'V'}) {
        auto world = MakeWorld({"R....", std::string("..") + door + door + ".", "....."});
        RectComplex& area = door == 'D' ? world->computerDoors : world->virusDoors;
        // The area spans both doors, x from 2 to 4 in row 1, so keying one of them has to cut the
        // area.
        area.Add(2.0f, 1.0f, 2.0f, 1.0f);
        Run(*world, "key(5, @(3,1))");
        // The layer did not exist before; the first key creates it for the whole grid.
        ASSERT_EQ(world->keyLayer.size(), 15u);
        EXPECT_EQ(world->keyLayer[Index(*world, 3, 1)], 5);
        EXPECT_FALSE(InArea(area, 3, 1)) << door;
        EXPECT_TRUE(InArea(area, 2, 1)) << door;
        // Only the keyed door opens. Its neighbour has key 0 and still belongs to the area.
        world->Activate(5, IPoint(0, 0));
        EXPECT_EQ(world->GetGrid(3, 1), 0) << door;
        EXPECT_NE(world->GetGrid(2, 1), 0) << door;
        // Keyed back to 0, a door cell returns to its area.
        *world->GetGridPtr(3, 1) = door == 'D' ? 0x20u : 0x31u;
        Run(*world, "key(0, @(3,1))");
        EXPECT_TRUE(InArea(area, 3, 1)) << door;
    }
}

TEST_F(ScriptRunTest, KeyZeroWithoutKeysMakesNoLayer) {
    auto world = MakeWorld({"R....", "..D..", "....."});
    world->computerDoors.Add(2.0f, 1.0f, 1.0f, 1.0f);
    Run(*world, "key(0, @(0,0)..@(4,2))");
    // With no layer each cell already counts as key 0, so there is nothing to store.
    EXPECT_TRUE(world->keyLayer.empty());
    EXPECT_TRUE(InArea(world->computerDoors, 2, 1));
}

TEST_F(ScriptRunTest, KeySparesTeleportersAndListsBossBlocksAndBelts) {
    auto world = MakeWorld({"RT.H.", "B>$..", "....."});
    Run(*world, "key(6, @(0,0)..@(4,1))");
    EXPECT_EQ(world->keyLayer[Index(*world, 1, 0)], 0);  // telepad
    EXPECT_EQ(world->keyLayer[Index(*world, 3, 0)], 0);  // hub
    EXPECT_EQ(world->keyLayer[Index(*world, 2, 0)], 6);
    EXPECT_EQ(world->keyLayer[Index(*world, 0, 1)], 6);
    EXPECT_EQ(Entries(world->bossBlocks, 0, 1), 0);  // a keyed boss block is no longer listed
    EXPECT_EQ(Entries(world->coinBlocks, 2, 1), 1);  // coin blocks stay listed, once
    // A keyed belt can be found through its key, and it keeps its active flag.
    ASSERT_NE(world->BeltsFor(6, false), nullptr);
    EXPECT_NE(Word(*world, 1, 1) & kCellActive, 0u);
    Run(*world, "key(0, @(0,1))");
    // Back at key 0, the boss block joins the list again, once.
    EXPECT_EQ(Entries(world->bossBlocks, 0, 1), 1);
}

// ---- activate ----

TEST_F(ScriptRunTest, ActivateQueuesAndMerges) {
    struct Case {
        const char* source;
        std::vector<std::pair<int, int>> due;  // key, ticks left
    };
    // Entries merge only when both the key and the ticks left agree. In the last row the repeat
    // merges although another key was queued in between. A call without a second argument waits
    // one tick.
    const Case cases[] = {
        {"activate(9)\nactivate(9)", {{9, 1}}},
        {"activate(9, 1)\nactivate(9, 2)", {{9, 1}, {9, 2}}},
        {"activate(9, 2)\nactivate(8, 2)\nactivate(9, 2)", {{9, 2}, {8, 2}}},
    };
    for (const Case& c : cases) {
        auto world = MakeWorld({".....", "...R.", "....."});
        Run(*world, c.source);
        ASSERT_EQ(world->keysDue.size(), c.due.size()) << c.source;
        for (size_t i = 0; i < c.due.size(); ++i) {
            EXPECT_EQ(world->keysDue[i].key, c.due[i].first) << c.source;
            EXPECT_EQ(world->keysDue[i].ticksLeft, c.due[i].second) << c.source;
            // The queued cell is the robot's, at (3,1) in this world.
            EXPECT_EQ(world->keysDue[i].cell, IPoint(3, 1)) << c.source;
        }
    }
    // No robot, and a grid without cells: the region commands do nothing.
    auto noRobot = MakeWorld({});
    Run(*noRobot, "erase(@(0,0))\nactivate(4, 30)\nbase_block(1, @(0,0))");
    EXPECT_TRUE(noRobot->scriptBlocks.empty());
    ASSERT_EQ(noRobot->keysDue.size(), 1u);
    // Activation still works without a robot and falls back to cell (0,0).
    EXPECT_EQ(noRobot->keysDue[0].cell, IPoint(0, 0));
}

TEST_F(ScriptRunTest, AnActivationOneTickLaterMergesAndFiresNextTick) {
    auto world = MakeWorld({"R....", ".....", "....."});
    AddScript(*world, "activate(9, 2)", 7);
    AddScript(*world, "activate(9, 1)", 8);
    AddScript(*world, "base_block(1, @(4,2))", 9);
    world->Activate(7, IPoint(0, 0));
    world->Update();
    ASSERT_EQ(world->keysDue.size(), 1u);
    // Still 2 after the tick that queued it, because waiting keys are counted down before the
    // scripts run.
    EXPECT_EQ(world->keysDue[0].ticksLeft, 2);
    world->Activate(8, IPoint(0, 0));
    // This tick first counts the waiting entry from 2 to 1. Script 8 then asks for key 9 in 1
    // tick, which now equals that entry, so nothing is added.
    world->Update();
    ASSERT_EQ(world->keysDue.size(), 1u);  // merged into the first
    EXPECT_EQ(world->keysDue[0].ticksLeft, 1);
    EXPECT_EQ(world->GetGrid(4, 2), 0);
    // The count reaches 0, key 9 fires, and its script still runs in this same tick.
    world->Update();
    EXPECT_TRUE(world->keysDue.empty());
    EXPECT_EQ(world->GetGrid(4, 2), 1);
}

TEST_F(ScriptRunTest, AScriptNeverActivatesAKeyInItsOwnTick) {
    auto world = MakeWorld({"R....", ".....", "....."});
    AddScript(*world, "activate(9)", 7);
    AddScript(*world, "base_block(1, @(4,2))", 9);
    world->Activate(7, IPoint(0, 0));
    world->Update();
    // Script 9 must wait even though its key was asked for with the shortest delay. Without that,
    // scripts that activate each other could go round within one tick.
    EXPECT_EQ(world->GetGrid(4, 2), 0);
    EXPECT_EQ(world->keysDue.size(), 1u);
    world->Update();
    EXPECT_EQ(world->GetGrid(4, 2), 1);
}

// ---- print ----

TEST_F(ScriptRunTest, PrintShowsTheFilteredTextAndPlaysTheRadio) {
    auto world = MakeWorld({"R....", "....."});
    // The percent signs check that the text is carried as plain data and never used as a format
    // string.
    Run(*world, "print(\"50% off %s%n \\\"now\\\"\")");
    ASSERT_EQ(fake.filtered, std::vector<std::string>{"50% off %s%n \"now\""});
    EXPECT_EQ(fake.filterFlags, std::vector<bool>{false});
    // The brackets show that the filter's result is displayed, not the text from the script.
    EXPECT_STREQ(world->messageTitle.c(), "[50% off %s%n \"now\"]");
    EXPECT_STREQ(world->messageText.c(), "");
    EXPECT_EQ(world->messageTime, 27.0f);
    EXPECT_EQ(fake.Count("sound sounds://radio 1.000000 1.000000"), 1);
}

TEST_F(ScriptRunTest, AnEmptyPrintShowsAndPlaysNothing) {
    auto world = MakeWorld({"R....", "....."});
    world->messageTitle = "before";
    Run(*world, "print(\"\")");
    EXPECT_TRUE(fake.filtered.empty());
    EXPECT_STREQ(world->messageTitle.c(), "before");
    EXPECT_EQ(world->messageTime, 0.0f);
    // The log stays empty, so the radio sound is skipped as well.
    EXPECT_TRUE(fake.log.empty());
}

// ---- robot and quorlet ----

TEST_F(ScriptRunTest, RobotIntoAWallIsLiftedWithItsSpeedsKept) {
    auto world = MakeWorld({"R....", ".....", ".....", "..#..", "....."});
    Robot* robot = world->robot;
    // The box is set by hand: 30 by 30 units around the position, which decides how far the robot
    // has to be lifted.
    robot->box = KespRect(-15.0f, -15.0f, 30.0f, 30.0f);
    robot->vy = 7.5f;
    robot->health = 2;
    Run(*world, "robot(@(2,3))");
    // Cells are 40 units wide, so the centre of column 2 is 2 * 40 + 20 = 100. The centre of row 3
    // would be y = 140, and the robot must end above it.
    EXPECT_EQ(robot->position.x, 100.0f);
    EXPECT_LT(robot->position.y, 140.0f);
    // Moving the robot changes only its place; speed and health come through untouched.
    EXPECT_EQ(robot->vy, 7.5f);
    EXPECT_EQ(robot->health, 2);
    // Lifted just clear: one unit lower its box (and the unit below) would hit the wall.
    KespRect box = robot->WorldBox();
    EXPECT_FALSE(world->Collide(KespRect(box.x, box.y, box.w, box.h + 1.0f)));
    EXPECT_TRUE(world->Collide(KespRect(box.x, box.y + 1.0f, box.w, box.h + 1.0f)));
    // Into a free cell it stands at the centre.
    Run(*world, "robot(@(4,1))");
    EXPECT_EQ(robot->position, world->GridToWorld(4, 1));
}

TEST_F(ScriptRunTest, QuorletMovesTheGoal) {
    auto world = MakeWorld({"R...N", ".....", "....."});
    Run(*world, "quorlet(@(1,2))");
    EXPECT_EQ(world->nubbo->position, world->GridToWorld(1, 2));
    auto noGoal = MakeWorld({"R....", "....."});
    Run(*noGoal, "quorlet(@(1,1))");  // nothing to move, nothing fails
    // The robot is still at its start, so the command did not move it in place of the goal.
    EXPECT_EQ(noGoal->robot->position, noGoal->GridToWorld(0, 0));
}

// ---- the queue ----

TEST_F(ScriptRunTest, ScriptsForQueuesEveryScriptOfTheKeyInOrder) {
    auto world = MakeWorld({"R....", "....."});
    AddScript(*world, "base_block(1, @(1,1))", 7);
    World::Entity song;
    song.key = 7;
    song.song = 2;
    world->scripts.push_back(song);  // no program: not queued
    World::Entity failed;
    failed.key = 7;
    // The first line alone would compile. As the program failed as a whole, cell (2,1) must stay
    // empty.
    failed.source = "base_block(1, @(2,1))\nbogus";
    failed.program = std::make_shared<Script::Program>(Script::Compile(failed.source));
    ASSERT_FALSE(failed.program->ok);
    world->scripts.push_back(failed);
    AddScript(*world, "base_block(1, @(3,1))", 8);
    AddScript(*world, "base_block(1, @(4,1))", 7);
    world->ScriptsFor(7);
    // The failed script at index 2 is queued like the others and is passed over only when the
    // queue runs. The song at 1 has no program, and the entry at 3 has another key.
    EXPECT_EQ(world->scriptsDue, (std::vector<int32_t>{0, 2, 4}));
    // Indices are checked when the queue runs, since the list of scripts may have changed after
    // they were queued.
    world->scriptsDue.push_back(99);  // no longer names an entry
    world->scriptsDue.push_back(-1);
    world->RunScriptsDue();
    EXPECT_TRUE(world->scriptsDue.empty());
    EXPECT_EQ(world->GetGrid(1, 1), 1);
    EXPECT_EQ(world->GetGrid(2, 1), 0);  // the failed script is skipped
    EXPECT_EQ(world->GetGrid(3, 1), 0);
    EXPECT_EQ(world->GetGrid(4, 1), 1);
}

TEST_F(ScriptRunTest, ActivatedScriptsRunAfterTheObjectsInPhysicsTwoOnly) {
    for (int physics : {1, 2}) {
        auto world = MakeWorld({"R....", "....."}, physics);
        AddScript(*world, "base_block(1, @(4,1))", 7);
        world->Activate(7, IPoint(0, 0));
        EXPECT_EQ(world->scriptsDue, std::vector<int32_t>{0});
        // Activate only queues; the cell changes during the tick.
        EXPECT_EQ(world->GetGrid(4, 1), 0);
        world->Update();
        if (physics == 2) {
            EXPECT_EQ(world->GetGrid(4, 1), 1);
            EXPECT_TRUE(world->scriptsDue.empty());
        } else {
            EXPECT_EQ(world->GetGrid(4, 1), 0);
            EXPECT_EQ(world->scriptsDue, std::vector<int32_t>{0});  // stays queued
        }
    }
}

// ---- the helpers ----

TEST_F(ScriptRunTest, ObjectsInListsObjectsThenParked) {
    auto world = MakeWorld({"RE...", ".E..N", "....."});
    std::vector<Player*> guys = Live(*world, kKindRedGuy);
    Player* parkedGuy = Place<RedGuy>(*world, 0, 1, true);
    Player* killed = Place<RedGuy>(*world, 1, 0);
    // The killed object stays in objects, so the search itself has to leave it out.
    killed->Kill();
    Player* outside = Place<RedGuy>(*world, 3, 2);
    // Both corners belong to the region. The robot at (0,0) and the goal at (4,1) lie inside it
    // and are still not returned.
    std::vector<Player*> found = world->ScriptObjectsIn(0, 0, 4, 1);
    EXPECT_EQ(found, (std::vector<Player*>{guys[0], guys[1], parkedGuy}));
    EXPECT_EQ(world->ScriptObjectsIn(3, 2, 3, 2), std::vector<Player*>{outside});
    // A region whose first x is greater than its last holds no cells.
    EXPECT_TRUE(world->ScriptObjectsIn(2, 0, 1, 0).empty());
}

TEST_F(ScriptRunTest, SetLayoutKeepsTheSideListsInStep) {
    auto world = MakeWorld({"R....", "..B..", "..$..", "....."});
    world->coinBlocks.Add(new IPoint(2, 2));  // listed twice
    // Overwriting the coin block must remove both entries, not just the first one found.
    world->ScriptSetLayout(2, 2, 1);
    EXPECT_EQ(Entries(world->coinBlocks, 2, 2), 0);
    // The boss block gives way to a coin block, so the cell has to leave one list and join the
    // other.
    world->ScriptSetLayout(2, 1, 0x3A);
    EXPECT_EQ(Entries(world->bossBlocks, 2, 1), 0);
    EXPECT_EQ(Entries(world->coinBlocks, 2, 1), 1);
    world->ScriptSetLayout(3, 1, 0x25);
    EXPECT_EQ(Entries(world->bossBlocks, 3, 1), 1);
    world->ScriptSetLayout(4, 1, 0x20);
    world->ScriptSetLayout(4, 2, 0x31);
    EXPECT_TRUE(InArea(world->computerDoors, 4, 1));
    EXPECT_TRUE(InArea(world->virusDoors, 4, 2));
    world->ScriptSetLayout(0, 3, 60);
    // A belt gets its active flag together with its code, although only the code was passed in.
    EXPECT_EQ(Word(*world, 0, 3), 60u | kCellActive);
    EXPECT_TRUE(world->keyedBelts.empty());  // unkeyed belts join no key
}

TEST_F(ScriptRunTest, SetLayoutMarksBouncePadColumnTops) {
    auto world = MakeWorld({"R.....", "......", "......"});
    *world->GetGridPtr(1, 1) = 61 | kCellActive | kPadTop;
    *world->GetGridPtr(1, 2) = 61 | kCellActive;
    *world->GetGridPtr(3, 0) = 0x80u | kPaintedBit | (0x3Fu << 17);  // painted, stray marks
    // Puts a pad on top of an existing column. The mark has to move up from (1,1) to the new cell,
    // so setting one cell also changes the one below it.
    world->ScriptSetLayout(1, 0, 61);
    EXPECT_EQ(Word(*world, 1, 0), 61u | kCellActive | kPadTop);  // row 0: a top
    EXPECT_EQ(Word(*world, 1, 1), 61u | kCellActive);            // no longer a top
    world->ScriptSetLayout(1, 0, 1);
    EXPECT_EQ(Word(*world, 1, 0), 1u);
    // With the wall on top, the column starts at (1,1) again. The pad at (1,2) has one above it
    // and stays unmarked.
    EXPECT_EQ(Word(*world, 1, 1), 61u | kCellActive | kPadTop);
    EXPECT_EQ(Word(*world, 1, 2), 61u | kCellActive);
    world->ScriptSetLayout(3, 0, 64);
    // Bits 17 to 22 are cleared, the paint in bits 7 to 15 and bit 23 is kept, and code 64 brings
    // its own active flag.
    EXPECT_EQ(Word(*world, 3, 0), 64u | 0x80u | kPaintedBit | kCellActive);  // paint stays
    world->ScriptSetLayout(1, 2, 1);                                         // below a pad: no mark of its own
    EXPECT_EQ(Word(*world, 1, 2), 1u);
}

TEST_F(ScriptRunTest, PromotionSkipsRepeatsAndAsksTheCurrentCode) {
    auto world = MakeWorld({"R....", ".....", "....."});
    const int32_t coinCell = static_cast<int32_t>(Index(*world, 1, 1));
    const int32_t targetCell = static_cast<int32_t>(Index(*world, 2, 1));
    const int32_t wallCell = static_cast<int32_t>(Index(*world, 3, 1));
    *world->GetGridPtr(1, 1) = 57;
    *world->GetGridPtr(2, 1) = 48;
    *world->GetGridPtr(3, 1) = 1;
    // The coin's cell is listed twice, and its second visit finds code 0 because the first lifted
    // the block. The last two entries lie outside the 15 cells and must be ignored.
    world->scriptBlocks = {coinCell, targetCell, coinCell, wallCell, 1000, -3};
    world->PromoteScriptBlocks();
    EXPECT_TRUE(world->scriptBlocks.empty());
    EXPECT_EQ(Live(*world, kKindCoin).size(), 1u);
    EXPECT_EQ(world->coinsTotal, 1);
    EXPECT_EQ(world->GetGrid(1, 1), 0);
    ASSERT_EQ(Live(*world, kKindGunTarget).size(), 1u);
    EXPECT_EQ(world->GetGrid(2, 1), 48);  // a gun target keeps its cell
    EXPECT_EQ(world->GetGrid(3, 1), 1);
    // The robot, one coin and one gun target.
    EXPECT_EQ(world->objects.mCount, 3);
}

TEST_F(ScriptRunTest, RemoveIgnoresKilledObjects) {
    auto world = MakeWorld({"R....", "....."});
    Coin* coin = Place<Coin>(*world, 2, 1);
    world->coinsTotal = 3;
    world->ScriptRemove(coin);
    // A second removal must not lower the total again: it goes from 3 to 2 and stays there.
    world->ScriptRemove(coin);
    world->ScriptRemove(nullptr);
    EXPECT_TRUE(coin->IsKilled());
    EXPECT_EQ(world->coinsTotal, 2);
}

TEST_F(ScriptRunTest, AShortKeyLayerGrowsBeforeItIsWritten) {
    auto world = MakeWorld({"R....", ".....", "....."});
    // Three entries for a grid of 15 cells, so most of the cells have no entry at all.
    world->keyLayer.assign(3, 2);
    Run(*world, "erase(@(4,2))");
    // Erasing cell 14 would store key 0, and a missing entry already counts as 0, so the layer
    // stays short.
    EXPECT_EQ(world->keyLayer.size(), 3u);
    Run(*world, "key(5, @(4,2))");
    ASSERT_EQ(world->keyLayer.size(), 15u);
    EXPECT_EQ(world->keyLayer[0], 2);
    // New entries start at 0, while the old ones keep their value 2.
    EXPECT_EQ(world->keyLayer[3], 0);
    EXPECT_EQ(world->keyLayer[14], 5);
}

TEST_F(ScriptRunTest, FixPaintTakesAnyBounds) {
    auto world = MakeWorld({"R##", "..."});
    Run(*world, "paint_tile(1, 0, @(1,0)..@(2,0))");
    // Stepping one cell beyond these bounds would overflow an int, so they have to be clipped to
    // the grid first. Of the listed cells only 1, which is (1,0), lies on the 3 by 2 grid.
    world->ScriptFixPaint(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, {-5, 1, 1000});
    EXPECT_EQ(Shape(*world, 1, 0), 1);  // changed: worked out afresh
    // Shape 0 has only its north bit. Adding west makes it N W, which is shape 7.
    EXPECT_EQ(Shape(*world, 2, 0), 7);  // keeps its N bit, gains W from the changed cell
}

// Built by hand, since the compiler would refuse these values. They show the limits that running
// keeps for itself: styles 1 to 10, shapes 0 to 46, keys up to 255, and for activate a key and a
// delay of at least 1.
TEST_F(ScriptRunTest, CommandsOutsideTheCompilersBoundsAreSkipped) {
    struct Case {
        int type, a, b;
    };
    const Case cases[] = {
        {Script::kBaseBlock, 40, 0}, {Script::kBaseBlock, 128, 0}, {Script::kBaseBlock, -1, 0},
        {Script::kPaint, 0, 0},      {Script::kPaint, 11, 0},      {Script::kPaintTile, 1, 47},
        {Script::kPaintTile, 1, -1}, {Script::kKey, 256, 0},       {Script::kKey, -1, 0},
        {Script::kActivate, 0, 1},   {Script::kActivate, 256, 1},  {Script::kActivate, 9, 0},
    };
    for (const Case& c : cases) {
        auto world = MakeWorld({"R##..", "....."});
        std::vector<uint32_t> before(world->cells, world->cells + 10);
        Script::Program program;
        program.ok = true;
        Script::Command command;
        command.type = c.type;
        command.a = c.a;
        command.b = c.b;
        // The region covers the whole 5 by 2 grid, so a command that ran by mistake would leave a
        // trace.
        command.x2 = 4;
        command.y2 = 1;
        command.single = false;
        program.commands.push_back(command);
        world->RunScript(program);
        // Promotion runs too, so a block noted by mistake would show up as an extra object.
        world->PromoteScriptBlocks();
        EXPECT_EQ(std::vector<uint32_t>(world->cells, world->cells + 10), before) << c.type << " " << c.a;
        EXPECT_TRUE(world->keyLayer.empty()) << c.type << " " << c.a;
        EXPECT_TRUE(world->keysDue.empty()) << c.type << " " << c.a;
        EXPECT_EQ(world->objects.mCount, 1) << c.type << " " << c.a;
    }
}

}  // namespace
