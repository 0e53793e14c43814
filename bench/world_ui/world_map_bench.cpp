// The map memory's per-tick window update (physics 2) with the objects of a
// typical level, and the reveal on entering a cell.
#include <benchmark/benchmark.h>

#include "game/entities/player.h"
#include "game/world/world.h"

namespace {

// Sets only the kind and position, the two things in which the benchmark's objects differ.
struct Placed : Player {
    Placed(int k, KespPoint at) {
        kind = k;
        position = at;
    }
};

void BM_UpdateMapMemory(benchmark::State& state) {
    World world;
    world.physics = 2;
    world.InitializeGrid(200, 100);
    // Marks one cell in five, along diagonals: columns 0, 5, 10 in row 0 and 1, 6, 11 in row 1.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) *world.GetGridPtr(x, y) = (x * 7 + y * 3) % 5 == 0 ? 3u : 0u;
    Placed robot(kKindRobot, KespPoint(4020.0f, 2020.0f));
    world.robot = reinterpret_cast<Robot*>(&robot);
    const int kinds[] = {kKindPickup, kKindRedGuy, kKindComputer, kKindLever, kKindTelepad};
    for (int i = 0; i < static_cast<int>(state.range(0)); ++i) {
        KespPoint at(static_cast<float>((i * 37) % 8000), static_cast<float>((i * 53) % 4000));
        world.objects.Add(new Placed(kinds[i % 5], at));
    }
    for (auto _ : state) {
        world.UpdateMapMemory();
        benchmark::DoNotOptimize(world.mapMemory[0]);
    }
    // The robot is a local declared after the World and dies first, so the World must not still
    // point to it.
    world.robot = nullptr;
}
BENCHMARK(BM_UpdateMapMemory)->Arg(0)->Arg(300)->Arg(3000);

void BM_RevealMap(benchmark::State& state) {
    World world;
    world.InitializeGrid(200, 100);
    int x = 0;
    for (auto _ : state) {
        world.RevealMap(IPoint(x, 50));
        x = (x + 1) % 200;
        // After 200 steps row 50 is used up; the grid is set up afresh with the clock stopped, so
        // each lap starts alike.
        if (x == 0) {
            state.PauseTiming();
            world.InitializeGrid(200, 100);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_RevealMap);

}  // namespace
