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
#include "tests/support/steered_world.h"

namespace integration_test {

using test_world::kJump;
using test_world::kLeft;
using test_world::kRight;
using test_world::kShoot;

class RobotLevel : public test_world::SteeredWorld<> {
protected:
    void SetUp() override { gPhysicsRand.Seed(4242); }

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
};

}  // namespace integration_test
