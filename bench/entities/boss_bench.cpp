// Boss fights: three bosses shooting, 50 phages and 100 red guys for 1,000
// World ticks per iteration; the phages' keeping apart (quadratic in the
// awake phages); a boss's death burst.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "game/entities/anim.h"
#include "game/entities/boss.h"
#include "game/entities/phage.h"
#include "tests/support/boss_arena.h"

namespace {

std::unique_ptr<World> Arena(int redGuys, int bosses, int phages) {
    auto world = boss_arena::Make(redGuys);
    for (int i = 0; i < bosses; ++i) {
        Boss* boss = new Boss();
        boss->position = KespPoint(800.0f + 1200.0f * static_cast<float>(i), 29.0f * 40.0f - 20.0f);
        boss->pace = 2.0f;  // much hit: it fires every few ticks
        boss->calmCountdown = 1000000;
        world->objects.Add(boss);
    }
    boss_arena::AddPhages(*world, phages);
    return world;
}

void BM_BossFight(benchmark::State& state) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    for (auto _ : state) {
        state.PauseTiming();
        gPhysicsRand.Seed(11);
        auto world = Arena(100, 3, 50);
        state.ResumeTiming();
        for (int t = 0; t < 1000; ++t) {
            fake.replayMasks.push_back(t % 200 < 100 ? World::kActRight : World::kActLeft);
            world->Update();
            fake.log.clear();
        }
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BossFight)->Unit(benchmark::kMillisecond);

// Awake phages in one crowd: every update walks the whole list.
void BM_PhageCrowd(benchmark::State& state) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    gPhysicsRand.Seed(3);
    auto world = Arena(0, 0, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        fake.replayMasks.push_back(0);
        world->Update();
        fake.log.clear();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PhageCrowd)->Arg(50)->Arg(200);

// One burst: 108 particles, a flash and the rain over the near view.
void BM_BossBurst(benchmark::State& state) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    auto world = Arena(0, 0, 0);
    world->activeView = KespRect(0.0f, 0.0f, 1200.0f, 700.0f);
    for (auto _ : state) {
        MakeBossBurst(KespPoint(600.0f, 600.0f), BossBurst());
        state.PauseTiming();
        world->effectsFront.Free();
        world->effectsBehindTiles.Free();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BossBurst);

}  // namespace
