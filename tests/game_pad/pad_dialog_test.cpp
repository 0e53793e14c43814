// The settings dialog driven by a pad through the controller-to-key hook: the
// d-pad moves the focus, the confirm button acts on the focused row and the
// back button leaves; the keys the hook presses for the same press do not
// count a second time.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/graphics/graphics_backend.h"
#include "engine/ui/kesp_input.h"
#include "game/app/controller_hook.h"
#include "game/app/my_app.h"
#include "game/app/settings_dialog.h"
#include "game/ui/dialog_joystick_button_grabber.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/dialog_widget.h"
#include "tests/game_pad/pad_test_support.h"
#include "tests/support/fake_pads.h"

namespace {

// The application's update walk runs only while it is not quitting.
struct WalkingApp : CountingApp {
    bool AppIsQuit() override { return false; }
};

class PadDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        static GraphicsBackend nothing;
        gApp.mGraphics.SetBackend(&nothing);
        gApp.mGraphics.mPageSize.width = 569;
        gApp.mGraphics.mPageSize.height = 320;
        UseDefaultPadBindings();
        std::fill(gPadSwallowed, gPadSwallowed + Input::kPadButtonCount, false);
        gPadDirection = gPadRepeat = gPadDirectionHeld = gPadRepeatFrames = 0;
        DialogJoystickButtonGrabber::gGrabbingCount = 0;
        fake.pads.resize(1);
    }
    void TearDown() override {
        gApp.KillChildren();
        for (int i = 0; i < 3; ++i) Step();
        gApp.mGraphics.SetBackend(nullptr);
    }
    // One application update: fresh keys, the hook, then the screens.
    void Step() {
        ++app.updates;
        input.current = 1 - input.current;
        std::memset(input.CurrentKeys(), 0, Input_Core::kKeyCount);
        InjectControllerKeys(input.CurrentKeys());
        gApp.Core_Update();
    }
    // The pad button held for one update, then released for one.
    void Press(int button) {
        fake.pads[0].Hold(button);
        Step();
        fake.pads[0].Hold(button, false);
        Step();
    }

    WalkingApp app;
    ScopedHost scope{&app};
    FakePads fake;
    Input input;
};

TEST_F(PadDialogTest, TheDpadMovesTheFocusTheConfirmButtonActsAndBackLeaves) {
    gApp.mNoFlashes = false;
    GameSettingsDialog* dialog = gApp.GoSettings();
    ASSERT_NE(dialog, nullptr);
    gApp.AddCPU(dialog);
    Step();
    DialogPanel* setup = dialog->mCurrentPanel;
    ASSERT_NE(setup, nullptr);
    // The d-pad's down also presses the bound Down key: one step each.
    const char* const focus[] = {"MUSIC VOLUME", "CONTROLS", "NO FLASHES OR SHAKING"};
    for (const char* label : focus) {
        Press(Input::kDpadDown);
        ASSERT_NE(setup->FocusedRow(), nullptr);
        EXPECT_EQ(setup->FocusedRow()->mLabel, label);
    }
    // The confirm button also presses the jump key (Space): one flip.
    Press(0);
    EXPECT_TRUE(gApp.mNoFlashes);
    Press(Input::kDpadUp);
    EXPECT_EQ(setup->FocusedRow()->mLabel, "CONTROLS");
    Press(1);
    EXPECT_TRUE(dialog->IsKilled());
    gApp.mNoFlashes = false;
}

// The back button goes back one screen: from CONTROLS to SETUP, then out.
TEST_F(PadDialogTest, BackInTheControlsPanelGoesBackToSetup) {
    GameSettingsDialog* dialog = gApp.GoSettings();
    ASSERT_NE(dialog, nullptr);
    gApp.AddCPU(dialog);
    Step();
    DialogPanel* setup = dialog->mCurrentPanel;
    Press(Input::kDpadDown);
    Press(Input::kDpadDown);
    ASSERT_EQ(setup->FocusedRow()->mLabel, "CONTROLS");
    Press(0);
    for (int i = 0; i < 40 && dialog->mSlide != 0; ++i) Step();
    ASSERT_EQ(dialog->mCurrentPanel, dialog->mControlsPanel);
    Press(1);
    for (int i = 0; i < 40 && dialog->mSlide != 0; ++i) Step();
    EXPECT_FALSE(dialog->IsKilled());
    EXPECT_EQ(dialog->mCurrentPanel, setup);
    Press(1);
    EXPECT_TRUE(dialog->IsKilled());
}

}  // namespace
