// Loading each shipped level, and World ticks on two of them, headless.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/levels/game_services.h"
#include "game/world/world.h"

namespace {

// Times loading for every name in the list and repeated updates for two of them. Load builds the
// World for both benchmarks, each of which first installs its own GameServices for the length of
// the call. The benchmarks are registered by a loop that runs during static initialization, with
// the level's name passed as an argument.
const char* const kLevels[] = {"NOVICELEVEL",  "EXPERTLEVEL", "SHORTBOSSY", "ELECTRICMAYHEM",
                               "MASTERLEVEL",  "FLASHLEVEL",  "DISARMED",   "GIRDERLAND",
                               "LOVENROCKETS", "TELEFORT",    "SOCLOSE",    "new_level"};

std::string PathOf(const std::string& name) { return std::string(ZTP_BUILTIN_DATA) + "/" + name + ".nubbo"; }

std::unique_ptr<World> Load(const std::string& name) {
    // The override is global, so it is 1 only while the World is constructed and is then put back,
    // leaving other worlds unaffected.
    int saved = gPhysicsVersionOverride;
    gPhysicsVersionOverride = 1;
    auto world = std::make_unique<World>();
    gPhysicsVersionOverride = saved;
    world->musicOn = false;
    world->LoadLevel(String(PathOf(name).c_str()), name != "new_level");
    return world;
}

void BM_LoadBuiltinLevel(benchmark::State& state, const char* name) {
    GameServices quiet;
    ScopedGameServices scoped(&quiet);
    for (auto _ : state) {
        auto world = Load(name);
        benchmark::DoNotOptimize(world->objects.mCount);
    }
}

void BM_WorldTick(benchmark::State& state, const char* name) {
    GameServices quiet;
    ScopedGameServices scoped(&quiet);
    auto world = Load(name);
    // One World carries on through all passes: each update starts from the state the last one
    // left, so the iteration count decides how far the level plays.
    for (auto _ : state) world->Update();
    state.SetItemsProcessed(state.iterations());
}

int Register() {
    for (const char* name : kLevels)
        benchmark::RegisterBenchmark((std::string("BM_LoadBuiltinLevel/") + name).c_str(), BM_LoadBuiltinLevel, name)
            ->Unit(benchmark::kMillisecond);
    for (const char* name : {"NOVICELEVEL", "SHORTBOSSY"})
        benchmark::RegisterBenchmark((std::string("BM_WorldTick/") + name).c_str(), BM_WorldTick, name);
    return 0;
}

// Initializing this constant calls Register before main starts, so the benchmarks are known by the
// time the library runs them.
const int kRegistered = Register();

}  // namespace
