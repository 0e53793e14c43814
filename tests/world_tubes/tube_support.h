#pragma once
// Helpers of the tube tests: pictures of a World's tube layer and the
// teleporter pieces standing in cells.

#include <string>
#include <vector>

#include "game/entities/telematic.h"
#include "game/entities/telematic_slot.h"
#include "game/entities/telepad.h"
#include "game/world/world.h"

namespace tube_test {

// One character per cell: '.' for 0, '1'..'9', 'a' for 10, 'b' for 11, '@'
// for a tube end (64), '?' for anything else.
inline char TubeChar(uint8_t value) {
    static const char kChars[] = ".123456789ab";
    if (value < 12) return kChars[value];
    return value == 64 ? '@' : '?';
}

inline std::vector<std::string> TubePicture(const World& world) {
    std::vector<std::string> rows;
    for (int y = 0; y < world.gridHeight; ++y) {
        std::string row;
        for (int x = 0; x < world.gridWidth; ++x)
            row += world.tubeMarks ? TubeChar(world.tubeMarks[x + y * world.gridWidth]) : '.';
        rows.push_back(row);
    }
    return rows;
}

// The object of class T standing in the cell.
template <class T>
T* At(World& world, int x, int y) {
    for (int i = 0; i < world.objects.mCount; ++i) {
        Player* object = static_cast<Player*>(world.objects[i]);
        if (World::WorldToGrid(object->position) == IPoint(x, y) && dynamic_cast<T*>(object))
            return static_cast<T*>(object);
    }
    return nullptr;
}

// The cells of a hub's pad list, in order.
inline std::vector<IPoint> PadCells(const Telematic& hub) {
    std::vector<IPoint> cells;
    for (int i = 0; i < hub.pads.mCount; ++i) cells.push_back(World::WorldToGrid(hub.pads[i]->position));
    return cells;
}

}  // namespace tube_test
