// The OpenGL renderer: context, program and the shader's colour rules, seen
// through pixels drawn into a readable render target.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/platform/graphics_core.h"
#include "engine/platform/render_gl.h"
#include "tests/graphics_core/gl_test_support.h"

namespace {

using namespace Graphics_Core;

// Adds nothing to GLTest but a suite name of its own.
class Renderer : public GLTest {};

// Narrows to bytes, so arguments must lie in 0..255; 256 would wrap to 0.
uint32_t Rgba(int r, int g, int b, int a) {
    return PackVertexColor(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                           static_cast<uint8_t>(a));
}

// A 1 x 1 texture of one pixel.
int OnePixelTexture(int r, int g, int b, int a, int format = 0) {
    const unsigned char pixel[4] = {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                    static_cast<unsigned char>(b), static_cast<unsigned char>(a)};
    return LoadTexture(1, 1, pixel, format);
}

TEST_F(Renderer, ContextIsCoreThreePointTwoOrLaterAndTheProgramLinked) {
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // Joins the version into one number: 3.2 becomes 32 and 4.1 becomes 41, so a single comparison
    // covers both parts.
    EXPECT_GE(major * 10 + minor, 32);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    ASSERT_NE(Render::gProgram, 0u);
    GLint linked = GL_FALSE;
    glGetProgramiv(Render::gProgram, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<unsigned>(current), Render::gProgram);
    // OpenGL reports -1 for a uniform that the linked program does not have, and setting a uniform
    // at -1 is silently ignored. A misspelt name would otherwise go unnoticed.
    for (int location :
         {Render::gUProjection, Render::gUModelView, Render::gUTexture0, Render::gUTexture1, Render::gUHasTexture0,
          Render::gUHasTexture1, Render::gUWhite, Render::gUWhiteColor, Render::gUSaturation})
        EXPECT_GE(location, 0);
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

TEST_F(Renderer, SecondStartupKeepsContextProgramVertexArrayAndStreamBuffers) {
    // SetUp has already started the graphics, so these are the values of the first start. The call
    // below must find them and create nothing new.
    void* const context = gContext;
    const unsigned program = Render::gProgram, vao = Render::gVertexArray;
    const unsigned vertices = Render::gStreamVertices, indices = Render::gStreamIndices;
    Startup();
    EXPECT_EQ(gContext, context);
    EXPECT_EQ(Render::gProgram, program);
    EXPECT_EQ(Render::gVertexArray, vao);
    EXPECT_EQ(Render::gStreamVertices, vertices);
    EXPECT_EQ(Render::gStreamIndices, indices);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Renderer, VertexColourAloneIsDrawnExactly) {
    BeginTarget(4, 4);
    // With blending off the shader's output lands in the target unchanged, alpha included.
    glDisable(GL_BLEND);
    Clear(0, 0, 0, 0);
    DrawQuad(0, 0, 4, 4, Rgba(10, 200, 30, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(2, 2), {10, 200, 30, 255}, 0));
}

TEST_F(Renderer, TexelTimesVertexColour) {
    // Each channel is texel x vertex / 255: red gives 200 x 128 / 255 = 100, while the others meet
    // 255 and stay 100, 50 and 128.
    const int texture = OnePixelTexture(200, 100, 50, 128);
    BeginTarget(4, 4);
    glDisable(GL_BLEND);
    SetTexture(texture);
    DrawQuad(0, 0, 4, 4, Rgba(128, 255, 255, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(1, 1), {100, 100, 50, 128}, 1));
    SetTexture(-1);
    UnloadTexture(texture);
}

TEST_F(Renderer, WhiteModeSteersTowardsTheWhiteColour) {
    struct Case {
        int texel[4];
        Pixel want;
    };
    // White colour (0.2, 0.4, 0.6, alpha unused); vertex colour red, alpha 1.
    const Case cases[] = {
        {{255, 255, 255, 200}, {51, 102, 153, 200}},
        {{0, 0, 0, 255}, {255, 0, 0, 255}},
    };
    // A white texel takes this colour: 0.2 x 255 = 51, 0.4 x 255 = 102, 0.6 x 255 = 153. A black
    // texel leaves the vertex colour. The 0.1 would turn up as an alpha near 26 if it were used,
    // but alpha comes from the texel.
    const float white[4] = {0.2f, 0.4f, 0.6f, 0.1f};
    SetRenderWhiteColor(white);
    for (const Case& c : cases) {
        const int texture = OnePixelTexture(c.texel[0], c.texel[1], c.texel[2], c.texel[3]);
        BeginTarget(2, 2);
        glDisable(GL_BLEND);
        SetTexture(texture);
        RenderWhite(true);
        DrawQuad(0, 0, 2, 2, Rgba(255, 0, 0, 255));
        EXPECT_TRUE(PixelNear(ReadPixel(0, 0), c.want, 1)) << "texel " << c.texel[0];
        // White mode is renderer state and not part of the target, so it is switched off by hand.
        RenderWhite(false);
        SetTexture(-1);
        UnloadTexture(texture);
        EndTarget();
    }
    // Null keeps the colour set earlier, so green is still 0.4 below.
    SetRenderWhiteColor(nullptr);
    EXPECT_FLOAT_EQ(Render::gWhiteColor[1], 0.4f);
}

TEST_F(Renderer, SaturationZeroTurnsRedGreyAndOneLeavesIt) {
    BeginTarget(2, 2);
    glDisable(GL_BLEND);
    // Grey here is the plain mean of the channels: 255 / 3 = 85. Weights by brightness would give
    // about 76 for red.
    RenderSaturation(0.0f);
    DrawQuad(0, 0, 2, 2, Rgba(255, 0, 0, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(0, 0), {85, 85, 85, 255}, 1));
    RenderSaturation(1.0f);
    DrawQuad(0, 0, 2, 2, Rgba(255, 0, 0, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(0, 0), {255, 0, 0, 255}, 0));
}

TEST_F(Renderer, BlendModesOverAKnownDestination) {
    const Pixel dst{51, 102, 153, 128}, src{255, 128, 0, 128};
    const float as = src.a / 255.0f, ad = dst.a / 255.0f;
    // Source times its factor plus destination times its factor, rounded by adding 0.5. Normal red
    // is 255 x 0.502 + 51 x 0.498 = 153.4, so 153.
    auto mix = [](float s, float sf, float d, float df) { return static_cast<int>(s * sf + d * df + 0.5f); };
    struct Case {
        int mode;
        Pixel want;
    };
    // The modes differ most in alpha. With both alphas at 128, normal gives 128, separate 255 x (1
    // - 0.498 x 0.498) = 192, additive 64 + 128 = 192 and multiply 64.
    const Case cases[] = {
        {Render::kBlendNormal,
         {mix(src.r, as, dst.r, 1 - as), mix(src.g, as, dst.g, 1 - as), mix(src.b, as, dst.b, 1 - as),
          mix(src.a, as, dst.a, 1 - as)}},
        {Render::kBlendSeparate,
         {mix(src.r, as, dst.r, 1 - as), mix(src.g, as, dst.g, 1 - as), mix(src.b, as, dst.b, 1 - as),
          static_cast<int>(255.0f * (1 - (1 - as) * (1 - ad)) + 0.5f)}},
        {Render::kBlendAdditive,
         {mix(src.r, as, dst.r, 1), mix(src.g, as, dst.g, 1), mix(src.b, as, dst.b, 1), mix(src.a, as, dst.a, 1)}},
        {Render::kBlendMultiply,
         {mix(src.r, 0, dst.r, src.r / 255.0f), mix(src.g, 0, dst.g, src.g / 255.0f),
          mix(src.b, 0, dst.b, src.b / 255.0f), mix(src.a, 0, dst.a, src.a / 255.0f)}},
    };
    for (const Case& c : cases) {
        BeginTarget(2, 2);
        glDisable(GL_BLEND);
        // The destination is written with blending off, so its alpha of 128 arrives exactly and
        // does not mix with the target's earlier content.
        DrawQuad(0, 0, 2, 2, Rgba(dst.r, dst.g, dst.b, dst.a));
        glEnable(GL_BLEND);
        // Chosen after BeginTarget, because switching targets can change the blend factors.
        Render::SetBlend(c.mode);
        DrawQuad(0, 0, 2, 2, Rgba(src.r, src.g, src.b, src.a));
        EXPECT_TRUE(PixelNear(ReadPixel(1, 1), c.want, 2)) << "mode " << c.mode;
        EndTarget();
    }
}

TEST_F(Renderer, NormalBlendingInsideATargetKeepsAlphaCoverage) {
    BeginTarget(2, 2);
    Clear(0, 0, 0, 0.5f);
    // Inside a target, normal mode combines alpha as coverage. The plain factors would leave about
    // 0.5 here instead of 0.75.
    RenderNormal();
    DrawQuad(0, 0, 2, 2, Rgba(255, 255, 255, 128));
    // 1 - (1 - 0.5) x (1 - 0.5) = 0.75
    EXPECT_NEAR(ReadPixel(0, 0).a, 191, 2);
    EndTarget();
    // Back on the screen the alpha factors must be the plain ones again, without another call to
    // RenderNormal.
    GLint source = 0, destinationAlpha = 0;
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &source);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &destinationAlpha);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destinationAlpha, GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(Renderer, TargetRowsReadTopDownWithoutAFlip) {
    BeginTarget(4, 4);
    glDisable(GL_BLEND);
    Clear(0, 0, 0, 1);
    // Only page row 0 is painted. If the target were upside down, the yellow would be read in row
    // 3.
    DrawQuad(0, 0, 4, 1, Rgba(255, 255, 0, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(0, 0), {255, 255, 0, 255}, 0));
    EXPECT_TRUE(PixelNear(ReadPixel(0, 3), {0, 0, 0, 255}, 0));
}

TEST_F(Renderer, SixteenBitTexturesKeepRedAsRed) {
    // Full red and full alpha survive the cut to fewer bits without loss, and a format without
    // alpha reads as opaque. The comparison can therefore be exact.
    for (int format : {565, 4444}) {
        const int texture = OnePixelTexture(255, 0, 0, 255, format);
        BeginTarget(2, 2);
        glDisable(GL_BLEND);
        SetTexture(texture);
        DrawQuad(0, 0, 2, 2, Rgba(255, 255, 255, 255));
        EXPECT_TRUE(PixelNear(ReadPixel(0, 0), {255, 0, 0, 255}, 0)) << format;
        SetTexture(-1);
        UnloadTexture(texture);
        EndTarget();
    }
}

TEST_F(Renderer, SecondTextureUnitMultipliesWithTheSecondUVSet) {
    // The first texture is white and so neutral, which leaves the second one's colour as the
    // expected result.
    const int first = OnePixelTexture(255, 255, 255, 255), second = OnePixelTexture(128, 64, 255, 255);
    BeginTarget(2, 2);
    glDisable(GL_BLEND);
    SetTexture(first);
    SetMultiTexture(0, second);
    Vertex2DMT v[3];
    // The legs of 8 put the slanted edge at x + y = 8, beyond the target's far corner at 2 + 2 =
    // 4. One triangle therefore covers all pixels.
    const float xs[3] = {0, 8, 0}, ys[3] = {0, 0, 8};
    for (int i = 0; i < 3; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].color = PackVertexColor(255, 255, 255, 255);
    }
    // The count is in triangles, not vertices.
    DrawShapeMT(v, 1, sizeof(Vertex2DMT));
    EXPECT_TRUE(PixelNear(ReadPixel(0, 0), {128, 64, 255, 255}, 1));
    SetMultiTexture(0, -1);
    SetTexture(-1);
    UnloadTexture(first);
    UnloadTexture(second);
}

TEST_F(Renderer, UnindexedAndStoredShapesDraw) {
    BeginTarget(4, 4);
    glDisable(GL_BLEND);
    Clear(0, 0, 0, 0);
    Vertex2D v[4];
    const float xs[4] = {0, 4, 0, 4}, ys[4] = {0, 0, 4, 4};
    for (int i = 0; i < 4; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].color = PackVertexColor(0, 0, 255, 255);
    }
    // Null indices: the first three vertices make one triangle (top-left half).
    DrawIndexedShape(v, nullptr, 3, 1, sizeof(Vertex2D));
    // The slanted edge runs along x + y = 4. The centre of pixel (0, 0) sums to 1 and is inside;
    // that of (3, 3) sums to 7 and is outside.
    EXPECT_TRUE(PixelNear(ReadPixel(0, 0), {0, 0, 255, 255}, 0));
    EXPECT_TRUE(PixelNear(ReadPixel(3, 3), {0, 0, 0, 0}, 0));

    // A new colour tells the stored shape from the blue triangle drawn before it.
    for (Vertex2D& vertex : v) vertex.color = PackVertexColor(0, 255, 0, 255);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    // Takes the number of indices, 6, where DrawIndexedShape takes the number of triangles.
    const int shape = CreateShape(v, 4, indices, 6, sizeof(Vertex2D));
    ASSERT_GE(shape, 0);
    DrawShape(shape);
    // This pixel belongs to the second triangle only, so it proves that all six indices are used.
    EXPECT_TRUE(PixelNear(ReadPixel(3, 3), {0, 255, 0, 255}, 0));
    EXPECT_EQ(gShapeList[shape].vertices, nullptr) << "the copy goes once the shape is live";
    UnloadShape(shape);
    EXPECT_EQ(gShapeList[shape].flags, 0);
    DrawShape(shape);  // a free entry draws nothing
    // A handle beyond the table is ignored in the same way.
    DrawShape(9999);
    // These two vertex layouts cannot be stored as shapes, and the refusal is a handle of -1.
    EXPECT_EQ(CreateShapeN(v, 4, indices, 6, 32), -1);
    EXPECT_EQ(CreateShapeMT(v, 4, indices, 6, 32), -1);
}

}  // namespace
