// The path search on small text-grid worlds: what it lets through and what
// it stops.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/levels_play/path_search.h"

namespace play {
namespace {

// Turns each text grid into a live world, gives its pickups their types, runs the path search over
// it with the measured reach, and compares the answer with the expected one. The cases mostly come
// in pairs that differ in one thing, such as a pickup type or one cell of pit width, so each pair
// marks a limit from both sides.
struct Case {
    const char* what;
    std::vector<std::string> rows;
    std::vector<int> pickupTypes;  // of the 'P' cells in reading order
    bool reachable;
};

TEST(PathSearchCases, WhatItLetsThrough) {
    const Reach& reach = MeasuredReach();
    // With other figures the expected answers would mean nothing, so the test stops here. A level
    // width of 5 is why the five-cell pit passes and the six-cell one fails.
    ASSERT_EQ(reach.jumpHeight[0], 2);  // the cases below are drawn for these figures
    ASSERT_EQ(reach.jumpHeight[1], 5);
    ASSERT_EQ(reach.jumpWidth[0][0], 5);
    const std::vector<Case> cases = {
        {"a step of two with the jump app", {"......N.", ".....###", ".R.P.###", "########"}, {0}, true},
        {"a step of two without a jump app", {"......N.", ".....###", ".R.P.###", "########"}, {2}, false},
        {"a step of three", {"......N.", ".....###", ".....###", ".R.P.###", "########"}, {0}, false},
        {"a step of three with the addon", {"......N.", ".....###", ".....###", ".R.PP###", "########"}, {0, 1}, true},
        {"a goo pit of five", {"..........N", ".RP.......", "###~~~~~###"}, {0}, true},
        {"a goo pit of six", {"...........N", ".RP........", "###~~~~~~###"}, {0}, false},
        {"a red gate without its keycard", {"......r..", ".R.P..s.N", "#########"}, {2}, false},
        {"a red gate with its keycard", {"......r..", ".R.P..s.N", "#########"}, {7}, true},
        {"the up rocket up a shaft", {"......N.", "#####..#", "#.......", "#RP...P.", "########"}, {4, 16}, true},
        {"the up rocket deleted before the shaft",
         {"......N.", "#####..#", "#.......", "#RPP....", "########"},
         {4, 16},
         false},
    };
    for (const Case& c : cases) {
        // Declared before the world, so the fake services are still in place when the world is
        // destroyed.
        test_world::RecordingServices fake;
        ScopedGameServices scoped(&fake);
        std::unique_ptr<World> world = test_world::MakeWorld(c.rows, kPhysics);
        size_t next = 0;
        // The nth pickup in the object list takes the nth type, which relies on the list keeping
        // reading order.
        for (int i = 0; i < world->objects.mCount; ++i) {
            Player* p = static_cast<Player*>(world->objects[i]);
            if (p->kind != kKindPickup) continue;
            ASSERT_LT(next, c.pickupTypes.size()) << c.what;
            static_cast<Pickup*>(p)->type = c.pickupTypes[next++];
        }
        // Catches a case that lists more types than its grid has P cells.
        ASSERT_EQ(next, c.pickupTypes.size()) << c.what;
        PathSearch search(*world, reach);
        SearchResult result = search.Run();
        EXPECT_EQ(result.reached, c.reachable) << c.what << "\n" << search.Picture();
    }
}

}  // namespace
}  // namespace play
