// The key and pad button grabbers on a headless application: what they wait
// for, what ends them and what reaches the completion function.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/graphics/graphics_backend.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/ui/kesp_input.h"
#include "engine/ui/kesp_key_grabber.h"
#include "tests/support/fake_pads.h"
#include "tests/support/headless_app.h"

namespace {

// The keys the injected state holds down in the next update.
std::set<int> aHeld;

void HoldKeys(unsigned char* keys) {
    for (int key : aHeld) keys[key] = 1;
}

// Counts the touches that reach it.
class Beneath : public CPU {
public:
    void TouchStart(int, int) override { ++touches; }
    int touches = 0;
};

class GrabberTest : public ::testing::Test {
protected:
    void SetUp() override {
        aHeld.clear();
        app.mInput.injectHook = HoldKeys;
        app.mInput.keyboardOn = true;
        done = [this](CPU* grabber) { results.push_back(grabber->mThrottleResult); };
    }
    void TearDown() override {
        app.mInput.injectHook = nullptr;
        Graphics_Core::gFakeDevice = 0;
    }

    // One application update: the input state, then the CPU tree.
    void Step(std::set<int> held = {}) {
        aHeld = held;
        ++app.mUpdateCount;
        app.mInput.Update();
        if (app.mChildren) app.mChildren->Update();
    }
    // A touch (id: 1 the right button, 0 the middle one, -1 the left one) at
    // a point of the page.
    void Touch(int id, int z) {
        app.System_ProcessMessage(OS_Core::kMsgTouchStart, id, 200, 150, z, nullptr);
        app.System_ProcessMessage(OS_Core::kMsgTouchEnd, id, 200, 150, z, nullptr);
    }

    // An 800 x 600 page: every new CPU covers it.
    HeadlessApp app{nullptr, 800, 600};
    std::vector<int> results;
    CPU::Callback done;
};

// ---- KeyGrabber ----

TEST_F(GrabberTest, GoAddsTheGrabberOnTopAndReturnsAtOnce) {
    Beneath* below = new Beneath;
    app.AddCPU(below);
    KeyGrabber* grabber = new KeyGrabber;
    grabber->Go(done);
    ASSERT_NE(app.mChildren, nullptr);
    EXPECT_EQ(app.mChildren->At(app.mChildren->mCount - 1), grabber);
    EXPECT_TRUE(grabber->mThrottling);
    EXPECT_TRUE(grabber->mKillOnRelease);
    EXPECT_TRUE(results.empty());
    // It covers the page: a touch anywhere lands on it, not on what lies beneath.
    EXPECT_EQ(app.GetCPUAtPos(200, 150), grabber);
    Touch(-1, -1);
    EXPECT_EQ(below->touches, 0);
    EXPECT_EQ(results, std::vector<int>{-1});
    EXPECT_TRUE(grabber->IsKilled());
}

TEST_F(GrabberTest, AKeyPressedAsTheGrabberOpensIsNotTaken) {
    // The press that opens the grabber happens in the update of its first
    // walk.
    aHeld = {20};
    ++app.mUpdateCount;
    app.mInput.Update();
    KeyGrabber* grabber = new KeyGrabber;
    grabber->Go(done);
    app.mChildren->Update();
    EXPECT_TRUE(grabber->mWaitRelease);
    // Held on: not a new press, so the waiting ends, but nothing is taken.
    Step({20});
    EXPECT_FALSE(grabber->mWaitRelease);
    Step({20});
    Step({});
    EXPECT_TRUE(results.empty());
    // Pressed again, it counts.
    Step({20});
    EXPECT_EQ(results, std::vector<int>{20});
    EXPECT_TRUE(grabber->IsKilled());
}

TEST_F(GrabberTest, NewPressesKeepTheGrabberWaiting) {
    KeyGrabber* grabber = new KeyGrabber;
    grabber->Go(done);
    Step({4});
    Step({4, 5});
    Step({4, 5, 6});
    EXPECT_TRUE(grabber->mWaitRelease);
    EXPECT_TRUE(results.empty());
    Step({});
    EXPECT_FALSE(grabber->mWaitRelease);
    EXPECT_TRUE(results.empty());
    Step({9});
    EXPECT_EQ(results, std::vector<int>{9});
}

TEST_F(GrabberTest, TwoKeysInOneUpdateGiveTheLowerScancode) {
    const struct {
        std::set<int> keys;
        int result;
    } cases[] = {{{30, 8}, 8}, {{511, 4}, 4}, {{225, 224, 226}, 224}, {{511}, 511}};
    for (const auto& c : cases) {
        results.clear();
        KeyGrabber* grabber = new KeyGrabber;
        grabber->Go(done);
        Step({});
        Step(c.keys);
        EXPECT_EQ(results, std::vector<int>{c.result});
        Step({});
        Step({});
    }
}

TEST_F(GrabberTest, MouseButtonsInTheKeyStateAreNoAnswer) {
    KeyGrabber* grabber = new KeyGrabber;
    grabber->Go(done);
    Step({});
    Step({Input::kMouseLeft, Input::kMouseRight});
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(grabber->IsKilled());
}

// A touch ends either grabber: right 513, middle 514, anything else -1; the
// completion runs each time.
TEST_F(GrabberTest, ATouchEndsEitherGrabberByItsButton) {
    const struct { int id, z, result; } cases[] = {{1, 1, 513}, {0, 0, 514}, {-1, -1, -1}, {7, 7, -1}};
    for (const auto& c : cases) {
        for (int kind = 0; kind < 2; ++kind) {
            results.clear();
            CPU* grabber;
            if (kind == 0) {
                KeyGrabber* keys = new KeyGrabber;
                keys->Go(done);
                grabber = keys;
            } else {
                JoyButtonGrabber* pads = new JoyButtonGrabber;
                pads->Go(done);
                grabber = pads;
            }
            Step({});
            Touch(c.id, c.z);
            EXPECT_EQ(results, std::vector<int>{c.result}) << c.id << " kind " << kind;
            EXPECT_TRUE(grabber->IsKilled());
            Step({});
            Step({});
        }
    }
}

TEST_F(GrabberTest, AnEndedGrabberIsDestroyedByTheTree) {
    CPU* hook = nullptr;
    KeyGrabber* grabber = new KeyGrabber;
    grabber->HookTo(&hook);
    grabber->Go(done);
    Step({});
    Step({7});
    ASSERT_EQ(results, std::vector<int>{7});
    EXPECT_EQ(hook, grabber);
    // The manager takes it out at its next walk and destroys it two updates
    // later.
    for (int i = 0; i < 3; ++i) Step({});
    EXPECT_EQ(hook, nullptr);
    EXPECT_EQ(app.mChildren->mCount, 0);
}

TEST_F(GrabberTest, AGrabberDestroyedBeforeItsEndNeverCallsBack) {
    CPU* hooks[2] = {nullptr, nullptr};
    KeyGrabber* keys = new KeyGrabber;
    JoyButtonGrabber* pads = new JoyButtonGrabber;
    keys->HookTo(&hooks[0]);
    pads->HookTo(&hooks[1]);
    keys->Go(done);
    pads->Go(done);
    app.RemoveCPU(keys);
    app.RemoveCPU(pads);
    delete keys;
    delete pads;
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(hooks[0], nullptr);
    EXPECT_EQ(hooks[1], nullptr);
}

// ---- JoyButtonGrabber ----

class PadGrabberTest : public GrabberTest {
protected:
    void SetUp() override {
        GrabberTest::SetUp();
        fake.pads.resize(2);
        // The controller-to-key hook polls every pad; a pad that was never
        // polled answers no press.
        ++app.mUpdateCount;
        for (int pad = 0; pad < 2; ++pad) app.mInput.PollJoystick(pad);
    }
    void Press(int pad, int button, bool down = true) { fake.pads[pad].Hold(button, down); }
    void ReleaseAll() {
        for (FakePad& pad : fake.pads) std::fill(pad.buttons.begin(), pad.buttons.end(), 0);
    }

    FakePads fake;
};

TEST_F(PadGrabberTest, TheButtonCountsWhenTheNextUpdateBringsNoNewPress) {
    JoyButtonGrabber* grabber = new JoyButtonGrabber;
    grabber->Go(done);
    Step();
    EXPECT_FALSE(grabber->mWaitRelease);
    Press(0, 3);
    Step();
    EXPECT_EQ(grabber->mButton, 3);
    EXPECT_TRUE(grabber->mWaitRelease);
    EXPECT_TRUE(results.empty());
    Step();
    EXPECT_EQ(results, std::vector<int>{3});
    EXPECT_TRUE(grabber->IsKilled());
}

TEST_F(PadGrabberTest, ThePressThatOpensTheGrabberIsNotTaken) {
    Press(1, 6);
    JoyButtonGrabber* grabber = new JoyButtonGrabber;
    grabber->Go(done);
    Step();
    EXPECT_TRUE(grabber->mWaitRelease);
    EXPECT_EQ(grabber->mButton, -1);
    // Still held: no new press, so the waiting ends with nothing seen.
    Step();
    EXPECT_FALSE(grabber->mWaitRelease);
    Step();
    EXPECT_TRUE(results.empty());
}

TEST_F(PadGrabberTest, WithTwoPadsPressingInOneUpdateTheLaterPadWins) {
    JoyButtonGrabber* grabber = new JoyButtonGrabber;
    grabber->Go(done);
    Step();
    Press(0, 2);
    Press(1, 9);
    Press(0, 4);
    Step();
    EXPECT_EQ(grabber->mButton, 9);
    Step();
    EXPECT_EQ(results, std::vector<int>{9});
}

TEST_F(PadGrabberTest, AFurtherPressWhileWaitingKeepsTheFirstButton) {
    JoyButtonGrabber* grabber = new JoyButtonGrabber;
    grabber->Go(done);
    Step();
    Press(0, 5);
    Step();
    Press(0, 7);
    Step();
    EXPECT_TRUE(results.empty());
    Step();
    EXPECT_EQ(results, std::vector<int>{5});
}

TEST_F(PadGrabberTest, APadNothingElsePollsIsStillHeard) {
    fake.pads.resize(3);
    JoyButtonGrabber* grabber = new JoyButtonGrabber;
    grabber->Go(done);
    Step();
    Step();
    Press(2, 4);
    Step();
    Step();
    EXPECT_EQ(results, std::vector<int>{4});
}

TEST_F(PadGrabberTest, PadButtonZeroCallsBack) {
    JoyButtonGrabber* grabber = new JoyButtonGrabber;
    grabber->Go(done);
    Step();
    Press(1, 0);
    Step();
    Step();
    EXPECT_EQ(results, std::vector<int>{0});
    EXPECT_TRUE(grabber->IsKilled());
}

TEST_F(PadGrabberTest, WithoutPadsTheWaitingEndsAtOnceAndOnlyATouchEndsTheGrab) {
    fake.pads.clear();
    JoyButtonGrabber* grabber = new JoyButtonGrabber;
    grabber->Go(done);
    Step();
    EXPECT_FALSE(grabber->mWaitRelease);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_TRUE(results.empty());
    Touch(1, 1);
    EXPECT_EQ(results, std::vector<int>{513});
}

TEST_F(PadGrabberTest, OnATouchDeviceTheGrabEndsAtOnceWithACancel) {
    Graphics_Core::gFakeDevice = 1;
    ASSERT_TRUE(app.IsTouchDevice());
    JoyButtonGrabber* grabber = new JoyButtonGrabber;
    grabber->Go(done);
    EXPECT_EQ(results, std::vector<int>{-1});
    EXPECT_TRUE(grabber->IsKilled());
}

}  // namespace
