// make_icon OUT.png: draws the 64 x 64 window icon, a robot head on a rounded
// teal tile, and writes it as PNG.
#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kSize = 64;

struct Rgba {
    Uint8 r, g, b, a;
};

// Distance from (x, y) to the rounded rectangle [x0, x1] x [y0, y1] with corner radius r (0 inside).
float RoundedDistance(float x, float y, float x0, float y0, float x1, float y1, float r) {
    // Clamping the point to the rectangle shrunk by r finds the nearest point of that inner part,
    // and the rounded shape is everything within r of it. For the head (corner 12, 18, radius 8)
    // the point 12.5, 18.5 clamps to 20, 26, lies about 10.6 away and so ends up 2.6 outside.
    const float cx = std::fmax(x0 + r, std::fmin(x, x1 - r));
    const float cy = std::fmax(y0 + r, std::fmin(y, y1 - r));
    const float dx = x - cx, dy = y - cy;
    return std::fmax(0.0f, std::sqrt(dx * dx + dy * dy) - r);
}

bool InRounded(float x, float y, float x0, float y0, float x1, float y1, float r) {
    return x >= x0 && x <= x1 && y >= y0 && y <= y1 && RoundedDistance(x, y, x0, y0, x1, y1, r) <= 0.0f;
}

bool InCircle(float x, float y, float cx, float cy, float r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// The first shape that matches wins, so the tests run from front to back. The ears reach two
// pixels into the head and must be tested before it to cover its outline there.
Rgba Pixel(int px, int py) {
    const float x = static_cast<float>(px) + 0.5f, y = static_cast<float>(py) + 0.5f;
    // Antenna with a bulb.
    if (InCircle(x, y, 32.0f, 9.0f, 4.0f)) return {255, 196, 48, 255};
    if (x >= 30.5f && x <= 33.5f && y >= 12.0f && y <= 20.0f) return {220, 224, 232, 255};
    // Ears.
    if (InRounded(x, y, 8.0f, 30.0f, 14.0f, 44.0f, 2.0f) || InRounded(x, y, 50.0f, 30.0f, 56.0f, 44.0f, 2.0f))
        return {120, 128, 140, 255};
    // Head with a dark outline.
    if (InRounded(x, y, 12.0f, 18.0f, 52.0f, 56.0f, 8.0f)) {
        // What lies in the outer shape but not in this one, inset by 2 on each side, forms the
        // outline.
        if (!InRounded(x, y, 14.0f, 20.0f, 50.0f, 54.0f, 6.5f)) return {40, 48, 60, 255};
        // Eyes.
        if (InCircle(x, y, 24.0f, 33.0f, 5.0f) || InCircle(x, y, 40.0f, 33.0f, 5.0f)) {
            if (InCircle(x, y, 25.5f, 31.5f, 1.6f) || InCircle(x, y, 41.5f, 31.5f, 1.6f)) return {255, 255, 255, 255};
            return {30, 200, 255, 255};
        }
        // Mouth grille.
        if (y >= 43.0f && y <= 48.0f && x >= 22.0f && x <= 42.0f)
            return (static_cast<int>(x) / 3) % 2 ? Rgba{40, 48, 60, 255} : Rgba{200, 206, 216, 255};
        return {220, 224, 232, 255};
    }
    // Tile behind the head; transparent outside.
    if (InRounded(x, y, 1.0f, 1.0f, 63.0f, 63.0f, 12.0f)) {
        // Inside the tile py runs from 1 to 62, so shade falls from 149 to 88 towards the bottom
        // and shade + 20 still fits a byte.
        const Uint8 shade = static_cast<Uint8>(150 - py);
        return {20, shade, static_cast<Uint8>(shade + 20), 255};
    }
    return {0, 0, 0, 0};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon OUT.png\n");
        return 2;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        std::fprintf(stderr, "make_icon: %s\n", SDL_GetError());
        return 1;
    }
    SDL_LockSurface(surface);
    for (int y = 0; y < kSize; ++y) {
        // Rows are pitch bytes apart, which may be more than 64 * 4.
        Uint8* row = static_cast<Uint8*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < kSize; ++x) {
            const Rgba p = Pixel(x, y);
            // RGBA32 names the byte order in memory, so writing single bytes is right on either
            // endianness.
            row[x * 4 + 0] = p.r;
            row[x * 4 + 1] = p.g;
            row[x * 4 + 2] = p.b;
            row[x * 4 + 3] = p.a;
        }
    }
    SDL_UnlockSurface(surface);
    const int result = IMG_SavePNG(surface, argv[1]);
    // Freed before the result is tested, so both exits release it.
    SDL_FreeSurface(surface);
    if (result != 0) {
        std::fprintf(stderr, "make_icon: cannot write %s: %s\n", argv[1], IMG_GetError());
        return 1;
    }
    return 0;
}
