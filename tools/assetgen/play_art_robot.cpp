// The robot: bodies, heads, helmets, arms, tracks and the puffs it makes.
// Pictures face left (the game mirrors them to face right).

#include <cmath>

#include "tools/assetgen/play_art_draw.h"

namespace art::play {
namespace {

// The robot is drawn in parts around its draw origin, which the game puts 6
// units above the robot's position: the tracks 18 below it, the body on it,
// the head 12 above it and the arm 2 below it. Everything stays inside the
// robot's box, 14 units wide and running from 7 above the origin to 27 below
// it, so the robot fits a one-cell gap and stands flush against a wall; only
// the gun reaches out in front while it shoots.
constexpr int kPlayArtRobotW = 40, kH = 48, kOX = 20, kOY = 16;
constexpr int kTracksDy = 18, kHeadDy = -12, kArmDy = 2;

int PlayArtRobotX(int x) { return kOX + x; }
int PlayArtRobotY(int y) { return kOY + y; }

// A part drawn where it shows (draw coordinates: x from the robot's middle,
// y from the draw origin) and placed at `dy` from the origin. The outline
// adds one pixel round the ink, so the ink keeps one pixel inside the box.
SpriteArt Part(Canvas& c, int dy, std::initializer_list<uint8_t> middles) {
    Finish(c, middles);
    return At(c, kOX, kOY + dy);
}

void Treads(Canvas& c, int x0, int x1, int y0, int y1, int phase) {
    RoundRect(c, PlayArtRobotX(x0), PlayArtRobotY(y0), PlayArtRobotX(x1), PlayArtRobotY(y1), kStoneDark, 2);
    RoundRect(c, PlayArtRobotX(x0) + 1, PlayArtRobotY(y0) + 1, PlayArtRobotX(x1) - 1, PlayArtRobotY(y1) - 1, kStone, 2);
    const int cy = PlayArtRobotY(y0) + (y1 - y0) / 2;
    for (int wx = x0 + 3; wx + 2 <= x1; wx += 3) {
        c.Set(PlayArtRobotX(wx), cy, kSteelDark);
        c.Set(PlayArtRobotX(wx), cy - 1, kSteel);
    }
    // The links move along the top of the tread.
    for (int x = x0 + 1 + phase % 3; x < x1 - 1; x += 3) c.Set(PlayArtRobotX(x), PlayArtRobotY(y0) + 1, kStoneLight);
}

// Torso from y0 to y1 with the glowing core.
void Torso(Canvas& c, int y0, int y1) {
    c.Rect(PlayArtRobotX(-2), PlayArtRobotY(y0 - 2), PlayArtRobotX(2), PlayArtRobotY(y0), kSteelDark);
    RoundRect(c, PlayArtRobotX(-6), PlayArtRobotY(y0), PlayArtRobotX(6), PlayArtRobotY(y1), kSteel, 2);
    c.Rect(PlayArtRobotX(-6), PlayArtRobotY(y1 - 2), PlayArtRobotX(6), PlayArtRobotY(y1 - 1), kSteelDark);
    Ball(c, PlayArtRobotX(-2), PlayArtRobotY(y0 + 4), 2, kGoldDark);
    c.Set(PlayArtRobotX(-2), PlayArtRobotY(y0 + 4), kGold);
    c.Set(PlayArtRobotX(-3), PlayArtRobotY(y0 + 3), kGoldLight);
}

// The head, 12 above the origin: the visor faces left.
void Head(Canvas& c, int look) {
    RoundRect(c, PlayArtRobotX(-6), PlayArtRobotY(-5), PlayArtRobotX(6), PlayArtRobotY(3), kSteel, 2);
    RoundRect(c, PlayArtRobotX(-6), PlayArtRobotY(-3), PlayArtRobotX(0), PlayArtRobotY(1), kCyan);
    c.Set(PlayArtRobotX(-5 + look), PlayArtRobotY(-2), kWhite);
    c.Set(PlayArtRobotX(3), PlayArtRobotY(-6), kRed);
}

void PlayArtRobotHelmet(Canvas& c, int look) {
    c.Fill(kRed, [](int x, int y) {
        const bool shell = Oval(PlayArtRobotX(0) * 2, PlayArtRobotY(-1) * 2, 12, 10)(x, y) ||
                           (y >= PlayArtRobotY(-1) * 2 && y < PlayArtRobotY(3) * 2 && x >= PlayArtRobotX(-6) * 2 &&
                            x < PlayArtRobotX(6) * 2);
        const bool window = x >= PlayArtRobotX(-6) * 2 && x < PlayArtRobotX(0) * 2 && y >= PlayArtRobotY(-3) * 2 &&
                            y < PlayArtRobotY(1) * 2;
        return shell && !window;
    });
    c.Rect(PlayArtRobotX(-6), PlayArtRobotY(1), PlayArtRobotX(6), PlayArtRobotY(3), kRedDark);
    RoundRect(c, PlayArtRobotX(-6), PlayArtRobotY(-3), PlayArtRobotX(0), PlayArtRobotY(1), kCyan);
    c.Set(PlayArtRobotX(-5 + look), PlayArtRobotY(-2), kWhite);
    c.Set(PlayArtRobotX(2), PlayArtRobotY(-5), kRedLight);
}

SpriteArt RobotPart(int n) {
    Canvas c(kPlayArtRobotW, kH);
    switch (n) {
        case 121:  // tracks
            Treads(c, -6, 6, 19, 26, 0);
            return Part(c, kTracksDy, {kStone});
        case 123:  // standing body
            Torso(c, 5, 19);
            return Part(c, 0, {kSteel});
        case 127:  // jumping body, the tracks tucked under it
            Treads(c, -5, 5, 18, 24, 1);
            Torso(c, 5, 19);
            return Part(c, 0, {kSteel, kStone});
        case 133:  // dashing body: tracks, and the side rocket on the back
            Treads(c, -6, 6, 19, 26, 2);
            Torso(c, 5, 19);
            RoundRect(c, PlayArtRobotX(3), PlayArtRobotY(7), PlayArtRobotX(6), PlayArtRobotY(16), kSteelDark);
            c.Rect(PlayArtRobotX(4), PlayArtRobotY(15), PlayArtRobotX(6), PlayArtRobotY(17), kOrange);
            return Part(c, 0, {kSteel, kStone});
        case 124:
        case 128:  // heads
            Head(c, 0);
            return Part(c, kHeadDy, {kSteel});
        case 134:  // the dashing head looks ahead
            Head(c, -1);
            return Part(c, kHeadDy, {kSteel});
        case 130:  // helmets
            PlayArtRobotHelmet(c, 0);
            return Part(c, kHeadDy, {kRed});
        case 136:
            PlayArtRobotHelmet(c, -1);
            return Part(c, kHeadDy, {kRed});
        case 125:  // arm at the side, over the torso
            c.Rect(PlayArtRobotX(-5), PlayArtRobotY(8), PlayArtRobotX(-2), PlayArtRobotY(16), kSteelDark);
            c.Rect(PlayArtRobotX(-6), PlayArtRobotY(16), PlayArtRobotX(-1), PlayArtRobotY(18), kSteel);
            return Part(c, kArmDy, {kSteel});
        case 129:  // arm raised while jumping
            c.Rect(PlayArtRobotX(-5), PlayArtRobotY(-1), PlayArtRobotX(-2), PlayArtRobotY(9), kSteelDark);
            c.Rect(PlayArtRobotX(-6), PlayArtRobotY(-3), PlayArtRobotX(-1), PlayArtRobotY(-1), kSteel);
            return Part(c, kArmDy, {kSteel});
        case 135: {  // the gun arm: twin barrels whose muzzles glow 13 in front
            c.Rect(PlayArtRobotX(-4), PlayArtRobotY(-1), PlayArtRobotX(0), PlayArtRobotY(8), kSteelDark);
            for (int y : {0, 4}) {
                c.Rect(PlayArtRobotX(-12), PlayArtRobotY(y), PlayArtRobotX(-4), PlayArtRobotY(y + 2), kSteel);
                c.Rect(PlayArtRobotX(-14), PlayArtRobotY(y), PlayArtRobotX(-12), PlayArtRobotY(y + 2), kCyan);
            }
            c.Rect(PlayArtRobotX(-9), PlayArtRobotY(-1), PlayArtRobotX(-7), PlayArtRobotY(7), kSteelDark);
            return Part(c, kArmDy, {kSteel});
        }
        default: {  // 137: the shadow under the tracks
            Ellipse(c, PlayArtRobotX(0), PlayArtRobotY(27), 6, 1, kNightDark);
            return At(c, kOX, kOY);
        }
    }
}

SpriteArt Puff(int w, int h, int lumps) {
    // Round lumps of dust, the middle ones higher, lit from the upper left.
    Canvas c(w, h);
    const int r = h / 2 - 1;
    for (int i = 0; i < lumps; ++i) {
        const int cx = r + 1 + i * (w - 2 * r - 3) / (lumps - 1);
        const bool middle = i > 0 && i + 1 < lumps;
        Ball(c, cx, h - r - 2, middle ? r : r - 1, kSteelLight);
    }
    for (int i = 0; i < lumps; ++i) {
        const int cx = r + 1 + i * (w - 2 * r - 3) / (lumps - 1);
        const bool middle = i > 0 && i + 1 < lumps;
        c.Set(cx - 1, h - r - 2 - (middle ? r : r - 1) + 2, kWhite);
        c.Set(cx, h - r - 2 - (middle ? r : r - 1) + 2, kWhite);
    }
    c.Outline();
    return Centered(c);
}

}  // namespace

SpriteArt RobotSprite(int n) {
    if (n == 121 || (n >= 123 && n <= 125) || (n >= 127 && n <= 130) || (n >= 133 && n <= 137)) return RobotPart(n);
    switch (n) {
        case 35:
            return Puff(14, 9, 2);
        case 63:
            return Puff(26, 12, 3);
        case 42: {  // a splash crown of slow liquid
            Canvas c(24, 14);
            Ellipse(c, 12, 11, 10, 2, kGoo);
            for (int i = 0; i < 5; ++i) {
                const int x = 3 + i * 4 + (i > 2 ? 1 : 0);
                const int top = 2 + std::abs(2 - i) * 2;
                c.Rect(x, top + 2, x + 2, 11, kGoo);
                Ball(c, x, top, 1, kGooLight);
            }
            Finish(c, {kGoo});
            return Centered(c);
        }
        case 97: {  // bump flash: a short star
            Canvas c(20, 20);
            for (int k = 0; k < 4; ++k) {
                Canvas ray(20, 20);
                ray.Fill(kGold, [](int x, int y) { return std::abs(x - 20) * 5 <= 20 - std::abs(y - 20) / 2; });
                Canvas t = Turn(ray, k);
                c.Stamp(t, 0, 0);
            }
            BallEven(c, 10, 10, 4, kGoldLight);
            BallEven(c, 10, 10, 2, kWhite);
            c.Outline();
            return Centered(c);
        }
        case 98: {  // spark particle, tinted by the game
            Canvas c(8, 8);
            c.Fill(kWhite, [](int x, int y) { return std::abs(x - 8) + std::abs(y - 8) <= 6; });
            c.Fill(kGoldLight, [](int x, int y) { return std::abs(x - 8) + std::abs(y - 8) == 6; });
            return Centered(c);
        }
        case 146: {  // rocket exhaust
            Canvas c(12, 16);
            Ellipse(c, 5, 7, 5, 7, kOrange);
            Ellipse(c, 5, 6, 3, 5, kGold);
            Ellipse(c, 5, 5, 1, 3, kWhite);
            c.Outline();
            return Centered(c);
        }
        default:
            return PlainSprite(n);
    }
}

SpriteArt RobotFrame(int anim, int f) {
    if (anim == 46) {  // tracks while pushing a crate: the links move along
        Canvas c(kPlayArtRobotW, kH);
        Treads(c, -6, 6, 19, 26, f);
        return Part(c, kTracksDy, {kStone});
    }
    // anim 45: the pieces flung out on a death
    Canvas c(16, 16);
    switch (f % 6) {
        case 0:  // head
            RoundRect(c, 1, 3, 15, 12, kSteel, 2);
            RoundRect(c, 2, 5, 8, 9, kCyan);
            break;
        case 1:  // chest plate
            RoundRect(c, 2, 2, 14, 14, kSteel, 2);
            Ball(c, 7, 7, 2, kGold);
            break;
        case 2:  // arm
            c.Rect(6, 1, 10, 12, kSteelDark);
            c.Rect(5, 11, 11, 14, kSteel);
            break;
        case 3:  // wheel
            Ball(c, 7, 7, 5, kSteelDark);
            Ball(c, 7, 7, 3, kSteel);
            c.Set(7, 7, kSteelDark);
            break;
        case 4:  // antenna
            c.Line(8, 4, 8, 13, kSteelDark);
            Ball(c, 8, 3, 2, kRed);
            break;
        default:  // tread links
            RoundRect(c, 1, 5, 15, 11, kStone, 2);
            for (int x = 2; x < 14; x += 3) c.Set(x, 9, kStoneDark);
            break;
    }
    Finish(c, {kSteel, kStone, kRed});
    return Centered(c);
}

}  // namespace art::play
