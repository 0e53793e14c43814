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
#include "tests/support/steered_world.h"

namespace boss_test {

// Records achievements beside everything the World asks.
class Services : public test_world::RecordingServices {
public:
    void GetAchievement(const String& id) override { log.push_back(std::string("achievement ") + id.c()); }
    // Log entries starting with prefix.
    int CountPrefix(const std::string& prefix) const {
        int n = 0;
        for (const std::string& entry : log) n += entry.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
};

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
    std::vector<EnergyBolt*> Bolts() {
        std::vector<EnergyBolt*> out;
        for (int i = 0; i < world->objects.mCount; ++i) {
            Player* p = static_cast<Player*>(world->objects[i]);
            if (p && p->kind == kKindEnergyBolt && !p->IsKilled()) out.push_back(static_cast<EnergyBolt*>(p));
        }
        return out;
    }
};

// Rows of width w: the robot at column 1 of row 2, a floor on row 3 and
// empty rows around.
inline std::vector<std::string> Floor(int w) {
    std::string empty(static_cast<size_t>(w), '.');
    std::string robotRow = empty;
    robotRow[1] = 'R';
    return {empty, empty, robotRow, std::string(static_cast<size_t>(w), '#'), empty};
}

// The y of a boss standing on the floor of row 3.
constexpr float kStandY = 100.0f;

}  // namespace boss_test
