#pragma once
// Shared drawing steps of the play sheet's pictures.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "tools/assetgen/art_kit.h"
#include "tools/assetgen/play_art.h"

namespace art::play {

// A finished picture whose sprite origin sits at pixel (ox, oy).
inline SpriteArt At(const Canvas& c, float ox, float oy) {
    SpriteArt a;
    a.picture = c.ToPicture();
    a.offsetX = static_cast<float>(c.Width()) * 0.5f - ox;
    a.offsetY = static_cast<float>(c.Height()) * 0.5f - oy;
    return a;
}
inline SpriteArt Centered(const Canvas& c) {
    SpriteArt a;
    a.picture = c.ToPicture();
    return a;
}

// A disc centred on pixel (cx, cy) of radius r pixels.
inline void Ball(Canvas& c, int cx, int cy, int r, uint8_t ink) { c.Fill(ink, Disc(cx * 2 + 1, cy * 2 + 1, r * 2)); }
// A disc centred between pixels: (cx, cy) is a pixel corner.
inline void BallEven(Canvas& c, int cx, int cy, int r, uint8_t ink) { c.Fill(ink, Disc(cx * 2, cy * 2, r * 2)); }
inline void Ellipse(Canvas& c, int cx, int cy, int rx, int ry, uint8_t ink) {
    c.Fill(ink, Oval(cx * 2 + 1, cy * 2 + 1, rx * 2, ry * 2));
}
inline void Ring(Canvas& c, int cx, int cy, int r, int thick, uint8_t ink) {
    const int cx2 = cx * 2 + 1, cy2 = cy * 2 + 1, ro = r * 2, ri = (r - thick) * 2;
    c.Fill(ink, [=](int x, int y) {
        const int d = (x - cx2) * (x - cx2) + (y - cy2) * (y - cy2);
        return d <= ro * ro && d > ri * ri;
    });
}
// A rectangle with its four corner pixels cut.
inline void RoundRect(Canvas& c, int x0, int y0, int x1, int y1, uint8_t ink, int cut = 1) {
    c.Fill(ink, [=](int x, int y) {
        if (x < x0 * 2 || x >= x1 * 2 || y < y0 * 2 || y >= y1 * 2) return false;
        const int px = x / 2, py = y / 2;
        const int dx = std::min(px - x0, x1 - 1 - px), dy = std::min(py - y0, y1 - 1 - py);
        return dx + dy >= cut;
    });
}
inline void Thick(Canvas& c, int x0, int y0, int x1, int y1, uint8_t ink) {
    c.Line(x0, y0, x1, y1, ink);
    c.Line(x0 + 1, y0, x1 + 1, y1, ink);
    c.Line(x0, y0 + 1, x1, y1 + 1, ink);
}
// Shades each middle tone given, then outlines the whole picture.
inline void Finish(Canvas& c, std::initializer_list<uint8_t> middles) {
    for (uint8_t m : middles) c.Shade(m);
    c.Outline();
}
// A sparkle of light: a small highlight in the upper left of a round shape.
inline void Gleam(Canvas& c, int x, int y, uint8_t ink = kWhite) {
    c.Set(x, y, ink);
    c.Set(x + 1, y, ink);
    c.Set(x, y + 1, ink);
}

// Rotates a square canvas by a quarter turn clockwise, `turns` times.
inline Canvas Turn(const Canvas& src, int turns) {
    Canvas cur = src;
    for (int t = 0; t < ((turns % 4) + 4) % 4; ++t) {
        Canvas next(cur.Height(), cur.Width());
        for (int y = 0; y < cur.Height(); ++y)
            for (int x = 0; x < cur.Width(); ++x) next.Set(cur.Height() - 1 - y, x, cur.Get(x, y));
        cur = next;
    }
    return cur;
}
// Draws src turned by `deg` degrees about its centre into a canvas of size w x h
// (nearest pixel, so the inks stay the palette's).
inline Canvas Rotated(const Canvas& src, float deg, int w, int h) {
    Canvas out(w, h);
    const double a = static_cast<double>(deg) * 3.14159265358979 / 180.0;
    const double cs = std::cos(a), sn = std::sin(a);
    const double scx = src.Width() * 0.5, scy = src.Height() * 0.5, dcx = w * 0.5, dcy = h * 0.5;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = x + 0.5 - dcx, dy = y + 0.5 - dcy;
            const double sx = dx * cs + dy * sn + scx, sy = -dx * sn + dy * cs + scy;
            out.Set(x, y, src.Get(static_cast<int>(std::floor(sx)), static_cast<int>(std::floor(sy))));
        }
    return out;
}

// The project's 5 x 7 glyphs.
void Text(Canvas& c, int x, int y, std::string_view text, uint8_t ink, int scale = 1);
int TextWidth(std::string_view text, int scale = 1);

// Hue ramps for the four energy levels of a creature family.
inline uint8_t LevelHue(const uint8_t (&hues)[4], int level) { return hues[std::clamp(level, 0, 3)]; }

// Pictures by group (sprites and frames that belong together).
SpriteArt RobotSprite(int n);
SpriteArt RobotFrame(int anim, int f);
SpriteArt CreatureSprite(int n);
SpriteArt CreatureFrame(int anim, int f);
SpriteArt BossFrame(int anim, int f);
SpriteArt BossSprite(int n);
SpriteArt ThingSprite(int n);
SpriteArt ThingFrame(int anim, int f);
SpriteArt MenuSprite(int n);
SpriteArt PlainSprite(int n);
SpriteArt PlainFrame(int anim, int f);

}  // namespace art::play
