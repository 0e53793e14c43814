// Page maths, desktop limits, cameras, clip and matrices.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/platform/render_gl.h"
#include "tests/graphics_core/gl_test_support.h"

namespace {

using namespace Graphics_Core;

// Checks the graphics layer's global state after calls to its functions: window and page sizes
// with their multipliers, matrices, the scissor box, culling, fake devices and locks. Tests that
// need a GL context use the fixture, which saves the window and page sizes and puts them back,
// because these are globals shared by the tests. Where a value also goes to GL, it is read back
// from there and compared with the global. Other globals a test changes, such as the desktop size
// or the matrices, are put back in the test itself.
class Display : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        savedWidth = gResolutionWidth;
        savedHeight = gResolutionHeight;
        savedPage[0] = gPageWidth;
        savedPage[1] = gPageHeight;
    }
    void TearDown() override {
        // The page size comes first and the window size second. This runs before the base class's
        // TearDown, mirroring the order in SetUp.
        Query(0, savedPage[0], savedPage[1], savedWidth, savedHeight);
        GLTest::TearDown();
    }
    int savedWidth = 0, savedHeight = 0, savedPage[2] = {0, 0};
};

TEST_F(Display, PageOfHalfTheWindowDoublesAndConvertsBothWays) {
    // The window size has to be set before the camera: each multiplier is window over page, here
    // 1600 / 800 = 2 and 900 / 450 = 2.
    WindowChanged(1600, 900, false);
    Set2DCamera(800, 450);
    EXPECT_EQ(GetPageWidth(), 800);
    EXPECT_EQ(GetPageHeight(), 450);
    for (float m : {gPageWidthMultiplier, gPageHeightMultiplier, gTouchWidthMultiplier, gTouchHeightMultiplier})
        EXPECT_FLOAT_EQ(m, 2.0f);
    EXPECT_TRUE(IsZoomed());
    // Odd numbers show the rounding: 401 / 2 = 200.5 becomes 200 and 451 / 2 = 225.5 becomes 225.
    int x = 401, y = 451;
    ConvertTouchResolutionToPage(&x, &y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 225);
    x = 10;
    y = 10;
    ConvertPageToResolution(&x, &y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 20);
    ConvertResolutionToPage(&x, &y);
    EXPECT_EQ(x, 20);
    Set2DCamera(1600, 900);
    EXPECT_FALSE(IsZoomed());
}

TEST_F(Display, TooBigForAWindowOnAFullHdDesktop) {
    const int w = gDesktopWidth, h = gDesktopHeight;
    gDesktopWidth = 1920;
    gDesktopHeight = 1080;
    // A window may be as wide as the desktop but must leave 100 rows free: 1080 - 100 = 980 still
    // fits and 981 does not.
    EXPECT_FALSE(IsTooBigForWindowed(1920, 980));
    EXPECT_TRUE(IsTooBigForWindowed(1920, 981));
    EXPECT_TRUE(IsTooBigForWindowed(1921, 500));
    int dw = 0, dh = 0;
    GetDesktopSize(&dw, &dh);
    EXPECT_EQ(dw, 1920);
    gDesktopWidth = w;
    gDesktopHeight = h;
}

TEST_F(Display, ModesDifferingOnlyInRateAreListedOnce) {
    Array<Array<int>> saved = gResolutionList;
    gResolutionList.Reset();
    // The function takes no refresh rate, so the second call looks just like the first and must
    // add nothing.
    AppendResolution(1920, 1080);  // 60 Hz
    AppendResolution(1920, 1080);  // 144 Hz
    AppendResolution(1280, 720);
    ASSERT_EQ(gResolutionList.mSize, 2);
    EXPECT_EQ(GetAvailableResolutions().mSize, 2) << "a filled list is kept";
    gResolutionList.Reset();
    EXPECT_GE(GetAvailableResolutions().mSize, 1) << "the display's modes";
    gResolutionList = saved;
}

TEST_F(Display, CameraBeforeStartupSetsThePageButUploadsNothing) {
    void* const screen = gSDLScreen;
    float before[16];
    std::memcpy(before, Render::gProjection, sizeof before);
    // A null screen stands for the time before startup. It is put back before the checks, so that
    // a failure cannot leave later tests without a screen.
    gSDLScreen = nullptr;
    WindowChanged(2048, 828, false);
    Set2DCamera(1024, 414);
    gSDLScreen = screen;
    EXPECT_EQ(gPageWidth, 1024);
    EXPECT_FLOAT_EQ(gPageHeightMultiplier, 2.0f);
    EXPECT_EQ(0, std::memcmp(before, Render::gProjection, sizeof before));
}

TEST_F(Display, TwoDimensionalProjectionRows) {
    Set2DCamera(400, 300);
    const float* p = Render::gProjection;
    // The page spans its size less half a pixel: x = 0 maps to -1 and x = 399.5 to 1. The negative
    // y scale with the offset 1 puts y = 0 at the top, and depth 0 to 1 becomes -1 to 1.
    EXPECT_FLOAT_EQ(p[0], 2.0f / 399.5f);
    EXPECT_FLOAT_EQ(p[5], -2.0f / 299.5f);
    EXPECT_FLOAT_EQ(p[10], 2.0f);
    EXPECT_FLOAT_EQ(p[12], -1.0f);
    EXPECT_FLOAT_EQ(p[13], 1.0f);
    EXPECT_FLOAT_EQ(p[14], -1.0f);
    EXPECT_FLOAT_EQ(p[15], 1.0f);
    float uploaded[16];
    glGetUniformfv(Render::gProgram, Render::gUProjection, uploaded);
    EXPECT_EQ(0, std::memcmp(uploaded, p, sizeof uploaded));
    Set2DRenderToCamera(64, 32, 128, 64);
    // A render target is not flipped: y = 0 maps to -1 and y = 32 to 1, with no half pixel taken
    // off.
    EXPECT_FLOAT_EQ(Render::gProjection[5], 2.0f / 32.0f);
    EXPECT_FLOAT_EQ(Render::gProjection[13], -1.0f);
    // The page width is still the 400 of the earlier camera. Drawing is scaled by the target's 128
    // pixels, while touches go on using the window's width.
    EXPECT_FLOAT_EQ(gPageWidthMultiplier, 128.0f / 400.0f);
    EXPECT_FLOAT_EQ(gTouchWidthMultiplier, static_cast<float>(gResolutionWidth) / 400.0f);
}

TEST_F(Display, ClipScalesAndFlipsToTheScissorBox) {
    Query(0, 400, 400, 800, 800);
    // At scale 2 the corners become (20, 40) and (220, 140). GL counts rows from the bottom, so
    // the box starts at 800 - 140 = 660 and measures 200 by 100.
    Clip(10, 20, 110, 70);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(box[0], 20);
    EXPECT_EQ(box[1], 660);
    EXPECT_EQ(box[2], 200);
    EXPECT_EQ(box[3], 100);
    Clip();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    // Inside a target the rectangle is in target pixels, unscaled.
    BeginTarget(64, 64);
    // The corners are cut to whole numbers before the size is taken: 10 - 1 = 9, where 10.2 - 1.9
    // would give 8. The y of 2 also shows that nothing is flipped inside a target.
    Clip(1.9f, 2.5f, 10.2f, 20.7f);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 1);
    EXPECT_EQ(box[1], 2);
    EXPECT_EQ(box[2], 9);
    EXPECT_EQ(box[3], 18);
    Clip();
    EndTarget();
}

TEST_F(Display, ModelViewIsWorldTimesView) {
    float world[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1};
    SetMatrix(0, world);
    SetMatrix(1, view);
    // Row vectors: translate by (5, 6) after scaling, then by (10, 20).
    EXPECT_FLOAT_EQ(gWorkMatrix[0], 2.0f);
    // 5 + 10 = 15 and 6 + 20 = 26. The opposite order would scale the view's offset as well and
    // give 10 * 2 + 5 = 25.
    EXPECT_FLOAT_EQ(gWorkMatrix[12], 15.0f);
    EXPECT_FLOAT_EQ(gWorkMatrix[13], 26.0f);
    float uploaded[16];
    glGetUniformfv(Render::gProgram, Render::gUModelView, uploaded);
    EXPECT_EQ(0, std::memcmp(uploaded, gWorkMatrix, sizeof uploaded));
    world[12] = 0;
    SetMatrix(0, world);
    EXPECT_FLOAT_EQ(gWorkMatrix[12], 10.0f) << "the stored view stays";
    float out[16];
    GetMatrix(1, out);
    EXPECT_EQ(0, std::memcmp(out, view, sizeof out));

    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SetMatrix(3, scale);
    // A null matrix resets the slot to identity, so the 2 stored just before has to be gone.
    SetMatrix(3, nullptr);
    GetMatrix(3, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    float marker[16];
    // The marker pattern shows whether GetMatrix wrote at all: slot 5 is not accepted, and the
    // output must keep its old bytes.
    std::memset(marker, 0x7f, sizeof marker);
    std::memcpy(out, marker, sizeof out);
    SetMatrix(5, scale);
    GetMatrix(5, out);
    EXPECT_EQ(0, std::memcmp(out, marker, sizeof out));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The fixture restores sizes only, so the world and view matrices are reset here for the tests
    // that follow.
    SetMatrix(0, identity);
    SetMatrix(1, identity);
}

TEST_F(Display, WithoutADepthBufferClearAndZBufferLeaveDepthAlone) {
    ASSERT_EQ(GetZDepth(), 0.0f);
    EnableZBuffer();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    Clear(0, 0, 0, 1);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], gResolutionWidth);
    EXPECT_EQ(gCurrentTexture[0], -2);
    float out[6];
    GetViewport(out);
    EXPECT_FLOAT_EQ(out[2], static_cast<float>(gResolutionWidth));
    EXPECT_FLOAT_EQ(out[5], 1.0f);
}

TEST_F(Display, CullingModes) {
    // GL culls back faces by default. Declaring clockwise triangles the front ones therefore
    // removes the counter-clockwise ones, and the other mode is the reverse.
    CullCCW();
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(front, GL_CW);
    CullCW();
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CCW);
    CullNone();
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST(GraphicsQueries, TextQueriesAndTheVideoMemory) {
    EXPECT_EQ(Query("KludgeRGBA"), 1);
    EXPECT_EQ(Query("kLUDGErgba"), 1);
    EXPECT_EQ(Query("NoShaders"), 0);
    EXPECT_EQ(Query("maxtexturesize"), 0);
    EXPECT_EQ(Query(static_cast<const char*>(nullptr)), 0);
    // The system memory in megabytes serves as the answer. Widening before the multiplication
    // matters, because 2048 * 1048576 no longer fits a 32-bit int.
    EXPECT_EQ(GetVRAM(), static_cast<int64_t>(SDL_GetSystemRAM()) * 1048576);
}

TEST(GraphicsQueries, FakeDeviceRowsMatchByPrefixAndLaterRowsWin) {
    struct Case {
        const char* option;
        unsigned char kind;
        bool small;
        int width, height;
    };
    const Case cases[] = {
        {"fakephone:iPhone", 1, true, 736, 414},           {"FAKEPHONE:IPHONEX+portrait", 1, true, 414, 896},
        {"fakephone:iPhoneX+Portrait", 1, true, 896, 414}, {"fakephone:ipadpro", 1, false, 683, 512},
        {"fakeweb:brindleparksmall", 2, true, 922, 487},   {"fakesteamdeck", 4, true, 1280, 800},
    };
    for (const Case& c : cases) {
        // Set to true before each query, so that the false of the ipadpro row can only come from
        // QueryFake itself.
        gFakeSmallScreen = true;
        EXPECT_EQ(QueryFake(c.option), 0);
        EXPECT_EQ(gFakeDevice, c.kind) << c.option;
        EXPECT_EQ(IsSmallScreen(), c.small) << c.option;
        EXPECT_EQ(GetFakeDeviceResolutionX(), c.width) << c.option;
        EXPECT_EQ(GetFakeDeviceResolutionY(), c.height) << c.option;
    }
    // The last row of the loop, kind 4, is still in force here: it is a fake device but not a
    // phone.
    EXPECT_TRUE(IsFakeDevice());
    EXPECT_FALSE(IsFakePhone());
    OS_Core::gReserveTopScreen = OS_Core::gReserveBottomScreen = 0;
    QueryFake("FAKEPHONE:IPHONEX+portrait+notch");
    EXPECT_TRUE(IsFakePhone());
    EXPECT_EQ(OS_Core::gReserveTopScreen, 44);
    EXPECT_EQ(OS_Core::gReserveBottomScreen, 34);
    OS_Core::gReserveTopScreen = OS_Core::gReserveBottomScreen = 0;
    // Device names match in either case but the suffixes do not: "+Notch" reserves nothing, just
    // as "+Portrait" above left the screen at 896 by 414.
    QueryFake("fakephone:iPhoneX+Notch");
    EXPECT_EQ(OS_Core::gReserveTopScreen, 0);
    gFakeDevice = 0;
    gFakeSmallScreen = false;
    gFakeDeviceResolutionX = gFakeDeviceResolutionY = 0;
}

TEST(GraphicsLocks, RecursiveLockNeedsAsManyUnlocks) {
    ThreadUnlock();  // harmless whether or not the lock exists yet
    EnableThreadGraphics();
    ThreadLock();
    ThreadLock();
    std::atomic<bool> taken{false};
    std::thread other([&taken] {
        ThreadLock();
        taken = true;
        ThreadUnlock();
    });
    // One of two locks is given back, so the other thread must still be waiting.
    ThreadUnlock();
    // Gives the other thread time to take a lock that was wrongly free. A slow machine cannot make
    // the check fail, since the thread stays blocked while the lock is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(taken);
    ThreadUnlock();
    other.join();
    EXPECT_TRUE(taken);
    ImageLoadThreadLock();
    // A second lock from the same thread would hang here if this lock were not recursive.
    ImageLoadThreadLock();
    ImageLoadThreadUnlock();
    ImageLoadThreadUnlock();
}

}  // namespace
