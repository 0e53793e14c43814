// Running level scripts: one script that touches the most cells a script may
// (1000) with the paint fix-up, alone and inside the World tick that runs it
// (to set against the tick's budget of 10 microseconds).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "game/world/script.h"
#include "tests/support/world_text.h"

namespace {

// 1000 cells: 500 blocks set, 400 painted and re-joined, 20 erased with the
// paint around them fixed, 80 keyed. Running it again leaves the same level.
const char* const kSource =
    "base_block(1, @(0,0)..@(24,19))\n"
    "paint(1, @(0,0)..@(24,15))\n"
    "erase(@(10,5)..@(14,8))\n"
    "key(3, @(0,20)..@(15,24))\n";

std::unique_ptr<World> ScriptWorld() {
    std::vector<std::string> rows(40, std::string(60, '.'));
    rows[30][40] = 'R';
    for (int x = 0; x < 60; ++x) rows[39][x] = '#';
    auto world = test_world::MakeWorld(rows, 2);
    World::Entity entry;
    entry.key = 7;
    entry.source = kSource;
    entry.program = std::make_shared<Script::Program>(Script::Compile(entry.source));
    world->scripts.push_back(entry);
    return world;
}

void BM_RunScript(benchmark::State& state) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    auto world = ScriptWorld();
    const Script::Program& program = *world->scripts[0].program;
    if (!program.ok) state.SkipWithError(program.errorText.c_str());
    for (auto _ : state) {
        world->RunScript(program);
        world->PromoteScriptBlocks();
        benchmark::DoNotOptimize(world->cells);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RunScript);

// A whole tick in which the script's key was activated.
void BM_RunScriptTick(benchmark::State& state) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    auto world = ScriptWorld();
    for (auto _ : state) {
        world->Activate(7, IPoint(0, 0));
        world->Update();
        fake.log.clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RunScriptTick);

}  // namespace
