// The application's frame: one update and one drawn frame over a tree of
// 2,000 CPUs (headless drawing), and the update-only throughput of ZTP_FAST.

#include <benchmark/benchmark.h>

#include "engine/app/kesp_app.h"
#include "engine/graphics/graphics_backend.h"

namespace {

// Time stands still; sleeping and pumping cost nothing.
class StillPlatform : public AppPlatform {
public:
    uint32_t Tick() override { return mNow; }
    void Sleep(int ms) override { mNow += static_cast<uint32_t>(ms > 0 ? ms : 0); }
    void Pump() override {}
    bool WantShutdown() override { return false; }
    void RequestShutdown() override {}
    uint32_t mNow = 1000;
};

class Leaf : public CPU {
public:
    void Update() override { ++mCount; }
    void Draw() override { ++mCount; }
    int mCount = 0;
};

class BenchApp : public App {
public:
    BenchApp() {
        static GraphicsBackend nothing;
        mGraphics.SetBackend(&nothing);
        mGraphics.mPageSize = {800, 600};
        mUpdateRate = 50.0f;
        // 40 screens of 49 widgets: 2,000 CPUs below the application.
        for (int i = 0; i < 40; ++i) {
            auto* screen = new Leaf;
            AddCPU(screen);
            for (int j = 0; j < 49; ++j) screen->AddCPU(new Leaf);
        }
        mLoaded = true;
    }
};

void BM_UpdateAndDrawOverTwoThousandCPUs(benchmark::State& state) {
    StillPlatform platform;
    SetAppPlatform(&platform);
    {
        BenchApp app;
        app.ThrottleUpdate();  // initialises the tree
        for (auto _ : state) {
            app.ThrottleUpdate();
            app.ThrottleDraw();
        }
        state.counters["cpus"] = 2000;
    }
    SetAppPlatform(nullptr);
}
BENCHMARK(BM_UpdateAndDrawOverTwoThousandCPUs)->Unit(benchmark::kMicrosecond);

// ZTP_FAST: one pass of the loop is one pump and one update.
void BM_UpdateOnlyPasses(benchmark::State& state) {
    StillPlatform platform;
    SetAppPlatform(&platform);
    {
        BenchApp app;
        app.mUpdateOnly = true;
        for (auto _ : state) app.Throttle();
        state.counters["updates/s"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
    SetAppPlatform(nullptr);
}
BENCHMARK(BM_UpdateOnlyPasses)->Unit(benchmark::kMicrosecond);

}  // namespace
