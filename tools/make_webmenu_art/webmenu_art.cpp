#include "tools/make_webmenu_art/webmenu_art.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>

#include "tools/assetgen/art_kit.h"
#include "tools/make_pixelfont/pixelfont_record.h"

namespace webmenu_art {

namespace {

const char* const kRampNames[] = {"night",  "slate", "stone", "earth", "moss", "steel",  "red",
                                  "orange", "gold",  "green", "cyan",  "blue", "violet", "goo"};

// Big-endian writer.
struct Bytes {
    std::vector<uint8_t> data;
    void U8(int v) { data.push_back(static_cast<uint8_t>(v)); }
    void U16(int v) {
        U8((v >> 8) & 0xff);
        U8(v & 0xff);
    }
    void U32(uint32_t v) {
        U16(static_cast<int>(v >> 16));
        U16(static_cast<int>(v & 0xffff));
    }
    void Tag(const char* t) {
        for (int i = 0; i < 4; ++i) U8(t[i]);
    }
    void Zeros(int n) {
        for (int i = 0; i < n; ++i) U8(0);
    }
    void Pad4() {
        while (data.size() % 4) U8(0);
    }
};

uint32_t CheckSum(const std::vector<uint8_t>& d) {
    uint32_t sum = 0;
    for (size_t i = 0; i < d.size(); i += 4) {
        uint32_t word = 0;
        for (size_t j = 0; j < 4; ++j) word = (word << 8) | (i + j < d.size() ? d[i + j] : 0);
        sum += word;
    }
    return sum;
}

// The lit pixels of a code's glyph as (column, row) pairs, row 0 on top.
std::vector<std::pair<int, int>> Lit(int code) {
    std::vector<std::pair<int, int>> out;
    for (const pixelfont::Glyph& g : pixelfont::kGlyphs) {
        if (static_cast<unsigned char>(g.code) != code) continue;
        int x = 0, y = 0;
        for (const char* p = g.rows; *p; ++p) {
            if (*p == ' ') {
                ++y;
                x = 0;
                continue;
            }
            if (*p == '#') out.emplace_back(x, y);
            ++x;
        }
    }
    return out;
}

struct GlyphData {
    std::vector<uint8_t> bytes;
    int points = 0, contours = 0;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// One square contour (clockwise, on-curve corners) per lit pixel.
GlyphData MakeGlyph(int code) {
    GlyphData g;
    const auto lit = Lit(code);
    if (lit.empty()) return g;
    std::vector<std::pair<int, int>> points;
    g.xMin = g.yMin = 1 << 30;
    g.xMax = g.yMax = -(1 << 30);
    for (const auto& [col, row] : lit) {
        const int x0 = col * kPixel, x1 = x0 + kPixel;
        const int y1 = (7 - row) * kPixel, y0 = y1 - kPixel;
        // Clockwise in y-up space: bottom-left, top-left, top-right, bottom-right.
        points.insert(points.end(), {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
        g.xMin = std::min(g.xMin, x0);
        g.yMin = std::min(g.yMin, y0);
        g.xMax = std::max(g.xMax, x1);
        g.yMax = std::max(g.yMax, y1);
    }
    g.contours = static_cast<int>(lit.size());
    g.points = static_cast<int>(points.size());
    Bytes b;
    b.U16(g.contours);
    b.U16(g.xMin);
    b.U16(g.yMin);
    b.U16(g.xMax);
    b.U16(g.yMax);
    for (int c = 0; c < g.contours; ++c) b.U16(c * 4 + 3);
    b.U16(0);  // no instructions
    for (size_t i = 0; i < points.size(); ++i) b.U8(0x01);
    int last = 0;
    for (const auto& p : points) {
        b.U16((p.first - last) & 0xffff);
        last = p.first;
    }
    last = 0;
    for (const auto& p : points) {
        b.U16((p.second - last) & 0xffff);
        last = p.second;
    }
    b.Pad4();
    g.bytes = std::move(b.data);
    return g;
}

void NameRecord(Bytes& records, Bytes& strings, int id, const std::string& text) {
    records.U16(3);
    records.U16(1);
    records.U16(0x409);
    records.U16(id);
    records.U16(static_cast<int>(text.size() * 2));
    records.U16(static_cast<int>(strings.data.size()));
    for (char c : text) strings.U16(static_cast<unsigned char>(c));
}

}  // namespace

std::string InkName(int ink) {
    if (ink <= art::kClear || ink >= art::kInkCount) return std::string();
    if (ink == art::kOutline) return "outline";
    if (ink == art::kWhite) return "white";
    if (ink == art::kFill) return "fill";
    const int ramp = (ink - art::kNightDark) / 3;
    static const char* const kTone[] = {"-dark", "", "-light"};
    return std::string(kRampNames[ramp]) + kTone[(ink - art::kNightDark) % 3];
}

std::string PaletteCss() {
    std::string out = "/* Written by make_webmenu_art from the game's palette; do not edit. */\n:root {\n";
    for (int ink = art::kOutline; ink < art::kInkCount; ++ink) {
        const art::Rgb& c = art::kPalette[ink];
        char line[96];
        std::snprintf(line, sizeof line, "  --ink-%s: #%02x%02x%02x;\n", InkName(ink).c_str(), c.r, c.g, c.b);
        out += line;
    }
    return out + "}\n";
}

std::vector<uint8_t> PixelFont() {
    const int glyphCount = 1 + (kLastCode - kFirstCode + 1);
    std::vector<GlyphData> glyphs(static_cast<size_t>(glyphCount));
    // .notdef: a hollow box.
    {
        GlyphData box;
        Bytes b;
        const int x0 = 0, x1 = 5 * kPixel, y0 = 0, y1 = 7 * kPixel, t = kPixel;
        b.U16(2);
        b.U16(x0);
        b.U16(y0);
        b.U16(x1);
        b.U16(y1);
        b.U16(3);
        b.U16(7);
        b.U16(0);
        for (int i = 0; i < 8; ++i) b.U8(0x01);
        // Outer clockwise, inner counter-clockwise.
        const int pts[8][2] = {{x0, y0},         {x0, y1},         {x1, y1},         {x1, y0},
                               {x0 + t, y0 + t}, {x1 - t, y0 + t}, {x1 - t, y1 - t}, {x0 + t, y1 - t}};
        int last = 0;
        for (auto& p : pts) {
            b.U16((p[0] - last) & 0xffff);
            last = p[0];
        }
        last = 0;
        for (auto& p : pts) {
            b.U16((p[1] - last) & 0xffff);
            last = p[1];
        }
        b.Pad4();
        box.bytes = b.data;
        box.points = 8;
        box.contours = 2;
        box.xMin = x0, box.yMin = y0, box.xMax = x1, box.yMax = y1;
        glyphs[0] = box;
    }
    for (int code = kFirstCode; code <= kLastCode; ++code)
        glyphs[static_cast<size_t>(code - kFirstCode + 1)] = MakeGlyph(code);
    const int advance = 6 * kPixel, ascent = 7 * kPixel, descent = kPixel;
    int maxPoints = 0, maxContours = 0;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    for (const GlyphData& g : glyphs) {
        maxPoints = std::max(maxPoints, g.points);
        maxContours = std::max(maxContours, g.contours);
        if (g.points) {
            xMin = std::min(xMin, g.xMin);
            yMin = std::min(yMin, g.yMin);
            xMax = std::max(xMax, g.xMax);
            yMax = std::max(yMax, g.yMax);
        }
    }

    std::map<std::string, std::vector<uint8_t>> tables;
    Bytes glyf, loca;
    for (const GlyphData& g : glyphs) {
        loca.U32(static_cast<uint32_t>(glyf.data.size()));
        glyf.data.insert(glyf.data.end(), g.bytes.begin(), g.bytes.end());
    }
    loca.U32(static_cast<uint32_t>(glyf.data.size()));
    tables["glyf"] = glyf.data;
    tables["loca"] = loca.data;

    Bytes head;
    head.U32(0x00010000);
    head.U32(0x00010000);
    head.U32(0);  // checksum adjustment, set last
    head.U32(0x5F0F3CF5);
    head.U16(0x000B);
    head.U16(kUnitsPerEm);
    head.Zeros(16);  // created, modified
    head.U16(xMin & 0xffff);
    head.U16(yMin & 0xffff);
    head.U16(xMax);
    head.U16(yMax);
    head.U16(0);  // mac style
    head.U16(8);  // smallest readable size in pixels
    head.U16(2);
    head.U16(1);  // long loca offsets
    head.U16(0);
    tables["head"] = head.data;

    Bytes hhea;
    hhea.U32(0x00010000);
    hhea.U16(ascent);
    hhea.U16((-descent) & 0xffff);
    hhea.U16(0);
    hhea.U16(advance);
    hhea.U16(0);               // min left side bearing
    hhea.U16(advance - xMax);  // min right side bearing
    hhea.U16(xMax);            // x max extent
    hhea.U16(1);
    hhea.U16(0);
    hhea.U16(0);
    hhea.Zeros(8);
    hhea.U16(0);
    hhea.U16(glyphCount);
    tables["hhea"] = hhea.data;

    Bytes hmtx;
    for (const GlyphData& g : glyphs) {
        hmtx.U16(advance);
        hmtx.U16(g.points ? g.xMin : 0);
    }
    tables["hmtx"] = hmtx.data;

    Bytes maxp;
    maxp.U32(0x00010000);
    maxp.U16(glyphCount);
    maxp.U16(maxPoints);
    maxp.U16(maxContours);
    maxp.U16(0);
    maxp.U16(0);
    maxp.U16(2);
    maxp.Zeros(18);
    tables["maxp"] = maxp.data;

    // cmap: format 4, one segment for 32..126 and the closing one.
    Bytes cmap;
    cmap.U16(0);
    cmap.U16(1);
    cmap.U16(3);
    cmap.U16(1);
    cmap.U32(12);
    const int segments = 2;
    cmap.U16(4);
    cmap.U16(16 + segments * 8);
    cmap.U16(0);
    cmap.U16(segments * 2);
    cmap.U16(4);  // search range: 2 * 2^floor(log2(2))
    cmap.U16(1);
    cmap.U16(0);
    cmap.U16(kLastCode);
    cmap.U16(0xFFFF);
    cmap.U16(0);
    cmap.U16(kFirstCode);
    cmap.U16(0xFFFF);
    cmap.U16((1 - kFirstCode) & 0xffff);
    cmap.U16(1);
    cmap.U16(0);
    cmap.U16(0);
    tables["cmap"] = cmap.data;

    Bytes records, strings;
    const std::pair<int, std::string> names[] = {{0, "Made for Quorlet Vantorium"},
                                                 {1, "QVX Pixel"},
                                                 {2, "Regular"},
                                                 {3, "QVX Pixel Regular 1.0"},
                                                 {4, "QVX Pixel"},
                                                 {5, "Version 1.0"},
                                                 {6, "QVXPixel-Regular"}};
    for (const auto& [id, text] : names) NameRecord(records, strings, id, text);
    Bytes name;
    name.U16(0);
    name.U16(static_cast<int>(std::size(names)));
    name.U16(6 + static_cast<int>(records.data.size()));
    name.data.insert(name.data.end(), records.data.begin(), records.data.end());
    name.data.insert(name.data.end(), strings.data.begin(), strings.data.end());
    tables["name"] = name.data;

    Bytes os2;
    os2.U16(4);
    os2.U16(advance);
    os2.U16(400);
    os2.U16(5);
    os2.U16(0);  // embedding: installable
    for (int v : {5 * kPixel, 5 * kPixel, 0, kPixel, 5 * kPixel, 5 * kPixel, 0, 4 * kPixel, kPixel, 3 * kPixel})
        os2.U16(v);
    os2.U16(0);     // family class
    os2.Zeros(10);  // panose
    os2.U32(1);     // Basic Latin
    os2.U32(0);
    os2.U32(0);
    os2.U32(0);
    os2.Tag("QVX ");
    os2.U16(0x0040);  // regular
    os2.U16(kFirstCode);
    os2.U16(kLastCode);
    os2.U16(ascent);
    os2.U16((-descent) & 0xffff);
    os2.U16(0);
    os2.U16(ascent);
    os2.U16(descent);
    os2.U32(1);  // Latin 1 code page
    os2.U32(0);
    os2.U16(5 * kPixel);
    os2.U16(7 * kPixel);
    os2.U16(0);
    os2.U16(32);
    os2.U16(1);
    tables["OS/2"] = os2.data;

    Bytes post;
    post.U32(0x00030000);
    post.U32(0);
    post.U16((-kPixel) & 0xffff);
    post.U16(kPixel / 2);
    post.U32(1);  // fixed pitch
    post.Zeros(16);
    tables["post"] = post.data;

    // The table directory, tags in byte order, then the tables 4-aligned.
    const int count = static_cast<int>(tables.size());
    int power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    Bytes font;
    font.U32(0x00010000);
    font.U16(count);
    font.U16(power * 16);
    font.U16(log2);
    font.U16(count * 16 - power * 16);
    uint32_t offset = 12 + 16 * static_cast<uint32_t>(count);
    size_t headOffset = 0;
    for (const auto& [tag, data] : tables) {
        font.Tag(tag.c_str());
        font.U32(CheckSum(data));
        font.U32(offset);
        font.U32(static_cast<uint32_t>(data.size()));
        if (tag == "head") headOffset = offset;
        offset += static_cast<uint32_t>((data.size() + 3) / 4 * 4);
    }
    for (const auto& entry : tables) {
        font.data.insert(font.data.end(), entry.second.begin(), entry.second.end());
        font.Pad4();
    }
    const uint32_t adjust = 0xB1B0AFBAu - CheckSum(font.data);
    for (int i = 0; i < 4; ++i)
        font.data[headOffset + 8 + static_cast<size_t>(i)] = static_cast<uint8_t>(adjust >> (24 - 8 * i));
    return font.data;
}

const std::vector<Icon>& Icons() {
    static const std::vector<Icon> icons = {
        {"resume", 12,
         "............"
         "...##......."
         "...####....."
         "...######..."
         "...#######.."
         "...########."
         "...########."
         "...#######.."
         "...######..."
         "...####....."
         "...##......."
         "............"},
        {"restart", 12,
         "............"
         "....####.##."
         "..########.."
         ".###....###."
         ".##....####."
         "##.........."
         "##.........."
         "##........##"
         ".##......##."
         ".###....###."
         "..########.."
         "....####...."},
        {"map", 12,
         "....####...."
         "...######..."
         "..###..###.."
         "..##....##.."
         "..##....##.."
         "..###..###.."
         "...######..."
         "...######..."
         "....####...."
         ".....##....."
         ".....##....."
         "............"},
        {"quit", 12,
         "#######....."
         "#.....#....."
         "#.....#....."
         "#.....#..#.."
         "#.....#..##."
         "#...#.######"
         "#.....######"
         "#.....#..##."
         "#.....#..#.."
         "#.....#....."
         "#.....#....."
         "#######....."},
        {"back", 12,
         "............"
         ".....#......"
         "....##......"
         "...##......."
         "..##########"
         ".###########"
         ".###########"
         "..##########"
         "...##......."
         "....##......"
         ".....#......"
         "............"},
        {"star", 12,
         "............"
         ".....##....."
         ".....##....."
         "....####...."
         "############"
         ".##########."
         "..########.."
         "...######..."
         "...######..."
         "..###..###.."
         "..##....##.."
         "............"},
        {"edit", 12,
         "..........##"
         ".........###"
         "........###."
         ".......###.."
         "......###..."
         ".....###...."
         "....###....."
         "...###......"
         "..###......."
         "..##........"
         ".#.........."
         "............"},
        {"globe", 12,
         "....####...."
         "..#.##.##..."
         ".#..#...##.."
         ".#..#....#.."
         "############"
         "#...#....#.#"
         "#...#....#.#"
         "############"
         ".#..#....#.."
         ".#..#...##.."
         "..#.##.##..."
         "....####...."},
        {"gear", 12,
         ".....##....."
         "..#.####.#.."
         ".##########."
         "..###..###.."
         ".###....###."
         "####....####"
         "####....####"
         ".###....###."
         "..###..###.."
         ".##########."
         "..#.####.#.."
         ".....##....."},
        {"user", 12,
         "....####...."
         "...######..."
         "...######..."
         "...######..."
         "...######..."
         "....####...."
         "............"
         "..########.."
         ".##########."
         ".##########."
         ".##########."
         "............"},
        {"bug", 12,
         "..#......#.."
         "...#....#..."
         "....####...."
         "#..######..#"
         ".#.##..##.#."
         "...######..."
         "###.####.###"
         "...######..."
         ".#.##..##.#."
         "#..######..#"
         "....####...."
         "............"},
        {"pad", 12,
         "............"
         "............"
         "..########.."
         ".##########."
         "#.##.###.#.#"
         "#....##.#.##"
         "#.##.###.#.#"
         "############"
         "####....####"
         ".##......##."
         "............"
         "............"},
        {"trash", 12,
         "....####...."
         "############"
         "............"
         ".##########."
         ".#.##..##.#."
         ".#.##..##.#."
         ".#.##..##.#."
         ".#.##..##.#."
         ".#.##..##.#."
         ".#.##..##.#."
         "..########.."
         "............"},
        {"save", 12,
         "............"
         "..########.."
         "..########.."
         "..########.."
         "..########.."
         "..########.."
         "..########.."
         "..########.."
         "..###..###.."
         "..##....##.."
         "..#......#.."
         "............"},
    };
    return icons;
}

std::string IconSvg(const Icon& icon) {
    char head[200];
    std::snprintf(head, sizeof head,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %d %d\" width=\"%d\" height=\"%d\" "
                  "shape-rendering=\"crispEdges\">",
                  icon.size, icon.size, icon.size, icon.size);
    std::string out = head;
    const size_t length = std::strlen(icon.rows);
    for (size_t i = 0; i < length; ++i) {
        if (icon.rows[i] != '#') continue;
        char rect[96];
        std::snprintf(rect, sizeof rect, "<rect x=\"%d\" y=\"%d\" width=\"1\" height=\"1\"/>",
                      static_cast<int>(i % static_cast<size_t>(icon.size)),
                      static_cast<int>(i / static_cast<size_t>(icon.size)));
        out += rect;
    }
    return out + "</svg>\n";
}

}  // namespace webmenu_art
