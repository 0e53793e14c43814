// The player's level list over 20, 100 and 2,000 levels of built-in size:
// the first of a run (every entry reads, inflates and hashes its file) and
// the later ones; the rows of the page's list over 2,000 and 10,000 levels;
// and the import check of an old file the size of GIRDERLAND. One update
// lasts 20 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "game/app/app_services.h"
#include "game/levels/level_file.h"
#include "game/levels/level_import.h"
#include "game/levels/level_sha256.h"
#include "game/levels/my_levels.h"
#include "game/levels/world_format.h"
#include "game/online/json.h"
#include "game/webmenu/webmenu_bridge.h"
#include "game/webmenu/webmenu_mine.h"

namespace {

struct Home {
    Home() {
        char pattern[] = "/tmp/ztp-mine-bench-XXXXXX";
        root = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", root.c_str(), 1);
        OS_Core::ResetFolderCache();
        OS_Core::LocationAlias("data://", ZTP_BUILT_LEVELS "/");
    }
    ~Home() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string root;
};

// N levels of GIRDERLAND's size in the home's folder.
void MakeLevels(int count) {
    LevelFileParts parts;
    std::string error;
    UpgradeNubboWorld(String(ZTP_BUILT_LEVELS "/GIRDERLAND.nubbo"), parts.world, &error);
    MakeDirectory(String(kMyLevelsFolder));
    const std::string folder = Host().FixPath(kMyLevelsFolder);
    for (int i = 0; i < count; ++i) {
        parts.name = "Level " + std::to_string(i);
        std::ofstream(folder + "/" + parts.name + ".quorlet", std::ios::binary) << WriteLevelFile(parts);
    }
}

// The list once the game has read each level (its fingerprint kept).
void BM_MineList(benchmark::State& state) {
    Home home;
    ScopedGameServices services(&gAppServices);
    MakeLevels(static_cast<int>(state.range(0)));
    WebMenuBridge bridge;
    benchmark::DoNotOptimize(bridge.MyLevels());
    for (auto _ : state) benchmark::DoNotOptimize(bridge.MyLevels());
}
BENCHMARK(BM_MineList)->Arg(20)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

// Gives every file of the folder a later time, so that a list reads them as
// changed (each pass of a benchmark is then a run's first list).
void TouchEveryFile(const std::string& folder, int64_t tick) {
    const auto when = std::filesystem::file_time_type::clock::now() + std::chrono::seconds(tick);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::last_write_time(entry.path(), when);
}

// The first list of a run: every level's file read (each iteration gives
// the files a new modification time first).
void BM_MineListFirst(benchmark::State& state) {
    Home home;
    ScopedGameServices services(&gAppServices);
    MakeLevels(static_cast<int>(state.range(0)));
    const std::string folder = Host().FixPath(kMyLevelsFolder);
    WebMenuBridge bridge;
    int64_t tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TouchEveryFile(folder, ++tick);
        state.ResumeTiming();
        benchmark::DoNotOptimize(bridge.MyLevels());
    }
}
BENCHMARK(BM_MineListFirst)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond);

// Every level with a publishing record of its published version, named by
// its file's SHA-256: the row's state rests on the file's content.
void PublishEveryLevel(int count) {
    MakeDirectory(String(kPublishingFolder));
    const std::string folder = Host().FixPath(kMyLevelsFolder);
    for (int i = 0; i < count; ++i) {
        const std::string name = "Level " + std::to_string(i);
        // By the file's own path: a look at the folder per level would make
        // the setting up grow with the square of the count.
        const std::string sha = LevelFileSha256(String((folder + "/" + name + ".quorlet").c_str()));
        std::ofstream(Host().FixPath(kPublishingFolder) + "/" + name + ".txt")
            << "live=" << (i + 1) << "\nlivestatus=live\nlivename=" << name << "\nlivesha256=" << sha << "\n";
    }
}

// The rows of the page's list ("mine.list" with rows) over N levels: without
// publishing records (R 0: nothing read but the folders) and with a record
// of its published version for every level (R 1: every file read and
// hashed, once a run); with F, the list's first step (every name, and the
// first F rows).
void MineRows(benchmark::State& state, bool first) {
    Home home;
    ScopedGameServices services(&gAppServices);
    const int count = static_cast<int>(state.range(0));
    MakeLevels(count);
    if (state.range(1)) PublishEveryLevel(count);
    const std::string folder = Host().FixPath(kMyLevelsFolder);
    WebMenuBridge bridge;
    Json args;
    ParseJson(state.range(2) ? "{\"rows\":true,\"first\":" + std::to_string(state.range(2)) + "}" : "{\"rows\":true}",
              args);
    std::string result, error;
    WebMenuLevelCommand(bridge, "mine.list", args, result, error);
    int64_t tick = 0;
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            TouchEveryFile(folder, ++tick);
            state.ResumeTiming();
        }
        result.clear();
        WebMenuLevelCommand(bridge, "mine.list", args, result, error);
        benchmark::DoNotOptimize(result);
    }
}

// The first list of a run: each iteration gives the files a new time first.
void BM_MineRowsFirst(benchmark::State& state) { MineRows(state, true); }
BENCHMARK(BM_MineRowsFirst)
    ->Args({2000, 0, 0})
    ->Args({2000, 1, 0})
    ->Args({10000, 0, 0})
    ->Args({10000, 1, 0})
    ->Args({10000, 0, 40})
    ->Args({10000, 1, 40})
    ->Unit(benchmark::kMillisecond);

// The second step's rows asked for by name (R as above), C names a time
// from the list's middle, the files as a first list found them: what one
// answer costs beside its rows.
void BM_MineRowsNamed(benchmark::State& state) {
    Home home;
    ScopedGameServices services(&gAppServices);
    const int count = static_cast<int>(state.range(0));
    MakeLevels(count);
    if (state.range(1)) PublishEveryLevel(count);
    WebMenuBridge bridge;
    std::string names;
    for (int i = 0; i < state.range(2); ++i)
        names += (i ? ",\"Level " : "\"Level ") + std::to_string(count / 2 + i) + "\"";
    Json all, args;
    ParseJson("{\"rows\":true}", all);
    ParseJson("{\"rows\":true,\"names\":[" + names + "]}", args);
    std::string result, error;
    WebMenuLevelCommand(bridge, "mine.list", all, result, error);
    for (auto _ : state) {
        result.clear();
        WebMenuLevelCommand(bridge, "mine.list", args, result, error);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_MineRowsNamed)
    ->Args({10000, 1, 1})
    ->Args({10000, 1, 100})
    ->Args({10000, 1, 1000})
    ->Unit(benchmark::kMillisecond);

// Later lists of a run, the files as the first one found them.
void BM_MineRowsAgain(benchmark::State& state) { MineRows(state, false); }
BENCHMARK(BM_MineRowsAgain)->Args({10000, 0, 0})->Args({10000, 1, 0})->Unit(benchmark::kMillisecond);

void BM_LevelImportCheck(benchmark::State& state) {
    std::string bytes = ReadWholeFile(String(ZTP_BUILT_LEVELS "/GIRDERLAND.nubbo"));
    if (bytes.size() >= 4) std::memcpy(&bytes[0], "\x10\0\0\0", 4);
    for (auto _ : state) benchmark::DoNotOptimize(LevelImportCheck(bytes, "Girder land"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_LevelImportCheck);

}  // namespace
