// Formatted text: the inline codes as DrawEX reads them (colour, scale, bold,
// italic, offset), how each measuring member reads them, wrapping and
// stripping. A hand-made font: line height 10, space 4, A and V 6 wide with
// kerning A-V -2, the fallback '?' 5 wide (every other byte, line breaks
// included, measures 5); every glyph quad is 4 x 4 around its centre.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/kesp_font.h"
#include "engine/math/rectcomplex.h"
#include "text_doubles.h"

namespace {

class TextEXTest : public ::testing::Test {
protected:
    TextEXTest() : mScope(&mGraphics) {
        RecordWriter()
            .Header(10, 4)
            .Kern('A', 'V', -2)
            .EndKerning()
            .Glyph('A', 6)
            .Glyph('V', 6)
            .Glyph('?', 5)
            .EndGlyphs()
            .LoadInto(mFont);
    }

    // Centres of the quads drawn.
    std::vector<KespPoint> Centres() const {
        std::vector<KespPoint> out;
        for (const auto& drawn : mGraphics.mDrawn) out.push_back(drawn.Centre());
        return out;
    }

    RecordingGraphics mGraphics;
    ScopedSpriteGraphics mScope;
    Font mFont;
};

bool SameColor(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Each member over the same codes: which letters it knows, whether it
// ignores case, where scale applies and how line breaks count.
TEST_F(TextEXTest, EachMemberReadsTheCodesItKnows) {
    struct Case {
        const char* text;
        float justifyLine;
        int lineBreakPos;
        float justifyBlock;
        int blockBreakPos;
        float width;
        KespRect bounds;      // at (0, 0), left-justified
        KespRect hotV;        // the mark of the last byte, V
        const char* wrapped;  // at width 36
        const char* plain;
        std::vector<KespPoint> centres;  // DrawEX at (0, 0)
    } cases[] = {
        // o's group skipped; block justification and wrapping measure it (5 bytes of 5).
        {"A_o(3,4)V",
         10,
         -1,
         37,
         -1,
         10,
         KespRect(0, -10, 10, 10),
         KespRect(4, -10, 6, 12),
         "A_o(3,4-\n)V",
         "AV",
         {{0, 0}, {7, 4}}},
        // Upper case: only DrawEX, WidthEX, GetBoundingRectEX, GetHotAreaEX and Unformat know it.
        {"A_O(3,4)V",
         37,
         -1,
         37,
         -1,
         10,
         KespRect(0, -10, 10, 10),
         KespRect(4, -10, 6, 12),
         "A_O(3,4-\n)V",
         "AV",
         {{0, 0}, {7, 4}}},
        // A palette colour: skipped by every member.
        {"A_c[2]V",
         10,
         -1,
         10,
         -1,
         10,
         KespRect(0, -10, 10, 10),
         KespRect(4, -10, 6, 12),
         "A_c[2]V",
         "AV",
         {{0, 0}, {4, 0}}},
        // Scale 2: advance and kerning, except the bounding rectangle (kerning
        // unscaled) and wrapping (nothing scaled, the group measured).
        {"A_s(2)V",
         14,
         -1,
         14,
         -1,
         14,
         KespRect(0, -10, 16, 10),
         KespRect(2, -10, 6, 12),
         "A_s(2)V",
         "AV",
         {{0, 0}, {2, 0}}},
        // A line break: kerning carries across it; the measured members count
        // it as a glyph of its own.
        {"A\nV", 6, 1, 11, 1, 11, KespRect(0, -10, 6, 21), KespRect(-2, 1, 6, 12), "A\nV", "A\nV", {{0, 0}, {-2, 11}}},
        {"A\rV", 6, 1, 11, 1, 11, KespRect(0, -10, 6, 32), KespRect(-2, 12, 6, 12), "A\rV", "A\rV", {{0, 0}, {-2, 22}}},
        // An unknown letter: two bytes, no effect.
        {"A_zV", 10, -1, 10, -1, 10, KespRect(0, -10, 10, 10), KespRect(4, -10, 6, 12), "A_zV", "AV", {{0, 0}, {4, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int breakPos = 7;
        mFont.mJustifyAsBlock = false;
        EXPECT_FLOAT_EQ(mFont.GetJustifyWidthEX(c.text, breakPos), c.justifyLine);
        EXPECT_EQ(breakPos, c.lineBreakPos);
        mFont.mJustifyAsBlock = true;
        EXPECT_FLOAT_EQ(mFont.GetJustifyWidthEX(c.text, breakPos), c.justifyBlock);
        EXPECT_EQ(breakPos, c.blockBreakPos);
        mFont.mJustifyAsBlock = false;

        EXPECT_FLOAT_EQ(mFont.WidthEX(c.text), c.width);

        const KespRect r = mFont.GetBoundingRectEX(c.text, 0, 0, 1);
        EXPECT_FLOAT_EQ(r.x, c.bounds.x);
        EXPECT_FLOAT_EQ(r.y, c.bounds.y);
        EXPECT_FLOAT_EQ(r.w, c.bounds.w);
        EXPECT_FLOAT_EQ(r.h, c.bounds.h);

        RectComplex area;
        const int last = static_cast<int>(std::string(c.text).size()) - 1;
        mFont.GetHotAreaEX(c.text, area, last, 100, KespPoint(0, 0));
        ASSERT_EQ(area.GetCount(), 1);
        EXPECT_FLOAT_EQ(area.GetRect(0).x, c.hotV.x);
        EXPECT_FLOAT_EQ(area.GetRect(0).y, c.hotV.y);
        EXPECT_FLOAT_EQ(area.GetRect(0).w, c.hotV.w);
        EXPECT_FLOAT_EQ(area.GetRect(0).h, c.hotV.h);

        EXPECT_STREQ(mFont.WrapEX(c.text, 36).c(), c.wrapped);
        EXPECT_STREQ(mFont.Unformat(c.text).c(), c.plain);

        mGraphics.mDrawn.clear();
        mFont.DrawEX(c.text, 0, 0);
        const auto centres = Centres();
        ASSERT_EQ(centres.size(), c.centres.size());
        for (size_t i = 0; i < centres.size(); ++i) {
            EXPECT_FLOAT_EQ(centres[i].x, c.centres[i].x) << i;
            EXPECT_FLOAT_EQ(centres[i].y, c.centres[i].y) << i;
        }
    }
}

TEST_F(TextEXTest, ColourCodes) {
    const Color caller(0.5f, 0.25f, 0.75f, 1.0f);
    Color probe;
    const Color palette2 = probe.Spectrum(2);
    const Color palette7 = probe.Spectrum(7);
    struct Case {
        const char* text;
        std::vector<Color> colours;
    } cases[] = {
        {"_c()A", {Color(0, 0, 0, 1)}},                          // empty: opaque black
        {"_c(1,0,0)A_cA", {Color(1, 0, 0, 1), caller}},          // "_c" alone: the caller's colour
        {"_c(0.25,0.5,1,0.5)A", {Color(0.25f, 0.5f, 1, 0.5f)}},  // alpha given
        {"_c(1,1,0,)A", {Color(1, 1, 0, 1)}},                    // alpha empty: 1
        {"_C[2]A_c[7A", {palette2, palette7}},                   // either case; ']' may be missing
        {"_c[x]A", {caller}},                                    // no digit: the colour stays
        {"_c(1,0,0)A_c[A", {Color(1, 0, 0, 1)}},                 // "_c[A": 'A' is the entry's character
        {"_c[", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        mGraphics.mDrawn.clear();
        mGraphics.SetColor(caller);
        mFont.DrawEX(c.text, 0, 0);
        ASSERT_EQ(mGraphics.mDrawn.size(), c.colours.size());
        for (size_t i = 0; i < c.colours.size(); ++i)
            EXPECT_TRUE(SameColor(mGraphics.mDrawn[i].color, c.colours[i])) << i;
        EXPECT_TRUE(SameColor(mGraphics.GetColor(), caller));
    }
}

TEST_F(TextEXTest, ScaleDoublesAdvancesAndFiltersWhileScaled) {
    mGraphics.Filter(false);
    mFont.DrawEX("A_s(2)AV_sA_s(1)A", 10, 0);
    ASSERT_EQ(mGraphics.mDrawn.size(), 5u);
    const auto c = Centres();
    // Pens: 10, 16, then 16 + 12 + kerning -2 x 2 = 24, 36 ("_s" keeps the scale), 48.
    const float expected[] = {10, 16, 24, 36, 48};
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(c[i].x, expected[i]) << i;
    const bool filtered[] = {false, true, true, true, false};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(mGraphics.mDrawn[i].filter, filtered[i]) << i;
    // Scaled about the centre: 8 x 8.
    EXPECT_FLOAT_EQ(mGraphics.mDrawn[1].quad[0].x - c[1].x, -4);
    EXPECT_FLOAT_EQ(mGraphics.mDrawn[1].quad[3].y - c[1].y, 4);
    EXPECT_FLOAT_EQ(mGraphics.mDrawn[4].quad[0].x - c[4].x, -2);
    EXPECT_FALSE(mGraphics.GetFilter());
    EXPECT_FLOAT_EQ(Font::GetLastFontDrawPos().x, 54);

    // Empty parentheses give scale 0: nothing wide, no advance.
    mGraphics.mDrawn.clear();
    mFont.DrawEX("_s()AA_s(1)A", 0, 0);
    ASSERT_EQ(mGraphics.mDrawn.size(), 3u);
    EXPECT_FLOAT_EQ(mGraphics.mDrawn[0].quad[0].x, 0);
    EXPECT_FLOAT_EQ(Centres()[2].x, 0);
    EXPECT_FLOAT_EQ(mFont.WidthEX("_s()AA_s(1)A"), 6);
}

TEST_F(TextEXTest, BoldDrawsEachGlyphOncePerPassAndTwoCodesCancel) {
    mFont.DrawEX("_bA_bA", 0, 0);
    ASSERT_EQ(mGraphics.mDrawn.size(), 3u);
    // Two passes one pixel apart, then the plain glyph at the next pen.
    const auto c = Centres();
    EXPECT_FLOAT_EQ(c[0].x, 0);
    EXPECT_FLOAT_EQ(c[1].x, 1);
    EXPECT_FLOAT_EQ(c[2].x, 6);
    EXPECT_FLOAT_EQ(mGraphics.mDrawn[1].translation.x - mGraphics.mDrawn[0].translation.x, 1);
    EXPECT_EQ(mGraphics.mDrawn[0].texture, 3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(mGraphics.mDrawn[0].quad[i].x - c[0].x, mGraphics.mDrawn[2].quad[i].x - c[2].x);
        EXPECT_FLOAT_EQ(mGraphics.mDrawn[0].quad[i].y - c[0].y, mGraphics.mDrawn[2].quad[i].y - c[2].y);
    }

    mGraphics.mDrawn.clear();
    mFont.mBoldPasses = 3;
    mFont.DrawEX("_B_s(2)A", 0, 0);
    ASSERT_EQ(mGraphics.mDrawn.size(), 3u);
    EXPECT_FLOAT_EQ(mGraphics.mDrawn[2].translation.x, 2);
    EXPECT_FLOAT_EQ(mGraphics.mDrawn[2].quad[0].x, -4);  // scaled about the quad's centre
    EXPECT_FLOAT_EQ(mGraphics.GetTranslation().x, 0);
}

TEST_F(TextEXTest, ItalicLeansTheQuadAndFiltersTheGlyph) {
    mGraphics.Filter(false);
    mFont.DrawEX("_iA_iA", 0, 0);
    ASSERT_EQ(mGraphics.mDrawn.size(), 2u);
    const float slant = 10 * 0.125f;
    const auto& q = mGraphics.mDrawn[0].quad;
    EXPECT_FLOAT_EQ(q[0].x, -2 + slant);
    EXPECT_FLOAT_EQ(q[1].x, 2 + slant);
    EXPECT_FLOAT_EQ(q[2].x, -2 - slant);
    EXPECT_FLOAT_EQ(q[3].x, 2 - slant);
    EXPECT_TRUE(mGraphics.mDrawn[0].filter);
    EXPECT_FALSE(mGraphics.mDrawn[1].filter);
    EXPECT_FLOAT_EQ(mGraphics.mDrawn[1].quad[0].x - mGraphics.mDrawn[1].Centre().x, -2);
    EXPECT_FALSE(mGraphics.GetFilter());
}

TEST_F(TextEXTest, DrawRestoresStateAndSkipsTheDrawHook) {
    int hooked = 0;
    mFont.mDrawHook = [&](int, KespPoint, Font::Character*) {
        ++hooked;
        return true;
    };
    const Color caller(0.2f, 0.4f, 0.6f, 0.8f);
    mGraphics.SetColor(caller);
    mGraphics.SetTranslation(KespPoint(3.5f, 2.75f));
    mFont.DrawEX("_s(3)_c(1,0,0)_o(5,5)_iA_bV", 1.9f, 2.2f);
    EXPECT_EQ(hooked, 0);
    EXPECT_EQ(mGraphics.mDrawn.size(), 3u);
    EXPECT_TRUE(SameColor(mGraphics.GetColor(), caller));
    EXPECT_TRUE(mGraphics.GetFilter());
    EXPECT_FLOAT_EQ(mGraphics.GetTranslation().x, 3.5f);
    EXPECT_FLOAT_EQ(mGraphics.GetTranslation().y, 2.75f);
    // Sharpened translation (3, 2) + glyph offset 0 + pen (1, 2) + code offset (5, 5).
    EXPECT_FLOAT_EQ(mGraphics.mDrawn[0].translation.x, 9);
    EXPECT_FLOAT_EQ(mGraphics.mDrawn[0].translation.y, 9);
    // The pen: 1 + 18 + (6 - 2) x 3.
    EXPECT_FLOAT_EQ(Font::GetLastFontDrawPos().x, 1 + 18 + 12);
    EXPECT_FLOAT_EQ(Font::GetLastFontDrawPos().y, 2);
}

TEST_F(TextEXTest, JustifiedLinesStartWithFreshStateOneLineApart) {
    const Color caller(1, 1, 1, 1);
    mGraphics.SetColor(caller);
    mFont.mJustify = 0;
    mFont.DrawEX("_c(1,0,0)AA\rA", 100, 0);
    ASSERT_EQ(mGraphics.mDrawn.size(), 3u);
    const auto c = Centres();
    EXPECT_FLOAT_EQ(c[0].x, 94);
    EXPECT_FLOAT_EQ(c[2].x, 97);
    EXPECT_FLOAT_EQ(c[2].y, 11);  // one line, even for '\r'
    EXPECT_TRUE(SameColor(mGraphics.mDrawn[2].color, caller));
    EXPECT_TRUE(SameColor(mGraphics.mDrawn[0].color, Color(1, 0, 0, 1)));

    // Right-justified bounds: both lines measured by themselves.
    const KespRect r = mFont.GetBoundingRectEX("AA\nA", 100, 0, 2);
    EXPECT_FLOAT_EQ(r.x, 88);
    EXPECT_FLOAT_EQ(r.y, -10);
    EXPECT_FLOAT_EQ(r.w, 13);
    EXPECT_FLOAT_EQ(r.h, 21);

    // The hot area of the second line: from and to move down by the first line.
    RectComplex area;
    mFont.GetHotAreaEX("AA\nA", area, 3, 3, KespPoint(100, 0));
    ASSERT_EQ(area.GetCount(), 1);
    EXPECT_FLOAT_EQ(area.GetRect(0).x, 97);
    EXPECT_FLOAT_EQ(area.GetRect(0).y, 1);
}

TEST_F(TextEXTest, EmptyTextsAndBrokenCodes) {
    EXPECT_STREQ(mFont.Unformat("_b_i_s(2)_o(1,2)(3,4)_c[1]_c(1,0,0)_c_S(2)_x__").c(), "");
    EXPECT_STREQ(mFont.Unformat("A_").c(), "A");
    EXPECT_FLOAT_EQ(mFont.WidthEX(""), 0);
    const KespRect r = mFont.GetBoundingRectEX("", 5, 20, 1);
    EXPECT_FLOAT_EQ(r.x, 5);
    EXPECT_FLOAT_EQ(r.y, 10);
    EXPECT_FLOAT_EQ(r.h, 10);
    struct Case {
        const char* text;
        float width;
    } cases[] = {
        {"A_", 6},                  // an escape as the last byte ends the text
        {"A_s(2", 6},               // a group without ')' runs to the end
        {"_s(2,9)A", 12},           // numbers beyond the code's own are ignored
        {"_s(1e999)A", 0},          // too large to read: 0
        {"_s(x)A", 0},              // not a number: 0
        {"_s( 2 )A", 12},           // spaces around a number
        {"_o(1,2)(3,4)A", 6},       // WidthEX skips a second group after o's
        {"_c(1,0,0)_s(2)_zA", 12},  // codes back to back
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(mFont.WidthEX(c.text), c.width) << c.text;
    mFont.DrawEX("A_", 0, 0);
    EXPECT_EQ(mGraphics.mDrawn.size(), 1u);
}

TEST_F(TextEXTest, Wrapping) {
    struct Case {
        const char* text;
        float width;
        const char* wrapped;
    } cases[] = {
        {"AA  AA", 16, "AA\nAA"},           // spaces right after a break go
        {"AAA", 18, "AAA"},                 // a line that fits exactly stays
        {"AAA", 17, "A-\nAA"},              // a word too long is split
        {"AA-AAA", 24, "AA\nAAA"},          // a hyphen becomes the break
        {"_c[1]AA AA", 18, "_c[1]AA\nAA"},  // colour codes measure nothing
        {"A A\nAAAA", 24, "A A\nAA-\nAA"},  // the look-back stops at a line break
        // However narrow, every line keeps a byte and wrapping ends.
        {"AAAA", 0, "A-\nA-\nA-\nA"},
        {"AA AA", 1, "A-\nA\nA-\nA"},
    };
    for (const Case& c : cases) EXPECT_STREQ(mFont.WrapEX(c.text, c.width).c(), c.wrapped) << c.text;
}

}  // namespace
