// Input's key state: the two arrays, edge detection, the inject hook, the
// mouse slots, the out-of-range lines, the key names and the pad-log
// heartbeat.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/platform/graphics_core.h"
#include "engine/ui/kesp_input.h"

namespace {

// An application with mouse-button bits that collects console lines.
struct FakeApp : HostServices {
    bool HasApp() override { return true; }
    int AppUpdateCount() override { return updates; }
    int AppMouseButtons() override { return buttons; }
    // A null text is stored as an empty line, because building a std::string from a null pointer
    // is undefined behaviour.
    void ConsoleLine(const char* text) override { lines.emplace_back(text ? text : ""); }

    int buttons = 0;
    int updates = 0;
    std::vector<std::string> lines;
};

// What the test's hook writes: a byte per key code, -1 for none.
int aHookKey = -1;
// Counting the calls shows whether Update ran the hook at all, and the saved pointer shows which
// of the two arrays it was handed.
int aHookCalls = 0;
unsigned char* aHookArray = nullptr;

// The hook is given nothing but the key array, so a test steers it through aHookKey and reads back
// what happened from the other two globals.
void HoldKey(unsigned char* keys) {
    ++aHookCalls;
    aHookArray = keys;
    if (aHookKey >= 0) keys[aHookKey] = 1;
}

class KeyStateTest : public ::testing::Test {
protected:
    // The globals outlive each fixture object, so a key left held by one test would otherwise be
    // down in the next one.
    void SetUp() override {
        aHookKey = -1;
        aHookCalls = 0;
        aHookArray = nullptr;
    }
    // Declaration order matters: scope takes the address of app, so app is built first and
    // destroyed last, and input is both built and destroyed while scope exists.
    FakeApp app;
    ScopedHost scope{&app};
    Input input;
};

// The newest Input takes over the global pointer. When it is destroyed the pointer becomes null;
// it does not go back to the earlier Input, although that one is still alive.
TEST_F(KeyStateTest, ANewInputIsZeroedAndIsTheGlobalOne) {
    EXPECT_EQ(gInputPtr, &input);
    EXPECT_TRUE(input.keyboardOn);
    EXPECT_EQ(input.current, 0);
    EXPECT_EQ(input.injectHook, nullptr);
    for (int a = 0; a < 2; ++a)
        for (int k = 0; k < Input_Core::kKeyCount; ++k) ASSERT_EQ(input.keys[a][k], 0) << a << " " << k;
    {
        Input second;
        EXPECT_EQ(gInputPtr, &second);
    }
    EXPECT_EQ(gInputPtr, nullptr);
}

// A key is pressed when it is down in the current array and up in the other one. In the second
// step key 4 goes from 0 to 1, so it is both held and pressed; in the third both arrays hold 1, so
// only the state stays true. After the release in the fifth step, the sixth counts as a new press.
TEST_F(KeyStateTest, HeldKeyReadsPressedOnlyInItsFirstUpdate) {
    // Key 4 down (1) or up (0) in successive updates.
    struct Step {
        int down;
        bool state, pressed;
    } steps[] = {
        {0, false, false}, {1, true, true}, {1, true, false},  {1, true, false},
        {0, false, false}, {1, true, true}, {0, false, false},
    };
    input.injectHook = HoldKey;
    int index = 0;
    for (const Step& s : steps) {
        aHookKey = s.down ? 4 : -1;
        // current is 0 or 1 and each Update switches it, so the array filled one update ago
        // becomes the previous state without any copying.
        const int before = input.current;
        input.Update();
        EXPECT_EQ(input.current, 1 - before) << index;
        EXPECT_EQ(input.KeyState(4), s.state) << index;
        EXPECT_EQ(input.KeyPressed(4), s.pressed) << index;
        ++index;
    }
    EXPECT_TRUE(app.lines.empty());
}

TEST_F(KeyStateTest, HookSettingSpaceEveryUpdateIsPressedOnce) {
    input.injectHook = HoldKey;
    aHookKey = 44;
    for (int update = 0; update < 4; ++update) {
        input.Update();
        // The index has already flipped when the hook runs, so the hook writes into the very array
        // that KeyState reads afterwards.
        EXPECT_EQ(aHookArray, input.keys[input.current]) << update;
        EXPECT_TRUE(input.KeyState(44)) << update;
        EXPECT_EQ(input.KeyPressed(44), update == 0) << update;
    }
    EXPECT_EQ(aHookCalls, 4);
}

// This pins the order inside Update: mouse buttons are written to their slots first and the hook
// runs after them. Were it the other way round, key 7 would stay up and the cleared slot would be
// filled again.
TEST_F(KeyStateTest, HookSeesTheMouseSlotsAndMayRewriteThem) {
    app.buttons = 0x2;
    input.injectHook = [](unsigned char* keys) {
        // Right button to key 7, and the slot cleared.
        keys[7] = keys[Input::kMouseRight];
        keys[Input::kMouseRight] = 0;
    };
    input.Update();
    EXPECT_TRUE(input.KeyState(7));
    EXPECT_EQ(input.keys[input.current][Input::kMouseRight], 0);
}

// The readable range is 0 to 511. The mouse slots live in the same array beyond the keyboard keys,
// yet asking for code 512 gives false and one console line, even with all three button bits set.
TEST_F(KeyStateTest, KeysOutsideTheKeyboardRangePrintTheirLineAndReadUp) {
    app.buttons = 0x7;
    input.Update();
    ASSERT_EQ(input.keys[input.current][Input::kMouseLeft], 1);
    struct Case {
        int key;
        bool pressed;  // false: KeyState
        const char* line;
    } cases[] = {
        {512, false, "Input::KeyState() -> Key out of range: 512"},
        {-1, true, "Input::KeyPressed() -> Key out of range: -1"},
        {512, true, "Input::KeyPressed() -> Key out of range: 512"},
        {-1, false, "Input::KeyState() -> Key out of range: -1"},
        {516, false, "Input::KeyState() -> Key out of range: 516"},
        {100000, true, "Input::KeyPressed() -> Key out of range: 100000"},
    };
    for (const Case& c : cases) {
        // Each case must add exactly one line of its own, so the lines of the case before are
        // dropped.
        app.lines.clear();
        EXPECT_FALSE(c.pressed ? input.KeyPressed(c.key) : input.KeyState(c.key)) << c.line;
        ASSERT_EQ(app.lines.size(), 1u) << c.line;
        EXPECT_EQ(app.lines[0], c.line);
    }
    // In range, nothing is printed.
    app.lines.clear();
    input.KeyState(0);
    input.KeyPressed(511);
    EXPECT_TRUE(app.lines.empty());
}

TEST_F(KeyStateTest, MouseSlotsStayZeroOnATouchDevice) {
    app.buttons = 0x7;
    Graphics_Core::gFakeDevice = 1;
    // Two updates are needed so that both arrays have been the current one while the device counts
    // as a touch device.
    input.Update();
    input.Update();
    // The flag is global, so it is put back before the checks. The update further down then shows
    // that the same button bits do fill the slots on an ordinary device.
    Graphics_Core::gFakeDevice = 0;
    for (int a = 0; a < 2; ++a) {
        EXPECT_EQ(input.keys[a][Input::kMouseLeft], 0);
        EXPECT_EQ(input.keys[a][Input::kMouseRight], 0);
        EXPECT_EQ(input.keys[a][Input::kMouseMiddle], 0);
    }
    input.Update();
    EXPECT_EQ(input.keys[input.current][Input::kMouseLeft], 1);
    EXPECT_EQ(input.keys[input.current][Input::kMouseMiddle], 1);
}

// The first update writes key 9 into array 1. With the keyboard off, the second flips to array 0,
// which never saw the key, so it reads up; the third flips back to array 1 and the old press shows
// again, as pressed too, because array 0 is still empty.
TEST_F(KeyStateTest, WithTheKeyboardOffOnlyTheIndexFlips) {
    input.injectHook = HoldKey;
    aHookKey = 9;
    input.Update();
    input.keyboardOn = false;
    // The new button bit would change a mouse slot if Update still wrote to the arrays, which the
    // memory comparison would catch.
    app.buttons = 0x1;
    unsigned char before[2][Input_Core::kKeyCount];
    std::memcpy(before, input.keys, sizeof before);
    input.Update();
    EXPECT_EQ(aHookCalls, 1);
    EXPECT_EQ(std::memcmp(before, input.keys, sizeof before), 0);
    // The array of two updates ago is read as this update's.
    EXPECT_FALSE(input.KeyState(9));
    input.Update();
    EXPECT_TRUE(input.KeyState(9));
    EXPECT_TRUE(input.KeyPressed(9));
}

TEST_F(KeyStateTest, ResetKeyboardZeroesBothArraysAndKeepsCurrent) {
    input.injectHook = HoldKey;
    aHookKey = 30;
    // After two updates the key is down in both arrays, so the reset has something to clear in
    // each of them.
    input.Update();
    input.Update();
    const int current = input.current;
    input.ResetKeyboard();
    EXPECT_EQ(input.current, current);
    for (int a = 0; a < 2; ++a)
        for (int k = 0; k < Input_Core::kKeyCount; ++k) ASSERT_EQ(input.keys[a][k], 0) << a << " " << k;
    // Still held: pressed again at the next update.
    input.Update();
    // The reset also wiped the previous state, so a key that was never let go looks like a fresh
    // press.
    EXPECT_TRUE(input.KeyPressed(30));
}

TEST_F(KeyStateTest, KeyNamesAreEmptyWithoutAPlatformName) {
    EXPECT_STREQ(input.GetKeyName(Input::kMouseLeft).c(), "Left Mouse");
    EXPECT_STREQ(input.GetShortKeyName(Input::kMouseRight).c(), "RBtn");
    // The expected name is taken from Input_Core itself, so this checks that the code is passed
    // on, whatever the platform calls the button.
    EXPECT_STREQ(input.GetShortKeyName(Input::kMouseExtra1).c(), Input_Core::GetShortKeyName(515).c());
    // Codes below, just above and far above the named range, and code 0, all give a String without
    // data, whose c() still returns a usable empty text.
    for (int code : {-1, 517, 4000, 0}) {
        String name = input.GetKeyName(code);
        String shortName = input.GetShortKeyName(code);
        EXPECT_EQ(name.mData, nullptr) << code;
        EXPECT_EQ(shortName.mData, nullptr) << code;
        EXPECT_STREQ(name.c(), "") << code;
    }
}

// ---- the pad-log heartbeat ----
// The log decides once per process, so each case runs in a fresh one.

std::string Read(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so a log that was never written shows
    // up as a wrong line count.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each result starts at the marker, so whatever the log puts before it on the line does not matter
// to the comparison. A last line without a newline is still examined.
std::vector<std::string> HeartbeatLines(const std::string& text) {
    std::vector<std::string> found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t at = line.find("INPUT heartbeat");
        if (at != std::string::npos) found.push_back(line.substr(at));
        start = end + 1;
    }
    return found;
}

TEST(InputHeartbeat, EveryThreeHundredLoggedUpdates) {
    // The threadsafe style starts the test program afresh for the child, which gives it a log that
    // has not decided yet. The environment change and the exit stay in that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = ::testing::TempDir() + "ztp-ui-heartbeat.txt";
    std::remove(path.c_str());
    EXPECT_EXIT(
        {
            setenv("ZTP_PADLOG", path.c_str(), 1);
            FakeApp app;
            ScopedHost scope(&app);
            Input input;
            input.Update();
            // A hook and the keyboard switched off show in the next beat.
            input.injectHook = HoldKey;
            input.keyboardOn = false;
            for (int i = 1; i < 601; ++i) input.Update();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Only the parent gets here. The child made 1 + 600 = 601 updates, and beats fall on updates
    // 1, 301 and 601. The last two come while the keyboard is off, so the beat does not depend on
    // it.
    const std::vector<std::string> lines = HeartbeatLines(Read(path));
    ASSERT_EQ(lines.size(), 3u) << Read(path);
    EXPECT_EQ(lines[0], "INPUT heartbeat updates=1 keyboard=1 injecthook=0 joysticks=0");
    EXPECT_EQ(lines[1], "INPUT heartbeat updates=301 keyboard=0 injecthook=1 joysticks=0");
    EXPECT_EQ(lines[2], "INPUT heartbeat updates=601 keyboard=0 injecthook=1 joysticks=0");
    std::remove(path.c_str());
}

// The exit code carries the answer out of the child: 4 when the log is off, 3 when it is on. The
// variable is removed first, in case the environment running the tests sets it.
TEST(InputHeartbeat, NothingWithoutThePadLog) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("ZTP_PADLOG");
            FakeApp app;
            ScopedHost scope(&app);
            Input input;
            for (int i = 0; i < 301; ++i) input.Update();
            std::exit(PadLogEnabled() ? 3 : 4);
        },
        ::testing::ExitedWithCode(4), "");
}

}  // namespace
