/*
 * Checks how a Telematic hub switches on and how it orders its pads. AddCrystal adds to
 * crystalCount and, once neededCrystals is met and the hub is not broken, turns the hub on and
 * enables the pads whose hubCell is the hub's cell. ConnectTeleporters is not run here, so the
 * tests set those links and needs by hand. SortTelepads is tested on a hub that belongs to no
 * world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/math/kesp_math.h"
#include "tests/support/world_text.h"
#include "tests/world_tubes/tube_support.h"

using test_world::MakeWorld;
using test_world::RecordingServices;
using tube_test::At;

namespace {

class TelematicTest : public ::testing::Test {
protected:
    RecordingServices fake;
    ScopedGameServices scoped{&fake};
};

TEST_F(TelematicTest, AHubComesOnWithItsLastCrystal) {
    auto world = MakeWorld({"HTT"}, 2);
    Telematic* hub = At<Telematic>(*world, 0, 0);
    Telepad* mine = At<Telepad>(*world, 1, 0);
    Telepad* other = At<Telepad>(*world, 2, 0);
    mine->hubCell = IPoint(0, 0);
    // A pad starts with hub cell (0, 0), which is this hub's own cell. Without another value here
    // this pad would be enabled too.
    other->hubCell = IPoint(5, 5);
    hub->neededCrystals = 3;
    hub->AddCrystal(1);
    hub->AddCrystal(1);
    EXPECT_FALSE(hub->on);
    EXPECT_FALSE(mine->enabled);
    EXPECT_EQ(fake.log.size(), 0u);
    hub->AddCrystal(1);
    EXPECT_TRUE(hub->on);
    EXPECT_EQ(hub->crystalCount, 3);
    EXPECT_EQ(hub->glow, 1.0f);
    EXPECT_EQ(fake.log, (std::vector<std::string>{"sound sounds://telematicon 1.000000 1.000000"}));
    EXPECT_TRUE(mine->enabled);
    EXPECT_FALSE(other->enabled);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(hub->barLevels[i], 0.0f);
        EXPECT_TRUE(hub->barTargets[i] == 2.0f || hub->barTargets[i] == 3.0f);
    }
}

TEST_F(TelematicTest, AHubWithoutSlotsComesOnSilently) {
    auto world = MakeWorld({"HT"}, 2);
    Telematic* hub = At<Telematic>(*world, 0, 0);
    Telepad* pad = At<Telepad>(*world, 1, 0);
    pad->hubCell = IPoint(0, 0);
    // With no slots nothing is needed, so a call that adds 0 crystals is enough to turn the hub
    // on.
    hub->AddCrystal(0);
    EXPECT_TRUE(hub->on);
    EXPECT_EQ(hub->glow, 0.0f);
    EXPECT_TRUE(fake.log.empty());
    EXPECT_TRUE(pad->enabled);
    // On already: a further call enables the pads again.
    pad->enabled = false;
    hub->AddCrystal(0);
    EXPECT_TRUE(pad->enabled);
}

TEST_F(TelematicTest, ASwitchedOffHubStaysOff) {
    auto world = MakeWorld({"HT"}, 2);
    Telematic* hub = At<Telematic>(*world, 0, 0);
    Telepad* pad = At<Telepad>(*world, 1, 0);
    pad->hubCell = IPoint(0, 0);
    hub->broken = true;
    hub->AddCrystal(5);
    // A broken hub still counts its crystals; only switching on is held back.
    EXPECT_EQ(hub->crystalCount, 5);
    EXPECT_FALSE(hub->on);
    EXPECT_FALSE(pad->enabled);
}

TEST_F(TelematicTest, PadsSortByTheirAngleAboutTheHub) {
    Telematic hub;
    hub.position = KespPoint(200.0f, 200.0f);
    // Pads at 30, 150 and 270 degrees (0 up, clockwise), added out of order.
    const float angles[3] = {150.0f, 270.0f, 30.0f};
    Telepad pads[3];
    const float pi = 3.14159265f;
    for (int i = 0; i < 3; ++i) {
        float r = angles[i] * pi / 180.0f;
        // y grows downwards, so up is minus the cosine: 30 degrees gives about (250, 113) and 270
        // degrees gives (100, 200).
        pads[i].position = KespPoint(200.0f + 100.0f * std::sin(r), 200.0f - 100.0f * std::cos(r));
    }
    for (int order : {1, 0}) {
        SCOPED_TRACE(order);
        hub.padOrder = order;
        // Sorting leaves four entries for three pads, so the list is emptied before it is filled
        // again.
        hub.pads.Clear();
        for (Telepad& pad : pads) hub.pads.Add(&pad);
        hub.SortTelepads();
        // Clockwise: 30, 150, 270; counter-clockwise: 270, 150, 30.
        std::vector<Telepad*> expected = order ? std::vector<Telepad*>{&pads[2], &pads[0], &pads[1], &pads[2]}
                                               : std::vector<Telepad*>{&pads[1], &pads[0], &pads[2], &pads[1]};
        std::vector<Telepad*> got(hub.pads.mItems, hub.pads.mItems + hub.pads.mCount);
        EXPECT_EQ(got, expected);
    }
    hub.pads.Clear();
    // An empty list has no first pad to repeat at the end, so it must stay empty.
    hub.SortTelepads();
    EXPECT_EQ(hub.pads.mCount, 0);
}

}  // namespace
