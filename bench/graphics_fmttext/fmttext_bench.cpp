// WrapEX of formatted text on the project's pixel font, and GX::Draw of
// mixed 2D and 3D primitives against a renderer that does nothing.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/graphics/kesp_gx.h"
#include "engine/math/kesp_math.h"
#include "tools/make_pixelfont/pixelfont_record.h"

namespace {

// Times text wrapping and primitive drawing without any real rendering. The wrap benchmark loads
// the font from a record built in memory and feeds it generated text containing format codes. The
// draw benchmark fills a GX once, makes its own Graphics reachable through a GraphicsLink, and
// then draws and flushes the same set of primitives in each pass.
void LoadPixelFont(Font& font) {
    const std::vector<unsigned char> record = pixelfont::Record();
    IOBuffer stream;
    stream.SetMemorySource(record.data(), static_cast<int>(record.size()));
    font.ManualLoad(1, stream);
}

// n bytes of words of 2 to 9 letters, every few words wrapped in a code.
std::string FormattedWords(size_t n) {
    static const char* const kCodes[] = {"_b", "_i", "_c[3]", "_c(1,0.5,0)", "_s(2)", "_s(1)", "_o(1,-1)", "_c"};
    std::string text;
    // The fixed seed gives the same text on every run, so results can be compared.
    unsigned state = 12345;
    while (text.size() < n) {
        state = state * 1103515245u + 12345u;
        // The code choice, the code's index and the word length use separate bits of the state.
        // The first state is 3554416254: bits 12 and 13 give 1, so no code is added, and bits 16
        // to 18 give 4, so the word has 6 letters.
        if ((state >> 12) % 4 == 0) text += kCodes[(state >> 20) % 8];
        const int length = 2 + static_cast<int>((state >> 16) % 8);
        for (int i = 0; i < length; ++i) text += static_cast<char>('a' + (state >> (i + 3)) % 26);
        text += ' ';
    }
    // The loop checks the size only between words and can overshoot; the cut to exactly n may fall
    // inside a word.
    text.resize(n);
    return text;
}

void BM_WrapEX(benchmark::State& state) {
    Font font;
    LoadPixelFont(font);
    const size_t size = static_cast<size_t>(state.range(0));
    const String text(FormattedWords(size).c_str());
    for (auto _ : state) {
        String wrapped = font.WrapEX(text, 300);
        benchmark::DoNotOptimize(wrapped);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_WrapEX)->Arg(10240);

// Answers the benchmark's Graphics as the application's.
class GraphicsLink : public CPUAppLink {
public:
    explicit GraphicsLink(Graphics* graphics) : mGraphics(graphics) {}
    Graphics* GetGraphics() override { return mGraphics; }
    // Borrowed, not owned: the Graphics must outlive the link.
    Graphics* mGraphics;
};

void BM_GXDraw(benchmark::State& state) {
    gMath.Go();
    GraphicsBackend nothing;
    Graphics g;
    g.SetBackend(&nothing);
    g.mPageSize = Graphics::IntSize{800, 600};
    g.BeginRender();
    g.m3DViewport.width = 800;
    g.m3DViewport.height = 600;
    GraphicsLink link(&g);
    // gx is handed no Graphics directly, so the link has to be in place before it draws and stay
    // in place through the loop.
    ScopedCPULinks links(&link, nullptr);
    GX gx;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        // Forty primitives to a row, 20 units apart: i = 45 gives (100, 20). With 1,000 of them,
        // the last row starts at y = 480, inside the 600-unit page.
        const float x = static_cast<float>(i % 40) * 20.0f, y = static_cast<float>(i / 40) * 20.0f;
        const Color c(1.0f, static_cast<float>(i % 7) / 7.0f, 0.5f, 1.0f);
        // The six kinds take turns; of 1,000 primitives the first four kinds get 167 each and the
        // last two 166.
        switch (i % 6) {
            case 0:
                gx.AddPoint(KespPoint(x, y), c, 4);
                break;
            case 1:
                gx.AddLine(KespPoint(x, y), KespPoint(x + 15, y + 5), c, 2);
                break;
            case 2:
                gx.AddTri(KespPoint(x, y), KespPoint(x + 10, y), KespPoint(x, y + 10), c, 1);
                break;
            case 3:
                gx.AddFilledTri(KespPoint(x, y), KespPoint(x + 10, y), KespPoint(x, y + 10), c, 1);
                break;
            case 4:
                // Dividing by the page size brings the 3D coordinates into the range from 0 to
                // below 1.
                gx.AddLine3D(Vector(x / 800, y / 600, 0), Vector(0, 0, 0.5f), c, 1);
                break;
            default:
                gx.AddPlane3D(Vector(x / 800, y / 600, 0), Vector(0, 0, 1), c, 1);
                break;
        }
    }
    for (auto _ : state) {
        gx.Draw();
        // Hands over what is still batched within the same pass, so it does not pile up into the
        // next one.
        g.FlushDrawBuffer();
    }
    state.SetItemsProcessed(state.iterations() * count);
    // Drops the pointer to the local backend before the two objects go out of scope.
    g.SetBackend(nullptr);
}
BENCHMARK(BM_GXDraw)->Arg(1000);

}  // namespace
