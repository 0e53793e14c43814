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
#include "tests/support/steered_world.h"

namespace robot_test {

using test_world::kJump;
using test_world::kLeft;
using test_world::kRight;
using test_world::kRocket;
using test_world::kRocketUp;
using test_world::kShoot;

// The robot-steering fixture of the object tests.
class RobotWorld : public test_world::SteeredWorld<> {};

// A floor of n cells under a row with the robot at column col.
inline std::vector<std::string> Floor(int n, int col = 1) {
    std::string top(static_cast<size_t>(n), '.');
    top[static_cast<size_t>(col)] = 'R';
    return {std::string(static_cast<size_t>(n), '.'), top, std::string(static_cast<size_t>(n), '#')};
}

}  // namespace robot_test
