// Wall time of the asset loader for 60 assets: threads started, stages
// advanced by main-thread updates (one every millisecond), completion.

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_assetloader.h"

namespace {

// Times whole loader runs on one reused application: each run clears both finished flags, queues
// assets of kind kNothing and calls Update about once a millisecond until mLoaded is set. Only
// after the background flag is set and the loader's shared state is gone does the next run start,
// so runs cannot overlap.
class BenchApp : public App {
public:
    void LoadBackground() override {}
};

void RunLoader(BenchApp& app, int assets, bool barrier) {
    app.mLoaded = false;
    app.mBackgroundLoaded = false;
    // Watches the shared state without owning it; an owning pointer here would keep the last wait
    // from ending.
    std::weak_ptr<AssetLoader::Shared> shared;
    {
        AssetLoader loader;
        for (int i = 0; i < assets; ++i) {
            // With 60 assets the null entry goes in before asset 30, leaving 30 on each side.
            if (barrier && i == assets / 2) loader.AddNull();
            loader.Add(static_cast<Sound*>(nullptr), "none")->mKind = AssetLoader::kNothing;
        }
        shared = loader.mShared;
        loader.Initialize();
        while (!app.mLoaded) {
            loader.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    while (!app.mBackgroundLoaded || !shared.expired()) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void BM_LoaderSixtyAssets(benchmark::State& state) {
    BenchApp app;
    for (auto _ : state) RunLoader(app, 60, state.range(0) != 0);
}
BENCHMARK(BM_LoaderSixtyAssets)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
