/*
 * Draws worlds of hubs (H), pads (T), slots (S) and filled cells (#) as text, runs
 * World::ConnectTeleporters on them and checks the tubes and links that result. The tubes lie in
 * tubeMarks, which TubePicture turns back into text to set beside the expected rows. Links show in
 * hubCell and facing on the pads and in pads and neededCrystals on the hubs. The two physics
 * versions route differently: in 1 the tubes of two hubs may cross, while in 2 they share no cell,
 * and a hub whose pad is cut off that way is marked broken and counted in teleportersOff.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/world_text.h"
#include "tests/world_tubes/tube_support.h"

using test_world::MakeWorld;
using test_world::RecordingServices;
using tube_test::At;
using tube_test::PadCells;
using tube_test::TubePicture;

namespace {

class Routing : public ::testing::Test {
protected:
    RecordingServices fake;
    ScopedGameServices scoped{&fake};
};

struct PictureCase {
    const char* name;
    int physics;
    std::vector<std::string> rows;
    // One character per cell: a dot for no tube, 2 for a tube running sideways and 3 for one
    // running up and down. The other marks are corners, branches and crossings.
    std::vector<std::string> tubes;
};

// Tubes run through filled cells ('#' and the teleporter blocks); 'T' pads
// stand in emptied cells.
TEST_F(Routing, TubePictures) {
    // A mark depends on the sides on which a cell's tube goes on. In the branch cases (2, 0) is
    // open to the left, right and below and gets 8. In the junction cases (2, 1) is open above, to
    // the left and below; physics 1 also counts the other hub's tube on its right and gives 1,
    // while physics 2 leaves it out and gives a.
    const std::vector<PictureCase> cases = {
        {"a pad along a row", 1, {".......", ".H##T..", "......."}, {".......", "..22...", "......."}},
        {"a pad along a row, physics 2", 2, {".......", ".H##T..", "......."}, {".......", "..22...", "......."}},
        {"a pad beside its hub leaves no tube", 1, {".HT."}, {"...."}},
        {"a pad beside its hub leaves no tube, physics 2", 2, {".HT."}, {"...."}},
        {"equal distance: the first hub in objects", 1, {"H#T#H"}, {".2..."}},
        {"a branch of one hub's tubes", 1, {"T##H", "..#.", "..T."}, {".28.", "..3.", "...."}},
        {"a branch of one hub's tubes, physics 2", 2, {"T##H", "..#.", "..T."}, {".28.", "..3.", "...."}},
        {"two hubs' tubes cross in physics 1",
         1,
         {"..H..", "..#..", "T###H", "..#..", "..T.."},
         {".....", "..3..", ".212.", "..3..", "....."}},
        {"two hubs' tubes share no cell in physics 2",
         2,
         {"..H..", "..#..", "T###H", "..#..", "..T.."},
         {".....", "..3..", ".26..", ".....", "....."}},
        {"a slot and a pad on both sides of a hub", 2, {"S##H##T"}, {".22.22."}},
        {"a junction beside another hub's tube", 1, {"..HH", "T###", "..##", "..TT"}, {"....", ".213", "..33", "...."}},
        {"a junction ignores another hub's tube beside it",
         2,
         {"..HH", "T###", "..##", "..TT"},
         {"....", ".2a3", "..33", "...."}},
        {"a junction at the right edge looks at nothing in the next row",
         1,
         {"..H", "T##", "..#", "..T"},
         {"...", ".2a", "3.3", "..."}},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = MakeWorld(c.rows, c.physics);
        // This set-up is chosen by the case's name. If the case were renamed without changing the
        // search text, the 3 expected at (0, 2) would be missing.
        if (std::string(c.name).find("right edge") != std::string::npos) {
            // A tube already in the layer on no new route keeps its value.
            world->tubeMarks = new uint8_t[static_cast<size_t>(world->gridWidth * world->gridHeight)]();
            // In a grid three wide the junction at (2, 1) has index 5, and index 6 is this cell,
            // (0, 2), in the row below. Taking it for a neighbour on the right would turn the
            // expected a into 1. The rest of the layer starts at zero, which is no tube.
            world->tubeMarks[0 + 2 * world->gridWidth] = 3;
        }
        world->ConnectTeleporters();
        ASSERT_NE(world->tubeMarks, nullptr);
        EXPECT_EQ(TubePicture(*world), c.tubes);
    }
}

TEST_F(Routing, PhysicsOneSetsHubCellsFacingsAndPadLists) {
    auto world = MakeWorld({"..H", "T##", "..#", "..T"}, 1);
    world->ConnectTeleporters();
    Telematic* hub = At<Telematic>(*world, 2, 0);
    Telepad* left = At<Telepad>(*world, 0, 1);
    Telepad* below = At<Telepad>(*world, 2, 3);
    ASSERT_TRUE(hub && left && below);
    EXPECT_EQ(left->hubCell, IPoint(2, 0));
    EXPECT_EQ(left->facing, 2);  // the tube leaves to the right
    EXPECT_EQ(below->hubCell, IPoint(2, 0));
    EXPECT_EQ(below->facing, 1);  // the tube leaves upwards
    EXPECT_EQ(hub->neededCrystals, 0);
    // Sorted by angle (counter-clockwise from up), the first again at the end.
    EXPECT_EQ(PadCells(*hub), (std::vector<IPoint>{IPoint(0, 1), IPoint(2, 3), IPoint(0, 1)}));
}

TEST_F(Routing, APadBesideItsHubFacesIt) {
    for (int physics : {1, 2}) {
        SCOPED_TRACE(physics);
        auto world = MakeWorld({".T.", "THT", ".T."}, physics);
        world->ConnectTeleporters();
        // Facing is 0 for down, 1 for up, 2 for right and 3 for left, so each of the four pads
        // points at the hub in the middle.
        EXPECT_EQ(At<Telepad>(*world, 1, 0)->facing, 0);
        EXPECT_EQ(At<Telepad>(*world, 0, 1)->facing, 2);
        EXPECT_EQ(At<Telepad>(*world, 2, 1)->facing, 3);
        EXPECT_EQ(At<Telepad>(*world, 1, 2)->facing, 1);
        EXPECT_EQ(At<Telepad>(*world, 0, 1)->hubCell, IPoint(1, 1));
        // Four pads, and the first one again at the end.
        EXPECT_EQ(At<Telematic>(*world, 1, 1)->pads.mCount, 5);
        EXPECT_EQ(TubePicture(*world), (std::vector<std::string>{"...", "...", "..."}));
        EXPECT_EQ(world->teleportersOff, 0);
    }
}

TEST_F(Routing, EqualDistancePicksTheFirstHubInObjects) {
    auto world = MakeWorld({"H#T#H"}, 1);
    world->ConnectTeleporters();
    Telematic* first = At<Telematic>(*world, 0, 0);
    Telematic* second = At<Telematic>(*world, 4, 0);
    // A single pad makes two entries because the list closes with its first pad. The hub that got
    // none has an empty list, without a closing entry.
    EXPECT_EQ(first->pads.mCount, 2);
    EXPECT_EQ(second->pads.mCount, 0);
    EXPECT_EQ(At<Telepad>(*world, 2, 0)->hubCell, IPoint(0, 0));
}

TEST_F(Routing, PhysicsOneListsAPadWithoutATube) {
    // The pad's nearest hub is cut off by empty cells.
    auto world = MakeWorld({"H.T"}, 1);
    world->ConnectTeleporters();
    Telematic* hub = At<Telematic>(*world, 0, 0);
    Telepad* pad = At<Telepad>(*world, 2, 0);
    EXPECT_EQ(PadCells(*hub), (std::vector<IPoint>{IPoint(2, 0), IPoint(2, 0)}));
    // This hub stands at (0, 0), the value a pad starts with, so the hub cell alone does not show
    // a link here. The pad list does.
    EXPECT_EQ(pad->hubCell, IPoint(0, 0));  // kept from construction
    EXPECT_EQ(world->tubeMarks, nullptr);
}

TEST_F(Routing, PhysicsOneCountsSlotsByTheirHubCells) {
    // The slot at (3, 0) has a tube to the hub at (1, 0); the slot at (1, 2)
    // has none and keeps hub cell (0, 0), where the other hub stands.
    auto world = MakeWorld({"HH#S", "....", "#S.."}, 1);
    world->ConnectTeleporters();
    Telematic* corner = At<Telematic>(*world, 0, 0);
    Telematic* middle = At<Telematic>(*world, 1, 0);
    EXPECT_EQ(At<Telematic_Slot>(*world, 3, 0)->hubCell, IPoint(1, 0));
    EXPECT_EQ(At<Telematic_Slot>(*world, 1, 2)->hubCell, IPoint(0, 0));
    EXPECT_EQ(middle->neededCrystals, 1);
    // Slots are counted by hubCell and not by tubes, so the slot without a tube still adds one to
    // the hub that happens to stand at (0, 0).
    EXPECT_EQ(corner->neededCrystals, 1);
}

TEST_F(Routing, PhysicsOneRunTwiceListsEachPadOnce) {
    auto world = MakeWorld({"T##H##T"}, 1);
    world->ConnectTeleporters();
    std::vector<std::string> first = TubePicture(*world);
    world->ConnectTeleporters();
    Telematic* hub = At<Telematic>(*world, 3, 0);
    // Two pads and the closing repeat. Entries kept from the first call would make the list
    // longer.
    EXPECT_EQ(hub->pads.mCount, 3);
    EXPECT_EQ(PadCells(*hub), (std::vector<IPoint>{IPoint(0, 0), IPoint(6, 0), IPoint(0, 0)}));
    EXPECT_EQ(TubePicture(*world), first);
    EXPECT_EQ(first, (std::vector<std::string>{".22.22."}));
}

TEST_F(Routing, RoutingAgainOverItsOwnTubesChangesNothing) {
    const std::vector<std::vector<std::string>> fixtures = {
        {"T##H", "..#.", "..T."},
        {"..H..", "..#..", "T###H", "..#..", "..T.."},
        {"..HH", "T###", "..##", "..TT"},
    };
    for (int physics : {1, 2}) {
        for (const auto& rows : fixtures) {
            auto world = MakeWorld(rows, physics);
            world->ConnectTeleporters();
            std::vector<std::string> once = TubePicture(*world);
            int off = world->teleportersOff;
            // The layer now holds the tubes of the first call. They must neither block the routes
            // that laid them nor add branches to them.
            world->ConnectTeleporters();
            EXPECT_EQ(TubePicture(*world), once) << physics << " " << rows[0];
            // In physics 2 the second fixture switches one hub off, so a count carried over from
            // the first call would come to 2 here.
            EXPECT_EQ(world->teleportersOff, off);
        }
    }
}

TEST_F(Routing, PhysicsTwoJoinsSlotsAndPadsByTheLaidTubes) {
    auto world = MakeWorld({"S##H##T"}, 2);
    world->ConnectTeleporters();
    Telematic* hub = At<Telematic>(*world, 3, 0);
    Telematic_Slot* slot = At<Telematic_Slot>(*world, 0, 0);
    Telepad* pad = At<Telepad>(*world, 6, 0);
    EXPECT_EQ(hub->neededCrystals, 1);
    EXPECT_EQ(slot->hubCell, IPoint(3, 0));
    EXPECT_EQ(pad->hubCell, IPoint(3, 0));
    EXPECT_EQ(pad->facing, 3);
    // The slot adds to neededCrystals but does not appear among the pads, so the list holds the
    // one pad and its repeat.
    EXPECT_EQ(PadCells(*hub), (std::vector<IPoint>{IPoint(6, 0), IPoint(6, 0)}));
    EXPECT_EQ(world->teleportersOff, 0);
    EXPECT_FALSE(hub->broken);
}

TEST_F(Routing, PhysicsTwoDropsALinkThatCannotPassAnotherNetwork) {
    // Nearest goes by straight distance: the pad at (2, 4) is about 2.8 cells from the hub at (4,
    // 2) and 4 from the one at (2, 0), and for the pad at (0, 2) it is the other way round. Both
    // routes need the middle cell (2, 2), and the pad at (0, 2) gets it.
    auto world = MakeWorld({"..H..", "..#..", "T###H", "..#..", "..T.."}, 2);
    world->ConnectTeleporters();
    Telematic* top = At<Telematic>(*world, 2, 0);
    Telematic* right = At<Telematic>(*world, 4, 2);
    Telepad* joined = At<Telepad>(*world, 0, 2);
    Telepad* dropped = At<Telepad>(*world, 2, 4);
    EXPECT_EQ(joined->hubCell, IPoint(2, 0));
    EXPECT_EQ(joined->facing, 2);
    EXPECT_EQ(PadCells(*top), (std::vector<IPoint>{IPoint(0, 2), IPoint(0, 2)}));
    // No tube reaches the dropped pad: it faces down, stays in its nearest
    // hub's list with no hub cell, and that hub is switched off.
    EXPECT_EQ(dropped->facing, 0);
    EXPECT_EQ(dropped->hubCell, IPoint(0, 0));
    EXPECT_EQ(PadCells(*right), (std::vector<IPoint>{IPoint(2, 4), IPoint(2, 4)}));
    EXPECT_TRUE(right->broken);
    EXPECT_FALSE(top->broken);
    EXPECT_EQ(world->teleportersOff, 1);
}

TEST_F(Routing, PhysicsTwoAPadBetweenTwoHubsGetsNoTube) {
    auto world = MakeWorld({"HTH", "###"}, 2);
    world->ConnectTeleporters();
    Telepad* pad = At<Telepad>(*world, 1, 0);
    Telematic* left = At<Telematic>(*world, 0, 0);
    // No tube was laid; touching the first hub joins it all the same.
    EXPECT_EQ(world->tubeMarks, nullptr);
    EXPECT_EQ(pad->hubCell, IPoint(0, 0));
    EXPECT_EQ(pad->facing, 3);
    EXPECT_EQ(PadCells(*left), (std::vector<IPoint>{IPoint(1, 0), IPoint(1, 0)}));
    EXPECT_EQ(world->teleportersOff, 0);
}

TEST_F(Routing, PhysicsTwoAPadTouchingAnotherHubGetsNoTubeOfItsOwn) {
    // The pad at (2, 0) is as far from both hubs and so routes to the first;
    // but it touches the slot that touches the other hub.
    auto world = MakeWorld({"H#T", "..S", "..H"}, 2);
    world->ConnectTeleporters();
    Telepad* pad = At<Telepad>(*world, 2, 0);
    Telematic* first = At<Telematic>(*world, 0, 0);
    Telematic* touching = At<Telematic>(*world, 2, 2);
    Telematic_Slot* slot = At<Telematic_Slot>(*world, 2, 1);
    EXPECT_EQ(slot->hubCell, IPoint(2, 2));
    EXPECT_EQ(pad->hubCell, IPoint(2, 2));
    EXPECT_EQ(pad->facing, 0);  // its hub's network arrives from below
    EXPECT_EQ(touching->neededCrystals, 1);
    EXPECT_EQ(PadCells(*touching), (std::vector<IPoint>{IPoint(2, 0), IPoint(2, 0)}));
    EXPECT_EQ(first->neededCrystals, 0);
    // The pad ends up with the hub whose network it touches, so the hub it was first matched with
    // must keep no entry for it.
    EXPECT_EQ(first->pads.mCount, 0);
    EXPECT_EQ(TubePicture(*world), (std::vector<std::string>{"...", "...", "..."}));
    EXPECT_EQ(world->teleportersOff, 0);
}

TEST_F(Routing, PhysicsTwoLeavesTheObjectsOrderAlone) {
    auto world = MakeWorld({"T##H##S"}, 2);
    // The pointers are copied out because a reordering would happen in the list itself, leaving
    // nothing to compare with.
    std::vector<Object*> before(world->objects.mItems, world->objects.mItems + world->objects.mCount);
    world->ConnectTeleporters();
    std::vector<Object*> after(world->objects.mItems, world->objects.mItems + world->objects.mCount);
    EXPECT_EQ(before, after);
}

}  // namespace
