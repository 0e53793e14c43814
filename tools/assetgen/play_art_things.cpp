// Level objects and effects: crates, computers, computrons, the telematic
// hub and telepads, gun targets, lazors, coins, levers, radios and blasts.

#include <cmath>

#include "tools/assetgen/play_art_draw.h"

namespace art::play {
namespace {

// Takes degrees, as does Cos below. Callers add the sine to x and subtract the cosine from y, so
// on a canvas whose y grows downwards angle 0 points up and larger angles go clockwise.
double PlayArtThingsSin(double deg) { return std::sin(deg * 3.14159265358979 / 180.0); }
double Cos(double deg) { return std::cos(deg * 3.14159265358979 / 180.0); }

// Draws evenly spaced rays from the middle, then covers their crossing with a rim disc and a
// smaller core. Size 14 with 4 rays gives m = 7, ray ends around (7, 1), (13, 7), (7, 13) and (1,
// 7), a rim disc of radius 2 and a core of radius 1.
SpriteArt Star(int size, uint8_t rim, uint8_t core, int rays) {
    Canvas c(size, size);
    const int m = size / 2;
    for (int k = 0; k < rays; ++k) {
        const double a = 360.0 * k / rays;
        const int tx = m + static_cast<int>(std::lround((m - 1) * PlayArtThingsSin(a)));
        const int ty = m - static_cast<int>(std::lround((m - 1) * Cos(a)));
        // Thick also paints the pixels to the right and below, so starting at m - 1 puts the
        // stroke on both sides of the middle, which is a pixel corner.
        Thick(c, m - 1, m - 1, tx - 1, ty - 1, rim);
    }
    BallEven(c, m, m, size / 5, rim);
    // The lower bound of 1 keeps a core when size / 8 rounds down to 0, as it does below size 8.
    BallEven(c, m, m, std::max(size / 8, 1), core);
    c.Outline();
    return Centered(c);
}

// Three nested discs, largest first because each covers the middle of the one before. Size 32
// gives radii 15, 10 and 5; size 30 gives 14, 9 and 4. Unlike Star it adds no outline, so the
// outer ink forms the edge.
SpriteArt Glow(int size, uint8_t outer, uint8_t mid, uint8_t inner) {
    Canvas c(size, size);
    const int m = size / 2;
    BallEven(c, m, m, m - 1, outer);
    BallEven(c, m, m, (m - 1) * 2 / 3, mid);
    BallEven(c, m, m, (m - 1) / 3, inner);
    return Centered(c);
}

Canvas Crate() {
    Canvas c(40, 40);
    // One pixel stays free on each side for the outline added at the end.
    c.Rect(1, 1, 39, 39, kEarth);
    // Shading happens while only the outer block exists. The inner square, painted later in the
    // same ink, therefore stays flat and only the frame looks raised.
    c.Shade(kEarth);
    // Planks and a cross brace inside a frame.
    c.Rect(5, 5, 35, 35, kEarthDark);
    c.Rect(6, 6, 34, 34, kEarth);
    // Seams fall on rows 12, 19, 26 and 33, which leaves four planks of six rows each.
    for (int y = 12; y < 34; y += 7) c.Rect(6, y, 34, y + 1, kEarthDark);
    Thick(c, 6, 6, 32, 32, kEarthLight);
    Thick(c, 7, 32, 33, 6, kEarthLight);
    // Pixels 3-4 and 35-36 lie equally far from the two edges of the 40-pixel canvas, so the bolts
    // are symmetric.
    for (const auto& p : {std::pair{3, 3}, std::pair{35, 3}, std::pair{3, 35}, std::pair{35, 35}})
        c.Rect(p.first, p.second, p.first + 2, p.second + 2, kSteel);
    c.Outline();
    return c;
}

// The computer: a monitor on a short stand; faces share its frame.
constexpr int kScreenX0 = 8, kScreenY0 = 7, kScreenX1 = 32, kScreenY1 = 25;

// Paints a blank screen in the rectangle given by the kScreen constants. The faces fill the same
// rectangle on a canvas of the same size, so a face centred on the same point covers the screen
// exactly; change the constants or a canvas size for both together.
Canvas ComputerFrame() {
    Canvas c(40, 40);
    RoundRect(c, 3, 2, 37, 30, kStone, 2);
    c.Rect(16, 30, 24, 34, kStoneDark);
    RoundRect(c, 10, 34, 30, 38, kStone, 1);
    c.Shade(kStone);
    c.Rect(kScreenX0, kScreenY0, kScreenX1, kScreenY1, kNightDark);
    c.Rect(30, 27, 33, 28, kGreen);
    c.Outline();
    return c;
}

// Paints nothing outside the screen rectangle, and skips Outline because that would add ink around
// it, over the monitor's frame.
Canvas PlayArtThingsFace(bool happy, int variant) {
    Canvas c(40, 40);
    const uint8_t ink = happy ? kGreenLight : kRedLight;
    c.Rect(kScreenX0, kScreenY0, kScreenX1, kScreenY1, happy ? kGreenDark : kRedDark);
    // Variant 1 depends on the mood: an unhappy face shuts both eyes, a happy one shuts just the
    // right eye.
    const bool shut = !happy && variant == 1;
    const bool wink = happy && variant == 1;
    // Eyes.
    if (shut) {
        c.Rect(12, 13, 17, 14, ink);
        c.Rect(23, 13, 28, 14, ink);
    } else {
        c.Rect(13, 10, 16, 15, ink);
        if (wink)
            c.Rect(23, 13, 28, 14, ink);
        else
            c.Rect(24, 10, 27, 15, ink);
    }
    // Mouth.
    if (happy) {
        // The mouth's ends sit above the bar for a smile; the unhappy branch puts them below it
        // for a frown.
        c.Rect(13, 20, 27, 22, ink);
        c.Rect(11, 18, 13, 20, ink);
        c.Rect(27, 18, 29, 20, ink);
    } else {
        c.Rect(13, 19, 27, 21, ink);
        c.Rect(11, 21, 13, 23, ink);
        c.Rect(27, 21, 29, 23, ink);
    }
    return c;
}

// Both states share one body and differ just in the lamps, so swapping the pictures moves nothing.
Canvas PlayArtThingsComputron(bool active) {
    Canvas c(40, 40);
    // A pod on a base, with a screen in its chest.
    RoundRect(c, 6, 4, 34, 34, kSteel, 4);
    RoundRect(c, 2, 32, 38, 39, kStone, 1);
    c.Shade(kSteel);
    c.Shade(kStone);
    // This opening is 16 x 10 pixels, the size of the canvas in ScreenPicture.
    c.Rect(12, 10, 28, 20, kNightDark);
    const uint8_t lamp = active ? kGreen : kStoneDark;
    for (int k = 0; k < 3; ++k) c.Rect(12 + k * 6, 25, 16 + k * 6, 28, lamp);
    if (active) c.Rect(12, 25, 14, 26, kGreenLight);
    c.Outline();
    return c;
}

// The two kinds swap the long and the short line and change the ink, so alternating them looks
// like changing text.
Canvas ScreenPicture(int kind) {
    Canvas c(16, 10);
    c.Rect(0, 0, 16, 10, kNightDark);
    const uint8_t ink = kind == 0 ? kCyanLight : kCyan;
    if (kind == 0) {
        c.Rect(2, 2, 14, 4, ink);
        c.Rect(2, 6, 9, 8, ink);
    } else {
        c.Rect(2, 2, 10, 4, ink);
        c.Rect(2, 6, 13, 8, ink);
    }
    return c;
}

// The telematic hub: lights along the top, a screen and six light bars.
Canvas Hub() {
    Canvas c(48, 60);
    RoundRect(c, 2, 2, 46, 58, kSlate, 3);
    c.Shade(kSlate);
    c.Rect(4, 3, 44, 9, kSlateDark);    // light strip (lights at y - 24)
    c.Rect(9, 20, 39, 34, kNightDark);  // screen (at y - 1)
    RoundRect(c, 8, 19, 40, 35, kSteelDark, 1);
    // The bezel is a filled shape that has just covered this area, so the screen must be painted
    // after it. Its 30 x 14 pixels match the canvas of HubScreen.
    c.Rect(9, 20, 39, 34, kNightDark);
    for (int k = 0; k < 6; ++k) {
        // Bar middles come out at 4, 11, 18 and 29, 36, 43: two groups of three with a wider gap
        // between them. Each bar is 6 pixels wide, like the light bar segment of sprite 156.
        const int x = 24 + (k < 3 ? -20 + k * 7 : 5 + (k - 3) * 7);
        c.Rect(x - 3, 38, x + 3, 56, kNight);
    }
    c.Outline();
    return c;
}

Canvas HubScreen(int kind) {
    Canvas c(30, 14);
    c.Rect(0, 0, 30, 14, kNightDark);
    if (kind == 1) return c;  // off
    const uint8_t ink = kind == 0 ? kGoldLight : kGreenLight;
    // Each row starts 3 pixels further in and stops 4 earlier, so the rows hold 7, 5 and 3 dashes.
    for (int row = 0; row < 3; ++row)
        for (int x = 2 + row * 3; x < 28 - row * 4; x += 4) c.Rect(x, 2 + row * 4, x + 3, 4 + row * 4, ink);
    return c;
}

// The lit version is just the glow, meant to lie over the unlit base: its first stripe has the
// same rectangle as the base's dark slot. The canvas must stay square with the base against its
// bottom edge, because ThingFrame turns it to put the pad on other sides.
Canvas TelepadBase(bool lit) {
    Canvas c(40, 40);
    if (!lit) {
        RoundRect(c, 2, 30, 38, 40, kSteel, 2);
        c.Rect(6, 28, 34, 31, kSteelDark);
        c.Shade(kSteel);
        c.Rect(8, 34, 32, 36, kNight);
        c.Outline();
    } else {
        c.Rect(8, 34, 32, 36, kCyanLight);
        c.Rect(10, 29, 30, 30, kCyan);
        c.Rect(14, 27, 26, 28, kCyanLight);
    }
    return c;
}

Canvas Lever(bool on) {
    Canvas c(28, 28);
    // Columns 5 and 22 mirror each other on the 28-pixel canvas, so both positions lean equally
    // far.
    const int tx = on ? 22 : 5;
    Thick(c, 13, 20, tx, 5, kSteelDark);
    Ball(c, tx, 5, 3, on ? kGreen : kRed);
    // Drawn after the arm so that the housing hides its lower end.
    RoundRect(c, 4, 19, 24, 27, kStone, 2);
    c.Shade(kStone);
    c.Rect(11, 21, 17, 23, kNightDark);
    c.Outline();
    return c;
}

// Frames 0 to 5 show a growing fireball, with a white heart up to frame 3; from frame 6 on just
// the puffs remain. The radius r is 6 at frame 0 and 21 at frame 5.
Canvas Explosion(int f) {
    Canvas c(48, 48);
    const int r = 6 + f * 3;
    const int m = 24;
    if (f < 6) {
        BallEven(c, m, m, std::min(r, 23), kOrange);
        BallEven(c, m, m, std::max(r - 4, 2), kGold);
        // The bounds keep early discs visible: at frame 0, r - 8 is -2, so the heart gets radius
        // 1.
        if (f < 4) BallEven(c, m, m, std::max(r - 8, 1), kWhite);
    }
    // Smoke puffs pushed outwards, thinning at the end.
    for (int k = 0; k < 6; ++k) {
        // Six puffs 60 degrees apart, the whole set turning 15 degrees per frame.
        const double a = 60.0 * k + 15.0 * f;
        // The cap at 17 is reached at frame 5. A puff then ends at most 17 + 4 pixels from its
        // middle point, which keeps it and its outline on the 48-pixel canvas.
        const int d = std::min(4 + f * 3, 17);
        const int pr = f < 7 ? 4 : 3;
        // Ball centres on a pixel while m is a pixel corner, hence the - 1.
        Ball(c, m + static_cast<int>(std::lround(d * PlayArtThingsSin(a))) - 1,
             m - static_cast<int>(std::lround(d * Cos(a))) - 1, pr,
             f < 4   ? kOrangeLight
             : f < 7 ? kStone
                     : kStoneDark);
    }
    c.Outline();
    return c;
}

}  // namespace

// Maps a sprite number to its picture, each centred on its canvas; numbers not listed go on to
// PlainSprite.
SpriteArt ThingSprite(int n) {
    switch (n) {
        case 8:
            return Star(14, kCyanLight, kWhite, 4);
        case 10: {  // crate splinter
            Canvas c(14, 8);
            // Fill works in half pixels, so y / 4 is half the pixel row. Rows 1 to 5 end at
            // columns 12, 11, 11, 10 and 10, a slanted break.
            c.Fill(kEarth, [](int x, int y) { return y / 2 >= 1 && y / 2 <= 5 && x / 2 >= 1 && x / 2 <= 12 - y / 4; });
            c.Shade(kEarth);
            c.Outline();
            return Centered(c);
        }
        case 14:
            return Centered(ComputerFrame());
        case 15:
            return Centered(PlayArtThingsFace(true, 0));
        case 16:
            return Centered(PlayArtThingsFace(true, 1));
        case 17:
            return Centered(PlayArtThingsFace(false, 0));
        case 18:
            return Centered(PlayArtThingsFace(false, 1));
        case 19:
            return Centered(PlayArtThingsComputron(false));
        case 20:
            return Centered(PlayArtThingsComputron(true));
        case 21:
            return Centered(ScreenPicture(0));
        case 22:
            return Centered(ScreenPicture(1));
        case 23: {  // one lit pixel of a screen pattern
            Canvas c(4, 4);
            c.Rect(0, 0, 4, 4, kSteelLight);
            return Centered(c);
        }
        case 24: {  // its highlight
            Canvas c(4, 4);
            c.Rect(0, 0, 2, 2, kWhite);
            return Centered(c);
        }
        case 30:
            return Centered(Crate());
        case 39:
            return Glow(32, kOrange, kGold, kGoldLight);
        case 40: {  // explosion ring
            Canvas c(34, 34);
            Ring(c, 16, 16, 15, 3, kGoldLight);
            // Its outer radius equals the inner radius of the ring above, so the two bands meet
            // without gap or overlap.
            Ring(c, 16, 16, 12, 1, kOrange);
            return Centered(c);
        }
        case 43:
            return Glow(32, kSteelLight, kWhite, kWhite);
        case 52: {  // gun target frame
            Canvas c(32, 32);
            RoundRect(c, 1, 1, 31, 31, kSteel, 3);
            c.Shade(kSteel);
            Ball(c, 15, 15, 11, kNight);
            for (const auto& p : {std::pair{4, 4}, std::pair{26, 4}, std::pair{4, 26}, std::pair{26, 26}})
                c.Rect(p.first, p.second, p.first + 2, p.second + 2, kSteelDark);
            c.Outline();
            return Centered(c);
        }
        case 53: {  // bull's-eye
            Canvas c(22, 22);
            // Discs go from large to small, leaving bands 3 pixels wide. Pixel 10 of 22 is off the
            // canvas middle by the same half pixel as pixel 15 of 32 in the target frame, so both
            // are concentric when drawn at one point, and radius 10 fits the frame's recess of 11.
            Ball(c, 10, 10, 10, kRed);
            Ball(c, 10, 10, 7, kWhite);
            Ball(c, 10, 10, 4, kRed);
            Ball(c, 10, 10, 1, kWhite);
            return Centered(c);
        }
        case 54:
            return Glow(30, kCyanDark, kCyan, kCyanLight);
        case 55: {  // the hacking app: a chip
            Canvas c(22, 22);
            RoundRect(c, 5, 5, 17, 17, kNight, 1);
            // Pins start at 7, 10 and 13 on each side, 2 pixels wide with a gap of 1.
            for (int k = 0; k < 3; ++k) {
                c.Rect(7 + k * 3, 2, 9 + k * 3, 5, kGold);
                c.Rect(7 + k * 3, 17, 9 + k * 3, 20, kGold);
                c.Rect(2, 7 + k * 3, 5, 9 + k * 3, kGold);
                c.Rect(17, 7 + k * 3, 20, 9 + k * 3, kGold);
            }
            c.Rect(8, 8, 14, 14, kCyan);
            c.Rect(8, 8, 10, 10, kCyanLight);
            c.Outline();
            return Centered(c);
        }
        case 64: {  // lazor bolt, flying left
            Canvas c(26, 8);
            // In half pixels the bolt is thickest around x = 10, near its front. Rows 3 and 4
            // reach from column 1 to 23, rows 2 and 5 just from 2 to 7; x >= 2 leaves column 0 for
            // the outline.
            c.Fill(kRed, [](int x, int y) { return std::abs(y - 8) * 8 <= 26 - std::abs(x - 10) / 2 && x >= 2; });
            c.Rect(3, 3, 16, 5, kRedLight);
            c.Rect(2, 3, 7, 5, kWhite);
            c.Outline();
            return Centered(c);
        }
        case 65:
            return Star(20, kRedLight, kWhite, 4);
        case 100: {  // transition tile: a bevelled block
            Canvas c(20, 20);
            c.Rect(0, 0, 20, 20, kNight);
            c.Rect(0, 0, 20, 1, kNightLight);
            c.Rect(0, 0, 1, 20, kNightLight);
            // The dark edges come after the light ones and so own the two corners they share.
            c.Rect(0, 19, 20, 20, kNightDark);
            c.Rect(19, 0, 20, 20, kNightDark);
            return Centered(c);
        }
        case 101: {  // transition tile: the wipe's diagonal edge
            Canvas c(20, 20);
            c.Fill(kNight, [](int x, int y) { return x + y >= 40; });
            // The sum is in half pixels; the light edge is three pixel diagonals wide.
            c.Fill(kNightLight, [](int x, int y) { return x + y >= 40 && x + y < 46; });
            return Centered(c);
        }
        case 104: {  // the radio
            Canvas c(30, 26);
            c.Line(20, 1, 25, 1, kSteelDark);
            c.Line(20, 1, 20, 8, kSteelDark);
            RoundRect(c, 2, 8, 28, 24, kRed, 2);
            c.Shade(kRed);
            Ball(c, 9, 16, 4, kNight);
            for (int y = 13; y <= 19; y += 2) c.Rect(6, y, 13, y + 1, kNightLight);
            c.Rect(17, 12, 25, 15, kGoldLight);
            Ball(c, 21, 19, 2, kStone);
            c.Outline();
            return Centered(c);
        }
        case 140: {  // control gadget: a little pad
            Canvas c(34, 24);
            RoundRect(c, 1, 3, 33, 21, kSlate, 4);
            c.Shade(kSlate);
            c.Rect(6, 11, 14, 13, kNightDark);
            c.Rect(9, 8, 11, 16, kNightDark);
            Ball(c, 23, 10, 2, kRed);
            Ball(c, 27, 14, 2, kGreen);
            c.Outline();
            return Centered(c);
        }
        case 150: {  // telepad beam
            Canvas c(24, 40);
            c.Rect(4, 0, 20, 40, kCyan);
            c.Rect(8, 0, 16, 40, kCyanLight);
            c.Rect(11, 0, 13, 40, kWhite);
            for (int y = 4; y < 40; y += 9) c.Rect(2, y, 22, y + 1, kCyanLight);
            return Centered(c);
        }
        case 151:
            return Centered(Hub());
        case 152:
            return Centered(HubScreen(0));
        case 153:
            return Centered(HubScreen(1));
        case 154:
            return Centered(HubScreen(2));
        case 155: {  // crystal slot
            Canvas c(32, 32);
            RoundRect(c, 2, 4, 30, 30, kStone, 3);
            c.Shade(kStone);
            // The centre (32, 34) in half pixels is corner (16, 17), the middle of the plate,
            // which spans rows 4 to 29. The diamond reaches 9 pixels each way.
            c.Fill(kNightDark, [](int x, int y) { return std::abs(x - 32) + std::abs(y - 34) <= 18; });
            c.Outline();
            return Centered(c);
        }
        case 156: {  // a light bar segment
            Canvas c(6, 4);
            c.Rect(0, 0, 6, 4, kGreen);
            c.Rect(0, 0, 6, 1, kGreenLight);
            return Centered(c);
        }
        case 162: {  // a radio wave arc
            Canvas c(10, 22);
            // A half ring around pixel corner (1, 11), between 7 and 9 pixels out; dx > 0 keeps
            // the right half.
            c.Fill(kGoldLight, [](int x, int y) {
                const long dx = x - 2, dy = y - 22;
                const long d = dx * dx + dy * dy;
                return dx > 0 && d <= 18L * 18 && d > 14L * 14;
            });
            c.Outline();
            return Centered(c);
        }
        default:
            return PlainSprite(n);
    }
}

SpriteArt ThingFrame(int anim, int f) {
    switch (anim) {
        case 17: {  // the coin turning
            // Half widths of one turn: full face, narrowing, edge-on, widening.
            const int half[4] = {7, 5, 1, 5};
            Canvas c(18, 18);
            const int h = half[f % 4];
            Ellipse(c, 8, 8, h, 7, kGold);
            c.Shade(kGold);
            // Edge-on the coin is too thin for a face mark. Otherwise the mark's ink tells frame 3
            // from frame 1, which has the same width.
            if (h >= 5) {
                c.Rect(8 - h / 3, 5, 8 - h / 3 + 2, 12, f == 3 ? kGoldLight : kGoldDark);
                c.Set(8 - h + 2, 4, kWhite);
            }
            c.Outline();
            return Centered(c);
        }
        case 19: {  // crate button, up or pressed
            Canvas c(40, 14);
            const int top = f == 0 ? 2 : 7;
            RoundRect(c, 6, top, 34, 11, kRed, 1);
            // The base covers the cap from row 10 down, so 8 rows of the cap show when up and 3
            // when pressed, while the base stays put.
            c.Rect(2, 10, 38, 14, kSteel);
            c.Shade(kRed);
            c.Shade(kSteel);
            c.Outline();
            // The origin is the middle of the canvas's top edge, not its centre.
            return At(c, 20.0f, 0.0f);
        }
        case 29:
            return Centered(Explosion(f));
        case 33:
            return Centered(Lever(f == 1));
        case 49:
        case 50:
            // Frames 0, 1, 2 and the rest put the pad at the bottom, top, right and left: one
            // clockwise turn takes the bottom edge to the left, three take it to the right.
            // Animation 50 is the glow, turned the same way so that it stays on its base.
            return Centered(Turn(TelepadBase(anim == 50), f == 0 ? 0 : f == 1 ? 2 : f == 2 ? 3 : 1));
        default:
            return PlainFrame(anim, f);
    }
}

}  // namespace art::play
