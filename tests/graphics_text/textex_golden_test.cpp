// Golden picture of formatted text: bold, italic, palette and given colours
// and scale 2 in the project's pixel font, drawn through Graphics into a
// render target, read back and compared with the stored picture (at most 1
// apart per channel). Needs a display (run under Xvfb). ZTP_WRITE_GOLDEN=1
// writes the picture drawn to golden/textex.png in the build folder.

#include <gtest/gtest.h>

#include <cstdlib>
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

constexpr int kTexExWidth = 160;
constexpr int kTexExHeight = 80;

void DrawTexExScene(Graphics& g, Font& font) {
    g.Clear(0.08f, 0.09f, 0.14f, 1.0f);
    g.SetColor(Color(0.95f, 0.92f, 0.85f, 1.0f));
    font.DrawEX("_bBold_b and _iitalic_i text", 4, 12);
    font.DrawEX("_c[1]Palette_c, _c(0.4,0.8,1)given_c, back", 4, 26);
    font.DrawEX("Lean _b_iboth_i_b _o(0,-2)up_o()", 4, 40);
    g.SetColor(Color(1.0f, 0.8f, 0.3f, 1.0f));
    font.DrawEX("_s(2)Big_s(1) small", 4, 64);
    g.SetColor(Color());
}

class GoldenTextEX : public ::testing::Test {
protected:
    void SetUp() override { StartDisplayOnce(); }
};

TEST_F(GoldenTextEX, FormattedTextMatchesTheStoredPicture) {
    Graphics g;
    g.SetPageSize(kTexExWidth, kTexExHeight);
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
    target.Go(kTexExWidth, kTexExHeight, true, true);
    ASSERT_TRUE(target.IsLoaded());
    // A target is made live by its first binding.
    Graphics_Core::SetTexture(target.mTexture);
    Graphics_Core::SetTexture(-1);
    g.RenderTo(target);
    g.Filter(false);
    DrawTexExScene(g, font);
    EXPECT_FALSE(g.mFilter);
    const unsigned char* pixels = static_cast<const unsigned char*>(g.GetRenderToPixels());
    ASSERT_NE(pixels, nullptr);
    const std::vector<unsigned char> frame(pixels, pixels + kTexExWidth * kTexExHeight * 4);
    g.RenderTo();
    g.EndRender();
    target.Stop();
    g.UnloadTexture(texture);

    ExpectMatchesGolden(frame, kTexExWidth, kTexExHeight, ZTP_GOLDEN_TEXTEX, "textex.png");
}

}  // namespace
