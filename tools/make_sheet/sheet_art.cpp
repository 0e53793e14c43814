// The test sheet's pictures, drawn with the game's art kit: shapes are filled
// with a hue's middle tone, lit on their upper and left edges, shaded on their
// lower and right edges and outlined in ink.

#include "sheet_art.h"

#include <cstdlib>

#include "engine/foundation/pixel_glyphs.h"

namespace {

using namespace art;

// The test sheet's hues in the game's palette.
constexpr uint8_t kWoodDark = kEarthDark, kWood = kEarth, kWoodLight = kEarthLight;
constexpr uint8_t kGemDark = kCyanDark, kGem = kCyan, kGemLight = kCyanLight;
constexpr uint8_t kLeaf = kGreen;

Picture Crate() {
    Canvas c(24, 24);
    c.Fill(kWood, Box(1, 1, 23, 23));
    c.Shade(kWood);
    // Frame and a brace.
    for (int i = 3; i < 21; ++i) {
        // Dark upper and left lines with light lower and right ones make the panel look sunken.
        // The brace runs from (3, 3) to (20, 20) with a light pixel to the right of each dark one.
        c.Set(i, 3, kWoodDark);
        c.Set(i, 20, kWoodLight);
        c.Set(3, i, kWoodDark);
        c.Set(20, i, kWoodLight);
        c.Set(i, i, kWoodDark);
        c.Set(i + 1, i, kWoodLight);
    }
    c.Outline();
    return c.ToPicture();
}

Picture Coin() {
    Canvas c(16, 16);
    // Disc counts in doubled coordinates: centre (16, 16) is the middle of this 16 pixel canvas
    // and radius 13 is 6.5 pixels.
    c.Fill(kGold, Disc(16, 16, 13));
    c.Shade(kGold);
    for (int y = 5; y < 11; ++y) c.Set(8, y, kGoldDark);
    c.Set(6, 5, kGoldLight);
    c.Set(5, 6, kGoldLight);
    c.Outline();
    return c.ToPicture();
}

// A gem standing off the centre of a larger picture: its sprite is trimmed.
Picture Gem() {
    Canvas c(32, 32);
    // Doubled coordinates again: a diamond around pixel (12, 19) that reaches 8 pixels each way.
    c.Fill(kGem, [](int x, int y) { return std::abs(x - 24) + std::abs(y - 38) <= 16; });
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Only the gem's own pixels are recoloured, into facets: light above row 19, dark at
            // the lower right, and the middle tone left at the lower left.
            if (c.Get(x, y) != kGem) continue;
            if (y < 19)
                c.Set(x, y, kGemLight);
            else if (x >= 12)
                c.Set(x, y, kGemDark);
        }
    c.Set(10, 15, kWhite);
    c.Outline();
    return c.ToPicture();
}

Picture Heart() {
    Canvas c(16, 14);
    c.Fill(kRed, [](int x, int y) {
        // Two lobes over a triangle whose half width is 26 - y: 16 (8 pixels) at y = 10, shrinking
        // to the point at y = 26, pixel row 13.
        return Disc(10, 10, 7)(x, y) || Disc(22, 10, 7)(x, y) || (y >= 10 && std::abs(x - 16) <= 26 - y);
    });
    c.Shade(kRed);
    c.Set(4, 4, kWhite);
    c.Outline();
    return c.ToPicture();
}

Picture Key() {
    Canvas c(24, 12);
    c.Fill(kGold, [](int x, int y) {
        // The shape gets doubled x and y. Disc's numbers are doubled too, while Box's are whole
        // pixels, so the ring's centre is pixel (6, 6) and the shaft starts inside its right side.
        const bool ring = Disc(12, 12, 9)(x, y) && !Disc(12, 12, 4)(x, y);
        const bool shaft = Box(9, 5, 22, 7)(x, y);
        const bool teeth = Box(17, 7, 19, 10)(x, y) || Box(20, 7, 22, 9)(x, y);
        return ring || shaft || teeth;
    });
    c.Shade(kGold);
    c.Outline();
    return c.ToPicture();
}

Picture Spikes() {
    Canvas c(32, 10);
    c.Fill(kSteel, [](int x, int y) {
        // For x = 20 this gives 1 * 16 + 8 = 24, pixel 12, the middle of the second spike.
        const int peak = (x / 16) * 16 + 8;  // four spikes, 8 pixels wide
        return y >= 2 && std::abs(x - peak) * 2 <= (y - 2) - 2;
    });
    c.Fill(kSteelDark, Box(1, 8, 31, 9));
    c.Shade(kSteel);
    c.Outline();
    return c.ToPicture();
}

Picture Ball() {
    Canvas c(12, 12);
    c.Fill(kRed, Disc(12, 12, 9));
    c.Shade(kRed);
    c.Set(4, 3, kWhite);
    c.Outline();
    return c.ToPicture();
}

Picture Star() {
    Canvas c(20, 20);
    // Five points (doubled coordinates) and the inner corners between them.
    const int px[10] = {20, 25, 37, 28, 31, 20, 9, 12, 3, 15};
    const int py[10] = {2, 14, 14, 22, 35, 28, 35, 22, 14, 14};
    c.Fill(kGold, [&](int x, int y) {
        bool in = false;
        // Even-odd test: each edge crossed to the right of the point flips the answer. Starting j
        // at 9 closes the outline. At y = 10 the crossings are near 16.7 and 23.3, so x = 20 flips
        // once and is inside, x = 10 flips twice and is outside.
        for (int i = 0, j = 9; i < 10; j = i++) {
            // Skips edges that do not span this row, level ones included, so the division below
            // never has a zero divisor.
            if ((py[i] > y) == (py[j] > y)) continue;
            const float cross = static_cast<float>(px[i]) +
                                static_cast<float>((y - py[i]) * (px[j] - px[i])) / static_cast<float>(py[j] - py[i]);
            if (static_cast<float>(x) < cross) in = !in;
        }
        return in;
    });
    c.Shade(kGold);
    c.Outline();
    return c.ToPicture();
}

Picture Door() {
    Canvas c(16, 28);
    c.Fill(kWood, [](int x, int y) { return Box(1, 7, 15, 27)(x, y) || Disc(16, 14, 13)(x, y); });
    c.Shade(kWood);
    for (int y = 4; y < 27; ++y) {
        c.Set(5, y, kWoodDark);
        c.Set(10, y, kWoodDark);
    }
    c.Set(12, 16, kGoldLight);
    c.Set(12, 17, kGold);
    c.Outline();
    return c.ToPicture();
}

Picture GrassTile() {
    Canvas c(32, 16);
    c.Fill(kWood, Box(0, 5, 32, 16));
    // The leaf's lower edge steps between pixel rows 7 and 9 every 3 pixels, its upper edge
    // between 1 and 2 every 5, so the tufts look uneven over the earth.
    c.Fill(kLeaf, [](int x, int y) { return y < 14 + ((x / 6) % 2) * 4 && y >= 2 + ((x / 10) % 2) * 2; });
    c.Shade(kLeaf);
    for (int x = 3; x < 32; x += 7) c.Set(x, 12, kWoodDark);
    for (int x = 6; x < 32; x += 9) c.Set(x, 14, kWoodLight);
    // No outline here: the earth reaches both sides, so tiles laid side by side meet without an
    // ink line.
    return c.ToPicture();
}

Picture Arrow() {
    Canvas c(16, 16);
    // The head starts at x = 16 with half height 14 and narrows to its tip at x = 30, pixel 15.
    c.Fill(kLeaf, [](int x, int y) { return Box(2, 6, 9, 10)(x, y) || (x >= 16 && std::abs(y - 16) <= 30 - x); });
    c.Shade(kLeaf);
    c.Outline();
    return c.ToPicture();
}

// A plain white area for untextured fills.
Picture White() {
    Canvas c(8, 8);
    c.Fill(kWhite, Box(0, 0, 8, 8));
    return c.ToPicture();
}

}  // namespace

// Must match the switch below: cases 0 to 10 and the default, which draws picture 11.
int SpritePictureCount() { return 12; }

Picture SpritePicture(int index) {
    // Indices past the end wrap round: 12 is the crate again and 25 the coin.
    switch (index % SpritePictureCount()) {
        case 0:
            return Crate();
        case 1:
            return Coin();
        case 2:
            return Gem();
        case 3:
            return Heart();
        case 4:
            return Key();
        case 5:
            return Spikes();
        case 6:
            return Ball();
        case 7:
            return Star();
        case 8:
            return Door();
        case 9:
            return GrassTile();
        case 10:
            return Arrow();
        default:
            return White();
    }
}

Picture GlyphPicture(int code) {
    for (const PixelGlyph& glyph : kPixelGlyphs) {
        if (glyph.code != code) continue;
        Canvas c(8, 8);
        const char* p = glyph.rows;
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 5; ++column, ++p)
                if (*p == '#') c.Set(1 + column, row, kWhite);
            if (*p == ' ') ++p;
        }
        return c.ToPicture();
    }
    // A code without a glyph gives an empty picture; make_sheet leaves out glyphs of width 0.
    return Picture();
}
