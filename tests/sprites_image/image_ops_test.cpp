// Image pixel operations, one table per family. The colour operations read a
// pixel's bytes as blue, green, red, alpha: a Color's red lands in the third
// byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "image_support.h"

namespace {

using Points = std::set<std::pair<int, int>>;

// The positions whose alpha byte is not 0.
Points Visible(Image& image) {
    // Positions are gathered by alpha alone. A pixel painted with alpha 0 does not show up here,
    // so the tests that paint with a transparent colour compare bytes instead.
    Points points;
    for (int y = 0; y < image.mHeight; ++y)
        for (int x = 0; x < image.mWidth; ++x)
            if (image.GetPixelPtr(x, y)->mA != 0) points.insert({x, y});
    return points;
}

// The null pixel is one global that accessors hand out for positions outside an image, and
// FillRect and SetNullPixelColor can change it. The tests share it, so they depend on it being 1,
// 1, 1, 0 when they begin.
class ImageOps : public ::testing::Test {
protected:
    // As a member the guard lives exactly as long as one test. Tests that change the null pixel
    // again and again hold a further guard inside their loop.
    NullPixelGuard guard;
};

// ---------------------------------------------------------------------------
// Copies and crop
// ---------------------------------------------------------------------------

TEST_F(ImageOps, RectangleCopiesClipToTheSource) {
    struct Case {
        int x, y, w, h;
        int width, height;  // of the copy
        int left, top;      // where its first pixel came from
    };
    // The rectangle is cut to the source before the copy gets its size. In the first row columns
    // -2 to 2 become 0 to 2, so 5 turns into 3 and the first pixel comes from 0, 0. In the row 3,
    // -4, 1, 20 the rows -4 to 15 become 0 to 9, which gives 10. A rectangle with nothing left, or
    // with a zero or negative side, gives 0 x 0: the row 0, 0, 0, 5 loses its height too.
    const Case cases[] = {
        {-2, -2, 5, 5, 3, 3, 0, 0},  {10, 0, 4, 4, 0, 0, 0, 0},        {2, 3, 4, 2, 4, 2, 2, 3},
        {8, 8, 5, 5, 2, 2, 8, 8},    {0, 0, 0, 5, 0, 0, 0, 0},         {0, 0, 10, 10, 10, 10, 0, 0},
        {3, -4, 1, 20, 1, 10, 3, 0}, {-100, -100, 50, 50, 0, 0, 0, 0}, {5, 5, -3, 2, 0, 0, 0, 0},
    };
    Image source;
    MakeNumbered(source, 10, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.w << "," << c.h);
        Image copy, other;
        source.CopyTo(copy, c.x, c.y, c.w, c.h);
        other.CopyFrom(source, c.x, c.y, c.w, c.h);
        // Pulling with CopyFrom and pushing with CopyTo must give the same picture, so both are
        // held against one row of the table. For an empty copy the loops below read no pixel.
        for (Image* image : {&copy, &other}) {
            EXPECT_EQ(image->mWidth, c.width);
            EXPECT_EQ(image->mHeight, c.height);
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    EXPECT_EQ(PixelOf(*image, x, y), PixelOf(source, c.left + x, c.top + y));
        }
    }
}

TEST_F(ImageOps, CropKeepsTheClippedRectangle) {
    struct Case {
        int x, y, w, h;
        int width, height, left, top;
    };
    // Crop clips as the rectangle copies do, but in place. In the row -5, 4, 7, 3 the columns -5
    // to 1 shrink to 0 and 1, so the width is 2 while the three rows from 4 on stay. A rectangle
    // that starts at 10, 10, just past the last pixel, leaves an image of 0 x 0.
    const Case cases[] = {
        {2, 2, 100, 100, 8, 8, 2, 2},
        {0, 0, 10, 10, 10, 10, 0, 0},
        {-5, 4, 7, 3, 2, 3, 0, 4},
        {10, 10, 5, 5, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.w << "," << c.h);
        // Crop changes its own image, so an equal numbered picture is made beside it to keep the
        // old pixels for the comparison.
        Image original, image;
        MakeNumbered(original, 10, 10);
        MakeNumbered(image, 10, 10);
        image.Crop(c.x, c.y, c.w, c.h);
        EXPECT_EQ(image.mWidth, c.width);
        EXPECT_EQ(image.mHeight, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) EXPECT_EQ(PixelOf(image, x, y), PixelOf(original, c.left + x, c.top + y));
    }
}

TEST_F(ImageOps, WholeCopies) {
    Image source, copy, target;
    MakeNumbered(source, 4, 3);
    copy.CopyFrom(source);
    source.CopyTo(target);
    for (Image* image : {&copy, &target}) {
        ASSERT_EQ(image->mWidth, 4);
        ASSERT_EQ(image->mHeight, 3);
        // The copy must own a buffer of its own; with a shared one, changing or cropping one image
        // would reach the other.
        EXPECT_NE(image->mPixels, source.mPixels);
        EXPECT_EQ(PixelOf(*image, 3, 2), PixelOf(source, 3, 2));
    }
    // Copying an image onto itself changes nothing; a copy of nothing is empty.
    copy.CopyFrom(copy);
    // A copy that dropped its old pixels before reading the source would lose them here, where
    // source and destination are the same image.
    EXPECT_EQ(PixelOf(copy, 1, 1), PixelOf(source, 1, 1));
    // Copying from an image without pixels must also release what the destination held: the 4 x 3
    // picture goes and both the pointer and the width are reset.
    Image empty;
    copy.CopyFrom(empty);
    EXPECT_EQ(copy.mPixels, nullptr);
    EXPECT_EQ(copy.mWidth, 0);
    // A rectangle copy of itself crops.
    source.CopyTo(source, 1, 1, 2, 2);
    EXPECT_EQ(source.mWidth, 2);
    // The source has just been cut down, so the old pixel at 1, 1 is looked up in target, which
    // still holds the whole 4 x 3 picture.
    EXPECT_EQ(PixelOf(source, 0, 0), PixelOf(target, 1, 1));
}

// ---------------------------------------------------------------------------
// Single pixels and the null pixel
// ---------------------------------------------------------------------------

TEST_F(ImageOps, TheNullPixelStartsAsOneOneOneZero) {
    EXPECT_EQ(gNullPixel.mR, 1);
    EXPECT_EQ(gNullPixel.mG, 1);
    EXPECT_EQ(gNullPixel.mB, 1);
    // Alpha 0 makes the null pixel look transparent to code that reads past an edge, which matters
    // to operations that look for transparent neighbours.
    EXPECT_EQ(gNullPixel.mA, 0);
}

TEST_F(ImageOps, AccessorsOutsideTheImageReachTheNullPixel) {
    Image image;
    MakeNumbered(image, 3, 2);
    // The accessors return addresses, so the test compares pointers and not values. This pins both
    // the object that is reached and the byte offset of each channel: blue 0, green 1, red 2,
    // alpha 3.
    const uint8_t* null = reinterpret_cast<const uint8_t*>(&gNullPixel);
    struct Case {
        int x, y;
    };
    // One step past each of the four sides of the 3 x 2 picture. The upper limits are exclusive,
    // so x 3 and y 2 are already outside.
    for (Case c : {Case{-1, 0}, Case{0, -1}, Case{3, 0}, Case{0, 2}}) {
        EXPECT_EQ(image.GetB(c.x, c.y), null);
        EXPECT_EQ(image.GetG(c.x, c.y), null + 1);
        EXPECT_EQ(image.GetR(c.x, c.y), null + 2);
        EXPECT_EQ(image.GetA(c.x, c.y), null + 3);
    }
    EXPECT_EQ(*image.GetR(-1, 0), 1);
    // Inside: the first to fourth byte of the pixel.
    EXPECT_EQ(*image.GetB(2, 1), 21);
    EXPECT_EQ(*image.GetG(2, 1), 12);
    EXPECT_EQ(*image.GetR(2, 1), 5);
    EXPECT_EQ(*image.GetA(2, 1), 255);
}

TEST_F(ImageOps, SetNullPixelColorHoldsEachChannel) {
    struct Case {
        Color c;
        Px bytes;
    };
    // Channels are held to 0 to 1, then multiplied by 255 and cut to a whole number: 0.5 gives
    // 127.5 and so 127, 2.0 gives 255, -1.0 gives 0 and 0.2 gives 51. Compare Clear, which lets
    // large values wrap.
    const Case cases[] = {
        {Color(1.0f, 0.0f, 0.5f, 1.0f), Px{127, 0, 255, 255}},
        {Color(2.0f, -1.0f, 0.2f, 0.0f), Px{51, 0, 255, 0}},
    };
    Image image;
    for (const Case& c : cases) {
        image.SetNullPixelColor(c.c);
        // Any position outside will do here, because PixelOf then reads the null pixel that was
        // just set.
        EXPECT_EQ(PixelOf(image, -5, -5), c.bytes);
    }
}

// ---------------------------------------------------------------------------
// Fills and SetPixel
// ---------------------------------------------------------------------------

TEST_F(ImageOps, ClearKeepsTheLowEightBits) {
    Image image;
    image.MakeBlank(2, 2);
    // Clear does not hold its values to 0 to 1: 2.0 x 255 is 510, and 510 - 256 leaves 254. Its
    // arguments also go into the bytes in the order given, so 1.0 lands in the first byte and 0.5
    // in the third, unlike a Color, whose red goes to the third.
    image.Clear(1.0f, 2.0f, 0.5f, 0.0f);
    EXPECT_EQ(PixelOf(image, 1, 1), (Px{255, 254, 127, 0}));
    EXPECT_EQ(PixelOf(image, 0, 0), (Px{255, 254, 127, 0}));
}

TEST_F(ImageOps, FillRectWritesWithoutBlending) {
    struct Case {
        const char* what;
        int x, y, w, h;
        // The positions inside the image that must hold the fill colour afterwards.
        Points filled;
        // Whether part of the rectangle fell outside. FillRect does not clip: such positions are
        // written through to the null pixel.
        bool nullWritten;
    };
    // In the first row columns -1 and 0 are filled: 0, 0 gets the colour and -1, 0 goes to the
    // null pixel. In the fifth, columns 3 to 7 are asked for and column 3 alone exists. An empty
    // rectangle writes nothing at all, so the null pixel keeps its value there.
    const Case cases[] = {
        {"one pixel in, one out", -1, 0, 2, 1, {{0, 0}}, true},
        {"inside", 1, 1, 2, 1, {{1, 1}, {2, 1}}, false},
        {"no width", 1, 1, 0, 5, {}, false},
        {"negative height", 1, 1, 2, -1, {}, false},
        {"past the right edge", 3, 2, 5, 1, {{3, 2}}, true},
        {"all outside", 10, 10, 2, 2, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the null pixel between rows. Otherwise the first row would leave it red and the
        // next one, which expects it unwritten, would fail.
        NullPixelGuard restore;
        Image image;
        image.MakeBlank(4, 3);
        // A half-visible pixel in the way of the second case. Blending would mix its 9s into the
        // result, while the test wants the plain fill colour.
        SetBytes(image, 1, 1, Px{9, 9, 9, 200});
        image.FillRect(c.x, c.y, c.w, c.h, Color(1.0f, 0.0f, 0.0f, 1.0f));
        for (const auto& [x, y] : c.filled) EXPECT_EQ(PixelOf(image, x, y), (Px{0, 0, 255, 255}));
        Points changed = Visible(image);
        // The marker is visible from the start whether or not it is filled, so it is taken out of
        // both sets. Where it belongs to the filled area, the byte comparison above has already
        // covered it.
        changed.erase({1, 1});
        Points expected = c.filled;
        expected.erase({1, 1});
        EXPECT_EQ(changed, expected);
        EXPECT_EQ(PixelOf(image, -1, -1) == (Px{0, 0, 255, 255}), c.nullWritten);
    }
}

TEST_F(ImageOps, SetPixelWritesOrBlends) {
    struct Case {
        const char* what;
        Px before;
        Color c;
        Px after;
    };
    // A blend weighs the colour by its alpha byte / 255 times its alpha again, cuts the sum to a
    // whole number, adds 1 and stops at 255. For the half colour the weight is 127 / 255 x 0.5,
    // about 0.249, so 255 gives 63, then 64, while channels at 0 become 1. With weight 0 the old
    // bytes still rise by 1, except the one at 255. The resulting alpha is the larger of the two.
    const Case cases[] = {
        {"opaque colour overwrites", Px{10, 20, 30, 200}, Color(1.0f, 0.5f, 0.0f, 1.0f), Px{0, 127, 255, 255}},
        {"transparent pixel takes the colour", Px{10, 20, 30, 0}, Color(0.2f, 0.4f, 0.6f, 0.1f), Px{153, 102, 51, 25}},
        {"transparent colour raises by one", Px{10, 20, 255, 200}, Color(1.0f, 1.0f, 1.0f, 0.0f), Px{11, 21, 255, 200}},
        // 0.99 x 252 is below 250: a blend with weight 252 / 255 x 0.99.
        {"alpha 0.99 blends", Px{10, 20, 30, 200}, Color(1.0f, 1.0f, 1.0f, 0.99f), Px{250, 250, 251, 252}},
        {"half colour on a dim pixel", Px{0, 0, 0, 255}, Color(0.0f, 0.0f, 1.0f, 0.5f), Px{64, 1, 1, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        image.MakeBlank(2, 2);
        SetBytes(image, 1, 0, c.before);
        image.SetPixel(1, 0, c.c);
        EXPECT_EQ(PixelOf(image, 1, 0), c.after);
    }
    // Outside the image nothing is written, not even the null pixel.
    Image image;
    image.MakeBlank(2, 2);
    // The colour is opaque, so a write that slipped through to the null pixel would change its
    // alpha from 0 to 255 and be seen below.
    image.SetPixel(-1, 0, Color(0.0f, 0.0f, 0.0f, 1.0f));
    image.SetPixel(2, 0, Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(PixelOf(image, -1, 0), (Px{1, 1, 1, 0}));
    EXPECT_TRUE(Visible(image).empty());
}

// ---------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------

TEST_F(ImageOps, BresenhamWalksBreakTiesDifferently) {
    struct Case {
        int x1, y1, x2, y2;
        Points points;
    };
    // For 0, 0 to 4, 2 the starting error is 2 x 2 - 4 = 0. Walking by columns, 0 already steps,
    // so y rises at x 1 and again at x 3. For 0, 0 to 2, 4 the error is also 0, but walking by
    // rows waits for more than 0, so x rises at y 2 and y 4. Swapping the ends gives the same
    // points, so the walk cannot simply start at the first end: from 4, 2 the tie would fall to 3,
    // 1.
    const Case cases[] = {
        // by columns: steps on an error of 0
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
        {0, 2, 4, 0, {{0, 2}, {1, 1}, {2, 1}, {3, 0}, {4, 0}}},
        // by rows: steps only on an error above 0
        {0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {2, 4, 0, 0, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {0, 0, 1, 2, {{0, 0}, {0, 1}, {1, 2}}},
        {3, 0, 3, 3, {{3, 0}, {3, 1}, {3, 2}, {3, 3}}},
        // straight, single and clipped
        {1, 1, 5, 1, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
        {3, 3, 3, 3, {{3, 3}}},
        {-2, 0, 2, 0, {{0, 0}, {1, 0}, {2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        NullPixelGuard restore;
        Image image;
        image.MakeBlank(8, 8);
        image.BresenhamLine(c.x1, c.y1, c.x2, c.y2, Color(1.0f, 1.0f, 1.0f, 1.0f));
        EXPECT_EQ(Visible(image), c.points);
        // The last row passes through columns -2 and -1. Unlike FillRect, a line skips such
        // positions and leaves the null pixel as it was.
        EXPECT_EQ(PixelOf(image, -1, 0), (Px{1, 1, 1, 0}));
    }
}

// ---------------------------------------------------------------------------
// Flood fill
// ---------------------------------------------------------------------------

TEST_F(ImageOps, FloodFillStaysInsideItsRegion) {
    // A 6 x 4 picture with a wall in column 3: the left part touches the edge.
    auto make = [](Image& image) {
        image.MakeBlank(6, 4);
        // The wall runs through all four rows, so no path joins the two sides. Its alpha of 255 is
        // what stops the fill, which spreads over pixels of alpha 0.
        for (int y = 0; y < 4; ++y) SetBytes(image, 3, y, Px{5, 5, 5, 255});
    };
    Points left, right;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 3; ++x) left.insert({x, y});
        for (int x = 4; x < 6; ++x) right.insert({x, y});
    }
    // The wall is visible before the fill, so it belongs to each expected set. A start on the wall
    // or outside the picture must add nothing to it.
    Points wall;
    for (int y = 0; y < 4; ++y) wall.insert({3, y});
    struct Case {
        const char* what;
        int x, y;
        Points visible;
    };
    Points leftAndWall = left, rightAndWall = right;
    leftAndWall.insert(wall.begin(), wall.end());
    rightAndWall.insert(wall.begin(), wall.end());
    const Case cases[] = {
        {"from the left", 0, 0, leftAndWall},
        {"from the right", 5, 3, rightAndWall},
        {"on the wall", 3, 1, wall},
        {"outside", -1, 0, wall},
        {"below", 0, 4, wall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NullPixelGuard restore;
        Image image;
        make(image);
        image.FloodFill(c.x, c.y, Color(0.0f, 1.0f, 0.0f, 1.0f));
        EXPECT_EQ(Visible(image), c.visible);
        // Only the two cases that fill something have more visible pixels than the wall, and there
        // the starting pixel itself must have the colour.
        if (c.visible.size() > wall.size()) {
            EXPECT_EQ(PixelOf(image, c.x, c.y), (Px{0, 255, 0, 255}));
        }
        EXPECT_EQ(PixelOf(image, 3, 0), (Px{5, 5, 5, 255}));
        // The regions touch the edges of the picture, and the null pixel has alpha 0 like a pixel
        // to be filled. A fill that took it for a neighbour would colour it.
        EXPECT_EQ(PixelOf(image, -1, 0), (Px{1, 1, 1, 0}));
    }
}

// The fill colour leaves alpha at 0, so a filled pixel still looks unfilled. A fill that knew its
// visited pixels by alpha alone would go round forever; this test has to come to an end as well as
// give the right bytes.
TEST_F(ImageOps, FloodFillWithATransparentColourEnds) {
    Image image;
    image.MakeBlank(5, 3);
    // Alpha 9 is enough for a wall: a pixel need not be opaque to stop the fill.
    SetBytes(image, 2, 0, Px{1, 1, 1, 9});
    SetBytes(image, 2, 1, Px{1, 1, 1, 9});
    SetBytes(image, 2, 2, Px{1, 1, 1, 9});
    image.FloodFill(0, 0, Color(0.0f, 0.2f, 1.0f, 0.0f));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 2; ++x) EXPECT_EQ(PixelOf(image, x, y), (Px{255, 51, 0, 0}));
        // The region behind the wall keeps the zero bytes of MakeBlank, so the fill did not leak
        // although its colour is invisible.
        for (int x = 3; x < 5; ++x) EXPECT_EQ(PixelOf(image, x, y), (Px{0, 0, 0, 0}));
    }
}

TEST_F(ImageOps, FloodFillOfALargeRegionNeedsNoDeepStack) {
    // A winding region of a million pixels would overflow a recursive fill.
    Image image;
    image.MakeBlank(2000, 1000);
    // Odd columns are walls with one gap each, at the bottom for x 1, 5, 9 and at the top for x 3,
    // 7, 11. The even columns form one corridor that runs down, up and down again, 1000 columns of
    // 1000 pixels joined by the gaps.
    for (int x = 1; x < 2000; x += 2)
        for (int y = 0; y < 1000; ++y)
            if ((x / 2) % 2 == 0 ? y != 999 : y != 0) SetBytes(image, x, y, Px{0, 0, 0, 255});
    image.FloodFill(0, 0, Color(1.0f, 1.0f, 1.0f, 1.0f));
    // Column 1998 is the last corridor. The fill reaches it after passing the gaps of 999 walls,
    // so a fill that gave up early would leave it transparent.
    EXPECT_EQ(image.GetPixelPtr(1998, 500)->mA, 255);
    EXPECT_EQ(PixelOf(image, 1998, 500), (Px{255, 255, 255, 255}));
    EXPECT_EQ(PixelOf(image, 1, 500), (Px{0, 0, 0, 255}));
}

// ---------------------------------------------------------------------------
// Stamping
// ---------------------------------------------------------------------------

TEST_F(ImageOps, StampingOnePixel) {
    // Stamping with plain white must give the source colours unchanged; the rows that pass another
    // colour exercise the tint.
    const Color white(1.0f, 1.0f, 1.0f, 1.0f);
    struct Case {
        const char* what;
        Px source, target;
        Color tint;
        Px after;
    };
    // Source alpha below 3 is skipped. A blend weighs by source alpha / 255, cuts and adds 1: for
    // 200 at alpha 100 onto 0 that is 78 + 1 = 79. A tint multiplies the bytes, and a product
    // above 255 wraps: 200 x 2 = 400 becomes 144. In the tinted blend the weight is exactly 0.5,
    // so 200 gives 100 + 1; with the alpha first cut to 127 it would give 100.
    const Case cases[] = {
        {"alpha 2 changes nothing", Px{9, 9, 9, 2}, Px{50, 60, 70, 200}, white, Px{50, 60, 70, 200}},
        {"alpha 3 onto alpha 0 copies", Px{9, 8, 7, 3}, Px{50, 60, 70, 0}, white, Px{9, 8, 7, 3}},
        {"opaque replaces", Px{9, 8, 7, 255}, Px{50, 60, 70, 100}, white, Px{9, 8, 7, 255}},
        {"half over opaque", Px{100, 0, 200, 128}, Px{100, 0, 0, 255}, white, Px{101, 1, 101, 255}},
        {"alpha takes the larger", Px{200, 200, 200, 100}, Px{0, 0, 0, 50}, white, Px{79, 79, 79, 100}},
        {"tinted alpha 2 changes nothing", Px{9, 9, 9, 2}, Px{50, 60, 70, 0}, Color(0.5f, 0.5f, 0.5f, 1.0f),
         Px{50, 60, 70, 0}},
        // t: blue, green, red, alpha of the tint for the first to fourth byte
        {"tinted opaque multiplies", Px{200, 100, 50, 255}, Px{1, 1, 1, 255}, Color(1.0f, 0.5f, 0.25f, 1.0f),
         Px{50, 50, 50, 255}},
        {"tint above 1 keeps the low bits", Px{200, 100, 50, 255}, Px{1, 1, 1, 255}, Color(1.0f, 1.0f, 2.0f, 1.0f),
         Px{144, 100, 50, 255}},
        {"tinted onto transparent", Px{200, 100, 50, 100}, Px{1, 1, 1, 0}, Color(1.0f, 1.0f, 1.0f, 0.5f),
         Px{200, 100, 50, 50}},
        {"tinted blend", Px{200, 100, 50, 255}, Px{0, 0, 0, 255}, Color(1.0f, 1.0f, 1.0f, 0.5f), Px{101, 51, 26, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both images are a single pixel, so placing and clipping play no part and each row tests
        // the arithmetic alone.
        Image source, target;
        source.MakeBlank(1, 1);
        target.MakeBlank(1, 1);
        SetBytes(source, 0, 0, c.source);
        SetBytes(target, 0, 0, c.target);
        target.StampImage(source, 0, 0, KespRect(0.0f, 0.0f, 1.0f, 1.0f), c.tint);
        EXPECT_EQ(PixelOf(target, 0, 0), c.after);
    }
}

TEST_F(ImageOps, StampingPlacesAndClipsTheArea) {
    struct Case {
        const char* what;
        int x, y;
        // In source pixels. Its top left corner, even when that lies outside the source, is what
        // lands on x, y.
        KespRect area;
        std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> moved;  // target <- source
    };
    // With the area 2, -1, 5, 5 at 0, 0 the missing source row -1 would land on target row 0, so
    // source row 0 lands on row 1. Fractions are cut off, so 0.9, 0, 1.9, 1.5 becomes 0, 0, 1, 1.
    // The early test uses x plus the whole source width: -3 + 3 = 0 stamps nothing, and so does -4
    // + 3, although column 2 would land on 0. With -2 + 3 = 1 the stamp goes ahead.
    const Case cases[] = {
        {"whole at 1, 1",
         1,
         1,
         KespRect(0.0f, 0.0f, 3.0f, 2.0f),
         {{{1, 1}, {0, 0}}, {{2, 1}, {1, 0}}, {{3, 1}, {2, 0}}, {{1, 2}, {0, 1}}, {{2, 2}, {1, 1}}, {{3, 2}, {2, 1}}}},
        {"part of it", 0, 0, KespRect(1.0f, 1.0f, 2.0f, 1.0f), {{{0, 0}, {1, 1}}, {{1, 0}, {2, 1}}}},
        {"hanging off the top left", -2, -1, KespRect(0.0f, 0.0f, 3.0f, 2.0f), {{{0, 0}, {2, 1}}}},
        {"off the bottom right", 3, 2, KespRect(0.0f, 0.0f, 3.0f, 2.0f), {{{3, 2}, {0, 0}}}},
        {"an area beyond the source", 0, 0, KespRect(2.0f, -1.0f, 5.0f, 5.0f), {{{0, 1}, {2, 0}}, {{0, 2}, {2, 1}}}},
        {"area truncated", 0, 0, KespRect(0.9f, 0.0f, 1.9f, 1.5f), {{{0, 0}, {0, 0}}}},
        {"no height", 0, 0, KespRect(0.0f, 0.0f, 3.0f, 0.0f), {}},
        {"past the right", 4, 0, KespRect(0.0f, 0.0f, 3.0f, 2.0f), {}},
        {"source wholly left of the target", -3, 0, KespRect(0.0f, 0.0f, 9.0f, 9.0f), {}},
        // The area alone would reach column 0; the whole source is tested.
        {"whole source left, area reaching in", -4, 0, KespRect(-2.0f, 0.0f, 9.0f, 9.0f), {}},
        {"source just reaching column 0",
         -2,
         0,
         KespRect(-1.0f, 0.0f, 9.0f, 1.0f),
         {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}}},
    };
    Image source;
    MakeNumbered(source, 3, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image target;
        target.MakeBlank(4, 3);
        target.StampImage(source, c.x, c.y, c.area, Color(1.0f, 1.0f, 1.0f, 1.0f));
        Points expected;
        for (const auto& [to, from] : c.moved) {
            expected.insert(to);
            EXPECT_EQ(PixelOf(target, to.first, to.second), PixelOf(source, from.first, from.second));
        }
        // The target starts transparent and the numbered pixels are opaque, so the visible
        // positions are exactly the stamped ones. This catches stray writes that the pixel
        // comparison above does not look at.
        EXPECT_EQ(Visible(target), expected);
    }
}

// ---------------------------------------------------------------------------
// Borders
// ---------------------------------------------------------------------------

TEST_F(ImageOps, AddBorderFramesOrTrims) {
    struct Case {
        int w, h, n;
        int width, height;
    };
    // Each side changes by 2 x n: 4 x 3 with n 2 gives 8 x 7, and with n -1 gives 2 x 1. With n -2
    // the height would be -1, and then both sides become 0. An empty image with n 3 still gets its
    // frame, a blank 6 x 6.
    const Case cases[] = {{4, 3, 2, 8, 7}, {4, 3, 0, 4, 3},  {4, 3, -1, 2, 1},
                          {0, 0, 3, 6, 6}, {4, 3, -2, 0, 0}, {4, 3, -5, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " n " << c.n);
        Image original, image;
        MakeNumbered(original, c.w, c.h);
        if (c.w > 1) SetBytes(original, 1, 0, Px{7, 7, 7, 2});  // too faint: cleared
        MakeNumbered(image, c.w, c.h);
        if (c.w > 1) SetBytes(image, 1, 0, Px{7, 7, 7, 2});
        image.AddBorder(c.n);
        ASSERT_EQ(image.mWidth, c.width);
        ASSERT_EQ(image.mHeight, c.height);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // Goes from the new picture back to the old one. With n 2 the pixel 2, 2 came from
                // 0, 0; with n -1 the pixel 0, 0 came from 1, 1.
                const int ox = x - c.n, oy = y - c.n;
                const bool inside = ox >= 0 && oy >= 0 && ox < c.w && oy < c.h;
                Px expected = inside ? PixelOf(original, ox, oy) : Px{0, 0, 0, 0};
                // The old picture arrives under the same rule as a stamp, where alpha below 3 is
                // not drawn. This holds for n 0 too: the size stays, yet the faint pixel is lost.
                if (expected.b3 < 3) expected = Px{0, 0, 0, 0};
                EXPECT_EQ(PixelOf(image, x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST_F(ImageOps, MakeTilingBorderRepeatsTheEdge) {
    Image image;
    MakeNumbered(image, 2, 2);
    Image original;
    original.CopyFrom(image);
    image.MakeTilingBorder();
    ASSERT_EQ(image.mWidth, 4);
    ASSERT_EQ(image.mHeight, 4);
    // Shifting by 1 and clamping gives the nearest old pixel: column 0 takes old column 0 and
    // column 3 takes old column 1. The corners of the frame therefore repeat the corners of the
    // picture.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(PixelOf(image, x, y), PixelOf(original, std::clamp(x - 1, 0, 1), std::clamp(y - 1, 0, 1)))
                << x << "," << y;
}

TEST_F(ImageOps, MakeTileSafeCopiesTheRingOutward) {
    struct Case {
        KespRect area;
        int left, top, right, bottom;  // the ring, inclusive
    };
    // The ring lies one pixel outside the area: 4, 4, 4, 4 covers columns 4 to 7, so the ring is 3
    // to 8. At the picture's edge there is no column -1, so the second ring starts at 0, on the
    // area's own first column, and copies from column 1. In the third row the area is one column
    // wide, and both sides of the ring take column 2.
    const Case cases[] = {
        {KespRect(4.0f, 4.0f, 4.0f, 4.0f), 3, 3, 8, 8},
        {KespRect(0.0f, 0.0f, 4.0f, 4.0f), 0, 0, 4, 4},
        {KespRect(2.0f, 3.0f, 1.0f, 2.0f), 1, 2, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area.ToString());
        NullPixelGuard restore;
        Image original, image;
        MakeNumbered(original, 12, 12);
        MakeNumbered(image, 12, 12);
        image.MakeTileSafe(c.area);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 12; ++x) {
                // True for the frame alone, not for what it encloses. Pixels within the ring and
                // beyond it must stay as they were.
                const bool ring = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom &&
                                  (x == c.left || x == c.right || y == c.top || y == c.bottom);
                // A ring pixel takes the nearest pixel just inside it.
                const int sx = ring ? std::clamp(x, c.left + 1, c.right - 1) : x;
                const int sy = ring ? std::clamp(y, c.top + 1, c.bottom - 1) : y;
                EXPECT_EQ(PixelOf(image, x, y), PixelOf(original, sx, sy)) << x << "," << y;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Rotation, mirroring, power-of-two sides
// ---------------------------------------------------------------------------

TEST_F(ImageOps, RotateAndFlipMovePixels) {
    Image original;
    MakeNumbered(original, 3, 2);
    struct Case {
        const char* what;
        // A member function pointer lets the three operations share one loop; they take no
        // arguments and work in place.
        void (Image::*op)();
        int width, height;
        // where old (x, y) lands
        std::pair<int, int> (*to)(int x, int y);
    };
    // The formulas are written for the 3 x 2 picture: 1 - y is old height - 1 - y and 2 - x is
    // width - 1 - x. Turning clockwise makes the old top row the right column, so 2, 0 lands on 1,
    // 2.
    const Case cases[] = {
        {"RotateCW", &Image::RotateCW, 2, 3, [](int x, int y) { return std::make_pair(1 - y, x); }},
        {"FlipH", &Image::FlipH, 3, 2, [](int x, int y) { return std::make_pair(2 - x, y); }},
        {"FlipV", &Image::FlipV, 3, 2, [](int x, int y) { return std::make_pair(x, 1 - y); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        image.CopyFrom(original);
        (image.*c.op)();
        ASSERT_EQ(image.mWidth, c.width);
        ASSERT_EQ(image.mHeight, c.height);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const auto [tx, ty] = c.to(x, y);
                EXPECT_EQ(PixelOf(image, tx, ty), PixelOf(original, x, y)) << x << "," << y;
            }
    }
    Image rotated;
    rotated.CopyFrom(original);
    rotated.RotateCW();
    EXPECT_EQ(PixelOf(rotated, 1, 0), PixelOf(original, 0, 0));
    EXPECT_EQ(PixelOf(rotated, 0, 2), PixelOf(original, 2, 1));
    // Without any pixel the sides must still change places, so 0 x 5 becomes 5 x 0.
    Image flat;
    flat.MakeBlank(0, 5);
    flat.RotateCW();
    EXPECT_EQ(flat.mWidth, 5);
    EXPECT_EQ(flat.mHeight, 0);
}

TEST_F(ImageOps, MakePow2GrowsToPowersOfTwo) {
    struct Case {
        int w, h, width, height;
    };
    // Each side grows on its own to the next power of two: 100 to 128, 17 to 32. Sides that are
    // one already, such as 64 and 1, stay, and a side of 0 becomes 1.
    const Case cases[] = {{100, 64, 128, 64}, {0, 5, 1, 8}, {1, 1, 1, 1}, {3, 17, 4, 32}, {64, 64, 64, 64}};
    // The added area is expected to be zero bytes with either value of the flag, so both passes
    // use the same table.
    for (bool clear : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " clear " << clear);
            Image original, image;
            MakeNumbered(original, c.w, c.h);
            MakeNumbered(image, c.w, c.h);
            image.MakePow2(clear);
            ASSERT_EQ(image.mWidth, c.width);
            ASSERT_EQ(image.mHeight, c.height);
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    EXPECT_EQ(PixelOf(image, x, y), x < c.w && y < c.h ? PixelOf(original, x, y) : (Px{0, 0, 0, 0}));
        }
    }
}

// ---------------------------------------------------------------------------
// Per-pixel filters
// ---------------------------------------------------------------------------

TEST_F(ImageOps, PerPixelFilters) {
    struct Case {
        const char* what;
        void (*op)(Image&);
        Px before, after;
    };
    // Premultiplying cuts the fraction off: 7 x 128 / 255 is 3.5 and becomes 3. EraseColor
    // compares colour without alpha, since a pixel of alpha 200 matches a colour of alpha 1.0, and
    // sets just the alpha to 0. The last row has the same values with the first and third bytes
    // exchanged, so it would match if red and blue were mixed up.
    const Case cases[] = {
        {"premultiply", [](Image& i) { i.PremultiplyAlpha(); }, Px{200, 100, 7, 128}, Px{100, 50, 3, 128}},
        {"premultiply transparent", [](Image& i) { i.PremultiplyAlpha(); }, Px{200, 100, 7, 0}, Px{0, 0, 0, 0}},
        {"swap", [](Image& i) { i.SwapRB(); }, Px{1, 2, 3, 4}, Px{3, 2, 1, 4}},
        {"erase matching", [](Image& i) { i.EraseColor(Color(1.0f, 0.5f, 0.0f, 1.0f)); }, Px{0, 127, 255, 200},
         Px{0, 127, 255, 0}},
        {"erase other", [](Image& i) { i.EraseColor(Color(1.0f, 0.5f, 0.0f, 1.0f)); }, Px{255, 127, 0, 200},
         Px{255, 127, 0, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        image.MakeBlank(2, 1);
        SetBytes(image, 1, 0, c.before);
        c.op(image);
        EXPECT_EQ(PixelOf(image, 1, 0), c.after);
    }
}

TEST_F(ImageOps, ImageToAlphaTakesTheThirdByte) {
    Image source;
    source.MakeBlank(2, 2);
    // The third byte differs from pixel to pixel and includes one 0, the value on which the flag
    // of the whole-image version depends.
    SetBytes(source, 0, 0, Px{1, 2, 0, 4});
    SetBytes(source, 1, 0, Px{1, 2, 90, 4});
    SetBytes(source, 0, 1, Px{1, 2, 91, 4});
    SetBytes(source, 1, 1, Px{1, 2, 92, 4});
    auto target = [](Image& image) {
        image.MakeBlank(2, 2);
        Fill(image, Px{10, 20, 30, 255});
    };
    Image whole;
    target(whole);
    whole.ImageToAlpha(source, false);
    EXPECT_EQ(PixelOf(whole, 0, 0), (Px{10, 20, 30, 0}));
    EXPECT_EQ(PixelOf(whole, 1, 1), (Px{10, 20, 30, 92}));
    Image cleared;
    target(cleared);
    cleared.ImageToAlpha(source, true);
    // With the flag set, a source byte of 0 clears the whole pixel and not just its alpha. Pixels
    // with another value are treated as before.
    EXPECT_EQ(PixelOf(cleared, 0, 0), (Px{0, 0, 0, 0}));
    EXPECT_EQ(PixelOf(cleared, 1, 0), (Px{10, 20, 30, 90}));

    // Other sizes change nothing.
    Image small, other;
    small.MakeBlank(1, 2);
    target(other);
    other.ImageToAlpha(small, true);
    // The rectangle fits both images, yet the differing sizes alone make the call do nothing.
    other.ImageToAlpha(small, KespRect(0.0f, 0.0f, 1.0f, 1.0f), false);
    EXPECT_EQ(PixelOf(other, 0, 0), (Px{10, 20, 30, 255}));

    struct Case {
        KespRect area;
        bool flag;
        Points taken;
    };
    // With the flag set, the version that takes an area changes nothing, even for the full
    // picture. An area reaching past the edges is cut to the picture: -1, 1, 9, 9 leaves the
    // second row.
    const Case cases[] = {
        {KespRect(1.0f, 0.0f, 1.0f, 2.0f), false, {{1, 0}, {1, 1}}},
        {KespRect(0.5f, 0.5f, 0.6f, 0.6f), false, {{0, 0}}},  // rows from 0 while below 0.6
        {KespRect(0.0f, 0.0f, 2.0f, 2.0f), true, {}},
        {KespRect(-1.0f, 1.0f, 9.0f, 9.0f), false, {{0, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area.ToString());
        Image image;
        target(image);
        image.ImageToAlpha(source, c.area, c.flag);
        // Pixels outside the expected set must keep the alpha of 255 they were filled with.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(PixelOf(image, x, y).b3, c.taken.count({x, y}) ? PixelOf(source, x, y).b2 : 255);
    }
}

// ---------------------------------------------------------------------------
// Bounds and blank tests
// ---------------------------------------------------------------------------

TEST_F(ImageOps, BoundsOfTheVisiblePixels) {
    struct Case {
        const char* what;
        Points visible;
        KespRect bounds;
    };
    // Sides count both end pixels: columns 2 to 4 give 4 - 2 + 1 = 3. A picture with nothing
    // visible reports 0, 0, 1, 1, the same as one with a single pixel at the top left, so callers
    // cannot tell these apart by the bounds.
    const Case cases[] = {
        {"none", {}, KespRect(0.0f, 0.0f, 1.0f, 1.0f)},
        {"only the top left", {{0, 0}}, KespRect(0.0f, 0.0f, 1.0f, 1.0f)},
        {"two corners", {{2, 1}, {4, 3}}, KespRect(2.0f, 1.0f, 3.0f, 3.0f)},
        {"one at the far corner", {{5, 4}}, KespRect(5.0f, 4.0f, 1.0f, 1.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        image.MakeBlank(6, 5);
        Fill(image, Px{255, 0, 0, 0});
        // These pixels differ from the background both in alpha, where 1 is enough to count, and
        // in colour, so the two bounds functions can share one table.
        for (const auto& [x, y] : c.visible) SetBytes(image, x, y, Px{10, 20, 30, 1});
        const KespRect bounds = image.GetBounds();
        EXPECT_EQ(bounds.x, c.bounds.x);
        EXPECT_EQ(bounds.y, c.bounds.y);
        EXPECT_EQ(bounds.w, c.bounds.w);
        EXPECT_EQ(bounds.h, c.bounds.h);
        // The same pixels differ from blue (the first byte 255), alpha ignored.
        const KespRect byColour = image.GetBoundsFromColor(Color(0.0f, 0.0f, 1.0f, 0.0f));
        EXPECT_EQ(byColour.x, c.bounds.x);
        EXPECT_EQ(byColour.w, c.bounds.w);
        EXPECT_EQ(byColour.h, c.bounds.h);
    }
}

TEST_F(ImageOps, BlankTests) {
    Image image;
    image.MakeBlank(4, 4);
    Fill(image, Px{255, 255, 255, 127});
    // The limit is cut to a byte and still counts as blank: 0.5 x 255 gives 127, so alpha 127
    // passes and 128 does not.
    EXPECT_TRUE(image.IsBlank(0.5f));
    SetBytes(image, 3, 2, Px{0, 0, 0, 128});
    EXPECT_FALSE(image.IsBlank(0.5f));
    EXPECT_TRUE(image.IsBlank(0.51f));  // 130
    struct Case {
        KespRect area;
        bool blank;
    };
    // The pixel at 3, 2 is the one above the limit. The end of an area is cut after adding: 2.5 +
    // 1.6 = 4.1 gives 4, so columns 2 and 3 are looked at and the pixel is found, while 2.5 + 1.0
    // = 3.5 stops before column 3. An empty area is blank.
    const Case cases[] = {
        {KespRect(0.0f, 0.0f, 3.0f, 4.0f), true},      {KespRect(3.0f, 2.0f, 1.0f, 1.0f), false},
        {KespRect(2.5f, 1.5f, 1.0f, 1.0f), true},  // columns 2 to 2, rows 1 to 1
        {KespRect(2.5f, 1.5f, 1.6f, 1.6f), false},     {KespRect(1.0f, 1.0f, 0.0f, 0.0f), true},
        {KespRect(-5.0f, -5.0f, 50.0f, 50.0f), false},
    };
    for (const Case& c : cases) EXPECT_EQ(image.IsBlank(c.area, 0.5f), c.blank) << c.area.ToString();
    // An image without pixels has nothing above the limit, so it is blank even at 0, with or
    // without an area.
    Image none;
    EXPECT_TRUE(none.IsBlank(0.0f));
    EXPECT_TRUE(none.IsBlank(KespRect(0.0f, 0.0f, 5.0f, 5.0f), 0.0f));
}

}  // namespace

namespace {

// A picture of no area may still be very tall: walks over it do nothing at once.
TEST_F(ImageOps, APictureOfNoAreaButGreatHeightIsWalkedAtOnce) {
    Image tall;
    // With width 0, a loop over the rows would still count through about a thousand million of
    // them, doing nothing in each. The calls below must leave before that.
    tall.MakeBlank(0, 1 << 30);
    // The image has a buffer although it has no pixels, so a test for a null pointer alone does
    // not catch this case.
    ASSERT_NE(tall.mPixels, nullptr);
    Image target;
    MakeNumbered(target, 2, 2);
    Image original;
    original.CopyFrom(target);
    tall.FlipH();
    tall.FlipV();
    tall.FillRect(0, 0, 5, 1 << 30, Color(0.0f, 0.0f, 0.0f, 1.0f));
    // The image is passed to itself so that the sizes agree and the call gets past its size check
    // to the walk over the rows.
    tall.ImageToAlpha(tall, KespRect(0.0f, 0.0f, 1.0f, 1.0e9f), false);
    target.StampImage(tall, 0, 0, KespRect(0.0f, 0.0f, 2.0f, 1.0e9f), Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(tall.IsBlank(0.0f));
    EXPECT_TRUE(tall.IsBlank(KespRect(0.0f, 0.0f, 1.0e9f, 1.0e9f), 0.0f));
    // No visible pixel, so the width is the 1 reported for an empty result.
    EXPECT_EQ(tall.GetBounds().w, 1.0f);
    EXPECT_EQ(tall.mWidth, 0);
    EXPECT_EQ(tall.mHeight, 1 << 30);
    // Stamping from a source without columns must leave the target as it was.
    EXPECT_EQ(PixelOf(target, 1, 1), PixelOf(original, 1, 1));
}

}  // namespace
