#pragma once
// A text-grid World whose robot is steered by one action mask per tick,
// fed through the recorder's replay call as a replay feeds it. The test
// fixtures of the objects build on it.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/entities/robot.h"
#include "game/world/world.h"
#include "tests/support/world_text.h"

namespace test_world {

constexpr uint32_t kLeft = World::kActLeft;
constexpr uint32_t kRight = World::kActRight;
constexpr uint32_t kJump = World::kActJump;
constexpr uint32_t kShoot = World::kActShoot;
constexpr uint32_t kRocket = World::kActRocket;
constexpr uint32_t kRocketUp = World::kActRocketUp;

template <class Services = RecordingServices>
class SteeredWorld : public ::testing::Test {
protected:
    void SetUp() override { gPhysicsRand.Seed(777); }

    // Makes the World. Its robot, when the rows hold one, is not live (as the
    // game makes it) and not stunned, so it answers the first mask.
    void Make(const std::vector<std::string>& rows, int physics = 2) {
        world.reset();
        world = MakeWorld(rows, physics);
        robot = world->robot;
        if (robot) {
            robot->live = false;
            robot->stunTicks = 0;
            robot->FixPosition(true);
        }
    }
    // Puts an object at the centre of a cell, at the end of the object list.
    template <class T>
    T* Put(T* object, int column, int row) {
        object->position = world->GridToWorld(column, row);
        object->cell = IPoint(column, row);
        world->objects.Add(object);
        return object;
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
        ASSERT_NE(robot, nullptr);
        for (int i = 0; i < 80 && !(robot->onGround > 1); ++i) Tick();
        ASSERT_GT(robot->onGround, 1);
    }
    int CountKind(int kind) const {
        int n = 0;
        for (int i = 0; i < world->objects.mCount; ++i) n += static_cast<Player*>(world->objects[i])->kind == kind;
        return n;
    }
    // The live objects of a kind, in list order.
    template <class T>
    std::vector<T*> Live(int kind) const {
        std::vector<T*> out;
        for (int i = 0; i < world->objects.mCount; ++i) {
            Player* p = static_cast<Player*>(world->objects[i]);
            if (p && p->kind == kind && !p->IsKilled()) out.push_back(static_cast<T*>(p));
        }
        return out;
    }
    void SetCode(int x, int y, uint32_t code) { *world->GetGridPtr(x, y) = code; }

    Services fake;
    ScopedGameServices scoped{&fake};
    std::unique_ptr<World> world;
    Robot* robot = nullptr;
};

}  // namespace test_world
