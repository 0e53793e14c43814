// Headless ticks of a World the size of a typical level, and the collision
// test with growing crate counts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tests/support/world_text.h"

namespace {

// 120 x 60 cells: a floor, ledges every few rows, a robot, some walkers and
// pickups spread over the level.
std::vector<std::string> LevelRows() {
    std::vector<std::string> rows(60, std::string(120, '.'));
    for (int x = 0; x < 120; ++x) rows[59][x] = '#';
    for (int y = 8; y < 59; y += 8)
        for (int x = (y * 7) % 20; x < 120; x += 24)
            for (int i = 0; i < 10 && x + i < 120; ++i) rows[y][x + i] = '#';
    rows[58][5] = 'R';
    rows[50][60] = 'N';
    for (int i = 0; i < 40; ++i) rows[7 + (i % 6) * 8][(i * 29) % 118 + 1] = (i % 3 == 0) ? 'P' : 'G';
    for (int i = 0; i < 10; ++i) rows[58][20 + i * 9] = 'C';
    return rows;
}

void BM_WorldTick(benchmark::State& state) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    gPhysicsRand.Seed(7);
    auto world = test_world::MakeWorld(LevelRows(), 2);
    uint32_t t = 0;
    for (auto _ : state) {
        fake.replayMasks.push_back((t % 7 < 3 ? 0x2u : 0u) | (t % 11 == 0 ? 0x4u : 0u));
        world->Update();
        fake.log.clear();
        ++t;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorldTick);

void BM_Collide(benchmark::State& state) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    auto world = test_world::MakeWorld(LevelRows(), 2);
    std::vector<Crate*> extra;
    for (int i = 0; i < state.range(0); ++i) {
        Crate* crate = new Crate();
        crate->position = world->GridToWorld(i % 120, 40 + (i / 120) % 10);
        world->objects.Add(crate);
    }
    KespRect box(2000.0f, 2300.0f, 30.0f, 30.0f);
    for (auto _ : state) benchmark::DoNotOptimize(world->Collide(box));
}
BENCHMARK(BM_Collide)->Arg(0)->Arg(100)->Arg(1000);

}  // namespace
