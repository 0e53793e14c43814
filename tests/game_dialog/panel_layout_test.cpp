// The dialog panel's row layout over rows of the tests' own: sizes, group
// frames and separators, spacing, scrolling, repeated rows and Reset.

#include <gtest/gtest.h>

#include <string>

#include "tests/game_dialog/dialog_support.h"

namespace {

class PanelLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog = new Dialog;
        dialog->Resize(0.0f, 0.0f, 600.0f, 400.0f);
        dialog->SetBundle(&look);
        panel = new TestPanel;
        panel->mDialog = dialog;
        const KespRect area = dialog->mPanelArea;
        panel->Resize(area.x, area.y, area.w, area.h);
        dialog->AddCPU(panel);
        app.AddCPU(dialog);
    }
    // G: a grouped row of content height 30; H: a header 20 high; S: a spacer 10 high.
    void Build(const std::string& rows) {
        for (char kind : rows) {
            if (kind == 'G') panel->AddRow(new TestRow(30.0f, true));
            if (kind == 'H') panel->AddRow(new TestRow(20.0f, false));
            if (kind == 'S') panel->AddRow(new TestRow(10.0f, false));
        }
    }
    int Frames() const { return panel->mGroupArea.GetCount(); }
    int Separators() const {
        int n = 0;
        for (int i = 0; i < panel->rows.mCount; ++i) n += panel->rows.mItems[i]->mGroupContinues ? 1 : 0;
        return n;
    }
    float ContentHeight() const { return panel->mSwipeAreaSize[1]; }

    TestLook look;
    HeadlessApp app;
    Dialog* dialog = nullptr;
    TestPanel* panel = nullptr;
};

TEST_F(PanelLayoutTest, AnEmptyPanelIsTwiceTheMarginHighAndDoesNotScroll) {
    panel->Rehup();
    EXPECT_EQ(ContentHeight(), 28.0f);
    EXPECT_EQ(panel->mScrollAxes, 0);
    EXPECT_EQ(Frames(), 0);
}

TEST_F(PanelLayoutTest, GroupedRowsShareFramesThatHeadersAndSpacersSplit) {
    struct Case {
        const char* rows;
        int frames, separators;
    } cases[] = {{"G", 1, 0}, {"GG", 1, 1}, {"GHG", 2, 0}, {"GGG", 1, 2}, {"GGHGG", 2, 2}, {"GSG", 2, 0}, {"HS", 0, 0}};
    for (const Case& c : cases) {
        SetUp();
        Build(c.rows);
        EXPECT_EQ(Frames(), c.frames) << c.rows;
        EXPECT_EQ(Separators(), c.separators) << c.rows;
    }
}

TEST_F(PanelLayoutTest, RowsSpanThePanelOnePixelApartInsideTheMargin) {
    Build("GHG");
    TestRow* a = panel->rows.mItems[0];
    TestRow* header = panel->rows.mItems[1];
    TestRow* b = panel->rows.mItems[2];
    // Initialised at the width inside the border, then as wide as the panel.
    EXPECT_EQ(a->widthSeen, 508.0f - 20.0f);
    EXPECT_EQ(a->w, 508.0f);
    EXPECT_EQ(a->x, 0.0f);
    EXPECT_EQ(a->y, 14.0f);
    EXPECT_EQ(a->h, 50.0f);
    EXPECT_EQ(header->y, 65.0f);
    EXPECT_EQ(header->h, 20.0f);
    EXPECT_EQ(b->y, 86.0f);
    EXPECT_EQ(ContentHeight(), 86.0f + 50.0f + 1.0f + 14.0f);
    ASSERT_EQ(Frames(), 2);
    const KespRect& top = panel->mGroupArea.GetRect(0);
    EXPECT_EQ(top.y, 14.0f);
    EXPECT_EQ(top.h, 50.0f);
    EXPECT_EQ(top.w, 508.0f);
    // The child list follows the layout order.
    ASSERT_EQ(panel->mChildren->mCount, 3);
    EXPECT_EQ(panel->mChildren->At(1), header);
}

TEST_F(PanelLayoutTest, TwoGroupedRowsFormOneFrameWithTheSeparatorUnderTheFirst) {
    Build("GG");
    ASSERT_EQ(Frames(), 1);
    const KespRect& frame = panel->mGroupArea.GetRect(0);
    EXPECT_EQ(frame.y, 14.0f);
    EXPECT_EQ(frame.h, 101.0f);
    EXPECT_TRUE(panel->rows.mItems[0]->mGroupContinues);
    EXPECT_FALSE(panel->rows.mItems[1]->mGroupContinues);
}

TEST_F(PanelLayoutTest, ASpacerOfTenLeavesTwelvePixelsBetweenFrames) {
    Build("GSG");
    ASSERT_EQ(Frames(), 2);
    const KespRect& a = panel->mGroupArea.GetRect(0);
    const KespRect& b = panel->mGroupArea.GetRect(1);
    const KespRect& upper = a.y < b.y ? a : b;
    const KespRect& lower = a.y < b.y ? b : a;
    EXPECT_EQ(lower.y - (upper.y + upper.h), 12.0f);
}

TEST_F(PanelLayoutTest, TheSameRowAddedTwiceIsLaidOutTwiceAndTheLaterPlaceWins) {
    TestRow* a = panel->AddRow(new TestRow(30.0f, true));
    panel->AddRow(new TestRow(30.0f, true));
    panel->AddRow(a);
    EXPECT_EQ(panel->rows.mCount, 3);
    EXPECT_EQ(a->initializations, 2);
    EXPECT_EQ(a->y, 14.0f + 2.0f * 51.0f);
    EXPECT_EQ(ContentHeight(), 14.0f + 3.0f * 51.0f + 14.0f);
    // One child, however often it is listed.
    EXPECT_EQ(panel->mChildren->mCount, 2);
}

TEST_F(PanelLayoutTest, AddFillsTheLookAndInitialisesOnce) {
    dialog->mFontColor = Color(0.5f, 0.25f, 0.75f, 1.0f);
    TestRow* plain = new TestRow(30.0f, true);
    TestRow* coloured = new TestRow(20.0f, false);
    coloured->mColor = Color(0.2f, 0.3f, 0.4f, 1.0f);
    gCurrentDialog = nullptr;
    panel->AddRow(plain);
    panel->AddRow(coloured);
    EXPECT_EQ(gCurrentDialog, dialog);
    EXPECT_EQ(plain->mPanel, panel);
    EXPECT_EQ(plain->mFont, &look.mWidgetFont);
    EXPECT_EQ(plain->mColor.g, 0.25f);
    EXPECT_EQ(coloured->mColor.g, 0.3f);
    EXPECT_TRUE(plain->IsInitialized());
    // The child list does not initialise it again.
    panel->mChildren->Update();
    EXPECT_EQ(plain->initializations, 1);
}

TEST_F(PanelLayoutTest, AddMovesARowsChildrenWithTheBorder) {
    TestRow* grouped = new TestRow(30.0f, true);
    TestRow* header = new TestRow(20.0f, false);
    CPU* inGroup = new CPU;
    CPU* inHeader = new CPU;
    inGroup->Resize(5.0f, 5.0f, 10.0f, 10.0f);
    inHeader->Resize(5.0f, 5.0f, 10.0f, 10.0f);
    grouped->AddCPU(inGroup);
    header->AddCPU(inHeader);
    panel->AddRow(grouped);
    panel->AddRow(header);
    EXPECT_EQ(inGroup->x, 15.0f);
    EXPECT_EQ(inGroup->y, 15.0f);
    EXPECT_EQ(inHeader->x, 15.0f);
    EXPECT_EQ(inHeader->y, 5.0f);
}

TEST_F(PanelLayoutTest, ATallPanelScrollsVerticallyOnly) {
    Build("GGGGGGGGGG");
    EXPECT_EQ(ContentHeight(), 14.0f + 10.0f * 51.0f + 14.0f);
    EXPECT_EQ(panel->mScrollAxes, 1);
    // A layout while scrolled keeps the rows at their content places.
    panel->SetPos(0.0f, 100.0f);
    panel->Rehup();
    EXPECT_EQ(panel->rows.mItems[0]->y, 14.0f - 100.0f);
    EXPECT_EQ(panel->mGroupArea.GetRect(0).y, 14.0f);
    EXPECT_EQ(Separators(), 9);
}

// A panel taller than its area ends its view between rows: unscrolled, every
// row above the edge shows whole; scrolled to the end, so does the last; a
// panel that fits keeps the whole area.
TEST_F(PanelLayoutTest, ThePanelsViewEndsBetweenRows) {
    struct Case {
        const char* rows;
        float view;
    } cases[] = {
        {"GG", 266.0f},          // fits: the area (266 high)
        {"GGGGGGGGGG", 218.0f},  // the fifth row (218 .. 268) would be cut
        {"GGGGSGGGG", 229.0f},   // after a spacer the fifth grouped row starts at 229
        {"HGGGGHGGGG", 260.0f},  // headers: the fifth grouped row starts at 260
    };
    for (const Case& c : cases) {
        SetUp();
        Build(c.rows);
        EXPECT_EQ(panel->h, c.view) << c.rows;
        for (int i = 0; i < panel->rows.mCount; ++i) {
            const TestRow* row = panel->rows.mItems[i];
            if (row->y < panel->h) {
                EXPECT_LE(row->y + row->h, panel->h) << c.rows << " row " << i;
            }
        }
        panel->SetPos(0.0f, 10000.0f);
        const TestRow* last = panel->rows.mItems[panel->rows.mCount - 1];
        EXPECT_GE(last->y, 0.0f) << c.rows;
        EXPECT_LE(last->y + last->h, panel->h) << c.rows;
        // Laid out again while scrolled, the view stays.
        panel->Rehup();
        EXPECT_EQ(panel->h, c.view) << c.rows;
    }
}

TEST_F(PanelLayoutTest, ResetKillsEveryRowAndEmptiesThePanel) {
    Build("GGHG");
    panel->ResetRows();
    EXPECT_EQ(panel->rows.mCount, 0);
    EXPECT_EQ(panel->mChildren->mCount, 0);
    EXPECT_EQ(Frames(), 0);
    EXPECT_EQ(ContentHeight(), 28.0f);
}

}  // namespace
