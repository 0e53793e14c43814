// Glyphs and sprites reach the Graphics batch through GraphicsSprites: bound
// page, quad corners at the pen plus the glyph offset, colour and texture
// coordinates; the translation comes back as it was.

#include <gtest/gtest.h>

#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_image.h"
#include "tests/graphics_draw/recording_backend.h"
#include "text_doubles.h"

namespace {

// Follows drawing calls through the whole chain: Font and Sprite call the installed
// GraphicsSprites, which passes quads to Graphics, which batches them for the RecordingBackend.
// The backend keeps bound textures, upload formats and vertices for the tests to compare. Vertices
// reach it when the batch is flushed, so each drawing test calls FlushDrawBuffer before it looks
// at core.
class GraphicsSpritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        g.SetBackend(&core);
        g.mPageSize.width = 800;
        g.mPageSize.height = 600;
        g.BeginRender();
        // The pixel font's page and a 4 x 2 page.
        core.sizes[7] = {128, 48};
        core.sizes[12] = {4, 2};
        // The font comes last because its sprites work out texture coordinates from the page size,
        // which must already be set for texture 7.
        LoadPixelFont(font);
    }
    void TearDown() override { g.SetBackend(nullptr); }

    // Declaration order matters: sprites refers to g and scope to sprites, and destruction in
    // reverse order ends each user before the object it uses.
    RecordingBackend core;
    Graphics g;
    GraphicsSprites sprites{g};
    ScopedSpriteGraphics scope{&sprites};
    Font font;
};

TEST_F(GraphicsSpritesTest, GlyphsBecomeTexturedQuadsInTheBatch) {
    // The fractions show that drawing truncates both translation and pen, while the translation
    // itself must come back with its fractions intact.
    g.Translate(0.5f, 100.25f);
    const KespPoint before = g.mTranslation;
    g.SetColor(1, 0, 0, 1);
    font.Draw("AB", 10.5f, 20.5f);
    EXPECT_EQ(g.mTranslation, before);
    g.FlushDrawBuffer();
    ASSERT_EQ(core.DrawCount(), 1);
    ASSERT_FALSE(core.boundTextures.empty());
    EXPECT_EQ(core.boundTextures.back(), 7);
    const auto& v = core.draws[0].vertices;
    ASSERT_EQ(v.size(), 8u);
    // Pen (10, 20) under the truncated translation (0, 100); the 8 x 8 glyph
    // stands on the pen line.
    EXPECT_FLOAT_EQ(v[0].x, 10);
    // 100 from the translation plus the pen's 20 is 120, the glyph's bottom edge; its height of 8
    // puts the top at 112.
    EXPECT_FLOAT_EQ(v[0].y, 112);
    EXPECT_FLOAT_EQ(v[3].x, 18);
    EXPECT_FLOAT_EQ(v[3].y, 120);
    // The second glyph starts one advance further on, at 10 + 6.
    EXPECT_FLOAT_EQ(v[4].x, 16);
    EXPECT_EQ(v[0].color, PackVertexColor(255, 0, 0, 255));
    const QuadT<KespPoint>& uv = font.GetCharacterPtr('A', false)->mSprite.mTextureQuad;
    EXPECT_FLOAT_EQ(v[0].u, uv.corner[0].x);
    EXPECT_FLOAT_EQ(v[0].v, uv.corner[0].y);
    EXPECT_FLOAT_EQ(v[3].u, uv.corner[3].x);
}

TEST_F(GraphicsSpritesTest, SpritesLoadAndDrawThroughGraphics) {
    Image image(2, 2);
    EXPECT_EQ(sprites.LoadTexture(image, 8888), 10);
    EXPECT_EQ(core.uploadFormats.back(), 0);
    sprites.LoadTexture(image, 565);
    EXPECT_EQ(core.uploadFormats.back(), 1);
    sprites.LoadTexture(image, 4444);
    EXPECT_EQ(core.uploadFormats.back(), 2);
    Image empty;
    EXPECT_EQ(sprites.LoadTexture(empty, 8888), -1);

    Sprite sprite;
    sprite.ManualLoad(12, KespRect(0, 0, 4, 2), 4, 2, 4, 2, 0, 0, false);
    sprite.Center(50, 60);
    g.FlushDrawBuffer();
    ASSERT_EQ(core.DrawCount(), 1);
    EXPECT_EQ(core.boundTextures.back(), 12);
    // Centring a 4 x 2 sprite on (50, 60) puts its first corner at 50 - 2 and 60 - 1.
    EXPECT_FLOAT_EQ(core.draws[0].vertices[0].x, 48);
    EXPECT_FLOAT_EQ(core.draws[0].vertices[0].y, 59);
}

TEST_F(GraphicsSpritesTest, GradientCornersTakeTheCurrentColourAndPagesTheirSize) {
    g.SetColor(0.5f, 1, 1, 1);
    QuadT<KespPoint> quad(KespPoint(0, 0), KespPoint(4, 0), KespPoint(0, 4), KespPoint(4, 4)), uv;
    // Each corner colour is multiplied by the current colour, so the red of 0.5 halves red in
    // every corner and leaves the other channels alone.
    sprites.DrawTexturedQuadGradient(quad, uv, Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1),
                                     Color(1, 1, 1, 0.5f));
    g.FlushDrawBuffer();
    ASSERT_EQ(core.DrawCount(), 1);
    const auto& v = core.draws[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    // 0.5 x 255 truncates to 127.
    EXPECT_EQ(v[0].color, PackVertexColor(127, 0, 0, 255));
    EXPECT_EQ(v[1].color, PackVertexColor(0, 255, 0, 255));
    EXPECT_EQ(v[3].color, PackVertexColor(127, 255, 255, 127));

    EXPECT_EQ(sprites.GetTextureDimensions(7), IPoint(128, 48));
    EXPECT_EQ(sprites.GetTextureDimensions(99), IPoint(0, 0));
    EXPECT_EQ(sprites.KludgeTexels(), 0.5f);
    EXPECT_EQ(sprites.KludgePixels(), 0.0f);
}

}  // namespace
