// The Input object over a fake application, and the gamepad log.

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>

#include "engine/foundation/host.h"
#include "engine/foundation/object.h"
#include "engine/ui/kesp_input.h"
#include "tests/support/virtual_pad.h"

namespace {

// An application with an update list and mouse-button bits.
struct AppHost : HostServices {
    bool HasApp() override { return true; }
    int AppUpdateCount() override { return updates; }
    // Reports success without checking for duplicates, so adding the same object twice is left to
    // the list to handle. The list holds a plain pointer, which is why the fixture takes it out
    // again in TearDown.
    bool AddToUpdateList(Object* object) override {
        list.Add(object);
        return true;
    }
    bool RemoveFromUpdateList(Object* object) override { return list.Remove(object); }
    int AppMouseButtons() override { return buttons; }

    ObjectManager list;
    int buttons = 0;
    int updates = 0;
};

class InputTest : public ::testing::Test {
protected:
    // Runs before any member is destroyed, so both the list and the Input are still alive here. It
    // matters when an ASSERT ends a test before its Stop call.
    void TearDown() override {
        // The application's list never owns its Input.
        host.list.Remove(&input);
    }
    // The order of these three counts: the scope needs the host's address, and destruction runs
    // backwards, so the Input goes first while the host is still installed.
    AppHost host;
    ScopedHost scope{&host};
    Input input;
};

TEST_F(InputTest, GoJoinsTheUpdateListAndStopLeavesIt) {
    input.Go();
    ASSERT_EQ(host.list.mCount, 1);
    EXPECT_EQ(host.list[0], &input);
    host.buttons = 0x1;
    // The update goes through the list and not through the Input, so the key can only change if Go
    // really joined.
    host.list.Update();
    EXPECT_EQ(input.keys[input.current][Input::kMouseLeft], 1);
    input.Stop();
    EXPECT_EQ(host.list.mCount, 0);
    // Off the list nothing refreshes the keys any more.
    host.buttons = 0;
    host.list.Update();
    EXPECT_EQ(input.keys[input.current][Input::kMouseLeft], 1);
}

TEST_F(InputTest, MouseBitsFillTheMouseKeys) {
    // Bit 0 is left, bit 1 right and bit 2 middle, so 0x7 presses all three. 0x18 sets only bits 3
    // and 4, which must reach no key. The closing zero row checks that keys go back to 0 after
    // having been set.
    struct Case {
        int bits;
        unsigned char left, right, middle;
    } cases[] = {
        {0, 0, 0, 0}, {0x1, 1, 0, 0}, {0x2, 0, 1, 0}, {0x4, 0, 0, 1}, {0x7, 1, 1, 1}, {0x18, 0, 0, 0}, {0, 0, 0, 0},
    };
    input.Go();
    // Fills every key with 170, so a key that Update leaves unwritten can't pass for a 0 or a 1.
    std::memset(input.keys, 0xAA, sizeof input.keys);
    for (const Case& c : cases) {
        host.buttons = c.bits;
        input.Update();
        EXPECT_EQ(input.keys[input.current][Input::kMouseLeft], c.left) << c.bits;
        EXPECT_EQ(input.keys[input.current][Input::kMouseRight], c.right) << c.bits;
        EXPECT_EQ(input.keys[input.current][Input::kMouseMiddle], c.middle) << c.bits;
        // No bits stand for the extra buttons.
        EXPECT_EQ(input.keys[input.current][Input::kMouseExtra1], 0) << c.bits;
        EXPECT_EQ(input.keys[input.current][Input::kMouseExtra2], 0) << c.bits;
    }
    // The keyboard part is SDL's state.
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    // Has to hold before the memcmp below, which reads 512 bytes from SDL's own array.
    ASSERT_EQ(count, 512);
    EXPECT_EQ(std::memcmp(input.keys[input.current], state, 512), 0);
    input.Stop();
}

TEST_F(InputTest, PadsAndKeyNamesComeFromTheService) {
    input.Go();
    // The result is a device index, negative on failure, and the input calls below take that same
    // index.
    const int index =
        AttachVirtualPad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, SDL_CONTROLLER_BUTTON_MAX, 0, "ztp input pad");
    ASSERT_GE(index, 0) << SDL_GetError();
    EXPECT_EQ(input.GetJoystickCount(), 1);
    EXPECT_STREQ(input.GetJoystickName(index).c(), "ztp input pad");
    EXPECT_STREQ(input.GetJoystickName(9).c(), "Invalid Joystick");

    // SDL finds a stick by instance ID only if it has been opened, so a null here would mean that
    // nothing has opened the pad yet.
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(stick, nullptr);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    // A virtual button's new value takes effect only at the next joystick update, so polling
    // before this call would still see the button up.
    SDL_JoystickUpdate();
    EXPECT_TRUE(input.PollJoystick(index));
    ASSERT_GE(input.pads[index].Now().mSize, Input_Core::kPadButtons);
    EXPECT_TRUE(IsJoystickButtonDown(index, 0));
    EXPECT_FALSE(input.PollJoystick(9));

    EXPECT_TRUE(input.CalibrateJoystick(index));
    // Calibration is expected to leave identity maps: axis 3 maps to 3 and button 25 to 25.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(input.pads[index].axisMap[i], i);
    ASSERT_GE(input.pads[index].buttonMap.mSize, 26);
    EXPECT_EQ(input.pads[index].buttonMap[25], 25);

    EXPECT_STREQ(input.GetKeyName(Input::kMouseLeft).c(), "Left Mouse");
    EXPECT_STREQ(input.GetShortKeyName(Input::kMouseRight).c(), "RBtn");
    // Key numbers below the mouse keys are SDL scancodes, and 4 is SDL_SCANCODE_A. The expected
    // name goes through the keycode, so it follows the keyboard layout.
    EXPECT_STREQ(input.GetKeyName(4).c(), SDL_GetKeyName(SDL_GetKeyFromScancode(SDL_SCANCODE_A)));
    input.Stop();
    // SDL's device list outlives the fixture, so the pad would otherwise still be there for later
    // tests.
    SDL_JoystickDetachVirtual(index);
}

// ---- the gamepad log ----
// The log decides once per process, so each case runs in a fresh process.

class PadLogTest : public ::testing::Test {
protected:
    // In this style the child runs the test binary anew up to the death statement instead of
    // carrying on from a fork, so the log has not yet decided anything.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    static std::string Path(const char* name) { return ::testing::TempDir() + "ztp-padlog-" + name + ".txt"; }
    // A file that can't be opened reads as an empty string.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(PadLogTest, WritesTickUpdateCountAndTextPerLine) {
    const std::string path = Path("on");
    { std::ofstream(path) << "old contents\n"; }
    // The child's memory is lost to the parent, so the answer of PadLogEnabled travels as the exit
    // code: 3 for on, 4 for off.
    EXPECT_EXIT(
        {
            setenv("ZTP_PADLOG", path.c_str(), 1);
            AppHost app;
            app.updates = 42;
            {
                ScopedHost scope(&app);
                PadLog("pad %d %s", 7, "down");
            }
            PadLog("no app");
            std::exit(PadLogEnabled() ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
    const std::string text = Read(path);
    std::smatch m;
    // The whole text has to match, so a surviving "old contents" line would fail it. The second
    // line shows f-1 because the scope had ended and no host was installed.
    ASSERT_TRUE(std::regex_match(text, m, std::regex("( *[0-9]+) f42     pad 7 down\n( *[0-9]+) f-1     no app\n")))
        << text;
    // The captured group includes the leading spaces, so this checks the padded width and not the
    // number of digits.
    EXPECT_GE(m[1].length(), 8);
    EXPECT_GE(m[2].length(), 8);
    std::remove(path.c_str());
}

TEST_F(PadLogTest, OffWithoutAUsableFileName) {
    struct Case {
        const char* value;  // null: unset
    } cases[] = {{nullptr}, {""}, {"/nonexistent-ztp-folder/pad.txt"}};
    // PadLog comes first in each child, so a file that fails to open must leave the log off, just
    // like a missing or empty name.
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                if (c.value)
                    setenv("ZTP_PADLOG", c.value, 1);
                else
                    unsetenv("ZTP_PADLOG");
                PadLog("nothing %d", 1);
                std::exit(PadLogEnabled() ? 3 : 4);
            },
            ::testing::ExitedWithCode(4), "")
            << (c.value ? c.value : "(unset)");
    }
}

}  // namespace
