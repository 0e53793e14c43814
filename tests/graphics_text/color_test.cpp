// Color: names, text forms, spectrum and operations.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/graphics/kesp_color.h"

namespace {

// Checks Color by building, parsing, printing or transforming a value and comparing the outcome
// with figures worked out by hand. Colour results go through this helper, which uses EXPECT rather
// than ASSERT so that one wrong channel does not hide the other three. Starting colours are picked
// so that a channel left untouched can be told from one that was set.
void ExpectColor(const Color& c, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

TEST(Color, ConstructorsAreWhiteWithAlphaNotGreys) {
    ExpectColor(Color(), 1, 1, 1, 1);
    ExpectColor(Color(0.5f), 1, 1, 1, 0.5f);
    ExpectColor(Color(0), 1, 1, 1, 0);
    ExpectColor(Color(0.1f, 0.2f, 0.3f, 0.4f), 0.1f, 0.2f, 0.3f, 0.4f);
}

TEST(Color, NameTableHasTheCssNamesThenLilacThenTheEndMarker) {
    EXPECT_STREQ(gColorNames[0].mName, "AliceBlue");
    EXPECT_STREQ(gColorNames[140].mName, "YellowGreen");
    EXPECT_STREQ(gColorNames[141].mName, "Lilac");
    EXPECT_STREQ(gColorNames[141].mWeb, "#C8A2C8");
    EXPECT_STREQ(gColorNames[142].mName, "xxx");
    for (int i = 0; i < kColorNameCount; ++i) {
        ASSERT_EQ(std::strlen(gColorNames[i].mWeb), 7u) << gColorNames[i].mName;
        EXPECT_EQ(gColorNames[i].mWeb[0], '#');
        EXPECT_STRNE(gColorNames[i].mName, "Grey");
    }
}

// Values where CSS and the X11 table differ, and a few others.
TEST(Color, NamesCarryTheirCssValues) {
    struct Case {
        const char* name;
        int r, g, b;
    } cases[] = {
        {"Gray", 128, 128, 128},         {"Green", 0, 128, 0},
        {"Maroon", 128, 0, 0},           {"Purple", 128, 0, 128},
        {"RebeccaPurple", 102, 51, 153}, {"LightGoldenRodYellow", 250, 250, 210},
        {"DarkSlateGray", 47, 79, 79},   {"MediumSpringGreen", 0, 250, 154},
    };
    for (const Case& c : cases) {
        Color color(c.name);
        ExpectColor(color, c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
    }
}

// Three outcomes are kept apart. An unknown name gives white and false; null or empty text gives
// white and true; a list with too few numbers or an empty first field gives false and leaves the
// old colour alone. Fields that are not numbers count as 0, so "a,b,c" is opaque black and still
// true. Three numbers set alpha to 1 even when it started at 0, and a fifth number is ignored.
TEST(Color, FromTextCases) {
    struct Case {
        const char* text;
        Color start;
        Color expected;
        bool understood;
    } cases[] = {
        {" lightgoldenrodyellow ", Color(0, 0, 0, 0), Color(250 / 255.0f, 250 / 255.0f, 210 / 255.0f, 1), true},
        {"Grey", Color(0, 0, 0, 0), Color(), false},
        {"xxx", Color(0, 0, 0, 0), Color(), false},
        {"", Color(0, 0, 0, 0), Color(), true},
        {nullptr, Color(0, 0, 0, 0), Color(), true},
        {"#FF8000", Color(0, 0, 0, 0), Color(1, 128 / 255.0f, 0, 1), true},
        {"0.5", Color(0, 0, 0, 0), Color(0.5f, 0.5f, 0.5f, 1), true},
        {"1,0,0", Color(0, 0, 0, 0), Color(1, 0, 0, 1), true},
        {"1f,0.5f,0f,0.25f", Color(0, 0, 0, 0), Color(1, 0.5f, 0, 0.25f), true},
        {"1,0", Color(0.1f, 0.2f, 0.3f, 0.4f), Color(0.1f, 0.2f, 0.3f, 0.4f), false},
        {",1,1", Color(0.1f, 0.2f, 0.3f, 0.4f), Color(0.1f, 0.2f, 0.3f, 0.4f), false},
        {"a,b,c", Color(0, 0, 0, 0), Color(0, 0, 0, 1), true},
        {" -0.5 , +2 ,1e1", Color(0, 0, 0, 0), Color(-0.5f, 2, 10, 1), true},
        {"1,1,1,1,1", Color(0, 0, 0, 0), Color(1, 1, 1, 1), true},
    };
    for (const Case& c : cases) {
        Color color = c.start;
        EXPECT_EQ(color.FromText(c.text), c.understood) << (c.text ? c.text : "(null)");
        ExpectColor(color, c.expected.r, c.expected.g, c.expected.b, c.expected.a);
    }
}

TEST(Color, TextConstructorStartsFromWhite) {
    ExpectColor(Color("1,0"), 1, 1, 1, 1);
    ExpectColor(Color("Red"), 1, 0, 0, 1);
}

TEST(Color, FromWebReadsHexWithOrWithoutHashes) {
    ExpectColor(WebColor("#00FF80"), 0, 1, 128 / 255.0f, 1);
    ExpectColor(WebColor("00ff80"), 0, 1, 128 / 255.0f, 1);
    ExpectColor(WebColor("#12#34#56"), 0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 1);
    // Bits above the low 24 are ignored; alpha is always 1.
    ExpectColor(WebColor("7F00FF00"), 0, 1, 0, 1);
    // A leading 0x gets a second one in front: nothing is read, black.
    ExpectColor(WebColor("0x00FF00"), 0, 0, 0, 1);
    ExpectColor(WebColor("zz"), 0, 0, 0, 1);
    ExpectColor(WebColor(nullptr), 0, 0, 0, 1);
}

// Each channel is scaled by 255 and cut, not rounded: 0.5 gives 127.5, then 127, printed as 7F.
TEST(Color, ToWebTruncatesAndDropsAlpha) {
    EXPECT_STREQ(Color(1, 0.5f, 0, 1).ToWeb(), "#FF7F00");
    EXPECT_STREQ(Color(0, 0, 0, 0).ToWeb(), "#000000");
    EXPECT_STREQ(Color(2, -1, 1, 1).ToWeb(), "#FE01FF");  // low 8 bits of 510 and -255
}

TEST(Color, ToStringForms) {
    // The engine printf rounds half up and drops a zero fraction ("1", not "1.0").
    const Color c(0.5f, 0.75f, 0.26f, 0.126f);
    // The argument picks a format and is not a digit count: 0 gives whole numbers, 1 one decimal,
    // 2 three, 3 four and 5 two.
    EXPECT_STREQ(c.ToString(0), "1,1,0,0");
    EXPECT_STREQ(c.ToString(1), "0.5,0.8,0.3,0.1");
    EXPECT_STREQ(c.ToString(2), "0.500,0.750,0.260,0.126");
    EXPECT_STREQ(c.ToString(3), "0.5000,0.7500,0.2600,0.1260");
    EXPECT_STREQ(c.ToString(5), "0.50,0.75,0.26,0.13");
    EXPECT_STREQ(Color().ToString(2), "1,1,1,1");
}

TEST(Color, XColorTakesAlphaOnlyFromATopByte) {
    // A zero top byte counts as alpha not given and yields 1, so this form cannot express a fully
    // transparent colour.
    ExpectColor(XColor(0x00FF8000), 1, 128 / 255.0f, 0, 1);
    ExpectColor(XColor(static_cast<int>(0x80FF8000u)), 1, 128 / 255.0f, 0, 128 / 255.0f);
}

TEST(Color, SpectrumKeepsTheColourForNegativeRemainders) {
    Color c(0.1f, 0.2f, 0.3f, 0.4f);
    ExpectColor(c.Spectrum(-3), 0.1f, 0.2f, 0.3f, 0.4f);
    ExpectColor(c, 0.1f, 0.2f, 0.3f, 0.4f);
    // 13 wraps to entry 3. Spectrum changes the object as well as returning the colour, hence the
    // second check on c.
    ExpectColor(c.Spectrum(13), 0.5f, 1, 0, 1);
    ExpectColor(c, 0.5f, 1, 0, 1);
    Color d(0.1f, 0.2f, 0.3f, 0.4f);
    // GetSpectrum starts from white, so the same miss gives white here and not the channels of d.
    ExpectColor(d.GetSpectrum(-3), 1, 1, 1, 1);
    ExpectColor(Color::GetColorSwatch(9), 1, 0, 1, 1);
    ExpectColor(Color::GetColorSwatch(-1), 1, 1, 1, 1);
    for (int i = 0; i < 20; ++i) {
        const Color random = Color::RandomColor();
        EXPECT_FLOAT_EQ(random.a, 1.0f);
        EXPECT_TRUE(random.r == 1.0f || random.g == 1.0f || random.b == 1.0f);
    }
}

TEST(Color, Operations) {
    ExpectColor(Color(0.8f, 0.1f, 0, 1).Pastel(0.2f), 1, 0.2f, 0.2f, 1);
    // With a floor of 0 only the gain shows: 0.2 x 1.5 is 0.3. In the case above, the floor of 0.2
    // lifts the two weak channels.
    ExpectColor(Color(0.2f, 0.2f, 0.2f, 2).Pastel(0), 0.3f, 0.3f, 0.3f, 1);
    ExpectColor(Color(1, 0, 0, 1).Darken(0.25f), 0.75f, 0, 0, 1);
    ExpectColor(Color(0.5f, 0.8f, 0, 3).Lighten(0.5f), 0.75f, 1, 0, 1);
    // The largest channel, 0.5, is brought to 1 by doubling all three, and alpha keeps its value.
    // Black has nothing to divide by and must come back unchanged.
    ExpectColor(Color(0.25f, 0.5f, 0.125f, 0.5f).Maximize(), 0.5f, 1, 0.25f, 0.5f);
    ExpectColor(Color(0, 0, 0, 1).Maximize(), 0, 0, 0, 1);
    const float grey = (0.6094f * 0 + 0.3086f * 1) + 0.082f * 0;
    ExpectColor(Color(1, 0, 0, 1).Desaturate(1), grey, grey, grey, 1);
    // Interpolate limits the amount to 1, whereas Mix below does not: from 0.5, an amount of 2
    // overshoots to 0.5 + 2 x 0.5 = 1.5. The last argument of Mix decides whether alpha is mixed
    // too.
    ExpectColor(Color(0, 0, 0, 0).Interpolate(Color(1, 1, 1, 1), 2), 1, 1, 1, 1);
    ExpectColor(Color(0, 0, 0, 0).Interpolate(Color(1, 1, 1, 1), 0.25f), 0.25f, 0.25f, 0.25f, 0.25f);
    Color mixed(0, 0, 0, 0);
    mixed.Mix(Color(1, 1, 1, 1), 0.5f, false);
    ExpectColor(mixed, 0.5f, 0.5f, 0.5f, 0);
    mixed.Mix(Color(1, 1, 1, 1), 2.0f, true);
    ExpectColor(mixed, 1.5f, 1.5f, 1.5f, 2);
}

TEST(Color, HsvConversions) {
    struct Case {
        Color rgb;
        float h, s, v;
    } cases[] = {
        {Color(1, 0, 0, 1), 0, 1, 1},     {Color(0.5f, 0.5f, 0.5f, 1), 0, 0, 0.5f}, {Color(0, 0, 0, 1), -1, 0, 0},
        {Color(0, 1, 0, 1), 120, 1, 1},   {Color(0, 0, 1, 1), 240, 1, 1},           {Color(1, 0, 1, 1), 300, 1, 1},
        {Color(1, 0.5f, 0, 1), 30, 1, 1},
    };
    for (const Case& c : cases) {
        Color hsv = c.rgb;
        hsv.RGBToHSV();
        ExpectColor(hsv, c.h, c.s, c.v, 1);
        // Black has no hue and is marked with -1, so it is left out of the way back.
        if (c.h < 0) continue;
        hsv.HSVToRGB();
        // An absolute tolerance is used because a channel that should be 0 may return as a tiny
        // number, which EXPECT_FLOAT_EQ would reject.
        EXPECT_NEAR(hsv.r, c.rgb.r, 1e-6f);
        EXPECT_NEAR(hsv.g, c.rgb.g, 1e-6f);
        EXPECT_NEAR(hsv.b, c.rgb.b, 1e-6f);
    }
    // Hue outside 0..360 and NaN take the last row, never an out-of-range conversion.
    Color odd(1e30f, 1, 1, 1);
    odd.HSVToRGB();
    Color nan(std::nanf(""), 1, 1, 1);
    nan.HSVToRGB();
    EXPECT_FLOAT_EQ(nan.r, 1.0f);
}

}  // namespace
