#pragma once
// Pathfinder: the route of a teleporter tube between two cells of a small
// grid of free and blocked cells. A route is a chain of straight runs; it
// costs its cells plus one per run, so every turn costs as much as one more
// cell. The search is depth first, trying up, left, right and down from each
// turning cell, and a cell is searched again only when reached strictly more
// cheaply; of equal routes the first found wins.
//
// Use: construct, Reset, set width, height, grid and costs (width x height
// ints, owned by the Pathfinder from then on), Go, read turns.

#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/math/kesp_point.h"

class Pathfinder {
public:
    // One cell of a route: the piece of tube it needs and, in the target's
    // record, the direction of arrival.
    struct Turn {
        int32_t x = 0;
        int32_t y = 0;
        int32_t kind = 0;  // 1 left-right, 2 up-down, 3 left-down, 4 right-down, 5 left-up, 6 right-up, 0 target
        int32_t end = 0;   // target only: 1 up, 2 down, 3 left, 4 right
    };

    // Corners a route may have.
    static constexpr int kMaxDepth = 50;
    // The cost bound before any route is found.
    static constexpr int32_t kNoCost = 100000;

    Pathfinder();
    virtual ~Pathfinder();
    Pathfinder(const Pathfinder&) = delete;
    Pathfinder& operator=(const Pathfinder&) = delete;

    // Deletes the turn records and frees the cost array; the grid stays.
    void Reset();
    // The route from (x1, y1) to (x2, y2) into turns. False when no route of
    // at most 50 corners exists, or the target is outside the grid or blocked;
    // turns is then empty.
    bool Go(int x1, int y1, int x2, int y2);
    // The same search with the caller's scratch (maxDepth places, at most 50
    // are used) and depth limit, building no turn list. Without scratch it
    // stops at the first route found and answers whether there is one.
    bool Go(int x1, int y1, int x2, int y2, Turn* scratch, int maxDepth);
    // One search step from (x, y) at depth (corners so far) with cost so far.
    bool DoTraceHelper(int x, int y, int targetX, int targetY, int depth, int maxDepth, int cost, Turn* scratch);

    int GetColX(int col) const { return col * 32 + 9; }
    int GetRowY(int row) const { return row * 32 + 25; }
    bool IsBlocked(int x, int y) const;

    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* grid = nullptr;  // row-major, 1 blocked; the caller's
    PointerList<Turn*> turns;       // owning
    // The best route's corners, then the target; one place more than the
    // corners so that a route found at the deepest level keeps its target.
    IPoint route[kMaxDepth + 1];
    uint32_t* costs = nullptr;  // width x height, best cost per cell; owned
    int32_t bestDepth = -1;
    int32_t bestCost = kNoCost;

private:
    void ClearTurns();
    // Fills the cost array and clears the best route.
    void Prepare();
    int CellCount() const;
};
