#pragma once
// A World built from text for the small enemies and level things: objects
// are placed directly; one action mask per tick goes through the recorder's
// replay call.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/entities/robot.h"
#include "game/world/world.h"
#include "tests/support/steered_world.h"

namespace critter_test {

class CritterWorld : public test_world::SteeredWorld<> {
protected:
    // An object at the centre of a cell.
    template <class T>
    T* Add(int x, int y) {
        T* object = new T();
        object->position = world->GridToWorld(x, y);
        object->cell = IPoint(x, y);
        world->objects.Add(object);
        return object;
    }
    // Ticks until done() or limit ticks; the number of ticks run.
    template <class F>
    int TicksUntil(F done, int limit) {
        for (int t = 1; t <= limit; ++t) {
            Tick();
            if (done()) return t;
        }
        return -1;
    }
    int CountPrefix(const std::string& prefix) const {
        int n = 0;
        for (const std::string& entry : fake.log) n += entry.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
};

// Rows of width w: the robot at column 1 of row 2 on a floor on row 3.
inline std::vector<std::string> Floor(int w, int h = 5) {
    std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
    rows[2][1] = 'R';
    rows[3] = std::string(static_cast<size_t>(w), '#');
    return rows;
}

}  // namespace critter_test
