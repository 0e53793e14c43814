/*
 * Times two bulk operations: building and consolidating an area from unit cells, and sending an
 * array of points through one matrix. Both benchmarks call gMath.Go() before the timed loop and
 * report a rate per cell or per point. The area is built afresh in each iteration, while the
 * points are restored from a kept copy.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/math/kesp_math.h"
#include "engine/math/kesp_matrix.h"
#include "engine/math/rectcomplex.h"

namespace {

// A level's cell grid: every cell added as a 1 x 1 rectangle, row by row,
// then the area consolidated.
void BM_RectComplexGrid(benchmark::State& state, int width, int height) {
    gMath.Go();
    for (auto _ : state) {
        RectComplex area;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) area.Add(static_cast<float>(x), static_cast<float>(y), 1.0f, 1.0f);
        area.Consolidate();
        benchmark::DoNotOptimize(area.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK_CAPTURE(BM_RectComplexGrid, 200x100, 200, 100)->Unit(benchmark::kMillisecond);

// The corners of drawn quads through a sprite's rotate-scale-place matrix.
void BM_MatrixProcessPoints(benchmark::State& state) {
    gMath.Go();
    const int n = static_cast<int>(state.range(0));
    std::vector<KespPoint> source(n);
    for (int i = 0; i < n; ++i) source[i] = KespPoint(static_cast<float>(i % 640), static_cast<float>(i / 640));
    std::vector<KespPoint> points(n);
    Matrix m;
    m.RotateZ(30.0f);
    m.Scale(2.0f, 2.0f, 1.0f);
    // Added after the scale, so the offset stays 100 and is not doubled.
    m.mData.m[3][0] += 100.0f;
    m.mData.m[3][1] += 50.0f;
    for (auto _ : state) {
        state.PauseTiming();
        // ProcessPoints overwrites its input. Without this copy each pass would roughly double the
        // previous result until the floats overflow.
        points = source;
        state.ResumeTiming();
        m.ProcessPoints(points.data(), n);
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MatrixProcessPoints)->Arg(40000);

}  // namespace
