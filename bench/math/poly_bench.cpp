// Splitting a polygon: ear clipping and convex decomposition of a star-shaped
// ring. Decompose tests every edge per candidate vertex, so its growth with
// the ring's size is the figure to watch.

#include <benchmark/benchmark.h>

#include "engine/foundation/kesp_random.h"
#include "engine/math/kesp_math.h"
#include "engine/math/kesp_poly.h"

namespace {

// n points about the origin, clockwise on the screen, radii from 40 to 100.
void StarRing(Poly& p, int n) {
    gMath.Go();
    KespRandom rnd;
    rnd.Seed(7);
    p.Clear();
    float step = 360.0f / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        float radius = 40.0f + static_cast<float>(rnd.Get(61));
        KespPoint d = gMath.AngleToVector(step * static_cast<float>(i));
        p.AddPoint(d.x * radius, d.y * radius);
    }
}

void BM_Triangulate(benchmark::State& state) {
    Poly p;
    StarRing(p, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        p.Triangulate();
        benchmark::DoNotOptimize(p.mSubPolys);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Triangulate)->Arg(50)->Arg(200)->Arg(800);

void BM_Decompose(benchmark::State& state) {
    Poly p;
    StarRing(p, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        p.Decompose();
        benchmark::DoNotOptimize(p.mSubPolys);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Decompose)->Arg(50)->Arg(200)->Arg(800);

void BM_PolyIntersects(benchmark::State& state) {
    Poly a, b;
    StarRing(a, 200);
    StarRing(b, 200);
    b.Transform(KespPoint(150, 0), 0, 1);
    a.Decompose();
    for (auto _ : state) benchmark::DoNotOptimize(a.Intersects(&b));
}
BENCHMARK(BM_PolyIntersects);

}  // namespace
