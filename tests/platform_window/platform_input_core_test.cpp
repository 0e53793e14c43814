/*
 * Sets up SDL's side by hand and compares what the input layer reports with it. Virtual pads are
 * attached, their buttons, axes and hats are set through an SDL joystick handle, and a poll copies
 * them into the caller's arrays. A pad that SDL knows as a game controller gives 26 buttons and
 * six axes in SDL's order, while another stick gives its raw buttons, axes and hats. The pad log
 * is a second output that keeps growing, so tests that count its lines note its length first and
 * look only at what follows.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/input_core.h"
#include "engine/platform/os_core.h"
#include "tests/platform_window/platform_test_support.h"
#include "tests/support/virtual_pad.h"

namespace {

using PlatformInputCore = PlatformWindowTest;

// The buffer starts as 0xAA so that a byte the poll leaves unwritten would show. SDL's 512
// scancodes fill the front one to one; the entries from 512 up to kKeyCount have no counterpart in
// SDL's array and must come back as 0.
TEST_F(PlatformInputCore, PollKeyboardCopiesTheScancodesAndClearsTheMouseBytes) {
    unsigned char keys[Input_Core::kKeyCount];
    std::memset(keys, 0xAA, sizeof keys);
    Input_Core::PollKeyboard(keys);
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    ASSERT_EQ(count, 512);
    EXPECT_EQ(std::memcmp(keys, state, 512), 0);
    for (int i = 512; i < Input_Core::kKeyCount; ++i) EXPECT_EQ(keys[i], 0) << i;
    // A null buffer must be accepted; returning from the call is all that is checked.
    Input_Core::PollKeyboard(nullptr);
}

// Codes below 512 are SDL scancodes, and 512 to 516 carry the same numbering on for the five mouse
// buttons. A code without an abbreviation, such as 58, gets the same text from both name methods.
TEST_F(PlatformInputCore, ShortKeyNamesFollowTheTable) {
    const std::pair<int, const char*> labels[] = {
        {40, "Ret"},    {41, "Esc"},   {42, "BSpc"},  {44, "Spc"},    {57, "Caps"},   {71, "SLock"},  {73, "Ins"},
        {74, "Home"},   {75, "PgUp"},  {76, "Del"},   {77, "End"},    {78, "PgDn"},   {79, "Right"},  {80, "Left"},
        {81, "Down"},   {82, "Up"},    {83, "NLock"}, {84, "NP/"},    {85, "NP*"},    {86, "NP-"},    {87, "NP+"},
        {88, "NPRet"},  {89, "NP1"},   {90, "NP2"},   {91, "NP3"},    {92, "NP4"},    {93, "NP5"},    {94, "NP6"},
        {95, "NP7"},    {96, "NP8"},   {97, "NP9"},   {98, "NP0"},    {99, "NP."},    {103, "NP="},   {224, "LCtrl"},
        {225, "LShft"}, {226, "LAlt"}, {227, "LWin"}, {228, "RCtrl"}, {229, "RShft"}, {230, "RAlt"},  {231, "RWin"},
        {257, "Apps"},  {512, "LBtn"}, {513, "RBtn"}, {514, "MBtn"},  {515, "XBtn1"}, {516, "XBtn2"},
    };
    for (const auto& [code, label] : labels) EXPECT_STREQ(Input_Core::GetShortKeyName(code).c(), label) << code;
    // Codes outside the table get SDL's key name.
    for (int code : {4, 55, 58, 100, 0}) {
        // SDL keeps this pointer valid only until a later SDL_GetKeyName call, so it is fetched
        // again for each code and not stored in a table.
        const char* sdl = SDL_GetKeyName(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(code)));
        EXPECT_STREQ(Input_Core::GetShortKeyName(code).c(), sdl) << code;
        EXPECT_STREQ(Input_Core::GetKeyName(code).c(), sdl) << code;
    }
    // These two literals hold for a keyboard layout that has A on scancode 4 and the period on 55.
    // The loop above has no such condition, because it asks SDL for the expected text.
    EXPECT_STREQ(Input_Core::GetKeyName(4).c(), "A");
    EXPECT_STREQ(Input_Core::GetKeyName(55).c(), ".");
    EXPECT_STREQ(Input_Core::GetKeyName(512).c(), "Left Mouse");
    EXPECT_STREQ(Input_Core::GetKeyName(513).c(), "Right Mouse");
    EXPECT_STREQ(Input_Core::GetKeyName(514).c(), "Middle Mouse");
    EXPECT_STREQ(Input_Core::GetKeyName(515).c(), "Mouse Extra 1");
    EXPECT_STREQ(Input_Core::GetKeyName(516).c(), "Mouse Extra 2");
    // The codes just outside the range on either side, -1 and 517, give an empty name and not a
    // null pointer or a neighbour's label.
    EXPECT_STREQ(Input_Core::GetKeyName(-1).c(), "");
    EXPECT_STREQ(Input_Core::GetKeyName(517).c(), "");
}

// The threshold lies between two neighbouring raw values: 8191 / 32767 is 0.249977 and becomes 0,
// while 8192 / 32767 is 0.250008 and passes through. Values are not rescaled to start at 0 outside
// the dead zone, and -32768 goes slightly beyond -1 because it is not clamped.
TEST(PlatformInputAxes, DeadZoneIsStrictAndValuesAreRawOver32767) {
    // Expected values to the digits shown; outside the dead zone exactly raw / 32767 in float.
    const std::pair<int, double> cases[] = {
        {0, 0.0},         {8000, 0.0},        {-8000, 0.0}, {8191, 0.0},          {-8191, 0.0},
        {8192, 0.250008}, {-8192, -0.250008}, {32767, 1.0}, {-32768, -1.0000305}, {16384, 0.5000153},
    };
    for (const auto& [raw, value] : cases) {
        EXPECT_NEAR(Input_Core::AxisFromRaw(raw), value, 5e-7) << raw;
        // The exact comparison applies only outside the dead zone. For 8191 the plain quotient
        // would be 0.249977, where the method has to return 0.
        if (value != 0.0) {
            EXPECT_EQ(Input_Core::AxisFromRaw(raw), static_cast<float>(raw) / 32767.0f) << raw;
        }
    }
    // 0.25 itself is outside the dead zone.
    EXPECT_NE(Input_Core::AxisFromRaw(8192), 0.0f);
}

// A hat entry packs two signed bytes, x in the low one and y in the high one, with right and down
// positive. Left and down together are x = -1 (0xFF) and y = 1 (0x01), which gives 0x01FF.
TEST(PlatformInputHats, SdlHatValuesMapToSignedBytes) {
    const std::pair<uint8_t, uint16_t> cases[] = {
        {SDL_HAT_CENTERED, 0x0000}, {SDL_HAT_UP, 0xFF00},     {SDL_HAT_RIGHT, 0x0001},
        {SDL_HAT_RIGHTUP, 0xFF01},  {SDL_HAT_DOWN, 0x0100},   {SDL_HAT_RIGHTDOWN, 0x0101},
        {SDL_HAT_LEFT, 0x00FF},     {SDL_HAT_LEFTUP, 0xFFFF}, {SDL_HAT_LEFTDOWN, 0x01FF},
    };
    for (const auto& [sdl, expected] : cases) {
        // The start value equals none of the expected results, so a call that failed to write the
        // entry would be noticed.
        uint16_t entry = 0x1234;
        Input_Core::HatFromSDL(sdl, &entry);
        EXPECT_EQ(entry, expected) << int(sdl);
        EXPECT_EQ(static_cast<int8_t>(entry & 0xFF), static_cast<int8_t>(expected & 0xFF));
    }
    // These values are no hat position: 5 is up with down, 7 adds right, 15 is all four directions
    // and 0x80 is no direction bit. The entry then keeps its former content, so a caller has to
    // initialise it.
    for (uint8_t other : {5, 7, 15, 0x80}) {
        uint16_t entry = 0x1234;
        Input_Core::HatFromSDL(other, &entry);
        EXPECT_EQ(entry, 0x1234) << int(other);
    }
}

// With three pads attached the valid indexes are 0 to 2, so 3 is the first one past the end. Both
// that edge and -1 have to be refused by every method that takes an index here.
TEST_F(PlatformInputCore, InvalidPadIndexesAreIgnored) {
    String name("x");
    // The name starts as "x" to show that an invalid index overwrites it with "Unknown" and does
    // not leave the old text standing.
    Input_Core::GetJoystickName(-1, name);
    EXPECT_STREQ(name.c(), "Unknown");
    Array<float> axes;
    Array<uint16_t> hats;
    Array<unsigned char> buttons;
    for (int i = 0; i < 3; ++i)
        ASSERT_GE(AttachVirtualPad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, SDL_CONTROLLER_BUTTON_MAX, 0, "ztp pad"), 0);
    ASSERT_EQ(Input_Core::GetJoystickCount(), 3);
    EXPECT_FALSE(Input_Core::PollJoystick(5, axes, hats, buttons));
    EXPECT_FALSE(Input_Core::PollJoystick(3, axes, hats, buttons));
    EXPECT_FALSE(Input_Core::PollJoystick(-1, axes, hats, buttons));
    // Sizes are not negative, so a sum of 0 means that none of the refused polls grew an array.
    EXPECT_EQ(axes.mSize + hats.mSize + buttons.mSize, 0);
    Input_Core::GetJoystickName(3, name);
    EXPECT_STREQ(name.c(), "Unknown");
    EXPECT_EQ(Input_Core::PadDeviceID(3), 0u);
    EXPECT_EQ(Input_Core::PadDeviceID(-1), 0u);
    // The device ID is SDL's instance ID and not the list index. SDL gives each newly attached
    // device its own instance ID, while an index can pass to another pad when one is removed.
    EXPECT_EQ(Input_Core::PadDeviceID(2), static_cast<unsigned>(SDL_JoystickGetDeviceInstanceID(2)));
    Input_Core::GetJoystickName(1, name);
    EXPECT_STREQ(name.c(), "ztp pad");
    EXPECT_TRUE(Input_Core::PollJoystick(2, axes, hats, buttons));
}

// Takes one game controller through polling, naming, calibration and logging. The pad has six axes
// and SDL_CONTROLLER_BUTTON_MAX buttons, so a virtual button number is also its SDL controller
// button number and its place in the polled array.
TEST_F(PlatformInputCore, VirtualGamepadPollsPositionalButtonsAndSixAxes) {
    const int index = AttachVirtualPad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, SDL_CONTROLLER_BUTTON_MAX, 0, "ztp pad");
    ASSERT_EQ(index, 0);
    // If SDL did not recognise the pad as a controller, the poll would treat it as a raw joystick
    // and the sizes below would not hold.
    ASSERT_TRUE(SDL_IsGameController(index));
    // SDL counts the opens of a device, so this handle refers to the same joystick that the poll
    // opens, and closing it at the end gives up only this test's reference.
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);

    Array<float> axes;
    Array<uint16_t> hats;
    Array<unsigned char> buttons;
    // Entries past what SDL fills are cleared.
    buttons.GuaranteeSize(30, false);
    for (int i = 0; i < 30; ++i) buttons[i] = 7;
    ASSERT_TRUE(Input_Core::PollJoystick(index, axes, hats, buttons));
    EXPECT_EQ(axes.mSize, 6);
    // The array was larger than the poll needs and keeps its 30 entries: it is grown when too
    // small but not cut down to 26.
    EXPECT_EQ(buttons.mSize, 30);
    EXPECT_EQ(hats.mSize, 0);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(buttons[i], 0) << i;
    EXPECT_FLOAT_EQ(axes[4], 0.0f);  // triggers at rest
    EXPECT_FLOAT_EQ(axes[5], 0.0f);

    // SDL applies virtual values at its next joystick update. Nothing pumps events between here
    // and the poll, so the poll has to bring SDL's state up to date itself.
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_PADDLE4, 1);
    SDL_JoystickSetVirtualAxis(stick, 0, 8000);
    SDL_JoystickSetVirtualAxis(stick, 1, 8192);
    SDL_JoystickSetVirtualAxis(stick, 2, -32768);
    SDL_JoystickSetVirtualAxis(stick, 3, -8192);
    SDL_JoystickSetVirtualAxis(stick, 4, 32767);
    // An empty array shows the size that the poll asks for on its own, which the array of 30 above
    // would hide.
    Array<unsigned char> fresh;
    ASSERT_TRUE(Input_Core::PollJoystick(index, axes, hats, fresh));
    ASSERT_EQ(fresh.mSize, 26);
    for (int i = 0; i < 26; ++i) {
        const bool held =
            i == SDL_CONTROLLER_BUTTON_A || i == SDL_CONTROLLER_BUTTON_DPAD_LEFT || i == SDL_CONTROLLER_BUTTON_PADDLE4;
        EXPECT_EQ(fresh[i], held ? 1 : 0) << i;
    }
    // SDL fills 21 of the 26 entries, so the last five stay 0 in the loop above. An SDL with more
    // controller buttons fails here first.
    EXPECT_EQ(SDL_CONTROLLER_BUTTON_MAX, 21);
    // The raw value 8000 lies inside the dead zone and polls as 0, yet the log line checked below
    // still shows leftx=8000, because the log records raw values.
    EXPECT_FLOAT_EQ(axes[0], 0.0f);
    EXPECT_NEAR(axes[1], 0.250008, 5e-7);
    EXPECT_NEAR(axes[2], -1.0000305, 5e-8);
    EXPECT_NEAR(axes[3], -0.250008, 5e-7);
    EXPECT_FLOAT_EQ(axes[4], 1.0f);
    EXPECT_FLOAT_EQ(axes[5], 0.0f);

    String name;
    Input_Core::GetJoystickName(index, name);
    EXPECT_STREQ(name.c(), "ztp pad");

    // For a game controller, calibration is the identity: axis i maps to i and button i to i. The
    // 9s and the map of only 3 entries show that all six axes are written and that the map is
    // grown to 26.
    char a[6] = {9, 9, 9, 9, 9, 9};
    Array<unsigned char> map;
    map.GuaranteeSize(3, false);
    EXPECT_TRUE(Input_Core::CalibrateJoystick(index, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], map));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i], i);
    ASSERT_EQ(map.mSize, 26);
    for (int i = 0; i < 26; ++i) EXPECT_EQ(map[i], i);

    const std::string log = ReadWholeFile(PadLogPath());
    EXPECT_NE(log.find("ATTACH[0] gamecontroller=0x"), std::string::npos) << log;
    EXPECT_NE(log.find("name='ztp pad'"), std::string::npos);
    EXPECT_NE(log.find("isGameController=1"), std::string::npos);
    EXPECT_NE(log.find("ATTACH[0] mapping="), std::string::npos);
    EXPECT_NE(log.find("RAW[0] buttons=[ ] axes=leftx=0,lefty=0,rightx=0,righty=0,lefttrigger=0,righttrigger=0"),
              std::string::npos);
    // The held buttons are listed by SDL name in index order, here 0, 13 and 19. The text stops
    // after the left trigger, so this search leaves the rest of the line open.
    EXPECT_NE(log.find("RAW[0] buttons=[ a dpleft paddle4 ] axes=leftx=8000,lefty=8192,rightx=-32768,righty=-8192,"
                       "lefttrigger=32767"),
              std::string::npos)
        << log;
    SDL_JoystickClose(stick);
}

// Unchanged polls must not flood the log, so only every 300th poll writes a heartbeat line, while
// a change of state writes its own line at once.
TEST_F(PlatformInputCore, PadLogHeartbeatEvery300thUnchangedPoll) {
    ASSERT_EQ(AttachVirtualPad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, SDL_CONTROLLER_BUTTON_MAX, 0, "ztp pad"), 0);
    Array<float> axes;
    Array<uint16_t> hats;
    Array<unsigned char> buttons;
    // The first poll logs the idle state and so becomes the state that the following polls are
    // compared with.
    ASSERT_TRUE(Input_Core::PollJoystick(0, axes, hats, buttons));
    const std::string start = ReadWholeFile(PadLogPath());
    EXPECT_NE(start.find("RAW[0] buttons=[ ] axes="), std::string::npos);
    // Every line starts with the tick and the update count of no application.
    EXPECT_NE(start.find(" f-1     STARTUP SDL compiled=2."), std::string::npos) << start;

    // Any 600 polls in a row contain exactly two multiples of 300, so the count of two holds
    // whatever the poll counter has reached before this test.
    for (int i = 0; i < 600; ++i) ASSERT_TRUE(Input_Core::PollJoystick(0, axes, hats, buttons));
    std::string log = ReadWholeFile(PadLogPath()).substr(start.size());
    // The log is captured by reference, so after it is assigned again further down the same lambda
    // counts in the new text.
    auto count = [&log](const char* text) {
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("RAW[0] buttons=["), 0) << log;
    EXPECT_EQ(count("RAW[0] heartbeat polls="), 2) << log;
    EXPECT_EQ(count(" attached=1 keyboardfocus=0 unchanged: buttons=[ ] axes=leftx=0,"), 2) << log;
    // The 6 skips the length of "polls=", so atoi reads the number that follows it.
    for (size_t at = log.find("polls="); at != std::string::npos; at = log.find("polls=", at + 1))
        EXPECT_EQ(std::atoi(log.c_str() + at + 6) % 300, 0) << log;

    // A change is logged at once; a new axis letter counts as a change, a move inside the letter does not.
    SDL_Joystick* stick = SDL_JoystickOpen(0);
    const size_t before = ReadWholeFile(PadLogPath()).size();
    // Three polls give two lines. Moving from 0 to 100 stays within one axis letter and is silent;
    // 5000 reaches another letter and is logged, although it is still inside the dead zone;
    // pressing B is logged as a button change.
    SDL_JoystickSetVirtualAxis(stick, 0, 100);
    ASSERT_TRUE(Input_Core::PollJoystick(0, axes, hats, buttons));
    SDL_JoystickSetVirtualAxis(stick, 0, 5000);
    ASSERT_TRUE(Input_Core::PollJoystick(0, axes, hats, buttons));
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_B, 1);
    ASSERT_TRUE(Input_Core::PollJoystick(0, axes, hats, buttons));
    log = ReadWholeFile(PadLogPath()).substr(before);
    EXPECT_EQ(count("RAW[0] buttons=["), 2) << log;
    EXPECT_NE(log.find("RAW[0] buttons=[ ] axes=leftx=5000,"), std::string::npos) << log;
    EXPECT_NE(log.find("RAW[0] buttons=[ b ] axes=leftx=5000,"), std::string::npos) << log;
    SDL_JoystickClose(stick);
}

// A stick that SDL has no controller mapping for is read as it is: three axes, four buttons and
// two hats in the device's own order.
TEST_F(PlatformInputCore, PadThatIsNoGamepadOpensAsARawJoystick) {
    const int index = AttachVirtualPad(SDL_JOYSTICK_TYPE_UNKNOWN, 3, 4, 2, "ztp stick");
    ASSERT_EQ(index, 0);
    ASSERT_FALSE(SDL_IsGameController(index));
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_RIGHTDOWN);
    SDL_JoystickSetVirtualHat(stick, 1, SDL_HAT_LEFTUP);
    SDL_JoystickSetVirtualAxis(stick, 2, -9000);
    SDL_JoystickSetVirtualButton(stick, 3, 1);

    Array<float> axes;
    Array<uint16_t> hats;
    Array<unsigned char> buttons;
    // The axis array is larger than the stick's three axes. The poll keeps the size and leaves the
    // extra entry at 0.5, whereas extra button entries are cleared for a game controller.
    axes.GuaranteeSize(5, false);
    axes[4] = 0.5f;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(Input_Core::PollJoystick(index, axes, hats, buttons));
    std::fflush(stdout);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // output begins with the text.
    EXPECT_EQ(printed.rfind("This?\n!   [0]GameControllerProblem = ", 0), 0u) << printed;
    EXPECT_EQ(printed.find("Fallback"), std::string::npos);
    EXPECT_EQ(axes.mSize, 5);
    EXPECT_FLOAT_EQ(axes[2], -9000.0f / 32767.0f);
    EXPECT_FLOAT_EQ(axes[4], 0.5f);
    ASSERT_EQ(hats.mSize, 2);
    EXPECT_EQ(hats[0], 0x0101);
    EXPECT_EQ(hats[1], 0xFFFF);
    ASSERT_EQ(buttons.mSize, 4);
    EXPECT_EQ(buttons[3], 1);
    EXPECT_EQ(buttons[0], 0);
    // The two lists tell how a pad was opened: a raw joystick has a null controller entry and a
    // joystick entry. That entry equals the test's handle because SDL returns the same pointer
    // when an open device is opened again.
    EXPECT_EQ(Input_Core::gGameControllerList[0], nullptr);
    EXPECT_EQ(Input_Core::gJoystickList[0], stick);
    SDL_JoystickClose(stick);
}

TEST_F(PlatformInputCore, ArrivingPadsMakeThePumpReopenEveryPad) {
    ASSERT_EQ(AttachVirtualPad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, SDL_CONTROLLER_BUTTON_MAX, 0, "ztp pad"), 0);
    Array<float> axes;
    Array<uint16_t> hats;
    Array<unsigned char> buttons;
    ASSERT_TRUE(Input_Core::PollJoystick(0, axes, hats, buttons));
    _SDL_GameController* before = Input_Core::gGameControllerList[0];
    ASSERT_NE(before, nullptr);
    // The entry is emptied by hand, so it can be filled again only if the pump really reopens the
    // pad. The attachment's device events are still queued, since a poll does not take them out.
    Input_Core::gGameControllerList[0] = nullptr;
    OS_Core::Pump();
    EXPECT_TRUE(DrainMessages().empty());
    EXPECT_NE(Input_Core::gGameControllerList[0], nullptr);
    const std::string log = ReadWholeFile(PadLogPath());
    EXPECT_NE(log.find("EVENT JOYDEVICEADDED device=0 joysticks=1"), std::string::npos) << log;
    EXPECT_NE(log.find("REHUPCONTROLLERS joysticks=1 (all pads get reopened)"), std::string::npos);
    EXPECT_NE(log.find("EVENT CONTROLLERDEVICEADDED device=0"), std::string::npos);
    // The result is 0 for a known and for an unknown query alike, so a caller can't tell from it
    // whether the name was recognised.
    EXPECT_EQ(Input_Core::Query("rehupcontrollers"), 0);
    EXPECT_EQ(Input_Core::Query("other"), 0);
}

TEST_F(PlatformInputCore, TheMappingFileTurnsAKnownStickIntoAGamepad) {
    ASSERT_EQ(AttachVirtualPad(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 1, "ztp mapped stick"), 0);
    // The pad's arrival reloads the mappings and reopens every pad.
    OS_Core::Pump();
    EXPECT_TRUE(SDL_IsGameController(0));
    EXPECT_NE(Input_Core::gGameControllerList[0], nullptr);
    // The count covers only mappings that were added by this call, so a repeated load gives 0.
    EXPECT_EQ(Input_Core::MapJoysticks(), 0);  // nothing new the second time
    SDL_Joystick* stick = SDL_JoystickOpen(0);
    SDL_JoystickSetVirtualButton(stick, 1, 1);
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_LEFT);
    Array<float> axes;
    Array<uint16_t> hats;
    Array<unsigned char> buttons;
    ASSERT_TRUE(Input_Core::PollJoystick(0, axes, hats, buttons));
    // Once mapped, the stick reports the controller layout: 26 buttons instead of its own four.
    // Raw button 1 arrives as B, and the hat's left position arrives as the d-pad button, which is
    // why no hat is reported any more.
    ASSERT_EQ(buttons.mSize, 26);
    EXPECT_EQ(buttons[SDL_CONTROLLER_BUTTON_B], 1);
    EXPECT_EQ(buttons[SDL_CONTROLLER_BUTTON_DPAD_LEFT], 1);
    EXPECT_EQ(buttons[SDL_CONTROLLER_BUTTON_A], 0);
    EXPECT_EQ(hats.mSize, 0);
    SDL_JoystickClose(stick);
}

TEST_F(PlatformInputCore, EventLogLinesAndAxisBuckets) {
    // All these events share one instance and one axis, so each value is compared with the bucket
    // of the one before it.
    auto axis = [](int value) {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = 17;
        e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
        e.caxis.value = static_cast<Sint16>(value);
        return e;
    };
    SDL_Event key;
    SDL_zero(key);
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_RIGHT;
    SDL_Event repeat = key;
    repeat.key.repeat = 1;
    SDL_Event focus;
    SDL_zero(focus);
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // Buckets: 0 -> 5, 100 -> 5, 8192 -> 6, 8200 -> 6, -32768 -> 1, 32767 -> 8.
    // The lines of these events alone, after what the process logged before.
    const size_t before = ReadWholeFile(PadLogPath()).size();
    // The events go straight to the logger without passing through SDL's queue. Of the axis
    // values, 0 is logged as the first one, 100 and 8200 stay in the bucket before them and are
    // silent, and 8192, -32768 and 32767 each enter a new bucket.
    for (SDL_Event e : {axis(0), axis(100), axis(8192), axis(8200), axis(-32768), axis(32767), key, repeat, focus})
        Input_Core::LogEvent(e);
    const std::string log = ReadWholeFile(PadLogPath()).substr(before);
    auto has = [&log](const std::string& text) { return log.find(text) != std::string::npos; };
    EXPECT_TRUE(has("EVENT CONTROLLERAXIS instance=17 axis=lefty value=0\n"));
    EXPECT_FALSE(has("value=100\n"));
    EXPECT_TRUE(has("value=8192\n"));
    EXPECT_FALSE(has("value=8200\n"));
    EXPECT_TRUE(has("value=-32768\n"));
    EXPECT_TRUE(has("value=32767\n"));
    EXPECT_TRUE(has("EVENT KEYDOWN Right\n"));
    // The first and the last match are at the same place, so the line occurs exactly once and the
    // repeated key press was not logged. The check before it rules out that both searches found
    // nothing.
    EXPECT_EQ(log.find("EVENT KEYDOWN Right"), log.rfind("EVENT KEYDOWN Right"));
    EXPECT_TRUE(
        has("EVENT WINDOW FOCUS_LOST (SDL ignores new pad presses without focus unless background events "
            "are allowed)\n"));
}

}  // namespace
