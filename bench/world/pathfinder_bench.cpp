// The tube path finder on open boxes (start and target in opposite corners)
// and on a serpentine maze. The search is exhaustive, pruned only by the best
// cost per cell.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/entities/pathfinder.h"

namespace {

struct Case {
    int width;
    int height;
    std::vector<uint8_t> grid;
    int x1, y1, x2, y2;
};

Case OpenBox(int size) {
    return Case{size, size, std::vector<uint8_t>(static_cast<size_t>(size * size), 0), 0, 0, size - 1, size - 1};
}

// Walls across every third row, each open at alternating ends.
Case Maze(int size) {
    Case c{size, size, std::vector<uint8_t>(static_cast<size_t>(size * size), 0), 0, 0, size - 1, size - 1};
    for (int y = 2, n = 0; y < size - 1; y += 3, ++n)
        for (int x = 0; x < size; ++x) {
            bool gap = (n % 2 == 0) ? x == size - 1 : x == 0;
            if (!gap) c.grid[static_cast<size_t>(x + y * size)] = 1;
        }
    return c;
}

void Run(benchmark::State& state, const Case& c) {
    bool found = false;
    for (auto _ : state) {
        Pathfinder finder;
        finder.Reset();
        finder.width = c.width;
        finder.height = c.height;
        finder.grid = c.grid.data();
        finder.costs = new uint32_t[c.grid.size()];
        found = finder.Go(c.x1, c.y1, c.x2, c.y2);
        benchmark::DoNotOptimize(finder.turns.mCount);
    }
    state.counters["found"] = found ? 1 : 0;
}

void BM_Pathfinder(benchmark::State& state) {
    int kind = static_cast<int>(state.range(0));
    int size = static_cast<int>(state.range(1));
    Run(state, kind == 0 ? OpenBox(size) : Maze(size));
    state.SetLabel(kind == 0 ? "open" : "maze");
}
BENCHMARK(BM_Pathfinder)->Args({0, 30})->Args({0, 60})->Args({1, 30})->Args({1, 60})->Unit(benchmark::kMicrosecond);

}  // namespace
