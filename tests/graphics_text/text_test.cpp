// Font text operations on the project's pixel font (advance 6, line height 8,
// glyph centre 4 right of and 4 above the pen, kerning A-V -1): where glyphs
// land, justification, heights, bounding rectangles, wrapping, truncation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/graphics/kesp_font.h"
#include "engine/math/rectcomplex.h"
#include "text_doubles.h"

namespace {

class TextTest : public ::testing::Test {
protected:
    TextTest() : mScope(&mGraphics) { LoadPixelFont(mFont); }

    // Page positions of the pens of the glyphs drawn (centre less the offset).
    std::vector<KespPoint> Pens() const {
        // Y grows downwards, so the centre 4 above the pen becomes the pen again by adding 4.
        // Spaces and line breaks leave no entry, so an index here counts drawn glyphs, not
        // characters.
        std::vector<KespPoint> pens;
        for (const auto& drawn : mGraphics.mDrawn) {
            const KespPoint centre = drawn.Centre();
            pens.emplace_back(centre.x - 4, centre.y + 4);
        }
        return pens;
    }

    // Members are built in this order and destroyed in reverse, so the recorder outlives the scope
    // that was given its address. Keep it declared before mScope.
    RecordingGraphics mGraphics;
    ScopedSpriteGraphics mScope;
    Font mFont;
};

TEST_F(TextTest, DrawStartsAtTheTruncatedPoint) {
    // Truncation goes towards zero, not down: -7.9 becomes -7 where rounding down would give -8,
    // and -0.5 becomes 0.
    struct Case {
        float x, y;
        float penX, penY;
    } cases[] = {{10.7f, 20.9f, 10, 20}, {-0.5f, 4, 0, 4}, {-7.9f, -0.2f, -7, 0}};
    for (const Case& c : cases) {
        // The recorder accumulates, so without this the second case would find four glyphs and the
        // first case's pens.
        mGraphics.mDrawn.clear();
        mFont.Draw("Hi", c.x, c.y);
        const auto pens = Pens();
        ASSERT_EQ(pens.size(), 2u);
        EXPECT_FLOAT_EQ(pens[0].x, c.penX);
        EXPECT_FLOAT_EQ(pens[0].y, c.penY);
        EXPECT_FLOAT_EQ(pens[1].x, c.penX + 6);
        EXPECT_EQ(mGraphics.mDrawn[0].texture, 7);
        // The last draw position is the pen after the final glyph, here two advances of 6 past the
        // start.
        EXPECT_FLOAT_EQ(Font::GetLastFontDrawPos().x, c.penX + 12);
        EXPECT_FLOAT_EQ(Font::GetLastFontDrawPos().y, c.penY);
    }
}

TEST_F(TextTest, DrawTruncatesTheTranslationAndRestoresIt) {
    // Both parts have a fraction, and the negative one tells truncation (-2) from rounding down
    // (-3). The glyph centre then adds 4 to x and takes 4 from y, which gives 7 and -6.
    mGraphics.SetTranslation(KespPoint(3.75f, -2.5f));
    mFont.Draw("A", 0, 0);
    ASSERT_EQ(mGraphics.mDrawn.size(), 1u);
    EXPECT_FLOAT_EQ(mGraphics.mDrawn[0].translation.x, 3 + 4);
    EXPECT_FLOAT_EQ(mGraphics.mDrawn[0].translation.y, -2 - 4);
    // The getter must give back the fractions too: the truncated value holds only while the text
    // is drawn, under the single push counted below.
    EXPECT_FLOAT_EQ(mGraphics.GetTranslation().x, 3.75f);
    EXPECT_FLOAT_EQ(mGraphics.GetTranslation().y, -2.5f);
    EXPECT_EQ(mGraphics.mPushes, 1);
}

TEST_F(TextTest, SpacesAdvanceWithoutDrawingAndKerningApplies) {
    // The pens are A 0, V 12, A 24, V 29. The space between the first A and V keeps them from
    // being a kerning pair, so only the adjacent pair closes up by 1.
    mFont.Draw("A V AV", 0, 10);
    const auto pens = Pens();
    ASSERT_EQ(pens.size(), 4u);
    EXPECT_FLOAT_EQ(pens[1].x, 12);
    EXPECT_FLOAT_EQ(pens[3].x, 24 + 6 - 1);
    EXPECT_FLOAT_EQ(mFont.Width("AV"), 11);
    // Kerning depends on the order of the pair: A-V is listed, V-A is not.
    EXPECT_FLOAT_EQ(mFont.Width("VA"), 12);
}

TEST_F(TextTest, MissingGlyphsDrawAsTheFallback) {
    // Three bytes form one code point, so one fallback glyph is drawn and one advance of 6 is
    // measured, not three.
    mFont.Draw("\xE2\x98\xBA", 0, 0);  // U+263A
    ASSERT_EQ(mGraphics.mDrawn.size(), 1u);
    Font::Character* question = mFont.GetCharacterPtr('?', false);
    // The texture corner identifies which glyph was drawn, as the recorder keeps quads and not
    // character codes.
    EXPECT_FLOAT_EQ(mGraphics.mDrawn[0].uv.corner[0].x, question->mSprite.mTextureQuad.corner[0].x);
    EXPECT_FLOAT_EQ(mGraphics.mDrawn[0].uv.corner[0].y, question->mSprite.mTextureQuad.corner[0].y);
    EXPECT_FLOAT_EQ(mFont.Width("\xE2\x98\xBA"), 6);
}

TEST_F(TextTest, LineBreaksMoveThePen) {
    // The gap is added only for '\r'. A '\n' steps down 9, while a '\r' steps down 18 plus this
    // gap, so C lands at 9 + 21 = 30.
    mFont.mParagraphGap = 3;
    mFont.Draw("A\nB\rC", 0, 0);
    const auto pens = Pens();
    ASSERT_EQ(pens.size(), 3u);
    EXPECT_FLOAT_EQ(pens[1].x, 0);
    EXPECT_FLOAT_EQ(pens[1].y, 9);
    EXPECT_FLOAT_EQ(pens[2].y, 9 + 18 + 3);
}

TEST_F(TextTest, JustificationPerLine) {
    mFont.mJustify = 0;
    mFont.Draw("AB\nABCD", 100, 0);
    auto pens = Pens();
    ASSERT_EQ(pens.size(), 6u);
    // Each line is centred by its own width: AB is 12 wide and starts 6 left of 100, ABCD is 24
    // wide and starts 12 left. Index 2 is the first glyph of the second line.
    EXPECT_FLOAT_EQ(pens[0].x, 100 - 6);
    EXPECT_FLOAT_EQ(pens[2].x, 100 - 12);
    EXPECT_FLOAT_EQ(pens[2].y, 9);

    mGraphics.mDrawn.clear();
    mFont.mJustify = 2;
    mFont.Draw("ABC", 100.5f, 0);
    pens = Pens();
    EXPECT_FLOAT_EQ(pens[0].x, 82);  // trunc(100.5 - 18)
}

TEST_F(TextTest, JustifiedTextsKeepNineThousandNineHundredNinetyNineBytesAfterTheFirstBreak) {
    mFont.mJustify = 0;
    mFont.Draw("A\nB\rC", 100, 0);
    auto pens = Pens();
    ASSERT_EQ(pens.size(), 3u);
    // C is centred alone, 100 - 3 = 97, and keeps the steps of both breaks above it, 9 for '\n'
    // and 18 for '\r'.
    EXPECT_EQ(pens[2], KespPoint(97, 9 + 18));
    EXPECT_EQ(mFont.GetBoundingRect("A\nB\nC", 100, 8, 0), KespRect(97, 0, 6, 8 + 18));

    mGraphics.mDrawn.clear();
    mFont.mJustify = 2;
    // The limit counts bytes after the first break, so the A before it comes on top of the 9999
    // letters kept.
    mFont.Draw(("A\n" + std::string(12000, 'B')).c_str(), 0, 0);
    EXPECT_EQ(mGraphics.mDrawn.size(), 1u + 9999u);

    // Many short lines are drawn one after another, not nested.
    mGraphics.mDrawn.clear();
    std::string lines;
    // Each line is two bytes, so the 9999 bytes kept hold 5000 letters, the last one without its
    // break. With the first line that makes 5001, and the hot area below meets the same limit.
    for (int i = 0; i < 6000; ++i) lines += "x\n";
    mFont.Draw(lines.c_str(), 0, 0);
    EXPECT_EQ(mGraphics.mDrawn.size(), 5001u);  // the first line and 9999 bytes after it
    RectComplex area;
    mFont.GetHotArea(lines.c_str(), area, 0, 100000, KespPoint(0, 0));
    EXPECT_EQ(area.GetCount(), 5001);
}

TEST_F(TextTest, JustificationAsABlock) {
    mFont.mJustify = 0;
    mFont.mJustifyAsBlock = true;
    mFont.Draw("AB\nABCD", 100, 0);
    const auto pens = Pens();
    ASSERT_EQ(pens.size(), 6u);
    // The widest line measures its line break's own glyph too: 6 + 24.
    EXPECT_FLOAT_EQ(pens[0].x, 85);
    // Both lines share one left edge, 100 less half of 30, although the first line is narrower.
    EXPECT_FLOAT_EQ(pens[2].x, 85);
    int breakPos, breakCode;
    EXPECT_FLOAT_EQ(mFont.GetJustifyWidth("AB\nABCD", breakPos, breakCode), 30);
    // In block mode the position reported is one past the '\n' at index 2. The next test shows the
    // single-line mode giving the index of the break itself.
    EXPECT_EQ(breakPos, 3);
    EXPECT_EQ(breakCode, 10);
}

TEST_F(TextTest, JustifyWidthStopsAtTheFirstLineBreak) {
    int breakPos, breakCode;
    EXPECT_FLOAT_EQ(mFont.GetJustifyWidth("ABC\rD", breakPos, breakCode), 18);
    EXPECT_EQ(breakPos, 3);
    EXPECT_EQ(breakCode, 13);
    EXPECT_FLOAT_EQ(mFont.GetJustifyWidth("ABC", breakPos, breakCode), 18);
    // -1 stands for a text without a break; the code is not checked in that case.
    EXPECT_EQ(breakPos, -1);
}

TEST_F(TextTest, Heights) {
    mFont.mParagraphGap = 3;
    // Empty text is still one line high. A single '\n' at the very end adds nothing, so "X\n"
    // stays at 8 and "X\n\n" counts just one step of 9. In "X\r\n" the '\r' counts in full, 18 +
    // 3, and the closing '\n' is dropped.
    struct Case {
        const char* text;
        float height;
    } cases[] = {
        {"", 8},          {"X", 8},           {"X\n", 8},        {"X\nY", 17},
        {"X\rY", 8 + 21}, {"X\n\nY", 8 + 18}, {"X\r\n", 8 + 21}, {"X\n\n", 8 + 9},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(mFont.Height(c.text), c.height) << c.text;
    EXPECT_FLOAT_EQ(mFont.Height("X\rY", 3), 8 + 18);  // the first n code points, no paragraph gap
    EXPECT_FLOAT_EQ(mFont.Height("X\rY", 0), 8);
    EXPECT_FLOAT_EQ(mFont.Size("AB\nC").x, 12);
    EXPECT_FLOAT_EQ(mFont.Size("AB\nC").y, 17);
}

TEST_F(TextTest, WidthsAndCharacterPositions) {
    EXPECT_FLOAT_EQ(mFont.Width(""), 0);
    EXPECT_FLOAT_EQ(mFont.Width("ABC\nABCDE\nA"), 30);
    // The limit of 5 leaves "ABC\nA", whose widest line is ABC. A limit of 0 measures nothing and
    // -1 measures the whole text.
    EXPECT_FLOAT_EQ(mFont.Width("ABC\nABCDE", 5), 18);
    EXPECT_FLOAT_EQ(mFont.Width("ABC", 0), 0);
    EXPECT_FLOAT_EQ(mFont.Width("ABC", -1), 18);
    // Index 4 is the d, counting the break as a character: one advance into the second line, one
    // step of 9 down.
    const KespPoint pos = mFont.CharacterPos("ab\ncd", 4);
    EXPECT_FLOAT_EQ(pos.x, 6);
    EXPECT_FLOAT_EQ(pos.y, 9);
}

TEST_F(TextTest, BoundingRectangles) {
    // The y passed in is the bottom of the first line, so the rectangle starts 8 above it. Empty
    // text gets a width of 1, not 0.
    const KespRect empty = mFont.GetBoundingRect("", 10, 20, 1);
    EXPECT_EQ(empty, KespRect(10, 12, 1, 8));
    EXPECT_EQ(mFont.GetBoundingRect("ABC", 10, 20, 1), KespRect(10, 12, 18, 8));
    EXPECT_EQ(mFont.GetBoundingRect("ABC", 10, 20, 0), KespRect(1, 12, 18, 8));
    // A second line adds its height and its line break's step to the width.
    EXPECT_EQ(mFont.GetBoundingRect("A\nBC", 0, 8, 1), KespRect(0, 0, 18, 9 + 8));
    // Centred lines one by one: the union of both lines.
    EXPECT_EQ(mFont.GetBoundingRect("AB\nABCD", 100, 8, 0), KespRect(88, 0, 24, 17));
}

TEST_F(TextTest, HotAreaMarksTheGlyphsOfAByteRange) {
    RectComplex area;
    // Both ends of the range are included: bytes 1 and 2 mark b and c, one rectangle each. Their
    // pens run from 10 + 6 = 16 to 10 + 18 = 28.
    mFont.GetHotArea("abcd", area, 1, 2, KespPoint(10, 20));
    ASSERT_EQ(area.GetCount(), 2);
    // From the second glyph's pen, two advances wide, as high as the glyph quads reach.
    EXPECT_FLOAT_EQ(area.GetMinX(), 16);
    EXPECT_FLOAT_EQ(area.GetMaxX(), 28);
    EXPECT_FLOAT_EQ(area.GetMinY(), 12);
    EXPECT_FLOAT_EQ(area.GetMaxY(), 24);
    RectComplex none;
    // A range that starts past the end and one that ends before it starts both add no rectangle.
    mFont.GetHotArea("abcd", none, 5, 9, KespPoint(0, 0));
    mFont.GetHotArea("abcd", none, 0, -1, KespPoint(0, 0));
    EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(TextTest, Wrapping) {
    // At width 20 three glyphs fit. Only one character turns into the break, so of two spaces the
    // first stays at the end of its line. Splitting a word adds a hyphen.
    struct Case {
        const char* text;
        float width;
        const char* wrapped;
    } cases[] = {
        {"ab cd", 20, "ab\ncd"},             // a space becomes the break
        {"ab-cd", 20, "ab\ncd"},             // so does a hyphen
        {"abcdefgh", 26, "abc-\nde-\nfgh"},  // a long word is split
        {"ab cd", 100, "ab cd"},             // what fits stays
        {"ab\ncd ef", 100, "ab\ncd ef"},     // existing breaks stay
        {"ab  cd", 20, "ab \ncd"},
        {"", 10, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(mFont.Wrap(c.text, c.width).c()), c.wrapped) << c.text;
}

// However narrow the width, each line keeps a code point and wrapping ends.
TEST_F(TextTest, WrapEndsForNarrowWidths) {
    // Zero, negative and NaN widths can hold no glyph at all, and comparisons with NaN are false,
    // so wrapping must not rely on a line fitting before it moves on.
    const float widths[] = {12, 6, 1, 0, -5, std::nanf("")};
    for (float width : widths) {
        const std::string wrapped = mFont.Wrap("ab cd-ef \xC3\xA9\xC3\xA9xyz", width).c();
        size_t letters = 0;
        // Only plain letters are counted, because the space and the hyphen may be replaced by
        // breaks. The source has nine: ab, cd, ef and xyz.
        for (char c : wrapped)
            if (c >= 'a' && c <= 'z') ++letters;
        EXPECT_EQ(letters, 9u) << width;
        EXPECT_NE(wrapped.find("\xC3\xA9"), std::string::npos) << width;  // never split inside a code point
        // The source is 16 bytes, so this bound leaves room for a hyphen and a break per letter
        // but catches runaway insertion.
        EXPECT_LT(wrapped.size(), 80u) << width;
    }
    EXPECT_EQ(std::string(mFont.Wrap("abc", 1).c()), "a-\nb-\nc");
}

TEST_F(TextTest, TruncateMeasuresCodePoints) {
    // Room for the suffix is reserved before deciding: a text stays whole only if it and the
    // suffix fit together. At 30, "abc" needs 18 + 12 and stays, while four letters need 24 + 12
    // and are cut, though they alone would fit.
    EXPECT_EQ(std::string(mFont.Truncate("abcdef", 30, "..").c()), "ab..");
    EXPECT_EQ(std::string(mFont.Truncate("abc", 30, "..").c()), "abc");
    EXPECT_EQ(std::string(mFont.Truncate("a\nbcdefghij", 20, "..").c()), "a\nbcdefghij");  // stops at a break
    // Two-byte letters are kept or dropped whole.
    EXPECT_EQ(std::string(mFont.Truncate("\xC3\xA9\xC3\xA8\xC3\xA0\xC3\xB9", 30, "..").c()), "\xC3\xA9\xC3\xA8..");
    // When the suffix takes the whole width, it is all that remains.
    EXPECT_EQ(std::string(mFont.Truncate("abcdef", 12, "..").c()), "..");
}

TEST_F(TextTest, DrawHookCanTakeOverAGlyph) {
    std::vector<int> seen;
    // Returning true tells Draw that the hook has dealt with the glyph. B is then not drawn, but
    // the pen still moves past it, so the text ends at 18.
    mFont.mDrawHook = [&seen](int c, KespPoint, Font::Character*) {
        seen.push_back(c);
        return c == 'B';
    };
    mFont.Draw("ABC", 0, 0);
    EXPECT_EQ(seen, (std::vector<int>{'A', 'B', 'C'}));
    EXPECT_EQ(mGraphics.mDrawn.size(), 2u);
    EXPECT_FLOAT_EQ(Font::GetLastFontDrawPos().x, 18);
}

// The ink rectangle is the union of the quads the same Draw puts down, for
// each justification and for text over two lines; measuring draws nothing
// and leaves the last draw position and any hook of the caller alone.
TEST_F(TextTest, InkRectCoversTheQuadsOfTheSameDraw) {
    struct Case {
        const char* text;
        int justify;
        float x, y;
    } cases[] = {{"ABC", 1, 10, 20}, {"ABC", 0, 10.6f, 20}, {"AV W", -1, 100, 8}, {"AB\nABCD", 0, 50, 30}};
    int hooked = 0;
    // Returning false lets the glyphs be drawn as usual, so the hook only counts its calls.
    mFont.mDrawHook = [&hooked](int, KespPoint, Font::Character*) {
        ++hooked;
        return false;
    };
    for (const Case& c : cases) {
        mFont.mJustify = c.justify;
        mGraphics.mDrawn.clear();
        mFont.Draw(c.text, c.x, c.y);
        ASSERT_FALSE(mGraphics.mDrawn.empty()) << c.text;
        // The limits start inside out, so the first corner replaces all four.
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (const auto& drawn : mGraphics.mDrawn)
            for (const KespPoint& corner : drawn.quad.corner) {
                // Recorded corners are relative to the translation in force when the glyph was
                // drawn; the sum is the page position.
                left = std::min(left, drawn.translation.x + corner.x);
                right = std::max(right, drawn.translation.x + corner.x);
                top = std::min(top, drawn.translation.y + corner.y);
                bottom = std::max(bottom, drawn.translation.y + corner.y);
            }
        // These values are taken between Draw and InkRect, so the checks below show whether
        // measuring changed them.
        const KespPoint pen = Font::GetLastFontDrawPos();
        const size_t drawn = mGraphics.mDrawn.size();
        const int hooks = hooked;
        const KespRect ink = mFont.InkRect(c.text, c.x, c.y);
        EXPECT_EQ(ink, KespRect(left, top, right - left, bottom - top)) << c.text << " " << c.justify;
        EXPECT_EQ(mGraphics.mDrawn.size(), drawn) << c.text;
        EXPECT_EQ(hooked, hooks) << c.text;
        EXPECT_FLOAT_EQ(Font::GetLastFontDrawPos().x, pen.x) << c.text;
        EXPECT_FLOAT_EQ(Font::GetLastFontDrawPos().y, pen.y) << c.text;
    }
    const int before = hooked;
    // Calling the hook directly shows that the counting one is still installed, not merely that
    // some hook is set.
    mFont.mDrawHook(0, KespPoint(), nullptr);
    EXPECT_EQ(hooked, before + 1) << "the caller's hook is kept";
    // Nothing drawn: an empty rectangle at the point.
    EXPECT_EQ(mFont.InkRect("", 3, 4), KespRect(3, 4, 0, 0));
}

TEST(TextUnloaded, AFontWithoutGlyphsMeasuresZeroAndDrawsNothing) {
    RecordingGraphics graphics;
    ScopedSpriteGraphics scope(&graphics);
    Font font;
    font.Draw("abc", 1, 2);
    EXPECT_TRUE(graphics.mDrawn.empty());
    EXPECT_FLOAT_EQ(font.Width("abc"), 0);
    // With no glyphs, not even a fallback, everything measures 0, so nothing exceeds the width of
    // 1 and no break is put in.
    EXPECT_EQ(std::string(font.Wrap("abc def", 1).c()), "abc def");
}

}  // namespace
