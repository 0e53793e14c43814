// Font: glyph lookup and creation, the record reader, kerning.

#include <gtest/gtest.h>

#include "engine/graphics/kesp_font.h"
#include "text_doubles.h"

namespace {

// Tests how Font reads records and keeps its glyph table. RecordWriter builds a small record in
// memory (header, kerning list ended by a pair of zeros, glyph list ended by one zero), LoadInto
// reads it onto texture 3, and the tests then look at slots, range and fallback. Kerning comes
// before the glyphs, so a kerning entry may create a glyph that a later entry fills in. Lookups
// that miss end at mFallback, which is compared by address because two glyphs can hold equal
// values.
TEST(FontRecord, EmptyListsGiveOnlyTheSpaceAndAnEmptyFallback) {
    Font font;
    RecordWriter().Header(10, 5).EndKerning().EndGlyphs().LoadInto(font);
    EXPECT_FLOAT_EQ(font.mLineHeight, 10);
    EXPECT_FLOAT_EQ(font.mCharHeight, 10);
    EXPECT_EQ(font.mLowChar, 32);
    EXPECT_EQ(font.mHighChar, 32);
    ASSERT_TRUE(font.IsChar(32));
    EXPECT_FLOAT_EQ(font.GetCharacterPtr(32, false)->mAdvance, 5);
    ASSERT_FALSE(font.mFallback.IsNull());
    // The fallback is a glyph of its own, not the space: it has no texture and an advance of 0,
    // where the space advances by 5.
    EXPECT_NE(font.mFallback.Get(), font.GetCharacterPtr(32, false));
    EXPECT_EQ(font.mFallback->mSprite.mTexture, -1);
    EXPECT_FLOAT_EQ(font.mFallback->mAdvance, 0);
    EXPECT_FALSE(font.IsChar('?'));
    EXPECT_EQ(font.GetCharacterPtr('?', false), font.mFallback.Get());
}

TEST(FontRecord, AQuestionMarkGlyphBecomesTheFallback) {
    Font font;
    RecordWriter().Header(8, 4).EndKerning().Glyph('A', 6).Glyph('?', 7).EndGlyphs().LoadInto(font);
    Font::Character* question = font.GetCharacterPtr('?', false);
    EXPECT_EQ(font.mFallback.Get(), question);
    EXPECT_EQ(font.GetCharacterPtr(0x263A, false), question);
    EXPECT_EQ(question->mSprite.mTexture, 3);
    EXPECT_FLOAT_EQ(question->mAdvance, 7);

    // A second '?' refills the same glyph; the fallback follows it.
    RecordWriter().Header(8, 4).EndKerning().Glyph('?', 9).EndGlyphs().LoadInto(font);
    EXPECT_EQ(font.GetCharacterPtr('?', false), question);
    EXPECT_FLOAT_EQ(font.mFallback->mAdvance, 9);
    EXPECT_TRUE(font.IsChar('A'));  // a second record never removes entries
}

// The record reader chooses a fallback only while there is none. The first record has no '?' and
// so leaves an empty one, which the second record keeps even though it creates a real '?' glyph.
// The order of loading therefore matters.
TEST(FontRecord, AnEmptyFallbackStaysWhenALaterRecordBringsAQuestionMark) {
    Font font;
    RecordWriter().Header(8, 4).EndKerning().Glyph('A', 6).EndGlyphs().LoadInto(font);
    Font::Character* empty = font.mFallback.Get();
    RecordWriter().Header(8, 4).EndKerning().Glyph('?', 6).EndGlyphs().LoadInto(font);
    EXPECT_EQ(font.mFallback.Get(), empty);
    EXPECT_NE(font.GetCharacterPtr('?', false), empty);
}

TEST(FontRecord, KerningEntryCreatesAGlyphAndWidensTheRange) {
    Font font;
    RecordWriter().Header(8, 4).Kern(500, 'A', 2.5f).EndKerning().Glyph('A', 6).EndGlyphs().LoadInto(font);
    EXPECT_TRUE(font.IsChar(500));
    EXPECT_EQ(font.mLowChar, 32);
    EXPECT_EQ(font.mHighChar, 500);
    // Code 500 is known from the kerning list alone, so its glyph carries the pair but has neither
    // advance nor texture.
    Font::Character* kerned = font.GetCharacterPtr(500, false);
    EXPECT_FLOAT_EQ(kerned->Kern('A'), 2.5f);
    EXPECT_FLOAT_EQ(kerned->Kern('B'), 0);
    EXPECT_FLOAT_EQ(kerned->mAdvance, 0);
    EXPECT_EQ(kerned->mSprite.mTexture, -1);
}

// Each refused entry must still be read to its end. If the sprite data after code -3 were left in
// the stream, its bytes would be taken for the next code and 'B' would be missed. Kern(0, 'A') is
// refused too but does not end the list, because the end marker needs both codes to be zero.
TEST(FontRecord, InvalidCodesAreDroppedAndTheStreamStaysInStep) {
    Font font;
    RecordWriter()
        .Header(8, 4)
        .Kern(-5, 'A', 1)
        .Kern(0, 'A', 1)
        .Kern('A', -2, 1)
        .Kern('A', 'V', -1)
        .EndKerning()
        .Glyph(-3, 99)
        .Glyph(static_cast<short>(-32768), 99)
        .Glyph('B', 6)
        .EndGlyphs()
        .LoadInto(font);
    EXPECT_EQ(font.mLowChar, 32);
    EXPECT_EQ(font.mHighChar, 'B');
    EXPECT_FLOAT_EQ(font.GetCharacterPtr('A', false)->Kern('V'), -1);
    // Kerning is indexed directly by the second character's code, so one pair with 'V' (86) makes
    // 87 entries.
    EXPECT_EQ(font.GetCharacterPtr('A', false)->mKern.mSize, 'V' + 1);
    EXPECT_FLOAT_EQ(font.GetCharacterPtr('B', false)->mAdvance, 6);
    EXPECT_EQ(font.GetCharacterPtr('B', false)->mSprite.mTexture, 3);
}

// Every cut of the pixel font's record loads what precedes the cut and still
// gives a fallback.
TEST(FontRecord, TruncatedRecordsKeepWhatWasReadAndGetAFallback) {
    const std::string bytes = ReadBinary(PixelFontPath("pixelfont.font"));
    // ReadBinary returns an empty string for a file it cannot open, and the loop would then pass
    // after trying a single empty record.
    ASSERT_GT(bytes.size(), 100u);
    for (size_t cut = 0; cut <= bytes.size(); cut += cut < 64 ? 1 : 37) {
        // A fresh font is needed for each cut, since a reused one would already have its fallback.
        Font font;
        IOBuffer stream;
        stream.SetMemorySource(bytes.data(), static_cast<int>(cut));
        font.ManualLoad(1, stream);
        ASSERT_FALSE(font.mFallback.IsNull()) << cut;
        EXPECT_LE(font.mHighChar, 126) << cut;
    }
}

TEST(FontRecord, PixelFontLoadsEveryPrintableCharacter) {
    Font font;
    LoadPixelFont(font);
    EXPECT_EQ(font.mLowChar, 32);
    EXPECT_EQ(font.mHighChar, 126);
    for (int c = 33; c <= 126; ++c) {
        ASSERT_TRUE(font.IsChar(c)) << c;
        Font::Character* glyph = font.GetCharacterPtr(c, false);
        EXPECT_FLOAT_EQ(glyph->mAdvance, 6);
        // The sprite is 2 wider than the advance, so neighbouring glyph quads overlap by that
        // much.
        EXPECT_EQ(glyph->mSprite.mWidth, 8);
        EXPECT_EQ(glyph->mSprite.mTexture, 7);
    }
    EXPECT_EQ(font.mFallback.Get(), font.GetCharacterPtr('?', false));
    EXPECT_FLOAT_EQ(font.GetCharacterPtr('A', false)->Kern('V'), -1);
}

// GetCharacter tests the code against mLowChar and mHighChar before it looks at a slot, while
// IsChar goes by the slot alone. Narrowing the range by hand makes the two disagree about code 32.
TEST(FontLookup, CodesOutsideTheRangeGiveTheFallbackEvenWithAPage) {
    Font font;
    RecordWriter().Header(8, 4).EndKerning().Glyph('?', 6).Glyph('M', 6).EndGlyphs().LoadInto(font);
    font.mLowChar = 'A';  // slot 32 still exists on page 0
    EXPECT_EQ(font.GetCharacter(32).Get(), font.mFallback.Get());
    EXPECT_TRUE(font.IsChar(32));
    EXPECT_EQ(font.GetCharacter(-1).Get(), font.mFallback.Get());
    EXPECT_EQ(font.GetCharacter(0x7FFFFFFF).Get(), font.mFallback.Get());
    EXPECT_EQ(font.GetCharacterPtr(-5, true), font.mFallback.Get());  // never a negative page
    EXPECT_TRUE(font.CreateCharacter(-5).IsNull());
}

TEST(FontLookup, CreateWithTheFlagAndCopy) {
    Font font;
    RecordWriter().Header(8, 4).EndKerning().Glyph('A', 6, 1, 2).EndGlyphs().LoadInto(font);
    Font::Character* made = font.GetCharacterPtr(2000, true);
    EXPECT_NE(made, font.mFallback.Get());
    EXPECT_EQ(font.mHighChar, 2000);
    // mCharset counts pages, not glyphs: 2000 falls on page 1, so pages 0 and 1 exist.
    EXPECT_EQ(font.mCharset.mSize, 2);

    font.CopyCharacter('Z', 'B');  // no glyph for 'Z': nothing happens
    EXPECT_FALSE(font.IsChar('B'));
    font.GetCharacterPtr('A', false)->mKern['x'] = 3;
    font.CopyCharacter('A', 'B');
    Font::Character* copy = font.GetCharacterPtr('B', false);
    EXPECT_FLOAT_EQ(copy->mAdvance, 6);
    EXPECT_FLOAT_EQ(copy->mOffset.x, 1);
    EXPECT_EQ(copy->mSprite.mTexture, 3);
    EXPECT_FLOAT_EQ(copy->Kern('x'), 0);  // kerning is not copied
}

// A text of one character, or with a non-ASCII byte in either place, adds nothing, and mLowChar
// stays at -1, its value in an empty font. From "TYPE" only the first two letters count.
TEST(FontKerning, AddKerningPairTakesTwoAsciiBytes) {
    Font font;
    font.AddKerningPair("A", 1);
    font.AddKerningPair("\xC3\xA9", 1);
    font.AddKerningPair("A\xC3", 1);
    EXPECT_EQ(font.mLowChar, -1);
    font.AddKerningPair("TYPE", -2);
    EXPECT_FLOAT_EQ(font.GetCharacterPtr('T', false)->Kern('Y'), -2);
    EXPECT_EQ(font.mLowChar, 'T');
}

TEST(FontManual, ManualGlyphsAndTheQuestionMarkRule) {
    Font font;
    Sprite sprite;
    sprite.ManualLoad(5, KespRect(0, 0, 9, 10), 9, 10, 9, 10, 0, 0, false);
    font.ManualLoad('x', sprite, KespPoint(1, 2));
    // No advance was passed, so the sprite's width of 9 is taken.
    EXPECT_FLOAT_EQ(font.GetCharacterPtr('x', false)->mAdvance, 9);
    // Unlike reading a record, adding a single glyph does not create an empty fallback.
    EXPECT_TRUE(font.mFallback.IsNull());
    font.ManualLoad('?', sprite, KespPoint(0, 0), 4.5f);
    EXPECT_EQ(font.mFallback.Get(), font.GetCharacterPtr('?', false));
    EXPECT_FLOAT_EQ(font.mFallback->mAdvance, 4.5f);
    font.SetupCharacter('y', 7, KespPoint(3, 4), 6, KespRect(0, 0, 8, 8), 8, 8, 8, 8, 0, 0);
    Font::Character* y = font.GetCharacterPtr('y', false);
    EXPECT_FLOAT_EQ(y->mAdvance, 7);
    EXPECT_EQ(y->mSprite.mTexture, 6);
    EXPECT_FLOAT_EQ(y->mOffset.y, 4);
}

TEST(FontManual, LowercasePointsAtUppercase) {
    Font font;
    RecordWriter().Header(8, 4).EndKerning().Glyph('A', 6).Glyph('B', 7).Glyph('a', 1).EndGlyphs().LoadInto(font);
    font.PointLowercaseAtUppercase();
    // Both slots now hold the same glyph, not a copy, so the old 'a' with advance 1 is gone and a
    // change to one letter shows in the other.
    EXPECT_EQ(font.GetCharacterPtr('a', false), font.GetCharacterPtr('A', false));
    // No 'b' slot: the fallback slot takes 'B'; the letters after it have no
    // uppercase glyph either, so they hand the fallback back to itself.
    EXPECT_EQ(font.mFallback.Get(), font.GetCharacterPtr('B', false));
    EXPECT_EQ(font.GetCharacterPtr('b', false), font.GetCharacterPtr('B', false));
}

TEST(FontPalette, IsTheSpectrum) {
    Font font;
    ASSERT_EQ(font.mPalette.mSize, 10);
    EXPECT_EQ(font.mPalette[3], Color(0.5f, 1, 0, 1));
    EXPECT_EQ(font.mJustify, 1);
    EXPECT_EQ(font.mFormatEscape, '_');
    EXPECT_EQ(font.mBoldPasses, 2);
}

}  // namespace
