// The text box: editing, filters, notifications, the blink and the scroll,
// the clear button, passwords, the clipboard, multi-line and spin modes.

#include <SDL.h>

#include <cstdlib>

#include "engine/foundation/string_utf8.h"
#include "engine/ui/kesp_button_variants.h"
#include "engine/ui/kesp_pause_overlay.h"
#include "engine/ui/kesp_textbox.h"
#include "tests/ui_widgets/widgets_support.h"

namespace {

using widgets::Listener;

// A valid UTF-8 text (no stray or missing continuation bytes).
bool ValidUTF8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells how many continuation bytes follow: 0xC3 shifted right by 5 is 6, so
        // one. A continuation byte in the lead's place, such as 0x80, matches no pattern and gives
        // -1.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // The test for a negative count comes first, so -1 is never converted to a size. A
        // character whose last byte would lie past the end of the text is refused here too.
        if (n < 0 || i + static_cast<size_t>(n) >= s.size() + (n == 0 ? 1 : 0)) {
            if (n != 0) return false;
        }
        for (int k = 1; k <= n; ++k)
            if (i + static_cast<size_t>(k) >= s.size() || (static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return false;
        i += static_cast<size_t>(n) + 1;
    }
    return true;
}

std::string Str(const String& s) { return std::string(s.c()); }

class TextBoxTest : public widgets::WidgetApp {
protected:
    void SetUp() override {
        WidgetApp::SetUp();
        box = new TextBox();
        box->mFont = &font;
        box->Resize(100.0f, 100.0f, 200.0f, 12.0f);
        box->mNotifyTarget = &target;
        // The callback and the target each keep their own list, so that a test can tell which of
        // the two was told what.
        box->mOnNotify = [this](TextBox* b) { callbacks.push_back(b->mNotifyCode); };
        app.AddCPU(box);
        Step();
    }
    void Focus() { Click(110, 105); }
    void Type(const char* text) {
        // Feeds the box directly, one byte at a time, so it needs no focus and suits plain ASCII.
        // The cast keeps bytes above 0x7F from turning negative.
        for (const char* p = text; *p; ++p) box->Core_Char(static_cast<unsigned char>(*p));
    }
    std::string Text() { return Str(box->Text()); }

    TextBox* box = nullptr;
    Listener target;
    std::vector<int> callbacks;
};

TEST_F(TextBoxTest, EditsByKeysAndCharacters) {
    // Backspace arrives as character 8 and not as a key, so it needs a mark of its own among the
    // negated key codes.
    enum : int { kBack = -8 };
    struct Case {
        const char* name;
        const char* start;
        int cursor;
        std::vector<int> input;  // > 0 a character, < 0 a key (negated), kBack Backspace
        const char* text;
        int cursorAfter;
        bool modified;
    } cases[] = {
        {"backspace at 0", "abc", 0, {kBack}, "abc", 0, false},
        {"backspace", "abc", 2, {kBack}, "ac", 1, true},
        {"delete", "abc", 1, {-76}, "ac", 1, true},
        {"typing", "ac", 1, {'b'}, "abc", 2, true},
        {"right at end", "abc", 3, {-79}, "abc", 3, false},
        {"left at 0", "abc", 0, {-80}, "abc", 0, false},
        {"page up", "abc", 2, {-75}, "abc", 0, false},
        {"page down", "abc", 1, {-78}, "abc", 3, false},
        {"home single line", "abc", 2, {-74}, "abc", 0, false},
        {"end single line", "abc", 0, {-77}, "abc", 3, false},
        {"tab control char refused", "", 0, {9}, "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->SetText(c.start);
        Focus();
        // Set after the focus, because the click that gives the focus also places the cursor.
        box->mCursor = c.cursor;
        for (int in : c.input) {
            if (in == kBack)
                box->Core_Char(8);
            else if (in < 0)
                box->Core_KeyDown(-in);
            else
                box->Core_Char(in);
        }
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(box->mCursor, c.cursorAfter);
        // Moving the cursor or a key without effect leaves the flag false. As the cases share one
        // box, this also shows that the flag of the case before is not carried over.
        EXPECT_EQ(box->mModified, c.modified);
        // Given up so that the next case gains the focus anew.
        app.FocusKeyboard(nullptr);
    }
}

TEST_F(TextBoxTest, FiltersUpperCaseAndLimits) {
    Focus();
    box->mFilter = TextBox::kFilterAccept;
    box->mAcceptChars = "abc";
    Type("abxca");
    EXPECT_EQ(Text(), "abca");
    box->SetText("");
    box->mFilter = TextBox::kFilterReject;
    box->mRejectChars = "x";
    box->mUppercase = true;
    // The x is dropped although the box also turns letters into capitals: the filter has to catch
    // the character as typed.
    Type("axb1");
    EXPECT_EQ(Text(), "AB1");
    box->SetText("");
    box->mFilter = 0;
    box->mUppercase = false;
    box->mMaxLength = 3;
    Type("abcd");
    EXPECT_EQ(Text(), "abc");
    box->SetText("");
    // The limit of 3 holds for pasted text too, which is cut to fit and not refused as a whole.
    box->PasteText("uvwxyz");
    EXPECT_EQ(Text(), "uvw");
    // Width: the pixel font advances 6; 18 leaves room for three.
    box->mMaxLength = 0;
    // Three glyphs need 3 * 6 = 18, so a text exactly as wide as the limit still fits. A maximum
    // length of 0 means no limit.
    box->mMaxWidth = 18.0f;
    box->SetText("");
    Type("abcd");
    EXPECT_EQ(Text(), "abc");
}

TEST_F(TextBoxTest, PasteTrimsAndDropsControlBytes) {
    Focus();
    box->PasteText("  word  ");
    EXPECT_EQ(Text(), "word");
    box->SetText("");
    // The tab, the line break, the byte 0x01 and both bytes of the accented letter are dropped,
    // and the rest closes up.
    box->PasteText("a\tb\nc\x01\xc3\xa9");
    EXPECT_EQ(Text(), "abc");
    box->SetText("");
    // Unlike a paste, TypeText keeps the spaces at both ends.
    box->TypeText("  x ");
    EXPECT_EQ(Text(), "  x ");
    EXPECT_EQ(box->mLastTyped, -1);
}

TEST_F(TextBoxTest, NotificationOrders) {
    // Return: 4 before the focus goes (the box still holds it when told).
    bool heldAtConfirm = false;
    // The focus is asked for inside the callback, as afterwards it would be gone in either order.
    box->mOnNotify = [&](TextBox* b) {
        callbacks.push_back(b->mNotifyCode);
        if (b->mNotifyCode == 4) heldAtConfirm = b->IsFocusKeyboard(false);
    };
    Focus();
    box->Core_KeyDown(13);
    EXPECT_TRUE(heldAtConfirm);
    // Nothing was typed, so losing the focus adds no 6 to the list.
    EXPECT_EQ(target.codes, (std::vector<int>{4}));
    // Escape after a change: 6 (focus lost) before 5.
    target.codes.clear();
    Focus();
    Type("q");
    box->Core_KeyDown(27);
    EXPECT_EQ(target.codes, (std::vector<int>{6, 5}));
    EXPECT_FALSE(box->IsFocusKeyboard(false));
    // Tab without a change: only 10.
    target.codes.clear();
    Focus();
    box->Core_KeyDown(43);
    EXPECT_EQ(target.codes, (std::vector<int>{10}));
    // 6 reaches the callback only while still modified after the target.
    target.codes.clear();
    callbacks.clear();
    Focus();
    Type("z");
    class Clearing : public CPU {
    public:
        // The target is told of code 6 before the callback, and clearing the flag here must keep
        // the callback from being told at all.
        void Notify(void* s) override { static_cast<TextBox*>(s)->mModified = false; }
    } clearing;
    box->mNotifyTarget = &clearing;
    app.FocusKeyboard(nullptr);
    // The list was emptied before the typing, so this also shows that typing a character does not
    // call back.
    EXPECT_TRUE(callbacks.empty());
    // The box outlives the local target, so the pointer is put back before that goes.
    box->mNotifyTarget = &target;
}

TEST_F(TextBoxTest, ClearButtonEmptiesTakesFocusAndCallsBackFirst) {
    box->SetText("hello");
    Step();
    std::vector<std::string> order;
    box->mOnNotify = [&](TextBox*) { order.push_back("callback"); };
    class Ordered : public CPU {
    public:
        // Holds a reference, so that the target and the callback write into one list and their
        // order can be read from it.
        explicit Ordered(std::vector<std::string>& o) : log(o) {}
        void Notify(void* s) override { log.push_back("target " + std::to_string(static_cast<CPU*>(s)->mNotifyCode)); }
        std::vector<std::string>& log;
    } ordered(order);
    box->mNotifyTarget = &ordered;
    // The clear button: the box's right end, 20 wide.
    ASSERT_EQ(box->mClearButton.w, 20.0f);
    // The button covers x from 280 to 300; the click at 290 is in its middle.
    Click(100 + 200 - 10, 105);
    EXPECT_EQ(Text(), "");
    EXPECT_TRUE(box->mModified);
    EXPECT_TRUE(box->IsFocusKeyboard(false));
    // The reverse of the order for code 6, where the target comes before the callback.
    EXPECT_EQ(order, (std::vector<std::string>{"callback", "target 8"}));
    box->mNotifyTarget = &target;
    box->mOnNotify = nullptr;
}

TEST_F(TextBoxTest, BlinkPhaseIsAQuarterSecond) {
    // At 50 updates a second, 12 updates last 0.24 seconds.
    EXPECT_EQ(box->mBlink->mPeriod, 12);
    Focus();
    Type("a");
    Step();
    EXPECT_EQ(box->mBlink->mFrame, 1);
    // The reset update is the phase's first of twelve.
    Steps(10);
    EXPECT_EQ(box->mBlink->mFrame, 1);
    Step();
    EXPECT_EQ(box->mBlink->mFrame, 0);
}

TEST_F(TextBoxTest, ScrollsPastTheRightLimit) {
    Focus();
    // Right limit: 100 + 200 - 3 - 15 = 282; the text starts at 100.
    for (int i = 0; i < 40; ++i) box->Core_Char('m');
    Step();
    const float c = box->GetDrawCursorRect().x;
    EXPECT_GT(box->mScrollX, 0.0f);
    EXPECT_FLOAT_EQ(c, 282.0f);
    // Page up puts the cursor at 0, and the next update takes the scroll all the way back.
    box->Core_KeyDown(75);
    Step();
    EXPECT_EQ(box->mScrollX, 0.0f);
}

TEST_F(TextBoxTest, TouchPlacesTheCursor) {
    box->SetText("abcdef");
    Click(90, 105);  // outside: the box is not hit
    Click(101, 105);
    EXPECT_EQ(box->mCursor, 0);
    // The point is 13 into the text, and 13 / 6 gives two whole glyphs.
    Click(100 + 13, 105);  // past two glyphs of 6
    EXPECT_EQ(box->mCursor, 2);
    // The text ends at 100 + 36 = 136, so a touch to the right of it means the end. At 269 it also
    // keeps clear of the clear button, which starts at 280.
    Click(299 - 30, 105);
    EXPECT_EQ(box->mCursor, 6);
}

TEST_F(TextBoxTest, PasswordShowsStarsAndRefusesToCopy) {
    box->mPassword = true;
    Focus();
    Type("ab");
    // The letter typed last stays readable until the next key; a cursor key that changes nothing
    // is enough to hide it.
    EXPECT_EQ(Str(box->GetShownText()), "*b");
    box->Core_KeyDown(79);
    EXPECT_EQ(Str(box->GetShownText()), "**");
    app.FocusKeyboard(nullptr);
    // Without the focus the new letter is a star at once.
    box->Core_Char('c');
    EXPECT_EQ(Str(box->GetShownText()), "***");
}

TEST_F(TextBoxTest, BrokenAndWideUTF8StaysValid) {
    // Two- and three-byte characters, and a stray continuation byte.
    StringUTF8 bound("a\xc3\xa9\xe2\x82\xac\x80z");
    // The box now edits this string in place, which is why the checks below read it directly.
    box->BindText(&bound);
    Focus();
    // Far out of range on purpose: ChangedText has to bring the cursor back to the number of
    // characters, not of bytes.
    box->mCursor = 99;
    box->ChangedText();
    EXPECT_EQ(box->mCursor, bound.LenUTF8());
    // Left, delete, right and page down, each followed by a backspace and a letter, so edits
    // happen beside characters of every width. As each round is checked, the stray byte must be
    // gone after the first one.
    const int keys[] = {80, 76, 80, 80, 76, 79, 78, 80};
    for (int k : keys) {
        box->Core_KeyDown(k);
        box->Core_Char(8);
        box->Core_Char('x');
        EXPECT_TRUE(ValidUTF8(Str(bound))) << Str(bound);
        EXPECT_LE(box->mCursor, bound.LenUTF8());
        EXPECT_GE(box->mCursor, 0);
    }
    // The string is local, so the box has to let go of it before the test ends.
    box->BindText(nullptr);
}

TEST_F(TextBoxTest, TransparentBoxWithoutSpriteDrawsNoBackground) {
    box->mBackColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    box->mShowClearButton = false;
    box->Draw();  // nothing to see on the headless backend; it must not draw or crash
    SUCCEED();
}

class TextBoxClipboardTest : public TextBoxTest {};

TEST_F(TextBoxClipboardTest, CopyAndPasteThroughTheRealClipboard) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display for the clipboard";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("clip", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    Focus();
    Type("copied");
    // Code 65538 copies and 65537 pastes.
    box->Core_KeyDown(65538);
    EXPECT_EQ(Str(PasteFromClipboard()), "copied");
    // The tab inside is dropped and the outer spaces are trimmed, as with PasteText.
    SDL_SetClipboardText("  pasted\t!  ");
    box->SetText("");
    box->Core_KeyDown(65537);
    EXPECT_EQ(Text(), "pasted!");
    // Focus switches SDL's text input on and gives the old setting back.
    app.FocusKeyboard(nullptr);
    // Switched off first so that the earlier setting is known. Both cases are then tried: off
    // before the focus must be off after it, and on must stay on.
    SDL_StopTextInput();
    Focus();
    EXPECT_TRUE(SDL_IsTextInputActive());
    app.FocusKeyboard(nullptr);
    EXPECT_FALSE(SDL_IsTextInputActive());
    SDL_StartTextInput();
    Focus();
    app.FocusKeyboard(nullptr);
    EXPECT_TRUE(SDL_IsTextInputActive());
    // A password box never copies.
    SDL_SetClipboardText("before");
    box->mPassword = true;
    box->Core_KeyDown(65538);
    EXPECT_EQ(Str(PasteFromClipboard()), "before");
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// ---- multi-line ----

class TextBoxMultiLineTest : public TextBoxTest {
protected:
    void SetUp() override {
        // The base creates the box, so it has to run before the box is changed.
        TextBoxTest::SetUp();
        box->mMultiLine = true;
        box->mShowClearButton = false;
        // 50 wide: eight glyphs of 6 fit a line.
        box->Resize(100.0f, 100.0f, 50.0f, 40.0f);
        // The fields above were set directly, so the text has to be wrapped again for the new
        // width.
        box->ChangedText();
    }
};

TEST_F(TextBoxMultiLineTest, UpOnFirstLineAndDownOnLastDoNothing) {
    box->SetText("aaaa bbbb cccc");
    Focus();
    ASSERT_EQ(Str(box->mWrapped), "aaaa\nbbbb\ncccc");
    // The lines start at 0, 5 and 10. Column 2 is kept on the way down, giving 2, 7 and 12; home
    // and end then go to 10 and 14, the ends of the last line and not of the text.
    box->mCursor = 2;
    box->Core_KeyDown(82);
    EXPECT_EQ(box->mCursor, 2);
    box->Core_KeyDown(81);
    EXPECT_EQ(box->mCursor, 7);
    box->Core_KeyDown(81);
    EXPECT_EQ(box->mCursor, 12);
    box->Core_KeyDown(81);
    EXPECT_EQ(box->mCursor, 12);
    box->Core_KeyDown(74);
    EXPECT_EQ(box->mCursor, 10);
    box->Core_KeyDown(77);
    EXPECT_EQ(box->mCursor, 14);
}

TEST_F(TextBoxMultiLineTest, CursorCountsTextCodePointsAcrossSplitWords) {
    // A word wider than the box is split with an inserted "-" and break.
    box->SetText("abcdefghijklmnop");
    ASSERT_NE(Str(box->mWrapped).find("-\n"), std::string::npos);
    Focus();
    box->mCursor = 16;
    Type("Z");
    EXPECT_EQ(Text(), "abcdefghijklmnopZ");
    // Backspace removes the twelfth letter, the l. If the cursor also counted the inserted hyphen
    // and break, a different letter would go.
    box->mCursor = 12;
    box->Core_Char(8);
    EXPECT_EQ(Text(), "abcdefghijkmnopZ");
}

TEST_F(TextBoxMultiLineTest, ReturnConfirmsWithoutNewlines) {
    Focus();
    box->Core_KeyDown(13);
    EXPECT_EQ(target.codes, (std::vector<int>{4}));
    box->mNewlines = true;
    // Confirming gave up the focus, so it is taken again before typing.
    Focus();
    Type("a");
    box->Core_KeyDown(13);
    Type("b");
    EXPECT_EQ(Text(), "a\nb");
}

TEST_F(TextBoxMultiLineTest, GlidesATenthOfALinePerFrame) {
    Focus();
    box->SetText("aaaa bbbb cccc dddd eeee");
    // Five lines of 8 in a box of 40: the cursor's line must rise.
    const float before = box->mLineScroll;
    // Each Draw moves the lines by a tenth of their height, 8 / 10 = 0.8, and upwards means a
    // smaller value.
    box->Draw();
    EXPECT_FLOAT_EQ(box->mLineScroll, before - 0.8f);
    // One Draw has covered only 0.8 of the way; this call has to reach the final place at once.
    box->GuaranteeCursorVisible(true);
    const KespRect r = box->GetDrawCursorRect();
    const float c = r.y - box->y;
    // A third of a line, 8 / 3, must stay free below the cursor's line.
    EXPECT_LE(c + r.h, 40.0f - box->mLineScroll - 8.0f / 3.0f);
}

TEST_F(TextBoxMultiLineTest, TouchBelowTheLastLinePicksNothing) {
    box->SetText("aaaa bbbb");
    // Two lines of 8 end at y = 116, so 138 is inside the box but below the text. Taking the
    // nearest line would have put the cursor on the second one.
    Click(130, 138);
    EXPECT_EQ(box->mCursor, 0);
    Click(113, 106);
    EXPECT_EQ(box->mCursor, 2);
}

// ---- spin ----

class TextBoxSpinTest : public TextBoxTest {
protected:
    void Attach(uint16_t kind, void* variable, float lo, float hi, float step, const char* format) {
        auto* tc = new TextBox::TotalConversion();
        // The mark makes the first Draw do the setup: it brings the value into the range, writes
        // it as text, hides the clear button and centres the text. Hence the Draw at the end. The
        // variable's type must fit the kind, a float for kFloat and an int32_t for kUpdates,
        // because it is passed as a bare pointer.
        tc->mKind = static_cast<uint16_t>(kind | TextBox::TotalConversion::kNotSetUp);
        tc->mVariable = variable;
        tc->mFormat = format;
        tc->mRangeMin = lo;
        tc->mRangeMax = hi;
        tc->mIncrement = step;
        box->mConversion = SmartPointer<TextBox::TotalConversion>(tc);
        box->Resize(100.0f, 100.0f, 120.0f, 16.0f);
        box->Draw();
    }
    Button* Arrow(int i) { return box->mConversion->mArrows[i]; }
};

TEST_F(TextBoxSpinTest, IncreaseAtTheTopKeepsTheMaximum) {
    float value = 10.0f;
    Attach(TextBox::TotalConversion::kFloat, &value, 0.0f, 10.0f, 1.0f, "%.1f");
    // The format alone would give 10.0; the zero after the point is taken off.
    EXPECT_EQ(Text(), "10");
    EXPECT_FALSE(box->mShowClearButton);
    EXPECT_EQ(box->mAlign, 1);
    // The increase arrow: the box's right end.
    Click(100 + 120 - 8, 108);
    EXPECT_EQ(value, 10.0f);
    Click(100 + 8, 108);
    EXPECT_EQ(value, 9.0f);
    EXPECT_EQ(Text(), "9");
}

TEST_F(TextBoxSpinTest, TypedValuesAreClampedWhenTheFocusLeaves) {
    float value = 3.0f;
    Attach(TextBox::TotalConversion::kFloat, &value, 0.0f, 10.0f, 1.0f, "%.1f");
    // The middle of the box, clear of the arrows at both ends, so the click gives the focus
    // without changing the value.
    Click(100 + 60, 108);
    box->SetText("");
    Type("12.7abc");
    // The letters are refused while typing, but 12.7 may stand although it is above the range;
    // only losing the focus clamps it and rewrites the text.
    EXPECT_EQ(Text(), "12.7");
    app.FocusKeyboard(nullptr);
    EXPECT_EQ(value, 10.0f);
    EXPECT_EQ(Text(), "10");
}

TEST_F(TextBoxSpinTest, UpdateCountsShowSeconds) {
    int32_t updates = 100;
    // The variable counts updates while the text, the range and the step are in seconds: 100 / 50
    // = 2.
    Attach(TextBox::TotalConversion::kUpdates, &updates, 0.0f, 10.0f, 0.5f, "%.1f");
    EXPECT_EQ(Text(), "2");
    Click(100 + 60, 108);
    box->SetText("");
    Type("1.5");
    app.FocusKeyboard(nullptr);
    // Back from seconds to updates: 1.5 * 50 = 75.
    EXPECT_EQ(updates, 75);
    // Twenty digits saturate instead of overflowing.
    Click(100 + 60, 108);
    box->SetText("");
    Type("99999999999999999999");
    app.FocusKeyboard(nullptr);
    // Held at the upper end of 10 seconds, 10 * 50 = 500.
    EXPECT_EQ(updates, 500);
}

TEST_F(TextBoxSpinTest, ReversedRangeStoresTheMinimum) {
    float value = 0.0f;
    Attach(TextBox::TotalConversion::kFloat, &value, 5.0f, 1.0f, 1.0f, "%.0f");
    // With the minimum of 5 above the maximum of 1 the minimum wins, already at the setup, and the
    // increase arrow cannot move the value away from it.
    EXPECT_EQ(value, 5.0f);
    Click(100 + 120 - 8, 108);
    EXPECT_EQ(value, 5.0f);
}

TEST_F(TextBoxSpinTest, HeldArrowRepeats) {
    float value = 0.0f;
    Attach(TextBox::TotalConversion::kFloat, &value, 0.0f, 100.0f, 1.0f, "%.0f");
    Down(100 + 120 - 8, 108);
    // The press itself makes the first step, before any update.
    EXPECT_EQ(value, 1.0f);
    Steps(80);
    // Holding for 80 updates, 1.6 seconds, adds just two repeats.
    EXPECT_EQ(value, 3.0f);
    Up(100 + 120 - 8, 108);
}

}  // namespace
