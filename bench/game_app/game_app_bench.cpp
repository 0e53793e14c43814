// Costs paid every application update or every logged line: the key state's
// update with an installed inject hook (no pads), and one game-log line (one
// write and one flush) from one and from four threads.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "engine/app/app_host.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "engine/ui/kesp_input.h"
#include "game/app/game_log.h"

namespace {

// Copies the space bar to key 44's neighbour and reads a few slots, like a
// hook that turns controls into keys.
void Hook(unsigned char* keys) {
    keys[45] = keys[44];
    if (keys[512]) keys[40] = 1;
}

void BM_InputUpdate(benchmark::State& state) {
    Input input;
    input.injectHook = Hook;
    for (auto _ : state) {
        input.Update();
        benchmark::DoNotOptimize(input.KeyPressed(45));
    }
}
BENCHMARK(BM_InputUpdate);

// The log opens once, in a private folder removed at exit.
std::string aRoot;
std::once_flag aStarted;

void StartLog() {
    char pattern[] = "/tmp/game_app_bench_XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    aRoot = pattern;
    setenv("XDG_DATA_HOME", aRoot.c_str(), 1);
    OS_Core::SetAppName("GameAppBench");
    OS_Core::ResetFolderCache();
    InstallAppHost();
    StartGameLog();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(aRoot, ignored);
    });
}

void BM_GameLogLine(benchmark::State& state) {
    std::call_once(aStarted, StartLog);
    int n = 0;
    for (auto _ : state) GameLog("Bench: thread %d line %d of the game log", state.thread_index(), ++n);
}
BENCHMARK(BM_GameLogLine)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
