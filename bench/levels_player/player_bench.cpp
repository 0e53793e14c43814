#include <benchmark/benchmark.h>

#include "game/entities/player.h"
#include "game/world/world.h"

namespace {

// 10,000 moves of one object through a 200 x 100 grid with a border, a floor
// every tenth row and scattered blocks, bouncing off whatever stops it.
void BM_PlayerMove(benchmark::State& state) {
    World world;
    world.InitializeGrid(200, 100);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            bool solid =
                x == 0 || y == 0 || x == 199 || y == 99 || (y % 10 == 9 && x % 17 != 0) || ((x * 7 + y * 13) % 29 == 0);
            *world.GetGridPtr(x, y) = solid ? 1u : 0u;
        }
    }
    Player* p = new Player();
    p->box = KespRect(-10.0f, -10.0f, 20.0f, 20.0f);
    world.objects.Add(p);
    for (auto _ : state) {
        p->position = KespPoint(60.0f, 60.0f);
        KespPoint dir(1.0f, 0.5f);
        for (int i = 0; i < 10000; ++i) {
            KespPoint moved = p->Move(dir, 7.0f, false);
            if (moved.x == 0.0f) dir.x = -dir.x;
            if (moved.y == 0.0f) dir.y = -dir.y;
        }
        benchmark::DoNotOptimize(p->position);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PlayerMove);

}  // namespace
