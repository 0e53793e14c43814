#pragma once
// Shared helpers of the graphics tests: one hidden window with its OpenGL
// context per process, render targets to draw into, and quads.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/math/graphics_types.h"

// A hidden window with the graphics started; state put back to the start-up
// defaults before each test.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A live, readable RGBA render target of w x h, selected with its camera.
int BeginTarget(int width, int height);
// Back to the screen.
void EndTarget();
// Fills (x0, y0)-(x1, y1) in page units with one colour and UV 0..1.
void DrawQuad(float x0, float y0, float x1, float y1, uint32_t color);
// Pixel (x, y) of the selected target read back (row 0 = page y 0).
struct Pixel {
    int r, g, b, a;
};
Pixel ReadPixel(int x, int y);
bool Near(const Pixel& got, const Pixel& want, int tolerance);
::testing::AssertionResult PixelNear(const Pixel& got, const Pixel& want, int tolerance);
int UniformInt(int location);
