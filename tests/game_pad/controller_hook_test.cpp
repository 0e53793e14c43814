// The controller-to-key hook and the pad navigation functions on fake pads,
// with the gamepad log on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/ui/kesp_input.h"
#include "game/app/controller_hook.h"
#include "game/app/my_app.h"
#include "game/app/pad_navigation.h"
#include "game/ui/dialog_joystick_button_grabber.h"
#include "game/world/world.h"
#include "tests/game_pad/pad_test_support.h"
#include "tests/support/fake_pads.h"

namespace {

// Default key codes of the direction keys and the jump key.
constexpr int kLeftKey = 80, kRightKey = 79, kUpKey = 82, kDownKey = 81, kJumpKey = 44;

// Each case sets up fake pads, runs updates through the hook, then reads the key array and the pad
// globals the hook filled. Those globals are shared by every case in the process, so SetUp must
// put them back before a case relies on them.
class HookTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseDefaultPadBindings();
        gApp.mPadLastUsed = false;
        std::fill(gPadSwallowed, gPadSwallowed + Input::kPadButtonCount, false);
        gPadDirection = gPadRepeat = gPadDirectionHeld = gPadRepeatFrames = 0;
        DialogJoystickButtonGrabber::gGrabbingCount = 0;
        fake.pads.resize(1);
        // Taken last, so lines logged during set-up stay out of the case's counts.
        logStart = PadLogMessages().size();
    }
    // The log's lines since the case began (the cases of a process share it).
    std::vector<std::string> Logged() const {
        std::vector<std::string> lines = PadLogMessages();
        // The clamp keeps the erase range valid if the log has become shorter than the remembered
        // start.
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(logStart, lines.size())));
        return lines;
    }
    // One application update: the keyboard state, then the hook.
    void Update(std::initializer_list<int> keyboard = {}) {
        ++app.updates;
        // Keys from the previous update are wiped, otherwise a key pressed earlier would still
        // read as pressed and hide a hook that had stopped pressing it.
        std::memset(keys, 0, sizeof keys);
        for (int k : keyboard) keys[k] = 1;
        InjectControllerKeys(keys);
    }
    // The direction keys pressed in this update.
    std::vector<int> DirectionKeys() const {
        std::vector<int> down;
        // The result follows this order, so expected lists must be written left, right, up, down.
        for (int k : {kLeftKey, kRightKey, kUpKey, kDownKey})
            if (keys[k]) down.push_back(k);
        return down;
    }
    int CountLog(const std::string& line) const {
        const std::vector<std::string> lines = Logged();
        // Matches whole lines, not prefixes, so the expected text must be the complete log line.
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    // Declared before scope, which holds its address; members are destroyed in reverse, so the app
    // outlives the scope.
    CountingApp app;
    ScopedHost scope{&app};
    FakePads fake;
    Input input;
    unsigned char keys[Input_Core::kKeyCount] = {};
    size_t logStart = 0;
};

// Keys and direction are decided separately. At 0.6,-0.7 both the right and up keys go down, while
// the one direction is up because 0.7 beats 0.6. Down is stricter: at 0.6,0.55 and -0.7,0.7 the
// sideways pull is at least as strong, so no down key is pressed.
TEST_F(HookTest, StickPressesDirectionKeysAndStartsADirection) {
    struct Case {
        float x, y;
        std::vector<int> pressed;
        int direction;
    } cases[] = {
        {0.6f, -0.7f, {kRightKey, kUpKey}, kPadUp},
        {0.6f, 0.55f, {kRightKey}, kPadRight},
        {-0.7f, 0.7f, {kLeftKey}, kPadLeft},  // a tie goes sideways
        {0.5f, 0.0f, {}, kPadNone},           // the dead zone is strict
        {0.0f, 0.51f, {kDownKey}, kPadDown},
        {-0.2f, -0.9f, {kUpKey}, kPadUp},
    };
    for (const Case& c : cases) {
        // Centring first makes each case a fresh start; a direction still held from the case
        // before would not be reported as starting again.
        fake.pads[0].Stick(0.0f, 0.0f);
        Update();
        fake.pads[0].Stick(c.x, c.y);
        Update();
        EXPECT_EQ(DirectionKeys(), c.pressed) << c.x << "," << c.y;
        EXPECT_EQ(gPadDirection, c.direction) << c.x << "," << c.y;
        // The update that starts a direction also counts as its first repeat.
        EXPECT_EQ(gPadRepeat, c.direction);
    }
}

TEST_F(HookTest, AHeldDirectionRepeatsOnItsSchedule) {
    // Repeats come at update 0, then every 8 updates from 24 to 120, then every 3 from 123: 0, 24,
    // 32 ... 120, 123, 126 ... 198, which is 40 repeats in 200 updates.
    std::vector<int> expected = {0};
    for (int k = 24; k <= 120; k += 8) expected.push_back(k);
    for (int k = 123; k < 200; k += 3) expected.push_back(k);
    // The second round shows that centring the stick restarts the schedule from its slow
    // beginning.
    for (int round = 0; round < 2; ++round) {
        fake.pads[0].Stick(0.0f, 0.0f);
        Update();
        EXPECT_EQ(gPadRepeat, kPadNone);
        fake.pads[0].Stick(-1.0f, 0.0f);
        std::vector<int> repeats, starts;
        for (int k = 0; k < 200; ++k) {
            Update();
            if (gPadRepeat != kPadNone) {
                EXPECT_EQ(gPadRepeat, kPadLeft);
                repeats.push_back(k);
            }
            if (gPadDirection != kPadNone) starts.push_back(k);
        }
        EXPECT_EQ(repeats, expected) << round;
        // The start is reported once in the 200 updates, however long the stick is held.
        EXPECT_EQ(starts, std::vector<int>{0}) << round;
    }
    // A new direction starts over at once.
    fake.pads[0].Stick(0.0f, 1.0f);
    // The stick goes from left to down without passing the centre, so the change of direction
    // alone must reset the frame count.
    Update();
    EXPECT_EQ(gPadDirection, kPadDown);
    EXPECT_EQ(gPadRepeatFrames, 0);
}

TEST_F(HookTest, ASwallowedButtonPressesNoKeyUntilUpOnEveryPad) {
    fake.pads.resize(2);
    fake.pads[0].Hold(0);
    Update();
    EXPECT_TRUE(keys[kJumpKey]);  // the hook ran before the menu took it
    // A successful read swallows the button, which is why the same question fails on the next line
    // and the jump key stays up in later updates.
    EXPECT_TRUE(PadUIPressed(0));
    EXPECT_FALSE(PadUIPressed(0));
    Update();
    EXPECT_FALSE(keys[kJumpKey]);
    // The swallow belongs to the button number, not to a pad, so pressing button 0 on the second
    // pad gives no key either.
    fake.pads[1].Hold(0);
    Update();
    EXPECT_FALSE(keys[kJumpKey]);
    fake.pads[0].Hold(0, false);
    Update();
    EXPECT_FALSE(keys[kJumpKey]);  // still down on pad 1
    EXPECT_TRUE(gPadSwallowed[0]);
    fake.pads[1].Hold(0, false);
    Update();
    // The flag clears in the update where no pad holds the button, and the next press then reaches
    // the key again.
    EXPECT_FALSE(gPadSwallowed[0]);
    fake.pads[0].Hold(0);
    Update();
    EXPECT_TRUE(keys[kJumpKey]);
}

TEST_F(HookTest, ASwallowedDpadButtonPressesNoDirectionKey) {
    fake.pads[0].Hold(Input::kDpadLeft);
    Update();
    EXPECT_EQ(DirectionKeys(), std::vector<int>{kLeftKey});
    EXPECT_TRUE(PadUIPressed(Input::kDpadLeft));
    Update();
    EXPECT_TRUE(DirectionKeys().empty());
}

TEST_F(HookTest, ControllersOffSkipsWithOneLogLine) {
    gApp.mUseController = false;
    fake.pads[0].Stick(1.0f, 0.0f);
    fake.pads[0].Hold(0);
    // Fifty skipped updates must leave a single log line, since an unchanged message is not logged
    // again.
    for (int i = 0; i < 50; ++i) {
        Update();
        EXPECT_TRUE(DirectionKeys().empty());
        EXPECT_FALSE(keys[kJumpKey]);
        EXPECT_EQ(gPadDirection, kPadNone);
    }
    EXPECT_EQ(CountLog("INJECT skipped: usecontroller=0 touchcontrols=0"), 1);
    gApp.mUseController = true;
    // Touch controls block the hook even with controllers on. The message text differs from the
    // earlier one, so it is logged once more.
    gApp.mTouchControls = true;
    Update();
    Update();
    EXPECT_FALSE(keys[kJumpKey]);
    EXPECT_EQ(CountLog("INJECT skipped: usecontroller=1 touchcontrols=1"), 1);
}

TEST_F(HookTest, AGrabbingPadRowStopsTheHook) {
    // A count of two shows that the hook stops for more than one grabbing row as well.
    DialogJoystickButtonGrabber::gGrabbingCount = 2;
    fake.pads[0].Hold(0);
    Update();
    Update();
    EXPECT_FALSE(keys[kJumpKey]);
    EXPECT_EQ(CountLog("INJECT skipped: a pad button is being remapped"), 1);
    DialogJoystickButtonGrabber::gGrabbingCount = 0;
    Update();
    // The button was held throughout; the key goes down as soon as grabbing ends, without a new
    // press.
    EXPECT_TRUE(keys[kJumpKey]);
}

TEST_F(HookTest, TheLookTriggerBlocksTheDirectionKeys) {
    struct Case {
        float trigger;
        bool swallowed, looking;
    } cases[] = {
        {0.4f, false, true},
        {0.3f, false, false},
        {0.95f, true, true},  // the trigger test holds even when the button is swallowed
        {0.0f, false, false},
    };
    fake.pads[0].Stick(-1.0f, 0.0f);
    for (const Case& c : cases) {
        fake.pads[0].axes[4] = c.trigger;
        // Set in every case because the flag outlasts an update while the button is down. Index 21
        // is the button number that goes with the trigger on axis 4.
        gPadSwallowed[21] = c.swallowed;
        Update();
        EXPECT_EQ(gPadLooking, c.looking) << c.trigger;
        EXPECT_EQ(DirectionKeys().empty(), c.looking) << c.trigger;
        // The look direction follows the stick even in the cases where look mode is off.
        EXPECT_EQ(gPadLookDirection.x, -1.0f);
    }
    // Bound to a face button, the button itself holds the look mode.
    gApp.mPadBindings[7] = 3;
    fake.pads[0].Hold(3);
    Update();
    EXPECT_TRUE(gPadLooking);
}

TEST_F(HookTest, AnIdlePadLogsOneLine) {
    for (int i = 0; i < 5; ++i) Update();
    EXPECT_EQ(CountLog("INJECT pad0: [stick 0,0]"), 1);
    fake.pads[0].Hold(0);
    fake.pads[0].Stick(0.0f, -0.75f);
    Update();
    Update();
    // The held state lasts two updates but logs once; a line is written when the text changes.
    EXPECT_EQ(CountLog("INJECT pad0: UP(Up) JUMP(Spc) [stick 0,-0.75]"), 1);
    fake.pads[0].Hold(0, false);
    fake.pads[0].Stick(0.0f, 0.0f);
    Update();
    EXPECT_EQ(CountLog("INJECT pad0: [stick 0,0]"), 2);
    const std::vector<std::string> lines = Logged();
    // Three lines in all: idle, up with jump, idle again. The rfind at position 0 is a prefix
    // test.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("INJECT", 0) == 0; }),
              3);
}

TEST_F(HookTest, PadsCombinePerKey) {
    fake.pads.resize(3);
    fake.pads[0].Stick(-1.0f, 0.0f);
    fake.pads[1].Stick(1.0f, 0.0f);
    fake.pads[2].Hold(2);  // shoot
    Update();
    // Keys are decided pad by pad, so opposite sticks press both left and right, while the
    // direction uses the sum, -1 + 1 = 0.
    EXPECT_EQ(DirectionKeys(), (std::vector<int>{kLeftKey, kRightKey}));
    EXPECT_EQ(gPadDirection, kPadNone);  // the sum is 0
    EXPECT_TRUE(keys[27]);
    // Every bound action presses its key; the look binding presses none.
    fake.pads[2].buttons.assign(21, 1);
    Update();
    for (int k : {44, 27, 6, 25, 75, 78, 43, 41}) EXPECT_TRUE(keys[k]) << k;
}

// Valid buttons run from 0 to 22 and valid keys stay below 512, so 23, -1, 600 and -5 all fall
// outside. Each bad binding is skipped alone and the others keep working.
TEST_F(HookTest, BindingsOutsideTheirRangesNeverFire) {
    gApp.mPadBindings[0] = 23;   // jump
    gApp.mPadBindings[1] = -1;   // shoot
    gApp.mKeyBindings[8] = 600;  // rocket's key
    gApp.mKeyBindings[2] = -5;   // left's key
    // Holding every plain button means a silent key can't be explained by an unpressed button.
    fake.pads[0].buttons.assign(21, 1);
    fake.pads[0].Stick(-1.0f, 0.0f);
    Update();
    EXPECT_FALSE(keys[kJumpKey]);
    EXPECT_FALSE(keys[27]);
    for (int k = 512; k < Input_Core::kKeyCount; ++k) EXPECT_FALSE(keys[k]) << k;
    EXPECT_TRUE(keys[25]);  // rocket up still fires
}

// Pad input wins when both are used in one update, as with key 4 and the stick at 0.6. A stick at
// 0.5 is still in the dead zone and doesn't set the flag, while 0.51 does. Key 512 counts as
// keyboard use although no binding may press it.
TEST_F(HookTest, TheLastInputFlag) {
    struct Step {
        std::vector<int> keyboard;
        float x;
        bool button, padLastUsed;
    } steps[] = {
        {{}, 0.0f, true, true},   {{4}, 0.0f, false, false},   {{}, 0.5f, false, false}, {{}, 0.51f, false, true},
        {{4}, 0.6f, false, true}, {{512}, 0.0f, false, false}, {{4}, 0.0f, true, true},
    };
    for (const Step& s : steps) {
        fake.pads[0].Stick(s.x, 0.0f);
        fake.pads[0].Hold(5, s.button);
        ++app.updates;
        std::memset(keys, 0, sizeof keys);
        for (int k : s.keyboard) keys[k] = 1;
        // Called directly because Update takes an initializer list and these keys come in a
        // vector.
        InjectControllerKeys(keys);
        EXPECT_EQ(gApp.mPadLastUsed, s.padLastUsed) << s.x;
    }
}

TEST_F(HookTest, NoPadsNoDirection) {
    fake.pads.clear();
    gPadSwallowed[4] = true;
    Update();
    // With no pad left to hold the button, the swallow is released.
    EXPECT_FALSE(gPadSwallowed[4]);
    EXPECT_EQ(gPadDirection, kPadNone);
    EXPECT_FALSE(gPadLooking);
    // The whole line is the bare word, as there is no pad to describe.
    EXPECT_EQ(CountLog("INJECT"), 1);
    EXPECT_FALSE(PadUIActive());
}

// ---- pad navigation ----

TEST_F(HookTest, PadUIActiveNeedsControllersNoTouchAndAPad) {
    EXPECT_TRUE(PadUIActive());
    gApp.mTouchControls = true;
    fake.pads[0].Hold(0);
    Update();
    EXPECT_FALSE(PadUIActive());
    // Button 0 was newly pressed in this update, yet the read is refused while pad navigation is
    // inactive.
    EXPECT_FALSE(PadUIPressed(0));
    gApp.mTouchControls = false;
    gApp.mUseController = false;
    EXPECT_FALSE(PadUIActive());
    gApp.mUseController = true;
    fake.pads.clear();
    EXPECT_FALSE(PadUIActive());
}

TEST_F(HookTest, PadUIPressedTakesButtonsZeroTo22Only) {
    fake.pads[0].buttons.assign(21, 1);
    fake.pads[0].axes[5] = 1.0f;
    Update();
    // The last value is the smallest int, written as a subtraction because 2147483648 does not fit
    // in an int.
    for (int bad : {-1, 23, 24, 1000, -2147483647 - 1}) EXPECT_FALSE(PadUIPressed(bad)) << bad;
    // Button 22 comes from the trigger on axis 5, not from the 21 plain buttons.
    EXPECT_TRUE(PadUIPressed(22));
    EXPECT_TRUE(PadUIPressed(20));
    EXPECT_FALSE(PadUIPressed(20));
    // A button already held before this update is not pressed.
    Update();
    // Button 1 was not read in the first update, so it isn't swallowed; it fails because its press
    // is no longer new.
    EXPECT_FALSE(PadUIPressed(1));
}

TEST_F(HookTest, OneReaderPerUpdateGetsTheDirection) {
    fake.pads[0].Stick(0.0f, -1.0f);
    Update();
    EXPECT_EQ(PadUIDirection(), kPadUp);
    EXPECT_EQ(PadUIDirection(), kPadNone);
    // The start and the repeat are taken separately: reading one leaves the other for its own
    // reader.
    EXPECT_EQ(PadUIDirectionRepeating(), kPadUp);
    EXPECT_EQ(PadUIDirectionRepeating(), kPadNone);
    Update();
    EXPECT_EQ(PadUIDirection(), kPadNone);
}

TEST_F(HookTest, PadUIStickSumsAndClamps) {
    fake.pads.resize(2);
    fake.pads[0].Stick(0.7f, 0.0f);
    fake.pads[0].Hold(Input::kDpadRight);
    Update();
    // The d-pad counts as a full push: 0.7 + 1 = 1.7, clamped to 1.
    EXPECT_EQ(PadUIStick().x, 1.0f);
    EXPECT_EQ(PadUIStick().y, 0.0f);
    fake.pads[0].Hold(Input::kDpadRight, false);
    fake.pads[0].Stick(0.6f, -0.25f);
    fake.pads[1].Stick(0.6f, 0.5f);
    fake.pads[0].axes[2] = 0.8f;
    fake.pads[1].axes[2] = 0.8f;
    Update();
    EXPECT_EQ(PadUIStick().x, 1.0f);
    EXPECT_EQ(PadUIStick().y, 0.25f);
    // The right stick is summed but not clamped, so 1.6 comes through.
    EXPECT_EQ(PadUIRightStick().x, 0.8f + 0.8f);
    fake.pads[1].Hold(Input::kDpadUp);
    fake.pads[1].Hold(Input::kDpadLeft);
    Update();
    EXPECT_EQ(PadUIStick().y, -0.25f + 0.5f - 1.0f);
    // Clamping comes after the whole sum: 0.6 + 0.6 - 1 is about 0.2, whereas clamping the sticks
    // first would give 0.
    EXPECT_EQ(PadUIStick().x, 0.6f + 0.6f - 1.0f);
}

// The alpha swings by 0.2 around 0.8 and repeats every 60 updates: 0.8 at 0, 1 at 15, 0.8 at 30,
// 0.6 at 45, and 1 again at 75.
TEST(PadFrame, PulsesBetweenOpaqueAndSixTenths) {
    struct Case {
        int updates;
        float alpha;
    } cases[] = {{15, 1.0f}, {75, 1.0f}, {45, 0.6f}, {105, 0.6f}, {0, 0.8f}, {30, 0.8f}};
    for (const Case& c : cases) {
        const Color color = PadFrameColor(c.updates);
        EXPECT_NEAR(color.a, c.alpha, 1e-6f) << c.updates;
        EXPECT_EQ(color.r, 1.0f);
        EXPECT_EQ(color.g, 0.8f);
        EXPECT_EQ(color.b, 0.15f);
    }
    // The two extremes must be exact, without the tolerance used above.
    EXPECT_EQ(PadFrameColor(15).a, 1.0f);
    EXPECT_EQ(PadFrameColor(45).a, 0.6f);
    KespRect bars[4];
    PadFrameBars(KespRect(10.0f, 20.0f, 100.0f, 50.0f), bars);
    // The bars are top, bottom, left and right, 3 thick and inside the rectangle: the bottom one
    // starts at 20 + 50 - 3 = 67 and the right one at 10 + 100 - 3 = 107. They overlap at the
    // corners.
    const KespRect expected[4] = {{10.0f, 20.0f, 100.0f, 3.0f},
                                  {10.0f, 67.0f, 100.0f, 3.0f},
                                  {10.0f, 20.0f, 3.0f, 50.0f},
                                  {107.0f, 20.0f, 3.0f, 50.0f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bars[i].x, expected[i].x) << i;
        EXPECT_EQ(bars[i].y, expected[i].y) << i;
        EXPECT_EQ(bars[i].w, expected[i].w) << i;
        EXPECT_EQ(bars[i].h, expected[i].h) << i;
    }
}

}  // namespace
