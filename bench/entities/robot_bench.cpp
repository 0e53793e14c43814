// The robot walking, jumping and shooting through a level, one World tick
// per iteration; a hundred crates on belts, 1,000 ticks per iteration.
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
    // Nine single blocks standing on the floor, at columns 10, 22 and so on to 106.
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
    // Neither the tick count nor the world is reset between iterations, so the result is an
    // average over one continuous run.
    uint32_t t = 0;
    uint32_t dir = World::kActRight;
    for (auto _ : state) {
        // The flip also happens at tick 0, so the robot goes left for the first 400 ticks and
        // right for the next 400.
        if (t % 400 == 0) dir = dir == World::kActRight ? World::kActLeft : World::kActRight;
        // Jump is set at ticks 0, 23, 46 and shoot at 0, 3, 6; they coincide every 69 ticks.
        uint32_t mask = dir | (t % 23 == 0 ? World::kActJump : 0u) | (t % 3 == 0 ? World::kActShoot : 0u);
        fake.replayMasks.push_back(mask);
        world->Update();
        // Emptied after each tick so that records do not pile up over a long run.
        fake.log.clear();
        ++t;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RobotTick);

}  // namespace

namespace {

// 100 crates riding belts in rows, with the robot walking among them.
std::vector<std::string> CrateRows() {
    std::vector<std::string> rows(40, std::string(120, '.'));
    for (int y = 3; y < 40; y += 4) {
        // Direction changes every 30 columns, so belts point at each other at columns 29 and 30
        // and away from each other at 59 and 60.
        for (int x = 0; x < 120; ++x) rows[y][x] = (x / 30) % 2 == 0 ? '>' : '<';
        // Written after the belts, so the walls replace their end cells.
        rows[y][0] = rows[y][119] = '#';
    }
    int placed = 0;
    // Each row takes 11 crates, at columns 2 to 112, on the cells just above a belt. Nine rows
    // hold 99, and the hundredth stands alone at column 2 of row 38, leaving column 5 free for the
    // robot.
    for (int y = 2; y < 40 && placed < 100; y += 4)
        for (int x = 2; x < 118 && placed < 100; x += 11, ++placed) rows[y][x] = 'C';
    rows[38][5] = 'R';
    return rows;
}

void BM_CratesOnBelts(benchmark::State& state) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    for (auto _ : state) {
        state.PauseTiming();
        // Seeding again for each iteration gives every fresh world the same random sequence.
        gPhysicsRand.Seed(7);
        auto world = test_world::MakeWorld(CrateRows(), 2);
        // The cast is unchecked and relies on every object in the list being a Player.
        for (int i = 0; i < world->objects.mCount; ++i) static_cast<Player*>(world->objects[i])->live = false;
        world->robot->stunTicks = 0;
        world->robot->FixPosition(true);
        state.ResumeTiming();
        for (int t = 0; t < 1000; ++t) {
            // Three full rounds of 300 ticks, then right again for the last 100.
            fake.replayMasks.push_back(t % 300 < 150 ? World::kActRight : World::kActLeft);
            world->Update();
            fake.log.clear();
        }
        state.PauseTiming();
        // Destroyed here while the clock is stopped; left to the end of the scope, it would be
        // timed.
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CratesOnBelts)->Unit(benchmark::kMillisecond);

}  // namespace
