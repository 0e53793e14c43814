// The tube path finder on open boxes (start and target in opposite corners)
// and on a serpentine maze (the search is exhaustive, pruned only by the best
// cost per cell), and the teleporter routing of a whole level.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/entities/pathfinder.h"
#include "tests/support/world_text.h"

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

namespace {

// A filled 40 x 30 level with two hubs, each with slots and pads a few cells
// away: one whole routing per iteration.
std::vector<std::string> TeleporterRows() {
    std::vector<std::string> rows(30, std::string(40, '#'));
    rows[10][10] = 'H';
    rows[20][30] = 'H';
    const int pieces[][3] = {{4, 10, 'S'},  {10, 4, 'S'},  {16, 12, 'T'}, {6, 16, 'T'},  {13, 3, 'T'},
                             {30, 26, 'S'}, {24, 20, 'T'}, {36, 14, 'T'}, {33, 27, 'T'}, {22, 14, 'T'}};
    for (const auto& p : pieces) rows[static_cast<size_t>(p[1])][static_cast<size_t>(p[0])] = static_cast<char>(p[2]);
    return rows;
}

void BM_ConnectTeleporters(benchmark::State& state) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    auto world = test_world::MakeWorld(TeleporterRows(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        world->ConnectTeleporters();
        benchmark::DoNotOptimize(world->tubeMarks);
    }
}
BENCHMARK(BM_ConnectTeleporters)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
