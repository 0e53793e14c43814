// Drawing through Graphics and the OpenGL renderer into a render target, read
// back pixel by pixel. Needs a display (Xvfb in the test run).

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/sprites/kesp_sprite.h"

namespace {

// Channels are int rather than byte so that At() can report -1 for a failed read, a value no real
// pixel has.
struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// GoogleTest uses this operator to print both pixels when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

constexpr int kSize = 16;

class PixelTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. The environment variable is set before the platform starts,
    // so it is already there for start-up code to read.
    static void SetUpTestSuite() {
        setenv("ZTP_HIDDEN", "1", 1);
        OS_Core::Startup();
        Graphics_Core::Startup();
    }

    void SetUp() override {
        g.mPageSize = Graphics::IntSize{800, 600};
        g.BeginRender();
        target.Go(kSize, kSize, true, true);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(target.IsLoaded());
        // The renderer makes a target live the first time it is bound.
        target.GoLive(true);
        // Unbinds the target as a texture before it becomes the surface being drawn to.
        g.SetTexture(-1);
        g.RenderTo(target);
        g.Clear(0, 0, 0, 1);
    }

    void TearDown() override {
        g.RenderTo();
        g.EndRender();
        target.Stop();
    }

    // Pixels are rows of four bytes each, so (3, 2) starts at byte (2 * 16 + 3) * 4 = 140. Both
    // coordinates must lie in 0 to 15, as they are not checked.
    Pixel At(int x, int y) {
        const unsigned char* pixels = static_cast<const unsigned char*>(g.GetRenderToPixels());
        if (!pixels) return {-1, -1, -1, -1};
        const unsigned char* p = pixels + (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    Graphics g;
    GraphicsSprites link{g};
    ScopedSpriteGraphics scope{&link};
    RenderToSprite target;
};

const Pixel kBlack{0, 0, 0, 255};

// The far edge is exclusive: 4 + 8 = 12, so pixel 11 is the last one filled.
TEST_F(PixelTest, FillRectCoversItsPixelsInTheCurrentColour) {
    g.SetColor(1, 0, 0, 1);
    g.FillRect(4, 4, 8, 8);
    EXPECT_EQ(At(4, 4), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(At(11, 11), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(At(3, 4), kBlack);
    EXPECT_EQ(At(12, 12), kBlack);
}

TEST_F(PixelTest, TranslationMovesTheFill) {
    g.Translate(8, 0);
    g.SetColor(0, 1, 0, 1);
    g.FillRect(0, 0, 4, 4);
    EXPECT_EQ(At(8, 0), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(At(0, 0), kBlack);
}

// Pixel centres sit half a step inside the ends, so the top row is near 247 and the bottom near 8,
// not 255 and 0. The limits leave room for that.
TEST_F(PixelTest, VerticalGradientRunsFromTopToBottom) {
    g.FillRectGradientV(0, 0, kSize, kSize, Color(1, 1, 1, 1), Color(0, 0, 0, 1));
    Pixel top = At(8, 0), bottom = At(8, kSize - 1);
    EXPECT_GT(top.r, 230);
    EXPECT_LT(bottom.r, 25);
    EXPECT_GT(At(8, 7).r, At(8, 9).r);
}

TEST_F(PixelTest, ClipKeepsDrawingInsideItsRectangle) {
    g.Clip(0, 0, 8, kSize);
    g.SetColor(1, 1, 1, 1);
    g.FillRect(0, 0, kSize, kSize);
    // Clip() without arguments ends the clipping before the pixels are read.
    g.Clip();
    EXPECT_EQ(At(7, 5), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(At(8, 5), kBlack);
}

// The width is centred on the line: 2 around y = 8 covers 7 to 9, which is rows 7 and 8.
TEST_F(PixelTest, ThickLineCoversItsWidth) {
    g.SetColor(0, 0, 1, 1);
    g.DrawLine(KespPoint(0, 8), KespPoint(kSize, 8), 2);
    EXPECT_EQ(At(5, 7), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(At(5, 8), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(At(5, 10), kBlack);
    EXPECT_EQ(At(5, 5), kBlack);
}

TEST_F(PixelTest, AdditiveBlendingAddsToWhatIsThere) {
    g.SetColor(0.5f, 0, 0, 1);
    g.FillRect(0, 0, kSize, kSize);
    g.RenderAdditive();
    g.FillRect(0, 0, kSize, kSize);
    // Half intensity is stored as 127 or 128 depending on rounding. Two layers then give about
    // 254, and the tolerance of 1 covers both cases.
    EXPECT_NEAR(At(3, 3).r, 254, 1);
}

}  // namespace
