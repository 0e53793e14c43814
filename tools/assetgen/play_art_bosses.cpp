// The three bosses: the blue boss with its eleven eyes, the drip boss with
// seven eyes on wobbling lobes, and the red boss that lays babies.

#include <cmath>

#include "tools/assetgen/play_art_draw.h"

namespace art::play {
namespace {

constexpr uint8_t kBlueHues[4] = {kBlue, kCyan, kViolet, kRed};
constexpr uint8_t kPlayArtBossesDripHues[4] = {kGoo, kOrange, kViolet, kRed};
constexpr uint8_t kRedHues[4] = {kRed, kOrange, kViolet, kGreen};

uint8_t PlayArtBossesDark(uint8_t hue) { return static_cast<uint8_t>(hue - 1); }
uint8_t PlayArtBossesLight(uint8_t hue) { return static_cast<uint8_t>(hue + 1); }

struct Pt {
    float x, y;
};

// The blue boss's eyes, from its position; 0 to 2 are the little ones.
constexpr Pt kBossEyes[11] = {{-20.2f, -45.8f}, {45.9f, 17.4f},  {-46.7f, 14.2f}, {1.2f, -38.3f},
                              {-23.9f, -24.0f}, {-49.4f, -9.1f}, {-25.7f, 6.0f},  {25.6f, -22.1f},
                              {49.6f, -4.8f},   {24.5f, 8.2f},   {-0.3f, -8.1f}};
// The drip boss's eyes, from its position.
constexpr Pt kDripEyes[7] = {{-2.3f, -61.8f}, {-45.9f, -42.6f}, {43.0f, -43.2f}, {50.2f, 4.6f},
                             {-57.2f, 4.6f},  {-38.3f, 39.7f},  {32.8f, 42.7f}};

int Px(float v) { return static_cast<int>(std::floor(v)); }

// Blue boss canvas: the boss's position sits at pixel (64, 58).
constexpr int kBW = 128, kBH = 92, kBX = 64, kBY = 58;

void EyeWhites(Canvas& c, int ox, int oy) {
    for (int i = 0; i < 11; ++i) {
        const int x = ox + Px(kBossEyes[i].x), y = oy + Px(kBossEyes[i].y);
        const int r = i < 3 ? 4 : 7;
        Ball(c, x, y, r + 1, kSteelLight);
        Ball(c, x, y, r, kWhite);
    }
}

SpriteArt BlueBossBody(int level) {
    const uint8_t hue = kBlueHues[level];
    Canvas c(kBW, kBH);
    Ellipse(c, kBX, 45, 58, 40, hue);
    for (int i = 0; i < 3; ++i) Ball(c, kBX + Px(kBossEyes[i].x), kBY + Px(kBossEyes[i].y), 9, hue);
    c.Rect(14, 60, 114, 86, hue);
    RoundRect(c, 10, 70, 118, 90, hue, 4);
    c.Shade(hue);
    // Warts and a soft highlight, upper left.
    Ellipse(c, 38, 22, 8, 4, PlayArtBossesLight(hue));
    for (const auto& w : {std::pair{84, 70}, std::pair{46, 78}, std::pair{100, 32}, std::pair{24, 84}})
        Ball(c, w.first, w.second, 2, PlayArtBossesDark(hue));
    // A wide mouth under the middle eye.
    c.Rect(48, 72, 80, 76, kOutline);
    c.Rect(52, 76, 76, 78, kOutline);
    c.Rect(52, 72, 56, 74, kWhite);
    c.Rect(72, 72, 76, 74, kWhite);
    EyeWhites(c, kBX, kBY);
    c.Outline();
    // Drawn 36 units below the boss's position.
    return At(c, kBX, kBY + 36);
}

SpriteArt BlueBossEyeShut(int level, bool little) {
    const uint8_t hue = kBlueHues[level];
    const int r = little ? 5 : 8;
    Canvas c(2 * r + 3, 2 * r + 3);
    Ball(c, r + 1, r + 1, r, hue);
    c.Shade(hue);
    c.Line(2, r + 2, 2 * r, r + 2, kOutline);
    c.Outline();
    return Centered(c);
}

SpriteArt Chunk(uint8_t hue) {
    Canvas c(14, 12);
    c.Fill(hue, [](int x, int y) {
        const int px = x / 2, py = y / 2;
        return px + py >= 3 && px - py <= 9 && py - px <= 6 && px + py <= 19 && py >= 1 && py <= 10;
    });
    c.Shade(hue);
    c.Outline();
    return Centered(c);
}

SpriteArt Glob(uint8_t hue) {
    Canvas c(16, 16);
    Ball(c, 7, 9, 6, hue);
    c.Rect(6, 1, 9, 6, hue);
    c.Shade(hue);
    c.Rect(4, 6, 6, 8, PlayArtBossesLight(hue));
    c.Outline();
    return Centered(c);
}

SpriteArt BlueBossLegs(int level, int step) {
    const uint8_t hue = kBlueHues[level];
    // Legs sit under the body, 28 to 48 units below the position.
    Canvas c(kBW, 24);
    const int lift[3][4] = {{0, 3, 0, 3}, {2, 0, 2, 0}, {3, 1, 3, 1}};
    for (int k = 0; k < 4; ++k) {
        const int x = 22 + k * 26;
        const int up = lift[step][k];
        RoundRect(c, x, 1, x + 10, 18 - up, PlayArtBossesDark(hue));
        RoundRect(c, x - 2, 15 - up, x + 13, 21 - up, hue, 2);
    }
    c.Shade(hue);
    c.Outline();
    return At(c, kBX, -28.0f);
}

SpriteArt BlueBossFrame(int anim, int f) {
    const int level = anim - 6;
    const uint8_t hue = kBlueHues[level];
    switch (f) {
        case 0:
            return BlueBossBody(level);
        case 1:
            return BlueBossEyeShut(level, false);
        case 2:
            return BlueBossEyeShut(level, true);
        case 3:
            return Chunk(hue);
        case 4:
            return Glob(hue);
        default:
            return BlueBossLegs(level, f - 5);
    }
}

// Drip boss canvas: the boss's position sits at the middle.
constexpr int kDW = 140, kDC = 70;

SpriteArt DripBossFrame(int anim, int f) {
    const int level = anim - 24;
    const uint8_t hue = kPlayArtBossesDripHues[level];
    if (f == 1) {  // a shut eye
        Canvas c(20, 20);
        Ball(c, 9, 9, 8, hue);
        c.Shade(hue);
        c.Line(3, 10, 15, 10, kOutline);
        c.Outline();
        return Centered(c);
    }
    if (f == 2) return Chunk(hue);
    Canvas c(kDW, kDW);
    if (f == 0) {
        Ellipse(c, kDC, kDC - 4, 40, 36, hue);
        // Drips running off its underside.
        for (int k = -2; k <= 2; ++k) {
            const int x = kDC + k * 13, len = 8 + (k + 2) * 5 % 11;
            c.Rect(x - 2, kDC + 20, x + 3, kDC + 28 + len, hue);
            Ball(c, x, kDC + 28 + len, 3, hue);
        }
        c.Shade(hue);
        Ellipse(c, kDC - 16, kDC - 24, 9, 5, PlayArtBossesLight(hue));
        c.Rect(kDC - 12, kDC + 8, kDC + 12, kDC + 12, kOutline);
        c.Outline();
        return At(c, kDC, kDC);
    }
    // f 3..9: the lobe that carries eye f - 3.
    const Pt e = kDripEyes[f - 3];
    const int ex = kDC + Px(e.x), ey = kDC + Px(e.y);
    const double exd = static_cast<double>(e.x), eyd = static_cast<double>(e.y);
    const double len = std::sqrt(exd * exd + eyd * eyd);
    const double ux = exd / len, uy = eyd / len;
    for (int s = 26; s < static_cast<int>(len); s += 2) {
        const int r = 6 + (static_cast<int>(len) - s) / 10;
        Ball(c, kDC + static_cast<int>(std::lround(ux * s)), kDC + static_cast<int>(std::lround(uy * s)), r, hue);
    }
    Ball(c, ex, ey, 12, hue);
    c.Shade(hue);
    Ball(c, ex, ey, 8, kSteelLight);
    Ball(c, ex, ey, 7, kWhite);
    c.Outline();
    return At(c, kDC, kDC);
}

// Frame i holds eye i's socket, placed so its point lands on the socket.
SpriteArt DripEyePlace(int f) {
    Canvas c(20, 20);
    Ring(c, 9, 9, 9, 2, kStone);
    Ball(c, 9, 9, 7, kWhite);
    c.Outline();
    const Pt e = kDripEyes[f];
    return At(c, 9.5f - e.x, 9.5f - e.y);
}

// Red boss canvas: the drawing origin (18 below its position) at (64, 60).
constexpr int kRW = 128, kRH = 100, kRX = 64, kRY = 60;

SpriteArt RedBossFrame(int anim, int f) {
    const int level = anim - 37;
    const uint8_t hue = kRedHues[level];
    if (f == 6) return Chunk(hue);
    if (f == 7) {  // the balled-up baby
        Canvas c(22, 22);
        Ball(c, 10, 10, 9, hue);
        c.Shade(hue);
        c.Line(4, 7, 16, 7, PlayArtBossesDark(hue));
        c.Line(3, 12, 17, 12, PlayArtBossesDark(hue));
        Ball(c, 14, 9, 2, kWhite);
        c.Set(15, 9, kOutline);
        c.Outline();
        return Centered(c);
    }
    Canvas c(kRW, kRH);
    const int X = kRX, Y = kRY;
    switch (f) {
        case 0:
        case 1: {  // eye stalks, front and back
            const int ex = f == 0 ? X + 36 : X + 20;
            const int ey = f == 0 ? Y - 46 : Y - 52;
            c.Rect(ex - 2, ey, ex + 2, Y - 28, PlayArtBossesDark(hue));
            Ball(c, ex, ey, 7, kWhite);
            Ball(c, ex + 3, ey, 3, kOutline);
            c.Set(ex + 2, ey - 1, kWhite);
            break;
        }
        case 2:  // the egg it is laying
            Ellipse(c, X - 52, Y + 10, 9, 11, kGold);
            c.Shade(kGold);
            Ball(c, X - 54, Y + 6, 2, kWhite);
            break;
        case 3:  // body: a wide beetle dome
            Ellipse(c, X, Y - 6, 54, 30, hue);
            c.Rect(X - 50, Y - 6, X + 50, Y + 16, hue);
            c.Shade(hue);
            Ellipse(c, X + 4, Y + 10, 42, 6, PlayArtBossesLight(hue));
            c.Rect(X + 36, Y - 2, X + 50, Y + 4, kOutline);
            for (int k = 0; k < 4; ++k) c.Rect(X + 38 + k * 3, Y - 2, X + 40 + k * 3, Y + 1, kWhite);
            break;
        case 4:  // a leg
            c.Rect(X - 3, Y + 12, X + 4, Y + 32, PlayArtBossesDark(hue));
            RoundRect(c, X - 6, Y + 30, X + 9, Y + 36, hue, 2);
            c.Shade(hue);
            break;
        default:  // the shell's crest, wobbling on top
            // Spikes first, then the plate they stand on.
            for (int k = 0; k < 5; ++k) {
                const int sx = X - 34 + k * 14;
                c.Fill(kStone, [=](int x, int y) {
                    const int px = x / 2, py = y / 2;
                    return py >= Y - 46 && py < Y - 30 && std::abs(px - sx) * 2 <= py - (Y - 46);
                });
            }
            Ellipse(c, X - 6, Y - 26, 38, 10, hue);
            c.Shade(kStone);
            c.Rect(X - 36, Y - 27, X + 24, Y - 25, PlayArtBossesDark(hue));
            c.Shade(hue);
            break;
    }
    c.Outline();
    return At(c, kRX, kRY);
}

}  // namespace

SpriteArt BossSprite(int) {
    // Sprite 9: the blue boss's eye map, its points on the eyes.
    Canvas c(kBW, kBH);
    EyeWhites(c, kBX, kBY);
    c.Outline();
    return At(c, kBX, kBY);
}

SpriteArt BossFrame(int anim, int f) {
    if (anim >= 6 && anim <= 9) return BlueBossFrame(anim, f);
    if (anim >= 24 && anim <= 27) return DripBossFrame(anim, f);
    if (anim == 28) return DripEyePlace(f);
    if (anim >= 37 && anim <= 40) return RedBossFrame(anim, f);
    return PlainFrame(anim, f);
}

}  // namespace art::play
