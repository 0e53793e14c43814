// Menu pieces of the play sheet: message-box frames, the NO / OK / YES
// buttons, the in-game menu buttons, touch icons, the win banner and the
// fill-rect square.

#include <string_view>

#include "tools/assetgen/play_art_draw.h"

namespace art::play {
namespace {

// A stretchable panel: flat middle, even edges, rounded corners.
Canvas Panel(int w, int h, uint8_t face, uint8_t trim) {
    Canvas c(w, h);
    RoundRect(c, 0, 0, w, h, kOutline, 3);
    RoundRect(c, 1, 1, w - 1, h - 1, trim, 2);
    RoundRect(c, 3, 3, w - 3, h - 3, face, 1);
    // Light along the top, shadow along the bottom of the trim.
    for (int x = 3; x < w - 3; ++x) {
        c.Set(x, 1, static_cast<uint8_t>(trim + 1));
        c.Set(x, h - 2, static_cast<uint8_t>(trim - 1));
    }
    return c;
}

// The upper-left quarter of a panel twice its size: the corner that a
// stretched border mirrors into the other three, whose last column and row
// carry on the edges and whose lower right is the panel's face.
Canvas PanelCorner(int size, uint8_t face, uint8_t trim) {
    const Canvas whole = Panel(size * 2, size * 2, face, trim);
    Canvas c(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) c.Set(x, y, whole.Get(x, y));
    return c;
}

Canvas PlayArtMenuButton(int w, int h, uint8_t hue, std::string_view label) {
    Canvas c(w, h);
    RoundRect(c, 0, 0, w, h, kOutline, 2);
    RoundRect(c, 1, 1, w - 1, h - 1, hue, 1);
    c.Shade(hue);
    const int tw = TextWidth(label, 2);
    Text(c, (w - tw) / 2 + 1, (h - 14) / 2 + 1, label, static_cast<uint8_t>(hue - 1), 2);
    Text(c, (w - tw) / 2, (h - 14) / 2, label, kWhite, 2);
    return c;
}

// A round menu button; `icon` draws its symbol around the middle m.
template <class Icon>
Canvas RoundButton(int size, uint8_t hue, Icon icon) {
    Canvas c(size, size);
    const int m = size / 2;
    BallEven(c, m, m, m - 1, hue);
    c.Shade(hue);
    BallEven(c, m, m, m - 5, static_cast<uint8_t>(hue - 1));
    BallEven(c, m, m - 1, m - 6, hue);
    icon(c, m);
    c.Outline();
    return c;
}

Canvas TouchIcon(int n) {
    Canvas c(36, 36);
    BallEven(c, 18, 18, 17, kSlate);
    c.Shade(kSlate);
    BallEven(c, 18, 18, 14, kSlateDark);
    const uint8_t ink = kWhite;
    switch (n) {
        case 25:  // jump: an arrow up
            c.Fill(ink, [](int x, int y) { return y >= 14 && y < 26 && std::abs(x - 36) <= y - 14; });
            c.Rect(15, 13, 21, 26, ink);
            break;
        case 26:  // drop: an arrow down
            c.Fill(ink, [](int x, int y) { return y >= 46 && y < 58 && std::abs(x - 36) <= 58 - y; });
            c.Rect(15, 10, 21, 24, ink);
            break;
        case 27:  // rocket: a dash to the side with a flame
            c.Fill(ink, [](int x, int y) { return x >= 44 && x < 56 && std::abs(y - 36) <= 56 - x; });
            c.Rect(14, 15, 23, 21, ink);
            c.Rect(9, 16, 14, 20, kOrange);
            c.Rect(7, 17, 9, 19, kGold);
            break;
        case 28:  // up rocket: a rocket with its flame
            RoundRect(c, 15, 9, 21, 22, ink, 1);
            c.Fill(ink, [](int x, int y) { return y >= 12 && y < 20 && std::abs(x - 36) <= (y - 12) / 2 + 1; });
            c.Rect(13, 19, 15, 23, kRed);
            c.Rect(21, 19, 23, 23, kRed);
            c.Rect(16, 22, 20, 26, kOrange);
            c.Rect(17, 26, 19, 28, kGold);
            break;
        default:  // shoot: cross hairs
            Ring(c, 17, 17, 8, 2, ink);
            c.Rect(17, 6, 19, 30, ink);
            c.Rect(6, 17, 30, 19, ink);
            c.Rect(16, 16, 20, 20, kRed);
            break;
    }
    c.Outline();
    return c;
}

}  // namespace

SpriteArt MenuSprite(int n) {
    switch (n) {
        case 33:
            return Centered(Panel(24, 24, kNight, kSteel));
        case 145:  // the achievement banner's border, stretched from its corner
            return Centered(PanelCorner(30, kNightLight, kGold));
        case 44:
            return Centered(PlayArtMenuButton(52, 24, kRed, "NO"));
        case 45:
            return Centered(PlayArtMenuButton(52, 24, kBlue, "OK"));
        case 46:
            return Centered(PlayArtMenuButton(52, 24, kGreen, "YES"));
        case 120:  // resume: play
            return Centered(RoundButton(72, kGreen, [](Canvas& c, int m) {
                c.Fill(kWhite, [m](int x, int y) {
                    const int dx = x - (m - 8) * 2, dy = std::abs(y - m * 2);
                    return dx >= 0 && dx * 10 <= (40 - dy) * 12 && dy <= 36;
                });
            }));
        case 119:  // restart: a turning arrow
            return Centered(RoundButton(56, kGold, [](Canvas& c, int m) {
                Ring(c, m, m, 13, 4, kWhite);
                c.Rect(m, m - 16, m + 16, m, kGold);
                c.Fill(kWhite, [m](int x, int y) {
                    const int dx = x - (m + 1) * 2, dy = y - (m - 14) * 2;
                    return dx >= 0 && dx <= 16 && std::abs(dy) <= 16 - dx;
                });
            }));
        case 103:  // quit: a cross
            return Centered(RoundButton(56, kRed, [](Canvas& c, int m) {
                Thick(c, m - 11, m - 11, m + 10, m + 10, kWhite);
                Thick(c, m - 12, m - 11, m + 9, m + 10, kWhite);
                Thick(c, m + 10, m - 11, m - 11, m + 10, kWhite);
                Thick(c, m + 9, m - 11, m - 12, m + 10, kWhite);
            }));
        case 75:  // map: a folded map
            return Centered(RoundButton(56, kBlue, [](Canvas& c, int m) {
                c.Rect(m - 14, m - 10, m + 14, m + 11, kGoldLight);
                c.Rect(m - 5, m - 10, m - 4, m + 11, kGold);
                c.Rect(m + 4, m - 10, m + 5, m + 11, kGold);
                c.Rect(m - 11, m - 4, m - 7, m, kGreen);
                c.Rect(m + 7, m + 3, m + 11, m + 7, kRed);
            }));
        case 76:  // the level's pause button, in its top-left corner: two bars
            return Centered(RoundButton(28, kSteel, [](Canvas& c, int m) {
                c.Rect(m - 6, m - 7, m - 2, m + 7, kWhite);
                c.Rect(m + 2, m - 7, m + 6, m + 7, kWhite);
            }));
        case 143:  // setup: a cog
            return Centered(RoundButton(56, kSteel, [](Canvas& c, int m) {
                c.Rect(m - 3, m - 15, m + 3, m + 15, kWhite);
                c.Rect(m - 15, m - 3, m + 15, m + 3, kWhite);
                Thick(c, m - 11, m - 11, m + 10, m + 10, kWhite);
                Thick(c, m + 10, m - 11, m - 11, m + 10, kWhite);
                BallEven(c, m, m, 10, kWhite);
                BallEven(c, m, m, 4, kSteel);
            }));
        case 25:
        case 26:
        case 27:
        case 28:
        case 29:
            return Centered(TouchIcon(n));
        case 161: {  // win banner
            Canvas c(260, 64);
            // Ribbon tails behind the banner.
            for (int side = 0; side < 2; ++side) {
                const int x0 = side == 0 ? 0 : 222;
                c.Fill(kRedDark, [=](int x, int y) {
                    const int px = x / 2, py = y / 2;
                    const bool notch =
                        side == 0 ? (std::abs(py - 38) < 10 - (px - x0)) : (std::abs(py - 38) < px - x0 - 28);
                    return px >= x0 && px < x0 + 38 && py >= 24 && py < 52 && !notch;
                });
            }
            RoundRect(c, 22, 6, 238, 46, kRed, 3);
            c.Shade(kRed);
            c.Rect(26, 10, 234, 12, kGold);
            c.Rect(26, 40, 234, 42, kGold);
            const std::string_view text = "YOU WIN!";
            const int tw = TextWidth(text, 3);
            Text(c, (260 - tw) / 2 + 2, 17, text, kRedDark, 3);
            Text(c, (260 - tw) / 2, 15, text, kGoldLight, 3);
            c.Outline();
            return Centered(c);
        }
        case 168:  // fill-rect sprite
            return Centered(Canvas::FillArea(8));
        default:
            return PlainSprite(n);
    }
}

}  // namespace art::play
