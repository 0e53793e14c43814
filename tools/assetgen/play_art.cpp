// The play sheet's pictures: which drawing makes which member, the glyphs,
// and the plain pictures of members without a role of their own.

#include "tools/assetgen/play_art.h"

#include <cmath>

#include "engine/foundation/pixel_glyphs.h"
#include "tools/assetgen/play_art_draw.h"

namespace art::play {

// Each character takes a cell 6 wide, 5 for the glyph and 1 for the gap, and the gap after the
// last one is dropped. Three characters at scale 2 give (18 - 1) * 2 = 34. Empty text needs its
// own case, as the formula would make it negative.
int TextWidth(std::string_view text, int scale) {
    return text.empty() ? 0 : (static_cast<int>(text.size()) * 6 - 1) * scale;
}

// (x, y) is the top left corner of the first glyph. A character without a glyph draws nothing but
// still advances x, which keeps the drawn text as wide as TextWidth says.
void Text(Canvas& c, int x, int y, std::string_view text, uint8_t ink, int scale) {
    for (char ch : text) {
        if (const PixelGlyph* g = FindPixelGlyph(ch)) {
            // Rows are five characters separated by spaces.
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g->rows[row * 6 + col] == '#')
                        for (int j = 0; j < scale; ++j)
                            for (int i = 0; i < scale; ++i) c.Set(x + col * scale + i, y + row * scale + j, ink);
        }
        x += 6 * scale;
    }
}

namespace {

// Picked by number modulo 8, so the length here and the two "% 8" uses must change together.
constexpr uint8_t kPlainHues[] = {kSlate, kSteel, kStone, kCyan, kViolet, kGold, kMoss, kEarth};

}  // namespace

// A small faceted stone in a quiet hue: what a member without a role shows.
SpriteArt PlainSprite(int n) {
    Canvas c(14, 14);
    const uint8_t hue = kPlainHues[n % 8];
    c.Fill(hue, [](int x, int y) {
        // Fill tests points in half pixels, so 14 is the middle of the 14 pixel canvas and 12 lets
        // the diamond reach 6 pixels each way, one short of the edge.
        const int dx = std::abs(x - 14), dy = std::abs(y - 14);
        return dx + dy <= 12;
    });
    Finish(c, {hue});
    c.Set(5, 5, static_cast<uint8_t>(hue + 1));
    c.Set(6, 5, static_cast<uint8_t>(hue + 1));
    return Centered(c);
}

// A small round marker with a dot going round it, one step a frame.
SpriteArt PlainFrame(int anim, int f) {
    // Frame counts by animation number, 0 to 50. Only entry 30, with 248 frames, passes the "n >
    // 40" tests below and gets the larger picture with a hand.
    static constexpr int kCounts[] = {0, 4, 4, 4, 4, 4, 8, 8,  8,  8,  3,  2, 2, 2,   2,  2,  2,
                                      4, 2, 2, 5, 5, 5, 5, 10, 10, 10, 10, 7, 8, 248, 3,  11, 2,
                                      2, 2, 2, 8, 8, 8, 8, 6,  6,  6,  6,  6, 3, 2,   15, 4,  4};
    const int n = kCounts[std::clamp(anim, 0, 50)];
    const int size = n > 40 ? 24 : 16;
    Canvas c(size, size);
    const uint8_t hue = kPlainHues[anim % 8];
    const int mid = size / 2;
    BallEven(c, mid, mid, mid - 2, hue);
    c.Shade(hue);
    // Long cycles step the dot by eighths and show the lap on a hand.
    const int steps = n > 40 ? 8 : std::max(n, 1);
    // Clockwise from the top: sine moves the dot sideways, cosine upwards. The count of 0 was
    // raised to 1 step above, which keeps the modulo and the division valid.
    const double a = 6.283185307179586 * (f % steps) / steps;
    const double r = n > 40 ? mid - 4 : mid - 5;
    // The final - 1 centres the 2 x 2 dot on its point. With 4 frames, frame 1 is a quarter turn:
    // mid 8, radius 3, so px = 8 + 3 - 1 = 10 and py = 7.
    const int px = mid + static_cast<int>(std::lround(std::sin(a) * r)) - 1;
    const int py = mid - static_cast<int>(std::lround(std::cos(a) * r)) - 1;
    c.Rect(px, py, px + 2, py + 2, kWhite);
    if (n > 40) {
        // Whole laps turn the hand: 248 frames make 31 laps of 8. Frame 20 is lap 2 with the dot
        // at step 4, the bottom.
        const double b = 6.283185307179586 * (f / 8) / ((n + 7) / 8);
        for (int k = 0; k <= 6; ++k) {
            const int x = mid - 1 + static_cast<int>(std::lround(std::sin(b) * k));
            const int y = mid - 1 - static_cast<int>(std::lround(std::cos(b) * k));
            c.Set(x, y, kGoldLight);
        }
    }
    c.Outline();
    return Centered(c);
}

}  // namespace art::play

namespace art {

using namespace art::play;

// A number listed here also needs its own case in the function it goes to, or that function's
// fallback draws it. BossSprite ignores its number and returns the same eye map for whatever is
// sent there.
SpriteArt PlaySprite(int n) {
    switch (n) {
        case 35:
        case 42:
        case 63:
        case 97:
        case 98:
        case 146:
            return RobotSprite(n);
        case 2:
        case 3:
        case 4:
        case 5:
        case 7:
        case 34:
        case 38:
        case 47:
        case 48:
        case 49:
        case 50:
        case 51:
        case 59:
        case 60:
        case 61:
        case 147:
            return CreatureSprite(n);
        case 9:
            return BossSprite(n);
        case 8:
        case 10:
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        case 22:
        case 23:
        case 24:
        case 30:
        case 39:
        case 40:
        case 43:
        case 52:
        case 53:
        case 54:
        case 55:
        case 64:
        case 65:
        case 100:
        case 101:
        case 104:
        case 140:
        case 150:
        case 151:
        case 152:
        case 153:
        case 154:
        case 155:
        case 156:
        case 162:
            return ThingSprite(n);
        case 25:
        case 26:
        case 27:
        case 28:
        case 29:
        case 33:
        case 44:
        case 45:
        case 46:
        case 75:
        case 76:
        case 103:
        case 119:
        case 120:
        case 143:
        case 145:
        case 161:
        case 168:
            return MenuSprite(n);
        default:
            if (n >= 121 && n <= 137) return RobotSprite(n);
            return PlainSprite(n);
    }
}

// The full animation number is passed on, because the drawing functions subtract their own base to
// get a level. Numbers not matched here, such as 10, 16 or 30, get the plain marker.
SpriteArt PlayFrame(int n, int f) {
    if (n >= 1 && n <= 5) return CreatureFrame(n, f);
    if (n >= 6 && n <= 9) return BossFrame(n, f);
    if (n >= 24 && n <= 28) return BossFrame(n, f);
    if (n >= 37 && n <= 40) return BossFrame(n, f);
    if (n == 11 || (n >= 12 && n <= 15) || (n >= 20 && n <= 23) || n == 31 || n == 35 || (n >= 41 && n <= 44) ||
        n == 47)
        return CreatureFrame(n, f);
    if (n == 45 || n == 46) return RobotFrame(n, f);
    if (n == 17 || n == 19 || n == 29 || n == 33 || n == 49 || n == 50) return ThingFrame(n, f);
    return PlainFrame(n, f);
}

}  // namespace art
