// The static, inverted check-box, text, number and list rows on the rows
// fixture's headless dialog.

#include <climits>

#include "game/ui/dialog_rows.h"
#include "tests/game_dialog_rows/rows_support.h"

namespace {

using rows::RowsTest;

// Bind each row to a local variable, add it to the headless dialog, then draw it or send it clicks
// and keys. The checks read the variable the row writes through its pointer, the "changed" events
// it sends, and the labels and sprites of the last draw. Sprites are told apart by texture number,
// so each picture has its own.
constexpr int kIconTexture = 50;
constexpr int kPlusTexture = 60;  // frame 0; the minus is 61

class MoreRowsTest : public RowsTest {
protected:
    void SetUp() override {
        // The base fixture comes first; the number buttons and the text inset are then added to
        // the look, before a test adds its row.
        RowsTest::SetUp();
        look.mNumberButtons.GuaranteeSize(2, false);
        for (int i = 0; i < 2; ++i)
            look.mNumberButtons[i].ManualLoad(kPlusTexture + i, KespRect(0.0f, 0.0f, 16.0f, 16.0f), 16, 16, 16.0f,
                                              16.0f, 0.0f, 0.0f, false);
        look.mTextBoxInset = KespPoint(3.0f, 0.0f);
    }
    // Counts reports of this row alone, including those where the value stayed the same.
    int Changes(DialogWidget* row) const {
        int n = 0;
        for (const auto& e : dialog->events) n += (e.what == std::string("changed") && e.widget == row) ? 1 : 0;
        return n;
    }
    // Clicks a child of a row at its centre.
    void ClickChild(CPU* child) { ClickAt(PageOf(child, child->w / 2.0f, child->h / 2.0f)); }
};

TEST_F(MoreRowsTest, StaticRowTakesTheIconsHeightAndPassesTouches) {
    Sprite icon;
    icon.ManualLoad(kIconTexture, KespRect(0.0f, 0.0f, 24.0f, 40.0f), 24, 40, 24.0f, 40.0f, 0.0f, 0.0f, false);
    auto* row = Add(new DialogStatic("NOTE", &icon));
    // The icon's 40 plus a border of 10 above and below: 60.
    EXPECT_EQ(row->h, 40.0f + 2.0f * 10.0f);
    EXPECT_FALSE(row->IsFeature(CPU::kHitTestable));
    const IPoint at = PageOf(row, row->w / 2.0f, row->h / 2.0f);
    // The row's own centre is asked for, so the hit has to pass through it to something else.
    EXPECT_NE(app.GetCPUAtPos(at.x, at.y), row);
    DrawRow(row);
    EXPECT_EQ(sprites.Count(kIconTexture), 1);
    ASSERT_EQ(dialog->labels.size(), 1u);
    EXPECT_EQ(dialog->labels[0], "NOTE");
}

TEST_F(MoreRowsTest, InvertedCheckboxShowsTickedWhileFalse) {
    bool value = true;
    auto* row = Add(new DialogCheckboxInverted("SOUND OFF", &value));
    DrawRow(row);
    // With true the first picture is drawn; the click writes false and the next draw uses the
    // second.
    EXPECT_EQ(sprites.Count(rows::kCheckboxTexture), 1);
    ClickRow(row);
    EXPECT_FALSE(value);
    EXPECT_EQ(Changes(row), 1);
    DrawRow(row);
    EXPECT_EQ(sprites.Count(rows::kCheckboxTexture + 1), 1);
    EXPECT_EQ(sprites.Count(rows::kCheckboxTexture), 0);
}

TEST_F(MoreRowsTest, TextRowCopiesTheTextEvenOnCancel) {
    String name("ann");
    auto* row = Add(new DialogTextbox("NAME", &name));
    EXPECT_STREQ(row->mTextBox.Text().c(), "ann");
    // The cursor starts behind the last of the three letters, so the typed 'e' gives "anne" and
    // not "eann".
    EXPECT_EQ(row->mTextBox.mCursor, 3);
    EXPECT_EQ(row->mTextBox.mFont, &look.mWidgetFont);
    EXPECT_EQ(row->mTextBox.mTextInset, 3);
    ClickChild(&row->mTextBox);
    ASSERT_TRUE(row->mTextBox.IsFocusKeyboard(false));
    row->mTextBox.Core_Char('e');
    row->mTextBox.Core_KeyDown(27);
    EXPECT_STREQ(name.c(), "anne");
    // Code 6 (focus lost after the change), then code 5: two reports.
    EXPECT_EQ(Changes(row), 2);
}

TEST_F(MoreRowsTest, NumberRowStepsAndClamps) {
    int value = 10;
    auto* row = Add(new DialogNumberbox("LIVES", &value, "0000", 0, 10));
    EXPECT_STREQ(row->mTextBox.Text().c(), "10");
    EXPECT_FALSE(row->mTextBox.mShowClearButton);
    ClickChild(&row->mIncreaseButton);
    // 10 is already the maximum, so the step to 11 is clamped back, and the press is still
    // reported as a change.
    EXPECT_EQ(value, 10);
    EXPECT_EQ(Changes(row), 1);
    ClickChild(&row->mDecreaseButton);
    EXPECT_EQ(value, 9);
    EXPECT_STREQ(row->mTextBox.Text().c(), "9");
    // Confirmed with letters: 0; twenty digits saturate to the maximum.
    ClickChild(&row->mTextBox);
    // Text without digits reads as 0, which lies within 0 to 10 and is stored as it is.
    row->mTextBox.SetText("abc");
    row->mTextBox.Core_KeyDown(13);
    EXPECT_EQ(value, 0);
    ClickChild(&row->mTextBox);
    row->mTextBox.SetText("99999999999999999999");
    row->mTextBox.Core_KeyDown(13);
    EXPECT_EQ(value, 10);
    // Too many digits stop at the limit of int instead of wrapping round, so the clamp to the
    // range gets a value of the right sign.
    EXPECT_EQ(DialogNumberbox::ParseInt("-99999999999999999999"), INT_MIN);
    // Leading space is skipped and reading ends at the first character that is no digit.
    EXPECT_EQ(DialogNumberbox::ParseInt(" 42x"), 42);
}

TEST_F(MoreRowsTest, NumberRowWithReversedRangeStoresTheMinimum) {
    int value = 3;
    // The minimum 7 is above the maximum 2. Decreasing 3 gives 2 and increasing 7 gives 8; both
    // end at 7, so the minimum has the last word.
    auto* row = Add(new DialogNumberbox("ODD", &value, "00", 7, 2));
    ClickChild(&row->mDecreaseButton);
    EXPECT_EQ(value, 7);
    ClickChild(&row->mIncreaseButton);
    EXPECT_EQ(value, 7);
}

TEST_F(MoreRowsTest, NumberRowGroupNeverStartsLeftOfTheLabel) {
    int value = 1;
    auto* row = Add(new DialogNumberbox(String(std::string(100, 'W').c_str()), &value, "00000000000000000000", 0, 9));
    const KespRect label = look.mWidgetFont.GetBoundingRect(StringUTF8(row->mLabel), 0.0f, 0.0f, 1);
    // The group begins after the label and the border of 10, with one unit allowed for rounding.
    EXPECT_GE(row->mDecreaseButton.x, label.w + 10.0f - 1.0f);
    // Twenty zeros and an inset of 3 on each side would be the full width; the box has to be
    // narrower to make room for the label.
    EXPECT_LT(row->mTextBox.w, look.mWidgetFont.Width(StringUTF8("00000000000000000000")) + 6.0f);
    EXPECT_LE(row->mIncreaseButton.x + row->mIncreaseButton.w, row->w);
}

TEST_F(MoreRowsTest, ListRowClampsOpensAndStoresTheChoice) {
    struct Case {
        int8_t bound;
        int8_t stored;
    } cases[] = {{7, 2}, {-3, 0}, {1, 1}};
    // With ids 0 to 2, a bound 7 becomes 2 and -3 becomes 0, written back to the variable as the
    // row is added.
    for (const Case& c : cases) {
        int8_t value = c.bound;
        auto* row = new DialogList("SPEED: FAST.", &value);
        // The choices have to be in place before Add, which clamps the value and builds the choice
        // panel from them.
        for (int id = 0; id < 3; ++id) row->mChoices += DialogList::Choice{Sprintf("S%d", id), id};
        Add(row);
        EXPECT_EQ(value, c.stored);
        ASSERT_NE(row->mChoicePanel, nullptr);
        // The title is the label up to its colon; "MODE" below has none and is taken whole.
        EXPECT_STREQ(row->mChoicePanel->mTitle.c(), "SPEED");
    }
    int8_t value = 0;
    auto* row = new DialogList("MODE", &value);
    row->mChoices += DialogList::Choice{"EASY", 5};
    row->mChoices += DialogList::Choice{"HARD", 9};
    // 300 does not fit an int8_t, whose largest value is 127, so this choice gets no button: two
    // widgets for three choices.
    row->mChoices += DialogList::Choice{"BAD", 300};
    Add(row);
    EXPECT_STREQ(row->mChoicePanel->mTitle.c(), "MODE");
    ASSERT_EQ(row->mChoicePanel->mWidgets.mCount, 2);
    ClickRow(row);
    ASSERT_EQ(dialog->opened.size(), 1u);
    EXPECT_EQ(dialog->opened[0], row->mChoicePanel);
    // The second choice's button stores its id.
    static_cast<CPU*>(row->mChoicePanel->mWidgets.mItems[1])->mNotifyCode = 0;
    // Called directly, in place of a click on the button in the opened panel.
    row->Notify(row->mChoicePanel->mWidgets.mItems[1]);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(Changes(row), 1);
    DrawRow(row);
    ASSERT_EQ(dialog->labels.size(), 2u);
    EXPECT_EQ(dialog->labels[1], "HARD");
    // Changed from outside beyond the ids: clamped before indexing.
    value = 100;
    DrawRow(row);
    EXPECT_EQ(dialog->labels[1], "HARD");
}

TEST_F(MoreRowsTest, ListWithoutChoicesDrawsOnlyItsLabel) {
    int8_t value = 0;
    auto* row = Add(new DialogList("EMPTY", &value));
    DrawRow(row);
    // A second label would be the current choice; with an empty list there is none to look up, and
    // the value is left alone.
    EXPECT_EQ(dialog->labels.size(), 1u);
    EXPECT_EQ(value, 0);
}

}  // namespace
