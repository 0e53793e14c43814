// Rollout layout: cells, group boxes, separators, collapsed groups, header
// buttons, scrolling to an opened group, group state and lookups.

#include "tests/ui_panel/panel_support.h"

namespace {

KespRect RectOf(const CPU& cpu) { return KespRect(cpu.x, cpu.y, cpu.w, cpu.h); }

class TweakLayoutTest : public tweak::PanelApp {
protected:
    // A 300-wide panel whose main rollout is 100 high, not yet laid out.
    CPanelRollout* Rollout() {
        MakePanel(300.0f, 130.0f);
        Step();
        Take();
        return mPanel->mMainRollout;
    }
};

TEST_F(TweakLayoutTest, TwoControlsInABoxedGroup) {
    CPanelRollout* rollout = Rollout();
    CPanelGroup* group = rollout->StartGroup("", true, false, true);
    CPanelControl* a = group->AddStatic("A");
    CPanelControl* b = group->AddStatic("B");
    rollout->Rehup();
    EXPECT_EQ(a->mCell, KespRect(10.0f, 7.0f, 280.0f, 43.0f));
    EXPECT_EQ(b->mCell, KespRect(10.0f, 51.0f, 280.0f, 43.0f));
    EXPECT_EQ(RectOf(*a), KespRect(10.0f, 13.0f, 280.0f, 35.0f));
    EXPECT_EQ(RectOf(*b), KespRect(10.0f, 53.0f, 280.0f, 35.0f));
    EXPECT_EQ(group->mRect, KespRect(10.0f, 9.0f, 280.0f, 83.0f));
    EXPECT_EQ(rollout->mSwipeAreaSize[0], 0.0f);
    EXPECT_EQ(rollout->mSwipeAreaSize[1], 100.0f);
    EXPECT_EQ(a->mParent, rollout);
    EXPECT_TRUE(a->mPlaced && b->mPlaced);
    rollout->Draw();
    EXPECT_EQ(mPanel->boxes, std::vector<KespRect>{group->mRect});
    EXPECT_EQ(mPanel->highlights, std::vector<KespRect>{KespRect(-1.0f, -1.0f, -1.0f, -1.0f)});
    EXPECT_EQ(mPanel->borders, std::vector<KespRect>{KespRect(10.0f, 50.0f, 280.0f, 1.0f)});
    // A group that is not boxed draws nothing.
    group->mBoxed = false;
    mPanel->boxes.clear();
    mPanel->borders.clear();
    rollout->Draw();
    EXPECT_TRUE(mPanel->boxes.empty());
    EXPECT_TRUE(mPanel->borders.empty());
}

TEST_F(TweakLayoutTest, CollapsedGroupsAndHeaderButtons) {
    CPanelRollout* rollout = Rollout();
    mPanel->mFont = &font;
    CPanelGroup* plain = rollout->StartGroup("", true, false, true);
    plain->AddStatic("A");
    CPanelGroup* folded = rollout->StartGroup("MORE", true, true, false);
    CPanelControl* hidden = folded->AddStatic("B");
    rollout->Rehup();
    // 5 + 6 + 39 + 10, then S and the header's height; no M after it.
    const float hh = font.Height(StringUTF8("MORE"));
    ASSERT_GT(hh, 0.0f);
    EXPECT_EQ(rollout->mSwipeAreaSize[1], 60.0f + 6.0f + hh);
    EXPECT_EQ(hidden->mParent, nullptr);
    EXPECT_EQ(plain->mHeaderButton.mParent, nullptr);
    EXPECT_EQ(RectOf(plain->mHeaderButton), KespRect(-1.0f, -1.0f, -1.0f, -1.0f));
    EXPECT_EQ(folded->mHeaderButton.mParent, rollout);
    const float hw = font.Width(StringUTF8("MORE")) + 25.0f;
    EXPECT_EQ(RectOf(folded->mHeaderButton), KespRect(10.0f, 66.0f + hh - 2.0f * hh, hw, 2.0f * hh));
    // A collapsed group draws its box but no separators.
    rollout->Draw();
    EXPECT_EQ(mPanel->boxes.size(), 2u);

    // Its header opens it at the next update.
    ClickOn(&folded->mHeaderButton);
    EXPECT_TRUE(folded->mExpanded);
    EXPECT_TRUE(rollout->mLayoutDirty);
    EXPECT_EQ(Take(), std::vector<std::string>{"ExpandedGroup MORE"});
    Step();
    EXPECT_FALSE(rollout->mLayoutDirty);
    EXPECT_EQ(hidden->mParent, rollout);
}

TEST_F(TweakLayoutTest, OpeningAGroupScrollsItIntoView) {
    struct Case {
        const char* what;
        int above;      // one-control groups before the collapsed one
        int inside;     // controls of the collapsed group
        float scrollY;  // after opening
    } cases[] = {
        // Two groups of 55 units above: the box (10, 119, 280, 83) ends at
        // 202, which comes to the visible bottom (100).
        {"box ends at the bottom", 2, 2, 102.0f},
        // A box of 5 controls (203 high) is taller than the rollout: its
        // middle (119 + 101.5) comes to the bottom.
        {"middle at the bottom", 2, 5, 120.5f},
        // Already visible: no scrolling.
        {"visible", 0, 1, 0.0f},
    };
    for (const Case& c : cases) {
        CPanelRollout* rollout = Rollout();
        for (int i = 0; i < c.above; ++i) rollout->StartGroup("", true, false, true)->AddStatic("A");
        CPanelGroup* group = rollout->StartGroup("", true, true, false);
        for (int i = 0; i < c.inside; ++i) group->AddStatic("B");
        rollout->StartGroup("", true, false, true)->AddStatic("C");
        rollout->StartGroup("", true, false, true)->AddStatic("D");
        rollout->StartGroup("", true, false, true)->AddStatic("E");
        rollout->Rehup();
        rollout->Notify(&group->mHeaderButton);
        EXPECT_EQ(rollout->mScrollToGroup, group);
        Step();
        EXPECT_EQ(rollout->mScroll.y, c.scrollY) << c.what;
        EXPECT_EQ(rollout->mScrollToGroup, nullptr);
        mPanel->Kill();
        Steps(3);
    }
}

TEST_F(TweakLayoutTest, RehupKeepsTheScroll) {
    CPanelRollout* rollout = Rollout();
    CPanelGroup* group = rollout->StartGroup("", true, false, true);
    for (int i = 0; i < 6; ++i) group->AddStatic("S");
    rollout->Rehup();
    rollout->SetPos(0.0f, 40.0f);
    CPanelControl* first = group->mControls.mItems[0];
    EXPECT_EQ(first->y, 13.0f - 40.0f);
    rollout->Rehup();
    EXPECT_EQ(rollout->mScroll.y, 40.0f);
    EXPECT_EQ(first->y, 13.0f - 40.0f);
    // Cells stay unscrolled: a point finds its control however far it went.
    CPanelControl* second = group->mControls.mItems[1];
    EXPECT_EQ(rollout->FindControl(20, 30 + 60), second);
    EXPECT_EQ(rollout->FindControl(20, 30 + 45), first);
    // The one unit between two cells belongs to neither.
    EXPECT_EQ(rollout->FindControl(20, 30 + 50), nullptr);
    EXPECT_EQ(rollout->FindControl(5, 30 + 60), nullptr);
    EXPECT_EQ(rollout->FindControl(20, 10), nullptr);
}

TEST_F(TweakLayoutTest, GroupStateBackupAndRestore) {
    CPanelRollout* rollout = Rollout();
    Array<bool> state;
    rollout->BackupGroupState(state);
    EXPECT_EQ(state.mSize, 0);
    for (int i = 0; i < 3; ++i) rollout->StartGroup("", true, true, i != 1);
    rollout->BackupGroupState(state);
    ASSERT_EQ(state.mSize, 3);
    EXPECT_TRUE(state[0]);
    EXPECT_FALSE(state[1]);
    EXPECT_TRUE(state[2]);
    rollout->mLayoutDirty = false;

    Array<bool> fewer;
    fewer[0] = false;
    rollout->RestoreGroupState(fewer);
    EXPECT_FALSE(rollout->mGroups.mItems[0]->mExpanded);
    EXPECT_FALSE(rollout->mGroups.mItems[1]->mExpanded);
    EXPECT_TRUE(rollout->mGroups.mItems[2]->mExpanded);
    EXPECT_FALSE(rollout->mLayoutDirty);

    Array<bool> more;
    for (int i = 0; i < 5; ++i) more[i] = true;
    rollout->RestoreGroupState(more);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(rollout->mGroups.mItems[i]->mExpanded) << i;

    Array<bool> empty;
    rollout->mGroups.mItems[0]->mExpanded = false;
    rollout->RestoreGroupState(empty);
    EXPECT_FALSE(rollout->mGroups.mItems[0]->mExpanded);
}

TEST_F(TweakLayoutTest, LookupsByNameAndId) {
    CPanelRollout* rollout = Rollout();
    CPanelGroup* first = rollout->StartGroup("Look", true, false, true);
    first->AddStatic("Label");
    CPanelGroup* second = rollout->StartGroup("Sound", true, false, true);
    CPanelControl* box = second->AddCheckbox("label", true);
    CPanelControl* exact = second->AddStatic("Exact");
    exact->mName.mCaseSensitive = true;
    EXPECT_EQ(rollout->FindGroup("sound"), second);
    EXPECT_EQ(rollout->FindGroup("Nothing"), nullptr);
    EXPECT_EQ(rollout->FindControl("LABEL"), first->mControls.mItems[0]);
    EXPECT_EQ(rollout->FindControl(CPanelControl::kCheckbox), box);
    EXPECT_EQ(rollout->FindControl(CPanelControl::kSlider), nullptr);
    EXPECT_EQ(rollout->FindControl("exact"), nullptr);
    EXPECT_EQ(rollout->FindControl("Exact"), exact);
    // A new group does not replace the current one when only created.
    CPanelGroup* side = rollout->CreateGroup("Side", false);
    EXPECT_EQ(rollout->GetCurrentGroup(), second);
    EXPECT_FALSE(side->mBoxed);
    EXPECT_FALSE(side->mCollapsible);
    EXPECT_TRUE(side->mExpanded);
}

TEST_F(TweakLayoutTest, ResetEmptiesTheRollout) {
    CPanelRollout* rollout = Rollout();
    CPanelGroup* group = rollout->StartGroup("", true, true, true);
    group->AddStatic("A");
    group->AddSlider("B", 0.5f);
    rollout->Rehup();
    rollout->Reset();
    EXPECT_EQ(rollout->mGroups.mCount, 0);
    EXPECT_EQ(rollout->mControls.mCount, 0);
    EXPECT_EQ(rollout->mCurrentGroup, nullptr);
    EXPECT_EQ(rollout->mChildren ? rollout->mChildren->mCount : 0, 0);
    rollout->Rehup();
    EXPECT_EQ(rollout->mSwipeAreaSize[1], 5.0f);
    // A current group is made on demand: unnamed, boxed, open.
    CPanelGroup* made = rollout->GetCurrentGroup();
    EXPECT_TRUE(made->mBoxed);
    EXPECT_TRUE(made->mExpanded);
    EXPECT_FALSE(made->mCollapsible);
}

TEST_F(TweakLayoutTest, AlignRowsLineUpTheirValueWidgets) {
    CPanelRollout* rollout = Rollout();
    CPanelGroup* group = rollout->StartGroup("", true, false, true);
    auto* shortName = group->AddSlider("ab", 0.0f);
    auto* longName = group->AddTextbox("abcdef", "x", "");
    auto* alone = group->AddSlider("abcdefghij", 0.0f);
    group->Align("ab|abcdef");
    mPanel->drawnWhilePlacing.clear();
    rollout->Rehup();
    // Drawn once each while placing; the widest left edge wins and right
    // edges stay.
    EXPECT_EQ(mPanel->drawnWhilePlacing, (std::vector<bool>{true, true}));
    EXPECT_FALSE(mPanel->mPlacingOnly);
    EXPECT_EQ(RectOf(shortName->mSlider), KespRect(46.0f, 2.0f, 186.0f, 10.0f));
    EXPECT_EQ(RectOf(longName->mTextBox), KespRect(46.0f, 2.0f, 150.0f, 12.0f));
    EXPECT_EQ(alone->mSlider.x, 0.0f);
}

}  // namespace
