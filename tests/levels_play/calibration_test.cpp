// The robot's reach, measured in courses with the real robot and World, held
// against what the robot's speeds give.

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/levels_play/reach.h"

namespace play {
namespace {

// Units a jump rises: the jump speed, less gravity each tick until it turns.
float JumpRise() {
    float vy = -8.75f;
    float rise = 0.0f;
    for (;;) {
        vy += 0.35f;
        if (vy >= 0.0f) break;
        rise -= vy;
    }
    return rise;
}

TEST(Calibration, TheMeasuredReach) {
    const Reach& r = MeasuredReach();
    std::printf("walk gap %d\n", r.walkGap);
    for (int a = 0; a < 2; ++a) {
        std::printf("jump%s: height %d, widths by height", a ? " with addon" : "", r.jumpHeight[a]);
        for (int w : r.jumpWidth[a]) std::printf(" %d", w);
        std::printf("\n");
    }
    std::printf("side rocket from the ground %d, from a jump %d; up rocket %d\n", r.rocketSide, r.rocketJumpSide,
                r.rocketUp);

    // The robot is narrower than a cell: walking, it drops into any gap.
    EXPECT_EQ(r.walkGap, 0);
    // A jump lands on floors its rise clears; the addon's second jump at the
    // top adds a whole rise.
    float rise = JumpRise();
    EXPECT_EQ(r.jumpHeight[0], static_cast<int>(rise / World::kCellSize));
    EXPECT_EQ(r.jumpHeight[1], static_cast<int>(2.0f * rise / World::kCellSize));
    for (int a = 0; a < 2; ++a) {
        ASSERT_EQ(r.jumpWidth[a].size(), static_cast<size_t>(r.jumpHeight[a] + 1));
        EXPECT_GE(r.jumpWidth[a][0], 1) << a;
        for (size_t up = 1; up < r.jumpWidth[a].size(); ++up) {
            EXPECT_LE(r.jumpWidth[a][up], r.jumpWidth[a][up - 1]) << a << " " << up;
        }
    }
    for (int up = 0; up <= r.jumpHeight[0]; ++up) {
        EXPECT_GE(r.jumpWidth[1][static_cast<size_t>(up)], r.jumpWidth[0][static_cast<size_t>(up)]) << up;
    }
    // The up rocket rises 15 units a tick for its 120 ticks, then coasts.
    float coast = 0.0f;
    for (float vy = -15.0f + 0.35f; vy < 0.0f; vy += 0.35f) coast -= vy;
    EXPECT_EQ(r.rocketUp, static_cast<int>((15.0f * 120.0f + coast) / World::kCellSize));
    // The side rocket sinks 0.01 a tick from the start: from the ground it
    // meets a level floor's side at once. Fired a cell up, it sinks that cell
    // after n ticks with n (n + 1) / 2 x 0.01 above 40, flying 15 a tick.
    EXPECT_EQ(r.rocketSide, 0);
    int n = 0;
    float sink = 0.0f;
    for (float vy = 0.0f; sink <= World::kCellSize; ++n) {
        vy += 0.01f;
        sink += vy;
    }
    float flight = 15.0f * static_cast<float>(n);
    EXPECT_GE(r.rocketJumpSide, static_cast<int>(flight / World::kCellSize) - 2);
    EXPECT_LE(r.rocketJumpSide, static_cast<int>(15.0f * 120.0f / World::kCellSize));
}

// Code 64 stops nothing the robot does: a robot over it falls through.
TEST(Calibration, TheRobotFallsThroughCode64) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    std::unique_ptr<World> world = test_world::MakeWorld({"...", ".R.", "---", "...", "...", "###"}, kPhysics);
    Robot* robot = world->robot;
    robot->live = false;
    robot->stunTicks = 0;
    for (int t = 0; t < 120; ++t) {
        fake.replayMasks.push_back(0);
        world->Update();
    }
    EXPECT_EQ(World::WorldToGrid(robot->position).y, 4);
    EXPECT_GT(robot->onGround, 1);
}

}  // namespace
}  // namespace play
