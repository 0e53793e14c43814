// Map memory: what the robot has seen, one byte per cell, and (physics 2)
// the object markers of the map window around the robot.
#include <algorithm>
#include <cstdlib>

#include "game/entities/player.h"
#include "game/world/world.h"
#if __has_include("game/entities/robot.h")
#include "game/entities/robot.h"
#define ZTP_HAVE_ROBOT_CLASS 1
#endif

bool gNoFixing = false;
// Optional hook that fills in the telepad and pickup facts MapMarker needs; when it is null, the
// defaults of MapMarkerFacts stand.
void (*gMapMarkerFactsHook)(const Player* object, MapMarkerFacts& facts) = nullptr;

namespace {

constexpr uint8_t kMapEmpty = 99;
constexpr uint8_t kMapPaintedGoo = 98;
constexpr uint8_t kMapTrail = 255;
constexpr uint8_t kMapPassable = 67;
constexpr uint8_t kTubeBit = 0x80;
constexpr int kRevealColumns = 7;
constexpr int kRevealRows = 5;
constexpr int kWindowColumns = 17;
constexpr int kWindowRows = 10;

bool IsTrailable(int code) { return code == kMapEmpty || code == kMapPassable; }

}  // namespace

int FixMe(int code) {
    if (gNoFixing) return code;
    switch (code) {
        case 0:
        case 33:
        case 34:
        case 35:
            return kMapEmpty;
        case 15:
            return 14;
        case 17:
            return 16;
        case 19:
            return 18;
        default:
            return code;
    }
}

int World::MapDisplayCode(int column, int row) const {
    if (!InGrid(column, row) || !cells) return FixMe(0);
    uint32_t word = cells[CellIndex(column, row)];
    int code = static_cast<int>(word & kCellCodeMask);
    if (code == kTileGoo) {
        uint32_t paint = (word >> 7) & 0x1FFu;
        // Paint indexes 235 to 281 are also the range for which PositionPlayers makes a bubbler of
        // direction 1, so the two ranges belong together.
        return paint >= 235 && paint <= 281 ? static_cast<int>(kMapPaintedGoo) : static_cast<int>(kTileGoo);
    }
    return FixMe(code);
}

uint8_t World::IsMapMarkable(int column, int row) const { return static_cast<uint8_t>(MapDisplayCode(column, row)); }

void World::RevealMap(IPoint cell) {
    if (!mapMemory) return;
    if (InGrid(cell.x, cell.y)) {
        uint8_t& here = mapMemory[CellIndex(cell.x, cell.y)];
        // A cell already on the trail ends the call before the window scan. On an unseen empty
        // cell the trail takes two calls: the first finds 0 and lets the scan store 99, the second
        // turns 99 into 255.
        if (here == kMapTrail) return;
        if (IsTrailable(here)) here = kMapTrail;
    }
    // In 64 bits: a cell at the int limits (a position from a file) must not
    // overflow the window's bounds.
    for (int64_t r = int64_t{cell.y} - kRevealRows; r <= int64_t{cell.y} + kRevealRows; ++r) {
        for (int64_t c = int64_t{cell.x} - kRevealColumns; c <= int64_t{cell.x} + kRevealColumns; ++c) {
            if (r < 0 || c < 0 || r >= gridHeight || c >= gridWidth) continue;
            int row = static_cast<int>(r);
            int column = static_cast<int>(c);
            uint8_t& seen = mapMemory[CellIndex(column, row)];
            // Only unseen cells are filled, so a cell that changes later keeps its old code here
            // until UpdateMapMemory rewrites it or its memory is set back to 0.
            if (seen != 0) continue;
            int code = MapDisplayCode(column, row);
            if (code != 0) seen = static_cast<uint8_t>(code);
        }
    }
}

uint8_t World::MapMarker(Player* object) {
    if (!object) return 0;
    MapMarkerFacts facts;
    if (gMapMarkerFactsHook) gMapMarkerFactsHook(object, facts);
    switch (object->kind) {
        case kKindNubbo:
            return 1;
        case kKindComputron:
        case kKindTelematic:
            return 2;
        case kKindTelepad:
            // The mask keeps the marker within 3 to 6, below the 7 of a telematic slot.
            return static_cast<uint8_t>(3 + (facts.telepadState & 3));
        case kKindTelematicSlot:
            return 7;
        case kKindLever:
        case kKindRadio:
        case kKindCrateButton:
            return 8;
        case kKindComputer:
            return 9;
        case kKindPickup:
            if (facts.pickupTaken) return 0;
            switch (facts.pickupType) {
                case 8:
                    return 10;
                case 7:
                    return 11;
                case 9:
                    return 12;
                default:
                    return 13;
            }
        default:
            return 0;
    }
}

const Player* World::RobotPlayer() const {
#ifdef ZTP_HAVE_ROBOT_CLASS
    return robot;
#else
    // The robot class derives from Player alone.
    return reinterpret_cast<const Player*>(robot);
#endif
}

bool World::InMapWindow(int column, int row) const {
    if (!robot) return false;
    IPoint r = WorldToGrid(RobotPlayer()->position);
    // Differences in 64 bits: far cells must not wrap into the window.
    int64_t dx = static_cast<int64_t>(column) - r.x;
    int64_t dy = static_cast<int64_t>(row) - r.y;
    // Both ends count, so the window is 35 columns by 21 rows with the robot's cell in the middle.
    return std::llabs(dx) <= kWindowColumns && std::llabs(dy) <= kWindowRows;
}

void World::UpdateMapMemory() {
    if (!robot || !mapMemory) return;
    size_t count = static_cast<size_t>(gridWidth) * static_cast<size_t>(gridHeight);
    if (objectMarks.size() != count) return;
    IPoint r = WorldToGrid(RobotPlayer()->position);
    // The window is clipped to the grid: with the robot in column 5 it starts at column 0 instead
    // of -12. For a robot far outside the grid, a lower bound passes its upper one and nothing is
    // written.
    int64_t left = std::max<int64_t>(static_cast<int64_t>(r.x) - kWindowColumns, 0);
    int64_t right = std::min<int64_t>(static_cast<int64_t>(r.x) + kWindowColumns, gridWidth - 1);
    int64_t top = std::max<int64_t>(static_cast<int64_t>(r.y) - kWindowRows, 0);
    int64_t bottom = std::min<int64_t>(static_cast<int64_t>(r.y) + kWindowRows, gridHeight - 1);
    for (int64_t row = top; row <= bottom; ++row) {
        for (int64_t column = left; column <= right; ++column) {
            size_t index = CellIndex(static_cast<int>(column), static_cast<int>(row));
            int code = MapDisplayCode(static_cast<int>(column), static_cast<int>(row));
            uint8_t& seen = mapMemory[index];
            // The trail survives while the cell is still empty or passable; once something else
            // stands there, its code replaces the trail.
            if (!(seen == kMapTrail && IsTrailable(code))) seen = static_cast<uint8_t>(code);
            uint8_t tube = tubeMarks && tubeMarks[index] >= 1 && tubeMarks[index] <= 63 ? kTubeBit : 0;
            objectMarks[index] = tube;
        }
    }
    auto mark = [&](Player* object) {
        if (!object || object->IsKilled()) return;
        uint8_t marker = MapMarker(object);
        if (marker == 0) return;
        IPoint c = WorldToGrid(object->position);
        if (c.x < left || c.x > right || c.y < top || c.y > bottom) return;
        uint8_t& byte = objectMarks[CellIndex(c.x, c.y)];
        // Markers end at 13, so they leave the tube bit alone. A later object in the same cell
        // replaces the marker of an earlier one, so the objects list wins over the parked list.
        byte = static_cast<uint8_t>((byte & kTubeBit) | marker);
    };
    for (int i = 0; i < parked.mCount; ++i) mark(parked[i]);
    for (int i = 0; i < objects.mCount; ++i) mark(static_cast<Player*>(objects[i]));
}

#undef ZTP_HAVE_ROBOT_CLASS
