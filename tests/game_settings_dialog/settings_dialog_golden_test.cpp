// The settings dialog's two panels drawn with the generated sheets into a
// 569 x 320 render target, read back and compared with the stored pictures
// (at most 1 apart per channel). Needs a display (run under Xvfb).
// ZTP_UPDATE_GOLDEN=1 replaces the stored pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"
#include "engine/platform/os_core.h"
#include "game/app/app_services.h"
#include "game/app/app_settings.h"
#include "game/app/my_app.h"
#include "game/app/settings_dialog.h"
#include "game/levels/game_services.h"
#include "game/ui/dialog_joystick_button_grabber.h"
#include "game/ui/dialog_key_grabber.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/dialog_slider.h"
#include "game/ui/dialog_widget.h"
#include "tests/support/screen_golden.h"
#include "tools/assetgen/art_kit.h"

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

    // The prompt inside the key box over the right third of the row, and the
    // cancel hint between the label and the box.
    void ExpectPromptFitsTheBox(const DialogWidget& row, const char* prompt) {
        const float w = row.w - 2.0f * dialog->mWidgetBorder.x;
        // The box's two drawn edges, 4 units each.
        const float edges = 8.0f;
        EXPECT_LE(gApp.mDialogSheet.mValueFont.Width(StringUTF8(prompt)), w / 3.0f - edges) << prompt;
        Font& label = *dialog->mFont;
        EXPECT_LE(label.Width(StringUTF8(row.mLabel)) + label.Width(StringUTF8(kGrabberCancelHint)), w - w / 3.0f)
            << row.mLabel.c();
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

// Moved to its last row by the keys: the panel scrolled to its end, the
// focus on the last row, the bar's thumb at the bottom and no mark below.
TEST_F(SettingsScreenGolden, SettingsDialogControlsPanelAtItsEnd) {
    dialog->NextPanel(dialog->mControlsPanel);
    for (int i = 0; i < 40 && dialog->mSlide != 0; ++i) gApp.Core_Update();
    ASSERT_EQ(dialog->mCurrentPanel, dialog->mControlsPanel);
    while (dialog->Navigate(Dialog::kNavDown) == Dialog::kNavMoved) {
    }
    ASSERT_NE(dialog->mControlsPanel->FocusedRow(), nullptr);
    EXPECT_EQ(dialog->mControlsPanel->FocusedRow()->mLabel, "RESET TO DEFAULTS");
    EXPECT_FALSE(dialog->mControlsPanel->MoreBelow());
    int32_t saved[9];
    std::copy(gApp.mPadBindings, gApp.mPadBindings + 9, saved);
    DefaultPadBindings(gApp.mPadBindings);
    Compare(DrawFrame(), "settings_controls_end.png");
    std::copy(saved, saved + 9, gApp.mPadBindings);
}

// A key row and a pad row waiting: the box says what to do and, before it,
// how to cancel.
TEST_F(SettingsScreenGolden, SettingsDialogControlsPanelWaitingForAKeyOrAButton) {
    dialog->NextPanel(dialog->mControlsPanel);
    for (int i = 0; i < 40 && dialog->mSlide != 0; ++i) gApp.Core_Update();
    ASSERT_EQ(dialog->mCurrentPanel, dialog->mControlsPanel);
    ASSERT_EQ(dialog->Navigate(Dialog::kNavActivate), Dialog::kNavActed);
    auto* key = dynamic_cast<DialogKeyGrabber*>(dialog->mControlsPanel->FocusedRow());
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(key->mGrabbing);
    Compare(DrawFrame(), "settings_controls_waiting.png");
    ExpectPromptFitsTheBox(*key, "PRESS A KEY");
    key->mGrabbing = false;

    // Down to the pad's "ROCKET UP" row, the panel scrolled to it.
    while (dialog->mControlsPanel->FocusedRow()->mID != kGroupDialogJoystickButtonGrabber ||
           dialog->mControlsPanel->FocusedRow()->mLabel != "ROCKET UP")
        ASSERT_EQ(dialog->Navigate(Dialog::kNavDown), Dialog::kNavMoved);
    for (int i = 0; i < 40; ++i) gApp.Core_Update();
    ASSERT_EQ(dialog->Navigate(Dialog::kNavActivate), Dialog::kNavActed);
    auto* pad = dynamic_cast<DialogJoystickButtonGrabber*>(dialog->mControlsPanel->FocusedRow());
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(pad->mGrabbing);
    Compare(DrawFrame(), "settings_controls_waiting_pad.png");
    ExpectPromptFitsTheBox(*pad, "PRESS BUTTON");
}

// The back button, shown on the second panel, is level with the close button
// and mirrors it across the header.
TEST_F(SettingsScreenGolden, BackButtonIsLevelWithTheCloseButton) {
    dialog->NextPanel(dialog->mControlsPanel);
    for (int i = 0; i < 40 && dialog->mSlide != 0; ++i) gApp.Core_Update();
    ASSERT_TRUE(dialog->mBackButton.IsFeature(CPU::kDrawn));
    const float backX = dialog->mBackButton.x + dialog->mBackButton.w / 2.0f;
    const float backY = dialog->mBackButton.y + dialog->mBackButton.h / 2.0f;
    const float closeX = dialog->mCloseButton.x + dialog->mCloseButton.w / 2.0f;
    const float closeY = dialog->mCloseButton.y + dialog->mCloseButton.h / 2.0f;
    EXPECT_EQ(backY, closeY);
    EXPECT_EQ(backX, dialog->w - closeX);
}

// A slider row's knob is drawn centred on its track, is hit where it is drawn,
// and a drag that starts on the knob or on the track moves the value.
TEST_F(SettingsScreenGolden, SliderKnobSitsOnTheTrackAndTakesTheDragWithTheTrack) {
    DialogSlider* row = nullptr;
    DialogPanel* panel = dialog->mCurrentPanel;
    for (int i = 0; i < panel->mWidgets.mCount; ++i)
        if (panel->mWidgets.mItems[i]->mLabel == "SOUND VOLUME")
            row = dynamic_cast<DialogSlider*>(panel->mWidgets.mItems[i]);
    ASSERT_NE(row, nullptr);
    Slider& slider = row->mSlider;
    ASSERT_GT(slider.mKnob.h, slider.h);
    EXPECT_EQ(slider.mKnob.y + slider.mKnob.h / 2.0f, slider.h / 2.0f);

    // The knob's drawn centre, on the page; the picture there is the knob's.
    slider.SetValue(0.5f);
    const KespPoint knob = slider.mKnob.ConvertLocalToScreen(KespPoint(0.0f, 0.0f));
    const int kx = static_cast<int>(knob.x + slider.mKnob.w / 2.0f);
    const int ky = static_cast<int>(knob.y + slider.mKnob.h / 2.0f);
    const std::vector<unsigned char> frame = DrawFrame();
    ASSERT_EQ(frame.size(), static_cast<size_t>(kWidth * kHeight * 4));
    const unsigned char* p = &frame[(static_cast<size_t>(ky) * kWidth + static_cast<size_t>(kx)) * 4];
    // The knob is gold, the track behind it night blue.
    EXPECT_TRUE(p[0] > 200 && p[1] > 150 && p[2] < 120)
        << "(" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << ") at " << kx << ", " << ky;

    auto touch = [&](int type, int x, int y) { gApp.System_ProcessMessage(type, 1, x, y, 1, nullptr); };
    const float travel = slider.w - 2.0f * slider.mBorder;
    // The lower part of the knob: grabbed there, it follows the touch.
    const int low = static_cast<int>(knob.y + slider.mKnob.h) - 4;
    EXPECT_EQ(gApp.GetCPUAtPos(kx, low), &slider.mKnob);
    touch(OS_Core::kMsgTouchStart, kx, low);
    touch(OS_Core::kMsgTouchMove, kx + static_cast<int>(travel / 4.0f), low);
    touch(OS_Core::kMsgTouchEnd, kx + static_cast<int>(travel / 4.0f), low);
    EXPECT_NEAR(row->mSlider.mInternalValue, 0.75f, 0.01f);
    EXPECT_NEAR(dialog->mSoundVolume, 0.75f, 0.01f);

    // The track well left of the knob: the knob jumps there and follows.
    const KespPoint track = slider.ConvertLocalToScreen(KespPoint(0.0f, 0.0f));
    const int ty = static_cast<int>(track.y + slider.h / 2.0f);
    const int tx = static_cast<int>(track.x + slider.mBorder + travel * 0.2f);
    EXPECT_EQ(gApp.GetCPUAtPos(tx, ty), &slider);
    touch(OS_Core::kMsgTouchStart, tx, ty);
    EXPECT_NEAR(slider.mInternalValue, 0.2f, 0.01f);
    touch(OS_Core::kMsgTouchMove, tx + static_cast<int>(travel * 0.1f), ty + 6);
    EXPECT_NEAR(slider.mInternalValue, 0.3f, 0.01f);
    touch(OS_Core::kMsgTouchEnd, tx + static_cast<int>(travel * 0.1f), ty + 6);
    EXPECT_NEAR(dialog->mSoundVolume, 0.3f, 0.01f);
    EXPECT_FALSE(slider.mTrackHeld);
}

// The setup panel's rows fit its area unscrolled: no row is cut at the bottom
// edge (only the bottom margin lies beyond it).
TEST_F(SettingsScreenGolden, SetupPanelRowsFitTheirArea) {
    DialogPanel* panel = dialog->mCurrentPanel;
    ASSERT_NE(panel, nullptr);
    ASSERT_GT(panel->mWidgets.mCount, 0);
    const DialogWidget* last = panel->mWidgets.mItems[panel->mWidgets.mCount - 1];
    std::string rows;
    for (int i = 0; i < panel->mWidgets.mCount; ++i) {
        const DialogWidget* row = panel->mWidgets.mItems[i];
        rows += " " + std::to_string(static_cast<int>(row->y)) + "+" + std::to_string(static_cast<int>(row->h));
    }
    EXPECT_LE(last->y + last->h, panel->h) << rows;
}

// Unscrolled, the controls panel shows whole rows only (the view ends above
// the first row that would be cut), and each separator lies between its two
// rows: the pixel between them one outline line across the frame, the rows'
// own pixels on either side.
TEST_F(SettingsScreenGolden, ControlsPanelShowsWholeRowsWithSeparatorsBetweenThem) {
    dialog->NextPanel(dialog->mControlsPanel);
    for (int i = 0; i < 40 && dialog->mSlide != 0; ++i) gApp.Core_Update();
    ASSERT_EQ(dialog->mSlide, 0);
    DialogPanel* panel = dialog->mCurrentPanel;
    ASSERT_EQ(panel, dialog->mControlsPanel);
    ASSERT_GT(panel->mSwipeAreaSize[1], panel->h);  // it scrolls
    for (int i = 0; i < panel->mWidgets.mCount; ++i) {
        const DialogWidget* row = panel->mWidgets.mItems[i];
        if (row->y < panel->h) {
            EXPECT_LE(row->y + row->h, panel->h) << row->mLabel.c();
        }
    }
    const std::vector<unsigned char> frame = DrawFrame();
    ASSERT_EQ(frame.size(), static_cast<size_t>(kWidth * kHeight * 4));
    const auto ink = [&](int x, int y, art::Ink want) {
        const unsigned char* p = &frame[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
        const art::Rgb& c = art::kPalette[want];
        return std::abs(p[0] - c.r) <= 1 && std::abs(p[1] - c.g) <= 1 && std::abs(p[2] - c.b) <= 1;
    };
    int separators = 0;
    for (int i = 0; i < panel->mWidgets.mCount; ++i) {
        DialogWidget* row = panel->mWidgets.mItems[i];
        if (!row->mGroupContinues || row->y + row->h + 2.0f > panel->h) continue;
        ++separators;
        const KespPoint gap = row->ConvertLocalToScreen(KespPoint(0.0f, row->h));
        const int left = static_cast<int>(gap.x);
        const int right = static_cast<int>(gap.x + row->w);
        const int y = static_cast<int>(gap.y);
        int wrong = 0;
        for (int x = left + 5; x < right - 5; ++x)
            if (!ink(x, y, art::kOutline) || ink(x, y - 1, art::kOutline) || ink(x, y + 1, art::kOutline)) ++wrong;
        EXPECT_EQ(wrong, 0) << "under " << row->mLabel.c() << " at y " << y << ", x " << left << " .. " << right;
    }
    EXPECT_GE(separators, 3);
}

}  // namespace
