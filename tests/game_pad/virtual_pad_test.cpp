// Input's gamepad records on SDL virtual pads through Input_Core.

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/platform/input_core.h"
#include "engine/ui/kesp_input.h"
#include "tests/game_pad/pad_test_support.h"
#include "tests/support/virtual_pad.h"

namespace {

// The test changes the pad through its own SDL handle, while Input reads the same device through
// Input_Core. SetUp insists on device index 0, which the queries and TearDown use.
class VirtualPadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        Input_Core::Startup();
        // Six axes and the controller buttons but no hat, so the hat answers must come from the
        // d-pad buttons.
        index = AttachVirtualPad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, SDL_CONTROLLER_BUTTON_MAX, 0,
                                 "Ztp (CONTROLLER) Pad=One ");
        ASSERT_EQ(index, 0) << SDL_GetError();
        stick = SDL_JoystickOpen(index);
        ASSERT_NE(stick, nullptr);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a failed SetUp, so the handle may still be null. The
        // handles are closed before the device is detached, and the subsystem goes last.
        if (stick) SDL_JoystickClose(stick);
        Input_Core::Shutdown();
        SDL_JoystickDetachVirtual(0);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    void Next() { ++app.updates; }

    CountingApp app;
    ScopedHost scope{&app};
    Input input;
    int index = -1;
    SDL_Joystick* stick = nullptr;
};

TEST_F(VirtualPadTest, TriggersHatNameSticksAndReset) {
    ASSERT_EQ(input.GetJoystickCount(), 1);
    EXPECT_STREQ(input.GetJoystickName(0).c(), "Ztp  PadOne");

    // SDL spreads a virtual trigger's full axis range over 0..32767: 29490
    // reads about 0.95, 26212 about 0.9 less a little.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 29490);
    EXPECT_TRUE(IsJoystickButtonDown(0, 22));
    EXPECT_NEAR(input.pads[0].rightTrigger, 0.95f, 0.001f);
    // The first poll has no earlier state to compare with, so a trigger already pulled counts as
    // pressed.
    EXPECT_TRUE(IsJoystickButtonPressed(0, 22));
    Next();
    // (26212 + 32768) / 65535 is about 0.89998, just below the limit, so the button reads up
    // although the value is within 0.001 of 0.9.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 26212);
    EXPECT_FALSE(IsJoystickButtonDown(0, 22));
    EXPECT_NEAR(input.pads[0].rightTrigger, 0.9f, 0.001f);

    // The stick changes only at the next update count.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    EXPECT_EQ(input.GetJoystickDir(0, 0).x, 0.0f);
    Next();
    EXPECT_EQ(input.GetJoystickDir(0, 0).x, 1.0f);
    EXPECT_EQ(input.GetJoystickDir(0, 2).x, 0.0f);

    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    Next();
    EXPECT_EQ(input.GetJoystickHat(0).x, -1.0f);
    EXPECT_EQ(input.GetJoystickHat(0).y, -1.0f);
    // Up is still held, so this checks that down wins over it.
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
    Next();
    EXPECT_EQ(input.GetJoystickHat(0).y, 1.0f);
    EXPECT_TRUE(IsJoystickButtonDown(0, 11));

    input.ResetJoysticks();
    // SDL still holds three d-pad buttons, but the update count is unchanged, so the cleared
    // record answers. Up reads down again after Next.
    for (int b = 0; b < input.GetJoystickButtonCount(0); ++b) EXPECT_FALSE(IsJoystickButtonDown(0, b)) << b;
    EXPECT_EQ(input.GetJoystickHat(0).y, 0.0f);
    Next();
    EXPECT_TRUE(IsJoystickButtonDown(0, 11));
}

}  // namespace
