// Lazy drips far from the view and patrolling guys, 1,000 ticks per
// iteration; grid writes through the drip column registry.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/entities/acid.h"
#include "game/entities/blue_guy.h"
#include "game/entities/drip.h"
#include "game/entities/red_guy.h"
#include "tests/support/world_text.h"

namespace {

// 400 x 12 cells under a ceiling: the robot at the left end, 200 drips from
// column 200 on.
std::vector<std::string> DripRows() {
    std::vector<std::string> rows(12, std::string(400, '.'));
    rows[0] = std::string(400, '#');
    rows[11] = std::string(400, '#');
    rows[10][2] = 'R';
    return rows;
}

void BM_LazyDrips(benchmark::State& state) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    gPhysicsRand.Seed(7);
    gDripColumns.clear();
    auto world = test_world::MakeWorld(DripRows(), 2);
    world->robot->live = false;
    world->robot->stunTicks = 0;
    std::vector<Drip*> drips;
    for (int i = 0; i < 200; ++i) {
        Drip* drip = new Drip();
        drip->position = world->GridToWorld(200 + i, 1);
        drip->cell = IPoint(200 + i, 1);
        world->objects.Add(drip);
        drips.push_back(drip);
    }
    int acids = 0;
    for (auto _ : state) {
        for (int t = 0; t < 1000; ++t) {
            fake.replayMasks.push_back(0);
            world->Update();
            fake.log.clear();
        }
        for (int i = 0; i < world->objects.mCount; ++i)
            acids += static_cast<Player*>(world->objects[i])->kind == kKindAcid;
        // Grid writes in the drips' columns (below the drops' paths: the
        // rows stay as they are).
        for (int k = 0; k < 10000; ++k) DripColumnChanged(*world, 200 + k % 200, 11);
    }
    state.counters["acid_objects"] = static_cast<double>(acids);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_LazyDrips)->Unit(benchmark::kMillisecond);

// 60 x 20 cells: floors at every fourth row with blue guys' shafts between.
std::vector<std::string> GuyRows() {
    std::vector<std::string> rows(21, std::string(60, '.'));
    for (int y = 4; y < 21; y += 4)
        for (int x = 0; x < 60; ++x) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    for (int y = 0; y < 21; ++y) rows[static_cast<size_t>(y)][0] = rows[static_cast<size_t>(y)][59] = '#';
    rows[0] = std::string(60, '#');
    rows[3][1] = 'R';
    return rows;
}

void BM_GuysTick(benchmark::State& state) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    gPhysicsRand.Seed(7);
    auto world = test_world::MakeWorld(GuyRows(), 2);
    world->robot->live = false;
    world->robot->stunTicks = 0;
    for (int i = 0; i < 100; ++i) {
        RedGuy* guy = new RedGuy();
        guy->position = world->GridToWorld(10 + (i * 7) % 45, 7 + 4 * (i % 4));
        world->objects.Add(guy);
    }
    for (int i = 0; i < 50; ++i) {
        BlueGuy* guy = new BlueGuy();
        guy->position = world->GridToWorld(8 + i % 50, 5 + 4 * (i % 4));
        world->objects.Add(guy);
    }
    for (auto _ : state) {
        for (int t = 0; t < 1000; ++t) {
            fake.replayMasks.push_back(0);
            world->Update();
            fake.log.clear();
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_GuysTick)->Unit(benchmark::kMillisecond);

}  // namespace
