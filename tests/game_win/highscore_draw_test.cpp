// The highscore line of the win screen, drawn with the generated Play sheet
// into a quad log: word-wrapped lines 10 apart, each drawn in the cyan
// outline font and then in white with the measuring font. Needs a display
// (run under Xvfb).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/math/kesp_math.h"
#include "engine/sprites/sprite_graphics.h"
#include "game/app/app_seams.h"
#include "game/app/my_app.h"
#include "tests/support/quad_log.h"
#include "tests/support/screen_golden.h"

namespace {

class HighscoreDrawQuads : public ::testing::Test {
protected:
    void SetUp() override {
        BeginGoldenRender(g, host, 569, 320);
        gBundle_Play = &gApp.mPlaySheet;
        gApp.mPlaySheet.Load();
        ASSERT_TRUE(gApp.mPlaySheet.mLoaded);
    }
    void TearDown() override {
        gApp.mPlaySheet.Unload(true);
        g.EndRender();
    }
    float Width(const char* text) { return gApp.mPlaySheet.mFont3.Width(StringUTF8(text)); }
    // Runs of quads of one colour, in drawing order.
    std::vector<std::vector<QuadLog::Quad>> Runs() {
        std::vector<std::vector<QuadLog::Quad>> runs;
        for (const QuadLog::Quad& q : log.quads) {
            if (runs.empty() || runs.back().front().color.r != q.color.r) runs.emplace_back();
            runs.back().push_back(q);
        }
        return runs;
    }
    static float Top(const std::vector<QuadLog::Quad>& run) {
        float top = run.front().centre.y;
        for (const QuadLog::Quad& q : run) top = std::min(top, q.centre.y);
        return top;
    }

    Graphics& g = gApp.mGraphics;
    GoldenHost host{ZTP_BIN_ROOT};
    // The application outlives the test and saves through the host at exit.
    ScopedHost hostScope{&host};
    QuadLog log{g};
    ScopedSpriteGraphics spritesScope{&log};
};

}  // namespace

TEST_F(HighscoreDrawQuads, EmptyTextDrawsNothingAndShortTextOneLine) {
    DrawHighscoreMessage(String(""), 200.0f, 100.0f, 300.0f);
    EXPECT_TRUE(log.quads.empty());
    DrawHighscoreMessage(String("LOG IN"), 200.0f, 100.0f, 300.0f);
    const auto runs = Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_FLOAT_EQ(runs[0].front().color.g, 0.73f);
    EXPECT_FLOAT_EQ(runs[1].front().color.r, 1.0f);
    EXPECT_FLOAT_EQ(g.mColor.r, 1.0f);
    EXPECT_FLOAT_EQ(g.mColor.b, 1.0f);
}

TEST_F(HighscoreDrawQuads, ANarrowWidthGivesThreeLinesTenApart) {
    // The width of "LOG IN TO": in this font "KEEP YOUR" fits it and no
    // longer run of words does.
    const float width = Width("LOG IN TO");
    ASSERT_GT(Width("LOG IN TO KEEP"), width);
    ASSERT_LE(Width("KEEP YOUR"), width);
    ASSERT_GT(Width("KEEP YOUR TIME"), width);
    const int32_t justify = gApp.mPlaySheet.mFont3.mJustify;
    DrawHighscoreMessage(String("LOG IN TO KEEP YOUR TIME"), 200.0f, 100.0f, width);
    EXPECT_EQ(gApp.mPlaySheet.mFont3.mJustify, justify);
    const auto runs = Runs();
    ASSERT_EQ(runs.size(), 6u);
    // "LOG IN TO", "KEEP YOUR" and "TIME": 7, 8 and 4 letters, each drawn twice.
    const size_t letters[] = {7, 7, 8, 8, 4, 4};
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].size(), letters[i]) << i;
    // Every line holds a letter of full height, so their tops are 10 apart.
    EXPECT_FLOAT_EQ(Top(runs[2]) - Top(runs[0]), 10.0f);
    EXPECT_FLOAT_EQ(Top(runs[4]) - Top(runs[2]), 10.0f);
    EXPECT_FLOAT_EQ(Top(runs[1]), Top(runs[0]));
}
