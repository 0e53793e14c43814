// Every shipped level can be played from the robot to the goal with what the
// robot can reach, as measured.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/levels_play/path_search.h"
#include "tests/levels_play/play_levels.h"

namespace play {
namespace {

class Playable : public ::testing::TestWithParam<std::string> {};

TEST_P(Playable, TheGoalIsReachable) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    std::unique_ptr<World> world = LoadShipped(GetParam());
    ASSERT_NE(world->robot, nullptr);
    ASSERT_NE(world->nubbo, nullptr);
    PathSearch search(*world, MeasuredReach());
    SearchResult result = search.Run();
    EXPECT_TRUE(result.reached) << GetParam() << " from (" << search.start.x << ", " << search.start.y << ") to ("
                                << search.goal.x << ", " << search.goal.y << "): " << result.why;
}

INSTANTIATE_TEST_SUITE_P(Shipped, Playable, ::testing::ValuesIn(ShippedLevels()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace play
