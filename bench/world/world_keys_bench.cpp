// The cost of one key activation on a level-sized grid (every cell's key is
// looked at), and of finding the nearest unkeyed virus door.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tests/support/world_text.h"

namespace {

void BM_ActivateScan(benchmark::State& state) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    std::vector<std::string> rows(60, std::string(120, '.'));
    auto world = test_world::MakeWorld(rows, 2);
    world->keyLayer.assign(120 * 60, 0);
    for (size_t i = 0; i < world->keyLayer.size(); i += 37) world->keyLayer[i] = 9;
    world->BeltsFor(5, true);
    for (auto _ : state) {
        world->keysThisTick.clear();
        world->Activate(5, IPoint(0, 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ActivateScan);

void BM_OpenVirusDoorSearch(benchmark::State& state) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    std::vector<std::string> rows(60, std::string(120, '.'));
    auto world = test_world::MakeWorld(rows, 2);
    // No door: the whole window is searched every time.
    for (auto _ : state) world->OpenVirusDoor(IPoint(60, 30));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenVirusDoorSearch);

}  // namespace
