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
#include "tests/support/world_text.h"

namespace {

// 120 x 30 cells: a floor with walls at both ends, red guys ('E') on it.
std::vector<std::string> ArenaRows(int redGuys) {
    std::vector<std::string> rows(30, std::string(120, '.'));
    for (int x = 0; x < 120; ++x) rows[29][x] = '#';
    for (int y = 0; y < 30; ++y) rows[y][0] = rows[y][119] = '#';
    rows[28][3] = 'R';
    for (int i = 0; i < redGuys; ++i) rows[27 - 2 * (i / 50)][10 + 2 * (i % 50)] = 'E';
    return rows;
}

std::unique_ptr<World> Arena(int redGuys, int bosses, int phages) {
    auto world = test_world::MakeWorld(ArenaRows(redGuys), 2);
    world->robot->live = false;
    world->robot->stunTicks = 0;
    world->robot->FixPosition(true);
    for (int i = 0; i < bosses; ++i) {
        Boss* boss = new Boss();
        boss->position = KespPoint(800.0f + 1200.0f * static_cast<float>(i), 29.0f * 40.0f - 20.0f);
        boss->pace = 2.0f;  // much hit: it fires every few ticks
        boss->calmCountdown = 1000000;
        world->objects.Add(boss);
    }
    for (int i = 0; i < phages; ++i) {
        Phage* phage = new Phage();
        // A crowd in view beside the robot, so that all of them stay awake.
        phage->position =
            KespPoint(100.0f + 20.0f * static_cast<float>(i % 20), 1000.0f + 15.0f * static_cast<float>(i / 20));
        world->objects.Add(phage);
    }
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
