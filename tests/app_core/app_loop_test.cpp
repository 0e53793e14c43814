// The frame loop's timing rules, run against a fake clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/os_core_threads.h"
#include "tests/app_core/app_test_support.h"

namespace {

// Checks how many updates, draws, sleeps and event pumps the frame loop makes for a given stretch
// of time. The clock is the platform's mNow, which moves when a test adds to it or when a pass
// sleeps, so the counts are exact. A call to Throttle is one pass, and it runs the updates due
// since mBaseTick. At the fixture's rate of 50 a second an update is due every 20 ms.
class AppLoop : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        mApp = std::make_unique<TestApp>();
        mApp->mUpdateRate = 50.0f;
        mApp->mLoaded = true;
        // Comes last, so that the time base starts at the clock's present value and no updates are
        // due yet.
        mApp->RecoverTime();
    }
    void TearDown() override {
        mApp.reset();
        AppTest::TearDown();
    }

    std::unique_ptr<TestApp> mApp;
};

TEST_F(AppLoop, OneSecondAtFiftyASecondRunsFiftyUpdates) {
    // Nothing but the passes' own 1 ms sleeps moves the clock here, so a second takes many passes,
    // and 1000 / 20 gives the 50 updates.
    const uint32_t start = mPlatform.mNow;
    while (mPlatform.mNow - start <= 1000u) mApp->Throttle();
    EXPECT_EQ(mApp->mUpdates, 50);
    EXPECT_EQ(mApp->mUpdatesDue, 50.0f);
    // One frame per pass that ran an update.
    EXPECT_EQ(mApp->mDrawCount, 50);
    EXPECT_EQ(mApp->mDraws, 50);
}

TEST_F(AppLoop, AStallRunsAQuarterSecondOfUpdatesThenResetsAndDrawsOnce) {
    mPlatform.mNow += 2000;
    mApp->Throttle();
    // A quarter of a second is worth 12.5 updates, so the 13th is the one that goes past it. The
    // rest of the two seconds is given up rather than caught up.
    EXPECT_EQ(mApp->mUpdates, 13);
    EXPECT_TRUE(mApp->mTimingReset);
    EXPECT_EQ(mApp->mBaseTick, mPlatform.mNow - 1);  // the pass's closing 1 ms sleep came after the reset
    EXPECT_EQ(mApp->mUpdatesDone, 0);
    EXPECT_EQ(mApp->mDrawCount, 1);
    // The next pass starts from the new base rather than catching up.
    mApp->Throttle();
    EXPECT_EQ(mApp->mUpdates, 13);
}

TEST_F(AppLoop, WhileLoadingEachDrawnFrameIsFollowedByFiveSkippedDraws) {
    mApp->mLoaded = false;
    std::string pattern;
    for (int pass = 0; pass < 13; ++pass) {
        mPlatform.mNow += 20;  // one update due per pass
        const int before = mApp->mDrawCount;
        mApp->Throttle();
        pattern += mApp->mDrawCount > before ? 'D' : '.';
    }
    EXPECT_EQ(mApp->mUpdates, 13);
    // The cycle is six passes long, so 13 passes draw at 0, 6 and 12, while updates go on in each.
    EXPECT_EQ(pattern, "D.....D.....D");
}

TEST_F(AppLoop, APassWithoutAnUpdateDrawsNothing) {
    mApp->Throttle();
    EXPECT_EQ(mApp->mUpdates, 0);
    EXPECT_EQ(mApp->mDrawCount, 0);
    EXPECT_EQ(mPlatform.mSleeps, 1);
}

TEST_F(AppLoop, TheFrameRateFollowsTheLengthOfThePass) {
    struct Case {
        uint32_t updateMs;
        int fps;
    };
    for (const Case& c : {Case{10, 60}, Case{16, 60}, Case{17, 58}, Case{25, 40}, Case{0, 7}}) {
        // A value no timed case gives, so the last case can show that a pass of 0 ms leaves the
        // rate alone instead of dividing by zero.
        mApp->mFPS = 7;
        // The update itself uses up the time. 1000 / 17 gives 58, so the closing sleep is not
        // counted, and 1000 / 10 = 100 is held at 60.
        mApp->mOnUpdate = [this, c] { mPlatform.mNow += c.updateMs; };
        mApp->RecoverTime();
        mPlatform.mNow += 20;
        mApp->Throttle();
        EXPECT_EQ(mApp->mFPS, c.fps) << c.updateMs;
    }
}

TEST_F(AppLoop, LoweringTheRateResetsTheTiming) {
    mApp->mUpdateRate = 200.0f;
    const uint32_t start = mPlatform.mNow;
    while (mPlatform.mNow - start <= 100u) mApp->Throttle();
    // At 200 a second an update takes 5 ms, so 100 ms gives 20.
    EXPECT_EQ(mApp->mUpdates, 20);
    // At the new rate the time passed is worth about 5 updates, yet 20 are done. Without a new
    // base the loop would stand still until the clock had caught up with them.
    mApp->mUpdateRate = 50.0f;
    mApp->Throttle();
    EXPECT_EQ(mApp->mBaseTick, mPlatform.mNow - 1);
    EXPECT_EQ(mApp->mUpdatesDone, 0);
    EXPECT_EQ(mApp->mUpdates, 20);
    // Then the new rate: 20 ms an update.
    const uint32_t rebased = mApp->mBaseTick;
    while (mPlatform.mNow - rebased <= 100u) mApp->Throttle();
    EXPECT_EQ(mApp->mUpdates, 25);
}

TEST_F(AppLoop, SeveralUpdatesPerStepAreNotCapped) {
    mApp->mUpdatesPerStep = 3;
    mPlatform.mNow += 2000;
    mApp->Throttle();
    // 100 updates are due and they run in threes, so 34 steps make 102. With more than one update
    // per step the quarter-second limit does not apply.
    EXPECT_EQ(mApp->mUpdates, 102);
    EXPECT_FALSE(mApp->mTimingReset);
    EXPECT_EQ(mApp->mDrawCount, 1);
}

TEST_F(AppLoop, AnUpdateThatRecoversTimeEndsThePass) {
    mApp->mOnUpdate = [this] {
        if (mApp->mUpdates == 3) mApp->RecoverTime();
    };
    // Enough for ten updates, so stopping at three is due to the new time base.
    mPlatform.mNow += 200;
    mApp->Throttle();
    EXPECT_EQ(mApp->mUpdates, 3);
    EXPECT_EQ(mApp->mDrawCount, 1);
}

TEST_F(AppLoop, UpdateOnlyModeRunsOneUpdateAPassWithoutDrawingOrSleeping) {
    mApp->mUpdateOnly = true;
    for (int i = 0; i < 1000; ++i) mApp->Throttle();
    EXPECT_EQ(mApp->mUpdates, 1000);
    EXPECT_EQ(mApp->mDrawCount, 0);
    EXPECT_EQ(mPlatform.mSleeps, 0);
    // The platform's events are read once a frame (20 ms), not per update.
    EXPECT_EQ(mPlatform.mPumps, 1);
    struct Step {
        uint32_t ms;
        int pumps;
    };
    // The steps add up to 20 ms at the second one, which pumps; 0 ms more does not, and 25 and 20
    // do. An update runs in each pass regardless.
    for (const Step& step : {Step{19, 1}, Step{1, 2}, Step{0, 2}, Step{25, 3}, Step{20, 4}}) {
        mPlatform.mNow += step.ms;
        mApp->Throttle();
        EXPECT_EQ(mPlatform.mPumps, step.pumps) << step.ms;
    }
    EXPECT_EQ(mApp->mUpdates, 1005);
    // Not before the assets are loaded.
    mApp->mLoaded = false;
    mApp->Throttle();
    // While assets are loading the mode is off, and the pass sleeps again.
    EXPECT_EQ(mPlatform.mSleeps, 1);
}

bool gBusy = false;
bool Busy() { return gBusy; }

TEST_F(AppLoop, BusyModeRunsUpdatesForThirtyMillisecondsThenDrawsOnce) {
    gBusy = true;
    mApp->mBusyCallback = Busy;
    mApp->mOnUpdate = [this] { mPlatform.mNow += 1; };
    mApp->Throttle();
    // Each update moves the clock by 1 ms, so the 30 ms allowed make 30 updates.
    EXPECT_EQ(mApp->mUpdates, 30);
    EXPECT_EQ(mApp->mDrawCount, 1);
    EXPECT_EQ(mPlatform.mSleeps, 0);
    // The busy stretch must not be caught up afterwards, so the base is reset.
    EXPECT_TRUE(mApp->mTimingReset);
    gBusy = false;
}

TEST_F(AppLoop, PausedInTheBackgroundOnlyMessagesAreHandledAndOnePendingFrameDrawn) {
    mApp->mInBackground = true;
    mApp->mDrawPending = true;
    mPlatform.mNow += 1000;
    mApp->Throttle();
    mApp->Throttle();
    EXPECT_EQ(mApp->mUpdates, 0);
    // Two passes, one frame: the first clears the pending flag.
    EXPECT_EQ(mApp->mDrawCount, 1);
    EXPECT_FALSE(mApp->mDrawPending);
    EXPECT_EQ(mPlatform.mPumps, 2);
    // A paused pass sleeps 20 ms, which makes 40 for the two.
    EXPECT_EQ(mPlatform.mNow, 100000u + 1000u + 40u);
    // Without the pause the loop runs as in the foreground.
    mApp->mPauseInBackground = false;
    mApp->Throttle();
    // The backlog of more than a second now meets the usual limit of 13 updates.
    EXPECT_EQ(mApp->mUpdates, 13);
}

TEST_F(AppLoop, AQuitStopsUpdatesAndDrawsButStillPumps) {
    mApp->Quit();
    // Ten updates' worth of time, none of which may run after the quit.
    mPlatform.mNow += 200;
    mApp->Throttle();
    EXPECT_EQ(mApp->mUpdates, 0);
    EXPECT_EQ(mApp->mDraws, 0);
    EXPECT_EQ(mPlatform.mPumps, 1);
}

TEST_F(AppLoop, TheBackgroundLoadIsNoticedAfterThePass) {
    mApp->mLoaded = false;
    const int startups = mApp->mStartups;
    // Called on the test's own thread, so the load is finished before the pass looks for it.
    LoadingBackgroundThread(nullptr);
    mApp->Throttle();
    EXPECT_TRUE(mApp->mLoaded);
    // The pass uses up this flag and sets mLoaded, so the startup runs once.
    EXPECT_FALSE(mApp->mBackgroundLoaded);
    EXPECT_EQ(mApp->mStartups, startups + 1);
}

class Sliced : public CPU {
public:
    Sliced() { mFeatures |= kCentered; }
    void UpdateTimeslice(float f) override { mSlices.push_back(f); }
    std::vector<float> mSlices;
};

TEST_F(AppLoop, TimeSliceCPUsGetTheUpdatesWorthOfTimeEveryFrame) {
    auto* cpu = new Sliced;
    mApp->AddCPU(cpu);
    ASSERT_EQ(mApp->mTimeSliceList.mCount, 1);
    mPlatform.mNow += 20;
    mApp->Throttle();
    EXPECT_EQ(mApp->mDrawCount, 1);
    // A pass without an update still draws while a time-slice CPU exists.
    mPlatform.mNow += 9;  // 10 ms after the first frame, with its 1 ms sleep
    mApp->Throttle();
    EXPECT_EQ(mApp->mUpdates, 1);
    EXPECT_EQ(mApp->mDrawCount, 2);
    ASSERT_EQ(cpu->mSlices.size(), 2u);
    EXPECT_EQ(cpu->mSlices[0], 0.0f);  // not drawn yet
    // 10 ms since the last frame is half of the 20 ms an update takes, so the slice is given in
    // updates, not in milliseconds.
    EXPECT_FLOAT_EQ(cpu->mSlices[1], 0.5f);
}

TEST_F(AppLoop, IsolatedCPUsAloneAreUpdatedUntilTheyLeave) {
    struct Counter : CPU {
        void Update() override { ++count; }
        int count = 0;
    };
    auto* a = new Counter;
    auto* b = new Counter;
    mApp->AddCPU(a);
    mApp->AddCPU(b);
    mApp->IsolateCPU(b);
    mPlatform.mNow += 60;
    mApp->Throttle();
    EXPECT_EQ(a->count, 0);
    EXPECT_EQ(b->count, 3);
    // The app's own updates stand still too while a CPU is isolated.
    EXPECT_EQ(mApp->mUpdates, 0);
    b->Kill();  // leaves the isolated list, which then goes away
    mPlatform.mNow += 20;
    mApp->Throttle();
    EXPECT_EQ(mApp->mIsolated, nullptr);
    mPlatform.mNow += 20;
    // The pass before deletes the emptied list; this one updates the normal tree again, which a
    // sees as its first update.
    mApp->Throttle();
    EXPECT_EQ(a->count, 1);
}

// Children marked kAboveOverlay are drawn once a frame, after the graphics
// overlay (the web menus' page); the others in the frame's walk before it.
std::vector<std::string> gDrawOrder;
void RecordOverlay(Graphics&) { gDrawOrder.push_back("overlay"); }

TEST_F(AppLoop, AboveOverlayChildrenDrawAfterTheOverlay) {
    struct Named : CPU {
        explicit Named(const char* n) : name(n) {}
        void Draw() override { gDrawOrder.push_back(name); }
        std::string name;
    };
    auto* below = new Named("below");
    auto* top = new Named("top");
    auto* last = new Named("last");
    auto* hidden = new Named("hidden");
    top->mFeatures |= CPU::kAboveOverlay;
    hidden->mFeatures |= CPU::kAboveOverlay;
    for (CPU* c :
         {static_cast<CPU*>(below), static_cast<CPU*>(top), static_cast<CPU*>(last), static_cast<CPU*>(hidden)})
        mApp->AddCPU(c);
    hidden->Hide(true);
    // The overlay hook is static and outlives the test, so it is put back, and before the
    // assertion that could leave the test early.
    void (*kept)(Graphics&) = Graphics::gOverlay;
    Graphics::gOverlay = RecordOverlay;
    gDrawOrder.clear();
    mPlatform.mNow += 20;
    mApp->Throttle();
    Graphics::gOverlay = kept;
    ASSERT_EQ(mApp->mDrawCount, 1);
    // "last" was added after "top" but is drawn before it, and the hidden child is left out even
    // though it has the flag.
    EXPECT_EQ(gDrawOrder, (std::vector<std::string>{"below", "last", "overlay", "top"}));
}

TEST_F(AppLoop, EveryPassTakesTheSameThrottleLock) {
    mApp->Throttle();
    // Counted after a first pass, so that a lock made on first use is already in the number.
    const int locks = OS_Core::gThreadLockList.mSize;
    for (int i = 0; i < 100; ++i) mApp->Throttle();
    EXPECT_EQ(OS_Core::gThreadLockList.mSize, locks);
    // ThrottleLock takes that lock too; on one thread it is recursive.
    ThrottleLock();
    mApp->Throttle();
    ThrottleUnlock();
    EXPECT_EQ(OS_Core::gThreadLockList.mSize, locks);
}

TEST_F(AppLoop, TickUpdatesCountsWholeSecondsAtTheRate) {
    mPlatform.mNow = 12999;
    // 12999 ms holds 12 whole seconds, and 12 * 50 is 600; the remaining 999 ms add nothing.
    EXPECT_EQ(mApp->TickUpdates(), 600);
}

}  // namespace
