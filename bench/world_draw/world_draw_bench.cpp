// A full frame of a level drawn with the generated sheets through a renderer
// that only counts: the draw calls and heap allocations per frame once warm.
// BM_DrawWorldGL draws the same frames through OpenGL on a hidden window
// (under Xvfb: Mesa's software renderer), waiting for the pixels, next to
// BM_RawQuadsGL: the very quads of that frame sent straight to the renderer,
// one draw per 2,500 quads, with one sheet bound and blending on. Both skip
// without a display.
// "level": a 120 x 40 level with every kind of look, tubes, cracks and
// objects at zoom 0.9. "plain": the same without belts and bubbles, whose
// cell clips and sheet switches each end a batch. "bubbles": every cell
// rising bubbles and 2,000 objects; only the cells in the drawn view are
// visited.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/support/bench_host.h"
#include "bench/support/counting_backend.h"
#include "engine/app/kesp_app.h"
#include "engine/foundation/host.h"
#include "engine/graphics/graphics_sprite_access.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/platform/render_gl.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/player.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"

namespace {
// Bumped by the operator new at the end of the file. It is constant-initialized, so allocations
// made by static constructors before main can already count. Relaxed order is enough, because only
// the difference between two readings is used.
std::atomic<long> gAllocations{0};

struct BenchServices : GameServices {
    // The role is an index into this order: 0 message, 1 message outline, 2 caption, 3 caption
    // outline. Any other role, or no Play bundle, gives null.
    Font* PlayFont(int role) override {
        if (!gBundle_Play) return nullptr;
        Font* fonts[4] = {&gBundle_Play->mMessageFont, &gBundle_Play->mMessageOutlineFont, &gBundle_Play->mCaptionFont,
                          &gBundle_Play->mCaptionOutlineFont};
        return role >= 0 && role < 4 ? fonts[role] : nullptr;
    }
    // The same 480 x 320 page that the benchmarks give to Graphics and to the World, with no
    // margins.
    void PageAndLetterbox(int& w, int& h, float& mx, float& my) override {
        w = 480;
        h = 320;
        mx = 0.0f;
        my = 0.0f;
    }
    KespPoint VisibilityOffset() override { return KespPoint(); }
};

// An object that draws one sheet sprite where it stands.
class Sticker : public Player {
public:
    // The sprite is borrowed from a loaded bundle, so the World holding the stickers has to go
    // before that bundle is unloaded.
    explicit Sticker(Sprite* sprite) : mSprite(sprite) {}
    void Draw() override {
        if (mSprite && CanDraw()) mSprite->Center(position.x, position.y);
    }

private:
    Sprite* mSprite;
};

enum class Kind { kLevel, kPlain, kBubbles };

// Lays the cells out by row, repeating every eight rows, so that one frame meets all the looks.
// The branch order matters: row 39 has 39 % 8 == 7, but the border test comes first and keeps it a
// plain wall. For kBubbles the first branch takes every cell, border included, and no tube is
// marked.
void Fill(World& world, Kind kind) {
    const bool bubbles = kind == Kind::kBubbles;
    const bool plain = kind == Kind::kPlain;
    const int width = 120, height = 40;
    world.InitializeGrid(width, height);
    // Zeroed by the trailing (), since the loop below writes only the marked cells.
    world.tubeMarks = new uint8_t[static_cast<size_t>(width) * height]();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t code = 0;
            if (bubbles) {
                code = 0x3F | kCellActive;
            } else if (y == 0 || y == height - 1 || x == 0 || x == width - 1) {
                code = 1;
            } else if (y % 8 == 7) {
                // Four cells in nine carry code 59: in row 7, columns 9 to 12 do and columns 13 to
                // 17 get code 1. The plain level gets code 1 along the whole row.
                code = (x % 9 < 4 && !plain) ? (59 | kCellActive) : 1;
            } else if (y % 8 == 3) {
                static const uint32_t looks[] = {0x36 | kCellActive,
                                                 0x37 | kCellActive,
                                                 0x3D | kCellActive | (1u << 17),
                                                 0x3F | kCellActive,
                                                 0x40 | kCellActive,
                                                 1u | 0x800000u | (3u << 7),
                                                 0,
                                                 2};
                // The look follows the column, so the table must keep eight entries. Column 11
                // takes entry 3, the 0x3F one, which the next line turns into code 1 for the plain
                // level.
                code = looks[x % 8];
                if (plain && code == (0x3F | kCellActive)) code = 1;
            } else if (y % 8 == 5 && x % 6 != 0) {
                // Every sixth column stays unmarked, which cuts the tubes into runs of five cells:
                // 1 to 5, 7 to 11 and so on. The cell's own code stays 0.
                world.tubeMarks[x + y * width] = 2;
            }
            *world.GetGridPtr(x, y) = code;
        }
    }
    // Both cells lie in row 7, where 10 % 9 = 1 and 12 % 9 = 3, so in the full level the cracks
    // sit on cells with code 59 and in the plain one on code 1.
    world.cracks.Add(new World::CrackRecord{IPoint(10, 7), 0});
    world.cracks.Add(new World::CrackRecord{IPoint(12, 7), 1});
}

// Counts instead of rendering, so it needs no display. The scoped host, sprite graphics and
// services must be in place before the bundles load and the World draws, and they are undone in
// reverse order on return.
void BM_DrawWorld(benchmark::State& state, Kind kind) {
    const bool bubbles = kind == Kind::kBubbles;
    App app;
    Graphics& g = app.mGraphics;
    CountingBackend core;
    g.SetBackend(&core);
    g.mPageSize = Graphics::IntSize{480, 320};
    BenchHost host{ZTP_BIN_ROOT};
    ScopedHost hostScope(&host);
    GraphicsSprites sprites(g);
    ScopedSpriteGraphics spritesScope(&sprites);
    BenchServices services;
    ScopedGameServices servicesScope(&services);
    gMath.Go();
    auto tiles = std::make_unique<Bundle_Tiles>();
    auto play = std::make_unique<Bundle_Play>();
    tiles->Load();
    play->Load();
    {
        // Lives in an inner block so that the World is gone before the bundles whose sprites its
        // objects point to are unloaded.
        auto world = std::make_unique<World>();
        Fill(*world, kind);
        world->w = 480.0f;
        world->h = 320.0f;
        world->zoom = 0.9f;
        world->fade = 0.0f;
        world->camera = KespPoint(1200.0f, 600.0f);
        world->messageTitle = "LEVEL THREE";
        world->messageText = "MIND THE BELTS";
        world->messageTime = 1e9f;
        const int objects = bubbles ? 2000 : 60;
        Sprite* kinds[3] = {&play->mRobotBody, &play->mQuorlet[0], &tiles->mPickupTiles[0]};
        for (int i = 0; i < objects; ++i) {
            // Plain: Play sprites only, no sheet switch inside the pass.
            Sticker* s = new Sticker(kinds[kind == Kind::kPlain ? i % 2 : i % 3]);
            // Fixed strides give the same scene on every run. With 60 objects x goes no further
            // than 59 * 37 = 2183, which keeps them near the camera at 1200; with 2,000 it wraps
            // at 4800 many times and they cover the level.
            s->position = KespPoint(static_cast<float>((i * 37) % 4800), static_cast<float>((i * 53) % 1600));
            // Cleared by hand, because the benchmark only draws the World and does not tick it.
            // The ~ works on an int, hence the cast back to a byte.
            s->mObjectFlags &= static_cast<uint8_t>(~Object::kNotInitialized);
            world->objects.Add(s);
        }
        // One complete frame, with the host's update count moved on each time. The flush before
        // EndRender sends the last, partly filled batch, which would otherwise be missing from the
        // draw count.
        auto frame = [&] {
            ++host.updates;
            g.BeginRender();
            world->Draw();
            g.FlushDrawBuffer();
            g.EndRender();
        };
        // Three frames outside the measurement let buffers and caches reach their lasting size.
        // The draw count is reset after them, so the average covers measured frames only.
        for (int i = 0; i < 3; ++i) frame();
        long allocations = 0, frames = 0;
        core.draws = 0;
        for (auto _ : state) {
            // Read right around the frame, so that allocations made by the benchmark loop itself
            // stay out of the sum.
            const long before = gAllocations.load(std::memory_order_relaxed);
            frame();
            allocations += gAllocations.load(std::memory_order_relaxed) - before;
            ++frames;
        }
        state.counters["allocations_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
        state.counters["draws_per_frame"] = static_cast<double>(core.draws) / static_cast<double>(frames);
    }
    tiles->Unload(true);
    play->Unload(true);
    // The bundles are freed on return, so the globals are cleared here; PlayFont, for one, tests
    // gBundle_Play before using it.
    gBundle_Tiles = nullptr;
    gBundle_Play = nullptr;
    // The backend was declared after the App and is destroyed before it, so Graphics must let go
    // of it first.
    g.SetBackend(nullptr);
}
BENCHMARK_CAPTURE(BM_DrawWorld, level, Kind::kLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawWorld, plain, Kind::kPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawWorld, bubbles, Kind::kBubbles)->Unit(benchmark::kMicrosecond);

// Keeps the vertices and indices of every batch drawn, as one list of quads.
class QuadCapture : public CountingBackend {
public:
    // Copies the batch, as the caller may reuse its buffers afterwards, and still lets the base
    // class count the draw. Indices are shifted by the number of vertices already kept: after a
    // first batch of 8 vertices, index 0 of the second becomes 8. They are kept as int because the
    // joined list can outgrow a short.
    void DrawIndexedShape(void* vertices, short* indices, int vertexCount, int triangleCount, int stride) override {
        CountingBackend::DrawIndexedShape(vertices, indices, vertexCount, triangleCount, stride);
        const int base = static_cast<int>(kept.size());
        const char* bytes = static_cast<const char*>(vertices);
        for (int i = 0; i < vertexCount; ++i) {
            Vertex2D v;
            // Vertices lie stride bytes apart, and each must begin with a Vertex2D.
            std::memcpy(&v, bytes + static_cast<size_t>(i) * stride, sizeof v);
            kept.push_back(v);
        }
        for (int i = 0; i < triangleCount * 3; ++i) keptIndices.push_back(indices[i] + base);
    }
    std::vector<Vertex2D> kept;
    std::vector<int> keptIndices;
};

// The static runs the start-up once per process, and later benchmarks reuse its answer. The
// variable is set before the Startup calls so that they can see it. Without DISPLAY nothing is
// started and the callers skip.
bool StartHiddenDisplay() {
    static const bool started = [] {
        if (!std::getenv("DISPLAY")) return false;
        setenv("ZTP_HIDDEN", "1", 1);
        OS_Core::Startup();
        Graphics_Core::Startup();
        return true;
    }();
    return started;
}

// Runs `body` with a level of that kind loaded into the application's
// Graphics, drawn by `frame`.
void WithLevel(Kind kind, Graphics& g, BenchHost& host, const std::function<void(World&)>& body) {
    GraphicsSprites sprites(g);
    ScopedSpriteGraphics spritesScope(&sprites);
    BenchServices services;
    ScopedGameServices servicesScope(&services);
    gMath.Go();
    auto tiles = std::make_unique<Bundle_Tiles>();
    auto play = std::make_unique<Bundle_Play>();
    tiles->Load();
    play->Load();
    {
        auto world = std::make_unique<World>();
        Fill(*world, kind);
        world->w = 480.0f;
        world->h = 320.0f;
        world->zoom = 0.9f;
        world->fade = 0.0f;
        world->camera = KespPoint(1200.0f, 600.0f);
        world->messageTitle = "LEVEL THREE";
        world->messageText = "MIND THE BELTS";
        world->messageTime = 1e9f;
        const int objects = kind == Kind::kBubbles ? 2000 : 60;
        Sprite* kinds[3] = {&play->mRobotBody, &play->mQuorlet[0], &tiles->mPickupTiles[0]};
        for (int i = 0; i < objects; ++i) {
            Sticker* s = new Sticker(kinds[kind == Kind::kPlain ? i % 2 : i % 3]);
            s->position = KespPoint(static_cast<float>((i * 37) % 4800), static_cast<float>((i * 53) % 1600));
            s->mObjectFlags &= static_cast<uint8_t>(~Object::kNotInitialized);
            world->objects.Add(s);
        }
        body(*world);
    }
    tiles->Unload(true);
    play->Unload(true);
    gBundle_Tiles = nullptr;
    gBundle_Play = nullptr;
    (void)host;
}

// Waits until the renderer has drawn everything sent so far.
void WaitForPixels() {
    // Four bytes hold the one pixel read. Reading it back cannot finish before the earlier draws
    // have, so a frame's time includes the rendering and not just the sending.
    unsigned char pixel[4];
    Render::ReadPixels(1, 1, 0, pixel);
}

// No backend is set during the timed frames, so they go to OpenGL.
void BM_DrawWorldGL(benchmark::State& state, Kind kind) {
    if (!StartHiddenDisplay()) {
        state.SkipWithError("no display");
        // SkipWithError only marks the run as skipped; the return is what keeps the code below
        // from running without a display.
        return;
    }
    App app;
    Graphics& g = app.mGraphics;
    g.SetPageSize(480, 320);
    BenchHost host{ZTP_BIN_ROOT};
    ScopedHost hostScope(&host);
    WithLevel(kind, g, host, [&](World& world) {
        auto frame = [&] {
            ++host.updates;
            g.BeginRender();
            g.Clear(0.0f, 0.0f, 0.0f, 1.0f);
            world.Draw();
            g.FlushDrawBuffer();
            g.EndRender();
            WaitForPixels();
        };
        for (int i = 0; i < 3; ++i) frame();
        for (auto _ : state) frame();
        // The quads of one frame, counted through a capturing renderer.
        QuadCapture capture;
        // Captured after the timed loop, so the copying costs the measurement nothing. The capture
        // is a local and is detached straight after its one frame. Two triangles of three indices
        // make a quad, hence the division by 6.
        g.SetBackend(&capture);
        frame();
        g.SetBackend(nullptr);
        state.counters["quads_per_frame"] = static_cast<double>(capture.keptIndices.size() / 6);
    });
}
// Wall-clock time, since rendering may happen on the GPU or in driver threads that this thread's
// CPU time leaves out.
BENCHMARK_CAPTURE(BM_DrawWorldGL, level, Kind::kLevel)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DrawWorldGL, plain, Kind::kPlain)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DrawWorldGL, bubbles, Kind::kBubbles)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The World is drawn once, into the capture; the timed frames only resend its quads. The gap to
// BM_DrawWorldGL is therefore what walking the level and its smaller batches cost.
void BM_RawQuadsGL(benchmark::State& state, Kind kind) {
    if (!StartHiddenDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    App app;
    Graphics& g = app.mGraphics;
    g.SetPageSize(480, 320);
    BenchHost host{ZTP_BIN_ROOT};
    ScopedHost hostScope(&host);
    WithLevel(kind, g, host, [&](World& world) {
        // The quads of one frame, as the batches reached the renderer.
        QuadCapture capture;
        g.SetBackend(&capture);
        ++host.updates;
        g.BeginRender();
        world.Draw();
        g.FlushDrawBuffer();
        g.EndRender();
        g.SetBackend(nullptr);
        constexpr int kQuadsPerDraw = 2500;
        std::vector<std::vector<Vertex2D>> chunks;
        std::vector<std::vector<uint16_t>> chunkIndices;
        const std::vector<int>& all = capture.keptIndices;
        // Cuts the list every 6 * 2500 = 15000 indices, which keeps the new indices within 16
        // bits. A frame of 6,000 quads has 36000 indices and gives draws of 15000, 15000 and 6000.
        for (size_t first = 0; first < all.size(); first += 6 * kQuadsPerDraw) {
            const size_t end = std::min(all.size(), first + 6 * static_cast<size_t>(kQuadsPerDraw));
            std::vector<Vertex2D> vertices;
            std::vector<uint16_t> indices;
            for (size_t i = first; i < end; ++i) {
                // The captured indices already count through all batches, so they look up kept
                // directly. Each index gets its own copy of the vertex, and the new indices simply
                // run 0, 1, 2 from the start of the chunk.
                vertices.push_back(capture.kept[static_cast<size_t>(all[i])]);
                indices.push_back(static_cast<uint16_t>(indices.size()));
            }
            chunks.push_back(std::move(vertices));
            chunkIndices.push_back(std::move(indices));
        }
        // One sheet serves all quads, even those that came from another one, so the geometry
        // matches the level's frame but the picture does not.
        const int sheet = gBundle_Tiles ? SpriteTexture(gBundle_Tiles->mTileSprites.mData[1]) : -1;
        auto frame = [&] {
            g.BeginRender();
            g.Clear(0.0f, 0.0f, 0.0f, 1.0f);
            Graphics_Core::SetTexture(sheet);
            // The 24 is the byte distance between vertices and must equal sizeof(Vertex2D),
            // because the chunks are plain arrays of it.
            for (size_t c = 0; c < chunks.size(); ++c)
                Render::Draw(Render::kVertexPlain, chunks[c].data(), static_cast<int>(chunks[c].size()), 24,
                             chunkIndices[c].data(), static_cast<int>(chunkIndices[c].size()));
            g.EndRender();
            WaitForPixels();
        };
        for (int i = 0; i < 3; ++i) frame();
        for (auto _ : state) frame();
        state.counters["quads_per_frame"] = static_cast<double>(all.size() / 6);
        state.counters["draws_per_frame"] = static_cast<double>(chunks.size());
    });
}
BENCHMARK_CAPTURE(BM_RawQuadsGL, level, Kind::kLevel)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RawQuadsGL, plain, Kind::kPlain)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RawQuadsGL, bubbles, Kind::kBubbles)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

// Every heap allocation of the program passes through here. (GCC takes the
// replaced operators for the built-in ones and warns about free.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may answer a request for 0 bytes with null, which would look like a failure here, so
    // at least one byte is asked for.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Goes through the single-object form, so an array is counted once.
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The sized forms are called where the compiler knows the size; free does not need it. All four
// must end in free, to match the malloc above.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
