// What naming a level by its SHA-256 adds: the digest of a level's bytes
// (the largest built-in level's, which the writer takes at every level start
// and the check of its copy), and the check's whole comparison of a copy
// with the level its recording names, a built-in one read again to tell it
// byte for byte.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "engine/foundation/sha256.h"
#include "engine/platform/platform_host.h"
#include "engine/platform/os_core.h"
#include "game/replay/level_match.h"

namespace {

std::string LargestLevel() {
    std::ifstream in(ZTP_BUILTIN_DATA "/GIRDERLAND.nubbo", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_LevelSha256(benchmark::State& state) {
    const std::string level = LargestLevel();
    for (auto _ : state) benchmark::DoNotOptimize(Utils::Sha256Bytes(level));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(level.size()));
    state.counters["bytes"] = static_cast<double>(level.size());
}
BENCHMARK(BM_LevelSha256)->Unit(benchmark::kMicrosecond);

void BM_LevelCopyMatched(benchmark::State& state) {
    InstallPlatformHost();
    std::snprintf(OS_Core::gBundlePath, sizeof OS_Core::gBundlePath, "%s/", ZTP_BUILTIN_DATA "/..");
    const std::string level = LargestLevel();
    const std::map<std::string, std::string> header = {
        {"level_file", "data://GIRDERLAND.nubbo"},
        {"level_sha256", Utils::HexOf(Utils::Sha256Bytes(level))},
    };
    for (auto _ : state) {
        const LevelMatch match = MatchRecordedLevel(header, level, "levels/copy.nubbo");
        if (!match.same || !match.isBuiltin) state.SkipWithError("the copy isn't the level");
        benchmark::DoNotOptimize(match);
    }
}
BENCHMARK(BM_LevelCopyMatched)->Unit(benchmark::kMicrosecond);

}  // namespace
