// Per-entity hot paths of the geometry: the rectangle hit test and the
// direction of an angle.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/foundation/kesp_random.h"
#include "engine/math/kesp_math.h"
#include "engine/math/kesp_rect.h"

namespace {

// Points or angles in one timed pass. SetItemsProcessed multiplies by it, so the reported rate is
// per element, not per pass.
constexpr int kCount = 4096;

std::vector<KespPoint> Points(int seed) {
    KespRandom rnd;
    rnd.Seed(seed);
    std::vector<KespPoint> points(kCount);
    // Spreads the points around the tested rectangle, so that a pass mixes hits and misses: a draw
    // of 700 becomes 700 * 0.1 - 50 = 20, a draw of 0 becomes -50.
    for (KespPoint& p : points)
        p = KespPoint(static_cast<float>(rnd.Get(2000)) * 0.1f - 50.0f,
                      static_cast<float>(rnd.Get(2000)) * 0.1f - 50.0f);
    return points;
}

void BM_KespRectContains(benchmark::State& state) {
    const KespRect r(10, 20, 100, 80);
    const std::vector<KespPoint> points = Points(1);
    for (auto _ : state) {
        int inside = 0;
        for (const KespPoint& p : points) inside += r.ContainsPoint(p.x, p.y);
        // Consuming the count keeps the compiler from dropping the loop that produced it.
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_KespRectContains);

void BM_KespRectIntersects(benchmark::State& state) {
    const KespRect r(10, 20, 100, 80);
    const std::vector<KespPoint> points = Points(2);
    for (auto _ : state) {
        int hits = 0;
        for (const KespPoint& p : points) hits += r.Intersects(p.x, p.y, 16.0f, 16.0f);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_KespRectIntersects);

void BM_AngleToVector(benchmark::State& state) {
    gMath.Go();
    std::vector<float> angles(kCount);
    KespRandom rnd;
    rnd.Seed(3);
    // Covers a full turn on both sides of zero in steps of 0.001 degrees: a draw of 450000 gives
    // 90, a draw of 0 gives -360.
    for (float& a : angles) a = static_cast<float>(rnd.Get(720000)) * 0.001f - 360.0f;
    for (auto _ : state) {
        float sum = 0.0f;
        for (float a : angles) {
            KespPoint v = gMath.AngleToVector(a);
            // Both components enter the sum, so neither half of the conversion can be optimized
            // away.
            sum += v.x - v.y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_AngleToVector);

}  // namespace
