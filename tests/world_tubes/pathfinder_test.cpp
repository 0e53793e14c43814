/*
 * Checks Pathfinder::Go on hand-drawn grids and, for random ones, against a separate least-cost
 * search. Prepare loads a Grid into the finder, Go searches between two cells, and the tests read
 * the outcome from bestCost, bestDepth, route and turns. A route costs the cells moved plus its
 * straight runs, so each corner adds as much as one step. Records flattens turns so that whole
 * routes can be compared as plain integers. The finder points into the bytes of the Grid given to
 * Prepare, so that Grid must stay alive and unchanged in size while Go runs.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <queue>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "game/entities/pathfinder.h"

namespace {

// A grid from rows: '#' blocked, anything else free.
struct Grid {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;

    explicit Grid(const std::vector<std::string>& rows) {
        height = static_cast<int>(rows.size());
        // An empty list gives width 0 without reading rows[0]. Otherwise the first row sets the
        // width, and the other rows must be as long for x + y * width to find the right byte.
        width = height ? static_cast<int>(rows[0].size()) : 0;
        for (const std::string& row : rows)
            for (char c : row) bytes.push_back(c == '#' ? 1 : 0);
    }
    Grid(int w, int h, std::vector<uint8_t> b) : width(w), height(h), bytes(std::move(b)) {}
};

void Prepare(Pathfinder& finder, Grid& grid) {
    finder.Reset();
    finder.width = grid.width;
    finder.height = grid.height;
    finder.grid = grid.bytes.data();
    // One entry per cell, indexed like the grid. The array is not initialised here, so a cost that
    // a test reads from it was written by Go.
    finder.costs = new uint32_t[static_cast<size_t>(grid.width * grid.height)];
}

// Turns each record into {x, y, kind, end} in route order. The start cell has no record, so a
// route of n moves gives n entries.
std::vector<std::array<int, 4>> Records(const Pathfinder& finder) {
    std::vector<std::array<int, 4>> out;
    for (int i = 0; i < finder.turns.mCount; ++i) {
        const Pathfinder::Turn* t = finder.turns[i];
        out.push_back({t->x, t->y, t->kind, t->end});
    }
    return out;
}

struct RouteCase {
    const char* name;
    std::vector<std::string> rows;
    int x1, y1, x2, y2;
    int cost;
    // In these cases kind 1 is a cell crossed sideways, 2 one crossed up or down, 3 a corner open
    // to the left and below, 4 a corner open to the right and below, and 0 the target. end stays 0
    // until the target, where it tells the last move: 2 down, 3 left, 4 right.
    std::vector<std::array<int, 4>> records;  // x, y, kind, end
};

TEST(Pathfinder, RoutesByStraightRunsInTheTieOrder) {
    // Where routes cost the same, the cases fix which one wins: a first move up beats left or
    // right, and left or right beats down. From (0, 0) to (2, 2) both one-corner routes cost 4
    // cells + 2 runs = 6, and the one going right first is expected.
    const std::vector<RouteCase> cases = {
        {"straight run of four cells",
         {"....."},
         0,
         0,
         4,
         0,
         5,
         {{1, 0, 1, 0}, {2, 0, 1, 0}, {3, 0, 1, 0}, {4, 0, 0, 4}}},
        {"straight down", {".", ".", "."}, 0, 0, 0, 2, 3, {{0, 1, 2, 0}, {0, 2, 0, 2}}},
        {"two right and two down: right first",
         {"...", "...", "..."},
         0,
         0,
         2,
         2,
         6,
         {{1, 0, 1, 0}, {2, 0, 3, 0}, {2, 1, 2, 0}, {2, 2, 0, 2}}},
        {"two left and two up: up first",
         {"...", "...", "..."},
         2,
         2,
         0,
         0,
         6,
         {{2, 1, 2, 0}, {2, 0, 3, 0}, {1, 0, 1, 0}, {0, 0, 0, 3}}},
        {"right and above: up first", {"..", ".."}, 0, 1, 1, 0, 4, {{0, 0, 4, 0}, {1, 0, 0, 4}}},
        {"left and below: left first", {"..", ".."}, 1, 0, 0, 1, 4, {{0, 0, 4, 0}, {0, 1, 0, 2}}},
        {"right and below the corner pieces", {"..", ".."}, 0, 0, 1, 1, 4, {{1, 0, 3, 0}, {1, 1, 0, 2}}},
        {"left and above", {"..", ".."}, 1, 1, 0, 0, 4, {{1, 0, 3, 0}, {0, 0, 0, 3}}},
        {"up then right around a wall",
         {"....", ".#..", "S#..", ".#.."},
         0,
         2,
         2,
         2,
         9,
         {{0, 1, 2, 0}, {0, 0, 4, 0}, {1, 0, 1, 0}, {2, 0, 3, 0}, {2, 1, 2, 0}, {2, 2, 0, 2}}},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid(c.rows);
        Pathfinder finder;
        Prepare(finder, grid);
        ASSERT_TRUE(finder.Go(c.x1, c.y1, c.x2, c.y2));
        EXPECT_EQ(finder.bestCost, c.cost);
        EXPECT_EQ(Records(finder), c.records);
    }
}

TEST(Pathfinder, AStraightRouteNeedsNoCorner) {
    Grid grid({"....."});
    Pathfinder finder;
    Prepare(finder, grid);
    ASSERT_TRUE(finder.Go(0, 0, 4, 0));
    // bestDepth counts corners, so a single run has depth 0 and a route has bestDepth + 1 runs.
    EXPECT_EQ(finder.bestDepth, 0);
}

TEST(Pathfinder, AWallDetourCostsTheCellsMovedPlusThreeRuns) {
    Grid grid({".......", "...#...", "......."});
    Pathfinder finder;
    Prepare(finder, grid);
    ASSERT_TRUE(finder.Go(0, 1, 6, 1));
    // Up, across, down: 1 + 6 + 1 cells in three runs.
    EXPECT_EQ(finder.turns.mCount, 8);
    EXPECT_EQ(finder.bestCost, 8 + 3);
    // The ways above and below the wall both cost 11. Row 0 shows that the upper one was taken,
    // and end 2 that the last move goes down onto the target.
    EXPECT_EQ(finder.turns[0]->y, 0);
    EXPECT_EQ(finder.turns[finder.turns.mCount - 1]->end, 2);
}

TEST(Pathfinder, ABlockedTargetIsRefusedAfterTheFullSearch) {
    Grid grid({"....#"});
    Pathfinder finder;
    Prepare(finder, grid);
    EXPECT_FALSE(finder.Go(0, 0, 4, 0));
    EXPECT_EQ(finder.turns.mCount, 0);
    // The route was found and recorded before the target was refused.
    EXPECT_EQ(finder.bestDepth, 0);
    // The search steps onto the blocked target like any other cell: 4 cells + 1 run = 5.
    EXPECT_EQ(finder.bestCost, 5);
    EXPECT_NE(finder.costs[3], UINT32_MAX);
}

TEST(Pathfinder, ATargetOutsideTheGridIsRefused) {
    Grid grid({"...."});
    Pathfinder finder;
    Prepare(finder, grid);
    EXPECT_FALSE(finder.Go(0, 0, 7, 0));
    EXPECT_EQ(finder.turns.mCount, 0);
}

// A staircase corridor of `moves` one-cell moves alternating right and down:
// the only route has moves - 1 corners.
Grid Staircase(int moves, int& tx, int& ty) {
    // The first move goes right, so an odd count has one more move right than down: 51 moves are
    // 26 right and 25 down and need a grid of 27 by 26.
    int w = (moves + 1) / 2 + 1;
    int h = moves / 2 + 1;
    std::vector<uint8_t> bytes(static_cast<size_t>(w * h), 1);
    int x = 0, y = 0;
    bytes[0] = 0;
    for (int i = 0; i < moves; ++i) {
        if (i % 2 == 0)
            ++x;
        else
            ++y;
        bytes[static_cast<size_t>(x + y * w)] = 0;
    }
    tx = x;
    ty = y;
    return Grid(w, h, bytes);
}

TEST(Pathfinder, FiftyCornersAreTheMost) {
    // These staircases have 49, 50 and 51 corners, so the last is one corner over the limit.
    for (int moves : {50, 51, 52}) {
        SCOPED_TRACE(moves);
        int tx = 0, ty = 0;
        Grid grid = Staircase(moves, tx, ty);
        Pathfinder finder;
        Prepare(finder, grid);
        bool found = finder.Go(0, 0, tx, ty);
        if (moves <= 51) {
            // 51 moves reach the target at the deepest level: its place is the
            // route's 51st.
            ASSERT_TRUE(found);
            EXPECT_EQ(finder.bestDepth, moves - 1);
            EXPECT_EQ(finder.turns.mCount, moves);
            // With 50 corners there are 51 runs, and the target, where the last run ends, sits at
            // index 50.
            EXPECT_EQ(finder.route[moves - 1], IPoint(tx, ty));
            const Pathfinder::Turn* last = finder.turns[finder.turns.mCount - 1];
            EXPECT_EQ(last->x, tx);
            EXPECT_EQ(last->y, ty);
            EXPECT_EQ(last->kind, 0);
        } else {
            EXPECT_FALSE(found);
            EXPECT_EQ(finder.turns.mCount, 0);
        }
    }
}

TEST(Pathfinder, StartOnTheTarget) {
    Grid open({"..", ".."});
    Pathfinder finder;
    Prepare(finder, open);
    EXPECT_TRUE(finder.Go(0, 0, 0, 0));
    EXPECT_EQ(finder.turns.mCount, 0);

    Grid shut({".#", "##"});
    Prepare(finder, shut);
    // The shared cell is free but walled in, which is enough for a refusal, although no move is
    // needed to be on the target.
    EXPECT_FALSE(finder.Go(0, 0, 0, 0));

    Grid blocked({"#.", ".."});
    Prepare(finder, blocked);
    // Free neighbours do not help when the shared cell is itself blocked.
    EXPECT_FALSE(finder.Go(0, 0, 0, 0));
}

TEST(Pathfinder, ASecondGoStartsAfresh) {
    Grid grid({"....", "...."});
    Pathfinder finder;
    Prepare(finder, grid);
    ASSERT_TRUE(finder.Go(0, 0, 3, 0));
    // The first route leaves a cost of 4 and four records fewer one, that is three. Any left in
    // turns would make the second list longer than its single entry.
    ASSERT_TRUE(finder.Go(0, 0, 0, 1));
    EXPECT_EQ(finder.bestCost, 2);
    EXPECT_EQ(Records(finder), (std::vector<std::array<int, 4>>{{0, 1, 0, 2}}));
}

TEST(Pathfinder, NothingOutsideTheGridIsRead) {
    Pathfinder finder;
    finder.Reset();
    finder.width = 0;
    finder.height = 4;
    // A width of 0 means that there are no cells. The test sets neither grid nor costs, so Go has
    // to answer without reading them.
    EXPECT_FALSE(finder.Go(0, 0, 0, 1));

    // A grid of exactly its bytes: a start outside reads nothing past them
    // (the sanitizer build would see it).
    Grid grid({"..", ".."});
    std::vector<uint8_t> exact(grid.bytes);
    // A start off the side can still give an index inside the array: in a grid two wide, (2, 0)
    // and (0, 1) both come to x + y * width = 2. Checking the index alone would not tell them
    // apart, so x and y matter separately.
    for (auto start : {std::pair<int, int>{5, 5}, {-3, -3}, {2, 0}, {0, 2}, {-1, 1}, {1, -1}}) {
        Prepare(finder, grid);
        finder.grid = exact.data();
        bool found = finder.Go(start.first, start.second, 1, 1);
        // Only a start beside the grid can step in.
        bool beside = (start.first == 2 && start.second == 0) || (start.first == 0 && start.second == 2) ||
                      (start.first == -1 && start.second == 1) || (start.first == 1 && start.second == -1);
        EXPECT_EQ(found, beside) << start.first << "," << start.second;
    }
}

TEST(Pathfinder, TheScratchFormOnlyAnswers) {
    Grid grid({"...", ".#.", "..."});
    Pathfinder finder;
    Prepare(finder, grid);
    EXPECT_TRUE(finder.Go(0, 0, 2, 2, nullptr, 50));
    EXPECT_EQ(finder.turns.mCount, 0);
    // Without a scratch array Go only tells whether the target can be reached. It keeps no route,
    // hence the depth of -1.
    EXPECT_EQ(finder.bestDepth, -1);
    Pathfinder::Turn scratch[50];
    EXPECT_TRUE(finder.Go(0, 0, 2, 2, scratch, 50));
    // With a scratch array the cost is known as well, 4 cells + 2 runs = 6, but turns still stays
    // empty.
    EXPECT_EQ(finder.bestCost, 6);
    EXPECT_EQ(finder.turns.mCount, 0);
    Grid walled({".#.", "##.", "..."});
    Prepare(finder, walled);
    EXPECT_FALSE(finder.Go(0, 0, 2, 2, nullptr, 50));
}

// Least cost from (sx, sy) to (tx, ty) over (cell, direction) states: a move
// on in the same direction costs 1, any other move 2 (a new run), the first
// move 2. -1 when the target cannot be reached.
int Dijkstra(const Grid& grid, int sx, int sy, int tx, int ty) {
    const int dx[4] = {0, -1, 1, 0};
    const int dy[4] = {-1, 0, 0, 1};
    const int w = grid.width, h = grid.height;
    // Each cell has four slots, one per direction of arrival, because the cost of going on depends
    // on it. Of two arrivals at the same cost c, one heading right and one heading down, the first
    // continues downwards for c + 2 and the second for c + 1.
    std::vector<int> best(static_cast<size_t>(w * h * 4), INT_MAX);
    using Item = std::tuple<int, int, int, int>;  // cost, x, y, dir
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    auto push = [&](int cost, int x, int y, int dir) {
        int& slot = best[static_cast<size_t>((x + y * w) * 4 + dir)];
        // Only a strictly lower cost is queued. The dearer entry for the same slot cannot be taken
        // out of the queue, so it stays there and is skipped when it is popped.
        if (cost < slot) {
            slot = cost;
            open.emplace(cost, x, y, dir);
        }
    };
    auto moves = [&](int cost, int x, int y, int from) {
        for (int d = 0; d < 4; ++d) {
            int nx = x + dx[d], ny = y + dy[d];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            int step = d == from ? 1 : 2;
            // The target is tested before the blocked byte, so it can be entered even when it is
            // blocked itself.
            if (nx == tx && ny == ty) {
                push(cost + step, nx, ny, d);
                continue;
            }
            if (grid.bytes[static_cast<size_t>(nx + ny * w)] == 1) continue;
            push(cost + step, nx, ny, d);
        }
    };
    // -1 matches no direction, so every first move costs 2. A straight run of four cells then
    // costs 2 + 1 + 1 + 1 = 5, the same as 4 cells + 1 run.
    moves(0, sx, sy, -1);
    while (!open.empty()) {
        auto [cost, x, y, dir] = open.top();
        open.pop();
        if (cost != best[static_cast<size_t>((x + y * w) * 4 + dir)]) continue;
        // Entries leave the queue in order of cost, so the first valid one on the target is the
        // least.
        if (x == tx && y == ty) return cost;
        moves(cost, x, y, dir);
    }
    return -1;
}

TEST(Pathfinder, FindsTheLeastCostOnRandomGrids) {
    // The seed is fixed and the raw generator output is reduced with %, so every run gets the same
    // grids. The library's distributions could give other values on another platform.
    std::mt19937 random(20261213u);
    int found = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes(144);
        // Between 15 and 44 percent of the cells are blocked, before the two ends are cleared.
        int percent = 15 + static_cast<int>(random() % 30);
        for (uint8_t& b : bytes) b = static_cast<int>(random() % 100) < percent ? 1 : 0;
        int sx = static_cast<int>(random() % 12), sy = static_cast<int>(random() % 12);
        int tx = static_cast<int>(random() % 12), ty = static_cast<int>(random() % 12);
        // The two searches differ here: Dijkstra would step out and back for 2 + 2 = 4, while Go
        // records no move at all.
        if (sx == tx && sy == ty) continue;
        // Clearing both ends after the random fill means that a refusal can only come from the
        // cells between them.
        bytes[static_cast<size_t>(sx + sy * 12)] = 0;
        bytes[static_cast<size_t>(tx + ty * 12)] = 0;
        Grid grid(12, 12, bytes);
        Pathfinder finder;
        Prepare(finder, grid);
        bool routed = finder.Go(sx, sy, tx, ty);
        int expected = Dijkstra(grid, sx, sy, tx, ty);
        SCOPED_TRACE(round);
        if (expected < 0) {
            EXPECT_FALSE(routed);
            continue;
        }
        ASSERT_TRUE(routed);
        ++found;
        EXPECT_EQ(finder.bestCost, expected);
        // The records walk the route: one per cell moved, each a neighbour of
        // the one before.
        int runs = finder.bestDepth + 1;
        // The records have to account for the cost on their own: one per cell moved, plus the
        // runs.
        EXPECT_EQ(finder.turns.mCount + runs, expected);
        int px = sx, py = sy;
        for (int i = 0; i < finder.turns.mCount; ++i) {
            const Pathfinder::Turn* t = finder.turns[i];
            EXPECT_EQ(std::abs(t->x - px) + std::abs(t->y - py), 1);
            if (i + 1 < finder.turns.mCount) {
                EXPECT_EQ(grid.bytes[static_cast<size_t>(t->x + t->y * 12)], 0);
            }
            px = t->x;
            py = t->y;
        }
        EXPECT_EQ(px, tx);
        EXPECT_EQ(py, ty);
    }
    // Without this the test could pass on grids where hardly any target can be reached.
    EXPECT_GT(found, 100);
}

}  // namespace
