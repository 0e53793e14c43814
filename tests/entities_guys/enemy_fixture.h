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
#include "tests/support/world_text.h"

namespace enemy_test {

class EnemyWorld : public ::testing::Test {
protected:
    void SetUp() override {
        gPhysicsRand.Seed(777);
        gRand.Seed(4242);
        gDripColumns.clear();
    }
    void TearDown() override { world.reset(); }

    void Make(const std::vector<std::string>& rows, int physics = 2) {
        world.reset();
        world = test_world::MakeWorld(rows, physics);
        robot = world->robot;
        if (robot) {
            robot->live = false;
            robot->stunTicks = 0;
            robot->FixPosition(true);
        }
    }
    // Puts an object at the centre of a cell, in the object list.
    template <class T>
    T* Put(T* object, int column, int row) {
        object->position = world->GridToWorld(column, row);
        object->cell = IPoint(column, row);
        world->objects.Add(object);
        return object;
    }
    void Tick(uint32_t mask = 0) {
        fake.replayMasks.push_back(mask);
        world->Update();
    }
    void Ticks(int n, uint32_t mask = 0) {
        for (int i = 0; i < n; ++i) Tick(mask);
    }
    int CountKind(int kind) const {
        int n = 0;
        for (int i = 0; i < world->objects.mCount; ++i) n += static_cast<Player*>(world->objects[i])->kind == kind;
        return n;
    }
    bool Listed(Player* p) const { return world->objects.FindPtr(static_cast<Object*>(p)) >= 0; }
    int Sounds(const std::string& name) const {
        return static_cast<int>(std::count_if(fake.log.begin(), fake.log.end(), [&](const std::string& line) {
            return line.rfind("sound " + name + " ", 0) == 0;
        }));
    }

    test_world::RecordingServices fake;
    ScopedGameServices scoped{&fake};
    std::unique_ptr<World> world;
    Robot* robot = nullptr;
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
