/*
 * Starts the window, context and renderer once per process, then gives tests a target to draw into
 * and read back. SetUp puts the shared renderer state back before a test body runs. Inside the
 * body the order is BeginTarget, DrawQuad, ReadPixel. BeginTarget leaves its width in
 * gTargetWidth, which ReadPixel uses to find a row, so reads must refer to the target begun last.
 */
#include "tests/graphics_core/gl_test_support.h"

#include <cstdlib>

#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/platform/render_gl.h"

namespace {

bool gStarted = false;
int gTargetWidth = 0;

}  // namespace

void GLTest::SetUp() {
    if (!gStarted) {
        setenv("ZTP_HIDDEN", "1", 1);
        OS_Core::Startup();
        Graphics_Core::Startup();
        gStarted = true;
    }
    Graphics_Core::SetRenderTarget(-1);
    Graphics_Core::SetRenderDefaults();
    Graphics_Core::Clip();
    Graphics_Core::Filter(true);
    Graphics_Core::SetMultiTexture(0, -1);
    Graphics_Core::RenderSaturation(1.0f);
    glEnable(GL_BLEND);
}

void GLTest::TearDown() {
    Graphics_Core::SetRenderTarget(-1);
    // Reading the error also clears it, so it counts against this test and not the next one.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

int BeginTarget(int width, int height) {
    const int target = Graphics_Core::CreateRenderer(width, height, true, true);
    // A target becomes live when first bound as a texture.
    Graphics_Core::SetTexture(target);
    // Unselected again so that the target is not sampled while it is drawn into.
    Graphics_Core::SetTexture(-1);
    Graphics_Core::SetRenderTarget(target);
    Graphics_Core::Set2DRenderToCamera(width, height, width, height);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Graphics_Core::SetMatrix(0, identity);
    Graphics_Core::SetMatrix(1, identity);
    gTargetWidth = width;
    return target;
}

void EndTarget() { Graphics_Core::SetRenderTarget(-1); }

void DrawQuad(float x0, float y0, float x1, float y1, uint32_t color) {
    Vertex2D v[4];
    const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].z = 0.0f;
        v[i].color = color;
        v[i].u = i % 2 == 0 ? 0.0f : 1.0f;
        v[i].v = i < 2 ? 0.0f : 1.0f;
    }
    // The triangles 0-1-2 and 2-1-3 share the diagonal from top right to bottom left.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    Graphics_Core::DrawIndexedShape(v, indices, 4, 2, sizeof(Vertex2D));
}

Pixel ReadPixel(int x, int y) {
    const unsigned char* pixels = Graphics_Core::GetRenderTargetPixels();
    // No byte can be -1, so an exact comparison with a real colour fails.
    if (!pixels) return {-1, -1, -1, -1};
    // Four bytes per pixel: with width 4, pixel (1, 2) starts at (2 x 4 + 1) x 4 = 36.
    const unsigned char* p = pixels + (static_cast<size_t>(y) * gTargetWidth + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

bool Near(const Pixel& got, const Pixel& want, int tolerance) {
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance;
}

::testing::AssertionResult PixelNear(const Pixel& got, const Pixel& want, int tolerance) {
    if (Near(got, want, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << ", " << got.a
                                         << "), want (" << want.r << ", " << want.g << ", " << want.b << ", " << want.a
                                         << ") within " << tolerance;
}

int UniformInt(int location) {
    // Stays -1 if the query fails, which differs from a flag of 0 or 1.
    GLint value = -1;
    glGetUniformiv(Render::gProgram, location, &value);
    return value;
}
