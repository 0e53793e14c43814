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
#include "tests/support/world_text.h"

namespace {

// 120 x 30 cells: a floor with walls at both ends, red guys ('E') on it.
std::vector<std::string> RedArenaRows(int redGuys) {
    std::vector<std::string> rows(30, std::string(120, '.'));
    for (int x = 0; x < 120; ++x) rows[29][x] = '#';
    for (int y = 0; y < 30; ++y) rows[y][0] = rows[y][119] = '#';
    rows[28][3] = 'R';
    for (int i = 0; i < redGuys; ++i) rows[27 - 2 * (i / 50)][10 + 2 * (i % 50)] = 'E';
    return rows;
}

std::unique_ptr<World> RedArena(int redGuys, int bosses, int phages, std::vector<RedBoss*>* made) {
    auto world = test_world::MakeWorld(RedArenaRows(redGuys), 2);
    world->robot->live = false;
    world->robot->stunTicks = 0;
    world->robot->FixPosition(true);
    for (int i = 0; i < bosses; ++i) {
        RedBoss* boss = new RedBoss();
        boss->position = KespPoint(800.0f + 1200.0f * static_cast<float>(i), 29.0f * 40.0f - 22.0f);
        boss->health = 1000000;  // much hit, never doomed
        world->objects.Add(boss);
        if (made) made->push_back(boss);
    }
    for (int i = 0; i < phages; ++i) {
        Phage* phage = new Phage();
        phage->position =
            KespPoint(100.0f + 20.0f * static_cast<float>(i % 20), 1000.0f + 15.0f * static_cast<float>(i / 20));
        world->objects.Add(phage);
    }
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
