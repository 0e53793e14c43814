// Sprites: a frame of 10,000 Center calls through Graphics with a renderer
// that does nothing (and the heap allocations it makes), and reading the
// records of a sheet the size of the play sheet (678 sprites, 9 fonts) from
// memory in one pass.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/bundle_format.h"
#include "engine/sprites/kesp_sprite.h"

namespace {
// Raised by the replaced operator new at the foot of the file. It is constant-initialised, so
// allocations made before main find it ready, and relaxed order is enough because no other data is
// published through it.
std::atomic<long> gAllocations{0};

// Counts the draws that reach the renderer; every page is 256 x 256.
class CountingBackend : public GraphicsBackend {
public:
    void DrawIndexedShape(void*, short*, int, int, int) override { ++draws; }
    void GetTextureDimensions(int texture, int* width, int* height) override {
        *width = 256;
        *height = 256;
    }
    long draws = 0;
};

// The counter is read on both sides of each timed frame, so allocations made between frames stay
// out of the average.
void BM_SpriteCenter(benchmark::State& state) {
    CountingBackend core;
    Graphics g;
    g.SetBackend(&core);
    // The centres below run up to (99 * 8, 99 * 6) = (792, 594), so all 10,000 positions fall
    // inside this page.
    g.mPageSize = Graphics::IntSize{800, 600};
    GraphicsSprites link(g);
    ScopedSpriteGraphics scope(&link);
    Sprite sprites[4];
    for (int i = 0; i < 4; ++i)
        sprites[i].ManualLoad(1, KespRect(static_cast<float>(i) * 32.0f, 0.0f, 24.0f, 20.0f), 32, 32, 24.0f, 20.0f,
                              1.0f, -2.0f, i == 3);
    auto frame = [&] {
        g.BeginRender();
        // Call 250, for example, uses sprite 250 % 4 = 2 at (50 * 8, 2 * 6) = (400, 12).
        for (int i = 0; i < 10000; ++i)
            sprites[i % 4].Center(static_cast<float>(i % 100) * 8.0f, static_cast<float>(i / 100) * 6.0f);
        g.EndRender();
    };
    // One untimed frame first, so that whatever is allocated only on first use is not counted. Its
    // draws are dropped below, since draws_per_frame divides by the timed frames alone.
    frame();
    long allocations = 0, frames = 0;
    core.draws = 0;
    for (auto _ : state) {
        const long before = gAllocations.load(std::memory_order_relaxed);
        frame();
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
        ++frames;
    }
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["draws_per_frame"] = static_cast<double>(core.draws) / static_cast<double>(frames);
    state.SetItemsProcessed(state.iterations() * 10000);
    // Detaches the local backend while it is still alive.
    g.SetBackend(nullptr);
}
BENCHMARK(BM_SpriteCenter)->Unit(benchmark::kMicrosecond);

// A record stream of 678 sprite entries (every ninth with two points) and 9
// fonts of 94 glyphs each.
std::vector<uint8_t> PlaySizedSheet() {
    BundleWriter w;
    for (int i = 0; i < 678; ++i) {
        BundleSpriteEntry e;
        e.page = i % 3;
        // Sprite 100 gets x = 100 % 16 * 16 = 64 and y = 6 * 16 = 96. The grid repeats after 256
        // sprites, so sprite 256 has the rectangle of sprite 0 but lies on page 1.
        e.rect = KespRect(static_cast<float>(i % 16) * 16.0f, static_cast<float>(i / 16 % 16) * 16.0f, 14, 12);
        e.width = 16;
        e.height = 16;
        e.drawWidth = 14;
        e.drawHeight = 12;
        e.offsetX = 1;
        e.offsetY = -1;
        // Indices 0, 9, ... 675 match, so 76 entries carry points and the rest have none.
        if (i % 9 == 0) e.points = {KespPoint(1, 2), KespPoint(3, 4)};
        w.WriteSprite(e);
    }
    for (int f = 0; f < 9; ++f) {
        BundleFontEntry font;
        font.lineHeight = 8;
        font.spaceAdvance = 6;
        font.kerning = {{'A', 'V', -1}, {'T', 'o', -1}};
        // Both ends are included: 126 - 33 + 1 = 94 glyphs, the printable ASCII characters without
        // the space.
        for (int code = 33; code <= 126; ++code) {
            BundleGlyphEntry glyph;
            glyph.code = code;
            glyph.advance = 6;
            glyph.offsetX = 4;
            glyph.offsetY = -4;
            glyph.sprite.page = f % 3;
            glyph.sprite.rect = KespRect(static_cast<float>(code % 16) * 8.0f, 200, 6, 8);
            glyph.sprite.width = 8;
            glyph.sprite.height = 8;
            glyph.sprite.drawWidth = 6;
            glyph.sprite.drawHeight = 8;
            font.glyphs.push_back(glyph);
        }
        w.WriteFont(font);
    }
    return w.Bytes();
}

void BM_ReadSheetRecords(benchmark::State& state) {
    CountingBackend core;
    Graphics g;
    g.SetBackend(&core);
    GraphicsSprites link(g);
    ScopedSpriteGraphics scope(&link);
    const std::vector<uint8_t> bytes = PlaySizedSheet();
    Array<int> pages;
    for (int id : {1, 2, 3}) pages.Add(id);
    Array<Sprite> sprites;
    // The loop below indexes the array directly, so it must have its full size before the first
    // read.
    sprites.GuaranteeSize(678, false);
    Font fonts[9];
    for (auto _ : state) {
        // A new stream for each pass starts again at the first record. It reads from bytes, which
        // outlives the loop.
        IOBuffer stream;
        stream.SetMemorySource(bytes.data(), static_cast<int>(bytes.size()));
        // Records are read in the order PlaySizedSheet wrote them, 678 sprites and then 9 fonts; a
        // change to either count must be made in both places.
        for (int i = 0; i < 678; ++i) sprites[i].BundleLoad(0, pages, stream);
        for (Font& font : fonts) font.BundleLoad(0, pages, stream);
        // A cursor anywhere but at the end means that reader and writer disagree about the length
        // of some record, and the timing would be meaningless.
        if (stream.mCursor != stream.mSize) state.SkipWithError("the stream was not read exactly");
        benchmark::DoNotOptimize(sprites[677].mTextureQuad);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    g.SetBackend(nullptr);
}
BENCHMARK(BM_ReadSheetRecords)->Unit(benchmark::kMicrosecond);

}  // namespace

// Every heap allocation of the program passes through here. (GCC takes the
// replaced operators for the built-in ones and warns about free.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Forwards to the single form, so an array allocation is counted exactly once.
void* operator new[](std::size_t size) { return operator new(size); }
// All the delete forms must use free, because the memory comes from malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
