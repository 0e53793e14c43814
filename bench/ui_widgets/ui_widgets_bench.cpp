// A paste of 2,000 characters into a single-line and a multi-line text box
// with the project's pixel font: each must fit one update (20 ms at the
// game's 50 updates per second).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/graphics/kesp_font.h"
#include "engine/ui/kesp_textbox.h"
#include "tools/make_pixelfont/pixelfont_record.h"

namespace {

Font& PixelFont() {
    static Font* aFont = [] {
        Font* font = new Font;
        static const std::vector<unsigned char> aRecord = pixelfont::Record();
        IOBuffer stream;
        stream.SetMemorySource(aRecord.data(), static_cast<int>(aRecord.size()));
        font->ManualLoad(1, stream);
        return font;
    }();
    return *aFont;
}

void BM_TextBoxPaste(benchmark::State& state) {
    std::string text;
    while (text.size() < 2000) text += "every robot needs a friend ";
    text.resize(2000);
    const String paste(text.c_str());
    for (auto _ : state) {
        TextBox box;
        box.mFont = &PixelFont();
        box.mMultiLine = state.range(0) != 0;
        box.Resize(0.0f, 0.0f, 300.0f, 200.0f);
        box.PasteText(paste);
        benchmark::DoNotOptimize(box.Text().mLength);
    }
}
BENCHMARK(BM_TextBoxPaste)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
