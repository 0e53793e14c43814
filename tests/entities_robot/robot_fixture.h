#pragma once
// A World built from text with the robot ready to steer: one action mask per
// tick goes through the recorder's replay call, as a replay feeds it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/entities/lazor.h"
#include "game/entities/robot.h"
#include "game/world/world.h"
#include "tests/support/world_text.h"

namespace robot_test {

class RobotWorld : public ::testing::Test {
protected:
    void SetUp() override { gPhysicsRand.Seed(777); }

    // Makes the World; the robot is not live (as the game makes it) and not
    // stunned, so it answers the first mask.
    void Make(const std::vector<std::string>& rows, int physics = 2) {
        world.reset();
        world = test_world::MakeWorld(rows, physics);
        robot = world->robot;
        ASSERT_NE(robot, nullptr);
        robot->live = false;
        robot->stunTicks = 0;
        robot->FixPosition(true);
    }
    // One World tick with the mask.
    void Tick(uint32_t mask = 0) {
        fake.replayMasks.push_back(mask);
        world->Update();
    }
    void Ticks(int n, uint32_t mask = 0) {
        for (int i = 0; i < n; ++i) Tick(mask);
    }
    // Ticks with no mask until the robot stands.
    void Settle() {
        for (int i = 0; i < 60 && !(robot->onGround > 1); ++i) Tick();
        ASSERT_GT(robot->onGround, 1);
    }
    int CountKind(int kind) {
        int n = 0;
        for (int i = 0; i < world->objects.mCount; ++i) n += static_cast<Player*>(world->objects[i])->kind == kind;
        return n;
    }

    test_world::RecordingServices fake;
    ScopedGameServices scoped{&fake};
    std::unique_ptr<World> world;
    Robot* robot = nullptr;
};

constexpr uint32_t kLeft = World::kActLeft;
constexpr uint32_t kRight = World::kActRight;
constexpr uint32_t kJump = World::kActJump;
constexpr uint32_t kShoot = World::kActShoot;
constexpr uint32_t kRocket = World::kActRocket;
constexpr uint32_t kRocketUp = World::kActRocketUp;

// A floor of n cells under a row with the robot at column col.
inline std::vector<std::string> Floor(int n, int col = 1) {
    std::string top(static_cast<size_t>(n), '.');
    top[static_cast<size_t>(col)] = 'R';
    return {std::string(static_cast<size_t>(n), '.'), top, std::string(static_cast<size_t>(n), '#')};
}

}  // namespace robot_test
