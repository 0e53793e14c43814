#pragma once
// A World built from text for the bosses: objects are placed directly, the
// robot stands far away unless a test moves it, and one action mask per tick
// goes through the recorder's replay call.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/entities/boss.h"
#include "game/entities/energy_bolt.h"
#include "game/entities/robot.h"
#include "game/world/world.h"
#include "tests/support/boss_support.h"

namespace boss_test {

using boss_support::Floor;
using boss_support::Services;

class BossWorld : public test_world::SteeredWorld<Services> {
protected:
    // A boss at p walking in dir (0: chosen by its first update).
    Boss* AddBoss(KespPoint p, float dir) {
        Boss* boss = new Boss();
        boss->position = p;
        boss->direction = dir;
        world->objects.Add(boss);
        return boss;
    }
    std::vector<EnergyBolt*> Bolts() const { return Live<EnergyBolt>(kKindEnergyBolt); }
};

// The y of a boss standing on the floor of row 3.
constexpr float kStandY = 100.0f;

}  // namespace boss_test
