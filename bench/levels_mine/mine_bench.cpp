// The player's level list (every entry reads, inflates and hashes its file)
// over 20, 100 and 2,000 levels of built-in size (a player's level page
// shows within a second of the list's answer), and the import check of an old file the
// size of GIRDERLAND. One update lasts 20 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/foundation/kesp_files.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "game/app/app_services.h"
#include "game/levels/level_file.h"
#include "game/levels/level_import.h"
#include "game/levels/my_levels.h"
#include "game/levels/world_format.h"
#include "game/webmenu/webmenu_bridge.h"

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

void BM_MineList(benchmark::State& state) {
    Home home;
    ScopedGameServices services(&gAppServices);
    LevelFileParts parts;
    std::string error;
    UpgradeNubboWorld(String(ZTP_BUILT_LEVELS "/GIRDERLAND.nubbo"), parts.world, &error);
    MakeDirectory(String(kMyLevelsFolder));
    for (int i = 0; i < state.range(0); ++i) {
        parts.name = "Level " + std::to_string(i);
        CommitBytes(MyQuorletFile(String(parts.name.c_str())), WriteLevelFile(parts));
    }
    WebMenuBridge bridge;
    for (auto _ : state) benchmark::DoNotOptimize(bridge.MyLevels());
}
BENCHMARK(BM_MineList)->Arg(20)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_LevelImportCheck(benchmark::State& state) {
    std::string bytes = ReadWholeFile(String(ZTP_BUILT_LEVELS "/GIRDERLAND.nubbo"));
    if (bytes.size() >= 4) std::memcpy(&bytes[0], "\x10\0\0\0", 4);
    for (auto _ : state) benchmark::DoNotOptimize(LevelImportCheck(bytes, "Girder land"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_LevelImportCheck);

}  // namespace
