// The red side of the boss fights: three red bosses hit every 20 ticks (so
// they keep laying babies that bounce and hatch), 50 phages and 100 red guys
// for 1,000 World ticks per iteration; a red boss's death dooming a family of
// 100 hatched red guys.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "game/entities/phage.h"
#include "game/entities/red_boss.h"
#include "game/entities/red_guy.h"
#include "tests/support/boss_arena.h"

namespace {

std::unique_ptr<World> RedArena(int redGuys, int bosses, int phages, std::vector<RedBoss*>* made) {
    auto world = boss_arena::Make(redGuys);
    for (int i = 0; i < bosses; ++i) {
        RedBoss* boss = new RedBoss();
        boss->position = KespPoint(800.0f + 1200.0f * static_cast<float>(i), 29.0f * 40.0f - 22.0f);
        boss->health = 1000000;  // much hit, never doomed
        world->objects.Add(boss);
        if (made) made->push_back(boss);
    }
    boss_arena::AddPhages(*world, phages);
    return world;
}

void BM_BossFightRed(benchmark::State& state) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    int64_t babies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gPhysicsRand.Seed(11);
        gRedChildren = 0;
        std::vector<RedBoss*> bosses;
        auto world = RedArena(100, 3, 50, &bosses);
        state.ResumeTiming();
        for (int t = 0; t < 1000; ++t) {
            if (t % 20 == 0)
                for (RedBoss* boss : bosses) boss->Ouch(0);
            fake.replayMasks.push_back(t % 200 < 100 ? World::kActRight : World::kActLeft);
            world->Update();
            fake.log.clear();
        }
        state.PauseTiming();
        babies += gRedChildren;
        world.reset();
        state.ResumeTiming();
    }
    state.counters["hatched"] = benchmark::Counter(static_cast<double>(babies), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BossFightRed)->Unit(benchmark::kMillisecond);

// One death: the family rule over 100 hatched red guys, then the burst.
void BM_RedBossFamilyDeath(benchmark::State& state) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    for (auto _ : state) {
        state.PauseTiming();
        gPhysicsRand.Seed(5);
        auto world = RedArena(100, 0, 0, nullptr);
        RedBoss* boss = new RedBoss();
        boss->position = KespPoint(2000.0f, 29.0f * 40.0f - 22.0f);
        boss->facing = 1.0f;
        boss->family = 1;
        boss->doomed = true;
        boss->deathTimer = 1;
        world->objects.Add(boss);
        for (int i = 0; i < world->objects.mCount; ++i) {
            Player* p = static_cast<Player*>(world->objects[i]);
            if (p->kind != kKindRedGuy) continue;
            static_cast<RedGuy*>(p)->hatched = true;
            static_cast<RedGuy*>(p)->family = 1;
        }
        state.ResumeTiming();
        boss->Update();
        state.PauseTiming();
        world.reset();
        gRedChildren = 0;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RedBossFamilyDeath);

}  // namespace
