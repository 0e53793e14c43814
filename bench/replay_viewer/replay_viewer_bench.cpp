// The replay viewer's seeking: the watched World run tick after tick in
// viewer mode over the stored NOVICELEVEL run (ticks per second; a
// 10-minute jump is 30,000 ticks), the planning of a run's path, and the
// play bar with the win banner drawn once a frame through a renderer that
// only counts (draws and heap allocations per frame once warm).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/support/bench_host.h"
#include "bench/support/counting_backend.h"
#include "bench/support/malloc_count.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"
#include "engine/platform/platform_host.h"
#include "game/app/my_app.h"
#include "game/app/replay_viewer.h"
#include "game/replay/replay.h"
#include "game/world/world.h"
#include "tests/support/blank_replay.h"
#include "tests/support/counting_recorder.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Standard output goes nowhere while it lives.
class Quiet {
public:
    Quiet() {
        std::fflush(stdout);
        mSaved = dup(1);
        mNull = open("/dev/null", O_WRONLY);
        dup2(mNull, 1);
    }
    ~Quiet() {
        std::fflush(stdout);
        dup2(mSaved, 1);
        close(mSaved);
        close(mNull);
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    int mSaved;
    int mNull;
};

void BM_ViewerSeek(benchmark::State& state) {
    InstallPlatformHost();
    CountingRecorder services;
    ScopedGameServices scoped(&services);
    const std::string fixtures = std::string(ZTP_SOURCE_DIR) + "/tests/fixtures/recordings/";
    const std::string path = fixtures + "NOVICELEVEL.qvxrec";
    const std::string recording = ReadFile(path);
    Quiet quiet;
    ReplayReset();
    if (!HoldReplay(ReplayOpenViewer(path, "Bench", recording, ""))) {
        state.SkipWithError("the fixture can't be watched");
        return;
    }
    const std::string level = fixtures + ReplayHeader("level_copy", "");
    const bool old = ReplayHeader("level_version", "") == "old";
    gReplayCameraWidth = 569.0f;
    int64_t ticks = 0;
    for (auto _ : state) {
        ReplayViewerRewind();
        auto world = std::make_unique<World>();
        gWorld = world.get();
        world->LoadLevel(String(level.c_str()), old);
        while (!ReplayViewerDone() && ReplayViewerStopped().empty()) {
            world->Update();
            ++ticks;
        }
        if (!ReplayViewerStopped().empty()) state.SkipWithError("the replay stopped");
        gWorld = nullptr;
        world.reset();
    }
    state.counters["ticks_per_second"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
    ReplayViewerClose();
    ReplayReset();
    gReplayCameraWidth = 0.0f;
}
BENCHMARK(BM_ViewerSeek)->Unit(benchmark::kMillisecond);

// Planning and counting the path of a run of many attempts: 400 segments,
// each restoring the save made in the one before.
void BM_ViewerPlan(benchmark::State& state) {
    ReplayTable replayTable;
    std::vector<ReplayRecord> records;
    auto add = [&records](char kind, const char* name = "", int number = 0, const char* place = "") {
        ReplayRecord r;
        r.kind = kind;
        r.name = name;
        r.number = number;
        r.place = place;
        records.push_back(r);
    };
    add('S');
    for (int s = 1; s <= 400; ++s) {
        for (int t = 0; t < 200; ++t) add('T');
        add('E', "save", s, "between");
        for (int t = 0; t < 200; ++t) add('T');
        add('X');
        add('R', "", s);
        add('S');
    }
    add('X');
    HoldReplay(std::make_unique<Replay>());
    ReplayNow()->Records() = records;
    for (auto _ : state) {
        if (!PlanViewerSteps()) state.SkipWithError("no path");
        benchmark::DoNotOptimize(CountViewerLength());
    }
    ReplayReset();
}
BENCHMARK(BM_ViewerPlan)->Unit(benchmark::kMillisecond);

// The bar and the win banner over a run longer than an hour, the shown
// position moving 37 ticks a frame, so that the time text changes in every
// frame and passes from minutes to hours.
void BM_BarDraw(benchmark::State& state) {
    ReplayTable replayTable;
    unsetenv("QVX_API_URL");
    unsetenv("QVX_VIEWER_CHECK");
    Graphics& g = gApp.mGraphics;
    CountingBackend core;
    g.SetBackend(&core);
    g.mPageSize = Graphics::IntSize{569, 320};
    BenchHost host{ZTP_BIN_ROOT};
    ScopedHost hostScope(&host);
    GraphicsSprites sprites(g);
    ScopedSpriteGraphics spritesScope(&sprites);
    gMath.Go();
    Bundle_Play& play = gApp.mPlaySheet;
    play.Load();
    if (!play.mLoaded) {
        state.SkipWithError("the generated sheets were not found under the bin folder");
        g.SetBackend(nullptr);
        return;
    }
    {
        const std::string path = std::string(ZTP_SOURCE_DIR) + "/tests/fixtures/recordings/NOVICELEVEL.qvxrec";
        auto viewer = std::make_unique<ReplayViewer>(path);
        auto world = std::make_unique<World>();
        gWorld = world.get();
        viewer->mStarted = true;
        viewer->mPaused = true;
        HoldReplay(std::make_unique<Replay>());
        ReplayNow()->viewer = true;
        ReplayNow()->length = 180000 + 25000;
        ReplayNow()->done = true;
        ReplayNow()->updatesMatched = 170000;
        auto frame = [&] {
            ++host.updates;
            ReplayNow()->updatesMatched += 37;
            if (ReplayNow()->updatesMatched > ReplayNow()->length) ReplayNow()->updatesMatched = 170000;
            g.BeginRender();
            viewer->BarDraw();
            g.FlushDrawBuffer();
            g.EndRender();
        };
        for (int i = 0; i < 3; ++i) frame();
        long allocations = 0, frames = 0;
        core.draws = 0;
        for (auto _ : state) {
            const long before = gBenchMallocs.load(std::memory_order_relaxed);
            frame();
            allocations += gBenchMallocs.load(std::memory_order_relaxed) - before;
            ++frames;
        }
        state.counters["allocations_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
        state.counters["draws_per_frame"] = static_cast<double>(core.draws) / static_cast<double>(frames);
        gWorld = nullptr;
        HoldReplay(nullptr);
    }
    play.Unload(true);
    g.SetBackend(nullptr);
}
BENCHMARK(BM_BarDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
