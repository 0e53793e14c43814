// Fills, gradients, textured quads and lines: the vertices they append.

#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_font.h"
#include "engine/sprites/kesp_image.h"
#include "engine/sprites/kesp_sprite.h"
#include "tests/graphics_draw/graphics_fixture.h"

using PrimitiveTest = GraphicsTest;

namespace {
// Compares four corners in x and y, starting at the given vertex. The array reference fixes the
// table at 4 by 2. A failed size check leaves this helper but not the calling test.
void ExpectCorners(const std::vector<Vertex2D>& v, size_t first, const float (&xy)[4][2]) {
    ASSERT_GE(v.size(), first + 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[first + i].x, xy[i][0]);
        EXPECT_EQ(v[first + i].y, xy[i][1]);
    }
}
}  // namespace

TEST_F(PrimitiveTest, FillRectAddsTheTranslationAndDrawsAtDepthOne) {
    g.Translate(5, 7);
    g.FillRect(0, 0, 10, 10);
    std::vector<Vertex2D> v = Flushed();
    // Corners run left to right, then top to bottom, the same order that Square uses.
    ExpectCorners(v, 0, {{5, 7}, {15, 7}, {5, 17}, {15, 17}});
    for (const Vertex2D& p : v) {
        EXPECT_EQ(p.z, 1.0f);
        EXPECT_EQ(p.color, 0xFFFFFFFFu);
        EXPECT_EQ(p.u, 0.0f);
    }
    EXPECT_EQ(g.mTexture, -1);
}

// With the clip colour mixed in, red would come out near 127 instead of 255. Alpha 0.5 becomes 127
// because 127.5 is cut off, not rounded. Vertices 0 and 1 carry the top colour, 2 and 3 the bottom
// one.
TEST_F(PrimitiveTest, GradientColoursAreTintedByTheColourNotTheClipColour) {
    g.SetClipColor(0.5f, 0.5f, 0.5f, 0.5f);
    g.SetColor(1, 0, 0, 0.5f);
    g.FillRectGradientV(0, 0, 4, 4, Color(1, 1, 1, 1), Color(0, 0, 0, 1));
    std::vector<Vertex2D> v = Flushed();
    ASSERT_EQ(v.size(), 4u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Red(v[i].color), 255);
        EXPECT_EQ(Green(v[i].color), 0);
        EXPECT_EQ(Alpha(v[i].color), 127);
        EXPECT_EQ(Red(v[i + 2].color), 0);
        EXPECT_EQ(Alpha(v[i + 2].color), 127);
    }
}

TEST_F(PrimitiveTest, HorizontalGradientPutsLeftAndRightOnTheirCorners) {
    g.FillRectGradientH(0, 0, 4, 4, Color(1, 0, 0, 1), Color(0, 0, 1, 1));
    std::vector<Vertex2D> v = Flushed();
    // Red is the lowest byte of a packed colour, so 0xFF0000FF is opaque red and 0xFFFF0000 opaque
    // blue. Vertices 0 and 2 form the left side.
    EXPECT_EQ(v[0].color, 0xFF0000FFu);
    EXPECT_EQ(v[2].color, 0xFF0000FFu);
    EXPECT_EQ(v[1].color, 0xFFFF0000u);
    EXPECT_EQ(v[3].color, 0xFFFF0000u);
}

TEST_F(PrimitiveTest, ThickLineIsAQuadAcrossTheSegment) {
    g.DrawLine(KespPoint(0, 0), KespPoint(10, 0), 2);
    std::vector<Vertex2D> v = Flushed();
    // Half the thickness goes to either side of the segment. The first two vertices belong to the
    // start and the last two to the end.
    ExpectCorners(v, 0, {{0, -1}, {0, 1}, {10, -1}, {10, 1}});
}

// A segment without length has no direction to offset across, so the thickness of 5 is dropped and
// no NaN may reach the vertices.
TEST_F(PrimitiveTest, ZeroLengthLineCollapsesToAPoint) {
    g.DrawLine(KespPoint(3, 4), KespPoint(3, 4), 5);
    std::vector<Vertex2D> v = Flushed();
    ExpectCorners(v, 0, {{3, 4}, {3, 4}, {3, 4}, {3, 4}});
}

TEST_F(PrimitiveTest, PackedLineColoursGoToTheirEnds) {
    g.DrawLine(KespPoint(0, 0), KespPoint(0, 10), 2, 0x11111111, 0x22222222);
    std::vector<Vertex2D> v = Flushed();
    EXPECT_EQ(v[0].color, 0x11111111u);
    EXPECT_EQ(v[1].color, 0x11111111u);
    EXPECT_EQ(v[2].color, 0x22222222u);
    EXPECT_EQ(v[3].color, 0x22222222u);
}

// Each segment covers 360 / 72 = 5 degrees and is a quad of its own. Averaging the first two
// vertices cancels the thickness and leaves the point on the circle, 50 - 10 = 40, as y grows
// downward.
TEST_F(PrimitiveTest, CircleIsSeventyTwoSegments) {
    g.DrawCircle(KespPoint(50, 50), 10, 1);
    std::vector<Vertex2D> v = Flushed();
    ASSERT_EQ(v.size(), 72u * 4u);
    // The first segment starts straight above the centre.
    EXPECT_FLOAT_EQ((v[0].x + v[1].x) * 0.5f, 50.0f);
    EXPECT_FLOAT_EQ((v[0].y + v[1].y) * 0.5f, 40.0f);
}

TEST_F(PrimitiveTest, TexturedQuadTakesItsCoordinatesAndTheCurrentColour) {
    g.SetTexture(2);
    g.SetColor(0, 1, 0, 1);
    QuadT<KespPoint> q = Square(1, 2, 3), uv = Square(0.25f, 0.5f, 0.25f);
    g.DrawTexturedQuad(q, uv);
    std::vector<Vertex2D> v = Flushed();
    ASSERT_EQ(v.size(), 4u);
    // The last corner is checked because both coordinates differ from the origin there: 0.25 +
    // 0.25 and 0.5 + 0.25.
    EXPECT_EQ(v[3].u, 0.5f);
    EXPECT_EQ(v[3].v, 0.75f);
    EXPECT_EQ(v[3].color, 0xFF00FF00u);
}

TEST_F(PrimitiveTest, VectorQuadsKeepTheirDepth) {
    // The last depth lies above 1 to show that values are passed on without clamping, unlike flat
    // fills, which use 1.
    QuadT<Vector> q(Vector(0, 0, 0.25f), Vector(1, 0, 0.5f), Vector(0, 1, 0.75f), Vector(1, 1, 2.0f));
    g.FillQuad(q);
    std::vector<Vertex2D> v = Flushed();
    EXPECT_EQ(v[0].z, 0.25f);
    EXPECT_EQ(v[3].z, 2.0f);
}

// The rectangle is grown by 5 on its sides, so the outer edge starts at 10 - 5 = 5 with the second
// colour, while the inner edge has the first.
TEST_F(PrimitiveTest, GradientBurstIsAFrameOfFourBands) {
    g.FillRectGradientBurst(10, 10, 20, 20, Color(1, 1, 1, 1), Color(1, 1, 1, 0), 5);
    g.FlushDrawBuffer();
    ASSERT_EQ(core.DrawCount(), 1);
    const RecordingBackend::Draw& d = core.draws[0];
    ASSERT_EQ(d.vertexCount, 8);
    EXPECT_EQ(d.triangles, 8);
    EXPECT_EQ(d.vertices[0].x, 5.0f);
    EXPECT_EQ(Alpha(d.vertices[0].color), 0);
    EXPECT_EQ(Alpha(d.vertices[2].color), 255);
    // Four bands of two triangles give 24 indices. Neighbouring bands share corners, so 8 vertices
    // are enough where separate quads would need 16.
    std::vector<short> expected = {0, 1, 2, 2, 1, 3, 0, 2, 4, 4, 2, 5, 4, 5, 6, 5, 6, 7, 1, 3, 6, 6, 3, 7};
    EXPECT_EQ(d.indices, expected);
}

// This overload skips the batch: the draw is there without a flush, and the translation and colour
// set above must leave no trace.
TEST_F(PrimitiveTest, PlainVectorLinesAreImmediateUntranslatedAndUntinted) {
    g.SetColor(0.5f, 0.5f, 0.5f, 0.5f);
    g.Translate(100, 100);
    g.DrawLine(Vector(1, 2, 3), Vector(4, 5, 6), Color(1, 0, 0, 1), Color(0, 0, 1, 1));
    ASSERT_EQ(core.DrawCount(), 1);
    const RecordingBackend::Draw& d = core.draws[0];
    EXPECT_EQ(d.kind, "line");
    EXPECT_EQ(d.vertices[0].x, 1.0f);
    EXPECT_EQ(d.vertices[1].z, 6.0f);
    EXPECT_EQ(d.vertices[0].color, 0xFF0000FFu);
    EXPECT_EQ(d.vertices[1].color, 0xFFFF0000u);
}

// A thickness of 4 puts the edges at -2 and 2 at both ends, and the ends keep their own depths.
// The line is drawn at once, so the pending rectangle has to go first.
TEST_F(PrimitiveTest, DepthLineWithoutASecondThicknessHasConstantWidth) {
    g.FillRect(0, 0, 1, 1);
    g.Draw2DZLine(Vector(0, 0, 0.5f), Vector(10, 0, 0.75f), 4);
    ASSERT_EQ(core.DrawCount(), 2);  // the pending rect, then the line at once
    const RecordingBackend::Draw& d = core.draws[1];
    ASSERT_EQ(d.vertexCount, 4);
    EXPECT_EQ(d.triangles, 2);
    EXPECT_EQ(d.vertices[0].y, -2.0f);
    EXPECT_EQ(d.vertices[3].y, 2.0f);
    EXPECT_EQ(d.vertices[2].z, 0.75f);
}

// A fill needs no texture, but sampling a white spot of the bound page gives the same result and
// saves a flush. The spot is the middle of the registered area: (8.125 + 11.875) / 2 = 10 texels,
// and 10 / 16 = 0.625.
TEST_F(PrimitiveTest, FillRectAfterASpriteOfAPageWithAFillRectSharesItsBatch) {
    GraphicsSprites link(g);
    ScopedSpriteGraphics guard(&link);
    core.sizes[6] = {16, 16};
    // With the half-texel tweak its texture rectangle runs 8.125 .. 11.875 on both axes.
    Sprite white;
    // The tweak adds 0.5 at the left and takes 0.25 off the right: 7.625 + 0.5 = 8.125 and 8.125 +
    // 4 - 0.25 = 11.875.
    white.ManualLoad(6, KespRect(7.625f, 7.625f, 4, 4), 4, 4, 4, 4, 0, 0, false);
    ASSERT_EQ(white.mTexture, 6);
    g.RegisterFillrect(&white);

    QuadT<KespPoint> q = Square(0, 0, 4), uv = Square(0, 0, 0.25f);
    g.SetTexture(6);
    g.DrawTexturedQuad(q, uv);
    g.FillRect(10, 10, 2, 2);
    EXPECT_EQ(core.DrawCount(), 0);
    EXPECT_EQ(g.mTexture, 6);
    std::vector<Vertex2D> v = Flushed();
    ASSERT_EQ(v.size(), 8u);
    // The centre of the white area (8.125 / 16 .. 11.875 / 16).
    EXPECT_EQ(v[4].u, 0.625f);
    EXPECT_EQ(v[4].v, 0.625f);
    // The quad drawn earlier keeps its own coordinates.
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(core.boundTextures, std::vector<int>({6}));
}

// Texture 9 has no registered white area, so the fill must send out the sprite quad and unbind the
// texture before it can be appended.
TEST_F(PrimitiveTest, FillRectAfterASpriteOfAPageWithoutOneUnbindsTheTexture) {
    QuadT<KespPoint> q = Square(0, 0, 4), uv = Square(0, 0, 0.25f);
    g.SetTexture(9);
    g.DrawTexturedQuad(q, uv);
    g.FillRect(10, 10, 2, 2);
    EXPECT_EQ(core.DrawCount(), 1);
    EXPECT_EQ(g.mTexture, -1);
    std::vector<Vertex2D> v = Flushed();
    EXPECT_EQ(v[0].u, 0.0f);
}

// Compares addresses, so two equal but separate fonts would fail.
TEST_F(PrimitiveTest, TempFontIsOneObject) { EXPECT_EQ(&g.TempFont(), &g.TempFont()); }

TEST_F(PrimitiveTest, SpritesDrawIntoTheBatch) {
    GraphicsSprites link(g);
    ScopedSpriteGraphics guard(&link);
    core.sizes[3] = {16, 16};
    Sprite sprite;
    sprite.ManualLoad(3, KespRect(0, 0, 8, 8), 8, 8, 8, 8, 0, 0, false);
    g.Translate(100, 0);
    // The 8 by 8 sprite starts half its size before the point, 10 - 4 = 6, and the translation
    // makes that 106 in x.
    sprite.Center(10, 10);
    // Drawing may use the translation internally but has to leave it as it was.
    EXPECT_EQ(g.mTranslation, KespPoint(100, 0));
    EXPECT_EQ(core.boundTextures, std::vector<int>({3}));
    std::vector<Vertex2D> v = Flushed();
    ExpectCorners(v, 0, {{106, 6}, {114, 6}, {106, 14}, {114, 14}});
    // The right edge 0 + 0.5 + 8 - 0.25 texels across.
    EXPECT_EQ(v[3].u, 8.25f / 16);

    Image image(1, 1);
    link.LoadTexture(image, 4444);
    link.LoadTexture(image, 565);
    link.LoadTexture(image, 8888);
    // The bit layouts 4444, 565 and 8888 map to the renderer's format codes 2, 1 and 0, in the
    // order of the uploads.
    EXPECT_EQ(core.uploadFormats, std::vector<int>({2, 1, 0}));
}
