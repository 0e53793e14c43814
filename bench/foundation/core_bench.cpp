#include <benchmark/benchmark.h>

#include <vector>

#include "engine/foundation/containers.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_random.h"
#include "engine/foundation/object.h"

namespace {

// Appends n pointers one by one, then removes them from the end: the growth
// and shrink policy is what is measured.
void BM_PointerListAddRemove(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<int> slots(n);
    for (auto _ : state) {
        PointerList<int*> list;
        for (int i = 0; i < n; ++i) list.Add(&slots[i]);
        while (list.mCount > 0) list.Remove(list.mCount - 1);
        benchmark::DoNotOptimize(list.mItems);
    }
    state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_PointerListAddRemove)->Arg(10000);

struct BenchApp : HostServices {
    int count = 0;
    bool HasApp() override { return true; }
    int AppUpdateCount() override { return count; }
};

struct Ticker : Object {
    int ticks = 0;
    void Update() override { ++ticks; }
};

// A manager of n heap objects; every application update 1% of them are killed
// and as many new ones added, so the walk moves, deletes and initialises
// objects at a steady rate.
void BM_ObjectManagerUpdate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int perUpdate = n / 100 > 0 ? n / 100 : 1;
    BenchApp app;
    ScopedHost scoped(&app);
    KespRandom pick;
    pick.Seed(1);
    ObjectManager manager;
    for (int i = 0; i < n; ++i) manager.Add(new Ticker);
    for (auto _ : state) {
        ++app.count;
        for (int k = 0; k < perUpdate; ++k) {
            manager[pick.Get(manager.mCount)]->Kill();
            manager.Add(new Ticker);
        }
        manager.Update();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ObjectManagerUpdate)->Arg(5000);

void BM_KespRandomGet(benchmark::State& state) {
    KespRandom r;
    r.Seed(12345);
    int n = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.Get(n));
        n = n == 1000 ? 1 : n + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KespRandomGet);

}  // namespace
