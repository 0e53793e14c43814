// Rebinding the pad's jump in the settings dialog with an SDL virtual pad:
// the row takes button 0 (the default jump button), the grab ends, and the
// controller-to-key hook presses the jump key for it afterwards.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "engine/graphics/graphics_backend.h"
#include "engine/platform/input_core.h"
#include "engine/ui/kesp_input.h"
#include "game/app/controller_hook.h"
#include "game/app/my_app.h"
#include "game/app/settings_dialog.h"
#include "game/ui/dialog_joystick_button_grabber.h"
#include "game/ui/dialog_panel.h"
#include "tests/game_pad/pad_test_support.h"
#include "tests/support/virtual_pad.h"

namespace {

// The application's update walk runs only while it is not quitting.
struct RunningApp : CountingApp {
    bool AppIsQuit() override { return false; }
};

class PadRebindTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        Input_Core::Startup();
        index = AttachVirtualPad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, SDL_CONTROLLER_BUTTON_MAX, 0, "Rebind Pad");
        ASSERT_EQ(index, 0) << SDL_GetError();
        stick = SDL_JoystickOpen(index);
        ASSERT_NE(stick, nullptr);
        static GraphicsBackend nothing;
        gApp.mGraphics.SetBackend(&nothing);
        gApp.mGraphics.mPageSize.width = 569;
        gApp.mGraphics.mPageSize.height = 320;
        UseDefaultPadBindings();
        DialogJoystickButtonGrabber::gGrabbingCount = 0;
    }
    void TearDown() override {
        gApp.KillChildren();
        for (int i = 0; i < 3; ++i) Step();
        gApp.mGraphics.SetBackend(nullptr);
        if (stick) SDL_JoystickClose(stick);
        Input_Core::Shutdown();
        SDL_JoystickDetachVirtual(0);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    // One application update at a new update count.
    void Step() {
        ++app.updates;
        gApp.Core_Update();
    }
    // The keys the hook presses in an update of its own.
    bool HookPresses(int key) {
        ++app.updates;
        unsigned char keys[Input_Core::kKeyCount];
        std::memset(keys, 0, sizeof keys);
        InjectControllerKeys(keys);
        return keys[key] != 0;
    }

    RunningApp app;
    ScopedHost scope{&app};
    Input input;
    int index = -1;
    SDL_Joystick* stick = nullptr;
};

TEST_F(PadRebindTest, ThePadJumpRowTakesButtonZeroAndThePadStillPlays) {
    gApp.mPadBindings[0] = 5;  // jump moved away from button 0 first
    GameSettingsDialog* dialog = gApp.GoSettings();
    ASSERT_NE(dialog, nullptr);
    gApp.AddCPU(dialog);
    Step();
    DialogJoystickButtonGrabber* row = nullptr;
    for (int i = 0; i < dialog->mControlsPanel->mWidgets.mCount && !row; ++i) {
        auto* pad = dynamic_cast<DialogJoystickButtonGrabber*>(dialog->mControlsPanel->mWidgets.mItems[i]);
        if (pad && pad->mBoundValue == &gApp.mPadBindings[0]) row = pad;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->mLabel, "JUMP");
    row->h = 30.0f;  // no sheet here: give the row a height to click in
    row->TouchStart(5, 5);
    row->TouchEnd(5, 5);
    ASSERT_TRUE(row->mGrabbing);
    EXPECT_EQ(DialogJoystickButtonGrabber::gGrabbingCount, 1);
    Step();
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    for (int i = 0; i < 5 && row->mGrabbing; ++i) Step();
    EXPECT_FALSE(row->mGrabbing);
    EXPECT_EQ(gApp.mPadBindings[0], 0);
    EXPECT_EQ(DialogJoystickButtonGrabber::gGrabbingCount, 0);

    // Released, then pressed again: the hook presses the jump key.
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 0);
    EXPECT_FALSE(HookPresses(gApp.mKeyBindings[6]));
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    EXPECT_TRUE(HookPresses(gApp.mKeyBindings[6]));
}

}  // namespace
