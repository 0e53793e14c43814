#pragma once
// The drawing kit behind every generated sheet: one palette for the whole
// game and an indexed canvas with fills, shading and outlines.
//
// Palette: hues come as ramps of three tones (dark, middle, light), so the
// middle tone of a hue h is h, its dark tone h - 1 and its light tone h + 1.
// Ink 0 is transparent, ink 1 the outline colour. Backdrops use the Night and
// Slate ramps (dark, low contrast), terrain the Stone, Earth, Moss and Steel
// ramps, creatures the saturated Red, Blue, Green, Violet and Orange ramps,
// pickups and highlights Gold, Cyan and White. Fill is pure opaque white and
// only for the fill-rect area of a sheet, which the game tints to any colour.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace art {

// RGBA pixels, top row first, 4 bytes a pixel; alpha 0 or 255 unless a
// picture says otherwise.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

enum Ink : uint8_t {
    kClear = 0,
    kOutline,
    kNightDark,
    kNight,
    kNightLight,
    kSlateDark,
    kSlate,
    kSlateLight,
    kStoneDark,
    kStone,
    kStoneLight,
    kEarthDark,
    kEarth,
    kEarthLight,
    kMossDark,
    kMoss,
    kMossLight,
    kSteelDark,
    kSteel,
    kSteelLight,
    kRedDark,
    kRed,
    kRedLight,
    kOrangeDark,
    kOrange,
    kOrangeLight,
    kGoldDark,
    kGold,
    kGoldLight,
    kGreenDark,
    kGreen,
    kGreenLight,
    kCyanDark,
    kCyan,
    kCyanLight,
    kBlueDark,
    kBlue,
    kBlueLight,
    kVioletDark,
    kViolet,
    kVioletLight,
    kGooDark,
    kGoo,
    kGooLight,
    kWhite,
    kFill,
    kInkCount
};

struct Rgb {
    uint8_t r, g, b;
};

inline constexpr Rgb kPalette[kInkCount] = {
    {0x00, 0x00, 0x00},                                          // clear
    {0x1a, 0x16, 0x24},                                          // outline
    {0x16, 0x1a, 0x2a}, {0x1f, 0x25, 0x3a}, {0x2a, 0x32, 0x4c},  // night
    {0x33, 0x3b, 0x52}, {0x45, 0x4f, 0x6a}, {0x5c, 0x68, 0x86},  // slate
    {0x4a, 0x46, 0x52}, {0x6e, 0x69, 0x76}, {0x96, 0x90, 0x9c},  // stone
    {0x5a, 0x3a, 0x2c}, {0x84, 0x58, 0x3c}, {0xb0, 0x80, 0x56},  // earth
    {0x2e, 0x52, 0x36}, {0x46, 0x7a, 0x44}, {0x78, 0xa8, 0x5a},  // moss
    {0x48, 0x54, 0x68}, {0x7a, 0x88, 0x9e}, {0xc0, 0xca, 0xd8},  // steel
    {0x8c, 0x1e, 0x30}, {0xd8, 0x3a, 0x44}, {0xff, 0x8a, 0x80},  // red
    {0xa8, 0x4a, 0x14}, {0xf0, 0x84, 0x28}, {0xff, 0xc0, 0x70},  // orange
    {0xb0, 0x74, 0x1c}, {0xf2, 0xc0, 0x3a}, {0xff, 0xec, 0x96},  // gold
    {0x18, 0x7a, 0x3c}, {0x3c, 0xc4, 0x58}, {0xa4, 0xf0, 0x82},  // green
    {0x12, 0x6e, 0x8a}, {0x2c, 0xb8, 0xd8}, {0xa0, 0xf0, 0xf4},  // cyan
    {0x24, 0x3c, 0x9c}, {0x40, 0x6c, 0xe8}, {0x98, 0xb8, 0xff},  // blue
    {0x5c, 0x28, 0x8c}, {0x9a, 0x4c, 0xd8}, {0xd2, 0x9c, 0xff},  // violet
    {0x4a, 0x7a, 0x10}, {0x86, 0xc4, 0x1c}, {0xcc, 0xf0, 0x5a},  // goo
    {0xf8, 0xf6, 0xf0},                                          // white
    {0xff, 0xff, 0xff},                                          // fill
};

// Shapes test doubled coordinates (a pixel's centre is (2x + 1, 2y + 1)), so
// every test stays in integers.
inline auto Box(int x0, int y0, int x1, int y1) {
    return [=](int x, int y) { return x >= x0 * 2 && x < x1 * 2 && y >= y0 * 2 && y < y1 * 2; };
}
// A disc around a doubled centre with a doubled radius.
inline auto Disc(int cx2, int cy2, int r2) {
    return [=](int x, int y) { return (x - cx2) * (x - cx2) + (y - cy2) * (y - cy2) <= r2 * r2; };
}
// An axis-aligned ellipse, doubled centre and radii.
inline auto Oval(int cx2, int cy2, int rx2, int ry2) {
    return [=](int x, int y) {
        const long dx = x - cx2, dy = y - cy2;
        return dx * dx * ry2 * ry2 + dy * dy * rx2 * rx2 <= static_cast<long>(rx2) * rx2 * ry2 * ry2;
    };
}

class Canvas {
public:
    Canvas(int w, int h) : mW(w), mH(h), mInk(static_cast<size_t>(w) * h, kClear) {}

    int Width() const { return mW; }
    int Height() const { return mH; }
    uint8_t Get(int x, int y) const {
        return x < 0 || y < 0 || x >= mW || y >= mH ? uint8_t{kClear} : mInk[static_cast<size_t>(y) * mW + x];
    }
    void Set(int x, int y, uint8_t ink) {
        if (x >= 0 && y >= 0 && x < mW && y < mH) mInk[static_cast<size_t>(y) * mW + x] = ink;
    }
    // Every pixel whose centre the shape holds.
    template <class Shape>
    void Fill(uint8_t ink, Shape inside) {
        for (int y = 0; y < mH; ++y)
            for (int x = 0; x < mW; ++x)
                if (inside(x * 2 + 1, y * 2 + 1)) Set(x, y, ink);
    }
    // Pixels x0..x1-1, y0..y1-1 (the same as Fill with Box, visiting only the box).
    void Rect(int x0, int y0, int x1, int y1, uint8_t ink) {
        for (int y = std::max(y0, 0); y < std::min(y1, mH); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, mW); ++x) mInk[static_cast<size_t>(y) * mW + x] = ink;
    }
    // A one-pixel line from (x0, y0) to (x1, y1), both ends drawn.
    void Line(int x0, int y0, int x1, int y1, uint8_t ink) {
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            Set(x0, y0, ink);
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    // The pixels of a hue's middle tone: light along upper and left edges,
    // dark along lower and right edges (light from the upper left).
    void Shade(uint8_t middle) {
        const Canvas before = *this;
        for (int y = 0; y < mH; ++y)
            for (int x = 0; x < mW; ++x) {
                if (before.Get(x, y) != middle) continue;
                if (before.Get(x + 1, y) != middle || before.Get(x, y + 1) != middle)
                    Set(x, y, static_cast<uint8_t>(middle - 1));
                else if (before.Get(x - 1, y) != middle || before.Get(x, y - 1) != middle)
                    Set(x, y, static_cast<uint8_t>(middle + 1));
            }
    }
    // One pixel of outline ink around everything drawn.
    void Outline() {
        const Canvas before = *this;
        for (int y = 0; y < mH; ++y)
            for (int x = 0; x < mW; ++x)
                if (before.Get(x, y) == kClear && (before.Get(x - 1, y) > kOutline || before.Get(x + 1, y) > kOutline ||
                                                   before.Get(x, y - 1) > kOutline || before.Get(x, y + 1) > kOutline))
                    Set(x, y, kOutline);
    }
    // Copies another canvas at (x, y); clear pixels stay behind.
    void Stamp(const Canvas& src, int x, int y) {
        for (int j = 0; j < src.mH; ++j)
            for (int i = 0; i < src.mW; ++i)
                if (uint8_t ink = src.Get(i, j); ink != kClear) Set(x + i, y + j, ink);
    }
    void FlipX() {
        for (int y = 0; y < mH; ++y)
            std::reverse(mInk.begin() + static_cast<long>(y) * mW, mInk.begin() + static_cast<long>(y + 1) * mW);
    }
    // Every pixel of one ink becomes another.
    void Recolor(uint8_t from, uint8_t to) { std::replace(mInk.begin(), mInk.end(), from, to); }

    // The plain white area every sheet registers for untextured fills.
    static Canvas FillArea(int size) {
        Canvas c(size, size);
        c.Rect(0, 0, size, size, kFill);
        return c;
    }

    Picture ToPicture() const {
        Picture p;
        p.width = mW;
        p.height = mH;
        p.pixels.resize(static_cast<size_t>(mW) * mH * 4);
        for (size_t i = 0; i < mInk.size(); ++i) {
            const Rgb& c = kPalette[mInk[i]];
            p.pixels[i * 4] = c.r;
            p.pixels[i * 4 + 1] = c.g;
            p.pixels[i * 4 + 2] = c.b;
            p.pixels[i * 4 + 3] = mInk[i] == kClear ? 0 : 255;
        }
        return p;
    }

private:
    int mW, mH;
    std::vector<uint8_t> mInk;
};

}  // namespace art
