#pragma once
// The arena of the boss fight benchmarks: 120 x 30 cells, a floor with walls
// at both ends, the robot steerable near the left wall and red guys ('E') on
// the floor; the phage crowd goes in view beside the robot.

#include <memory>
#include <string>
#include <vector>

#include "game/entities/phage.h"
#include "tests/support/world_text.h"

namespace boss_arena {

inline std::vector<std::string> Rows(int redGuys) {
    std::vector<std::string> rows(30, std::string(120, '.'));
    for (int x = 0; x < 120; ++x) rows[29][x] = '#';
    for (int y = 0; y < 30; ++y) rows[y][0] = rows[y][119] = '#';
    rows[28][3] = 'R';
    for (int i = 0; i < redGuys; ++i) rows[27 - 2 * (i / 50)][10 + 2 * (i % 50)] = 'E';
    return rows;
}

// The arena World (physics 2); its robot answers the first mask.
inline std::unique_ptr<World> Make(int redGuys) {
    auto world = test_world::MakeWorld(Rows(redGuys), 2);
    world->robot->live = false;
    world->robot->stunTicks = 0;
    world->robot->FixPosition(true);
    return world;
}

// Adds n phages in one crowd in view beside the robot, so all stay awake.
inline void AddPhages(World& world, int n) {
    for (int i = 0; i < n; ++i) {
        Phage* phage = new Phage();
        phage->position =
            KespPoint(100.0f + 20.0f * static_cast<float>(i % 20), 1000.0f + 15.0f * static_cast<float>(i / 20));
        world.objects.Add(phage);
    }
}

}  // namespace boss_arena
