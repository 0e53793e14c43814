// Font::Draw of 1,000 glyphs into a drawing layer that only counts quads,
// and Font::Wrap of a 10 KB text, on the project's pixel font.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/graphics/kesp_font.h"
#include "engine/sprites/sprite_graphics.h"

namespace {

// Counts quads; the font's page is 128 x 48.
class CountingGraphics : public SpriteGraphics {
public:
    IPoint GetTextureDimensions(int texture) override { return IPoint(128, 48); }
    void DrawTexturedQuad(QuadT<KespPoint>&, QuadT<KespPoint>&) override { ++mQuads; }
    long mQuads = 0;
};

void LoadFont(Font& font) {
#ifdef ZTP_PIXELFONT_DIR
    std::ifstream in(std::string(ZTP_PIXELFONT_DIR) + "/pixelfont.font", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    IOBuffer stream;
    stream.SetMemorySource(bytes.data(), static_cast<int>(bytes.size()));
    font.ManualLoad(1, stream);
#else
    // Without the tool: the same metrics, glyphs on one texture.
    for (int c = 33; c <= 126; ++c)
        font.SetupCharacter(c, 6, KespPoint(4, -4), 1, KespRect(0, 0, 8, 8), 8, 8, 8, 8, 0, 0);
    font.CreateCharacter(32)->mAdvance = 6;
    font.mLineHeight = font.mCharHeight = 8;
#endif
}

// Printable text of n bytes with words of 2 to 9 letters.
std::string Words(size_t n) {
    std::string text;
    unsigned state = 12345;
    while (text.size() < n) {
        state = state * 1103515245u + 12345u;
        const int length = 2 + static_cast<int>((state >> 16) % 8);
        for (int i = 0; i < length; ++i) text += static_cast<char>('a' + (state >> (i + 3)) % 26);
        text += ' ';
    }
    text.resize(n);
    return text;
}

void BM_FontDraw1000Glyphs(benchmark::State& state) {
    CountingGraphics graphics;
    ScopedSpriteGraphics scope(&graphics);
    Font font;
    LoadFont(font);
    std::string text;
    for (int i = 0; i < 1000; ++i) text += static_cast<char>('!' + i % 94);
    const StringUTF8 line(text.c_str());
    for (auto _ : state) font.Draw(line, 10.5f, 20.5f);
    state.SetItemsProcessed(state.iterations() * 1000);
    benchmark::DoNotOptimize(graphics.mQuads);
}
BENCHMARK(BM_FontDraw1000Glyphs);

void BM_FontWrap10KB(benchmark::State& state) {
    Font font;
    LoadFont(font);
    const StringUTF8 text(Words(10 * 1024).c_str());
    for (auto _ : state) {
        String wrapped = font.Wrap(text, 300);
        benchmark::DoNotOptimize(wrapped);
    }
    state.SetBytesProcessed(state.iterations() * 10 * 1024);
}
BENCHMARK(BM_FontWrap10KB);

}  // namespace
