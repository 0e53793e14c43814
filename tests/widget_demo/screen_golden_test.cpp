// The widget demo's text, rows, popup and console pages built in-process by
// the demo's page builders on the application object (not started), with
// the generated sheets, drawn into a 569 x 320 render target after 60
// updates and compared with the stored pictures the demo's own frames are
// compared with. Needs a display (run under Xvfb). ZTP_UPDATE_GOLDEN=1
// replaces the stored pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/app/my_app.h"
#include "game/bundles/bundle_sheets.h"
#include "game/ui/gc_popup.h"
#include "game/ui/widget_pages.h"
#include "tests/support/screen_golden.h"

namespace {

constexpr int kWidth = 569;
constexpr int kHeight = 320;

class ScreenGolden : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under Xvfb";
        BeginGoldenRender(g, host, kWidth, kHeight);
        gApp.Resize(0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight));
        gApp.mPlaySheet.Load();
        ASSERT_TRUE(gApp.mPlaySheet.mLoaded);
        gBundle_Play = &gApp.mPlaySheet;
        look.Load();
        ASSERT_TRUE(look.mLoaded);
        DrawNumberFrame(g, plus, true);
        DrawNumberFrame(g, minus, false);
        look.mNumberButtons.GuaranteeSize(2, false);
        look.mNumberButtons[0] = plus;
        look.mNumberButtons[1] = minus;
    }
    void TearDown() override {
        gApp.KillChildren();
        for (int i = 0; i < 3; ++i) gApp.Core_Update();
        look.Unload(true);
        gApp.mPlaySheet.Unload(true);
        g.EndRender();
    }

    Graphics& g = gApp.mGraphics;
    GoldenHost host{ZTP_BIN_ROOT};
    ScopedHost hostScope{&host};
    ScopedSpriteGraphics spritesScope{&gApp.mSpriteGraphics};
    Bundle_FunDialog look;
    RenderToSprite plus;
    RenderToSprite minus;
};

TEST_P(ScreenGolden, WidgetPageMatchesItsPicture) {
    const std::string page = GetParam();
    ASSERT_TRUE(BuildWidgetPage(page, &gApp, &look));
    // As many updates as the demo's page has had when it takes its picture.
    for (int i = 0; i < 60; ++i) gApp.Core_Update();
    // The popup's pulse and the console's frame rate follow these.
    gApp.mUpdateCount = 0;
    gApp.mFPS = 50;
    const std::vector<unsigned char> frame = CaptureFrame(
        g, kWidth, kHeight,
        [&] {
            g.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
            gApp.mChildren->Draw();
        },
        Color(0.03f, 0.07f, 0.12f, 1.0f));
    GoldenTolerance tolerance;
    tolerance.perChannel = 2;
    tolerance.maxDiffering = 64;
    CompareWithStoredPicture(frame, kWidth, kHeight, ZTP_GOLDEN_DIR, ZTP_GOLDEN_OUT, (page + ".png").c_str(),
                             tolerance);
}

INSTANTIATE_TEST_SUITE_P(WidgetPages, ScreenGolden, ::testing::Values("text", "rows", "popup", "console"));

// The achievement banner's two lines, measured from the glyph pictures the
// fonts put down, stand apart and wholly on the banner's face: drawn without
// its text, the banner shows only its face's colour where the text goes.
class BannerLayout : public ScreenGolden {};

TEST_F(BannerLayout, LinesStandApartOnTheFace) {
    ASSERT_TRUE(BuildWidgetPage("popup", &gApp, &look));
    for (int i = 0; i < 60; ++i) gApp.Core_Update();
    gApp.mUpdateCount = 0;
    ASSERT_NE(gShowingPopup, nullptr);
    ASSERT_TRUE(gShowingPopup->mArrived);
    const float bannerBottom = gShowingPopup->mY + 52.0f;
    struct Line {
        bool any = false;
        KespRect ink;
    } lines[2];
    Bundle_Play& play = gApp.mPlaySheet;
    Font* fonts[] = {&play.mFont7, &play.mFont3, &play.mFont8, &play.mFont5};
    for (int f = 0; f < 4; ++f)
        fonts[f]->mDrawHook = [this, f, &lines, bannerBottom](int, KespPoint at, Font::Character* glyph) {
            const QuadT<KespPoint>& q = glyph->mSprite.mDrawQuad;
            float left = q.corner[0].x, right = left, top = q.corner[0].y, bottom = top;
            for (const KespPoint& c : q.corner) {
                left = std::min(left, c.x);
                right = std::max(right, c.x);
                top = std::min(top, c.y);
                bottom = std::max(bottom, c.y);
            }
            const KespPoint t(std::trunc(g.mTranslation.x), std::trunc(g.mTranslation.y));
            const KespRect ink(t.x + at.x + left, t.y + at.y + top, right - left, bottom - top);
            // The progress panel's caption lies below the banner.
            if (ink.y >= bannerBottom) return true;
            Line& line = lines[f < 2 ? 0 : 1];
            line.ink = line.any ? line.ink.Union(ink) : ink;
            line.any = true;
            return true;
        };
    const std::vector<unsigned char> frame = CaptureFrame(
        g, kWidth, kHeight,
        [&] {
            g.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
            gApp.mChildren->Draw();
        },
        Color(0.03f, 0.07f, 0.12f, 1.0f));
    for (Font* font : fonts) font->mDrawHook = nullptr;
    ASSERT_EQ(frame.size(), static_cast<size_t>(kWidth) * kHeight * 4);
    ASSERT_TRUE(lines[0].any && lines[1].any);
    const KespRect& title = lines[0].ink;
    const KespRect& text = lines[1].ink;
    EXPECT_FALSE(title.Intersects(text));
    EXPECT_LT(title.y + title.h, text.y);
    // The face's colour: the middle of the banner, where no text was drawn.
    auto at = [&](int x, int y) { return &frame[(static_cast<size_t>(y) * kWidth + x) * 4]; };
    const unsigned char* face = at(static_cast<int>(title.x + title.w / 2.0f), static_cast<int>(title.y + title.h));
    for (const KespRect& ink : {title, text}) {
        EXPECT_GE(ink.y, 0.0f);
        int off = 0, total = 0;
        for (int y = static_cast<int>(ink.y); y < static_cast<int>(ink.y + ink.h); ++y)
            for (int x = static_cast<int>(ink.x); x < static_cast<int>(ink.x + ink.w); ++x) {
                if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
                const unsigned char* p = at(x, y);
                ++total;
                bool same = true;
                for (int c = 0; c < 3; ++c) same = same && std::abs(p[c] - face[c]) <= 6;
                off += !same;
            }
        EXPECT_GT(total, 100);
        EXPECT_EQ(off, 0) << "pixels off the face under the line at " << ink.x << "," << ink.y << " " << ink.w << "x"
                          << ink.h << " of " << total;
    }
}

}  // namespace
