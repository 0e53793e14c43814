// Doors: gates opened by keycards, the nearest unkeyed computer or virus
// door, and keyed door cells opened by their key. An opened door leaves the
// grid at once; its pieces slide away behind the tiles.
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "game/entities/robot.h"
#include "game/levels/float_to_int.h"
#include "game/world/world.h"
#include "game/world/world_door_cells.h"

namespace {

// Finds the cells of a door, lets a sprite slide off from each and empties them. OpenVirusDoor and
// OpenComputerDoor search for the nearest door without a key through OpenNearestDoor, while
// OpenKeyedDoor is handed its cells and splits them into connected doors. PushWall handles
// two-cell gates, whose halves part upwards and downwards. Pieces must be made before the cells
// are cleared, because their picture and travel are read from the grid.
constexpr float kPieceSpeed = 20.0f;
constexpr int kGateLife = 20;
// With a life of 20, a speed of 2 carries each half 40 units, exactly one cell.
constexpr float kGateSpeed = 2.0f;

// Each lower code is its upper code plus one, as in 14 and 15. The two lists must stay in step
// with the switch in PushWall.
bool IsUpperHalf(int code) { return code == 14 || code == 16 || code == 18 || code == 51; }
bool IsLowerHalf(int code) { return code == 15 || code == 17 || code == 19 || code == 52; }

// Squared distance between two cells in single precision.
float CellDistanceSq(IPoint a, IPoint b) {
    // Subtracting in 64 bits avoids overflow for far apart cells. The square is enough, as
    // distances are only compared with each other.
    float dx = static_cast<float>(static_cast<int64_t>(a.x) - static_cast<int64_t>(b.x));
    float dy = static_cast<float>(static_cast<int64_t>(a.y) - static_cast<int64_t>(b.y));
    return dx * dx + dy * dy;
}

int KeyOf(const World& world, int x, int y) {
    // 0 stands for no key, and is also the answer off the grid or without a key layer.
    if (!world.InGrid(x, y) || world.keyLayer.empty()) return 0;
    size_t index = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(world.gridWidth);
    return index < world.keyLayer.size() ? world.keyLayer[index] : 0;
}

// A cell on the grid with the door's code and no key.
bool IsUnkeyedDoor(const World& world, int x, int y, int code) {
    return world.InGrid(x, y) && world.GetGrid(x, y) == code && KeyOf(world, x, y) == 0;
}

// Visits columns first..last and, in each, rows first..last (inclusive),
// skipping cells off the grid.
template <class Visit>
void VisitCells(const World& world, int64_t x0, int64_t x1, int64_t y0, int64_t y1, Visit visit) {
    // Clamping in 64 bits lets callers pass edges beyond the int range; an area wholly off the
    // grid ends up with an empty loop.
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > world.gridWidth - 1) x1 = world.gridWidth - 1;
    if (y1 > world.gridHeight - 1) y1 = world.gridHeight - 1;
    for (int64_t x = x0; x <= x1; ++x) {
        for (int64_t y = y0; y <= y1; ++y) visit(static_cast<int>(x), static_cast<int>(y));
    }
}

// 1 + the cells ahead of (x, y) in direction (dx, dy) that pass ahead(),
// counting up to the grid width at most.
template <class Ahead>
int PieceTravel(const World& world, IPoint cell, int dx, int dy, Ahead ahead) {
    // For door cells at x 5, 6 and 7 moving right, the cell at 5 passes 6 and 7 and returns 3, the
    // one at 6 returns 2 and the one at 7 returns 1. All of them therefore end at x 8, just past
    // the door.
    int t = 1;
    while (t < world.gridWidth) {
        int64_t x = static_cast<int64_t>(cell.x) + static_cast<int64_t>(dx) * t;
        int64_t y = static_cast<int64_t>(cell.y) + static_cast<int64_t>(dy) * t;
        if (x < 0 || y < 0 || x >= world.gridWidth || y >= world.gridHeight) break;
        if (!ahead(static_cast<int>(x), static_cast<int>(y))) break;
        ++t;
    }
    return t;
}

// A piece covers 20 units per step, so a life of 2 * t takes it t cells of 40 units: t of 3 gives
// 6 steps and 120 units.
void AddDoorPiece(World& world, IPoint cell, int dx, int dy, int t) {
    world_doors::AddSlidingPiece(world, world.GetDisplayTile(cell), cell,
                                 KespPoint(kPieceSpeed * static_cast<float>(dx), kPieceSpeed * static_cast<float>(dy)),
                                 2 * t);
}

// The nearest unkeyed door of code over the area (or, when the area is
// empty, the window around centre with the half sizes), slid away from the
// trigger cell.
void OpenNearestDoor(World& world, IPoint trigger, int code, const RectComplex& area, KespPoint centre, float halfW,
                     float halfH) {
    if (!world.cells) return;
    bool found = false;
    IPoint best;
    float bestDistance = 0.0f;
    auto consider = [&](int x, int y) {
        if (!IsUnkeyedDoor(world, x, y, code)) return;
        float d = CellDistanceSq(IPoint(x, y), trigger);
        // The strict comparison keeps the first cell on a tie, which by the visiting order is the
        // leftmost column and then the upper row.
        if (!found || d < bestDistance) {
            found = true;
            best = IPoint(x, y);
            bestDistance = d;
        }
    };
    if (area.GetCount() > 0) {
        for (int i = 0; i < area.GetCount(); ++i) {
            const KespRect& r = area.GetRect(i);
            int64_t left = FloatToInt(r.x);
            int64_t top = FloatToInt(r.y);
            // Rectangles are in cells and both ends count: a left of 4 with a width of 2 visits
            // columns 4, 5 and 6.
            VisitCells(world, left, left + FloatToInt(r.w), top, top + FloatToInt(r.h), consider);
        }
    } else {
        IPoint low = World::WorldToGrid(centre.x - halfW, centre.y - halfH);
        IPoint high = World::WorldToGrid(centre.x + halfW, centre.y + halfH);
        VisitCells(world, low.x, static_cast<int64_t>(high.x) + 1, low.y, static_cast<int64_t>(high.y) + 1, consider);
    }
    if (!found) return;

    const int e = best.x;
    const int f = best.y;
    // One matching cell to the left or right makes the door horizontal. A door of a single cell
    // counts as vertical.
    bool horizontal = IsUnkeyedDoor(world, e - 1, f, code) || IsUnkeyedDoor(world, e + 1, f, code);
    int sx = horizontal ? 1 : 0;
    int sy = horizontal ? 0 : 1;
    std::vector<IPoint> door{best};
    bool before = true;
    bool after = true;
    // Grows the door from the found cell both ways along one line, each side stopping at its first
    // cell that does not match. The grid's edges guarantee an end.
    for (int64_t step = 1; before || after; ++step) {
        if (before) {
            int64_t x = e - sx * step;
            int64_t y = f - sy * step;
            if (x >= 0 && y >= 0 && IsUnkeyedDoor(world, static_cast<int>(x), static_cast<int>(y), code))
                door.emplace_back(static_cast<int>(x), static_cast<int>(y));
            else
                before = false;
        }
        if (after) {
            int64_t x = e + sx * step;
            int64_t y = f + sy * step;
            if (x < world.gridWidth && y < world.gridHeight &&
                IsUnkeyedDoor(world, static_cast<int>(x), static_cast<int>(y), code))
                door.emplace_back(static_cast<int>(x), static_cast<int>(y));
            else
                after = false;
        }
    }

    // A horizontal door moves right if the trigger lies to the right of the found cell, otherwise
    // left. A vertical one moves down if the trigger lies above, otherwise up. Equal coordinates
    // give -1.
    int dx = 0;
    int dy = 0;
    if (horizontal)
        dx = trigger.x > e ? 1 : -1;
    else
        dy = trigger.y < f ? 1 : -1;
    for (const IPoint& cell : door) {
        int t = PieceTravel(world, cell, dx, dy, [&](int x, int y) { return world.GetGrid(x, y) == code; });
        AddDoorPiece(world, cell, dx, dy, t);
    }
    // A separate pass, because PieceTravel counts the codes still in the grid; clearing each cell
    // at once would shorten the travel of the pieces after it.
    for (const IPoint& cell : door) world_doors::ClearCellAndPaint(world, cell.x, cell.y);
    PlaySound("sounds://computerdoor", 1.0f, 1.0f);
}

}  // namespace

void World::OpenVirusDoor(IPoint cell) {
    // Physics 2 uses a fixed zoom, so which door opens does not depend on the player's view: 240 /
    // 0.8 reaches 300 units to each side. The window matters only while virusDoors is empty.
    float z = physics == 2 ? 0.8f : zoom;
    OpenNearestDoor(*this, cell, kTileVirusDoor, virusDoors, GridToWorld(cell), 240.0f / z, 160.0f / z);
}

void World::OpenComputerDoor(IPoint cell) {
    float z = physics == 2 ? 0.8f : zoom;
    // The search window lies around the camera, yet the nearest door is still measured from the
    // given cell.
    KespPoint centre(camera.x + cameraShift.x, camera.y + cameraShift.y);
    OpenNearestDoor(*this, cell, kTileComputerDoor, computerDoors, centre, (CameraWidth() * 0.5f) / z, 160.0f / z);
}

void World::OpenKeyedDoor(std::vector<IPoint>& given, int, IPoint cell) {
    std::set<std::pair<int, int>> left;
    for (const IPoint& c : given) {
        // The set drops duplicates and cells off the grid, so a cell listed twice still gives one
        // piece.
        if (InGrid(c.x, c.y)) left.emplace(c.x, c.y);
    }
    while (!left.empty()) {
        std::vector<IPoint> group;
        std::set<std::pair<int, int>> inGroup;
        std::vector<std::pair<int, int>> stack{*left.begin()};
        left.erase(left.begin());
        while (!stack.empty()) {
            std::pair<int, int> top = stack.back();
            stack.pop_back();
            group.emplace_back(top.first, top.second);
            inGroup.insert(top);
            const std::pair<int, int> around[4] = {{top.first + 1, top.second},
                                                   {top.first - 1, top.second},
                                                   {top.first, top.second + 1},
                                                   {top.first, top.second - 1}};
            for (const auto& next : around) {
                auto it = left.find(next);
                if (it == left.end()) continue;
                // Taken out of left before it is pushed, so a cell reached from two sides is not
                // stacked twice. Diagonal contact does not join cells; they become separate doors.
                left.erase(it);
                stack.push_back(next);
            }
        }

        bool horizontal = false;
        for (const IPoint& c : group) {
            // A single pair side by side makes the whole group horizontal, even if it has several
            // rows.
            if (inGroup.count({c.x - 1, c.y}) || inGroup.count({c.x + 1, c.y})) {
                horizontal = true;
                break;
            }
        }
        IPoint nearest = group[0];
        float nearestDistance = CellDistanceSq(nearest, cell);
        for (size_t i = 1; i < group.size(); ++i) {
            float d = CellDistanceSq(group[i], cell);
            if (d < nearestDistance) {
                nearest = group[i];
                nearestDistance = d;
            }
        }
        int dx = 0;
        int dy = 0;
        if (horizontal)
            dx = cell.x > nearest.x ? 1 : -1;
        else
            dy = cell.y < nearest.y ? 1 : -1;
        for (const IPoint& c : group) {
            // Travel is counted over the group instead of the grid's codes, so another door
            // standing right behind this one does not lengthen it.
            int t = PieceTravel(*this, c, dx, dy, [&](int x, int y) { return inGroup.count({x, y}) != 0; });
            AddDoorPiece(*this, c, dx, dy, t);
        }
        for (const IPoint& c : group) world_doors::ClearCellAndPaint(*this, c.x, c.y);
    }
    PlaySound("sounds://computerdoor", 1.0f, 1.0f);
}

bool World::PushWall(KespPoint point) {
    IPoint pushed = WorldToGrid(point);
    if (!InGrid(pushed.x, pushed.y) || !cells || !robot) return false;
    int code = GetGrid(pushed.x, pushed.y);
    bool allowed = false;
    switch (code) {
        case 14:
        case 15:
            allowed = robot->apps[kAppRedKey];
            break;
        case 16:
        case 17:
            allowed = robot->apps[kAppGreenKey];
            break;
        case 18:
        case 19:
            allowed = robot->apps[kAppBlueKey];
            break;
        case 51:
        case 52:
            allowed = robot->goldKeys > 0;
            // Only the gold key is used up; the coloured keys are flags that stay set. No later
            // step can refuse the push, so a key is not spent in vain.
            if (allowed) robot->goldKeys -= 1;
            break;
        default:
            break;
    }
    if (!allowed) return false;
    bool lower = IsLowerHalf(code);
    // Either half may be pushed: code 15 at (7, 4) makes (7, 3) the upper cell and (7, 4) the
    // lower one.
    IPoint upper = lower ? IPoint(pushed.x, pushed.y - 1) : pushed;
    IPoint below = lower ? pushed : IPoint(pushed.x, pushed.y + 1);

    // The key is taken from the pushed half alone, and Activate runs while the gate still stands.
    // Both halves are read again afterwards, so a half that is gone by then is left alone.
    int key = KeyOf(*this, pushed.x, pushed.y);
    if (key != 0) Activate(key, pushed);
    PlaySound("sounds://opendoor", 1.0f, 1.0f);

    if (InGrid(upper.x, upper.y) && IsUpperHalf(GetGrid(upper.x, upper.y))) {
        // The code is saved before SetGrid wipes it, since the piece needs it for its sprite.
        int upperCode = GetGrid(upper.x, upper.y);
        SetGrid(upper.x, upper.y, 0);
        world_doors::AddSlidingPiece(*this, world_doors::TileSprite(upperCode), upper, KespPoint(0.0f, -kGateSpeed),
                                     kGateLife);
    }
    if (InGrid(below.x, below.y) && IsLowerHalf(GetGrid(below.x, below.y))) {
        int lowerCode = GetGrid(below.x, below.y);
        SetGrid(below.x, below.y, 0);
        world_doors::AddSlidingPiece(*this, world_doors::TileSprite(lowerCode), below, KespPoint(0.0f, kGateSpeed),
                                     kGateLife);
    }
    return true;
}
