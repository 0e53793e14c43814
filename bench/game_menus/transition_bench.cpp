// The tile transition's frame at full cover on a 569 x 320 page: 1881 tiles
// in two passes (3762 sprites) through the batch, with a renderer that does
// nothing but count the draws that reach it.

#include <benchmark/benchmark.h>

#include "engine/foundation/kesp_random.h"
#include "engine/graphics/graphics_backend.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/sprites/sprite_graphics.h"
#include "game/app/my_app.h"
#include "game/app/transition.h"

namespace {

class TransitionBenchCountingBackend : public GraphicsBackend {
public:
    void DrawIndexedShape(void*, short*, int, int, int) override { ++draws; }
    long draws = 0;
};

void BM_TransitionDraw(benchmark::State& state) {
    gMath.Go();
    // The application seeds it at start-up; the tile order draws from it.
    gRand.Seed(1);
    TransitionBenchCountingBackend core;
    Graphics& g = gApp.mGraphics;
    g.SetBackend(&core);
    g.mPageSize = Graphics::IntSize{569, 320};
    g.mLetterbox = KespPoint(0.0f, 0.0f);
    ScopedSpriteGraphics sprites(&gApp.mSpriteGraphics);
    // Both tile pictures on one page, as in the play sheet.
    Sprite& under = gApp.mPlaySheet.mTransitionB;
    Sprite& over = gApp.mPlaySheet.mTransitionA;
    SpriteBundle::OverrideTextureSize(64, 64);
    under.ManualLoad(1, KespRect(0.0f, 0.0f, 20.0f, 20.0f), 20, 20, 20.0f, 20.0f, 0.0f, 0.0f, false);
    over.ManualLoad(1, KespRect(20.0f, 0.0f, 20.0f, 20.0f), 20, 20, 20.0f, 20.0f, 0.0f, 0.0f, false);
    SpriteBundle::OverrideTextureSize();

    auto* transition = new Transition(nullptr, nullptr);
    transition->mProgress = 1.0f;
    const int tiles = transition->mTiles.mCount;
    if (tiles != 1881) state.SkipWithError("the page did not give 1881 tiles");

    long frames = 0;
    core.draws = 0;
    for (auto _ : state) {
        g.BeginRender();
        transition->Draw();
        g.EndRender();
        ++frames;
    }
    state.counters["tiles"] = static_cast<double>(tiles);
    state.counters["draws_per_frame"] = frames ? static_cast<double>(core.draws) / static_cast<double>(frames) : 0.0;
    state.SetItemsProcessed(state.iterations() * 2 * tiles);
    gApp.KillChildren();
    g.SetBackend(nullptr);
}
BENCHMARK(BM_TransitionDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
