// A paste of 2,000 characters into a single-line and a multi-line text box
// with the project's pixel font, one layout of a tweak panel's rollout of 100
// controls and 100 bindings written and read back: each must fit one update
// (20 ms at the game's 50 updates per second).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/graphics/kesp_font.h"
#include "engine/ui/kesp_panel.h"
#include "engine/ui/kesp_textbox.h"
#include "tools/make_pixelfont/pixelfont_record.h"

namespace {

// Loads the font on the first call and returns the same one afterwards. It is never deleted, so
// the text boxes and panels that keep its address can't outlive it.
Font& PixelFont() {
    static Font* aFont = [] {
        Font* font = new Font;
        // Static, so the bytes the stream reads from stay valid after the loading is done.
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
    // The phrase has 27 characters, so the loop stops at 75 copies, or 2025 characters, and this
    // cuts the text to exactly 2000.
    text.resize(2000);
    const String paste(text.c_str());
    for (auto _ : state) {
        // A new box each time, so that every paste goes into an empty one; building and sizing it
        // is part of the measured time.
        TextBox box;
        box.mFont = &PixelFont();
        box.mMultiLine = state.range(0) != 0;
        box.Resize(0.0f, 0.0f, 300.0f, 200.0f);
        box.PasteText(paste);
        benchmark::DoNotOptimize(box.Text().mLength);
    }
}
BENCHMARK(BM_TextBoxPaste)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A panel whose main rollout holds 10 groups of 10 controls; the first two
// groups each line up two sliders.
class BenchPanel : public CPanel {
public:
    // Font, margins and spacing are set before any group is started, and the rollout gets its size
    // last, when all the controls exist.
    BenchPanel() {
        Resize(0.0f, 0.0f, 320.0f, 300.0f);
        mContentRect = KespRect(0.0f, 30.0f, 320.0f, 270.0f);
        mControlPadding = 4.0f;
        mMargin = 10.0f;
        mGroupSpacing = 6.0f;
        mGroupBoxMargin = 2.0f;
        mFont = &PixelFont();
        SetName("Bench");
        for (int g = 0; g < 10; ++g) {
            CPanelGroup* group = StartGroup(Sprintf("Group %d", g), true, g % 2 == 1, true);
            for (int c = 0; c < 10; ++c) {
                // Numbers run from C0 to C99 over the whole panel. BM_TweakSync builds its paths
                // from these names and the panel name, so they must change together.
                const String name = Sprintf("C%d", g * 10 + c);
                // Each group gets sliders at 0, 4 and 8, checkboxes at 1, 5 and 9 (only 9 starts
                // with true), text boxes at 2 and 6, and static texts at 3 and 7.
                switch (c % 4) {
                    case 0:
                        group->AddSlider(name, 0.5f);
                        break;
                    case 1:
                        group->AddCheckbox(name, c % 3 == 0);
                        break;
                    case 2:
                        group->AddTextbox(name, "TEXT", "");
                        break;
                    default:
                        group->AddStatic(name);
                        break;
                }
            }
            // Positions 0 and 4 are both sliders, so the pairs are C0|C4 and C10|C14. The controls
            // must have been added before they are named here.
            if (g < 2) group->Align(Sprintf("C%d|C%d", g * 10, g * 10 + 4));
        }
        GetMainRollout()->Resize(mContentRect.x, mContentRect.y, mContentRect.w, mContentRect.h);
    }
};

void BM_TweakRehup(benchmark::State& state) {
    BenchPanel panel;
    CPanelRollout* rollout = panel.GetMainRollout();
    for (auto _ : state) {
        rollout->Rehup();
        benchmark::DoNotOptimize(rollout->mSwipeAreaSize[1]);
    }
}
BENCHMARK(BM_TweakRehup)->Unit(benchmark::kMicrosecond);

void BM_TweakSync(benchmark::State& state) {
    BenchPanel panel;
    float floats[100];
    for (int i = 0; i < 100; ++i) floats[i] = 0.25f;
    String paths[100];
    // Formatted ahead of the loop, so that only the lookups and transfers are timed.
    for (int i = 0; i < 100; ++i) paths[i] = Sprintf("Bench|C%d", i);
    for (auto _ : state) {
        // The flag selects the direction of Sync: the first pass writes the floats to the panel
        // and the second reads them back, 200 calls per iteration.
        panel.mSyncFromControls = false;
        for (int i = 0; i < 100; ++i) panel.Sync(paths[i], floats[i]);
        panel.mSyncFromControls = true;
        for (int i = 0; i < 100; ++i) panel.Sync(paths[i], floats[i]);
        benchmark::DoNotOptimize(floats[0]);
    }
}
BENCHMARK(BM_TweakSync)->Unit(benchmark::kMicrosecond);

}  // namespace
