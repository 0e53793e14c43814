// The dialog: its look, panels, buttons, the back action, the slides and
// their timing, on a headless application.

#include <gtest/gtest.h>

#include "tests/game_dialog/dialog_support.h"

namespace {

// Runs a dialog with two panels on a headless application and checks its layout, its closing and
// its slides. Open builds the dialog and sets first and second, so it comes before any use of
// them; a later Open replaces both. Tests then act through touches, System_Back, NextPanel and
// PreviousPanel, and let time pass with Step, one application update each. A slide starts within
// the call and finishes over later updates, so tests that need its end run SlideUpdates. The
// current dialog is a global that drawing sets.
class TestDialog : public Dialog {
public:
    bool Done() override {
        ++doneCalls;
        return answer;
    }
    bool answer = true;
    int doneCalls = 0;
};

class DialogTest : public ::testing::Test {
protected:
    // A dialog of the size with the game's look, a current first panel and a
    // second one, initialised by one application update.
    TestDialog* Open(float width, float height) {
        TestDialog* dialog = new TestDialog;
        // The size comes first, since a panel can take its bounds from it when it is made. The
        // update at the end initialises the dialog.
        dialog->Resize(0.0f, 0.0f, width, height);
        dialog->SetBundle(&look);
        first = dialog->MakeNewPanel(String("FIRST"), true);
        second = dialog->MakeNewPanel(String("SECOND"), false);
        app.AddCPU(dialog);
        app.Core_Update();
        return dialog;
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) app.Core_Update();
    }
    // Updates until the slide ends (at most 100).
    int SlideUpdates(Dialog* dialog) {
        int n = 0;
        // The limit keeps a slide that never ends from hanging the test.
        while (dialog->mSlide != 0 && n < 100) {
            Step();
            ++n;
        }
        return n;
    }
    static int Count(CPU* parent, CPU* child) {
        int n = 0;
        // Goes through the whole list instead of stopping at the first hit, so a child entered
        // twice gives 2.
        for (int i = 0; i < parent->mChildren->mCount; ++i) n += parent->mChildren->At(i) == child ? 1 : 0;
        return n;
    }

    // Declared before the application and so destroyed after it: dialogs the application still
    // holds point at this look.
    TestLook look;
    HeadlessApp app;
    DialogPanel* first = nullptr;
    DialogPanel* second = nullptr;
};

TEST_F(DialogTest, TheLookGivesThePanelAreaFontsColoursAndMargins) {
    TestDialog* dialog = Open(600.0f, 400.0f);
    EXPECT_EQ(look.loads, 1);
    // The margins are 46 left and right, 96 above and 38 below: 600 - 92 = 508 wide, 400 - 134 =
    // 266 high.
    EXPECT_EQ(dialog->mPanelArea.x, 46.0f);
    EXPECT_EQ(dialog->mPanelArea.y, 96.0f);
    EXPECT_EQ(dialog->mPanelArea.w, 508.0f);
    EXPECT_EQ(dialog->mPanelArea.h, 266.0f);
    EXPECT_EQ(dialog->mTitleFont, &look.mTitleFont);
    EXPECT_EQ(dialog->mFont, &look.mWidgetFont);
    EXPECT_EQ(dialog->mClickableColor.r, look.mClickableColor.r);
    EXPECT_EQ(dialog->mWidgetBorder, KespPoint(10.0f, 10.0f));
    EXPECT_EQ(dialog->mPanelMargin, 14.0f);
    EXPECT_EQ(dialog->mSlideStep, 30.0f);
    // Panels lie on the area; only the current one is shown.
    EXPECT_EQ(first->x, 46.0f);
    EXPECT_EQ(first->w, 508.0f);
    EXPECT_EQ(first->mDialog, dialog);
    EXPECT_TRUE(first->IsFeature(CPU::kDrawn));
    EXPECT_FALSE(second->IsFeature(CPU::kDrawn));
    EXPECT_FALSE(second->IsFeature(CPU::kHitTestable));
    EXPECT_EQ(dialog->mCurrentPanel, first);
    EXPECT_EQ(dialog->mPanels.mCount, 2);
    EXPECT_EQ(first->mWheelAxis, KespPoint(0.0f, 1.0f));
    ASSERT_GT(app.mSpinFocus.mTop, 0);
    EXPECT_EQ(app.mSpinFocus.mData[app.mSpinFocus.mTop - 1], first);
    // The dialog answers the platform's back action.
    ASSERT_GT(app.mBackButtonCPUs.mCount, 0);
    EXPECT_EQ(app.mBackButtonCPUs.mItems[app.mBackButtonCPUs.mCount - 1], dialog);
}

TEST_F(DialogTest, TheButtonsArePlacedFromTheAreaAndTheLook) {
    TestDialog* dialog = Open(600.0f, 400.0f);
    // The strip under the area: (96, 372, 408, 18); centre (300, 381), up 5,
    // plus the look's offset (20, 0).
    const Button& close = dialog->mCloseButton;
    // Left edge: 300 + 20 - 408 / 2 = 116. Top edge: 381 - 5 - 18 / 2 = 367.
    EXPECT_EQ(close.x, 116.0f);
    EXPECT_EQ(close.y, 367.0f);
    EXPECT_EQ(close.w, 408.0f);
    EXPECT_EQ(close.h, 18.0f);
    EXPECT_TRUE(close.mNotifyOnRelease);
    // The top margin's square, moved by (20, 5) + (25, 25), grown by 10.
    const Button& back = dialog->mBackButton;
    // The square is 96 wide, so moved by 45 and 30 it is (45, 30, 96, 96); 10 more on each side
    // gives (35, 20, 116, 116).
    EXPECT_EQ(back.x, 35.0f);
    EXPECT_EQ(back.y, 20.0f);
    EXPECT_EQ(back.w, 116.0f);
    EXPECT_EQ(back.h, 116.0f);
    EXPECT_TRUE(back.mNotifyOnPress);
    EXPECT_FALSE(back.mNotifyOnRelease);
    EXPECT_EQ(back.mNotifyTarget, dialog);
    EXPECT_EQ(close.mNotifyTarget, dialog);
    EXPECT_FALSE(back.IsFeature(CPU::kDrawn));
    EXPECT_FALSE(back.IsFeature(CPU::kHitTestable));
}

TEST_F(DialogTest, WithoutALookPanelsSitTenPixelsInside) {
    Dialog* dialog = new Dialog;
    dialog->Resize(0.0f, 0.0f, 300.0f, 200.0f);
    DialogPanel* panel = dialog->MakeNewPanel(String("ONLY"), true);
    // The bounds are set as the panel is made, before the application has run an update.
    EXPECT_EQ(panel->x, 10.0f);
    EXPECT_EQ(panel->y, 10.0f);
    EXPECT_EQ(panel->w, 280.0f);
    EXPECT_EQ(panel->h, 180.0f);
    DialogPanel* other = dialog->MakeNewPanel(String("OTHER"), false);
    EXPECT_EQ(other->x, 10.0f);
    EXPECT_EQ(other->h, 180.0f);
    app.AddCPU(dialog);
    app.Core_Update();
    EXPECT_EQ(dialog->mPanelMargin, 0.0f);
    EXPECT_EQ(dialog->mSlideStep, 15.0f);
    app.System_Back();
    EXPECT_TRUE(dialog->IsKilled());
}

TEST_F(DialogTest, TheCloseButtonAsksDoneBeforeClosing) {
    struct Case {
        // Done is asked in each case; the dialog closes only when it answers true and
        // mNoKillOnDone is off.
        bool answer, noKill, killed;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}, {false, true, false}};
    for (const Case& c : cases) {
        TestDialog* dialog = Open(600.0f, 400.0f);
        dialog->answer = c.answer;
        dialog->mNoKillOnDone = c.noKill;
        dialog->mCloseButton.TouchStart(5, 5);
        dialog->mCloseButton.TouchEnd(5, 5);
        EXPECT_EQ(dialog->doneCalls, 1);
        EXPECT_EQ(dialog->IsKilled(), c.killed) << c.answer << c.noKill;
        // Three of the four cases leave the dialog open, so it is killed here and given the
        // updates it needs to go before the next one opens.
        dialog->Kill();
        Step(3);
    }
}

TEST_F(DialogTest, TheBackActionOnTheFirstPanelActsAsTheCloseButton) {
    TestDialog* dialog = Open(600.0f, 400.0f);
    dialog->answer = false;
    app.System_Back();
    EXPECT_EQ(dialog->doneCalls, 1);
    EXPECT_FALSE(dialog->IsKilled());
    dialog->answer = true;
    app.System_Back();
    EXPECT_EQ(dialog->doneCalls, 2);
    EXPECT_TRUE(dialog->IsKilled());
    // Destroyed two updates after the one that takes it out.
    Step(3);
    // Gone from the back list and from the current-dialog global.
    EXPECT_EQ(app.mBackButtonCPUs.Find(dialog), -1);
    EXPECT_EQ(gCurrentDialog, nullptr);
}

TEST_F(DialogTest, TheBackActionOnADeeperPanelSlidesBack) {
    TestDialog* dialog = Open(600.0f, 400.0f);
    dialog->NextPanel(second);
    SlideUpdates(dialog);
    ASSERT_EQ(dialog->mCurrentPanel, second);
    app.System_Back();
    EXPECT_EQ(dialog->mSlide, 1);
    EXPECT_EQ(dialog->doneCalls, 0);
    EXPECT_FALSE(dialog->IsKilled());
    // On the way back the first panel is current from the start of the slide, and mOtherPanel is
    // the one leaving.
    EXPECT_EQ(dialog->mCurrentPanel, first);
    EXPECT_EQ(dialog->mOtherPanel, second);
}

TEST_F(DialogTest, TheBackButtonSlidesBackOnPressAndVanishesOnTheFirstPanel) {
    TestDialog* dialog = Open(600.0f, 400.0f);
    dialog->NextPanel(second);
    SlideUpdates(dialog);
    Button& back = dialog->mBackButton;
    EXPECT_TRUE(back.IsFeature(CPU::kDrawn));
    EXPECT_TRUE(back.IsFeature(CPU::kHitTestable));
    EXPECT_EQ(dialog->mPanelStack.mTop, 1);
    back.TouchStart(5, 5);
    // No release needed.
    EXPECT_EQ(dialog->mSlide, 1);
    // The press is dropped although the finger is still down, and the later TouchEnd must not act
    // again: a second back action, now on the first panel, would ask Done and raise doneCalls.
    EXPECT_FALSE(*back.mDown);
    EXPECT_FALSE(back.IsFeature(CPU::kDrawn));
    EXPECT_FALSE(back.IsFeature(CPU::kHitTestable));
    back.TouchEnd(5, 5);
    EXPECT_EQ(dialog->doneCalls, 0);
    EXPECT_EQ(dialog->mPanelStack.mTop, 0);
}

TEST_F(DialogTest, APanelOpenedTwiceIsOneChild) {
    TestDialog* dialog = Open(600.0f, 400.0f);
    // Taken when both panels are already children, so opening one again must leave it unchanged.
    const int children = dialog->mChildren->mCount;
    for (int round = 0; round < 2; ++round) {
        dialog->NextPanel(second);
        SlideUpdates(dialog);
        dialog->PreviousPanel();
        SlideUpdates(dialog);
    }
    dialog->NextPanel(second);
    EXPECT_EQ(Count(dialog, second), 1);
    EXPECT_EQ(dialog->mChildren->mCount, children);
}

TEST_F(DialogTest, TheSlidesEndOnTheUpdatesTheirArithmeticGives) {
    TestDialog* dialog = Open(1000.0f, 600.0f);
    const KespRect area = dialog->mPanelArea;
    ASSERT_EQ(area.w, 908.0f);
    const float step = 1000.0f / 20.0f;
    ASSERT_EQ(dialog->mSlideStep, step);

    // Forward: NextPanel takes one step, then one per update until the width
    // is 0 or less.
    int forward = 0;
    // With 908 and a step of 50 the widths run 858, 808 and so on to 8, which makes 18 updates;
    // the last takes 8 to -42.
    for (float width = area.w - step; width > 0.0f; width -= step) ++forward;
    // Back: one step per update until the width reaches the area's.
    int backward = 0;
    // No step is taken ahead here: 0, 50 and so on to 900 are 19 widths, and the 19th update
    // passes 908 at 950.
    for (float width = 0.0f; width < area.w; width += step) ++backward;
    EXPECT_EQ(forward, 18);
    EXPECT_EQ(backward, 19);

    dialog->NextPanel(second);
    // The leaving panel narrows by a step at once while its content shifts left by the same
    // amount; the new one waits at the area's right edge with no width.
    EXPECT_EQ(first->w, area.w - step);
    EXPECT_EQ(first->mContentOffset.x, -step);
    EXPECT_EQ(second->x, area.x + area.w);
    EXPECT_EQ(second->w, 0.0f);
    EXPECT_TRUE(second->IsFeature(CPU::kDrawn));
    for (int i = 1; i < forward; ++i) {
        Step();
        ASSERT_EQ(dialog->mSlide, -1) << "update " << i;
        ASSERT_EQ(dialog->mSlideProgress, first->w / area.w);
    }
    Step();
    EXPECT_EQ(dialog->mSlide, 0);
    EXPECT_EQ(dialog->mCurrentPanel, second);
    EXPECT_EQ(second->x, area.x);
    EXPECT_EQ(second->w, area.w);
    // Exactly 0, not the -42 the steps arrive at.
    EXPECT_EQ(first->w, 0.0f);
    EXPECT_FALSE(first->IsFeature(CPU::kDrawn));
    EXPECT_EQ(dialog->mPanelStack.mTop, 1);
    EXPECT_EQ(app.mSpinFocus.mData[app.mSpinFocus.mTop - 1], second);

    dialog->PreviousPanel();
    // The leaving panel moves a step right at once, but the returning one is still 0 wide, hence
    // one update more than forward.
    EXPECT_EQ(second->x, area.x + step);
    EXPECT_EQ(second->w, area.w - step);
    EXPECT_EQ(first->w, 0.0f);
    EXPECT_TRUE(first->IsFeature(CPU::kDrawn));
    for (int i = 1; i < backward; ++i) {
        Step();
        ASSERT_EQ(dialog->mSlide, 1) << "update " << i;
    }
    Step();
    EXPECT_EQ(dialog->mSlide, 0);
    EXPECT_EQ(dialog->mCurrentPanel, first);
    EXPECT_EQ(first->w, area.w);
    EXPECT_EQ(first->mContentOffset.x, 0.0f);
    EXPECT_EQ(second->x, 0.0f);
    EXPECT_EQ(second->w, 0.0f);
    EXPECT_FALSE(second->IsFeature(CPU::kDrawn));
}

TEST_F(DialogTest, DrawingMakesTheDialogCurrent) {
    TestDialog* dialog = Open(600.0f, 400.0f);
    // Cleared first, so that only the draw can have set it.
    gCurrentDialog = nullptr;
    dialog->Core_Draw();
    EXPECT_EQ(gCurrentDialog, dialog);
    EXPECT_EQ(CurrentBundle(), &look);
    EXPECT_EQ(CurrentDialogFont(), &look.mWidgetFont);
    EXPECT_EQ(CurrentWidgetBorder(), KespPoint(10.0f, 10.0f));
    // Drawn during a slide as well.
    dialog->NextPanel(second);
    Step(3);
    dialog->Core_Draw();
    SetDialogDragMargin(7);
    EXPECT_EQ(gDialogDragMargin, 7);
    // The margin is global and outlasts the test, so it must not stay at 7 for tests that follow.
    SetDialogDragMargin(5);
}

}  // namespace
