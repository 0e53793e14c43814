#pragma once
// A text-grid World for the drip boss: rooms walled by solid blocks, the boss
// placed directly, and helpers that compare gPhysicsRand with a copy stepped
// by the rule under test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/kesp_random.h"
#include "game/entities/acid.h"
#include "game/entities/drip_boss.h"
#include "game/world/world.h"
#include "tests/support/boss_support.h"

namespace drip_test {

using boss_support::SameWords;
using boss_support::Services;

// A room of w x h cells walled by solid blocks; the robot (when wanted)
// stands at column 1 on the floor.
inline std::vector<std::string> Room(int w, int h, bool withRobot = true) {
    std::vector<std::string> rows(static_cast<size_t>(h), "#" + std::string(static_cast<size_t>(w - 2), '.') + "#");
    rows.front() = rows.back() = std::string(static_cast<size_t>(w), '#');
    if (withRobot) rows[static_cast<size_t>(h - 2)][1] = 'R';
    return rows;
}

class DripWorld : public test_world::SteeredWorld<Services> {
protected:
    // A boss at p flying along dir ((0, 0): chosen by its first update), its
    // volley far away unless a test sets it.
    DripBoss* AddDripBoss(KespPoint p, KespPoint dir, int32_t acidCountdown = 100000) {
        DripBoss* boss = new DripBoss();
        boss->position = p;
        boss->cell = World::WorldToGrid(p);
        boss->direction = dir;
        boss->acidCountdown = acidCountdown;
        world->objects.Add(boss);
        return boss;
    }
    // The live acid drops in list order.
    std::vector<Acid*> Acids() const { return Live<Acid>(kKindAcid); }
};

}  // namespace drip_test
