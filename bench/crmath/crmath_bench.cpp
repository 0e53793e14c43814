// cr_sinf, cr_cosf and cr_atan2f against the platform's sinf, cosf and atan2f.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/math/crmath.h"

namespace {

// Compares the cost per call of the cr_ functions with that of the C library's. Inputs come from
// fixed-seed tables built on first use and fetched before the timed loop, so both sides of a
// comparison work on the same values. The templates Unary and Binary walk a table round and round,
// one call per iteration, and thin named functions bind them to the function under test.
constexpr size_t kCount = 4096;

std::vector<float> Uniform(float lo, float hi, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(lo, hi);
    std::vector<float> v(kCount);
    for (float& x : v) x = dist(rng);
    return v;
}

// Within +-4 pi: angles of the game.
const std::vector<float>& Small() {
    static const std::vector<float> v = Uniform(-4 * 3.14159265f, 4 * 3.14159265f, 1);
    return v;
}

// Magnitudes spread over the binades from 2^20 to 2^127.
const std::vector<float>& Large() {
    static const std::vector<float> v = [] {
        std::mt19937 rng(2);
        std::vector<float> r(kCount);
        // The first draw gives a factor from 1 up to about 2, the second an exponent from 20 to
        // 127. A fraction of 0x800000 and a remainder of 3 give 1.5 times 2 to the 23rd, or
        // 12,582,912. All values are positive.
        for (float& x : r) x = std::ldexp(1.0f + float(rng() & 0xFFFFFF) * 0x1p-24f, 20 + int(rng() % 108));
        return r;
    }();
    return v;
}

// The function is a template argument, not a run-time pointer, so the compiler knows the callee
// and can call it directly or inline it.
template <float (*F)(float)>
void Unary(benchmark::State& state, const std::vector<float>& (*args)()) {
    const std::vector<float>& v = args();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(F(v[i]));
        // The mask wraps 4095 to 0 without a division; it works only while kCount is a power of
        // two.
        i = (i + 1) & (kCount - 1);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The standard does not promise that the address of a library function can be taken, so wrappers
// serve as template arguments.
float LibSin(float x) { return sinf(x); }
float LibCos(float x) { return cosf(x); }

void BM_cr_sinf(benchmark::State& s, const std::vector<float>& (*a)()) { Unary<cr_sinf>(s, a); }
void BM_sinf(benchmark::State& s, const std::vector<float>& (*a)()) { Unary<LibSin>(s, a); }
void BM_cr_cosf(benchmark::State& s, const std::vector<float>& (*a)()) { Unary<cr_cosf>(s, a); }
void BM_cosf(benchmark::State& s, const std::vector<float>& (*a)()) { Unary<LibCos>(s, a); }

// The name after the function labels the row in the report; the last argument is the table
// function handed to Unary.
BENCHMARK_CAPTURE(BM_cr_sinf, within_4pi, Small);
BENCHMARK_CAPTURE(BM_sinf, within_4pi, Small);
BENCHMARK_CAPTURE(BM_cr_sinf, large, Large);
BENCHMARK_CAPTURE(BM_sinf, large, Large);
BENCHMARK_CAPTURE(BM_cr_cosf, within_4pi, Small);
BENCHMARK_CAPTURE(BM_cosf, within_4pi, Small);
BENCHMARK_CAPTURE(BM_cr_cosf, large, Large);
BENCHMARK_CAPTURE(BM_cosf, large, Large);

// Points of a 200 x 200 square around the origin, as for directions to targets.
const std::vector<std::pair<float, float>>& Points() {
    static const std::vector<std::pair<float, float>> v = [] {
        // The seeds must differ: with the same one, x would equal y and all points would lie on
        // one diagonal.
        std::vector<float> y = Uniform(-100, 100, 3), x = Uniform(-100, 100, 4);
        std::vector<std::pair<float, float>> r(kCount);
        // y comes first, matching the argument order of atan2f.
        for (size_t i = 0; i < kCount; i++) r[i] = {y[i], x[i]};
        return r;
    }();
    return v;
}

template <float (*F)(float, float)>
void Binary(benchmark::State& state) {
    const auto& v = Points();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(F(v[i].first, v[i].second));
        i = (i + 1) & (kCount - 1);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

float LibAtan2(float y, float x) { return atan2f(y, x); }

void BM_cr_atan2f(benchmark::State& s) { Binary<cr_atan2f>(s); }
void BM_atan2f(benchmark::State& s) { Binary<LibAtan2>(s); }
BENCHMARK(BM_cr_atan2f);
BENCHMARK(BM_atan2f);

}  // namespace
