/*
 * Finds the cheapest tube route and turns it into one record per cell. Prepare resets the costs
 * and the best result, DoTraceHelper searches and leaves the best corners in route, and the
 * two-point Go then walks from corner to corner to choose each piece. The arrays must match width
 * and height before Go is called, since costs is filled and indexed by them. Each two-point Go
 * deletes the previous records, so pointers taken from turns do not outlive it.
 */
#include "game/entities/pathfinder.h"

#include <cstring>

namespace {

// Up, left, right, down: the order in which every turning cell is left.
constexpr int kDirX[4] = {0, -1, 1, 0};
constexpr int kDirY[4] = {-1, 0, 0, 1};

int PathfinderSign(int v) { return (v > 0) - (v < 0); }

// The piece a cell needs for the step into it (in) and the step out (out).
int KindOf(IPoint in, IPoint out) {
    // Both arguments are steps, not sides of the cell. Moving right and then down is in (1, 0),
    // out (0, 1) and gives 3, the piece open to the left and below. A zero step on either side
    // gives -1.
    bool inH = in.x != 0;
    bool inV = in.y != 0;
    bool outH = out.x != 0;
    bool outV = out.y != 0;
    bool inUp = in.y<0, inDown = in.y> 0, inLeft = in.x<0, inRight = in.x> 0;
    bool outUp = out.y<0, outDown = out.y> 0, outLeft = out.x<0, outRight = out.x> 0;
    if (inH && outH) return 1;
    if (inV && outV) return 2;
    if ((inUp && outLeft) || (inRight && outDown)) return 3;
    if ((inUp && outRight) || (inLeft && outDown)) return 4;
    if ((inRight && outUp) || (inDown && outLeft)) return 5;
    if ((inDown && outRight) || (inLeft && outUp)) return 6;
    return -1;
}

}  // namespace

Pathfinder::Pathfinder() { turns.mUnique = false; }

Pathfinder::~Pathfinder() { Reset(); }

void Pathfinder::ClearTurns() {
    for (int i = 0; i < turns.mCount; ++i) delete turns.mItems[i];
    turns.Clear();
}

void Pathfinder::Reset() {
    ClearTurns();
    delete[] costs;
    costs = nullptr;
}

bool Pathfinder::IsBlocked(int x, int y) const {
    if (!grid || x < 0 || y < 0 || x >= width || y >= height) return false;
    return grid[x + y * width] == 1;
}

int Pathfinder::CellCount() const {
    if (width <= 0 || height <= 0) return 0;
    return width * height;
}

void Pathfinder::Prepare() {
    int n = CellCount();
    // Bytes of 0xFF make each cost the largest uint32_t, so the first arrival at a cell is cheaper
    // than what is stored.
    if (costs && n > 0) std::memset(costs, 0xFF, static_cast<size_t>(n) * sizeof(uint32_t));
    bestDepth = -1;
    bestCost = kNoCost;
}

bool Pathfinder::DoTraceHelper(int x, int y, int targetX, int targetY, int depth, int maxDepth, int cost,
                               Turn* scratch) {
    bool found = false;
    for (int dir = 0; dir < 4; ++dir) {
        int qx = x + kDirX[dir];
        int qy = y + kDirY[dir];
        if (qx < 0 || qy < 0) continue;
        // A run's first cell costs 2, one for the cell and one for the run. Three cells right and
        // two down cost 4 + 3 = 7.
        int step = 2;
        while (qx < width && qy < height) {
            // Tested before the wall, so the search also reaches a blocked target; the two-point
            // Go turns that down afterwards.
            if (qx == targetX && qy == targetY) {
                int reached = cost + step;
                if (scratch && reached < bestCost) {
                    bestDepth = depth;
                    for (int i = 0; i < maxDepth; ++i) route[i] = IPoint(scratch[i].x, scratch[i].y);
                    bestCost = reached;
                }
                // The other directions can be dropped: from this cell a straight run is cheaper
                // than any route with a turn.
                return true;
            }
            int index = qx + qy * width;
            if (grid[index] == 1) break;
            // At the depth limit no further corner is placed, but the run goes on, so the last run
            // can still meet the target.
            if (depth < maxDepth) {
                if (scratch) {
                    scratch[depth].x = qx;
                    scratch[depth].y = qy;
                }
                uint32_t reached = static_cast<uint32_t>(cost + step);
                // This also ends loops, because coming back to a cell costs more than the first
                // visit did.
                if (reached < costs[index]) {
                    costs[index] = reached;
                    if (DoTraceHelper(qx, qy, targetX, targetY, depth + 1, maxDepth, cost + step, scratch)) {
                        found = true;
                        if (!scratch) return true;
                    }
                }
            }
            qx += kDirX[dir];
            qy += kDirY[dir];
            ++step;
            if (qx < 0 || qy < 0) break;
        }
    }
    return found;
}

bool Pathfinder::Go(int x1, int y1, int x2, int y2, Turn* scratch, int maxDepth) {
    // The route array holds kMaxDepth corners and the target.
    if (scratch && maxDepth > kMaxDepth) maxDepth = kMaxDepth;
    if (maxDepth < 0) maxDepth = 0;
    Prepare();
    // An empty grid may come without arrays, since the search then never steps inside it and reads
    // neither.
    if (CellCount() > 0 && (!grid || !costs)) return false;
    bool found = DoTraceHelper(x1, y1, x2, y2, 0, maxDepth, 0, scratch);
    return scratch ? bestDepth >= 0 : found;
}

bool Pathfinder::Go(int x1, int y1, int x2, int y2) {
    ClearTurns();
    Prepare();
    if (CellCount() > 0 && (!grid || !costs)) return false;
    Turn scratch[kMaxDepth];
    DoTraceHelper(x1, y1, x2, y2, 0, kMaxDepth, 0, scratch);
    if (bestDepth < 0) return false;
    route[bestDepth] = IPoint(x2, y2);
    if (x2 < 0 || y2 < 0 || x2 >= width || y2 >= height || grid[x2 + y2 * width] == 1) return false;

    const IPoint target(x2, y2);
    IPoint current(x1, y1);
    IPoint waypoint = current;
    int waypointIndex = 0;
    IPoint previous(0, 0);
    // Every step moves one cell and a route costs at least its cells.
    for (int steps = 0; steps <= bestCost; ++steps) {
        IPoint step;
        if (current == target) {
            step = previous;
        } else {
            // The waypoint starts as the start cell, so the first pass takes route[0], which is
            // the target itself when there are no corners. Runs are straight, so one of the two
            // signs is 0.
            if (current == waypoint && waypointIndex <= bestDepth) waypoint = route[waypointIndex++];
            step = IPoint(PathfinderSign(waypoint.x - current.x), PathfinderSign(waypoint.y - current.y));
        }
        bool moved = previous.x != 0 || previous.y != 0;
        if (current == target) {
            // When start and target are the same cell no step was made, and Go succeeds with an
            // empty list.
            if (moved) {
                int end = previous.x < 0 ? 3 : previous.x > 0 ? 4 : previous.y < 0 ? 1 : 2;
                turns.Add(new Turn{current.x, current.y, 0, end});
            }
            return true;
        }
        // The start cell has no step into it and gets no record. On an open 3 by 2 grid, (0, 0) to
        // (2, 1) gives (1, 0) kind 1, (2, 0) kind 3 and (2, 1) with end 2.
        int kind = moved ? KindOf(previous, step) : -1;
        if (kind > 0) turns.Add(new Turn{current.x, current.y, kind, 0});
        current = IPoint(current.x + step.x, current.y + step.y);
        previous = step;
    }
    ClearTurns();
    return false;
}
