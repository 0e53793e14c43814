// Deferred calls and the step processor against a fake clock.

#include "engine/app/kesp_delayed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/app_core/app_test_support.h"

namespace {

// Runs delayed calls and step processors inside a TestApp whose clock the tests move by hand, so
// the exact update in which something happens can be checked. Calling mUpdateList.Update()
// advances delayed calls without drawing, Pass() runs the whole loop once, and ThrottleUpdate()
// and ThrottleDraw() run its halves apart. The step processors share one counter that is not part
// of the application, so each test starts it again from zero.
class Deferred : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        mApp = std::make_unique<TestApp>();
        mApp->mUpdateRate = 50.0f;
        mApp->mLoaded = true;
        mApp->RecoverTime();
        // The counter outlives a test's application. Left as the last test had it, it would shift
        // the updates at which steps run, such as the 5, 10 and 15 expected below.
        StepProcessorSlowly() = 0;
    }
    void TearDown() override {
        mApp.reset();
        AppTest::TearDown();
    }
    // One pass of the loop with one update due.
    void Pass() {
        // 20 ms is one update at the 50 a second set in SetUp. A change to either number needs the
        // other changed too.
        mPlatform.mNow += 20;
        mApp->Throttle();
    }
    bool Listed(Object* object) { return mApp->mUpdateList.Find(object) != -1; }

    std::unique_ptr<TestApp> mApp;
};

void Count(void* counter) { ++*static_cast<int*>(counter); }

TEST_F(Deferred, RunAfterUpdatesCallsInTheNthUpdate) {
    // Counts below 1 act as 1: for -2 the inner loop is skipped and the first update must call.
    // For 3, updates 1 and 2 must leave calls at 0 and the third makes it 1.
    for (int n : {-2, 0, 1, 2, 3, 7}) {
        int calls = 0;
        DelayedEXE* exe = RunAfterUpdates(n, Count, &calls);
        ASSERT_NE(exe, nullptr);
        EXPECT_TRUE(Listed(exe));
        const int due = n < 1 ? 1 : n;
        for (int update = 1; update < due; ++update) {
            mApp->mUpdateList.Update();
            EXPECT_EQ(calls, 0) << "n " << n << " update " << update;
        }
        mApp->mUpdateList.Update();
        EXPECT_EQ(calls, 1) << "n " << n;
        EXPECT_TRUE(exe->IsKilled());
        // Its manager destroys it a few updates later; it never calls again.
        for (int i = 0; i < 4; ++i) mApp->mUpdateList.Update();
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(Listed(exe));
    }
}

TEST_F(Deferred, AHookIsCalledLikeAFunction) {
    std::string log;
    RunAfterUpdates(2, [&log] { log += "a"; });
    RunAfterUpdates(1, [&log] { log += "b"; });
    // An empty function is accepted and passed over; calling it would throw std::bad_function_call
    // out of the update.
    RunAfterUpdates(1, std::function<void()>());
    mApp->mUpdateList.Update();
    // The countdown decides, not the order of the requests: "b" was asked for second but is due
    // one update earlier.
    EXPECT_EQ(log, "b");
    mApp->mUpdateList.Update();
    EXPECT_EQ(log, "ba");
}

TEST_F(Deferred, RunAfterNextDrawWaitsForTheFirstDrawnFrame) {
    int calls = 0;
    std::string order;
    RunAfterNextDraw(Count, &calls);
    RunAfterNextDraw([&order, this] { order += "hook@" + std::to_string(mApp->mDrawCount); });
    // Updates alone draw nothing, so however many run, both calls keep waiting.
    for (int i = 0; i < 5; ++i) mApp->mUpdateList.Update();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(order, "");
    // The first pass updates, then draws; the call comes in the next update.
    Pass();
    EXPECT_EQ(mApp->mDrawCount, 1);
    EXPECT_EQ(calls, 0);
    Pass();
    EXPECT_EQ(calls, 1);
    // The hook sees a draw count of 1, not 2, because the second pass updates before it draws its
    // own frame.
    EXPECT_EQ(order, "hook@1");
}

class Subclassed : public DelayedEXE {
public:
    Subclassed(std::string* log) : DelayedEXE(1, false), mLog(log) {}
    // Overrides the call itself, so this object needs no callback. The log belongs to the test and
    // must outlive the object.
    void EXE() override { *mLog += "exe"; }
    std::string* mLog;
};

TEST_F(Deferred, EXEFollowsTheCallback) {
    std::string log;
    auto* exe = new DelayedEXE([](void* l) { *static_cast<std::string*>(l) += "callback,"; }, 1, false, &log);
    mApp->mUpdateList.Add(exe);
    mApp->mUpdateList.Add(new Subclassed(&log));
    mApp->mUpdateList.Update();
    // Both objects are due in the same update, so the text also shows that they ran in the order
    // they were added.
    EXPECT_EQ(log, "callback,exe");
}

TEST_F(Deferred, NothingFiresWhileQuitting) {
    int calls = 0;
    DelayedEXE* exe = RunAfterUpdates(1, Count, &calls);
    mApp->Quit();
    // Update is called directly, so the result doesn't depend on whether the application still
    // runs its list after Quit. The countdown staying at 1 shows that quitting stops the counting
    // as well as the call.
    exe->Update();
    exe->Update();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(exe->mFired);
    EXPECT_EQ(exe->mCountdown, 1);
}

TEST_F(Deferred, WithoutAnApplicationNothingIsMade) {
    mApp.reset();
    int calls = 0;
    EXPECT_EQ(RunAfterUpdates(1, Count, &calls), nullptr);
    EXPECT_EQ(RunAfterNextDraw([] {}), nullptr);
}

// ---- StepProcessor ----

TEST_F(Deferred, AProcessorWithoutStepsFinishesAtItsFirstEligibleUpdate) {
    auto* job = new StepProcessor;
    CPU* then = new CPU;
    job->mThenAdd = then;
    std::vector<int> doneAt;
    job->mOnDone = [&doneAt, this](CPU* cpu) { doneAt.push_back(mApp->mUpdateCount); };
    mApp->AddCPU(job);
    // Five updates (the shared counter) and a drawn frame are needed.
    for (int i = 0; i < 4; ++i) Pass();
    EXPECT_TRUE(doneAt.empty());
    // The field holds 999999999 until the first draw, so a smaller value proves that the processor
    // was drawn and only the counter still holds it back.
    EXPECT_LT(job->mLastDrawUpdate, 999999999);
    Pass();
    ASSERT_EQ(doneAt.size(), 1u);
    EXPECT_EQ(doneAt[0], 5);
    EXPECT_TRUE(job->IsKilled());
    // The follow-up object is handed over, not shared: the application becomes its parent and the
    // finished processor lets go of its pointer.
    EXPECT_EQ(job->mThenAdd, nullptr);
    EXPECT_EQ(then->mParent, mApp.get());
}

TEST_F(Deferred, NoStepBeforeTheProcessorIsDrawn) {
    auto* job = new StepProcessor;
    job->mSteps.Add(String("one"));
    int steps = 0;
    job->mOnStep = [&steps](CPU*) { ++steps; };
    mApp->AddCPU(job);
    // Updates without drawing: the update list and tree only.
    for (int i = 0; i < 20; ++i) mApp->ThrottleUpdate();
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(job->mLastDrawUpdate, 999999999);
    mApp->ThrottleDraw();
    // Any five updates in a row hold exactly one fifth call of the counter, so one step runs
    // wherever the count stood after the 20 undrawn updates.
    for (int i = 0; i < 5; ++i) mApp->ThrottleUpdate();
    EXPECT_EQ(steps, 1);
    EXPECT_FLOAT_EQ(job->mProgress, 1.0f);
}

TEST_F(Deferred, StepsRunEveryFifthUpdateAndMayAppendSteps) {
    auto* job = new StepProcessor;
    job->mSteps.Add(String("a"));
    job->mSteps.Add(String("b"));
    std::vector<std::string> seen;
    std::vector<int> at;
    std::vector<float> progress;
    job->mOnStep = [&, this](CPU* cpu) {
        auto* p = static_cast<StepProcessor*>(cpu);
        seen.push_back(p->mSteps.mData[p->mStep].c());
        at.push_back(mApp->mUpdateCount);
        // Appending during the first step raises the total from 2 to 3 before progress is worked
        // out, so the first value is 1/3 and not 1/2.
        if (seen.size() == 1) p->mSteps.Add(String("c"));
    };
    bool done = false;
    job->mOnDone = [&done](CPU*) { done = true; };
    mApp->AddCPU(job);
    for (int i = 0; i < 40 && !done; ++i) {
        Pass();
        // Progress is read once for each new step. In the finishing pass both sizes are already 3,
        // so job isn't touched after it has ended.
        if (!seen.empty() && progress.size() < seen.size()) progress.push_back(job->mProgress);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(at, (std::vector<int>{5, 10, 15}));
    EXPECT_EQ(progress, (std::vector<float>{1.0f / 3.0f, 2.0f / 3.0f, 1.0f}));
    EXPECT_TRUE(done);
    // The end takes a turn of its own: the last step runs at update 15 and done comes five updates
    // later.
    EXPECT_EQ(mApp->mUpdateCount, 20);
}

TEST_F(Deferred, TheSlowCounterIsSharedByEveryProcessor) {
    auto* first = new StepProcessor;
    auto* second = new StepProcessor;
    int a = 0, b = 0;
    // Ten steps each, so neither processor can run out even if it got all ten turns. Only the sum
    // is checked; how the turns are split is left open.
    for (int i = 0; i < 10; ++i) {
        first->mSteps.Add(String("x"));
        second->mSteps.Add(String("y"));
    }
    first->mOnStep = [&a](CPU*) { ++a; };
    second->mOnStep = [&b](CPU*) { ++b; };
    mApp->AddCPU(first);
    mApp->AddCPU(second);
    for (int i = 0; i < 25; ++i) Pass();
    // 50 calls of the counter: ten fifth calls between the two.
    EXPECT_EQ(a + b, 10);
    EXPECT_EQ(StepProcessorSlowly(), 50);
}

class Recording : public StepProcessor {
public:
    // Takes the step's text directly, with mOnStep left unset.
    void Process(String step) override { mSeen.push_back(step.c()); }
    std::vector<std::string> mSeen;
};

TEST_F(Deferred, ProcessGetsEachStepWithoutAStepFunction) {
    auto* job = new Recording;
    job->mSteps.Add(String("first"));
    job->mSteps.Add(String("second"));
    mApp->AddCPU(job);
    for (int i = 0; i < 15; ++i) Pass();
    EXPECT_EQ(job->mSeen, (std::vector<std::string>{"first", "second"}));
}

TEST_F(Deferred, ALongStepIsNotCaughtUpAfterwards) {
    auto* job = new StepProcessor;
    job->mSteps.Add(String("slow"));
    // The step itself moves the clock on by 3 s, as a slow load would.
    job->mOnStep = [this](CPU*) { mPlatform.mNow += 3000; };
    mApp->AddCPU(job);
    for (int i = 0; i < 4; ++i) Pass();
    const int before = mApp->mUpdates;
    Pass();
    EXPECT_EQ(mApp->mUpdates, before + 1);
    // 3 s at 50 a second would be 150 updates; only the pass's own follow.
    Pass();
    Pass();
    // Three passes since the count was taken should give 3 updates; the limit of 4 leaves one to
    // spare.
    EXPECT_LE(mApp->mUpdates, before + 4);
}

}  // namespace
