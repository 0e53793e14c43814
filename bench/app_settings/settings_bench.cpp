// Settings: typed lookups over a file-sized store, loading a large file, and
// the per-update poll of bound variables (one binding looked at per update,
// however many exist).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/app/kesp_settings.h"
#include "engine/foundation/host.h"

namespace {

// An application exists; the update list and files are not needed.
struct BenchHost : HostServices {
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
};

std::string Name(int i) { return "Area" + std::to_string(i % 7) + ".Name" + std::to_string(i); }

void Fill(Settings& settings, int n) {
    for (int i = 0; i < n; ++i) settings.SetInt(Name(i).c_str(), i);
    settings.mChanged = false;
}

// GetInt of names spread over 200 entries (names built once, outside the loop).
void BM_LookupOver200Entries(benchmark::State& state) {
    BenchHost host;
    ScopedHost scoped(&host);
    Settings settings;
    Fill(settings, 200);
    std::vector<String> names;
    for (int i = 0; i < 200; i += 7) names.push_back(String(Name(i).c_str()));
    names.push_back("Missing.Name");
    for (auto _ : state) {
        int sum = 0;
        for (const String& name : names) sum += settings.GetInt(name, -1);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(names.size()));
}
BENCHMARK(BM_LookupOver200Entries);

// Loading a file of n distinct names (far beyond a real settings file); the
// time per line should not grow with n.
void BM_LoadLines(benchmark::State& state) {
    const int kLines = static_cast<int>(state.range(0));
    BenchHost host;
    ScopedHost scoped(&host);
    std::string text;
    for (int i = 0; i < kLines; ++i) text += Name(i) + "=" + std::to_string(i) + "\r\n";
    for (auto _ : state) {
        Settings settings;
        IOBuffer in;
        in.SetMemorySource(text.data(), static_cast<int>(text.size()));
        settings.Load(in);
        benchmark::DoNotOptimize(settings.mList.mCount);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_LoadLines)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// One application update of a Settings object with n bound variables of
// mixed kinds and no change: the poll looks at one binding.
void BM_PollPerUpdate(benchmark::State& state) {
    BenchHost host;
    ScopedHost scoped(&host);
    Settings settings;
    int n = static_cast<int>(state.range(0));
    static constexpr int kMost = 300;
    if (n > kMost) n = kMost;
    int ints[kMost] = {};
    String texts[kMost];
    Array<int> lists[kMost];
    for (int i = 0; i < n; ++i) {
        std::string name = Name(i);
        switch (i % 3) {
            case 0:
                settings.RegisterVariable(name.c_str(), ints[i], i);
                break;
            case 1:
                settings.RegisterVariable(name.c_str(), texts[i], "Player Name");
                break;
            default:
                settings.RegisterVariable(name.c_str(), lists[i], "1,2,3,4,5,6,7,8");
                break;
        }
    }
    for (auto _ : state) settings.Update();
    benchmark::DoNotOptimize(settings.mPollPosition);
    settings.Reset();
}
BENCHMARK(BM_PollPerUpdate)->Arg(3)->Arg(30)->Arg(300);

}  // namespace
