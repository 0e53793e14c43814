// Every picture of the play sheet: present, within its size, flat rather than
// noisy, moving where an animation moves, and drawn the same way every time.
// With ZTP_WRITE_CONTACT=DIR the test also writes DIR/play_contact.png, every
// member at twice its size, for a person to look at.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tools/assetgen/play_art.h"
#include "tools/assetgen/play_art_draw.h"

namespace {

using art::Picture;
using art::SpriteArt;

constexpr int kFrameCounts[50] = {4,  4,  4, 4, 4,   8, 8,  8, 8, 3, 2, 2, 2, 2, 2, 2, 4, 2, 2, 5, 5, 5, 5,  10, 10,
                                  10, 10, 7, 8, 248, 3, 11, 2, 2, 2, 2, 8, 8, 8, 8, 6, 6, 6, 6, 6, 3, 2, 15, 4,  4};

struct Member {
    int anim;  // 0 for a single sprite
    int number;
    int frame;
    SpriteArt art;
    std::string Name() const {
        return anim == 0 ? "sprite " + std::to_string(number)
                         : "animation " + std::to_string(anim) + " frame " + std::to_string(frame);
    }
};

const std::vector<Member>& AllMembers() {
    static const std::vector<Member> members = [] {
        std::vector<Member> m;
        for (int n = 1; n <= 168; ++n) m.push_back({0, n, 0, art::PlaySprite(n)});
        for (int a = 1; a <= 50; ++a)
            for (int f = 0; f < kFrameCounts[a - 1]; ++f) m.push_back({a, a, f, art::PlayFrame(a, f)});
        return m;
    }();
    return members;
}

bool IsBoss(const Member& m) {
    return (m.anim == 0 && m.number == 9) || (m.anim >= 6 && m.anim <= 9) || (m.anim >= 24 && m.anim <= 28) ||
           (m.anim >= 37 && m.anim <= 40);
}

// Largest width and height a member may have.
std::pair<int, int> SizeLimit(const Member& m) {
    if (IsBoss(m)) return {144, 144};
    if (m.anim == 0 && (m.number == 161 || m.number == 145)) return {320, 112};
    return {96, 96};
}

uint8_t Alpha(const Picture& p, int x, int y) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return 0;
    return p.pixels[(static_cast<size_t>(y) * p.width + x) * 4 + 3];
}

// Opaque at (or right next to) a point given in units from the sprite origin.
bool OpaqueAt(const SpriteArt& a, float px, float py) {
    const float ox = static_cast<float>(a.picture.width) * 0.5f - a.offsetX;
    const float oy = static_cast<float>(a.picture.height) * 0.5f - a.offsetY;
    const int x = static_cast<int>(std::floor(ox + px)), y = static_cast<int>(std::floor(oy + py));
    return Alpha(a.picture, x, y) != 0;
}

struct Bounds {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    int Width() const { return x1 - x0 + 1; }
    int Height() const { return y1 - y0 + 1; }
};

Bounds OpaqueBounds(const Picture& p) {
    Bounds b;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (Alpha(p, x, y)) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

uint32_t PixelAt(const Picture& p, int x, int y) {
    const uint8_t* q = &p.pixels[(static_cast<size_t>(y) * p.width + x) * 4];
    return q[3] == 0 ? 0u : (uint32_t{q[0]} << 24 | uint32_t{q[1]} << 16 | uint32_t{q[2]} << 8 | q[3]);
}

// Writes a PNG through a temporary file in the same folder, then renames it.
int SavePng(SDL_Surface* s, const std::string& path) {
    const std::string temp = path + ".tmp";
    if (IMG_SavePNG(s, temp.c_str()) != 0) return -1;
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return -1;
    }
    return 0;
}

TEST(PlayArt, EveryMemberIsDrawnWithinItsSize) {
    ASSERT_EQ(AllMembers().size(), 168u + 510u);
    for (const Member& m : AllMembers()) {
        const Picture& p = m.art.picture;
        ASSERT_GT(p.width, 0) << m.Name();
        ASSERT_GT(p.height, 0) << m.Name();
        ASSERT_EQ(p.pixels.size(), static_cast<size_t>(p.width) * p.height * 4) << m.Name();
        const auto [mw, mh] = SizeLimit(m);
        EXPECT_LE(p.width, mw) << m.Name();
        EXPECT_LE(p.height, mh) << m.Name();
        EXPECT_GE(OpaqueBounds(p).x1, 0) << m.Name() << " is empty";
        for (size_t i = 3; i < p.pixels.size(); i += 4) ASSERT_TRUE(p.pixels[i] == 0 || p.pixels[i] == 255) << m.Name();
    }
}

TEST(PlayArt, PicturesAreFlatNotNoise) {
    for (const Member& m : AllMembers()) {
        const Picture& p = m.art.picture;
        long pairs = 0, equal = 0;
        std::set<uint32_t> colours;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                colours.insert(PixelAt(p, x, y));
                if (x + 1 < p.width) {
                    ++pairs;
                    equal += PixelAt(p, x, y) == PixelAt(p, x + 1, y);
                }
            }
        EXPECT_GE(equal * 2, pairs) << m.Name();
        EXPECT_LE(colours.size(), 32u) << m.Name();
    }
}

TEST(PlayArt, DrawingIsDeterministic) {
    for (const Member& m : AllMembers()) {
        const SpriteArt again = m.anim == 0 ? art::PlaySprite(m.number) : art::PlayFrame(m.anim, m.frame);
        ASSERT_EQ(again.picture.pixels, m.art.picture.pixels) << m.Name();
        ASSERT_EQ(again.offsetX, m.art.offsetX) << m.Name();
        ASSERT_EQ(again.offsetY, m.art.offsetY) << m.Name();
    }
}

TEST(PlayArt, FramesOfAnAnimationDiffer) {
    for (int a = 1; a <= 50; ++a) {
        std::vector<SpriteArt> frames;
        for (int f = 0; f < kFrameCounts[a - 1]; ++f) frames.push_back(art::PlayFrame(a, f));
        for (size_t f = 0; f < frames.size(); ++f) {
            const SpriteArt& next = frames[(f + 1) % frames.size()];
            EXPECT_FALSE(next.picture.pixels == frames[f].picture.pixels &&
                         next.picture.width == frames[f].picture.width && next.offsetX == frames[f].offsetX &&
                         next.offsetY == frames[f].offsetY)
                << "animation " << a << " frames " << f << " and the next look the same";
        }
    }
}

TEST(PlayArt, FillSpriteIsOpaqueWhiteSquare) {
    const Picture p = art::PlaySprite(168).picture;
    ASSERT_EQ(p.width, p.height);
    ASSERT_GE(p.width, 4);
    for (size_t i = 0; i < p.pixels.size(); i += 4) {
        ASSERT_EQ(p.pixels[i + 3], 255);
        ASSERT_GE(p.pixels[i], 0xf0);
        ASSERT_GE(p.pixels[i + 1], 0xf0);
        ASSERT_GE(p.pixels[i + 2], 0xf0);
    }
}

TEST(PlayArt, TransitionTilesAreTwentyUnits) {
    for (int n : {100, 101}) {
        const Picture p = art::PlaySprite(n).picture;
        EXPECT_EQ(p.width, 20) << n;
        EXPECT_EQ(p.height, 20) << n;
    }
}

TEST(PlayArt, StretchedFramesHaveUniformEdgesAndDistinctCorners) {
    for (int n : {33, 145}) {
        const Picture p = art::PlaySprite(n).picture;
        const int mx = p.width / 2, my = p.height / 2;
        for (int x = p.width / 3; x < p.width * 2 / 3; ++x)
            for (int y = 0; y < p.height; ++y)
                ASSERT_EQ(PixelAt(p, x, y), PixelAt(p, mx, y)) << "sprite " << n << " column " << x;
        for (int y = p.height / 3; y < p.height * 2 / 3; ++y)
            for (int x = 0; x < p.width; ++x)
                ASSERT_EQ(PixelAt(p, x, y), PixelAt(p, x, my)) << "sprite " << n << " row " << y;
        // A corner is not just the edge carried on.
        bool cornerDiffers = false;
        for (int y = 0; y < p.height / 3; ++y) cornerDiffers |= PixelAt(p, 0, y) != PixelAt(p, 0, my);
        EXPECT_TRUE(cornerDiffers) << n;
        EXPECT_NE(PixelAt(p, mx, my), 0u) << n << " is hollow";
    }
}

// The robot put together the way it is drawn in each state (parts at their
// offsets from the draw origin, which lies 6 above the robot's position)
// stays inside the robot's box (-7, -13, 14, 34) around its position, so it
// fits a one-cell gap and stands flush against a wall without covering it.
// The shooting arm alone may reach out in front, to its muzzles.
TEST(PlayArt, RobotFitsItsBox) {
    struct Placed {
        int sprite;
        float dy;
    };
    const std::pair<const char*, std::vector<Placed>> states[] = {
        {"standing", {{121, 18}, {123, 0}, {124, -12}, {125, 2}}},
        {"standing, helmet", {{121, 18}, {123, 0}, {130, -12}, {125, 2}}},
        {"jumping", {{127, 0}, {128, -12}, {129, 2}}},
        {"jumping, helmet", {{127, 0}, {130, -12}, {129, 2}}},
        {"dashing", {{133, 0}, {134, -12}}},
        {"dashing, helmet", {{133, 0}, {136, -12}}},
        {"up rocket", {{127, 0}, {128, -12}}},
        {"up rocket, helmet", {{127, 0}, {136, -12}}},
    };
    for (const auto& [state, parts] : states) {
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        for (const Placed& part : parts) {
            const SpriteArt a = art::PlaySprite(part.sprite);
            const Bounds b = OpaqueBounds(a.picture);
            ASSERT_GE(b.x1, b.x0) << state << " sprite " << part.sprite << " is empty";
            // Pixel (x, y) covers units from x - ox to x - ox + 1 from the origin.
            const float ox = static_cast<float>(a.picture.width) * 0.5f - a.offsetX;
            const float oy = static_cast<float>(a.picture.height) * 0.5f - a.offsetY;
            left = std::min(left, static_cast<float>(b.x0) - ox);
            right = std::max(right, static_cast<float>(b.x1 + 1) - ox);
            top = std::min(top, static_cast<float>(b.y0) - oy + part.dy);
            bottom = std::max(bottom, static_cast<float>(b.y1 + 1) - oy + part.dy);
        }
        // The box in draw coordinates: x -7 to 7, y -13 + 6 to 21 + 6.
        EXPECT_GE(left, -7.0f) << state;
        EXPECT_LE(right, 7.0f) << state;
        EXPECT_GE(top, -7.0f) << state;
        EXPECT_LE(bottom, 27.0f) << state;
        // Filling most of it: no tiny robot.
        EXPECT_GE(right - left, 12.0f) << state;
        EXPECT_GE(bottom - top, 28.0f) << state;
    }
    // The tracks of the push animation sit where the standing tracks do.
    for (int f = 0; f < 3; ++f) {
        const Bounds push = OpaqueBounds(art::PlayFrame(46, f).picture);
        const Bounds stand = OpaqueBounds(art::PlaySprite(121).picture);
        EXPECT_EQ(push.x0, stand.x0) << f;
        EXPECT_EQ(push.y1, stand.y1) << f;
    }
}

TEST(PlayArt, CreaturesAndBossesAreDrawnToScale) {
    struct Case {
        const char* what;
        SpriteArt art;
        int minSide, maxSide;
    };
    const Case cases[] = {
        {"blue guy", art::PlayFrame(1, 0), 24, 48},      {"drip", art::PlayFrame(20, 0), 20, 48},
        {"red guy body", art::PlayFrame(41, 5), 20, 48}, {"Quorlet", art::PlaySprite(60), 24, 48},
        {"crate", art::PlaySprite(30), 36, 40},          {"blue boss", art::PlayFrame(6, 0), 90, 132},
        {"drip boss", art::PlayFrame(24, 0), 70, 132},   {"red boss", art::PlayFrame(37, 3), 90, 132},
    };
    for (const Case& c : cases) {
        const Bounds b = OpaqueBounds(c.art.picture);
        EXPECT_GE(std::max(b.Width(), b.Height()), c.minSide) << c.what;
        EXPECT_LE(std::max(b.Width(), b.Height()), c.maxSide) << c.what;
    }
}

TEST(PlayArt, PresetPointsLieOnTheirFeatures) {
    struct Point {
        float x, y;
    };
    // The muzzle glows: 13 in front of the robot, 1 and 5 below the draw
    // origin, where the gun arm (drawn 2 below it) ends in its two muzzles.
    for (const Point& p : {Point{-13.0f, -1.0f}, Point{-13.0f, 3.0f}})
        EXPECT_TRUE(OpaqueAt(art::PlaySprite(135), p.x + 0.5f, p.y + 0.5f)) << p.y;
    // The blue boss's eyes: on the eye map and on each body (drawn 36 lower).
    const Point eyes[11] = {{-20.2f, -45.8f}, {45.9f, 17.4f},  {-46.7f, 14.2f}, {1.2f, -38.3f},
                            {-23.9f, -24.0f}, {-49.4f, -9.1f}, {-25.7f, 6.0f},  {25.6f, -22.1f},
                            {49.6f, -4.8f},   {24.5f, 8.2f},   {-0.3f, -8.1f}};
    for (const Point& e : eyes) {
        EXPECT_TRUE(OpaqueAt(art::PlaySprite(9), e.x, e.y)) << e.x << "," << e.y;
        for (int a = 6; a <= 9; ++a) EXPECT_TRUE(OpaqueAt(art::PlayFrame(a, 0), e.x, e.y - 36.0f)) << a;
    }
    // The drip boss's eyes: frame i of animation 28 and wobbling part i of each set.
    const Point dripEyes[7] = {{-2.3f, -61.8f}, {-45.9f, -42.6f}, {43.0f, -43.2f}, {50.2f, 4.6f},
                               {-57.2f, 4.6f},  {-38.3f, 39.7f},  {32.8f, 42.7f}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(OpaqueAt(art::PlayFrame(28, i), dripEyes[i].x, dripEyes[i].y)) << i;
        for (int a = 24; a <= 27; ++a)
            EXPECT_TRUE(OpaqueAt(art::PlayFrame(a, i + 3), dripEyes[i].x, dripEyes[i].y)) << a << " part " << i;
    }
}

TEST(PlayArt, QuorletIsBrightAndRound) {
    const Picture p = art::PlaySprite(60).picture;
    const Bounds b = OpaqueBounds(p);
    EXPECT_GE(b.Width(), 20);
    EXPECT_LE(std::abs(b.Width() - b.Height()), 6);
    long bright = 0, opaque = 0;
    for (size_t i = 0; i < p.pixels.size(); i += 4)
        if (p.pixels[i + 3]) {
            ++opaque;
            bright += std::max({p.pixels[i], p.pixels[i + 1], p.pixels[i + 2]}) >= 0xd0;
        }
    EXPECT_GE(bright * 2, opaque);
}

// The review sheet: every member at 2x on the night backdrop, labelled.
TEST(PlayArt, WritesContactSheetWhenAsked) {
    const char* dir = std::getenv("ZTP_WRITE_CONTACT");
    if (!dir || !*dir) GTEST_SKIP() << "ZTP_WRITE_CONTACT not set";
    constexpr int kSheetW = 2000, kPad = 6, kLabel = 10;
    struct Place {
        const Member* m;
        int x, y;
    };
    std::vector<Place> places;
    int x = kPad, y = kPad, rowH = 0;
    for (const Member& m : AllMembers()) {
        const int w = std::max(m.art.picture.width * 2, 36), h = m.art.picture.height * 2 + kLabel;
        if (x + w + kPad > kSheetW) {
            x = kPad;
            y += rowH + kPad;
            rowH = 0;
        }
        places.push_back({&m, x, y});
        x += w + kPad;
        rowH = std::max(rowH, h);
    }
    const int sheetH = y + rowH + kPad;
    art::Canvas labels(kSheetW, sheetH);
    for (const Place& pl : places) {
        const std::string text = pl.m->anim == 0 ? std::to_string(pl.m->number)
                                                 : "A" + std::to_string(pl.m->anim) + "." + std::to_string(pl.m->frame);
        art::play::Text(labels, pl.x, pl.y, text, art::kSteelLight);
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSheetW, sheetH, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    SDL_LockSurface(s);
    const art::Picture lab = labels.ToPicture();
    for (int j = 0; j < sheetH; ++j) {
        uint8_t* row = static_cast<uint8_t*>(s->pixels) + j * s->pitch;
        for (int i = 0; i < kSheetW; ++i) {
            const uint8_t* l = &lab.pixels[(static_cast<size_t>(j) * kSheetW + i) * 4];
            const art::Rgb bg = art::kPalette[art::kNight];
            row[i * 4] = l[3] ? l[0] : bg.r;
            row[i * 4 + 1] = l[3] ? l[1] : bg.g;
            row[i * 4 + 2] = l[3] ? l[2] : bg.b;
            row[i * 4 + 3] = 255;
        }
    }
    for (const Place& pl : places) {
        const Picture& p = pl.m->art.picture;
        for (int j = 0; j < p.height * 2; ++j) {
            uint8_t* row = static_cast<uint8_t*>(s->pixels) + (pl.y + kLabel + j) * s->pitch;
            for (int i = 0; i < p.width * 2; ++i) {
                const uint8_t* q = &p.pixels[(static_cast<size_t>(j / 2) * p.width + i / 2) * 4];
                uint8_t* d = row + (pl.x + i) * 4;
                if (q[3]) {
                    d[0] = q[0];
                    d[1] = q[1];
                    d[2] = q[2];
                } else if (((i / 8) + (j / 8)) % 2 == 0) {
                    // A faint check shows each picture's own rectangle.
                    d[0] = art::kPalette[art::kNightLight].r;
                    d[1] = art::kPalette[art::kNightLight].g;
                    d[2] = art::kPalette[art::kNightLight].b;
                }
            }
        }
    }
    SDL_UnlockSurface(s);
    const std::string path = std::string(dir) + "/play_contact.png";
    const int result = SavePng(s, path);
    SDL_FreeSurface(s);
    ASSERT_EQ(result, 0) << IMG_GetError();
}

// A picture of RGBA pixels on the night backdrop, for the review images.
struct Scene {
    int w, h;
    std::vector<uint8_t> px;
    Scene(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height * 4) {
        const art::Rgb bg = art::kPalette[art::kNight];
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = bg.r;
            px[i + 1] = bg.g;
            px[i + 2] = bg.b;
            px[i + 3] = 255;
        }
    }
    // Draws a sprite with its origin at (x, y), at scale 2.
    void Put(const SpriteArt& a, float x, float y) {
        const Picture& p = a.picture;
        const int left = static_cast<int>(std::floor(x + a.offsetX - p.width * 0.5f));
        const int top = static_cast<int>(std::floor(y + a.offsetY - p.height * 0.5f));
        for (int j = 0; j < p.height * 2; ++j)
            for (int i = 0; i < p.width * 2; ++i) {
                const uint8_t* q = &p.pixels[(static_cast<size_t>(j / 2) * p.width + i / 2) * 4];
                const int dx = left * 2 + i, dy = top * 2 + j;
                if (!q[3] || dx < 0 || dy < 0 || dx >= w || dy >= h) continue;
                std::copy(q, q + 3, &px[(static_cast<size_t>(dy) * w + dx) * 4]);
            }
    }
    bool Save(const std::string& path) const {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (!s) return false;
        SDL_LockSurface(s);
        for (int j = 0; j < h; ++j)
            std::copy(&px[static_cast<size_t>(j) * w * 4], &px[static_cast<size_t>(j + 1) * w * 4],
                      static_cast<uint8_t*>(s->pixels) + j * s->pitch);
        SDL_UnlockSurface(s);
        const int result = SavePng(s, path);
        SDL_FreeSurface(s);
        return result == 0;
    }
};

// The creatures and the robot put together the way the game draws them, so a
// person can see that the parts and preset points line up.
TEST(PlayArt, WritesAssembledFiguresWhenAsked) {
    const char* dir = std::getenv("ZTP_WRITE_CONTACT");
    if (!dir || !*dir) GTEST_SKIP() << "ZTP_WRITE_CONTACT not set";
    Scene sc(1600, 440);
    // Positions in sprite units; the scene is drawn at 2x, so halve the size.
    // Robot: standing, shooting with glows, walking on its tracks.
    sc.Put(art::PlaySprite(121), 30, 40 + 18);
    sc.Put(art::PlaySprite(123), 30, 40);
    sc.Put(art::PlaySprite(124), 30, 40 - 12);
    sc.Put(art::PlaySprite(125), 30, 40 + 2);
    sc.Put(art::PlaySprite(121), 100, 40 + 18);
    sc.Put(art::PlaySprite(123), 100, 40);
    sc.Put(art::PlaySprite(130), 100, 40 - 12);
    sc.Put(art::PlaySprite(135), 100, 40 + 2);
    for (const float gy : {1.0f, 5.0f}) sc.Put(art::PlaySprite(8), 100 - 13.0f, 40 + gy);
    sc.Put(art::PlaySprite(133), 170, 40);
    sc.Put(art::PlaySprite(134), 170, 40 - 12);
    sc.Put(art::PlaySprite(127), 230, 40);
    sc.Put(art::PlaySprite(128), 230, 40 - 12);
    sc.Put(art::PlaySprite(129), 230, 40 + 2);
    // Blue guy with its pupil, red guy assembled, drip, Quorlet with tail.
    sc.Put(art::PlayFrame(1, 0), 290, 40);
    sc.Put(art::PlaySprite(7), 293, 40);
    for (int f : {2, 3, 4, 5, 0, 1}) sc.Put(art::PlayFrame(41, f), 350, 40);
    sc.Put(art::PlayFrame(20, 2), 410, 40);
    sc.Put(art::PlayFrame(31, 1), 470, 40);
    sc.Put(art::PlaySprite(60), 470, 40);
    sc.Put(art::PlaySprite(30), 530, 40);
    sc.Put(art::PlaySprite(14), 590, 40);
    sc.Put(art::PlaySprite(15), 590, 40);
    sc.Put(art::PlaySprite(151), 650, 40);
    sc.Put(art::PlaySprite(154), 650, 39);
    // Blue boss: body 36 lower, legs, pupils at the eye map's points.
    const float bx = 80, by = 150;
    sc.Put(art::PlayFrame(6, 0), bx, by + 36);
    sc.Put(art::PlayFrame(6, 5), bx, by);
    const float eyes[11][2] = {{-20.2f, -45.8f}, {45.9f, 17.4f},  {-46.7f, 14.2f}, {1.2f, -38.3f},
                               {-23.9f, -24.0f}, {-49.4f, -9.1f}, {-25.7f, 6.0f},  {25.6f, -22.1f},
                               {49.6f, -4.8f},   {24.5f, 8.2f},   {-0.3f, -8.1f}};
    for (int i = 0; i < 11; ++i)
        sc.Put(i == 4 ? art::PlayFrame(6, 1) : art::PlaySprite(7), bx + eyes[i][0] - 1 + 2, by + eyes[i][1] - 1);
    // Drip boss: body, the seven lobes, pupils at animation 28's points.
    const float dx = 240, dy = 140;
    sc.Put(art::PlayFrame(24, 0), dx, dy);
    const float dripEyes[7][2] = {{-2.3f, -61.8f}, {-45.9f, -42.6f}, {43.0f, -43.2f}, {50.2f, 4.6f},
                                  {-57.2f, 4.6f},  {-38.3f, 39.7f},  {32.8f, 42.7f}};
    for (int i = 0; i < 7; ++i) {
        sc.Put(art::PlayFrame(24, i + 3), dx, dy);
        sc.Put(art::PlaySprite(34), dx + dripEyes[i][0] + 2, dy + dripEyes[i][1]);
    }
    // Red boss, 18 lower: leg behind, body, front and middle legs, crest, eyes.
    const float rx = 420, ry = 150 + 18;
    sc.Put(art::PlayFrame(37, 4), rx - 40, ry);
    sc.Put(art::PlayFrame(37, 3), rx, ry);
    sc.Put(art::PlayFrame(37, 4), rx + 25, ry);
    sc.Put(art::PlayFrame(37, 4), rx, ry);
    sc.Put(art::PlayFrame(37, 5), rx, ry - 3);
    sc.Put(art::PlayFrame(37, 2), rx, ry - 3);
    sc.Put(art::PlayFrame(37, 0), rx, ry - 3);
    sc.Put(art::PlayFrame(37, 1), rx, ry - 3);
    sc.Put(art::PlayFrame(37, 7), rx + 80, ry);
    ASSERT_TRUE(sc.Save(std::string(dir) + "/play_assembled.png")) << IMG_GetError();
}

}  // namespace
