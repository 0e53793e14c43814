// The ambient update visits only the nine super cells around the camera:
// its cost should not grow with the level when every super cell holds
// bubblers.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/world/bubbler.h"
#include "tests/support/world_text.h"

namespace {

void BM_UpdateAmbient(benchmark::State& state) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    const int superCells = static_cast<int>(state.range(0));
    auto world = test_world::MakeWorld(std::vector<std::string>(superCells * 25, std::string(superCells * 30, '.')));
    for (int by = 0; by < world->superGridHeight; ++by) {
        for (int bx = 0; bx < world->superGridWidth; ++bx) {
            for (int i = 0; i < 8; ++i) {
                auto* bubbler = new Bubbler();
                bubbler->point = world->GridToWorld(bx * 30 + i, by * 25 + 24);
                bubbler->area = KespRect(bubbler->point.x - 20.0f, bubbler->point.y - 200.0f, 40.0f, 220.0f);
                bubbler->countdown = 1000000;  // no bubbles: the walk alone is measured
                world->GetSuperGrid(bx, by)->Add(bubbler);
            }
        }
    }
    world->camera = world->GridToWorld(superCells * 15, superCells * 12);
    for (auto _ : state) world->UpdateAmbient();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateAmbient)->Arg(4)->Arg(16)->Arg(40);

}  // namespace
