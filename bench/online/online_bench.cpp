// The highscore client's main-thread work: an idle sender update over many
// records (goal: at most 200 us, 1 % of a 20 ms update, opening no file),
// building a 1 MiB upload body, and the decision after a win.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/app/kesp_console.h"
#include "engine/foundation/host.h"
#include "game/online/backend.h"
#include "game/online/highscores.h"

namespace {

struct BenchHost : HostServices {
    BenchHost() { mRoot = "/nonexistent-ztp-bench"; }
    int AppUpdateCount() override { return 100; }
    bool AddToUpdateList(Object*) override { return true; }
    // Counts file reads: an idle update must make none.
    char* ReadFile(const char* path, int* count) override {
        ++reads;
        return HostServices::ReadFile(path, count);
    }
    int reads = 0;
};

BenchHost& Bench() {
    static BenchHost host;
    static bool once = [] {
        SetHost(&host);
        gConsole.mEnabled = 0;
        setenv("QVX_API_URL", "http://127.0.0.1:9/api/v1", 1);
        StartBackendPlazaro();
        OnlineHooks hooks;
        hooks.sessionToken = [] { return std::string("tok"); };
        hooks.rec3Folder = [] { return std::string("/nonexistent-ztp-bench"); };
        SetOnlineHooks(hooks);
        return true;
    }();
    (void)once;
    return host;
}

void BM_SenderUpdateIdle(benchmark::State& state) {
    BenchHost& host = Bench();
    ResetHighscoresForTests();
    for (int level = 1; level <= 1000; ++level) {
        Win& win = WinsForTests()[level];
        win.recording = "run-" + std::to_string(level) + ".qvxrec";
        win.ticks = level;
        win.state = level % 5 == 0 ? 2 : 0;
        win.retryTime = 1000000;  // none due
    }
    HighscoreSender sender;
    host.reads = 0;
    for (auto _ : state) sender.Update();
    if (host.reads != 0) state.SkipWithError("an idle update read a file");
}
BENCHMARK(BM_SenderUpdateIdle);

void BM_UploadBody(benchmark::State& state) {
    std::string recording(1 << 20, '\0');
    for (size_t i = 0; i < recording.size(); ++i) recording[i] = static_cast<char>(i * 31);
    for (auto _ : state) benchmark::DoNotOptimize(BackendRunBody("----QVXRun123456789", recording));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(recording.size()));
}
BENCHMARK(BM_UploadBody);

void BM_HighscoreWon(benchmark::State& state) {
    Bench();
    ResetHighscoresForTests();
    // A waiting faster record: the decision runs every step and refuses.
    Win& win = WinsForTests()[12];
    win.recording = "a.qvxrec";
    win.ticks = 10;
    OnlineHooks hooks = Hooks();
    hooks.rec3OpenName = [] { return std::string("b.qvxrec"); };
    SetOnlineHooks(hooks);
    WinFacts facts;
    facts.level = 12;
    facts.ticks = 500;
    for (auto _ : state) HighscoreWon(facts);
}
BENCHMARK(BM_HighscoreWon);

}  // namespace
