// Fonts from the project's 5 x 7 glyphs.
#include "tools/assetgen/art_kit.h"
#include "tools/assetgen/sheet_art.h"
#include "tools/make_pixelfont/pixelfont_record.h"

namespace art {
namespace {

const char* RowsOf(int code) {
    // This is a linear search that takes the first entry with a matching code. The nullptr for a
    // missing glyph is what both callers test before they touch any rows.
    for (const pixelfont::Glyph& g : pixelfont::kGlyphs)
        if (g.code == code) return g.rows;
    return nullptr;
}

// Rows lie six characters apart, so x = 3, y = 2 reads index 15. Callers keep x in 0..4 and y in
// 0..6, which leaves the sixth character of a row unread.
bool GlyphBit(const char* rows, int x, int y) { return rows[y * 6 + x] == '#'; }

}  // namespace

void DrawText(Canvas& canvas, const std::string& text, int x, int y, int scale, uint8_t ink) {
    for (char c : text) {
        if (const char* rows = RowsOf(c))
            for (int gy = 0; gy < 7; ++gy)
                for (int gx = 0; gx < 5; ++gx)
                    if (GlyphBit(rows, gx, gy))
                        canvas.Rect(x + gx * scale, y + gy * scale, x + (gx + 1) * scale, y + (gy + 1) * scale, ink);
        // The pen moves even when no glyph was found, so a space or unknown character leaves a
        // blank cell.
        x += 6 * scale;
    }
}

// The gap after the last character is dropped: two characters at scale 2 give 2 * 6 * 2 - 2 = 22.
int TextWidth(const std::string& text, int scale) {
    return text.empty() ? 0 : static_cast<int>(text.size()) * 6 * scale - scale;
}

FontArt MakeFont(int scale, bool dilated) {
    FontArt font;
    font.lineHeight = static_cast<float>(9 * scale);
    font.spaceAdvance = static_cast<float>(6 * scale);
    // Even sizes, so the picture's centre is a whole pixel from the pen.
    const int w = 5 * scale + 2 + (5 * scale) % 2;
    // At scale 1 the picture is 8 x 10, at scale 2 it is 12 x 16. The 2 leaves a pixel of margin
    // on each side for the dilated outline.
    const int h = 7 * scale + 2 + (7 * scale) % 2;
    for (int code = 33; code <= 126; ++code) {
        const char* rows = RowsOf(code);
        if (!rows) continue;
        Canvas c(w, h);
        DrawText(c, std::string(1, static_cast<char>(code)), 1, 1, scale, kWhite);
        if (dilated) {
            // Reads come from a copy, because testing pixels already set in this pass would spread
            // the ink further than one pixel.
            const Canvas plain = c;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (plain.Get(x + dx, y + dy) == kWhite) c.Set(x, y, kWhite);
        }
        GlyphArt g;
        g.code = code;
        g.advance = static_cast<float>(6 * scale);
        // The glyph's left column on the pen, its bottom row on the baseline.
        g.offsetX = static_cast<float>(w / 2 - 1);
        // At scale 1 the offsets are 3 and 5 - 1 - 7 = -3.
        g.offsetY = static_cast<float>(h / 2 - 1 - 7 * scale);
        g.picture = c.ToPicture();
        font.glyphs.push_back(std::move(g));
    }
    return font;
}

}  // namespace art
