// String and Sprintf benchmarks.

#include <benchmark/benchmark.h>

#include "engine/foundation/kesp_sprintf.h"

// A clock text as the game's timers write it.
static void BM_Sprintf_Clock(benchmark::State& state) {
    int seconds = 0;
    for (auto _ : state) {
        String s = Sprintf("%d:%.2d", seconds / 60, seconds % 60);
        benchmark::DoNotOptimize(s.mData);
        seconds = (seconds + 7) % 6000;
    }
}
BENCHMARK(BM_Sprintf_Clock);

// A fixed-point pair as the coordinate texts write it.
static void BM_Sprintf_Coordinates(benchmark::State& state) {
    double x = 12.345, y = -678.9;
    for (auto _ : state) {
        String s = Sprintf("%.2f,%.2f", x, y);
        benchmark::DoNotOptimize(s.mData);
        x += 0.25;
    }
}
BENCHMARK(BM_Sprintf_Coordinates);

// Appending one byte at a time: every append rebuilds the buffer at its
// exact size (there is never spare capacity), so the cost is quadratic.
static void BM_StringAppendChar(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        String s;
        for (int i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
        benchmark::DoNotOptimize(s.mData);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StringAppendChar)->Arg(1024);

// Copying shares the buffer: one count increment and decrement.
static void BM_StringCopy(benchmark::State& state) {
    String source("a text of some length that is shared, not copied");
    for (auto _ : state) {
        String copy = source;
        benchmark::DoNotOptimize(copy.mData);
    }
}
BENCHMARK(BM_StringCopy);
