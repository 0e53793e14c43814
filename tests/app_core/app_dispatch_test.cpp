// Platform messages to the CPU tree: touches, keys, focus and the window.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "tests/app_core/app_test_support.h"

namespace {

// Checks how queued platform messages become calls on the CPU tree. Tests post messages to the OS
// queue, drain it through the app, and compare the log in which a probe records the calls it got,
// so the expected strings fix both which calls arrive and their order. Texts meant for the app
// itself are noted by the app. Touch ids are kept in the global gCurrentTouchIDs, while positions,
// counts and focus live in the app.
class Probe : public CPU {
public:
    void TouchStart(int px, int py) override { mLog += "start " + std::to_string(px) + "," + std::to_string(py) + ";"; }
    void TouchEnd(int px, int py) override { mLog += "end " + std::to_string(px) + "," + std::to_string(py) + ";"; }
    // The position is left out of the log, so tests that care where a move went read the app's
    // mTouchPos.
    void TouchMove(int px, int py) override { mLog += "move;"; }
    void Back() override { mLog += "back;"; }
    void KeyDown(int key) override { mLog += "key " + std::to_string(key) + ";"; }
    void Enter() override { mLog += "enter;"; }
    void Leave() override { mLog += "leave;"; }
    void Multitasking(bool foreground) override { mLog += foreground ? "F;" : "B;"; }
    std::string mLog;
};

class NoteApp : public TestApp {
public:
    void DroppedFile(String file) override { mNotes += std::string("dropped[") + file.c() + "];"; }
    void SystemNotify(String text) override { mNotes += std::string("notice[") + text.c() + "];"; }
    std::string mNotes;
};

class AppDispatch : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        mApp = std::make_unique<NoteApp>();
        // A fixed page of 800 by 600 lets the tests give their rectangles and touches as plain
        // page positions.
        mApp->mGraphics.mPageSize = {800, 600};
        mApp->Resize(0, 0, 800, 600);
    }
    void TearDown() override {
        mApp.reset();
        AppTest::TearDown();
    }
    // A child at the rectangle, initialised like one that has been updated.
    Probe* AddProbe(float px, float py, float pw, float ph) {
        // Tests that leave the probe in the tree do not delete it; one that takes it out with
        // RemoveCPU deletes it itself.
        auto* probe = new Probe;
        probe->Resize(px, py, pw, ph);
        mApp->AddCPU(probe);
        return probe;
    }
    // The fields mean different things by type: a key code or the new focus state travels in px,
    // and the keyboard's height in px too.
    void Post(int type, int id, int px, int py, int z, void* data = nullptr) {
        OS_Core::PushOSMessageNoThread(type, id, px, py, z, data);
    }
    void Drain() { mApp->System_Process(); }

    std::unique_ptr<NoteApp> mApp;
};

TEST_F(AppDispatch, APressWhileTheKeyboardShiftsTheFrameReachesTheCPUDrawnThere) {
    Probe* probe = AddProbe(0, 400, 800, 100);
    mApp->mVisibilityScroll = -120.0f;
    Post(OS_Core::kMsgTouchStart, 1, 100, 300, -1);
    Drain();
    // The frame is shifted up by 120, so a press at 300 is at 420 on the page, and 420 - 400 is 20
    // inside the probe. The app's own positions stay in page terms.
    EXPECT_EQ(probe->mLog, "enter;start 100,20;");
    EXPECT_EQ(mApp->mTouchPos.y, 420);
    EXPECT_EQ(mApp->mTouchStartPos.y, 420);
    EXPECT_EQ(mApp->mTouchesDown, 1);
    EXPECT_EQ(mApp->mHoverCPU, probe);
}

TEST_F(AppDispatch, PointerPositionsLoseHalfTheLetterbox) {
    Probe* probe = AddProbe(0, 0, 800, 600);
    // Odd sizes show the rounding: the halves are whole numbers, 20 and 10. The press at 20,10
    // becomes 0,0 and the move to 21,12 becomes 1,2.
    mApp->mGraphics.mLetterbox = KespPoint(41.0f, 21.0f);
    Post(OS_Core::kMsgTouchStart, 1, 20, 10, -1);
    Post(OS_Core::kMsgTouchMove, 1, 21, 12, -1);
    Drain();
    EXPECT_EQ(probe->mLog, "enter;start 0,0;move;");
    EXPECT_EQ(mApp->mTouchPos.x, 1);
    EXPECT_EQ(mApp->mTouchPos.y, 2);
    EXPECT_EQ(mApp->mPrevTouchPos.x, 0);
}

TEST_F(AppDispatch, TouchIdSlotsAreFreedAndReused) {
    Post(OS_Core::kMsgTouchStart, 1, 10, 10, -1);
    Post(OS_Core::kMsgTouchStart, 2, 20, 20, -1);
    Post(OS_Core::kMsgTouchEnd, 1, 10, 10, -1);
    Drain();
    // The released id leaves a free marker in its slot rather than shrinking the list, so id 2
    // keeps its index.
    ASSERT_EQ(gCurrentTouchIDs.mSize, 2);
    EXPECT_EQ(gCurrentTouchIDs[0], App::kFreeTouchSlot);
    EXPECT_EQ(gCurrentTouchIDs[1], 2);
    EXPECT_EQ(mApp->mTouchesDown, 1);
    Post(OS_Core::kMsgTouchStart, 3, 30, 30, -1);
    Drain();
    // The third press takes the freed slot 0, so the list does not grow.
    EXPECT_EQ(gCurrentTouchIDs.mSize, 2);
    EXPECT_EQ(gCurrentTouchIDs[0], 3);
    // A release whose id was never registered is still delivered.
    Post(OS_Core::kMsgTouchEnd, 77, 30, 30, -1);
    Drain();
    // Two touches were down, and the unknown release still lowers the count to 1, though it frees
    // no slot.
    EXPECT_EQ(mApp->mTouchesDown, 1);
    EXPECT_EQ(gCurrentTouchIDs[0], 3);
}

TEST_F(AppDispatch, MouseButtonsAreBookedByButton) {
    struct Case {
        // The z of a touch message names the button: -1 is the left one, 1 the right and 0 the
        // middle.
        int z;
        uint16_t bit;
    };
    for (const Case& c : {Case{-1, 0x1}, Case{0, 0x4}, Case{1, 0x2}}) {
        Post(OS_Core::kMsgTouchStart, 0, 5, 5, c.z);
        Drain();
        EXPECT_EQ(mApp->mMouseButtons, c.bit) << c.z;
        EXPECT_EQ(mApp->mTouchButton, c.z);
        Post(OS_Core::kMsgTouchEnd, 0, 5, 5, c.z);
        Drain();
        EXPECT_EQ(mApp->mMouseButtons, 0) << c.z;
    }
}

TEST_F(AppDispatch, MouseClicksBetweenTwoUpdatesReachTheInputKeys) {
    // One update: the button messages drained before it ("d" press, "u"
    // release), and whether Input then reads the button down.
    struct Step {
        const char* events;
        bool expected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // A press and release inside one update must still read as down once, or a quick click would
    // be lost. A release and press while held must read as up once, so that the second press is
    // seen as new; in "udu" that press then shows in the update after.
    const Case cases[] = {
        {"click inside one update", {{"du", true}, {"", false}, {"", false}}},
        {"two clicks in two updates", {{"du", true}, {"", false}, {"du", true}, {"", false}}},
        {"hold and release", {{"d", true}, {"", true}, {"u", false}, {"", false}}},
        {"release and press again while held", {{"d", true}, {"ud", false}, {"", true}, {"u", false}}},
        {"second click while held", {{"d", true}, {"udu", false}, {"", true}, {"", false}}},
    };
    struct Button {
        int z;
        int key;
    };
    for (const Button b :
         {Button{-1, Input::kMouseLeft}, Button{1, Input::kMouseRight}, Button{0, Input::kMouseMiddle}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", button " << b.z);
            // Idle updates flush what the case before may have left, which the assertion below
            // confirms.
            for (int i = 0; i < 3; ++i) mApp->mInput.Update();
            ASSERT_EQ(mApp->mInput.CurrentKeys()[b.key], 0);
            for (size_t i = 0; i < c.steps.size(); ++i) {
                for (const char* e = c.steps[i].events; *e; ++e)
                    Post(*e == 'd' ? OS_Core::kMsgTouchStart : OS_Core::kMsgTouchEnd, 0, 5, 5, b.z);
                // Messages are drained before Input updates, the order in which a click has to be
                // carried over to the key state.
                Drain();
                mApp->mInput.Update();
                const unsigned char* keys = mApp->mInput.CurrentKeys();
                EXPECT_EQ(keys[b.key] != 0, c.steps[i].expected) << "update " << i;
                // The other buttons stay up.
                for (int other : {Input::kMouseLeft, Input::kMouseRight, Input::kMouseMiddle}) {
                    if (other != b.key) {
                        EXPECT_EQ(keys[other], 0) << other;
                    }
                }
            }
        }
    }
}

TEST_F(AppDispatch, ForceTouchEndWithIgnoreDropsTheRealRelease) {
    Probe* probe = AddProbe(0, 0, 800, 600);
    Post(OS_Core::kMsgTouchStart, 5, 40, 50, -1);
    Drain();
    // Drops the enter and the start, so that the log shows the forced end alone.
    probe->mLog.clear();
    // Given no point, the end is sent where the touch was pressed. The argument arms
    // gIgnoreNextTouchEnd for the release the platform has yet to report.
    mApp->ForceTouchEnd(true);
    EXPECT_EQ(probe->mLog, "end 40,50;");
    EXPECT_EQ(mApp->mTouchesDown, 0);
    EXPECT_EQ(gCurrentTouchIDs[0], App::kFreeTouchSlot);
    Post(OS_Core::kMsgTouchEnd, 5, 40, 50, -1);
    Drain();
    EXPECT_EQ(probe->mLog, "end 40,50;");
    // The flag is spent on one release, so later touches end normally.
    EXPECT_FALSE(gIgnoreNextTouchEnd);
    // Nothing is down any more: a further force does nothing.
    mApp->ForceTouchEnd(false, KespPoint(1, 2));
    EXPECT_EQ(probe->mLog, "end 40,50;");
}

TEST_F(AppDispatch, ForceTouchEndWithoutARegisteredTouchSendsOneEndWithIdMinusOne) {
    Probe* probe = AddProbe(0, 0, 800, 600);
    // Counts two touches without registering an id, which leaves no id to end them by.
    mApp->mTouchesDown = 2;
    mApp->ForceTouchEnd(false, KespPoint(70.9f, 80.2f));
    // One end stands for both touches, and the point is cut to whole numbers, 70.9 to 70. The
    // enter shows because the pointer had not been over the probe before.
    EXPECT_EQ(probe->mLog, "enter;end 70,80;");
    EXPECT_EQ(mApp->mTouchID, -1);
    EXPECT_EQ(mApp->mTouchesDown, 0);
    EXPECT_EQ(mApp->mTouchStartPos.x, 70);
}

TEST_F(AppDispatch, ForceTouchStartUsesTheLastPositionForNoPoint) {
    Probe* probe = AddProbe(0, 0, 800, 600);
    mApp->mTouchPos = IPoint(12, 34);
    mApp->ForceTouchStart();
    EXPECT_EQ(probe->mLog, "enter;start 12,34;");
    // A forced start is delivered without taking a touch slot.
    EXPECT_EQ(gCurrentTouchIDs.mSize, 0);
}

TEST_F(AppDispatch, RefreshTouchesOnlyInADrainWithoutPointerMessages) {
    AddProbe(0, 0, 800, 600);
    Post(OS_Core::kMsgTouchMove, 0, 15, 25, -1);
    Post(OS_Core::kMsgRefreshTouches, 0, 0, 0, 0);
    Drain();
    // The real move in the same drain already brought the position up to date, so the refresh is
    // skipped.
    EXPECT_EQ(mApp->mLog, "");
    mApp->RefreshTouches();
    Drain();
    // Alone in its drain the refresh takes effect, using the position left by the earlier move.
    EXPECT_EQ(mApp->mLog, "move 15,25;");
}

TEST_F(AppDispatch, TheBackButtonIsBlockedWhileAnotherCPUHasTheKeyboard) {
    Probe* back = AddProbe(0, 0, 10, 10);
    Probe* other = AddProbe(20, 0, 10, 10);
    mApp->mBackButtonCPUs.Add(back);
    struct Case {
        CPU* focus;
        const char* log;
    };
    // The button is blocked when the focus is on some other CPU; no focus, or focus on the
    // registered CPU itself, lets it through.
    for (const Case& c : {Case{other, ""}, Case{back, "back;"}, Case{nullptr, "back;"}}) {
        back->mLog.clear();
        mApp->mKeyboardFocus = c.focus;
        Post(OS_Core::kMsgBack, 0, 0, 0, 0);
        Drain();
        EXPECT_EQ(back->mLog, c.log);
    }
}

TEST_F(AppDispatch, KeysGoToTheKeyboardFocus) {
    Probe* probe = AddProbe(0, 0, 10, 10);
    Post(OS_Core::kMsgKeyDown, 0, 13, 0, 0);
    Drain();
    // With no keyboard focus the key is not offered to the probe.
    EXPECT_EQ(probe->mLog, "");
    mApp->mKeyboardFocus = probe;
    Post(OS_Core::kMsgKeyDown, 0, 13, 0, 0);
    Drain();
    EXPECT_EQ(probe->mLog, "key 13;");
}

TEST_F(AppDispatch, LosingTheFocusGoesToTheBackgroundSavesAndAsksForAFrame) {
    Probe* probe = AddProbe(0, 0, 10, 10);
    mApp->LoadSettings();
    Post(OS_Core::kMsgFocus, 0, 0, 0, 0);
    Drain();
    EXPECT_TRUE(mApp->mInBackground);
    EXPECT_TRUE(mApp->mDrawPending);
    EXPECT_EQ(mApp->mMultitasking, "B");
    EXPECT_EQ(probe->mLog, "B;");
    // Losing the focus writes the settings at once, without waiting for a quit.
    EXPECT_TRUE(std::filesystem::exists(Real("sandbox://settings.txt")));
    EXPECT_TRUE(mApp->mTimingReset);
    // The same state again only resets the timing.
    Post(OS_Core::kMsgFocus, 0, 0, 0, 0);
    Post(OS_Core::kMsgFocus, 0, 1, 0, 0);
    Drain();
    // One B, not two: the repeated loss does not notify the tree again.
    EXPECT_EQ(mApp->mMultitasking, "BF");
    EXPECT_FALSE(mApp->mInBackground);
}

TEST_F(AppDispatch, TextsOfDroppedFilesAndNoticesAreHandedOverAlsoWhenMissing) {
    // Seven characters and the terminator fill the eight bytes exactly. The buffer goes along with
    // the message, and the test does not delete it.
    char* file = new char[8];
    std::strcpy(file, "a.level");
    Post(OS_Core::kMsgDroppedFile, 0, 0, 0, 0, file);
    Post(OS_Core::kMsgDroppedFile, 0, 0, 0, 0, nullptr);
    Post(OS_Core::kMsgSystemNotify, 0, 0, 0, 0, nullptr);
    Drain();
    // A null text arrives as an empty string, so the handlers are still called.
    EXPECT_EQ(mApp->mNotes, "dropped[a.level];dropped[];notice[];");
}

TEST_F(AppDispatch, UnknownCodesAreIgnored) {
    Probe* probe = AddProbe(0, 0, 800, 600);
    // Codes inside and outside the usual range, a negative one included, must leave the touches as
    // they were.
    for (int type : {0, 5, 9, 20, -3, 1000}) Post(type, 1, 5, 5, -1);
    Drain();
    EXPECT_EQ(probe->mLog, "");
    EXPECT_EQ(mApp->mTouchesDown, 0);
}

TEST_F(AppDispatch, TheOnScreenKeyboardScrollsTheFocusedFieldIntoView) {
    const float page = 600.0f;
    Probe* field = AddProbe(0, page - 150, 100, 100);
    mApp->FocusKeyboard(field);
    EXPECT_EQ(mApp->mKeyboardFocus, field);
    // The field ends at 450 + 100 = 550, and 10 more are kept as a margin, giving 560.
    EXPECT_EQ(mApp->mKeyboardFieldBottom, page - 50 + 10);
    EXPECT_EQ(mApp->mVisibilityScroll, 0.0f);
    Post(OS_Core::kMsgKeyboard, 0, 200, 0, 0);
    Drain();
    // A keyboard of 200 leaves 400 of the page visible, so the frame moves by 400 - 560 = -160.
    // Height 0 means the keyboard is gone and brings the frame back.
    EXPECT_EQ(mApp->mVisibilityScroll, page - 200 - (page - 40));
    EXPECT_TRUE(mApp->mKeyboardChanged);
    Post(OS_Core::kMsgKeyboard, 0, 0, 0, 0);
    Drain();
    EXPECT_EQ(mApp->mVisibilityScroll, 0.0f);
}

TEST_F(AppDispatch, WindowMessagesResetTheTiming) {
    struct Case {
        int type;
        int id;
        bool reset;
    };
    for (const Case& c : {Case{OS_Core::kMsgWindowMoved, 0, true}, Case{OS_Core::kMsgWindowMoved, 1, false},
                          Case{OS_Core::kMsgScreenshot, 0, true}}) {
        mPlatform.mNow += 500;
        // Cleared by hand, so that a true below comes from this message and not from the case
        // before.
        mApp->mTimingReset = false;
        Post(c.type, c.id, 0, 0, 0);
        Drain();
        EXPECT_EQ(mApp->mTimingReset, c.reset) << c.type << " " << c.id;
    }
}

TEST_F(AppDispatch, TouchIdBindingsDecideTheTarget) {
    Probe* a = AddProbe(0, 0, 100, 100);
    Probe* b = AddProbe(200, 0, 100, 100);
    mApp->FocusTouchesByID(7, b);
    EXPECT_EQ(mApp->GetFocusTouches(7), b);
    Post(OS_Core::kMsgTouchStart, 7, 50, 50, -1);
    Drain();
    EXPECT_EQ(a->mLog, "");
    // The touch at 50,50 lies over a, but the binding sends it to b, where it is at 50 - 200 =
    // -150. A bound CPU must therefore expect positions outside its own rectangle.
    EXPECT_EQ(b->mLog, "enter;start -150,50;");
    EXPECT_TRUE(mApp->IsCPUTouchFocused(b));
    mApp->UnfocusTouchesByCPU(b);
    EXPECT_FALSE(mApp->IsCPUTouchFocused(b));
    // Unbinding by CPU removes the entry itself, so the list does not keep stale ids.
    EXPECT_EQ(mApp->mTouchIDFocus.mCount, 0);
}

TEST_F(AppDispatch, IsolatedCPUsAloneAreHit) {
    Probe* a = AddProbe(0, 0, 100, 100);
    Probe* b = AddProbe(200, 0, 100, 100);
    mApp->IsolateCPU(b);
    // While b is isolated, a point over a falls through to the app.
    EXPECT_EQ(mApp->GetCPUAtPos(50, 50), mApp.get());
    EXPECT_EQ(mApp->GetCPUAtPos(250, 50), b);
    // The emptied list hits nothing until the next update deletes it.
    mApp->UnIsolateCPU(b);
    EXPECT_EQ(mApp->GetCPUAtPos(250, 50), mApp.get());
    // An update deletes the emptied list, after which both CPUs can be hit again.
    mApp->ThrottleUpdate();
    EXPECT_EQ(mApp->mIsolated, nullptr);
    EXPECT_EQ(mApp->GetCPUAtPos(250, 50), b);
    EXPECT_EQ(mApp->GetCPUAtPos(50, 50), a);
}

TEST_F(AppDispatch, ADestroyedCPUIsNeitherTheFPSCursorNorTheToolTip) {
    Probe* probe = AddProbe(0, 0, 100, 100);
    Probe* other = AddProbe(200, 0, 100, 100);
    mApp->mFPSCursor = probe;
    mApp->mToolTipCPU = probe;
    mApp->RemoveCPU(probe);
    delete probe;
    // Both pointers must be cleared as the CPU goes, or they would point to deleted memory.
    EXPECT_EQ(mApp->mFPSCursor, nullptr);
    EXPECT_EQ(mApp->mToolTipCPU, nullptr);
    // Other CPUs leave them alone.
    mApp->mFPSCursor = other;
    Probe* third = AddProbe(400, 0, 10, 10);
    mApp->RemoveCPU(third);
    delete third;
    EXPECT_EQ(mApp->mFPSCursor, other);
    mApp->mFPSCursor = nullptr;
}

TEST_F(AppDispatch, PostTouchQueuesACompleteTap) {
    Probe* probe = AddProbe(0, 0, 800, 600);
    mApp->System_PostTouch(9, 8);
    Drain();
    // One call queues a move, a press and a release. The move comes first, so the enter is sent
    // before the press.
    EXPECT_EQ(probe->mLog, "enter;move;start 9,8;end 9,8;");
}

}  // namespace
