// The robot walking, jumping and shooting through a level, one World tick
// per iteration.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tests/support/world_text.h"

namespace {

// 120 x 30 cells: a floor with steps and gaps to jump, walls to turn at.
std::vector<std::string> RobotRows() {
    std::vector<std::string> rows(30, std::string(120, '.'));
    for (int x = 0; x < 120; ++x) rows[29][x] = '#';
    for (int y = 0; y < 30; ++y) rows[y][0] = rows[y][119] = '#';
    for (int x = 10; x < 110; x += 12) rows[28][x] = '#';
    rows[28][3] = 'R';
    return rows;
}

void BM_RobotTick(benchmark::State& state) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    gPhysicsRand.Seed(7);
    auto world = test_world::MakeWorld(RobotRows(), 2);
    Robot* robot = world->robot;
    robot->live = false;
    robot->stunTicks = 0;
    robot->apps[kAppJump] = true;
    robot->apps[kAppJumpAddon] = true;
    robot->apps[kAppDefense] = true;
    robot->apps[kAppDefenseAddon] = true;
    robot->FixPosition(true);
    uint32_t t = 0;
    uint32_t dir = World::kActRight;
    for (auto _ : state) {
        if (t % 400 == 0) dir = dir == World::kActRight ? World::kActLeft : World::kActRight;
        uint32_t mask = dir | (t % 23 == 0 ? World::kActJump : 0u) | (t % 3 == 0 ? World::kActShoot : 0u);
        fake.replayMasks.push_back(mask);
        world->Update();
        fake.log.clear();
        ++t;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RobotTick);

}  // namespace
