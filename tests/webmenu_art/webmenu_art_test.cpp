/*
 * Checks the generated palette, font and icons against the tables they are drawn from, and the
 * menu pages against the palette. The font is parsed from its raw bytes: Tables walks the
 * directory and returns where each table lies, and the tests then read fields at fixed offsets
 * with U32, U16 and S16. The page test reads its files from the source tree, so it needs
 * ZTP_SOURCE_ROOT to point there.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/assetgen/art_kit.h"
#include "tools/make_pixelfont/pixelfont_record.h"
#include "tools/make_webmenu_art/webmenu_art.h"

namespace {

// Big-endian, as TrueType stores its numbers. at() throws past the end, so a font cut short fails
// the test instead of being read out of bounds.
uint32_t U32(const std::vector<uint8_t>& d, size_t at) {
    return (uint32_t{d.at(at)} << 24) | (uint32_t{d.at(at + 1)} << 16) | (uint32_t{d.at(at + 2)} << 8) | d.at(at + 3);
}
int U16(const std::vector<uint8_t>& d, size_t at) { return (d.at(at) << 8) | d.at(at + 1); }
// The cast brings back the sign: 0xFFE1 is 65505 from U16 and -31 here.
int S16(const std::vector<uint8_t>& d, size_t at) { return static_cast<int16_t>(U16(d, at)); }

// In bytes, the offset counted from the start of the font.
struct Table {
    size_t offset = 0, length = 0;
};

// The font's tables by tag, checking each record's checksum on the way.
std::map<std::string, Table> Tables(const std::vector<uint8_t>& font) {
    std::map<std::string, Table> out;
    const int count = U16(font, 4);
    std::string previous;
    for (int i = 0; i < count; ++i) {
        // A 12-byte header, then 16 bytes a record: tag, checksum, offset, length. Record 2 starts
        // at 44.
        const size_t at = 12 + 16 * static_cast<size_t>(i);
        const std::string tag(reinterpret_cast<const char*>(&font[at]), 4);
        // Strictly less, so a repeated tag fails too. Capitals sort first, which puts OS/2 ahead
        // of cmap.
        EXPECT_LT(previous, tag) << "tags in byte order";
        previous = tag;
        Table t{U32(font, at + 8), U32(font, at + 12)};
        EXPECT_EQ(t.offset % 4, 0u) << tag;
        EXPECT_LE(t.offset + t.length, font.size()) << tag;
        uint32_t sum = 0;
        // Adds the table up as big-endian words, with zeros filling the last one: a length of 6
        // gives two words, the second ending in two zero bytes. The sum wraps at 32 bits.
        for (size_t k = 0; k < t.length; k += 4)
            for (size_t j = 0; j < 4; ++j)
                sum += uint32_t{k + j < t.length ? font[t.offset + k + j] : uint8_t{0}} << (24 - 8 * j);
        // The checksum of head is taken with its adjustment field as zero, but the font holds the
        // final value there, so a plain sum can't match.
        if (tag != "head") {
            EXPECT_EQ(sum, U32(font, at + 4)) << tag;
        }
        out[tag] = t;
    }
    return out;
}

// A file that can't be opened gives an empty string, so callers must check for that.
std::string ReadSource(const std::string& relative) {
    std::ifstream in(std::string(ZTP_SOURCE_ROOT) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MenuArtPalette, EveryInkButClearIsAPropertyWithItsColour) {
    const std::string css = webmenu_art::PaletteCss();
    for (int ink = art::kOutline; ink < art::kInkCount; ++ink) {
        char line[64];
        const art::Rgb& c = art::kPalette[ink];
        // Two digits for each part, in lower case: a part of 5 must be written 05.
        std::snprintf(line, sizeof line, "--ink-%s: #%02x%02x%02x;", webmenu_art::InkName(ink).c_str(), c.r, c.g, c.b);
        EXPECT_NE(css.find(line), std::string::npos) << line;
    }
    // Both ends of the range have no name, and a name of two words is joined by a hyphen.
    const std::pair<int, const char*> names[] = {
        {art::kClear, ""},    {art::kOutline, "outline"},    {art::kNightDark, "night-dark"},
        {art::kGold, "gold"}, {art::kGooLight, "goo-light"}, {art::kWhite, "white"},
        {art::kFill, "fill"}, {art::kInkCount, ""}};
    for (const auto& [ink, name] : names) EXPECT_EQ(webmenu_art::InkName(ink), name) << ink;
}

TEST(MenuArtFont, TablesAreWholeAndTheFontSumsToTheMagic) {
    const std::vector<uint8_t> font = webmenu_art::PixelFont();
    ASSERT_GT(font.size(), 12u);
    EXPECT_EQ(U32(font, 0), 0x00010000u);
    const auto tables = Tables(font);
    for (const char* tag : {"OS/2", "cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post"})
        EXPECT_EQ(tables.count(tag), 1u) << tag;
    uint32_t sum = 0;
    // The adjustment in head is chosen to bring the whole font to this constant, so a change to
    // any single byte shows here. The size must be a multiple of 4, or U32 throws on the last
    // word.
    for (size_t i = 0; i < font.size(); i += 4) sum += U32(font, i);
    EXPECT_EQ(sum, 0xB1B0AFBAu);
    const size_t head = tables.at("head").offset;
    // The fixed magic number in head; unitsPerEm follows at 18.
    EXPECT_EQ(U32(font, head + 12), 0x5F0F3CF5u);
    EXPECT_EQ(U16(font, head + 18), webmenu_art::kUnitsPerEm);
}

TEST(MenuArtFont, EachLitPixelOfAGlyphIsOneSquare) {
    const std::vector<uint8_t> font = webmenu_art::PixelFont();
    const auto tables = Tables(font);
    const size_t glyf = tables.at("glyf").offset, loca = tables.at("loca").offset, cmap = tables.at("cmap").offset;
    // cmap: the format 4 subtable maps code c to glyph c - 31.
    const size_t sub = cmap + U32(font, cmap + 8);
    // The offsets below hold for two segments: end codes at 14 and 16, two bytes of padding, start
    // codes at 20 and 22, deltas from 24.
    ASSERT_EQ(U16(font, sub), 4);
    EXPECT_EQ(U16(font, sub + 14), webmenu_art::kLastCode);           // first segment's end
    EXPECT_EQ(U16(font, sub + 16 + 4), webmenu_art::kFirstCode);      // its start
    EXPECT_EQ(S16(font, sub + 16 + 8), 1 - webmenu_art::kFirstCode);  // its delta
    const size_t hmtx = tables.at("hmtx").offset;
    for (const pixelfont::Glyph& g : pixelfont::kGlyphs) {
        const int code = static_cast<unsigned char>(g.code);
        // Glyph 0 is kept for codes the font lacks, so the first code is glyph 1 and 'A' (65) is
        // glyph 34.
        const size_t index = static_cast<size_t>(code - webmenu_art::kFirstCode + 1);
        int lit = 0;
        for (const char* p = g.rows; *p; ++p) lit += *p == '#';
        // loca holds 4-byte offsets into glyf, and a glyph ends where the next one starts.
        const size_t start = U32(font, loca + index * 4), end = U32(font, loca + index * 4 + 4);
        ASSERT_GT(end, start) << g.code;
        // A glyph opens with its contour count, which is signed because a negative one marks a
        // composite glyph.
        EXPECT_EQ(S16(font, glyf + start), lit) << g.code;
        EXPECT_EQ(U16(font, hmtx + index * 4), 6 * webmenu_art::kPixel) << g.code;
        // Every contour is four points whose box is one pixel.
        const size_t contours = glyf + start + 10;
        // The list after the 10-byte glyph header gives each contour's last point: 3, 7, 11 and so
        // on for squares of four points.
        for (int c = 0; c < lit; ++c) EXPECT_EQ(U16(font, contours + 2 * static_cast<size_t>(c)), c * 4 + 3);
    }
    // The space has no outline.
    const size_t space = 1;
    EXPECT_EQ(U32(font, loca + space * 4), U32(font, loca + space * 4 + 4));
}

TEST(MenuArtIcons, OneSquareForEachLitPixel) {
    std::set<std::string> seen;
    for (const webmenu_art::Icon& icon : webmenu_art::Icons()) {
        // The rows are one string with no separators, so an icon of size 12 needs 144 characters.
        ASSERT_EQ(std::strlen(icon.rows), static_cast<size_t>(icon.size * icon.size)) << icon.name;
        const std::string svg = webmenu_art::IconSvg(icon);
        size_t lit = 0, rects = 0;
        for (const char* p = icon.rows; *p; ++p) lit += *p == '#';
        for (size_t at = svg.find("<rect"); at != std::string::npos; at = svg.find("<rect", at + 1)) ++rects;
        EXPECT_EQ(rects, lit) << icon.name;
        // A blank icon would pass the comparison above with 0 on both sides.
        EXPECT_GT(lit, 0u) << icon.name;
        seen.insert(icon.name);
    }
    for (const char* name : {"resume", "restart", "map", "quit", "back", "star", "save"})
        EXPECT_EQ(seen.count(name), 1u) << name;
    // Ties x to the column and y to the row, which a count alone can't do. It depends on which
    // icon comes first in Icons().
    EXPECT_NE(webmenu_art::IconSvg(webmenu_art::Icons()[0]).find("<rect x=\"3\" y=\"1\" width=\"1\" height=\"1\"/>"),
              std::string::npos);
}

// The pages name colours only through the palette's properties, and every
// property they use exists.
TEST(MenuArtPages, ColoursComeOnlyFromThePalette) {
    const std::string palette = webmenu_art::PaletteCss();
    // Colour names count only before a semicolon, so the word red in a sentence passes while
    // "color: red;" fails.
    const std::regex literal(
        R"((#[0-9a-fA-F]{3,8}\b)|\brgba?\(|\bhsla?\(|\b(red|blue|white|black|gray|grey|orange|gold|teal)\b\s*;)");
    const std::regex property(R"(var\(--ink-([a-z-]+)\))");
    int uses = 0;
    for (const char* file : {"data/webmenu/css/menu.css", "data/webmenu/index.html", "data/webmenu/js/menu.js"}) {
        const std::string text = ReadSource(file);
        ASSERT_FALSE(text.empty()) << file;
        std::smatch m;
        // Hex literals in index.html would be entity codes; there are none.
        EXPECT_FALSE(std::regex_search(text, m, literal)) << file << ": " << m.str();
        for (auto it = std::sregex_iterator(text.begin(), text.end(), property); it != std::sregex_iterator(); ++it) {
            ++uses;
            // The colon closes the name: without it, a use of --ink-goo would be satisfied by
            // --ink-goo-light.
            EXPECT_NE(palette.find("--ink-" + (*it)[1].str() + ":"), std::string::npos) << file << ": " << it->str();
        }
    }
    // Guards against a pattern that matches nothing, which would let the loop pass without a
    // check.
    EXPECT_GT(uses, 10);
    // The stylesheet loads the generated font and the page loads the palette first.
    EXPECT_NE(ReadSource("data/webmenu/css/menu.css").find("url(\"../fonts/pixel.ttf\")"), std::string::npos);
    const std::string page = ReadSource("data/webmenu/index.html");
    EXPECT_LT(page.find("css/palette.css"), page.find("css/menu.css"));
}

}  // namespace
