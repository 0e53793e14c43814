// The robot: bodies, helmets, tracks, rocket flames and the puffs it makes.
// Pictures face left (the game mirrors them to face right); the sprite origin
// is the robot's centre, the body about 32 x 40 around it.

#include <cmath>

#include "tools/assetgen/play_art_draw.h"

namespace art::play {
namespace {

constexpr int kW = 80, kH = 56, kOX = 48, kOY = 28;

enum class Base { Tracks, None, Tucked, Nozzle, Dash };

struct Pose {
    int lean = 0;     // head and torso shift (negative: forward)
    int gunTip = 0;   // x of the muzzle, 0 without a gun
    int gunCoil = 0;  // x of the barrel's coil
    int gunY = -7;
    Base base = Base::Tracks;
    bool armsUp = false;
};

Pose PoseOf(int n) {
    // Bodies: 121 stand, 123 stand+shoot, 125 jump, 127 jump+shoot, 129 dash,
    // 131 up-rocket, 133 walk; the helmet of each is the next number.
    const int body = (n % 2 == 0) ? n - 1 : n;
    Pose p;
    switch (body) {
        case 123:
            p.gunTip = -29;
            p.gunCoil = -10;
            break;
        case 125:
            p.base = Base::Tucked;
            p.armsUp = true;
            break;
        case 127:
            p.base = Base::Tucked;
            p.gunTip = -30;
            p.gunCoil = -9;
            p.gunY = -6;
            break;
        case 129:
            p.base = Base::Dash;
            p.lean = -4;
            break;
        case 131:
            p.base = Base::Nozzle;
            p.armsUp = true;
            break;
        case 133:
            p.base = Base::None;
            p.lean = -8;
            p.gunTip = -40;
            p.gunCoil = -18;
            p.gunY = -6;
            break;
        default:
            break;
    }
    return p;
}

int X(int x) { return kOX + x; }
int Y(int y) { return kOY + y; }

void Treads(Canvas& c, int x0, int x1, int y0, int y1, int phase) {
    RoundRect(c, X(x0), Y(y0), X(x1), Y(y1), kStoneDark, 2);
    RoundRect(c, X(x0) + 1, Y(y0) + 1, X(x1) - 1, Y(y1) - 1, kStone, 2);
    const int r = (y1 - y0) / 2 - 2;
    const int cy = Y(y0) + (y1 - y0) / 2;
    for (int wx = x0 + r + 2; wx + r + 1 < x1; wx += 2 * r + 3) {
        Ball(c, X(wx), cy, r, kSteelDark);
        Ball(c, X(wx), cy, std::max(r - 1, 1), kSteel);
        // A spoke shows the wheel turning.
        const int s = phase % 3;
        const int dx[] = {0, 1, -1}, dy[] = {-1, 1, 1};
        c.Set(X(wx) + dx[s], cy + dy[s], kSteelLight);
        c.Set(X(wx), cy, kSteelDark);
    }
}

void Body(Canvas& c, const Pose& p) {
    const int l = p.lean;
    // Base first: the torso stands on it.
    switch (p.base) {
        case Base::Tracks:
            Treads(c, -15, 15, 11, 20, 0);
            break;
        case Base::Tucked:
            Treads(c, -11, 11, 10, 17, 1);
            break;
        case Base::Dash:
            Treads(c, -13, 13, 11, 19, 2);
            // The side rocket pack on the back.
            RoundRect(c, X(l + 9), Y(-6), X(l + 16), Y(6), kSteel);
            c.Rect(X(l + 16), Y(-3), X(l + 18), Y(3), kSteelDark);
            break;
        case Base::Nozzle:
            c.Fill(kSteel, [=](int x, int y) {
                const int py = y / 2 - Y(10), px = x / 2 - X(l);
                return py >= 0 && py < 7 && px >= -4 - py / 2 && px < 4 + py / 2;
            });
            c.Rect(X(l - 7), Y(16), X(l + 7), Y(18), kSteelDark);
            break;
        case Base::None:
            break;
    }
    // Torso.
    RoundRect(c, X(l - 9), Y(-8), X(l + 10), Y(11), kSteel, 2);
    c.Rect(X(l - 9), Y(8), X(l + 10), Y(10), kSteelDark);
    Ball(c, X(l - 2), Y(1), 3, kGoldDark);
    Ball(c, X(l - 2), Y(1), 2, kGold);
    c.Set(X(l - 3), Y(0), kGoldLight);
    // Neck and head.
    c.Rect(X(l - 3), Y(-10), X(l + 3), Y(-7), kSteelDark);
    RoundRect(c, X(l - 10), Y(-21), X(l + 10), Y(-9), kSteel, 2);
    RoundRect(c, X(l - 9), Y(-18), X(l - 1), Y(-12), kCyan);
    c.Rect(X(l - 8), Y(-17), X(l - 6), Y(-16), kWhite);
    // Antenna.
    c.Line(X(l + 5), Y(-24), X(l + 5), Y(-21), kSteelDark);
    Ball(c, X(l + 5), Y(-25), 1, kRed);
    // Arms or gun.
    if (p.gunTip != 0) {
        c.Rect(X(p.gunTip), Y(p.gunY - 2), X(l - 4), Y(p.gunY + 2), kSteelDark);
        c.Rect(X(p.gunTip), Y(p.gunY - 2), X(l - 4), Y(p.gunY + 1), kSteel);
        c.Rect(X(p.gunTip), Y(p.gunY - 3), X(p.gunTip + 3), Y(p.gunY + 3), kSteelDark);
        c.Rect(X(p.gunCoil - 1), Y(p.gunY - 3), X(p.gunCoil + 2), Y(p.gunY + 3), kCyan);
        c.Rect(X(l + 1), Y(-4), X(l + 5), Y(6), kSteelDark);
    } else if (p.armsUp) {
        c.Rect(X(l - 13), Y(-14), X(l - 9), Y(-4), kSteelDark);
        c.Rect(X(l + 10), Y(-14), X(l + 14), Y(-4), kSteelDark);
    } else {
        c.Rect(X(l - 13), Y(-5), X(l - 9), Y(6), kSteelDark);
        c.Rect(X(l - 14), Y(5), X(l - 9), Y(8), kSteel);
    }
}

void Helmet(Canvas& c, const Pose& p) {
    const int l = p.lean;
    const int cx2 = X(l) * 2, cy2 = Y(-15) * 2;
    c.Fill(kRed, [=](int x, int y) {
        const long dx = x - cx2, dy = y - cy2;
        const bool shell = dx * dx * 15 * 15 + dy * dy * 26 * 26 <= 26L * 26 * 15 * 15;
        const bool window = x >= X(l - 11) * 2 && x < X(l) * 2 && y >= Y(-19) * 2 && y < Y(-11) * 2;
        const bool below = y >= Y(-10) * 2;
        return shell && !window && !below;
    });
    c.Rect(X(l - 11), Y(-12), X(l + 13), Y(-10), kRedDark);
    c.Set(X(l + 5), Y(-25), kRedLight);
    c.Set(X(l + 4), Y(-25), kRedLight);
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

SpriteArt Flame(bool up) {
    // Points down (up rocket) or right (side rocket, behind the robot).
    Canvas c(12, 24);
    c.Fill(kOrange, [](int x, int y) {
        const int py = y / 2;
        const int half = py < 4 ? 5 : 5 - (py - 4) / 4;
        return std::abs(x - 12) <= half * 2;
    });
    c.Fill(kGold, [](int x, int y) {
        const int py = y / 2;
        const int half = py < 3 ? 3 : 3 - (py - 3) / 4;
        return py < 16 && std::abs(x - 12) <= half * 2;
    });
    c.Fill(kWhite, [](int x, int y) { return y / 2 < 5 && std::abs(x - 12) <= 2; });
    c.Outline();
    if (up) return At(c, 6.0f, 0.0f);
    Canvas side = Turn(c, 3);
    return At(side, 0.0f, 6.0f);
}

}  // namespace

SpriteArt RobotSprite(int n) {
    if (n >= 121 && n <= 134) {
        const Pose p = PoseOf(n);
        Canvas c(kW, kH);
        if (n % 2 == 1)
            Body(c, p);
        else
            Helmet(c, p);
        Finish(c, {kSteel, kRed});
        return At(c, kOX, kOY);
    }
    switch (n) {
        case 135: {  // tracks under the walking body
            Canvas c(kW, kH);
            Treads(c, -15, 15, 11, 20, 0);
            Finish(c, {kStone});
            return At(c, kOX, kOY);
        }
        case 136:
            return Flame(false);
        case 137:
            return Flame(true);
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
    if (anim == 46) {  // tracks while pushing a crate: the wheels turn
        Canvas c(kW, kH);
        Treads(c, -15, 15, 11, 20, f);
        // The tread's links move along.
        for (int x = -14 + f; x < 14; x += 3) c.Set(X(x), Y(19), kStoneLight);
        Finish(c, {kStone});
        return At(c, kOX, kOY);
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
