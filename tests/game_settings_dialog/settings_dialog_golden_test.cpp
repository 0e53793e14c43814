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
#include "game/app/app_services.h"
#include "game/app/my_app.h"
#include "game/app/settings_dialog.h"
#include "game/levels/game_services.h"
#include "game/ui/dialog_panel.h"
#include "tests/support/screen_golden.h"

namespace {

constexpr int kWidth = 569;
constexpr int kHeight = 320;

class SettingsScreenGolden : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under Xvfb";
        BeginGoldenRender(g, host, kWidth, kHeight);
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
        return CaptureFrame(
            g, kWidth, kHeight,
            [&] {
                g.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
                dialog->Core_Draw();
            },
            Color(0.05f, 0.1f, 0.15f, 1.0f));
    }

    void Compare(const std::vector<unsigned char>& frame, const char* name) {
        CompareWithStoredPicture(frame, kWidth, kHeight, ZTP_GOLDEN_DIR, ZTP_GOLDEN_OUT, name, GoldenTolerance{},
                                 GoldenLook::kAlways);
    }

    Graphics& g = gApp.mGraphics;
    GoldenHost host{ZTP_BIN_ROOT};
    ScopedHost hostScope{&host};
    ScopedSpriteGraphics spritesScope{&gApp.mSpriteGraphics};
    ScopedGameServices servicesScope{&gAppServices};
    GameSettingsDialog* dialog = nullptr;
};

TEST_F(SettingsScreenGolden, SettingsDialogSetupPanel) { Compare(DrawFrame(), "settings_setup.png"); }

TEST_F(SettingsScreenGolden, SettingsDialogControlsPanel) {
    dialog->NextPanel(dialog->mControlsPanel);
    for (int i = 0; i < 40 && dialog->mSlide != 0; ++i) gApp.Core_Update();
    ASSERT_EQ(dialog->mSlide, 0);
    ASSERT_EQ(dialog->mCurrentPanel, dialog->mControlsPanel);
    Compare(DrawFrame(), "settings_controls.png");
}

}  // namespace
