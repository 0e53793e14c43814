// The panel: Done and Back, applying, the slide between rollouts, rollout
// bookkeeping, dragging, fitting and destruction.

#include "tests/ui_panel/panel_support.h"

namespace {

using Calls = std::vector<std::string>;

// Most tests start from Build, which leaves an initialised panel with an empty call list and the
// second rollout in next, created but not yet shown.
class TweakPanelTest : public tweak::PanelApp {
protected:
    // A panel with one group on the main rollout and a second rollout,
    // initialised by one update.
    void Build(bool applyOnKill) {
        MakePanel();
        mPanel->mApplyOnKill = applyOnKill;
        mPanel->SetName("Tools");
        mPanel->StartGroup("", true, false, true)->AddStatic("Label");
        next = mPanel->FindRollout("Next", true);
        next->StartGroup("", true, false, true)->AddStatic("Inner");
        Step();
        // Drops what initialisation recorded, SetDefaults among it, so a test sees just the calls
        // it causes itself.
        Take();
    }
    void Done() { ClickOn(&mPanel->mDoneButton); }

    CPanelRollout* next = nullptr;
};

// Two groups are started before the first update, yet defaults run once and the button is placed
// once, with 0 because the main rollout is showing.
TEST_F(TweakPanelTest, InitializeRunsDefaultsOnceAndPlacesTheButton) {
    MakePanel();
    mPanel->StartGroup("First", true, false, true);
    mPanel->StartGroup("Second", true, false, true);
    Step();
    EXPECT_EQ(mPanel->defaults, 1);
    EXPECT_EQ(mPanel->repositions, std::vector<int>{0});
    CPanelRollout* main = mPanel->mMainRollout;
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->mParent, mPanel);
    EXPECT_EQ(mPanel->mDoneButton.mParent, mPanel);
    EXPECT_EQ(mPanel->mDoneButton.mNotifyTarget, mPanel);
    EXPECT_EQ(mPanel->mCurrentRollout, main);
    // The main rollout takes over the content rectangle, here 200 by 270 at y 30, which keeps the
    // title band free for the button.
    EXPECT_EQ(KespRect(main->x, main->y, main->w, main->h), mPanel->mContentRect);
    EXPECT_EQ(mPanel->mRolloutStack.mTop, 1);
    EXPECT_TRUE(mPanel->IsFeature(CPU::kClipped));
}

TEST_F(TweakPanelTest, DoneAppliesThenKillsInEitherOrder) {
    // With mApplyOnKill off, Done applies first and then reports the press. With it on, applying
    // is left to the kill that follows the press, so the same four calls come in the other order.
    struct Case {
        bool applyOnKill;
        Calls calls;
    } cases[] = {
        {false, {"ApplyChanges", "mOnApply", "PressedDoneButton", "mOnDone"}},
        {true, {"PressedDoneButton", "mOnDone", "ApplyChanges", "mOnApply"}},
    };
    for (const Case& c : cases) {
        Build(c.applyOnKill);
        Done();
        EXPECT_EQ(Take(), c.calls) << c.applyOnKill;
        EXPECT_TRUE(mPanel->IsKilled());
        // A second kill applies nothing.
        mPanel->Kill();
        EXPECT_TRUE(Take().empty());
        // Lets the application drop the killed panel before the next round builds another one.
        Steps(3);
    }
}

// Killing the panel directly leaves PressedDoneButton and mOnDone out in both settings, and the
// apply calls come just with mApplyOnKill on.
TEST_F(TweakPanelTest, KillFromOutsideAppliesOnlyWhenAsked) {
    Build(false);
    mPanel->Kill();
    EXPECT_TRUE(Take().empty());
    Steps(3);
    Build(true);
    mPanel->Kill();
    EXPECT_EQ(Take(), (Calls{"ApplyChanges", "mOnApply"}));
}

// The panel is 200 units wide and a slide moves 10 units an update, so it lasts 20 updates. After
// the fifth, next stands at 150 and main at -50.
TEST_F(TweakPanelTest, SlideMovesEveryStackedRolloutTenUnitsAnUpdate) {
    Build(false);
    CPanelRollout* main = mPanel->mMainRollout;
    mPanel->GoToNextPanel(next);
    EXPECT_EQ(Take(), (Calls{"SwitchToRollout Next Tools"}));
    EXPECT_EQ(mPanel->mCurrentRollout, next);
    EXPECT_EQ(next->x, 200.0f);
    EXPECT_EQ(next->mParent, mPanel);
    // No hit feature on the button during the slide.
    EXPECT_FALSE(mPanel->mDoneButton.IsFeature(CPU::kHitTestable | CPU::kHitsOutside));
    // Forgets the placement made at initialisation, so the list shows just what the slide adds.
    mPanel->repositions.clear();
    int buttonPresses = 0;
    mPanel->mDoneButton.mOnNotify = [&buttonPresses](Button*) { ++buttonPresses; };
    for (int i = 1; i <= 20; ++i) {
        // Navigation is ignored and the button cannot be hit until the end.
        CPanelRollout* other = mPanel->FindRollout("Other", true);
        mPanel->GoToNextPanel(other);
        Done();
        EXPECT_EQ(mPanel->mRolloutStack.mTop, 2);
        Step();
        EXPECT_EQ(next->x, 200.0f - 10.0f * static_cast<float>(i)) << i;
        EXPECT_EQ(main->x, -10.0f * static_cast<float>(i)) << i;
        if (i < 20) {
            EXPECT_TRUE(mPanel->repositions.empty()) << i;
        }
    }
    EXPECT_EQ(buttonPresses, 0);
    EXPECT_EQ(mPanel->mSlideRemaining, 0.0f);
    // Still empty after nineteen updates, the list holds both placements after the twentieth:
    // first 0, then 1 for a rollout that can go back.
    EXPECT_EQ(mPanel->repositions, (std::vector<int>{0, 1}));
    // The two flags are asked for one at a time, so both have to be back.
    EXPECT_TRUE(mPanel->mDoneButton.IsFeature(CPU::kHitTestable));
    EXPECT_TRUE(mPanel->mDoneButton.IsFeature(CPU::kHitsOutside));
    // Once out of view, the main rollout is detached from the panel but keeps its place on the
    // stack.
    EXPECT_EQ(main->mParent, nullptr);
    EXPECT_TRUE(Take().empty());

    // Back: the main rollout comes back, the leaving one is dropped but kept.
    mPanel->repositions.clear();
    // With two rollouts on the stack the same button means Back: the calls show a switch and no
    // apply or Done.
    Done();
    EXPECT_EQ(buttonPresses, 1);
    EXPECT_EQ(Take(), (Calls{"SwitchToRollout Tools Next"}));
    // The leaving rollout stays on the stack while it slides out and is taken off when the slide
    // ends, so the count is 2 here and 1 after twenty updates.
    EXPECT_EQ(mPanel->mRolloutStack.mTop, 2);
    Steps(20);
    EXPECT_EQ(main->x, 0.0f);
    EXPECT_EQ(next->x, 200.0f);
    EXPECT_EQ(mPanel->mRolloutStack.mTop, 1);
    EXPECT_EQ(next->mParent, nullptr);
    // Find gives an index, so 0 or more means the panel still lists the rollout and can open it
    // again.
    EXPECT_GE(mPanel->mRollouts.Find(next), 0);
    EXPECT_EQ(mPanel->repositions, (std::vector<int>{0, 0}));
    EXPECT_FALSE(mPanel->IsKilled());
    // It opens again.
    mPanel->GoToNextPanel(next);
    Steps(20);
    EXPECT_EQ(next->x, 0.0f);
    EXPECT_EQ(mPanel->mRolloutStack.mTop, 2);
}

TEST_F(TweakPanelTest, InstantSlideEndsInOneUpdate) {
    Build(false);
    mPanel->GoToNextPanel(next);
    // Set after the slide has begun: the next update then covers all 200 units at once. The flag
    // clears itself at the end, so the way back has to set it again.
    mPanel->mSlideInstant = true;
    mPanel->repositions.clear();
    Step();
    EXPECT_EQ(next->x, 0.0f);
    EXPECT_EQ(mPanel->mMainRollout->x, -200.0f);
    EXPECT_FALSE(mPanel->mSlideInstant);
    EXPECT_EQ(mPanel->repositions, (std::vector<int>{0, 1}));
    mPanel->GoToPreviousPanel();
    mPanel->mSlideInstant = true;
    Step();
    EXPECT_EQ(mPanel->mMainRollout->x, 0.0f);
    EXPECT_EQ(mPanel->mRolloutStack.mTop, 1);
}

// No update is run here, so naming and lookups have to work on a panel that is not yet
// initialised.
TEST_F(TweakPanelTest, NamesAndRolloutLookups) {
    MakePanel();
    EXPECT_EQ(mPanel->mMainRollout, nullptr);
    mPanel->SetName("Tools");
    ASSERT_NE(mPanel->mMainRollout, nullptr);
    EXPECT_STREQ(mPanel->mMainRollout->mName.c(), "Tools");
    EXPECT_EQ(mPanel->mRolloutStack.mTop, 1);
    // Names compare without regard to case by default, so "tools" finds "Tools".
    EXPECT_EQ(mPanel->FindRollout("tools", false), mPanel->mMainRollout);
    EXPECT_EQ(mPanel->FindRollout("Missing", false), nullptr);
    CPanelRollout* made = mPanel->FindRollout("Missing", true);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->mName.c(), "Missing");
    // A rollout made by a lookup is listed in mRollouts but neither attached nor stacked; that
    // waits until it is opened.
    EXPECT_EQ(made->mParent, nullptr);
    EXPECT_EQ(mPanel->mRolloutStack.mTop, 1);
    EXPECT_EQ(mPanel->mRollouts.mCount, 2);
    // A case-sensitive name finds only its own spelling.
    made->mName.mCaseSensitive = true;
    EXPECT_EQ(mPanel->FindRollout("missing", false), nullptr);
    EXPECT_EQ(mPanel->FindRollout("Missing", false), made);
}

TEST_F(TweakPanelTest, OnlyAMovablePanelFollowsTheTouch) {
    for (bool movable : {false, true}) {
        MakePanel();
        mPanel->mMovable = movable;
        std::vector<int> phases;
        mPanel->mOnDrag = [&phases](CPanel* p) { phases.push_back(p->mDragPhase); };
        Step();
        // The title band, beside the button.
        Down(20, 10);
        Move(25, 14);
        Move(35, 20);
        Up(35, 20);
        if (movable) {
            // The touch goes from (20, 10) to (35, 20), and the panel moves by the same 15 and 10
            // units.
            EXPECT_EQ(mPanel->x, 15.0f);
            EXPECT_EQ(mPanel->y, 10.0f);
            // The phase is 1 at the start, 0 for each of the two moves and -1 at the end. A panel
            // that cannot move reports just the -1.
            EXPECT_EQ(phases, (std::vector<int>{1, 0, 0, -1}));
            EXPECT_FALSE(mPanel->mMainRollout->IsFeature(CPU::kHitTestable));
            EXPECT_TRUE(mPanel->mMainRollout->IsFeature(CPU::kHitsOutside));
        } else {
            EXPECT_EQ(mPanel->x, 0.0f);
            EXPECT_EQ(mPanel->y, 0.0f);
            EXPECT_EQ(phases, std::vector<int>{-1});
        }
        EXPECT_FALSE(mPanel->mBeingDragged);
        // The drag handler holds a reference to phases, so the panel has to go before this round's
        // vector does.
        mPanel->Kill();
        Steps(3);
    }
}

TEST_F(TweakPanelTest, FitHeightShrinksToTheContent) {
    struct Case {
        int controls;
        float height;
    } cases[] = {
        // 5 + 6 + 39 + 10 = 60 units of content under the 30-unit title.
        {1, 90.0f},
        // More content than room: the content rectangle stays.
        {20, 300.0f},
    };
    for (const Case& c : cases) {
        MakePanel();
        // Set before the first update, which does the fitting.
        mPanel->mFitHeight = true;
        CPanelGroup* group = mPanel->StartGroup("", true, false, true);
        for (int i = 0; i < c.controls; ++i) group->AddStatic("S");
        Step();
        // For one control, 60 units of content and the 30-unit title make 90. With twenty the
        // panel keeps its 300 and the content rectangle its 270.
        EXPECT_EQ(mPanel->h, c.height) << c.controls;
        EXPECT_EQ(mPanel->mContentRect.h, c.height - 30.0f) << c.controls;
        mPanel->Kill();
        Steps(3);
    }
}

TEST_F(TweakPanelTest, DestructionDeletesEveryRolloutOnce) {
    int deaths = 0;
    MakePanel();
    // Has to come before SetName, which creates the main rollout; otherwise that rollout would be
    // an uncounted one.
    mPanel->deaths = &deaths;
    mPanel->SetName("Tools");
    // The main rollout, the list's choice rollout and two more.
    mPanel->StartGroup("", true, false, true)->AddListbox("Pick", "A,B", 0, ',');
    CPanelRollout* shown = mPanel->FindRollout("Shown", true);
    mPanel->FindRollout("Hidden", true);
    Step();
    mPanel->GoToNextPanel(shown);
    // Finishing the slide leaves Shown attached, the main rollout detached but stacked, and Hidden
    // never opened, so deletion is tried on rollouts in different states.
    mPanel->mSlideInstant = true;
    Step();
    EXPECT_EQ(mPanel->mRollouts.mCount, 4);
    mPanel->Kill();
    Steps(3);
    EXPECT_EQ(app.mChildren ? app.mChildren->mCount : 0, 0);
    // Fewer than four would mean a rollout was left behind, and more that one was deleted twice,
    // for instance as a child and again from the list.
    EXPECT_EQ(deaths, 4);
}

}  // namespace
