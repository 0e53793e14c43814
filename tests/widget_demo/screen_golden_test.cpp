// The widget demo's text, rows, popup and console pages built in-process by
// the demo's page builders on the application object (not started), with
// the generated sheets, drawn into a 569 x 320 render target after 60
// updates and compared with the stored pictures the demo's own frames are
// compared with. Needs a display (run under Xvfb). ZTP_UPDATE_GOLDEN=1
// replaces the stored pictures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/app/my_app.h"
#include "game/bundles/bundle_sheets.h"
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

}  // namespace
