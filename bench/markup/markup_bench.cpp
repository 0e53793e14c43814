// The markup box: Format and Layout of a typical page (about 2,000 bytes and
// 300 words in three fonts, a dozen links, a record, two registered
// pictures, a column and a centred heading) in a 440-pixel box; a
// 5,000-byte word cut to a 200-pixel box; and a 10,000-object page drawn
// scrolled to its middle into a drawing layer that counts quads (only the
// visible objects are drawn). The goal for the first is under 1 ms.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/graphics/kesp_font.h"
#include "engine/markup/kesp_mlbox.h"
#include "engine/sprites/sprite_graphics.h"

namespace {

class CountingGraphics : public SpriteGraphics {
public:
    IPoint GetTextureDimensions(int) override { return IPoint(128, 48); }
    void DrawTexturedQuad(QuadT<KespPoint>&, QuadT<KespPoint>&) override { ++mQuads; }
    long mQuads = 0;
};

// Pixel-font metrics: advance 6, lines 8 high, glyphs on one page.
void MakeFont(Font& font, int advance) {
    for (int c = 32; c <= 126; ++c)
        font.SetupCharacter(c, advance, KespPoint(4, -4), 1, KespRect(0, 0, 8, 8), 8, 8, 8, 8, 0, 0);
    font.mLineHeight = font.mCharHeight = 8;
}

std::string Words(int count, unsigned seed) {
    std::string text;
    unsigned state = seed;
    for (int w = 0; w < count; ++w) {
        state = state * 1103515245u + 12345u;
        const int length = 2 + static_cast<int>((state >> 16) % 6);
        for (int i = 0; i < length; ++i) text += static_cast<char>('a' + (state >> (i + 3)) % 26);
        text += ' ';
    }
    return text;
}

std::string TypicalPage() {
    std::string page = "<SETUP borders=20><CENTER><FONT LARGE>A Typical Page<BR><LEFT><FONT NORMAL>";
    for (int i = 0; i < 12; ++i) {
        page += Words(20, 100u + static_cast<unsigned>(i));
        page += "<LINK CMD=go" + std::to_string(i) + ">" + Words(2, 7u * static_cast<unsigned>(i)) + "</LINK>";
        if (i == 3) page += "<FONT SMALL>";
        if (i == 6) page += "<FONT NORMAL><IMG pic> <IMG pic2 scale=2><BR>";
        if (i == 8) page += "<RECORD card>" + Words(8, 55u) + "</RECORD><BR>";
        if (i == 9) page += "<CONFINE 10% 60%>" + Words(10, 66u) + "</CONFINE>";
    }
    return page;
}

struct Rig {
    Rig() {
        MakeFont(normal, 6);
        MakeFont(small, 5);
        MakeFont(large, 8);
        pic.mWidth = 16;
        pic.mHeight = 16;
    }
    void Setup(MLBox& box, float width) {
        box.Resize(0.0f, 0.0f, width, 300.0f);
        box.AddFont(&normal, "NORMAL");
        box.AddFont(&small, "SMALL");
        box.AddFont(&large, "LARGE");
        box.AddIMG(&pic, "pic");
        box.AddIMG(&pic, "pic2");
    }
    Font normal, small, large;
    Sprite pic;
};

void BM_FormatLayoutPage(benchmark::State& state) {
    Rig rig;
    MLBox box;
    rig.Setup(box, 440.0f);
    const String page(TypicalPage().c_str());
    for (auto _ : state) {
        box.Preload(page);
        benchmark::DoNotOptimize(box.objects.mCount);
    }
    state.counters["bytes"] = static_cast<double>(page.TerminatedLength());
    state.counters["objects"] = static_cast<double>(box.objects.mCount);
}
BENCHMARK(BM_FormatLayoutPage)->Unit(benchmark::kMicrosecond);

void BM_LongWord(benchmark::State& state) {
    Rig rig;
    MLBox box;
    rig.Setup(box, 200.0f);
    const String page((std::string(5000, 'm') + " end").c_str());
    for (auto _ : state) {
        box.Preload(page);
        benchmark::DoNotOptimize(box.objects.mCount);
    }
    state.counters["pieces"] = static_cast<double>(box.objects.mCount);
}
BENCHMARK(BM_LongWord)->Unit(benchmark::kMicrosecond);

void BM_DrawScrolled(benchmark::State& state) {
    // Installed first: the glyphs load against its page size.
    CountingGraphics counting;
    ScopedSpriteGraphics scoped(&counting);
    Rig rig;
    MLBox box;
    rig.Setup(box, 440.0f);
    std::string page;
    for (int line = 0; line < 1000; ++line) page += Words(10, static_cast<unsigned>(line)) + "<BR>";
    box.Preload(String(page.c_str()));
    box.mScroll.y = box.mSwipeAreaSize[1] * 0.5f;
    counting.mQuads = 0;
    for (auto _ : state) box.Draw();
    state.counters["objects"] = static_cast<double>(box.objects.mCount);
    state.counters["quads_per_draw"] =
        static_cast<double>(counting.mQuads) / static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
}
BENCHMARK(BM_DrawScrolled)->Unit(benchmark::kMicrosecond);

}  // namespace
