// The record checker: member lists, and the first fault of a stream with the
// byte offset where it lies.

#include <gtest/gtest.h>

#include "engine/sprites/bundle_format.h"

namespace {

// Fills the sizes from the rectangle, so the record describes a picture stored whole: the full
// size equals the visible size and there is no offset. The page index and rectangle are passed
// unchecked, which lets the fault cases build records that do not fit.
BundleSpriteEntry Entry(int page, KespRect rect) {
    BundleSpriteEntry e;
    e.page = page;
    e.rect = rect;
    e.width = static_cast<int>(rect.w);
    e.height = static_cast<int>(rect.h);
    e.drawWidth = rect.w;
    e.drawHeight = rect.h;
    return e;
}

// Holds one kerning pair and one glyph, the smallest font that gives both lists an entry. The byte
// offsets used in the fault test depend on exactly this content; a second pair would move the
// glyph by 8 bytes.
BundleFontEntry OneGlyphFont(int page) {
    BundleFontEntry font;
    font.lineHeight = 8;
    font.spaceAdvance = 6;
    font.kerning = {{'A', 'V', -1}};
    BundleGlyphEntry glyph;
    glyph.code = 'A';
    glyph.sprite = Entry(page, KespRect(0, 0, 6, 8));
    font.glyphs = {glyph};
    return font;
}

// Two pages of different sizes, so a rectangle can fit on page 0 and lie outside page 1. Page
// index 2 is the first one out of range.
const std::vector<IPoint> kPages = {IPoint(64, 64), IPoint(32, 16)};

TEST(BundleMembers, ListsParseAndBadLinesAreNamed) {
    std::vector<BundleMember> members;
    std::string error;
    // One text covers a comment line, a blank line, indentation, a carriage return before the line
    // end and a comment after a count. Three members come out of five lines.
    ASSERT_TRUE(ParseBundleMembers("# sheet\nsprite 12\n\n  font 1  \r\nsprite 3 # tail", members, error));
    ASSERT_EQ(members.size(), 3u);
    EXPECT_FALSE(members[0].font);
    EXPECT_EQ(members[0].count, 12);
    EXPECT_TRUE(members[1].font);
    EXPECT_EQ(members[2].count, 3);

    struct Case {
        const char* text;
        const char* error;
    } bad[] = {{"sprite", "line 1"},          {"sprite 0", "line 1"},      {"sprite -2", "line 1"},
               {"sprite 1\nfnt 2", "line 2"}, {"font 1 2", "line 1"},      {"sprite 99999999999", "line 1"},
               {"sprite 1x", "line 1"},       {"\n\nsprite 2.5", "line 3"}};
    for (const Case& c : bad) {
        EXPECT_FALSE(ParseBundleMembers(c.text, members, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << ": " << error;
    }
}

TEST(BundleCheck, SoundStreamsAreCounted) {
    BundleWriter w;
    w.WriteSprite(Entry(0, KespRect(2, 2, 60, 60)));
    // The rectangle covers page 1 exactly, 32 by 16, so edges that touch the page border must
    // still be accepted.
    BundleSpriteEntry pointed = Entry(1, KespRect(0, 0, 32, 16));
    pointed.points = {KespPoint(1, 2)};
    w.WriteSprite(pointed);
    w.WriteFont(OneGlyphFont(1));
    const std::vector<BundleMember> members = {{false, 2}, {true, 1}};
    const BundleCheckResult r = CheckBundle(w.Bytes().data(), static_cast<int>(w.Bytes().size()), members, kPages);
    EXPECT_TRUE(r.ok) << r.Text();
    EXPECT_EQ(r.Text(), "OK sprites=2 fonts=1 trailing=0");
}

TEST(BundleCheck, TheFirstFaultAndItsOffset) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<BundleMember> members;
        std::string text;
    };
    // Writes the records back to back. The stream is returned by value, so it outlives the local
    // writer.
    auto sprites = [](std::vector<BundleSpriteEntry> list) {
        BundleWriter w;
        for (const auto& e : list) w.WriteSprite(e);
        return w.Bytes();
    };
    std::vector<uint8_t> good = sprites({Entry(0, KespRect(0, 0, 8, 8))});
    // One byte short of a record of 46 bytes. The fault is reported at byte 0, where the record
    // starts, not where the bytes run out.
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    std::vector<uint8_t> extra = good;
    extra.push_back(0);
    extra.push_back(7);
    std::vector<uint8_t> lying = good;
    lying[42] = 0x10;  // 16 points, none stored
    std::vector<uint8_t> negative = good;
    // Bytes 42 to 45 hold the point count with the low byte first, so 0x80 in the last one sets
    // the sign bit.
    negative[45] = 0x80;
    std::vector<uint8_t> nan = good;
    // The rectangle's x occupies bytes 1 to 4 and was 0. Setting the top two bytes to 0x7F and
    // 0xC0 gives 0x7FC00000, a NaN.
    nan[4] = 0x7F;
    nan[3] = 0xC0;
    BundleWriter fontWriter;
    fontWriter.WriteFont(OneGlyphFont(0));
    // Cuts off the 2 bytes that end the glyph list. The glyph itself stays whole, so the fault
    // lies at the end of the stream.
    std::vector<uint8_t> unended(fontWriter.Bytes().begin(), fontWriter.Bytes().end() - 2);
    std::vector<uint8_t> badGlyph = fontWriter.Bytes();
    // The sum is 12 header bytes, one kerning pair of 8, the 4 that end the pair list, the 2-byte
    // glyph code and 12 more glyph bytes. That gives 38, where the glyph's sprite record begins
    // with its page index.
    badGlyph[12 + 8 + 4 + 2 + 12] = 5;  // the glyph's page index

    const Case cases[] = {
        {"page beyond",
         sprites({Entry(2, KespRect(0, 0, 8, 8))}),
         {{false, 1}},
         "FAULT at byte 0: sprite 1: page index 2 but 2 page(s) present"},
        {"page negative",
         sprites({Entry(-1, KespRect(0, 0, 8, 8))}),
         {{false, 1}},
         "FAULT at byte 0: sprite 1: page index -1 but 2 page(s) present"},
        {"outside",
         sprites({Entry(0, KespRect(0, 0, 8, 8)), Entry(1, KespRect(30, 0, 4, 4))}),
         {{false, 2}},
         "FAULT at byte 47: sprite 2: rectangle outside page 1 of 32x16"},
        {"negative corner",
         sprites({Entry(0, KespRect(-1, 0, 8, 8))}),
         {{false, 1}},
         "FAULT at byte 1: sprite 1: rectangle outside page 0 of 64x64"},
        {"short", cut, {{false, 1}}, "FAULT at byte 0: sprite 1 runs past the end of the stream"},
        {"missing member", good, {{false, 2}}, "FAULT at byte 46: sprite 2 runs past the end of the stream"},
        {"trailing", extra, {{false, 1}}, "FAULT at byte 46: 2 trailing byte(s) after the last member"},
        {"points", lying, {{false, 1}}, "FAULT at byte 42: sprite 1: 16 points run past the end of the stream"},
        {"negative points", negative, {{false, 1}}, "FAULT at byte 42: sprite 1: negative point count"},
        {"not finite", nan, {{false, 1}}, "FAULT at byte 1: sprite 1: a value is not finite"},
        {"glyph list unended",
         unended,
         {{true, 1}},
         "FAULT at byte " + std::to_string(unended.size()) + ": font 1 glyph list runs past the end of the stream"},
        {"glyph page", badGlyph, {{true, 1}}, "FAULT at byte 38: font 1 glyph 65: page index 5 but 2 page(s) present"},
        {"empty", {}, {{true, 1}}, "FAULT at byte 0: font 1 runs past the end of the stream"},
    };
    for (const Case& c : cases) {
        // For the empty case the data pointer may be null, so the length of 0 has to be respected
        // before a byte is read.
        const BundleCheckResult r = CheckBundle(c.bytes.data(), static_cast<int>(c.bytes.size()), c.members, kPages);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.Text(), c.text) << c.what;
    }
}

}  // namespace
