/*
 * Checks how teleporter hubs, slots and pads are joined through a layer of tube codes, and what
 * follows from those joins. The first tests give FollowTubes a grid size, a tube layer and a list
 * of nodes, then read back the hub index for each node and the entry side for pads. The SwitchOff
 * tests build a world, lay tubes, link the pieces by hand and only then call
 * SwitchOffBrokenTeleporters, since it judges those links. The last test checks
 * CheckTeleporterCells, which answers with an error text, or an empty one when the pieces fit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/levels/tubes.h"
#include "tests/support/world_text.h"
#include "tests/world_tubes/tube_support.h"

using test_world::MakeWorld;
using test_world::RecordingServices;
using tube_test::At;

namespace {

// A tube layer from rows: '.' 0, '1'..'9', 'a' 10, 'b' 11, 'X' 200.
std::vector<uint8_t> Tubes(const std::vector<std::string>& rows) {
    // Cells go out row by row, so the cell (x, y) lands at y * width + x as long as the rows are
    // equally long.
    std::vector<uint8_t> out;
    for (const std::string& row : rows)
        for (char c : row) {
            // Any other character, such as 'H' or 'P', ends up as 0 in the last branch, so a row
            // can show where the pieces stand without laying a tube there.
            if (c >= '0' && c <= '9')
                out.push_back(static_cast<uint8_t>(c - '0'));
            else if (c == 'a' || c == 'b')
                out.push_back(static_cast<uint8_t>(10 + c - 'a'));
            else
                out.push_back(c == 'X' ? 200 : 0);
        }
    return out;
}

// The type is 0 for a hub, 1 for a slot and 2 for a pad; a node's place in the list is the index
// that joins.hub refers to.
TubeNode Node(int x, int y, int type) {
    TubeNode n;
    n.x = x;
    n.y = y;
    n.type = static_cast<int8_t>(type);
    return n;
}

TEST(FollowTubes, OpeningsOfEveryCode) {
    // Each value is a set of bits: 1 left, 2 right, 4 up, 8 down, with y growing downwards. Code 2
    // is a level tube, 1 + 2 = 3; code 5 opens left and down, 1 + 8 = 9; code 1 opens on all four
    // sides, 15.
    const int expected[12] = {0, 15, 3, 12, 10, 9, 5, 6, 11, 7, 13, 14};
    for (int code = 0; code < 12; ++code) {
        EXPECT_EQ(TubeOpenings(code), expected[code]) << code;
    }
    for (int code : {12, 63, 64, 200, 255}) {
        EXPECT_EQ(TubeOpenings(code), 0) << code;
    }
}

TEST(FollowTubes, APadTouchingItsHubTakesTheSideOfTheHub) {
    // Hub in the middle, a pad on each side; no tube layer at all.
    std::vector<TubeNode> nodes = {Node(1, 1, 0), Node(1, 2, 2), Node(1, 0, 2), Node(2, 1, 2), Node(0, 1, 2)};
    TubeJoins joins;
    FollowTubes(3, 3, nullptr, nodes, joins);
    EXPECT_EQ(joins.hub, (std::vector<int32_t>{0, 0, 0, 0, 0}));
    // Hub above: 1; below: 0; to the left: 3; to the right: 2.
    EXPECT_EQ(joins.side, (std::vector<int32_t>{-1, 1, 0, 3, 2}));
    EXPECT_FALSE(joins.hubsTouch);
}

// The network runs from the hub through both slots to the first pad, which is entered from its
// left, side 3. It ends there, so the second pad keeps -1 although it stands right beside the
// first. Hubs and slots have no side and keep -1 too.
TEST(FollowTubes, AdjacencyAlone) {
    // Without tubes a hub reaches the pieces beside it, a slot every piece
    // beside it, a pad nothing.
    std::vector<TubeNode> nodes = {Node(0, 0, 0), Node(1, 0, 1), Node(2, 0, 1), Node(3, 0, 2), Node(4, 0, 2)};
    TubeJoins joins;
    FollowTubes(5, 1, nullptr, nodes, joins);
    EXPECT_EQ(joins.hub, (std::vector<int32_t>{0, 0, 0, 0, -1}));
    EXPECT_EQ(joins.side, (std::vector<int32_t>{-1, -1, -1, 3, -1}));
}

TEST(FollowTubes, TubesCarryTheNetworkAndSetTheSide) {
    // The pad is reached by the tube on its right and by the slot above it:
    // the tube decides its side.
    std::vector<uint8_t> tubes = Tubes({"H25", "..3", ".26"});
    // The tubes run right from the hub, down the last column and back left along the bottom row
    // into the pad, hence side 2. The slot under the hub also touches the pad from above, which
    // would have given 1.
    std::vector<TubeNode> nodes = {Node(0, 0, 0), Node(0, 1, 1), Node(0, 2, 2)};
    TubeJoins joins;
    FollowTubes(3, 3, tubes.data(), nodes, joins);
    EXPECT_EQ(joins.hub, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(joins.side, (std::vector<int32_t>{-1, -1, 2}));
}

TEST(FollowTubes, APadEnteredFromTheLeft) {
    std::vector<uint8_t> tubes = Tubes({"H22P"});
    std::vector<TubeNode> nodes = {Node(0, 0, 0), Node(3, 0, 2)};
    TubeJoins joins;
    FollowTubes(4, 1, tubes.data(), nodes, joins);
    EXPECT_EQ(joins.hub, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(joins.side, (std::vector<int32_t>{-1, 3}));
}

TEST(FollowTubes, CodesAboveElevenAreEmpty) {
    // The '2' run is the control: the same row with a real level tube does join the pad to hub 0,
    // so the -1 for 'X' comes from the code alone.
    for (char code : {'X', '2'}) {
        std::string row = std::string("H") + code + "P";
        std::vector<uint8_t> tubes = Tubes({row});
        std::vector<TubeNode> nodes = {Node(0, 0, 0), Node(2, 0, 2)};
        TubeJoins joins;
        FollowTubes(3, 1, tubes.data(), nodes, joins);
        EXPECT_EQ(joins.hub[1], code == 'X' ? -1 : 0) << row;
    }
}

TEST(FollowTubes, HubsJoinedByATubeSpoilWhatTheyReach) {
    std::vector<uint8_t> tubes = Tubes({"H2H", "..."});
    std::vector<TubeNode> nodes = {Node(0, 0, 0), Node(2, 0, 0), Node(0, 1, 2), Node(2, 1, 1)};
    TubeJoins joins;
    FollowTubes(3, 2, tubes.data(), nodes, joins);
    // -2 marks a node whose network holds more than one hub, unlike -1 for a node that no hub
    // reaches. The pad and the slot touch only one hub each, yet both get it, as do the hubs
    // themselves.
    EXPECT_EQ(joins.hub, (std::vector<int32_t>{-2, -2, -2, -2}));
    EXPECT_TRUE(joins.hubsTouch);
}

TEST(FollowTubes, TheNearerHubWinsThenTheLowerColumnThenTheLowerRow) {
    struct Case {
        const char* name;
        int width, height;
        std::vector<TubeNode> nodes;
        int32_t padHub;
    };
    // Slots pass a network on to every piece beside them, pads to none: two
    // hubs reach the pad without reaching each other.
    const std::vector<Case> cases = {
        {"nearer", 6, 1, {Node(0, 0, 0), Node(1, 0, 1), Node(2, 0, 1), Node(3, 0, 2), Node(4, 0, 1), Node(5, 0, 0)}, 5},
        {"equal: lower column", 5, 1, {Node(4, 0, 0), Node(3, 0, 1), Node(2, 0, 2), Node(1, 0, 1), Node(0, 0, 0)}, 4},
        {"equal: lower row", 1, 5, {Node(0, 4, 0), Node(0, 3, 1), Node(0, 2, 2), Node(0, 1, 1), Node(0, 0, 0)}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TubeJoins joins;
        FollowTubes(c.width, c.height, nullptr, c.nodes, joins);
        EXPECT_FALSE(joins.hubsTouch);
        for (size_t i = 0; i < c.nodes.size(); ++i)
            if (c.nodes[i].type == 2) {
                EXPECT_EQ(joins.hub[i], c.padHub);
            }
    }
}

TEST(FollowTubes, NodesOutsideTheGridAreIgnored) {
    // The pad at (0, 0) has the outside hub just to its left and shares its cell with the last
    // hub, yet neither joins it. A hub keeps its own index even when it lies outside, which is why
    // the 0 by 0 grid gives the same answer.
    std::vector<TubeNode> nodes = {Node(-1, 0, 0), Node(0, 0, 2), Node(5, 5, 2), Node(0, 0, 0)};
    TubeJoins joins;
    FollowTubes(2, 2, nullptr, nodes, joins);
    EXPECT_EQ(joins.hub, (std::vector<int32_t>{0, -1, -1, 3}));
    TubeJoins empty;
    FollowTubes(0, 0, nullptr, nodes, empty);
    EXPECT_EQ(empty.hub, (std::vector<int32_t>{0, -1, -1, 3}));
}

// ---- switching off broken hubs ----

class SwitchOff : public ::testing::Test {
protected:
    // Must be declared before scoped, which takes its address: members are built in this order and
    // destroyed in reverse, so the services outlive the scope that uses them.
    RecordingServices fake;
    ScopedGameServices scoped{&fake};

    // Replaces the world's tube layer. The rows need one character for each cell of the world, as
    // nothing here compares the sizes, and the new array comes from new[] to match the delete[]
    // used on the old one.
    static void LayTubes(World& world, const std::vector<std::string>& rows) {
        std::vector<uint8_t> bytes = Tubes(rows);
        delete[] world.tubeMarks;
        world.tubeMarks = new uint8_t[bytes.size()];
        std::copy(bytes.begin(), bytes.end(), world.tubeMarks);
    }
};

TEST_F(SwitchOff, AHubStaysOnlyWithTheCrystalsItsSlotsGive) {
    // Two slots are joined to the hub by tubes and both name its cell, so a need of 2 is met and a
    // need of 3 is one short.
    for (int needed : {2, 3}) {
        SCOPED_TRACE(needed);
        auto world = MakeWorld({"S#H#S", "..#..", "..T.."}, 2);
        LayTubes(*world, {".2.2.", "..3..", "....."});
        Telematic* hub = At<Telematic>(*world, 2, 0);
        Telepad* pad = At<Telepad>(*world, 2, 2);
        At<Telematic_Slot>(*world, 0, 0)->hubCell = IPoint(2, 0);
        At<Telematic_Slot>(*world, 4, 0)->hubCell = IPoint(2, 0);
        pad->hubCell = IPoint(2, 0);
        pad->enabled = true;
        hub->pads.Add(pad);
        // The pad is listed twice on purpose: a duplicate entry must not break a hub that is
        // otherwise sound.
        hub->pads.Add(pad);
        hub->neededCrystals = needed;
        hub->on = true;
        int off = world->SwitchOffBrokenTeleporters();
        EXPECT_EQ(off, needed == 2 ? 0 : 1);
        EXPECT_EQ(world->teleportersOff, off);
        EXPECT_EQ(hub->broken, needed == 3);
        EXPECT_EQ(hub->on, needed == 2);
        EXPECT_EQ(pad->enabled, needed == 2);
    }
}

TEST_F(SwitchOff, TwoJoinedHubsAreBothOff) {
    auto world = MakeWorld({"....", ".H#H", ".T.T", ".T.."}, 2);
    LayTubes(*world, {"....", "..2.", "....", "...."});
    Telematic* left = At<Telematic>(*world, 1, 1);
    Telematic* right = At<Telematic>(*world, 3, 1);
    Telepad* a = At<Telepad>(*world, 1, 2);
    Telepad* b = At<Telepad>(*world, 3, 2);
    Telepad* c = At<Telepad>(*world, 1, 3);  // names the right hub, reached by neither
    a->hubCell = IPoint(1, 1);
    b->hubCell = IPoint(3, 1);
    c->hubCell = IPoint(3, 1);
    for (Telepad* pad : {a, b, c}) pad->enabled = true;
    left->pads.Add(a);
    right->pads.Add(b);
    // The result counts hubs and not pads: three pads are disabled here, but the answer is 2.
    EXPECT_EQ(world->SwitchOffBrokenTeleporters(), 2);
    EXPECT_TRUE(left->broken);
    EXPECT_TRUE(right->broken);
    EXPECT_FALSE(a->enabled);
    EXPECT_FALSE(b->enabled);
    // This pad is in neither hub's list and the pad above it passes no network on, so the cell it
    // names is its only tie to a broken hub.
    EXPECT_FALSE(c->enabled);
}

// The counterpart of the pad reached by neither hub: this one is listed by a hub that breaks, but
// its hub cell is (0, 0), which counts as naming no hub when pads are disabled. Being listed is
// not enough to disable it.
TEST_F(SwitchOff, APadNamingCellZeroZeroStaysEnabled) {
    auto world = MakeWorld({"H#H", "T.."}, 2);
    LayTubes(*world, {".2.", "..."});
    Telepad* pad = At<Telepad>(*world, 0, 1);
    pad->enabled = true;
    At<Telematic>(*world, 0, 0)->pads.Add(pad);
    EXPECT_EQ(world->SwitchOffBrokenTeleporters(), 2);
    EXPECT_EQ(pad->hubCell, IPoint(0, 0));
    EXPECT_TRUE(pad->enabled);
}

TEST_F(SwitchOff, NothingInPhysicsOne) {
    auto world = MakeWorld({"H#H", "T.T"}, 1);
    LayTubes(*world, {".2.", "..."});
    // Starts from a stale count to show that the call resets it to 0 even when it switches nothing
    // off. The same layout of joined hubs gives 2 when the world is made with 2.
    world->teleportersOff = 5;
    EXPECT_EQ(world->SwitchOffBrokenTeleporters(), 0);
    EXPECT_EQ(world->teleportersOff, 0);
    EXPECT_FALSE(At<Telematic>(*world, 0, 0)->broken);
}

TEST_F(SwitchOff, APadItsHubDoesNotListBreaksTheHub) {
    auto world = MakeWorld({"H#T"}, 2);
    LayTubes(*world, {".2."});
    Telematic* hub = At<Telematic>(*world, 0, 0);
    Telepad* pad = At<Telepad>(*world, 2, 0);
    pad->hubCell = IPoint(0, 0);
    EXPECT_EQ(world->SwitchOffBrokenTeleporters(), 1);
    EXPECT_TRUE(hub->broken);
    // Listed, the same pad is fine.
    hub->broken = false;
    hub->pads.Add(pad);
    EXPECT_EQ(world->SwitchOffBrokenTeleporters(), 0);
}

TEST_F(SwitchOff, ASlotCountsForTheHubItsTubesReach) {
    // The slot names the hub at (0, 0) as its hub cell, but the tubes join
    // it to the hub at (4, 0): both break.
    auto world = MakeWorld({"H.S#H"}, 2);
    LayTubes(*world, {"...2."});
    Telematic* corner = At<Telematic>(*world, 0, 0);
    Telematic* other = At<Telematic>(*world, 4, 0);
    Telematic_Slot* slot = At<Telematic_Slot>(*world, 2, 0);
    // With a need of one crystal, this hub depends entirely on the single slot its tube reaches.
    // While that slot names (0, 0) the hub breaks, and once it names (4, 0) the hub holds. The
    // corner hub, which no tube joins to the slot, is left alone.
    other->neededCrystals = 1;
    EXPECT_EQ(slot->hubCell, IPoint(0, 0));
    EXPECT_EQ(world->SwitchOffBrokenTeleporters(), 1);
    EXPECT_FALSE(corner->broken);
    EXPECT_TRUE(other->broken) << "(0, 0) names no hub when the tubes disagree";
    slot->hubCell = IPoint(4, 0);
    other->broken = false;
    EXPECT_EQ(world->SwitchOffBrokenTeleporters(), 0);
}

// ---- teleporter cells of a level file ----

TEST(CheckTeleporterCells, EachPieceInACellOfItsOwnInsideTheGrid) {
    // The position matters only when hasCell is false; otherwise the cell is taken as given.
    auto piece = [](int kind, bool hasCell, IPoint cell, KespPoint position) {
        TeleporterPiece p;
        p.kind = kind;
        p.hasCell = hasCell;
        p.cell = cell;
        p.position = position;
        return p;
    };
    struct Case {
        const char* name;
        std::vector<TeleporterPiece> pieces;
        int width, height;
        std::string answer;
    };
    // The positions fit cells of 40 units: (100, 60) falls in cell (2, 1) and collides with the
    // piece there, while y = 120 gives row 3, one past the last row of a grid 3 high. An x of -1
    // has to count as outside, so rounding towards zero into column 0 would fail. Only kinds 14 to
    // 16 are checked here; 13 and 17 may share a cell with them.
    const std::vector<Case> cases = {
        {"all apart",
         {piece(14, true, {0, 0}, {}), piece(15, false, {}, {60, 20}), piece(16, true, {3, 2}, {})},
         4,
         3,
         ""},
        {"the cell field wins over the position", {piece(14, true, {1, 1}, {9999, 9999})}, 4, 3, ""},
        {"outside by its cell", {piece(16, true, {4, 0}, {})}, 4, 3, "a teleporter outside the grid"},
        {"outside by its position", {piece(15, false, {}, {-1, 20})}, 4, 3, "a teleporter outside the grid"},
        {"below the grid", {piece(14, false, {}, {20, 120})}, 4, 3, "a teleporter outside the grid"},
        {"two in one cell",
         {piece(14, true, {2, 1}, {}), piece(16, false, {}, {100, 60})},
         4,
         3,
         "two teleporters in one cell"},
        {"other kinds are not looked at",
         {piece(1, true, {9, 9}, {}), piece(13, true, {0, 0}, {}), piece(17, true, {0, 0}, {}),
          piece(14, true, {0, 0}, {})},
         4,
         3,
         ""},
        {"an empty grid holds no piece", {piece(14, true, {0, 0}, {})}, 0, 0, "a teleporter outside the grid"},
        {"no pieces, no grid", {}, 0, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckTeleporterCells(nullptr, c.pieces, c.width, c.height), c.answer) << c.name;
    }
}

}  // namespace
