/*
 * Follows CPUs from construction to destruction: how a parent initialises, updates and draws its
 * children, and how kills, timers, throttles and queued notices unfold over several updates.
 * AppUpdate is the clock, since the root's count is what FakeApp reports as the application's. A
 * child with the updated bit is initialised in its first update and not drawn before it, so many
 * tests run one update first and then clear the log. Results are read from the order of log lines
 * and from flags set by destructors.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/app_cpu/cpu_test_support.h"

namespace {

class CPUTree : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::make_unique<Probe>(&log, "app");
        app.mRoot = root.get();
    }
    void TearDown() override {
        // Probes still log and give up their focus while they are destroyed, so the root goes
        // while app and log are alive.
        root.reset();
        app.mRoot = nullptr;
    }

    // One application update: the root counts, then walks its children.
    void AppUpdate() { root->Core_Update(); }
    int Count() const { return root->mUpdateCount; }

    // The root owns the probe. A destroyed flag is a local of the test, and TearDown runs after
    // those locals are gone, so a test that passes one has to see the child destroyed before it
    // ends.
    Probe* Child(const char* name, bool* destroyed = nullptr) {
        Probe* p = new Probe(&log, name);
        p->mDestroyed = destroyed;
        root->AddCPU(p);
        return p;
    }
    bool Has(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    // Gives -1 both when the child is not in the list and when the list itself has been deleted.
    int Index(CPU* cpu) const { return root->mChildren ? root->mChildren->Find(cpu) : -1; }

    FakeApp app;
    std::vector<std::string> log;
    std::unique_ptr<Probe> root;
};

TEST_F(CPUTree, ConstructionStartsOnTheVisiblePage) {
    app.mLetterboxX = 10.7f;
    Probe cpu(nullptr, "c");
    EXPECT_EQ(cpu.x, 0.0f);
    // The letterbox offset 10.7 is cut to 10 before it is taken from the page width: 1000 - 10 =
    // 990.
    EXPECT_EQ(cpu.w, 990.0f);
    EXPECT_EQ(cpu.h, 600.0f);
    EXPECT_EQ(cpu.mFeatures, 7);
    EXPECT_EQ(cpu.mDragThreshold, 5);
    EXPECT_TRUE(cpu.mFocusTouchID);
    EXPECT_TRUE(cpu.mNotYetDrawn);
    EXPECT_EQ(cpu.mUpdateTarget, &cpu);
    EXPECT_EQ(cpu.mAccelerometerTarget, &cpu);
    EXPECT_FALSE(cpu.IsInitialized());
    EXPECT_STREQ(cpu.WhoAreYou(), "CPU");
}

TEST_F(CPUTree, WithoutAnApplicationTheRectangleStaysZeroAndNothingRuns) {
    app.mHasApp = false;
    Probe cpu(&log, "c");
    EXPECT_EQ(cpu.w, 0.0f);
    cpu.Size();
    EXPECT_EQ(cpu.w, 0.0f);
    cpu.Core_Update();
    cpu.Core_Draw();
    EXPECT_TRUE(log.empty());
}

TEST_F(CPUTree, SizeTruncatesTheMarginAndSizeWithExtentCentres) {
    app.mLetterboxX = 10.7f;
    Probe cpu(nullptr, "c");
    cpu.Resize(5, 5, 5, 5);
    cpu.Size();
    EXPECT_EQ(cpu.w, 990.0f);
    // Centring uses the offset uncut, unlike Size() above: (1000 - 10.7) / 2 - 50 = 444.65 for x,
    // and (600 - 0) / 2 - 25 = 275 for y.
    cpu.Size(100.0f, 50.0f);
    EXPECT_FLOAT_EQ(cpu.x, 444.65f);
    EXPECT_EQ(cpu.x, (1000.0f - 10.7f) * 0.5f - 50.0f);
    EXPECT_EQ(cpu.y, 275.0f);
    EXPECT_EQ(cpu.w, 100.0f);
    // The two corners may come in any order; the smaller x and y become the position and the
    // differences become the size.
    cpu.Resize(KespPoint(30, 40), KespPoint(10, 50));
    EXPECT_EQ(cpu, KespRect(10, 40, 20, 10));
}

// The walk is already at a's turn when a kills itself, so only the next walk finds it killed; that
// costs one update more than a kill by an earlier sibling. The two further updates are counted
// from the removal, not from the kill.
TEST_F(CPUTree, SelfKilledChildIsRemovedNextUpdateAndDestroyedTwoLater) {
    bool destroyed = false;
    Probe* a = Child("a", &destroyed);
    Probe* b = Child("b");
    AppUpdate();  // a and b initialised
    int n = 0;
    a->mOnUpdate = [&](Probe* self) {
        self->Kill();
        n = Count();
        self->mOnUpdate = nullptr;
    };
    log.clear();
    AppUpdate();                   // update N
    EXPECT_TRUE(Has("b:update"));  // a later sibling still updates
    EXPECT_EQ(Index(a), 0);        // not removed in N
    AppUpdate();                   // N + 1: removed
    EXPECT_EQ(Count(), n + 1);
    EXPECT_EQ(Index(a), -1);
    EXPECT_FALSE(destroyed);
    AppUpdate();  // N + 2
    EXPECT_FALSE(destroyed);
    AppUpdate();  // N + 3
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(Index(b), 0);
}

// Here the walk reaches b after the kill, so b leaves the list in the same update, N, and is
// destroyed in N + 2.
TEST_F(CPUTree, ChildKilledByAnEarlierSiblingIsRemovedAtOnceAndDestroyedTwoLater) {
    bool destroyed = false;
    Probe* a = Child("a");
    Probe* b = Child("b", &destroyed);
    Probe* c = Child("c");
    AppUpdate();
    a->mOnUpdate = [b](Probe* self) {
        b->Kill();
        self->mOnUpdate = nullptr;
    };
    log.clear();
    AppUpdate();  // N
    EXPECT_EQ(Index(b), -1);
    EXPECT_FALSE(Has("b:update"));
    EXPECT_TRUE(Has("c:update"));  // the walk stepped back and did not skip c
    // Taking b out moves c from index 2 to index 1, the slot the walk has just visited.
    EXPECT_EQ(Index(c), 1);
    AppUpdate();
    EXPECT_FALSE(destroyed);
    AppUpdate();  // N + 2
    EXPECT_TRUE(destroyed);
}

TEST_F(CPUTree, KilledTwiceIsDestroyedOnce) {
    int destroyed = 0;
    Probe* a = Child("a");
    a->mOnUpdate = [](Probe* self) { self->Kill(); };
    AppUpdate();
    a->Kill();
    for (int i = 0; i < 4; ++i) AppUpdate();
    // Lines are counted because a flag would look the same after one destruction or two.
    for (const std::string& line : log) destroyed += line == "a:~";
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(app.mUnisolated.size(), 2u);
}

TEST_F(CPUTree, ChildAddedDuringTheWalkIsInitialisedAndUpdatedTheSameUpdate) {
    Probe* a = Child("a");
    a->mOnUpdate = [this](Probe* self) {
        Child("late");
        self->mOnUpdate = nullptr;
    };
    int refreshes = app.mTouchRefreshes;
    AppUpdate();
    // The new child is appended behind a, where the same walk still reaches it.
    std::vector<std::string> want = {"app:update", "a:init", "a:update", "late:init", "late:update"};
    EXPECT_EQ(log, want);
    EXPECT_EQ(app.mTouchRefreshes, refreshes + 2);
}

TEST_F(CPUTree, ChildWithoutTheUpdatedBitIsNeverInitialisedButIsDrawn) {
    Probe* a = Child("a");
    a->mFeatures = CPU::kDrawn;
    Child("b");
    // Waiting for initialisation holds back only children that are going to be initialised: a
    // lacks the updated bit and is drawn straight away.
    root->Core_Draw();  // b is not initialised yet: not drawn
    EXPECT_TRUE(Has("a:draw"));
    EXPECT_FALSE(Has("b:draw"));
    AppUpdate();
    EXPECT_FALSE(Has("a:init"));
    EXPECT_FALSE(a->IsInitialized());
    log.clear();
    root->Core_Draw();
    EXPECT_TRUE(Has("b:draw"));
}

TEST_F(CPUTree, TimersFireWhenTheCountdownReachesZero) {
    struct Case {
        int updates;
        int firesIn;
    };
    // A timer is counted down and then compared with zero, so 0 and -3 fire in the first update
    // just as 1 does, and 3 fires in the third.
    for (Case c : {Case{1, 1}, Case{0, 1}, Case{-3, 1}, Case{3, 3}}) {
        Probe cpu(nullptr, "t");
        int payload = 0;
        cpu.AddTimer(&payload, c.updates);
        int firedIn = 0;
        for (int u = 1; u <= 5 && firedIn == 0; ++u) {
            cpu.Core_Update();
            if (!cpu.mNotified.empty()) firedIn = u;
        }
        EXPECT_EQ(firedIn, c.firesIn) << c.updates;
        ASSERT_EQ(cpu.mNotified.size(), 1u);
        EXPECT_EQ(cpu.mNotified[0], &payload);
        EXPECT_EQ(cpu.mTimers, nullptr) << "an empty timer list is deleted";
    }
}

TEST_F(CPUTree, TimersStandStillWhilePausedAndLeftoversAreFreed) {
    auto cpu = std::make_unique<Probe>(nullptr, "t");
    cpu->AddTimer(nullptr, 1);
    cpu->AddTimer(nullptr, 5);
    cpu->mPauseCount = 1;
    cpu->Core_Update();
    EXPECT_TRUE(cpu->mNotified.empty());
    EXPECT_EQ(cpu->mUpdateCount, 0);
    cpu->mPauseCount = 0;
    cpu->Core_Update();
    EXPECT_EQ(cpu->mNotified.size(), 1u);
    // The first timer has fired and gone; the second has 4 updates left and is still in the list.
    EXPECT_EQ(cpu->mTimers->mCount, 1);
    cpu.reset();  // the leftover timer goes with the CPU (checked by the sanitizers)
}

TEST_F(CPUTree, FrozenRunsEverythingButKeepsItsCount) {
    Probe* a = Child("a");
    a->AddTimer(nullptr, 1);
    root->mFrozen = true;
    a->mFrozen = true;
    AppUpdate();
    // Freezing stops the counter alone, whereas a pause also stops the timers. Each CPU has its
    // own flag, so both are set above.
    EXPECT_EQ(root->mUpdateCount, 0);
    EXPECT_EQ(a->mUpdateCount, 0);
    EXPECT_TRUE(Has("a:update"));
    EXPECT_TRUE(Has("a:notify"));
}

TEST_F(CPUTree, PausedParentKeepsDrawingLiveChildrenAndHoldsKilledOnes) {
    Probe* parent = Child("p");
    bool destroyed = false;
    Probe* a = new Probe(&log, "a");
    a->mDestroyed = &destroyed;
    Probe* b = new Probe(&log, "b");
    parent->AddCPU(a);
    parent->AddCPU(b);
    AppUpdate();
    parent->mPauseCount = 1;
    a->Kill();
    // A paused parent does not walk its children, so the killed a stays at index 0 through all
    // four updates, and the drawing code has to leave it out by itself.
    for (int i = 0; i < 4; ++i) AppUpdate();
    log.clear();
    root->Core_Draw();
    EXPECT_TRUE(Has("b:draw"));
    EXPECT_FALSE(Has("a:draw"));
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(parent->mChildren->Find(a), 0);
    parent->mPauseCount = 0;
    // After the pause the usual course begins: a is removed in the first update and destroyed two
    // later, in the third.
    for (int i = 0; i < 3; ++i) AppUpdate();
    EXPECT_TRUE(destroyed);
}

TEST_F(CPUTree, HiddenCPUStillUpdatesButIsNeitherDrawnNorHit) {
    Probe* a = Child("a");
    a->Resize(0, 0, 50, 50);
    a->Hide(true);
    EXPECT_EQ(a->mFeatures, CPU::kUpdated);
    AppUpdate();
    root->Core_Draw();
    EXPECT_TRUE(Has("a:update"));
    EXPECT_FALSE(Has("a:draw"));
    EXPECT_EQ(root->mChildren->Pick(10, 10), nullptr);
    a->Hide(false);
    EXPECT_EQ(a->mFeatures, 7);
    EXPECT_EQ(root->mChildren->Pick(10, 10), a);
}

TEST_F(CPUTree, DrawPushesClipTranslateColourAndPopsInReverse) {
    Probe* a = Child("a");
    a->Resize(10, 20, 41, 21);
    a->mFeatures |= CPU::kClipped | CPU::kCentered;
    Probe* b = new Probe(&log, "b");
    a->AddCPU(b);
    b->Resize(1, 2, 3, 4);
    AppUpdate();
    app.mDraw.clear();
    log.clear();
    a->Core_Draw();
    // The clip is a's rectangle in its parent's space, so it comes before the translation. The
    // centre is 10 + 41 / 2 = 30.5 and 20 + 21 / 2 = 30.5; drawing keeps the half that touch
    // coordinates cut off. b's whole block sits inside a's, so its state is popped first.
    std::vector<std::string> want = {
        "pushclip",      "clip 10 20 41 21", "pushtranslate", "pushcolor", "translate 30.5 30.5",
        "pushtranslate", "pushcolor",        "translate 1 2", "popcolor",  "poptranslate",
        "popcolor",      "poptranslate",     "popclip"};
    EXPECT_EQ(app.mDraw, want);
    // An overlay waits until the children are completely drawn, their own overlays included.
    std::vector<std::string> order = {"a:draw", "b:draw", "b:overlay", "a:overlay"};
    EXPECT_EQ(log, order);
    EXPECT_FALSE(a->mNotYetDrawn);
}

TEST_F(CPUTree, DrawHooksRunAfterTheirHandlers) {
    Probe* a = Child("a");
    a->mDrawHook = [this](CPU*) { log.push_back("drawhook"); };
    a->mOverlayHook = [this](CPU*) { log.push_back("overlayhook"); };
    a->mUpdateHook = [this](CPU* cpu) { log.push_back("updatehook " + std::to_string(cpu->mUpdateCount)); };
    a->mInitializeHook = [this](CPU*) { log.push_back("inithook"); };
    AppUpdate();
    root->Core_Draw();
    // The update hook prints 0 because a's count goes up after the hook has run.
    std::vector<std::string> want = {"app:update", "a:init",   "inithook",  "a:update",    "updatehook 0", "app:draw",
                                     "a:draw",     "drawhook", "a:overlay", "overlayhook", "app:overlay"};
    EXPECT_EQ(log, want);
}

TEST_F(CPUTree, QuittingStopsUpdatesAndDrawingButNotBroadcasts) {
    Probe* a = Child("a");
    a->Kill();
    app.mQuit = true;
    AppUpdate();
    root->Core_Draw();
    root->Core_Multitasking(true);
    root->Core_SystemNotify("hi");
    // Broadcasts reach a although it is killed and was never initialised, and the parent gets each
    // one before the child.
    std::vector<std::string> want = {"app:bg", "a:bg", "app:sys:hi", "a:sys:hi"};
    EXPECT_EQ(log, want);
}

TEST_F(CPUTree, HookToSingletonKillsTheNewcomer) {
    CPU* slot = nullptr;
    Probe* first = Child("1");
    Probe* second = Child("2");
    first->HookToSingleton(&slot);
    EXPECT_EQ(slot, first);
    second->HookToSingleton(&slot);
    EXPECT_EQ(slot, first);
    EXPECT_TRUE(second->IsKilled());
    // A refused CPU keeps no hook, so its destruction cannot clear the slot that belongs to first.
    EXPECT_EQ(second->mHook, nullptr);
    first->Kill();
    for (int i = 0; i < 4; ++i) AppUpdate();
    EXPECT_EQ(slot, nullptr) << "a destroyed CPU clears its hook variable";
}

TEST_F(CPUTree, HookToAndUnhook) {
    CPU* slot = nullptr;
    Probe cpu(nullptr, "c");
    cpu.HookTo(&slot);
    EXPECT_EQ(slot, &cpu);
    CPU* other = root.get();
    slot = other;
    cpu.Unhook();
    EXPECT_EQ(slot, other) << "the variable no longer holds the CPU";
    EXPECT_EQ(cpu.mHook, nullptr);
}

TEST_F(CPUTree, ThrottleReleaseRules) {
    struct Case {
        int result;
        bool onlyNonZero;
        bool killOnRelease;
        bool called;
    };
    // The completion is skipped only when onlyNonZero is set and the result is 0. Killing does not
    // depend on that: the fourth case calls nothing and still kills.
    for (Case c : {Case{0, false, false, true}, Case{0, true, false, false}, Case{2, true, false, true},
                   Case{0, true, true, false}, Case{5, false, true, true}}) {
        Probe cpu(nullptr, "t");
        int calls = 0;
        int seen = -1;
        // Throttle takes killOnRelease before onlyNonZero, the reverse of the order in Case.
        cpu.Throttle(
            [&](CPU* who) {
                ++calls;
                seen = who->mThrottleResult;
            },
            c.killOnRelease, c.onlyNonZero);
        EXPECT_TRUE(cpu.mThrottling);
        EXPECT_EQ(cpu.mThrottleResult, 0);
        cpu.ThrottleRelease(c.result);
        EXPECT_FALSE(cpu.mThrottling);
        EXPECT_EQ(calls, c.called ? 1 : 0) << c.result << c.onlyNonZero;
        if (c.called) {
            EXPECT_EQ(seen, c.result);
        }
        EXPECT_EQ(cpu.IsKilled(), c.killOnRelease);
        EXPECT_FALSE(static_cast<bool>(cpu.mOnThrottleDone));
        cpu.ThrottleRelease(1);
        EXPECT_EQ(calls, c.called ? 1 : 0) << "a completion runs at most once";
    }
    EXPECT_GE(app.mClears, 5);
}

TEST_F(CPUTree, DestroyingAnOpenThrottleCallsItsCompletion) {
    for (bool onlyNonZero : {false, true}) {
        int calls = 0;
        {
            // Destruction releases the throttle with result 0, which onlyNonZero then filters out.
            Probe cpu(nullptr, "t");
            cpu.Throttle([&](CPU*) { ++calls; }, false, onlyNonZero);
        }
        EXPECT_EQ(calls, onlyNonZero ? 0 : 1);
    }
}

TEST_F(CPUTree, BlockingThrottleRunsFramePassesUntilReleased) {
    Probe* a = Child("a");
    // The call below blocks in a loop of frame passes, so the release has to come from within a
    // pass. Releasing in pass 3 ends the loop there, with 7 as the return value.
    app.mOnPass = [&](int pass) {
        if (pass == 3) a->ThrottleRelease(7);
    };
    EXPECT_EQ(a->Throttle(), 7);
    EXPECT_EQ(app.mPasses, 3);
    EXPECT_FALSE(a->mInThrottleLoop);
}

TEST_F(CPUTree, CPUKilledInsideItsBlockingThrottleWaitsForTheLoopToEnd) {
    bool destroyed = false;
    Probe* a = Child("a", &destroyed);
    CPU* slot = nullptr;
    a->HookTo(&slot);
    AppUpdate();
    // Pass 1 kills a and updates the tree while a's own loop is running, so a is parked in
    // mDeferredKills rather than destroyed under the loop. The loop then sees the kill and ends
    // with result 0, and the release at pass 5 is never reached.
    app.mOnPass = [&](int pass) {
        if (pass == 1) a->Kill();
        AppUpdate();  // the frame loop keeps updating the tree
        if (pass == 5) a->ThrottleRelease(1);
    };
    // The loop stops as soon as the CPU is killed.
    EXPECT_EQ(a->Throttle(), 0);
    EXPECT_EQ(app.mPasses, 1);
    EXPECT_EQ(root->mChildren->mDeferredKills.mCount, 1);
    EXPECT_EQ(slot, nullptr) << "unhooked when deferred";
    EXPECT_FALSE(destroyed);
    // With the loop over, the first update starts the usual wait and the third destroys a.
    for (int i = 0; i < 3; ++i) AppUpdate();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(root->mChildren->mDeferredKills.mCount, 0);
}

TEST_F(CPUTree, DeferredKillIsHeldWhileTheLoopRuns) {
    bool destroyed = false;
    Probe* a = Child("a", &destroyed);
    AppUpdate();
    a->Kill();
    a->mInThrottleLoop = true;  // as inside Throttle()
    // An ordinary kill made between updates is complete after three of them, so four show that the
    // flag holds it back.
    for (int i = 0; i < 4; ++i) AppUpdate();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(root->mChildren->mDeferredKills.mCount, 1);
    a->mInThrottleLoop = false;
    for (int i = 0; i < 3; ++i) AppUpdate();
    EXPECT_TRUE(destroyed);
}

TEST_F(CPUTree, BlockingThrottleReturnsAtOnceWhileQuitting) {
    Probe cpu(nullptr, "t");
    app.mQuit = true;
    EXPECT_EQ(cpu.Throttle(), 0);
    EXPECT_EQ(app.mPasses, 0);
    cpu.Throttle([](CPU*) {}, false, false);
    EXPECT_FALSE(cpu.mThrottling);
}

TEST_F(CPUTree, CentredChildrenJoinAndLeaveTheTimeSliceList) {
    Probe* a = new Probe(nullptr, "a");
    // Set before AddCPU, which is the step that puts a centred child on the list.
    a->mFeatures |= CPU::kCentered;
    root->AddCPU(a);
    EXPECT_EQ(app.mTimeSlices.Find(a), 0);
    root->RemoveCPU(a);
    EXPECT_EQ(app.mTimeSlices.mCount, 0);
    EXPECT_EQ(a->mParent, nullptr);
    root->AddCPU(a);
    a->Kill();
    for (int i = 0; i < 4; ++i) AppUpdate();
    EXPECT_EQ(app.mTimeSlices.mCount, 0) << "destruction takes it off the list";
}

TEST_F(CPUTree, AddToBottomAndNullChildren) {
    Probe* a = Child("a");
    Probe* b = new Probe(nullptr, "b");
    root->AddCPUToBottom(b);
    root->AddCPU(nullptr);
    root->AddCPUToBottom(nullptr);
    root->RemoveCPU(nullptr);
    EXPECT_EQ(Index(b), 0);
    EXPECT_EQ(Index(a), 1);
    EXPECT_EQ(b->mParent, root.get());
    // Outside a walk this destroys the children at once, without the wait that Kill has, and
    // deletes the list too.
    root->KillChildren();
    EXPECT_EQ(root->mChildren, nullptr);
    EXPECT_TRUE(Has("a:~"));
}

TEST_F(CPUTree, RemovedChildIsNotDestroyed) {
    Probe* a = Child("a");
    a->Kill();
    root->RemoveCPU(a);
    for (int i = 0; i < 4; ++i) AppUpdate();
    EXPECT_FALSE(Has("a:~"));
    // Removal gives ownership back to the caller, and the earlier Kill is not acted on without a
    // parent to walk the child.
    delete a;
}

TEST_F(CPUTree, CopyTakesBehaviourButNotPlaceOrState) {
    Probe source(nullptr, "s");
    source.Resize(1, 2, 3, 4);
    source.mFeatures = 0x5B;
    source.mCursor = 9;
    source.mHitMargin = KespPoint(3, 4);
    // A new CPU has 5 here and true for the flag below, so values that were not copied would show.
    source.mDragThreshold = -2;
    source.mFocusTouchID = false;
    source.mNotifyTarget = root.get();
    source.mUpdateHook = [](CPU*) {};
    source.mPauseCount = 3;
    Probe copy(nullptr, "c");
    EXPECT_EQ(copy.Copy(&source), &copy);
    EXPECT_EQ(copy.mFeatures, 0x5B);
    EXPECT_EQ(copy.mCursor, 9);
    EXPECT_EQ(copy.mHitMargin, KespPoint(3, 4));
    EXPECT_EQ(copy.mDragThreshold, -2);
    EXPECT_FALSE(copy.mFocusTouchID);
    EXPECT_EQ(copy.mNotifyTarget, root.get());
    EXPECT_TRUE(static_cast<bool>(copy.mUpdateHook));
    EXPECT_EQ(copy.mPauseCount, 0);
    EXPECT_NE(copy.x, 1.0f);
}

TEST_F(CPUTree, DestroyedCPUGivesUpEveryFocus) {
    Probe* a = Child("a");
    CPU* other = Child("b");
    a->FocusTouches(true);
    a->FocusKeyboard(true);
    a->FocusAccelerometer(true);
    a->FocusBackButton(true);
    a->FocusSpins(true);
    app.FocusTouchesByID(4, a);
    app.FocusTouchesByID(5, other);
    CPU::SetCurrentCPU(a);
    // This makes a the user focus and drops the record of touch 5; the record of touch 4 goes when
    // a is destroyed.
    a->KidnapTouch();
    a->Kill();
    for (int i = 0; i < 4; ++i) AppUpdate();
    EXPECT_TRUE(Has("a:~"));
    EXPECT_EQ(app.mTouchFocus, nullptr);
    EXPECT_EQ(app.mKeyboard, nullptr);
    EXPECT_EQ(app.mAccelerometer, nullptr);
    EXPECT_TRUE(app.mBack.empty());
    EXPECT_TRUE(app.mSpins.empty());
    EXPECT_EQ(app.mHover, nullptr);
    EXPECT_TRUE(app.mRecords.empty());
    EXPECT_EQ(gCurrentUserFocus, nullptr);
    EXPECT_NE(CPU::GetCurrentCPU(), a);
}

TEST_F(CPUTree, ClearKillListsDestroysWaitingChildrenAtOnce) {
    bool destroyed = false;
    Probe* a = Child("a", &destroyed);
    a->Kill();
    AppUpdate();
    EXPECT_EQ(Index(a), -1);
    EXPECT_FALSE(destroyed);
    root->mChildren->ClearKillLists();
    EXPECT_TRUE(destroyed);
}

TEST_F(CPUTree, DestroyingAManagerLeavesDeferredKillsAlive) {
    bool destroyed = false;
    Probe* a = Child("a", &destroyed);
    AppUpdate();
    a->Kill();
    a->mInThrottleLoop = true;
    AppUpdate();
    ASSERT_EQ(root->mChildren->mDeferredKills.mCount, 1);
    root->KillChildren();
    EXPECT_FALSE(destroyed) << "its blocking loop still runs";
    // No list destroys a any more, so the test has to delete it, with the loop flag lowered first.
    a->mInThrottleLoop = false;
    delete a;
    EXPECT_TRUE(destroyed);
}

TEST_F(CPUTree, NotifierDeliversOneMessageAfterAnotherAndThenDies) {
    Probe* target = Child("t");
    auto* notifier = new Notifier();
    EXPECT_EQ(notifier->mID, 3);
    EXPECT_EQ(notifier->mFeatures, CPU::kUpdated);
    // Waits run one after another, not side by side: the first notice arrives in update 3 and the
    // second 2 later, in update 5. Update 6 finds the queue empty and kills the notifier.
    notifier->AddNotify(target, "first", 3);
    notifier->AddNotify(target, "second", 2);
    root->AddCPU(notifier);
    std::vector<int> deliveredIn;
    for (int u = 1; u <= 6; ++u) {
        size_t before = log.size();
        AppUpdate();
        for (size_t i = before; i < log.size(); ++i)
            if (log[i].rfind("t:sys:", 0) == 0) deliveredIn.push_back(u);
    }
    EXPECT_EQ(deliveredIn, (std::vector<int>{3, 5}));
    EXPECT_TRUE(Has("t:sys:first"));
    EXPECT_TRUE(Has("t:sys:second"));
    EXPECT_EQ(target->mNotifier, notifier);
    EXPECT_TRUE(notifier->IsKilled()) << "killed at the update after the last delivery";
}

TEST_F(CPUTree, NotifierWithANullTargetSkipsTheMessage) {
    auto* notifier = new Notifier();
    // A wait of 0 is over in the first update; the notice leaves the queue without a delivery, and
    // the second update ends the notifier.
    notifier->AddNotify(nullptr, "x", 0);
    root->AddCPU(notifier);
    AppUpdate();
    EXPECT_EQ(notifier->queue.mCount, 0);
    AppUpdate();
    EXPECT_TRUE(notifier->IsKilled());
}

TEST_F(CPUTree, KillChildrenFromAChildsUpdateWaitsForTheWalkToEnd) {
    struct Row {
        const char* name;
        int killer;  // index of the child whose update kills its siblings
    };
    const Row rows[] = {{"first child", 0}, {"middle child", 1}, {"last child", 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bool destroyed[3] = {false, false, false};
        Probe* children[3] = {Child("a", &destroyed[0]), Child("b", &destroyed[1]), Child("c", &destroyed[2])};
        AppUpdate();
        Probe* added = nullptr;
        children[row.killer]->mOnUpdate = [&](Probe* self) {
            root->KillChildren();
            // The killer itself is still whole here, and may build anew.
            self->Say("still here");
            added = Child("new");
        };
        log.clear();
        AppUpdate();
        // Later siblings are not updated once killed; everything old is gone
        // after the walk, and the child added after the kill lives on.
        for (int i = row.killer + 1; i < 3; ++i)
            EXPECT_FALSE(Has(std::string(1, static_cast<char>('a' + i)) + ":update"));
        // There is no wait of two updates here: KillChildren during a walk sets the whole list
        // aside and frees it when the walk ends.
        for (bool gone : destroyed) EXPECT_TRUE(gone);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(Index(added), 0);
        EXPECT_TRUE(root->mRetiredChildren.mCount == 0);
        AppUpdate();
        EXPECT_TRUE(Has("new:update"));
        root->KillChildren();
        EXPECT_EQ(root->mChildren, nullptr);
        log.clear();
    }
}

TEST_F(CPUTree, KillChildrenFromAGrandchildAndDuringDraw) {
    bool destroyed = false;
    Probe* parent = Child("p");
    auto* grandchild = new Probe(&log, "g");
    grandchild->mDestroyed = &destroyed;
    parent->AddCPU(grandchild);
    AppUpdate();
    // The grandchild clears the whole tree below the root mid-walk.
    grandchild->mOnUpdate = [this](Probe*) { root->KillChildren(); };
    // Two walks are open, the root's and p's, when g asks for the clearing; everything is gone by
    // the end of this update.
    AppUpdate();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(root->mChildren, nullptr);

    // From a draw handler: the same.
    DrawRecorder recorder(&log);
    bool drawnGone = false;
    struct Drawer : Probe {
        using Probe::Probe;
        void Draw() override {
            Probe::Draw();
            if (mOnDraw) mOnDraw();
        }
        std::function<void()> mOnDraw;
    };
    auto* drawer = new Drawer(&log, "d");
    drawer->mDestroyed = &drawnGone;
    drawer->mOnDraw = [this] { root->KillChildren(); };
    root->AddCPU(drawer);
    Child("e");
    AppUpdate();
    // Takes the place of the application's recorder for this draw. It is cleared again afterwards
    // because recorder is a local, and the link must not point at it once the test returns.
    SetCPUDrawLink(&recorder);
    log.clear();
    root->Core_Draw();
    SetCPUDrawLink(nullptr);
    EXPECT_TRUE(drawnGone);
    EXPECT_FALSE(Has("e:draw"));
}

TEST_F(CPUTree, ADestroyedCPUsQueuedNoticesAreDropped) {
    bool destroyed = false;
    Probe* gone = Child("gone", &destroyed);
    Probe* kept = Child("kept");
    auto* notifier = new Notifier();
    notifier->AddNotify(gone, "one", 1);
    notifier->AddNotify(kept, "two", 1);
    notifier->AddNotify(gone, "three", 1);
    root->AddCPU(notifier);
    root->RemoveCPU(gone);
    // Destroying gone takes both of its notices out of the queue, the first and the last, and
    // leaves the one for kept.
    delete gone;
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(notifier->queue.mCount, 1);
    for (int u = 0; u < 4; ++u) AppUpdate();
    EXPECT_TRUE(Has("kept:sys:two"));
    EXPECT_FALSE(Has("gone:sys:one"));
    EXPECT_FALSE(Has("gone:sys:three"));
    // A notice for a CPU killed through the tree goes with it as well.
    Probe* later = Child("later");
    auto* second = new Notifier();
    second->AddNotify(later, "late", 6);
    root->AddCPU(second);
    later->Kill();
    // later is destroyed in the third update, before its notice falls due in the sixth; eight
    // updates go past both.
    for (int u = 0; u < 8; ++u) AppUpdate();
    EXPECT_FALSE(Has("later:sys:late"));
}

}  // namespace
