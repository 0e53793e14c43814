// A busy frame through the batch with a renderer that does nothing: 10,000
// fills and 10,000 textured quads, and the heap allocations it makes.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_sprite.h"

namespace {
std::atomic<long> gAllocations{0};

// Counts the draws that reach the renderer.
class CountingBackend : public GraphicsBackend {
public:
    void DrawIndexedShape(void*, short*, int, int, int) override { ++draws; }
    long draws = 0;
};

void DrawFrame(Graphics& g) {
    g.BeginRender();
    QuadT<KespPoint> uv(KespPoint(0, 0), KespPoint(1, 0), KespPoint(0, 1), KespPoint(1, 1));
    for (int i = 0; i < 10000; ++i) {
        float x = static_cast<float>(i % 100) * 8.0f, y = static_cast<float>(i / 100) * 6.0f;
        g.SetColor(1.0f, 0.5f, 0.25f, 1.0f);
        g.FillRect(x, y, 8.0f, 6.0f);
        QuadT<KespPoint> q(KespPoint(x, y), KespPoint(x + 4, y), KespPoint(x, y + 4), KespPoint(x + 4, y + 4));
        g.SetTexture(1);
        g.DrawTexturedQuad(q, uv);
    }
    g.EndRender();
}

void BM_FillsAndTexturedQuads(benchmark::State& state) {
    CountingBackend core;
    Graphics g;
    g.SetBackend(&core);
    g.mPageSize = Graphics::IntSize{800, 600};
    // A page with a registered white area keeps one texture bound for both kinds.
    Sprite white;
    SpriteBundle::OverrideTextureSize(64, 64);
    white.ManualLoad(1, KespRect(0.0f, 0.0f, 8.0f, 8.0f), 8, 8, 8.0f, 8.0f, 0.0f, 0.0f, false);
    SpriteBundle::OverrideTextureSize();
    g.RegisterFillrect(&white);
    DrawFrame(g);
    long allocations = 0, frames = 0;
    core.draws = 0;
    for (auto _ : state) {
        long before = gAllocations.load(std::memory_order_relaxed);
        DrawFrame(g);
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
        ++frames;
    }
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["draws_per_frame"] = static_cast<double>(core.draws) / static_cast<double>(frames);
    state.SetItemsProcessed(state.iterations() * 20000);
    g.SetBackend(nullptr);
}
BENCHMARK(BM_FillsAndTexturedQuads)->Unit(benchmark::kMicrosecond);

}  // namespace

// Every heap allocation of the program passes through here. (GCC takes the
// replaced operators for the built-in ones and warns about free.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
