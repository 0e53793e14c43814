// The robot: bodies, heads, helmets, arms, tracks and the puffs it makes.
// Pictures face left (the game mirrors them to face right).

#include <cmath>

#include "tools/assetgen/play_art_draw.h"

namespace art::play {
namespace {
// Short names such as X, Y and kW stand in other sources of the tool's unity
// batches too.
namespace play_art_robot {

// The robot is drawn in parts around its draw origin, which the game puts 6
// units above the robot's position: the tracks 18 below it, the body on it,
// the head 12 above it and the arm 2 below it. Everything stays inside the
// robot's box, 14 units wide and running from 7 above the origin to 27 below
// it, so the robot fits a one-cell gap and stands flush against a wall; only
// the gun reaches out in front while it shoots.
constexpr int kW = 40, kH = 48, kOX = 20, kOY = 16;
constexpr int kTracksDy = 18, kHeadDy = -12, kArmDy = 2;

int X(int x) { return kOX + x; }
int Y(int y) { return kOY + y; }

// A part drawn where it shows (draw coordinates: x from the robot's middle,
// y from the draw origin) and placed at `dy` from the origin. The outline
// adds one pixel round the ink, so the ink keeps one pixel inside the box.
SpriteArt Part(Canvas& c, int dy, std::initializer_list<uint8_t> middles) {
    Finish(c, middles);
    return At(c, kOX, kOY + dy);
}

void Treads(Canvas& c, int x0, int x1, int y0, int y1, int phase) {
    RoundRect(c, X(x0), Y(y0), X(x1), Y(y1), kStoneDark, 2);
    RoundRect(c, X(x0) + 1, Y(y0) + 1, X(x1) - 1, Y(y1) - 1, kStone, 2);
    const int cy = Y(y0) + (y1 - y0) / 2;
    for (int wx = x0 + 3; wx + 2 <= x1; wx += 3) {
        c.Set(X(wx), cy, kSteelDark);
        c.Set(X(wx), cy - 1, kSteel);
    }
    // The links move along the top of the tread.
    for (int x = x0 + 1 + phase % 3; x < x1 - 1; x += 3) c.Set(X(x), Y(y0) + 1, kStoneLight);
}

// Torso from y0 to y1 with the glowing core.
void Torso(Canvas& c, int y0, int y1) {
    c.Rect(X(-2), Y(y0 - 2), X(2), Y(y0), kSteelDark);
    RoundRect(c, X(-6), Y(y0), X(6), Y(y1), kSteel, 2);
    c.Rect(X(-6), Y(y1 - 2), X(6), Y(y1 - 1), kSteelDark);
    Ball(c, X(-2), Y(y0 + 4), 2, kGoldDark);
    c.Set(X(-2), Y(y0 + 4), kGold);
    c.Set(X(-3), Y(y0 + 3), kGoldLight);
}

// The head, 12 above the origin: the visor faces left.
void Head(Canvas& c, int look) {
    RoundRect(c, X(-6), Y(-5), X(6), Y(3), kSteel, 2);
    RoundRect(c, X(-6), Y(-3), X(0), Y(1), kCyan);
    c.Set(X(-5 + look), Y(-2), kWhite);
    c.Set(X(3), Y(-6), kRed);
}

void Helmet(Canvas& c, int look) {
    c.Fill(kRed, [](int x, int y) {
        const bool shell = Oval(X(0) * 2, Y(-1) * 2, 12, 10)(x, y) ||
                           (y >= Y(-1) * 2 && y < Y(3) * 2 && x >= X(-6) * 2 && x < X(6) * 2);
        const bool window = x >= X(-6) * 2 && x < X(0) * 2 && y >= Y(-3) * 2 && y < Y(1) * 2;
        return shell && !window;
    });
    c.Rect(X(-6), Y(1), X(6), Y(3), kRedDark);
    RoundRect(c, X(-6), Y(-3), X(0), Y(1), kCyan);
    c.Set(X(-5 + look), Y(-2), kWhite);
    c.Set(X(2), Y(-5), kRedLight);
}

SpriteArt RobotPart(int n) {
    Canvas c(kW, kH);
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
            RoundRect(c, X(3), Y(7), X(6), Y(16), kSteelDark);
            c.Rect(X(4), Y(15), X(6), Y(17), kOrange);
            return Part(c, 0, {kSteel, kStone});
        case 124:
        case 128:  // heads
            Head(c, 0);
            return Part(c, kHeadDy, {kSteel});
        case 134:  // the dashing head looks ahead
            Head(c, -1);
            return Part(c, kHeadDy, {kSteel});
        case 130:  // helmets
            Helmet(c, 0);
            return Part(c, kHeadDy, {kRed});
        case 136:
            Helmet(c, -1);
            return Part(c, kHeadDy, {kRed});
        case 125:  // arm at the side, over the torso
            c.Rect(X(-5), Y(8), X(-2), Y(16), kSteelDark);
            c.Rect(X(-6), Y(16), X(-1), Y(18), kSteel);
            return Part(c, kArmDy, {kSteel});
        case 129:  // arm raised while jumping
            c.Rect(X(-5), Y(-1), X(-2), Y(9), kSteelDark);
            c.Rect(X(-6), Y(-3), X(-1), Y(-1), kSteel);
            return Part(c, kArmDy, {kSteel});
        case 135: {  // the gun arm: twin barrels whose muzzles glow 13 in front
            c.Rect(X(-4), Y(-1), X(0), Y(8), kSteelDark);
            for (int y : {0, 4}) {
                c.Rect(X(-12), Y(y), X(-4), Y(y + 2), kSteel);
                c.Rect(X(-14), Y(y), X(-12), Y(y + 2), kCyan);
            }
            c.Rect(X(-9), Y(-1), X(-7), Y(7), kSteelDark);
            return Part(c, kArmDy, {kSteel});
        }
        default: {  // 137: the shadow under the tracks
            Ellipse(c, X(0), Y(27), 6, 1, kNightDark);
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

}  // namespace play_art_robot
}  // namespace

SpriteArt RobotSprite(int n) {
    using namespace play_art_robot;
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
    using namespace play_art_robot;
    if (anim == 46) {  // tracks while pushing a crate: the links move along
        Canvas c(kW, kH);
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
