// The pickups: one picture per kind, 40 x 40 like a cell, drawn centred. Apps
// are rounded tiles with a white symbol, addons are chips with pins, keycards
// stand upright so a row of them fits the held-items row's narrow steps.
#include "tools/assetgen/play_art_draw.h"
#include "tools/assetgen/sheet_art.h"

namespace art {
namespace {

using play::Ball;
using play::Ellipse;
using play::Gleam;
using play::RoundRect;

constexpr int kPickupArtCell = 40;

// A rounded app tile in a hue, shaded, symbol drawn over it afterwards.
Canvas App(uint8_t hue) {
    Canvas c(kPickupArtCell, kPickupArtCell);
    RoundRect(c, 7, 7, 33, 33, hue, 3);
    c.Shade(hue);
    return c;
}

// A chip: a body with three pins each side and a light label band.
Canvas Chip(uint8_t hue) {
    Canvas c(kPickupArtCell, kPickupArtCell);
    for (int k = 0; k < 3; ++k) {
        c.Rect(6, 13 + k * 6, 10, 16 + k * 6, kSteelLight);
        c.Rect(30, 13 + k * 6, 34, 16 + k * 6, kSteelLight);
    }
    RoundRect(c, 10, 9, 30, 32, kSteelDark, 2);
    RoundRect(c, 12, 11, 28, 30, hue, 2);
    c.Shade(hue);
    return c;
}

void UpArrow(Canvas& c, int cx, int top, int size, uint8_t ink) {
    for (int row = 0; row < size; ++row) c.Rect(cx - row, top + row, cx + row + 1, top + row + 1, ink);
}

void DownArrow(Canvas& c, int cx, int bottom, int size, uint8_t ink) {
    for (int row = 0; row < size; ++row) c.Rect(cx - row, bottom - row, cx + row + 1, bottom - row + 1, ink);
}

// The lazor pistol, muzzle to the right, grip at (gx, gy).
void Gun(Canvas& c, int x, int y, uint8_t body) {
    c.Rect(x, y, x + 17, y + 5, body);
    c.Rect(x + 17, y + 1, x + 20, y + 4, kCyanLight);
    c.Rect(x + 3, y + 5, x + 8, y + 12, body);
    c.Rect(x + 8, y + 5, x + 10, y + 8, body);
    c.Rect(x + 11, y + 1, x + 14, y + 4, kCyan);
}

// A rocket along x (right) or y (up), flame behind it.
void PickupArtRocket(Canvas& c, bool up) {
    Canvas r(kPickupArtCell, kPickupArtCell);
    Ellipse(r, 17, 20, 7, 4, kWhite);
    r.Rect(23, 18, 27, 23, kRed);
    r.Set(27, 20, kRed);
    r.Set(27, 19, kRed);
    r.Rect(11, 15, 14, 18, kRed);
    r.Rect(11, 23, 14, 26, kRed);
    Ball(r, 18, 20, 1, kCyan);
    r.Rect(7, 19, 10, 22, kOrange);
    r.Rect(8, 20, 10, 21, kGoldLight);
    if (up) r = play::Turn(r, 3);
    c.Stamp(r, 0, 0);
}

// An upright keycard.
Canvas Keycard(uint8_t hue) {
    Canvas c(kPickupArtCell, kPickupArtCell);
    RoundRect(c, 13, 7, 27, 33, hue, 2);
    c.Shade(hue);
    c.Rect(15, 10, 25, 13, kWhite);
    c.Rect(16, 22, 22, 28, kGold);
    c.Rect(17, 23, 21, 27, kGoldDark);
    c.Rect(18, 24, 20, 26, kGoldLight);
    c.Outline();
    return c;
}

Canvas Heart() {
    Canvas c(kPickupArtCell, kPickupArtCell);
    Ball(c, 14, 16, 6, kRed);
    Ball(c, 25, 16, 6, kRed);
    c.Fill(kRed, [](int x, int y) { return y >= 34 && y <= 64 && std::abs(x - 40) <= (64 - y) * 22 / 30; });
    c.Shade(kRed);
    Gleam(c, 12, 13, kRedLight);
    c.Set(13, 14, kWhite);
    c.Outline();
    return c;
}

Canvas PickupArtHelmet() {
    Canvas c(kPickupArtCell, kPickupArtCell);
    c.Fill(kRed, [](int x, int y) {
        const long dx = x - 40, dy = y - 50;
        return y < 50 && dx * dx * 16 * 16 + dy * dy * 30 * 30 <= 30L * 30 * 16 * 16;
    });
    c.Rect(8, 25, 32, 29, kRedDark);
    c.Shade(kRed);
    c.Rect(10, 16, 22, 22, kCyanDark);
    c.Rect(11, 17, 15, 19, kCyanLight);
    c.Rect(24, 6, 26, 11, kSteelLight);
    Gleam(c, 23, 12, kRedLight);
    c.Outline();
    return c;
}

Canvas PickupArtCrystal() {
    Canvas c(kPickupArtCell, kPickupArtCell);
    c.Fill(kCyan, [](int x, int y) {
        const int px = x / 2, py = y / 2;
        if (py < 6 || py > 33) return false;
        const int half = py < 13 ? (py - 6) + 2 : py > 25 ? (33 - py) + 1 : 9;
        return std::abs(2 * px + 1 - 40) <= 2 * half;
    });
    c.Shade(kCyan);
    c.Line(20, 7, 20, 32, kCyanLight);
    c.Line(14, 14, 20, 8, kWhite);
    c.Line(21, 26, 25, 31, kCyanDark);
    Ball(c, 20, 20, 2, kViolet);
    c.Set(19, 19, kVioletLight);
    c.Outline();
    return c;
}

Canvas Stopwatch() {
    Canvas c(kPickupArtCell, kPickupArtCell);
    c.Rect(17, 5, 23, 9, kSteel);
    c.Rect(19, 9, 21, 11, kSteelDark);
    Ball(c, 20, 21, 12, kGold);
    c.Shade(kGold);
    Ball(c, 20, 21, 9, kWhite);
    for (int k = 0; k < 4; ++k) {
        const int dx[4] = {0, 8, 0, -8}, dy[4] = {-8, 0, 8, 0};
        c.Set(20 + dx[k], 21 + dy[k], kOutline);
    }
    c.Line(20, 21, 20, 15, kOutline);
    c.Line(20, 21, 24, 23, kRed);
    c.Rect(29, 9, 32, 12, kSteel);
    c.Outline();
    return c;
}

// The picture of a pickup kind; deleting kinds show the kind they delete.
Canvas PickupArtKind(int type) {
    switch (type) {
        case 0: {  // jump app: an arrow up off a spring
            Canvas c = App(kGreen);
            UpArrow(c, 20, 10, 6, kWhite);
            c.Rect(18, 16, 23, 21, kWhite);
            for (int k = 0; k < 3; ++k)
                c.Rect(14 + (k % 2) * 2, 22 + k * 3, 26 - (1 - k % 2) * 2, 24 + k * 3, kGoldLight);
            c.Outline();
            return c;
        }
        case 1: {  // jump addon: two arrows up
            Canvas c = Chip(kGreen);
            UpArrow(c, 20, 13, 5, kWhite);
            UpArrow(c, 20, 20, 5, kGreenLight);
            c.Outline();
            return c;
        }
        case 2: {  // defense app: the lazor pistol
            Canvas c = App(kRed);
            Gun(c, 10, 13, kSteelLight);
            c.Outline();
            return c;
        }
        case 3: {  // zoom app: a rocket sideways
            Canvas c = App(kBlue);
            PickupArtRocket(c, false);
            c.Outline();
            return c;
        }
        case 4: {  // launch app: a rocket skyward
            Canvas c = App(kViolet);
            PickupArtRocket(c, true);
            c.Outline();
            return c;
        }
        case 5: {  // defense addon: a bolt on a chip
            Canvas c = Chip(kRed);
            c.Fill(kGoldLight, [](int x, int y) {
                const int px = x / 2, py = y / 2;
                if (py < 12 || py > 28) return false;
                if (py <= 20) return px >= 22 - (py - 12) / 2 - 3 && px <= 22 - (py - 12) / 2;
                return px >= 19 - (py - 20) / 2 && px <= 19 - (py - 20) / 2 + 3;
            });
            c.Rect(16, 19, 25, 21, kGoldLight);
            c.Outline();
            return c;
        }
        case 6:
        case 17:
            return PickupArtHelmet();
        case 7:
        case 31:
            return Keycard(kRed);
        case 8:
        case 32:
            return Keycard(kGreen);
        case 9:
        case 33:
            return Keycard(kBlue);
        case 10: {  // explozor addon: a burst on a chip
            Canvas c = Chip(kOrange);
            for (int k = 0; k < 8; ++k) {
                const int dx[8] = {0, 5, 7, 5, 0, -5, -7, -5}, dy[8] = {-8, -5, 0, 5, 8, 5, 0, -5};
                c.Line(20, 20, 20 + dx[k], 20 + dy[k], kGoldLight);
            }
            Ball(c, 20, 20, 3, kWhite);
            c.Outline();
            return c;
        }
        case 11:
        case 28: {  // haxxor app: a prompt on a dark screen
            Canvas c = App(kSteel);
            c.Rect(10, 11, 30, 28, kNightDark);
            c.Line(12, 14, 15, 17, kGreenLight);
            c.Line(15, 17, 12, 20, kGreenLight);
            c.Rect(17, 19, 23, 21, kGreenLight);
            c.Rect(12, 24, 26, 25, kGreen);
            c.Outline();
            return c;
        }
        case 12:
            return Stopwatch();
        case 13:
            return PickupArtCrystal();
        case 14:
        case 30:
            return Heart();
        case 15:
            return PickupArtKind(2);
        case 16:
            return PickupArtKind(4);
        case 18:
        case 34:
            return Keycard(kGold);
        case 19:
        case 29: {  // electric velcro: hooks and a spark
            Canvas c = App(kOrange);
            for (int k = 0; k < 3; ++k) {
                const int x = 11 + k * 7;
                c.Rect(x, 16, x + 2, 28, kWhite);
                c.Rect(x, 14, x + 5, 16, kWhite);
                c.Rect(x + 3, 16, x + 5, 19, kWhite);
            }
            c.Line(27, 9, 23, 14, kGoldLight);
            c.Line(23, 14, 27, 14, kGoldLight);
            c.Line(27, 14, 23, 19, kGoldLight);
            c.Outline();
            return c;
        }
        case 20:
        case 35: {  // gun control app: the pistol with an arrow up or down
            Canvas c = App(kCyanDark);
            Gun(c, 8, 17, kSteelLight);
            if (type == 20)
                UpArrow(c, 26, 9, 5, kGoldLight);
            else
                DownArrow(c, 26, 15, 5, kRedLight);
            c.Outline();
            return c;
        }
        case 21:
        case 22: {  // tracks app: a tread with its wheels
            Canvas c = App(kEarth);
            RoundRect(c, 9, 17, 31, 27, kOutline, 3);
            RoundRect(c, 10, 18, 30, 26, kStone, 3);
            for (int k = 0; k < 3; ++k) {
                Ball(c, 14 + k * 6, 22, 2, kSteelLight);
                c.Set(14 + k * 6, 22, kSteelDark);
            }
            c.Rect(12, 12, 28, 16, kSteel);
            c.Outline();
            return c;
        }
        case 23:
            return PickupArtKind(0);
        case 24:
            return PickupArtKind(1);
        case 25:
            return PickupArtKind(3);
        case 26:
            return PickupArtKind(5);
        case 27:
            return PickupArtKind(10);
        default:
            return Canvas(kPickupArtCell, kPickupArtCell);
    }
}

}  // namespace

SpriteArt PickupArt(int type) {
    SpriteArt a;
    a.picture = PickupArtKind(type).ToPicture();
    return a;
}

}  // namespace art
