// Input's gamepad records on a fake pad platform: one poll per update count,
// the trigger buttons, the hat from the d-pad, names, the queries and the
// reset.

#include <gtest/gtest.h>

#include "engine/ui/kesp_input.h"
#include "tests/game_pad/pad_test_support.h"
#include "tests/support/fake_pads.h"

namespace {

// Each test starts with one fake pad and update count 0. Members are destroyed in reverse order,
// so scope goes before the app it points to.
class GamepadTest : public ::testing::Test {
protected:
    void SetUp() override { fake.pads.resize(1); }
    // The next application update.
    void Next() { ++app.updates; }

    CountingApp app;
    ScopedHost scope{&app};
    FakePads fake;
    Input input;
};

TEST_F(GamepadTest, APadIsPolledOncePerUpdateCount) {
    EXPECT_TRUE(input.PollJoystick(0));
    EXPECT_EQ(fake.polls, 1);
    // The first poll of a pad also calibrates it; the poll of the next update leaves this at 1.
    EXPECT_EQ(fake.calibrations, 1);
    EXPECT_FALSE(IsJoystickButtonDown(0, 0));
    // Neither the member query nor the free function polls again here, because the record already
    // belongs to update count 0.
    input.GetJoystickDir(0, 0);
    GetJoystickDir(0);
    EXPECT_EQ(fake.polls, 1);
    Next();
    fake.pads[0].Stick(0.75f, -0.5f);
    EXPECT_EQ(input.GetJoystickDir(0, 0).x, 0.75f);
    EXPECT_EQ(input.GetJoystickDir(0, 0).y, -0.5f);
    EXPECT_EQ(fake.polls, 2);
    EXPECT_EQ(fake.calibrations, 1);
    EXPECT_EQ(input.pads.mSize, 1);
    // The record keeps the update count of its latest poll, here 1 after a single Next.
    EXPECT_EQ(input.pads[0].lastUpdate, 1);
}

TEST_F(GamepadTest, AbsentPadsAnswerNothing) {
    // With one pad attached, -1 lies below the valid range, 1 is the first index past it and 7 is
    // well outside.
    for (int pad : {-1, 1, 7}) {
        EXPECT_FALSE(input.PollJoystick(pad)) << pad;
        EXPECT_FALSE(IsJoystickButtonDown(pad, 0)) << pad;
        EXPECT_FALSE(IsJoystickButtonPressed(pad, 0)) << pad;
        EXPECT_EQ(input.GetJoystickHat(pad).x, 0.0f);
        EXPECT_EQ(GetJoystickDir(pad).x, 0.0f);
        EXPECT_STREQ(input.GetJoystickName(pad).c(), "Invalid Joystick") << pad;
    }
    EXPECT_EQ(fake.polls, 0);
    // Buttons run from 0 to 22: the 21 of the platform, then the two triggers as 21 and 22.
    EXPECT_EQ(input.GetJoystickButtonCount(0), 23);
    EXPECT_FALSE(input.HasAccelerometer());
}

TEST_F(GamepadTest, TriggersBeyondNineTenthsAreButtons21And22) {
    // The limit is exclusive: 0.9 reads up on either side, while 0.91 on the left trigger already
    // reads as button 21 down.
    struct Case {
        float left, right;
        bool down21, down22;
    } cases[] = {
        {0.0f, 0.95f, false, true},
        {0.0f, 0.9f, false, false},
        {0.9f, 0.0f, false, false},
        {0.91f, 1.0f, true, true},
    };
    for (const Case& c : cases) {
        // Without a new count the queries would answer from the previous case's poll.
        Next();
        fake.pads[0].axes[4] = c.left;
        fake.pads[0].axes[5] = c.right;
        EXPECT_EQ(IsJoystickButtonDown(0, 21), c.down21) << c.left;
        EXPECT_EQ(IsJoystickButtonDown(0, 22), c.down22) << c.right;
        // The record keeps the analog value whatever the button says: 0.9 leaves button 22 up, yet
        // rightTrigger is 0.9.
        EXPECT_EQ(input.pads[0].rightTrigger, c.right);
    }
}

TEST_F(GamepadTest, WithoutAHatTheDpadGivesTheHat) {
    // Buttons 11 to 14 are up, down, left and right, and positive y points down. Holding 12 and 14
    // therefore gives (1, 1).
    struct Case {
        std::vector<int> held;
        float x, y;
    } cases[] = {
        {{}, 0.0f, 0.0f},       {{11, 13}, -1.0f, -1.0f},  // up and left
        {{11, 12}, 0.0f, 1.0f},                            // up and down: down wins
        {{13, 14}, 1.0f, 0.0f},                            // left and right: right wins
        {{12, 14}, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        Next();
        // Releases what the previous case held; otherwise 11 and 13 would still be down in the
        // case after it.
        fake.pads[0].buttons.assign(21, 0);
        for (int b : c.held) fake.pads[0].Hold(b);
        const KespPoint hat = input.GetJoystickHat(0);
        EXPECT_EQ(hat.x, c.x) << c.held.size();
        EXPECT_EQ(hat.y, c.y) << c.held.size();
    }
}

TEST_F(GamepadTest, ARawJoystickReadsItsHatAndOnlyItsOwnAxes) {
    // A gamepad with every axis pushed, then a raw joystick with three axes
    // and a hat, then the gamepad again with its d-pad: nothing of one pad's
    // poll shows in the other's record.
    fake.pads.resize(2);
    fake.pads[0].axes = {0.5f, 0.6f, 0.7f, 0.8f, 0.95f, 0.95f};
    fake.pads[0].Hold(12);
    FakePad& raw = fake.pads[1];
    raw.gamepad = false;
    // Axes 0 and 1 feed the left stick and axis 2 the right stick's x. The axes this pad lacks
    // must read 0, not the 0.8 and 0.95 that pad 0 has just delivered.
    raw.axes = {-0.5f, 0.0f, 0.25f};
    // The low byte 0x01 gives hatX 1, and the high byte 0xFF, read as signed, gives hatY -1.
    raw.hats = {0xFF01};  // right, up
    raw.buttons.assign(4, 0);
    ASSERT_TRUE(input.PollJoystick(0));
    ASSERT_TRUE(input.PollJoystick(1));
    const Input::JoystickData& stick = input.pads[1];
    EXPECT_EQ(stick.leftStick.x, -0.5f);
    EXPECT_EQ(stick.rightStick.x, 0.25f);
    EXPECT_EQ(stick.rightStick.y, 0.0f);
    EXPECT_EQ(stick.leftTrigger, 0.0f);
    EXPECT_EQ(stick.rightTrigger, 0.0f);
    EXPECT_EQ(stick.hatX, 1);
    EXPECT_EQ(stick.hatY, -1);
    EXPECT_FALSE(IsJoystickButtonDown(1, 22));
    Next();
    // The pads are polled in the opposite order this time, so values carried over from the raw
    // joystick to the gamepad would show as well.
    ASSERT_TRUE(input.PollJoystick(1));
    ASSERT_TRUE(input.PollJoystick(0));
    EXPECT_EQ(input.pads[0].hatX, 0);
    EXPECT_EQ(input.pads[0].hatY, 1);
    EXPECT_TRUE(IsJoystickButtonDown(0, 22));
}

TEST_F(GamepadTest, NamesAreCleaned) {
    // The first "(controller)" is removed in any letter case, every '=' is dropped and outer white
    // space is trimmed. In the first name the spaces on both sides of the removed word stay, which
    // leaves two in a row. In the second only one of the two "(controller)" parts goes.
    struct Case {
        const char* platform;
        const char* shown;
    } cases[] = {
        {"Ztp (CONTROLLER) Pad=One ", "Ztp  PadOne"},
        {"  (controller)(Controller) x==y\t", "(Controller) xy"},
        {"Plain", "Plain"},
        {"=(cOnTrOlLeR)=", ""},
        {"(controller", "(controller"},
        {"Pad \xC3\xA9", "Pad \xC3\xA9"},
        {"", ""},
    };
    for (const Case& c : cases) {
        fake.pads[0].name = c.platform;
        EXPECT_STREQ(input.GetJoystickName(0).c(), c.shown) << c.platform;
    }
    // The platform's buffer holds 2047 bytes of a name.
    fake.pads[0].name = std::string(3000, 'a');
    EXPECT_EQ(input.GetJoystickName(0).TerminatedLength(), 2047);
}

TEST_F(GamepadTest, SticksHatAndTheirSums) {
    fake.pads[0].axes = {0.5f, -0.25f, 0.75f, 0.5f, 0.0f, 0.0f};
    fake.pads[0].Hold(14);
    // Index 1 is the right stick, axes 2 and 3. The indexes 2 and -1 name no stick and give zero.
    EXPECT_EQ(input.GetJoystickDir(0, 1).x, 0.75f);
    EXPECT_EQ(input.GetJoystickDir(0, 2).x, 0.0f);
    EXPECT_EQ(input.GetJoystickDir(0, 2).y, 0.0f);
    EXPECT_EQ(input.GetJoystickDir(0, -1).x, 0.0f);
    // Both sticks and the hat are added without normalizing: x is 0.5 + 0.75 + 1 = 2.25.
    const KespPoint sum = GetJoystickDir(0);
    EXPECT_EQ(sum.x, 0.5f + 0.75f + 1.0f);
    EXPECT_EQ(sum.y, -0.25f + 0.5f);
    // The factors apply to the sticks only: x is 0.5 * 2 + 0.75 * 2 = 2.5, and the hat's 1 is
    // added unscaled to give 3.5.
    const KespPoint scaled = GetJoystickDirClampThumbsticks(0, KespPoint(2.0f, 0.5f));
    EXPECT_EQ(scaled.x, 1.0f + 1.5f + 1.0f);
    EXPECT_EQ(scaled.y, -0.125f + 0.25f);
}

TEST_F(GamepadTest, PressedOnlyInTheUpdateTheButtonGoesDown) {
    // Never polled: the query does not poll it.
    EXPECT_FALSE(IsJoystickButtonPressed(0, 0));
    EXPECT_EQ(fake.polls, 0);
    // Pressed is true only where a step is down and the one before it was up, so holding the
    // button for three updates reports it once.
    struct Step {
        bool down, pressed;
    } steps[] = {{false, false}, {true, true}, {true, false}, {true, false}, {false, false}, {true, true}};
    for (const Step& s : steps) {
        Next();
        fake.pads[0].Hold(0, s.down);
        EXPECT_EQ(IsJoystickButtonDown(0, 0), s.down);
        EXPECT_EQ(IsJoystickButtonPressed(0, 0), s.pressed) << app.updates;
    }
    // -1 and 23 are the nearest indexes outside 0 to 22.
    for (int bad : {-1, 23, 100}) {
        EXPECT_FALSE(IsJoystickButtonDown(0, bad));
        EXPECT_FALSE(IsJoystickButtonPressed(0, bad));
    }
    // A button mapped to none reads up.
    input.pads[0].buttonMap[0] = -1;
    // The last step left button 0 held and no update has passed, so the map alone makes it read
    // up. It is looked up at query time, not at the poll.
    EXPECT_FALSE(IsJoystickButtonDown(0, 0));
}

TEST_F(GamepadTest, AfterResetEveryButtonReadsUpUntilTheNextUpdate) {
    fake.pads.resize(2);
    for (FakePad& pad : fake.pads) {
        pad.Hold(0);
        pad.Hold(12);
        pad.axes[5] = 1.0f;
        pad.Stick(1.0f, 0.0f);
    }
    ASSERT_TRUE(IsJoystickButtonDown(0, 0));
    ASSERT_TRUE(IsJoystickButtonDown(1, 22));
    // The fake pads keep everything held, so the zeros below come from the cleared records and not
    // from the platform.
    input.ResetJoysticks();
    for (int pad = 0; pad < 2; ++pad) {
        for (int b = 0; b < 23; ++b) EXPECT_FALSE(IsJoystickButtonDown(pad, b)) << pad << " " << b;
        EXPECT_EQ(input.GetJoystickDir(pad, 0).x, 0.0f);
        EXPECT_EQ(input.GetJoystickHat(pad).y, 0.0f);
        EXPECT_FALSE(input.pads[pad].calibrated);
    }
    // Still one calibration for each pad: none of the queries after the reset polled again within
    // this update.
    EXPECT_EQ(fake.calibrations, 2);
    Next();
    EXPECT_TRUE(IsJoystickButtonDown(0, 0));
    // This query polls pad 1 itself, as the pad already has a record, unlike the never polled pad
    // of the test above. The reset state counts as up, so a button held all along is reported as
    // pressed anew.
    EXPECT_TRUE(IsJoystickButtonPressed(1, 22));
    EXPECT_EQ(fake.calibrations, 4);
}

TEST_F(GamepadTest, CopiesOfARecordOwnTheirArrays) {
    fake.pads[0].Hold(3);
    ASSERT_TRUE(input.PollJoystick(0));
    // If the copy shared its arrays with the record, either write below would make button 3 read
    // up.
    Input::JoystickData copy = input.pads[0];
    copy.Now()[3] = 0;
    copy.buttonMap[3] = -1;
    EXPECT_TRUE(IsJoystickButtonDown(0, 3));
}

}  // namespace
