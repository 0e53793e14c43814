// The settings dialog's two panels drawn with the generated sheets into a
// 569 x 320 render target, read back and compared with the stored pictures
// (at most 1 apart per channel). Needs a display (run under Xvfb).
// ZTP_UPDATE_GOLDEN=1 replaces the stored pictures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/app/app_services.h"
#include "game/app/my_app.h"
#include "game/app/settings_dialog.h"
#include "game/levels/game_services.h"
#include "game/ui/dialog_panel.h"
#include "tests/graphics_text/golden_compare.h"

namespace {

constexpr int kWidth = 569;
constexpr int kHeight = 320;

// Files under the build's bin folder.
class BinHost : public HostServices {
public:
    BinHost() { mRoot = ZTP_BIN_ROOT; }
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
    int AppUpdateCount() override { return 0; }
};

void StartDisplayOnce() {
    static const bool started = [] {
        setenv("ZTP_HIDDEN", "1", 1);
        OS_Core::Startup();
        Graphics_Core::Startup();
        return true;
    }();
    (void)started;
}

class ScreenGolden : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under Xvfb";
        StartDisplayOnce();
        SetHost(&host);
        gMath.Go();
        g.SetPageSize(kWidth, kHeight);
        g.BeginRender();
        gApp.mPlaySheet.Load();
        ASSERT_TRUE(gApp.mPlaySheet.mLoaded);
        gBundle_Play = &gApp.mPlaySheet;
        gApp.mTouchControls = false;
        gRand.Seed(1);
        dialog = gApp.GoSettings();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(gApp.mDialogSheet.mLoaded);
        gApp.AddCPU(dialog);
        gApp.Core_Update();  // initialises the dialog and its buttons
    }
    void TearDown() override {
        gApp.KillChildren();
        for (int i = 0; i < 3; ++i) gApp.Core_Update();
        gApp.mDialogSheet.Unload(true);
        gApp.mPlaySheet.Unload(true);
        g.EndRender();
    }

    std::vector<unsigned char> DrawFrame() {
        RenderToSprite target;
        target.Go(kWidth, kHeight, true, true);
        EXPECT_TRUE(target.IsLoaded());
        target.GoLive(true);
        g.SetTexture(-1, false);
        g.RenderTo(target);
        g.Clear(0.05f, 0.1f, 0.15f, 1.0f);
        g.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        dialog->Core_Draw();
        g.FlushDrawBuffer();
        const unsigned char* pixels = static_cast<const unsigned char*>(g.GetRenderToPixels());
        std::vector<unsigned char> frame;
        if (pixels) frame.assign(pixels, pixels + kWidth * kHeight * 4);
        g.RenderTo();
        target.Stop();
        return frame;
    }

    void Compare(const std::vector<unsigned char>& frame, const char* name) {
        ASSERT_EQ(frame.size(), static_cast<size_t>(kWidth * kHeight * 4));
        const std::string look = std::string(ZTP_GOLDEN_OUT) + "/" + name;
        EXPECT_TRUE(Graphics_Core::SaveImage_PNG(look.c_str(), frame.data(), kWidth, kHeight)) << look;
        const std::string stored = std::string(ZTP_GOLDEN_DIR) + "/" + name;
        if (const char* update = std::getenv("ZTP_UPDATE_GOLDEN"); update && *update == '1') {
            ASSERT_TRUE(Graphics_Core::SaveImage_PNG(stored.c_str(), frame.data(), kWidth, kHeight)) << stored;
        }
        ExpectMatchesGolden(frame, kWidth, kHeight, stored.c_str(), name);
    }

    Graphics& g = gApp.mGraphics;
    BinHost host;
    ScopedHost hostScope{&host};
    ScopedSpriteGraphics spritesScope{&gApp.mSpriteGraphics};
    ScopedGameServices servicesScope{&gAppServices};
    GameSettingsDialog* dialog = nullptr;
};

TEST_F(ScreenGolden, SettingsDialogSetupPanel) { Compare(DrawFrame(), "settings_setup.png"); }

TEST_F(ScreenGolden, SettingsDialogControlsPanel) {
    dialog->NextPanel(dialog->mControlsPanel);
    for (int i = 0; i < 40 && dialog->mSlide != 0; ++i) gApp.Core_Update();
    ASSERT_EQ(dialog->mSlide, 0);
    ASSERT_EQ(dialog->mCurrentPanel, dialog->mControlsPanel);
    Compare(DrawFrame(), "settings_controls.png");
}

}  // namespace
