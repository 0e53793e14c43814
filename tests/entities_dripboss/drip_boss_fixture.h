#pragma once
// A text-grid World for the drip boss: rooms walled by solid blocks, the boss
// placed directly, and helpers that compare gPhysicsRand with a copy stepped
// by the rule under test.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/kesp_random.h"
#include "game/entities/acid.h"
#include "game/entities/drip_boss.h"
#include "game/world/world.h"
#include "tests/support/steered_world.h"

namespace drip_test {

// Records achievements beside everything the World asks.
class Services : public test_world::RecordingServices {
public:
    void GetAchievement(const String& id) override { log.push_back(std::string("achievement ") + id.c()); }
    int CountPrefix(const std::string& prefix) const {
        int n = 0;
        for (const std::string& entry : log) n += entry.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    // The index of the first entry starting with prefix, or -1.
    int IndexOf(const std::string& prefix) const {
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
        return -1;
    }
};

// Same words: the same point of the same sequence.
inline bool SameState(const KespRandom& a, const KespRandom& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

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
    std::vector<Acid*> Acids() const {
        std::vector<Acid*> out;
        for (int i = 0; i < world->objects.mCount; ++i) {
            Player* p = static_cast<Player*>(world->objects[i]);
            if (p && p->kind == kKindAcid && !p->IsKilled()) out.push_back(static_cast<Acid*>(p));
        }
        return out;
    }
};

}  // namespace drip_test
