// The preview's arithmetic without a display: the downscale, the crop to the
// asked aspect ratio, the size and tick texts, the cull check's tolerance,
// and the tick watcher against a World whose tick counter the test advances.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/sprites/kesp_image.h"
#include "game/app/preview.h"
#include "game/world/world.h"

namespace {

// Feeds small literal inputs to the preview's helpers and compares exact results, so a changed
// rounding rule or boundary shows at once. The image tests paint pixels with Fill, let ScaleDown
// change the image in place and read the same object back. The text tests run tables of strings
// through the parsers, including refused and overflowing ones. The last test calls a tick watcher
// by hand and counts its captures through a subclass; it works on the global gWorld, which it
// saves first and puts back at the end.
TEST(PreviewFormat, AVersionOneChunkFileIsTheOldFormat) {
    struct Case {
        // The rows pass an explicit length because a string built from the bare literal would end
        // at its first zero byte.
        std::string bytes;
        bool old;
    } cases[] = {
        {std::string("\x01\x00\x00\x00", 4), true},
        {std::string("\x01\x00\x00\x00\x10\x00\x00\x00", 8), true},
        {std::string("\x10\x00\x00\x00\x10\x00\x00\x00", 8), false},
        {std::string("\x01\x00\x00", 3), false},
        {std::string("QVXL\x00\x08\x01", 7), false},
        {std::string(""), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOldFormatLevel(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.old)
            << c.bytes.size();
}

void Fill(Image& image, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    ImagePixel* p = image.GetPixelPtr(x, y);
    p->mR = r;
    p->mG = g;
    p->mB = b;
    p->mA = a;
}

TEST(PreviewScale, ThreeRedsToTwoWeighsTheSharedPixelHalf) {
    Image image(3, 1);
    Fill(image, 0, 0, 0, 10, 20, 255);
    Fill(image, 1, 0, 0, 10, 20, 255);
    Fill(image, 2, 0, 255, 10, 20, 255);
    // Each new pixel covers 1.5 old ones. The right one takes half of the middle pixel and all of
    // the last: (0 * 0.5 + 255 * 1) / 1.5 = 170.
    ScaleDown(image, 2, 1);
    ASSERT_EQ(image.mWidth, 2);
    ASSERT_EQ(image.mHeight, 1);
    EXPECT_EQ(image.GetPixelPtr(0, 0)->mR, 0);
    EXPECT_EQ(image.GetPixelPtr(1, 0)->mR, 170);  // trunc(255 / 1.5 + 0.5)
    // Channels that are equal in all three sources must come out unchanged, which fails if the
    // weights don't add up to one.
    for (int x = 0; x < 2; ++x) {
        EXPECT_EQ(image.GetPixelPtr(x, 0)->mG, 10);
        EXPECT_EQ(image.GetPixelPtr(x, 0)->mB, 20);
        EXPECT_EQ(image.GetPixelPtr(x, 0)->mA, 255);
    }
}

TEST(PreviewScale, HalvingAveragesEachTwoByTwoBlockWithStraightAlpha) {
    Image image(4, 2);
    const uint8_t reds[8] = {0, 1, 100, 200, 0, 2, 50, 0};
    // Index i runs row by row, so the left block is made of entries 0, 1, 4 and 5 and the right
    // one of 2, 3, 6 and 7.
    for (int i = 0; i < 8; ++i) Fill(image, i % 4, i / 4, reds[i], 0, 0, static_cast<uint8_t>(i * 30));
    ScaleDown(image, 2, 1);
    // (0 + 1 + 0 + 2) / 4 = 0.75 rounds to 1; (100 + 200 + 50 + 0) / 4 = 87.5 to 88.
    EXPECT_EQ(image.GetPixelPtr(0, 0)->mR, 1);
    // This block tells straight averaging from averaging weighted by alpha: with the alphas 60,
    // 90, 180 and 210 as weights the red would be 33000 / 540, about 61, instead of 88.
    EXPECT_EQ(image.GetPixelPtr(1, 0)->mR, 88);
    // Alpha averages like a colour: (0 + 30 + 120 + 150) / 4 = 75.
    EXPECT_EQ(image.GetPixelPtr(0, 0)->mA, 75);
}

TEST(PreviewScale, SameSizeKeepsEveryPixel) {
    Image image(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) Fill(image, x, y, static_cast<uint8_t>(x * 50), static_cast<uint8_t>(y * 90), 7, 9);
    // Neighbours differ by 50 in red across and by 90 in green down, so blending in even a little
    // of a neighbour would show.
    ScaleDown(image, 5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(image.GetPixelPtr(x, y)->mR, x * 50);
            EXPECT_EQ(image.GetPixelPtr(x, y)->mG, y * 90);
        }
}

TEST(PreviewScale, CropKeepsTheAskedAspectRatioInTheMiddle) {
    struct Case {
        int width, height;
        int x, y, w, h;
    };
    // The frame is 480 x 320. The space left over is halved with the fraction dropped: one column
    // starts at (480 - 1) / 2 = 239, one row at (320 - 1) / 2 = 159.
    const Case cases[] = {
        {240, 160, 0, 0, 480, 320},       // the same shape: the whole frame
        {100, 100, 80, 0, 320, 320},      // square: the middle 320 x 320
        {480, 100, 0, 110, 480, 100},     // wide: full width, 100 rows
        {3, 1000, 239, 0, 1, 320},        // 960 / 1000 would be no column: one kept
        {16384, 1, 0, 159, 480, 1},       // 480 / 16384 would be no row: one kept
        {16384, 16383, 80, 0, 320, 320},  // nearly square
    };
    for (const Case& c : cases) {
        // No row expects -1, so an output the function forgets to set fails the comparison.
        int x = -1, y = -1, w = -1, h = -1;
        PreviewCropRect(c.width, c.height, &x, &y, &w, &h);
        EXPECT_EQ(x, c.x) << c.width << "x" << c.height;
        EXPECT_EQ(y, c.y) << c.width << "x" << c.height;
        EXPECT_EQ(w, c.w) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.h) << c.width << "x" << c.height;
    }
}

TEST(PreviewScale, SizeTextsAsTheScannerReadsThem) {
    struct Case {
        const char* text;
        bool ok;
        int width, height;
    };
    // White space and a plus sign may precede either number and text may follow the second, but a
    // lower-case x must come directly after the first number's digits. Each side must be from 1 to
    // 16384.
    const Case cases[] = {
        {"240x160", true, 240, 160},
        {" 240x 160", true, 240, 160},
        {"+3x4trailing", true, 3, 4},
        {"16384x16384", true, 16384, 16384},
        {"0x100", false, 0, 0},
        {"100x0", false, 0, 0},
        {"-5x5", false, 0, 0},
        {"abc", false, 0, 0},
        {"240", false, 0, 0},
        {"240 x160", false, 0, 0},
        {"240X160", false, 0, 0},
        {"x160", false, 0, 0},
        {"240x", false, 0, 0},
        {"16385x100", false, 0, 0},
        {"100x16385", false, 0, 0},
        {"99999999999x1", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        // A refused text must leave both outputs as they were, which the -7 makes visible.
        int w = -7, h = -7;
        EXPECT_EQ(ParsePreviewSize(c.text, &w, &h), c.ok) << c.text;
        EXPECT_EQ(w, c.ok ? c.width : -7) << c.text;
        EXPECT_EQ(h, c.ok ? c.height : -7) << c.text;
    }
    // A null text is refused before the outputs are touched, so null outputs do no harm here.
    EXPECT_FALSE(ParsePreviewSize(nullptr, nullptr, nullptr));
}

TEST(PreviewScale, TickTextsReadTheLeadingNumber) {
    struct Case {
        const char* text;
        int tick;
    };
    // Text without a leading number gives 0, and numbers beyond 32 bits stop at the nearest limit.
    // The lowest value is written as a subtraction because 2147483648 doesn't fit an int.
    const Case cases[] = {{"120", 120},
                          {"  +7x", 7},
                          {"-3", -3},
                          {"abc", 0},
                          {"", 0},
                          {"99999999999", 2147483647},
                          {"-99999999999", -2147483647 - 1}};
    for (const Case& c : cases) EXPECT_EQ(ParsePreviewTick(c.text), c.tick) << c.text;
}

TEST(PreviewScale, QuorletZoomTextsReadTheLeadingDecimal) {
    struct Case {
        const char* text;
        float zoom;
    };
    // Exact comparison works because these zooms have exact float values. A number too large for a
    // float gives 0, as do the words for infinity and not-a-number, and hexadecimal isn't read as
    // 16.
    const Case cases[] = {{"1.5", 1.5f},  {" +2", 2.0f}, {"0.25x", 0.25f}, {"-0.5", -0.5f}, {".5", 0.5f},
                          {"1e1", 10.0f}, {"abc", 0.0f}, {"", 0.0f},       {"inf", 0.0f},   {"nan", 0.0f},
                          {"1e99", 0.0f}, {"+-1", 0.0f}, {"0x10", 0.0f}};
    for (const Case& c : cases) EXPECT_EQ(ParsePreviewZoom(c.text), c.zoom) << c.text;
}

TEST(PreviewScale, CullToleranceIsEightPerByte) {
    uint8_t a[6] = {10, 20, 30, 40, 50, 60};
    uint8_t b[6] = {10, 20, 30, 40, 50, 60};
    EXPECT_EQ(LargestByteDifference(a, b, 6), 0);
    // The last byte is the one changed, so a comparison that stops short of the given length would
    // miss it. A difference of exactly 8 still passes.
    b[5] = 68;
    EXPECT_EQ(LargestByteDifference(a, b, 6), 8);
    EXPECT_FALSE(CullViewDiffers(LargestByteDifference(a, b, 6)));
    b[0] = 1;  // 9 below
    EXPECT_EQ(LargestByteDifference(a, b, 6), 9);
    EXPECT_TRUE(CullViewDiffers(LargestByteDifference(a, b, 6)));
}

// A watcher whose captures are only counted.
class CountingWatcher : public PreviewTickWatcher {
public:
    std::vector<World*> captured;

protected:
    // Update reaches this override when the tick is met; keeping the pointer lets the test check
    // both the number of calls and the world passed.
    void Capture(World* world) override { captured.push_back(world); }
};

TEST(PreviewTick, WatcherFiresOnceWhenTheWorldReachesTheTick) {
    World* saved = gWorld;
    CountingWatcher watcher;
    watcher.mTick = 3;
    gWorld = nullptr;
    watcher.Update();
    EXPECT_TRUE(watcher.captured.empty());  // no running world yet

    World* world = new World();
    // The constructor makes the new world the current one, and the watcher finds it through
    // gWorld.
    ASSERT_EQ(gWorld, world);
    for (int tick = 0; tick < 3; ++tick) {
        world->ticksRun = tick;
        watcher.Update();
        EXPECT_TRUE(watcher.captured.empty()) << "tick " << tick;
        EXPECT_FALSE(watcher.mFired);
    }
    world->ticksRun = 3;
    watcher.Update();
    ASSERT_EQ(watcher.captured.size(), 1u);
    EXPECT_EQ(watcher.captured[0], world);
    EXPECT_TRUE(watcher.mFired);
    // The world is now past the tick, and mFired is what keeps the watcher from capturing again.
    world->ticksRun = 9;
    watcher.Update();
    EXPECT_EQ(watcher.captured.size(), 1u);  // fired once
    delete world;
    gWorld = saved;
}

}  // namespace
