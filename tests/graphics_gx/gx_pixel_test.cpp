// GX primitives drawn through Graphics and the OpenGL renderer into a render
// target and read back. Needs a display (Xvfb in the test run).
// ZTP_WRITE_GOLDEN=1 writes the picture to gx.png in the build folder for a look.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "engine/app/kesp_cpu.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/graphics/kesp_gx.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/sprites/kesp_sprite.h"

namespace {

struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

constexpr int kSize = 32;

// Answers the test's Graphics as the application's.
class PixelGraphicsLink : public CPUAppLink {
public:
    explicit PixelGraphicsLink(Graphics* graphics) : mGraphics(graphics) {}
    Graphics* GetGraphics() override { return mGraphics; }
    Graphics* mGraphics;
};

TEST(GXPixels, PrimitivesLandAtTheirPagePositions) {
    setenv("ZTP_HIDDEN", "1", 1);
    OS_Core::Startup();
    Graphics_Core::Startup();
    Graphics g;
    PixelGraphicsLink link(&g);
    ScopedCPULinks links(&link, nullptr);
    g.mPageSize = Graphics::IntSize{800, 600};
    g.BeginRender();
    RenderToSprite target;
    target.mTexture = g.CreateRenderer(kSize, kSize, true, true);
    ASSERT_GE(target.mTexture, 0);
    // The renderer makes a target live the first time it is bound.
    g.SetTexture(target.mTexture);
    g.SetTexture(-1);
    g.RenderTo(target);
    g.Clear(0, 0, 0, 1);

    GX gx;
    gx.AddFilledTri(KespPoint(2, 2), KespPoint(20, 2), KespPoint(2, 20), Color(1, 0, 0, 1), 1);
    gx.AddLine(KespPoint(0, 28), KespPoint(32, 28), Color(0, 1, 0, 1), 2);
    gx.AddPoint(KespPoint(26, 10), Color(0, 0, 1, 1), 4);
    gx.AddTri(KespPoint(22, 16), KespPoint(30, 16), KespPoint(26, 23), Color(1, 1, 0, 1), 1);
    gx.Draw();

    const unsigned char* pixels = static_cast<const unsigned char*>(g.GetRenderToPixels());
    ASSERT_NE(pixels, nullptr);
    const auto at = [pixels](int x, int y) {
        const unsigned char* p = pixels + (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
        return Pixel{p[0], p[1], p[2], p[3]};
    };
    if (const char* write = std::getenv("ZTP_WRITE_GOLDEN"); write && *write == '1')
        Graphics_Core::SaveImage_PNG("gx.png", pixels, kSize, kSize);
    const Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, black{0, 0, 0, 255};
    EXPECT_EQ(at(3, 3), red);
    EXPECT_EQ(at(10, 8), red);
    EXPECT_EQ(at(15, 15), black);  // beyond the long side
    EXPECT_EQ(at(1, 1), black);
    EXPECT_EQ(at(16, 27), green);
    EXPECT_EQ(at(16, 28), green);
    EXPECT_EQ(at(16, 25), black);
    EXPECT_EQ(at(24, 8), blue);
    EXPECT_EQ(at(27, 11), blue);
    EXPECT_EQ(at(23, 10), black);
    EXPECT_EQ(at(28, 10), black);
    EXPECT_EQ(at(26, 15), (Pixel{255, 255, 0, 255}));  // the outline's top side (15.5 to 16.5)
    EXPECT_EQ(at(26, 19), black);                      // not filled
    g.RenderTo();
    g.EndRender();
    g.UnloadTexture(target.mTexture);
}

}  // namespace
