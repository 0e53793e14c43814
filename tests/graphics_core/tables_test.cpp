// Texture and shape tables, binding rules and render targets.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "engine/platform/graphics_core.h"
#include "engine/platform/render_gl.h"
#include "tests/graphics_core/gl_test_support.h"

namespace {

using namespace Graphics_Core;

class Tables : public GLTest {};

// Asks OpenGL itself, not the renderer's own record, so the two can be compared. Unit 0 is made
// active again because later texture calls act on the active unit.
GLint BoundOn(int unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    glActiveTexture(GL_TEXTURE0);
    return name;
}

// The filter belongs to the texture and not to the unit, so this reads the setting of whichever
// texture is bound there.
GLint FilterOn(int unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    glActiveTexture(GL_TEXTURE0);
    return filter;
}

// The conversion runs on plain memory, so no window or context is set up for it.
TEST(TexturePacking, SixteenBitFormatsTakeByteZeroAsRed) {
    const unsigned char pixel[4] = {16, 128, 16, 255};
    struct Case {
        int format;
        unsigned char low, high;
    };
    // In 5-6-5 the pixel becomes 2, 32, 2, or 0x1402. In 4-4-4-4 it becomes 1, 8, 1, 15, or
    // 0x181F. The low byte comes first in memory. Formats 1 and 2 are the short names of 565 and
    // 4444.
    const Case cases[] = {{1, 0x02, 0x14}, {565, 0x02, 0x14}, {2, 0x1F, 0x18}, {4444, 0x1F, 0x18}};
    for (const Case& c : cases) {
        unsigned char out[2] = {0, 0};
        ConvertPixels(pixel, 1, 1, c.format, out);
        EXPECT_EQ(out[0], c.low) << c.format;
        EXPECT_EQ(out[1], c.high) << c.format;
    }
    // Red in byte 0 lands in the top field, blue in the bottom one.
    const unsigned char red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
    unsigned char out[2];
    ConvertPixels(red, 1, 1, 565, out);
    EXPECT_EQ(out[0] | out[1] << 8, 0xF800);
    ConvertPixels(blue, 1, 1, 4444, out);
    // Blue fills bits 4 to 7 and the opaque alpha bits 0 to 3, hence 0x00FF.
    EXPECT_EQ(out[0] | out[1] << 8, 0x00FF);
    unsigned char copy[4] = {0, 0, 0, 0};
    ConvertPixels(pixel, 1, 1, 8888, copy);
    EXPECT_EQ(0, std::memcmp(copy, pixel, 4));
}

TEST_F(Tables, FreedHandlesAreTakenAgainLowestFirst) {
    const unsigned char pixel[4] = {1, 2, 3, 4};
    // Earlier tests may have left free entries: fill them first.
    std::vector<int> fillers;
    // A load takes a free entry before it lengthens the table, so each filler closes a gap.
    // Afterwards new handles start exactly at the table's size.
    for (int i = 0; i < gTextureList.mSize; ++i)
        if (gTextureList[i].flags == 0) fillers.push_back(LoadTexture(1, 1, pixel, 0));
    const int base = gTextureList.mSize;
    const int a = LoadTexture(1, 1, pixel, 0), b = LoadTexture(1, 1, pixel, 0), c = LoadTexture(1, 1, pixel, 0);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, a + 2);
    UnloadTexture(b);
    EXPECT_EQ(gTextureList[b].flags, 0);
    EXPECT_EQ(gTextureList[b].pixels, nullptr);
    // The gap left by b is the only free entry, so it is taken instead of a fourth new one. That
    // is why the table has grown by 3 below.
    EXPECT_EQ(CreateTexture(2, 2, 0), b);
    EXPECT_EQ(gTextureList.mSize, base + 3);
    EXPECT_EQ(a, base);
    for (int h : {a, b, c}) UnloadTexture(h);
    for (int h : fillers) UnloadTexture(h);
}

TEST_F(Tables, BadSizesPixelsAndHandlesAreRefused) {
    const unsigned char pixel[4] = {0, 0, 0, 0};
    const int size = gTextureList.mSize;
    EXPECT_EQ(CreateTexture(0, 4, 0), -1);
    EXPECT_EQ(CreateTexture(4, -1, 0), -1);
    EXPECT_EQ(CreateTexture(kMaxTextureSide + 1, 1, 0), -1);
    EXPECT_EQ(LoadTexture(1, 1, nullptr, 0), -1);
    // The size would need 2 to the power 42 bytes, too many for a 32-bit product. The refusal must
    // also come before any pixel is read, since the buffer holds just one.
    EXPECT_EQ(LoadTexture(1 << 20, 1 << 20, pixel, 0), -1);
    EXPECT_EQ(CreateRenderer(0, 0, true, true), -1);
    // Refused requests must not leave empty entries behind.
    EXPECT_EQ(gTextureList.mSize, size);

    const int bound = LoadTexture(1, 1, pixel, 0);
    SetTexture(bound);
    const GLint name = BoundOn(0);
    // Only -1 means no texture. A handle past the end or another negative number is ignored, so
    // the selection and the OpenGL binding both stay.
    SetTexture(size + 50);
    SetTexture(-7);
    EXPECT_EQ(gCurrentTexture[0], bound);
    EXPECT_EQ(BoundOn(0), name);
    int w = 123, h = 456;
    // For an unknown handle the outputs keep their values.
    GetTextureDimensions(size + 50, &w, &h);
    EXPECT_EQ(w, 123);
    UnloadTexture(size + 50);
    UnloadTexture(-1);
    SetTexture(-1);
    UnloadTexture(bound);
}

TEST_F(Tables, UnknownFormatGetsATextureWithoutStorage) {
    const unsigned char pixel[4] = {9, 9, 9, 9};
    // An unknown format still gives a valid handle, but nothing is uploaded when it goes live.
    const int texture = LoadTexture(1, 1, pixel, 7);
    ASSERT_GE(texture, 0);
    SetTexture(texture);
    // Starts at -1 so that the 0 expected below must come from OpenGL.
    GLint width = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 0);
    SetTexture(-1);
    UnloadTexture(texture);
}

TEST_F(Tables, TexturesGoLiveAtFirstUseAndCreationKeepsTheUnitZeroBinding) {
    const unsigned char pixel[4] = {1, 2, 3, 4};
    const int first = LoadTexture(1, 1, pixel, 0);
    // Loading only copies the pixels into the table. The OpenGL texture is made at the first
    // SetTexture, after which the copy is released.
    EXPECT_EQ(gTextureList[first].texture, -1);
    EXPECT_EQ(gTextureList[first].flags, kWaiting);
    SetTexture(first);
    const GLint name = BoundOn(0);
    EXPECT_EQ(gTextureList[first].flags, kLive);
    EXPECT_EQ(gTextureList[first].pixels, nullptr);
    EXPECT_EQ(static_cast<GLint>(gTextureList[first].texture), name);
    const int second = LoadTexture(1, 1, pixel, 0);
    // Uploading needs a binding of its own, so MakeLive must put the first texture back on unit 0
    // afterwards.
    ASSERT_TRUE(gTextureList[second].MakeLive());
    EXPECT_EQ(BoundOn(0), name);
    SetTexture(-1);
    UnloadTexture(first);
    UnloadTexture(second);
}

TEST_F(Tables, SetTextureMinusOneClearsTheTextureFlag) {
    const unsigned char pixel[4] = {1, 2, 3, 4};
    const int texture = LoadTexture(1, 1, pixel, 0);
    SetTexture(texture);
    // The shader reads this flag to decide whether to sample, so it must follow the selection.
    EXPECT_EQ(UniformInt(Render::gUHasTexture0), 1);
    SetTexture(-1);
    EXPECT_EQ(UniformInt(Render::gUHasTexture0), 0);
    EXPECT_EQ(gCurrentTexture[0], -1);
    EXPECT_EQ(BoundOn(0), 0);
    // The renderer's record has to agree with OpenGL, or a later bind could be skipped by mistake.
    EXPECT_EQ(Render::gBoundTexture[0], 0u);
    UnloadTexture(texture);
}

TEST_F(Tables, FilterRebindsBothUnits) {
    const unsigned char pixel[4] = {1, 2, 3, 4};
    const int a = LoadTexture(1, 1, pixel, 0), b = LoadTexture(1, 1, pixel, 0);
    SetTexture(a);
    SetMultiTexture(0, b);
    EXPECT_EQ(FilterOn(0), GL_LINEAR);
    EXPECT_EQ(FilterOn(1), GL_LINEAR);
    // The change must reach textures that are already bound, on both units, without another
    // SetTexture.
    Filter(false);
    EXPECT_EQ(FilterOn(0), GL_NEAREST);
    EXPECT_EQ(FilterOn(1), GL_NEAREST);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    Filter(true);
    EXPECT_EQ(FilterOn(1), GL_LINEAR);
    SetMultiTexture(0, -1);
    SetTexture(-1);
    UnloadTexture(a);
    UnloadTexture(b);
}

TEST_F(Tables, UnloadingTheTextureOnUnitOneClearsThatUnit) {
    const unsigned char pixel[4] = {1, 2, 3, 4};
    const int texture = LoadTexture(1, 1, pixel, 0);
    // Stage 0 here means texture unit 1, which is index 1 in gCurrentTexture.
    SetMultiTexture(0, texture);
    EXPECT_EQ(UniformInt(Render::gUHasTexture1), 1);
    // Read before the unload, which sets the entry's name to 0.
    const GLuint name = static_cast<GLuint>(gTextureList[texture].texture);
    UnloadTexture(texture);
    EXPECT_EQ(gCurrentTexture[1], -1);
    EXPECT_EQ(UniformInt(Render::gUHasTexture1), 0);
    EXPECT_EQ(BoundOn(1), 0);
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(gTextureList[texture].texture, 0);
}

TEST_F(Tables, UnloadOnALoaderThreadDefersTheDeleteToTheNextFrame) {
    const unsigned char pixel[4] = {1, 2, 3, 4};
    const int texture = LoadTexture(1, 1, pixel, 0);
    // Selecting it once creates the OpenGL texture. It is then unselected, so the unload below
    // concerns the deletion alone.
    SetTexture(texture);
    SetTexture(-1);
    const GLuint name = static_cast<GLuint>(gTextureList[texture].texture);
    // The context belongs to the main thread. The loader may change the table under the lock, but
    // the OpenGL name has to wait for the main thread.
    std::thread loader([texture] {
        ThreadLock();
        UnloadTexture(texture);
        ThreadUnlock();
    });
    // Joined before the table is read, so the checks do not race with the loader.
    loader.join();
    EXPECT_EQ(gTextureList[texture].flags, 0);
    EXPECT_TRUE(glIsTexture(name)) << "no OpenGL call away from the context's thread";
    // The start of a frame runs on the context's thread and carries out the waiting deletes.
    BeginRender();
    EXPECT_FALSE(glIsTexture(name));
    // The value -2 is neither a handle nor the -1 of an empty selection.
    EXPECT_EQ(gCurrentTexture[0], -2);
}

TEST_F(Tables, SwitchingTargetsRestoresTheScreenViewport) {
    BeginRender();
    GLint screen[4];
    glGetIntegerv(GL_VIEWPORT, screen);
    EXPECT_EQ(screen[2], gResolutionWidth);
    // The last argument makes a target readable: b returns its pixels below and a does not.
    const int a = CreateRenderer(16, 8, true, false), b = CreateRenderer(4, 2, false, true);
    for (int t : {a, b}) {
        // The first use as a texture also creates the framebuffer, which SetRenderTarget needs.
        SetTexture(t);
        SetTexture(-1);
    }
    EXPECT_GT(gTextureList[a].framebuffer, 0);
    SetRenderTarget(a);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 16);
    EXPECT_EQ(GetRenderTargetPixels(), nullptr) << "not readable";
    SetRenderTarget(b);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 4);
    EXPECT_EQ(viewport[3], 2);
    EXPECT_NE(GetRenderTargetPixels(), nullptr);
    SetRenderTarget(-1);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The viewport must return to the values noted before the first switch, and not stay at the 4
    // x 2 of the last target.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(viewport[i], screen[i]);
    EXPECT_FALSE(gIsRenderToTexture);
    EXPECT_EQ(GetRenderTargetPixels(), nullptr);
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    // Compared with the recorded screen framebuffer, since its number need not be 0.
    EXPECT_EQ(framebuffer, Render::gScreenFramebuffer);
    UnloadTexture(a);
    UnloadTexture(b);
}

TEST_F(Tables, RecoveryKeepsCopiesAndReloadMakesEntriesWaitAgain) {
    const unsigned char pixel[4] = {1, 2, 3, 4};
    // The option is accepted in mixed and in lower case, as the second query shows.
    EXPECT_EQ(Query("RecoverTextures:YES"), 0);
    ASSERT_TRUE(gRecoverGL);
    const int texture = LoadTexture(1, 1, pixel, 0);
    SetTexture(texture);
    // With recovery on, the copy outlives the upload, because it is what the texture is rebuilt
    // from.
    EXPECT_NE(gTextureList[texture].pixels, nullptr);
    const GLuint old = static_cast<GLuint>(gTextureList[texture].texture);
    ReloadEverything();
    EXPECT_EQ(gTextureList[texture].flags, kWaiting);
    // The waiting entry is uploaded again from its copy, under the same handle.
    SetTexture(texture);
    EXPECT_EQ(gTextureList[texture].flags, kLive);
    EXPECT_FALSE(glIsTexture(old));
    // The switch is shared by the whole process, so it is turned off before the test ends.
    Query("recovertextures:no");
    EXPECT_FALSE(gRecoverGL);
    ReloadEverything();
    // Without recovery no copies are kept for rebuilding, so a reload leaves live entries as they
    // are.
    EXPECT_EQ(gTextureList[texture].flags, kLive);
    SetTexture(-1);
    UnloadTexture(texture);
}

}  // namespace
