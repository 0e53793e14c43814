// Path resolution with a full alias table, and a large loopback download.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/network_core.h"
#include "engine/platform/os_core_files.h"
#include "engine/platform/os_core.h"
#include "tests/support/loopback_server.h"

namespace {

// 100,000 resolutions of typical game paths with eight aliases in place.
void BM_FixPath100k(benchmark::State& state) {
    std::snprintf(OS_Core::gAppName, sizeof OS_Core::gAppName, "BenchApp");
    std::snprintf(OS_Core::gBundlePath, sizeof OS_Core::gBundlePath, "/opt/bench/");
    const char* aliases[8][2] = {
        {"sandbox://", "scratch://__sandbox/"},
        {"cloud://", "scratch://__cloud/"},
        {"levels://", "data://levels/"},
        {"tiles://", "images://tiles/"},
        {"songs://", "music://songs/"},
        {"fx://", "sounds://fx/"},
        {"oldlevels/", "levels/"},
        {"backup://", "home://backup/"},
    };
    // The alias table belongs to OS_Core, not to this function, so all eight entries go in before
    // the timed loop and registration isn't measured.
    for (auto& a : aliases) OS_Core::LocationAlias(a[0], a[1]);
    // Four of the eight paths start with a registered alias; the other four match none, and three
    // contain backslashes.
    const std::vector<std::string> paths = {
        "sandbox://settings.txt",    "data://levels/12.quorlet",
        "images://play\\sheet0.png", "sandbox://EXTRALEVELS64\\my level.quorlet",
        "temp://download.tmp",       "levels://7.nubbo",
        "cloud://HS64_3.HS",         "plain\\relative\\path.txt",
    };
    char out[Common::kPathSize];
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) {
            // The index cycles through the eight paths, so call 9 takes path 1 and each path is
            // resolved 12,500 times per pass.
            Common::FixPath(paths[static_cast<size_t>(i) % paths.size()].c_str(), out);
            benchmark::DoNotOptimize(out);
        }
    }
    for (auto& a : aliases) OS_Core::LocationAlias(a[0], "");
}
BENCHMARK(BM_FixPath100k)->Unit(benchmark::kMillisecond);

// One 64 MiB download from a server on 127.0.0.1.
void BM_Download64MiB(benchmark::State& state) {
    Network_Core::Startup();
    // Built once, outside the timing: 64u << 20 is 67,108,864 bytes, which still fits the int that
    // Download reports its size in.
    auto body = std::make_shared<const std::string>(std::string(64u << 20, 'd'));
    // The handler captures its own shared pointer, so the body lives as long as the handler does.
    platformtest::LoopbackServer server([body](const platformtest::HttpRequest&) {
        platformtest::HttpReply reply;
        reply.shared = body;
        return reply;
    });
    const std::string url = server.Url("/big");
    for (auto _ : state) {
        char* data = nullptr;
        int size = 0;
        if (!Network_Core::Download(url.c_str(), &data, &size, nullptr) || size != static_cast<int>(body->size()))
            state.SkipWithError("download failed");
        // The caller owns the buffer and releases it in every pass, or each would leave 64 MiB
        // behind; free accepts the initial null too.
        std::free(data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body->size()));
}
BENCHMARK(BM_Download64MiB)->Unit(benchmark::kMillisecond);

}  // namespace
