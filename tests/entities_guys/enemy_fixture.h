#pragma once
// A text-grid World for the enemy and machinery tests: objects are put into
// cells directly, one action mask per tick goes through the replay call.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_random.h"
#include "game/entities/robot.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"
#include "tests/support/steered_world.h"

namespace enemy_test {

class EnemyWorld : public test_world::SteeredWorld<> {
protected:
    void SetUp() override {
        gPhysicsRand.Seed(777);
        gRand.Seed(4242);
        gDripColumns.clear();
    }
    void TearDown() override { world.reset(); }

    bool Listed(Player* p) const { return world->objects.FindPtr(static_cast<Object*>(p)) >= 0; }
    int Sounds(const std::string& name) const {
        return static_cast<int>(std::count_if(fake.log.begin(), fake.log.end(), [&](const std::string& line) {
            return line.rfind("sound " + name + " ", 0) == 0;
        }));
    }
};

// Writes an object's old-format fields and reads them into another.
template <class T>
void RoundTrip(T& from, T& to) {
    SaveGame out;
    out.Saving(String("object.sav"));
    from.Sync(out);
    IOBuffer bytes;
    out.Commit(bytes);
    bytes.SeekBeginning();
    SaveGame in;
    in.Load(bytes);
    to.Sync(in);
}

}  // namespace enemy_test
