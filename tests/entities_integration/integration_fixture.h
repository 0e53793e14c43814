#pragma once
// A text-grid World with the robot steered by one action mask per tick
// through the recorder's replay call, plus helpers that write cells, keys
// and objects straight into the World.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/entities/robot.h"
#include "game/world/world.h"
#include "tests/support/world_text.h"

namespace integration_test {

constexpr uint32_t kLeft = World::kActLeft;
constexpr uint32_t kRight = World::kActRight;
constexpr uint32_t kJump = World::kActJump;
constexpr uint32_t kShoot = World::kActShoot;

class RobotLevel : public ::testing::Test {
protected:
    void SetUp() override { gPhysicsRand.Seed(4242); }

    // The robot is not live (as the game makes it) and not stunned.
    void Make(const std::vector<std::string>& rows, int physics = 2) {
        world.reset();
        world = test_world::MakeWorld(rows, physics);
        robot = world->robot;
        ASSERT_NE(robot, nullptr);
        robot->live = false;
        robot->stunTicks = 0;
        robot->FixPosition(true);
    }
    void Tick(uint32_t mask = 0) {
        fake.replayMasks.push_back(mask);
        world->Update();
    }
    void Ticks(int n, uint32_t mask = 0) {
        for (int i = 0; i < n; ++i) Tick(mask);
    }
    // Ticks without a mask until the robot stands.
    void Settle() {
        for (int i = 0; i < 80 && !(robot->onGround > 1); ++i) Tick();
        ASSERT_GT(robot->onGround, 1);
    }
    int Code(int x, int y) { return world->GetGrid(x, y); }
    // Gives a cell a key in the key layer, making the layer when needed.
    void SetKey(int x, int y, int key) {
        size_t size = static_cast<size_t>(world->gridWidth) * static_cast<size_t>(world->gridHeight);
        if (world->keyLayer.size() < size) world->keyLayer.resize(size, 0);
        world->keyLayer[static_cast<size_t>(y) * static_cast<size_t>(world->gridWidth) + static_cast<size_t>(x)] =
            static_cast<uint8_t>(key);
    }
    // Adds an object at the centre of a cell, live, as the text grid does.
    template <class T>
    T* AddAt(int x, int y) {
        T* object = new T();
        object->position = world->GridToWorld(x, y);
        object->cell = IPoint(x, y);
        object->live = true;
        world->objects.Add(object);
        return object;
    }

    test_world::RecordingServices fake;
    ScopedGameServices scoped{&fake};
    std::unique_ptr<World> world;
    Robot* robot = nullptr;
};

}  // namespace integration_test
