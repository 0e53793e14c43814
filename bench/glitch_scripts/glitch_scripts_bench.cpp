// The script benchmark's five programs (wall, paint, erase, red guys,
// pickups) over regions of 1 to 9984 cells of GIRDERLAND: the run and the
// promotion of script blocks are timed; for red guys and pickups the erase
// and the object list's update that clear them again are not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "game/levels/game_services.h"
#include "game/world/script.h"
#include "game/world/world.h"

namespace {

const int kSizes[5] = {1, 10, 100, 1000, 10000};

struct Column {
    const char* name;
    int type;
    int value;
};
const Column kColumns[5] = {{"wall", Script::kBaseBlock, 1},
                            {"paint", Script::kPaint, 1},
                            {"erase", Script::kErase, 0},
                            {"red guys", Script::kBaseBlock, 21},
                            {"pickups", Script::kBaseBlock, 4}};

void BM_ScriptRegion(benchmark::State& state) {
    const Column& column = kColumns[state.range(0)];
    GameServices quiet;
    ScopedGameServices scoped(&quiet);
    auto world = std::make_unique<World>();
    world->musicOn = false;
    world->LoadLevel(String(ZTP_BUILTIN_DATA "/GIRDERLAND.nubbo"), true);
    const int size = kSizes[state.range(1)];
    const int w = std::min(world->gridWidth, size);
    const int h = std::max(1, std::min(world->gridHeight, size / std::max(w, 1)));
    const Script::Program program = Script::RegionProgram(column.type, column.value, w, h);
    const Script::Program wall = Script::RegionProgram(Script::kBaseBlock, 1, w, h);
    const Script::Program erase = Script::RegionProgram(Script::kErase, 0, w, h);
    const bool objects = column.value == 21 || column.value == 4;
    for (auto _ : state) {
        // Paint and erase work on the walls the wall program leaves.
        if (column.type != Script::kBaseBlock) {
            state.PauseTiming();
            world->RunScript(wall);
            world->PromoteScriptBlocks();
            state.ResumeTiming();
        }
        world->RunScript(program);
        world->PromoteScriptBlocks();
        if (objects) {
            state.PauseTiming();
            world->RunScript(erase);
            world->objects.Update();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(world->cells);
    }
    state.SetLabel(std::string(column.name) + ", " + std::to_string(w * h) + " cells");
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_ScriptRegion)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMicrosecond);

}  // namespace
