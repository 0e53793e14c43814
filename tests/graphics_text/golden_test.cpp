// Golden frame: rectangles, gradients, lines and text in the project's pixel
// font drawn through Graphics into a render target, read back and compared
// with the stored picture (at most 1 apart per channel). Needs a display
// (run under Xvfb). ZTP_WRITE_GOLDEN=1 writes the frame drawn to
// golden/frame.png in the build folder for a look and an update.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/sprites/kesp_image.h"
#include "engine/sprites/kesp_sprite.h"
#include "golden_compare.h"
#include "text_doubles.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

void DrawScene(Graphics& g, Font& font) {
    g.Clear(0.1f, 0.1f, 0.15f, 1.0f);
    g.SetColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    g.FillRect(4, 4, 40, 20);
    g.SetColor(Color(0.0f, 0.5f, 1.0f, 0.5f));
    g.FillRect(24, 14, 40, 20);
    g.SetColor(Color());
    g.FillRectGradientV(70, 4, 40, 30, Color(1, 1, 0, 1), Color(0, 0, 1, 1));
    g.FillRectGradientH(114, 4, 40, 30, Color(0, 1, 0, 1), Color(1, 0, 1, 1));
    g.SetColor(Color(1, 1, 1, 1));
    g.DrawLine(KespPoint(4, 40), KespPoint(154, 40), 2);

    g.SetColor(Color());
    font.Draw("Hello, pixels!", 4, 56);
    g.SetColor(Color(0.0f, 1.0f, 0.5f, 1.0f));
    g.DrawLine(KespPoint(4, 62), KespPoint(154, 70), 1);
    g.SetColor(Color("Orange"));
    font.mJustify = 0;
    font.Draw("AV centred\nline two", 50, 84);
    font.mJustify = 1;
    g.SetColor(Color(0.5f, 1.0f, 1.0f, 1.0f));
    font.Draw(font.Wrap("wrap me into narrow lines", 54), 104, 84);
}

class GoldenFrame : public ::testing::Test {
protected:
    void SetUp() override { StartDisplayOnce(); }
};

TEST_F(GoldenFrame, TextAndPrimitivesMatchTheStoredFrame) {
    Graphics g;
    g.SetPageSize(kWidth, kHeight);
    g.BeginRender();
    GraphicsSprites sprites(g);
    ScopedSpriteGraphics scope(&sprites);

    Image page;
    ASSERT_TRUE(page.Load(PixelFontPath("pixelfont.png").c_str()));
    const int texture = sprites.LoadTexture(page, 8888);
    ASSERT_GE(texture, 0);
    Font font;
    const std::string record = ReadBinary(PixelFontPath("pixelfont.font"));
    IOBuffer stream;
    stream.SetMemorySource(record.data(), static_cast<int>(record.size()));
    font.ManualLoad(texture, stream);

    RenderToSprite target;
    target.Go(kWidth, kHeight, true, true);
    ASSERT_TRUE(target.IsLoaded());
    // A target is made live by its first binding.
    Graphics_Core::SetTexture(target.mTexture);
    Graphics_Core::SetTexture(-1);
    g.RenderTo(target);
    DrawScene(g, font);
    const unsigned char* pixels = static_cast<const unsigned char*>(g.GetRenderToPixels());
    ASSERT_NE(pixels, nullptr);
    const std::vector<unsigned char> frame(pixels, pixels + kWidth * kHeight * 4);
    g.RenderTo();
    g.EndRender();
    target.Stop();
    g.UnloadTexture(texture);

    ExpectMatchesGolden(frame, kWidth, kHeight, ZTP_GOLDEN_FRAME, "frame.png");
}

}  // namespace
