// Matrices, their companions and products, the viewport, projection to the
// page, depth, culling and shader marks.

#include <cmath>

#include "engine/app/kesp_console.h"
#include "engine/graphics/kesp_shader.h"
#include "tests/graphics_draw/graphics_fixture.h"

using MatrixTest = GraphicsTest;

// The scale gives the first column a length of 2, which the companion must bring back to 1.
// Translation sits in row 3 and has to vanish, so that directions are turned but not moved.
TEST_F(MatrixTest, CompanionHasUnitColumnsAndNoTranslation) {
    Matrix m;
    m.Scale(2, 1, 1);
    m.SetTranslate(5, 6, 7);
    g.SetViewMatrix(m);
    const auto& n = g.GetViewMatrixN().mData.m;
    for (int c = 0; c < 3; ++c) {
        float length = std::sqrt(n[0][c] * n[0][c] + n[1][c] * n[1][c] + n[2][c] * n[2][c]);
        EXPECT_FLOAT_EQ(length, 1.0f) << "column " << c;
    }
    EXPECT_EQ(n[3][0], 0.0f);
    EXPECT_EQ(n[3][1], 0.0f);
    EXPECT_EQ(n[3][2], 0.0f);
    EXPECT_EQ(n[3][3], 1.0f);
    // Normalising must work on a copy: the view matrix itself keeps its scale.
    EXPECT_EQ(g.GetViewMatrix().mData.m[0][0], 2.0f);
}

// A column of length 0 cannot be divided by its length; it has to stay 0 and not turn into NaN.
TEST_F(MatrixTest, ZeroColumnStaysZero) {
    Matrix m;
    m.Scale(0, 1, 1);
    g.SetWorldMatrix(m);
    EXPECT_EQ(g.GetWorldMatrixN().mData.m[0][0], 0.0f);
}

// The centre maps to itself and other points move away from it by the factor: 100 + 2 * (110 -
// 100) = 120.
TEST_F(MatrixTest, ScaleViewZoomsAboutItsCentre) {
    g.ScaleView(2, KespPoint(100, 50));
    KespPoint p[2] = {KespPoint(100, 50), KespPoint(110, 50)};
    g.GetViewMatrix().ProcessPoints(p, 2);
    EXPECT_EQ(p[0], KespPoint(100, 50));
    EXPECT_EQ(p[1], KespPoint(120, 50));
    // The renderer holds the same view matrix.
    EXPECT_EQ(core.matrices[1][0], 2.0f);
}

TEST_F(MatrixTest, MatrixSettersFlushFirst) {
    g.FillRect(0, 0, 1, 1);
    g.SetWorldMatrix();
    // This count also guards the next check, because IndexOf gives -1 for a missing draw and -1
    // would pass as earlier.
    EXPECT_EQ(core.DrawCount(), 1);
    EXPECT_LT(core.IndexOf("draw:indexed"), core.IndexOf("SetMatrix"));
}

// The recorder answers 1, 2, 3, 4 for the rectangle, so those values must be replaced: the width
// is 736 - 40 = 696. The depth range is what remains of its answer.
TEST_F(MatrixTest, ViewportIsThePageLessTheLetterboxWithTheRenderersDepths) {
    g.mPageSize.width = 736;
    g.mPageSize.height = 414;
    g.mLetterbox = KespPoint(40, 0);
    // The page fields were written directly, so the cached state is marked stale by hand.
    g.mStaleMask = -1;
    Viewport vp = g.GetViewport();
    EXPECT_EQ(vp.x, 0.0f);
    EXPECT_EQ(vp.y, 0.0f);
    EXPECT_EQ(vp.width, 696.0f);
    EXPECT_EQ(vp.height, 414.0f);
    EXPECT_EQ(vp.farDepth, 1.0f);
}

// The origin lands in the middle of the 800 by 600 page and halfway into the depth of 100.
TEST_F(MatrixTest, ProjectionOfTheOriginIsThePageCentre) {
    g.mZDepth = 100;
    Matrix identity;
    g.SetViewMatrix(identity);
    g.SetWorldMatrix(identity);
    g.SetProjectionMatrix(identity);
    Vector p = g.ManualTransform(Vector(0, 0, 0));
    EXPECT_EQ(p.x, 400.0f);
    EXPECT_EQ(p.y, 300.0f);
    EXPECT_EQ(p.z, 50.0f);

    Viewport vp;
    vp.width = 200;
    vp.height = 100;
    // Screen y runs downward, so 0.5 gives (1 - 0.5) / 2 * 100 = 25. With the flag below it runs
    // upward and gives (1 + 0.5) / 2 * 100 = 75.
    EXPECT_EQ(g.ManualTransform(Vector(0, 0.5f, 0), identity, vp).y, 25.0f);
    g.mRenderFlags |= 1;
    EXPECT_EQ(g.ManualTransform(Vector(0, 0.5f, 0), identity, vp).y, 75.0f);
    // The draw-matrix form keeps the screen rule.
    EXPECT_EQ(g.ManualTransform(Vector(0, 0.5f, 0)).y, 150.0f);
}

// World comes before view in the product, so the translation of 10 is not scaled; the other order
// would give 20. The billboard matrix drops the translation.
TEST_F(MatrixTest, ProductsFollowTheirMatrices) {
    Matrix w, v;
    w.Scale(2, 2, 2);
    v.SetTranslate(10, 0, 0);
    g.SetWorldMatrix(w);
    g.SetViewMatrix(v);
    g.SetProjectionMatrix();
    Matrix& wv = g.GetWorldViewMatrix();
    EXPECT_EQ(wv.mData.m[0][0], 2.0f);
    EXPECT_EQ(wv.mData.m[3][0], 10.0f);
    EXPECT_EQ(g.GetDrawMatrix().mData.m[3][0], 10.0f);
    EXPECT_EQ(g.GetBillboardMatrix().mData.m[3][0], 0.0f);
}

// The masks overlap where changes affect the same values: view, world and projection share 0x50,
// while 0x20 is common to view and world but absent from projection.
TEST_F(MatrixTest, ShaderInUseIsMarkedByEachStateChange) {
    struct Case {
        const char* name;
        void (*change)(Graphics&);
        uint32_t bits;
    };
    const Case cases[] = {
        {"view", [](Graphics& g) { g.SetViewMatrix(); }, 0x272},
        {"world", [](Graphics& g) { g.SetWorldMatrix(); }, 0x171},
        {"projection", [](Graphics& g) { g.SetProjectionMatrix(); }, 0x454},
        {"colour", [](Graphics& g) { g.SetColor(1, 0, 0, 1); }, 0x800},
        {"z-bias", [](Graphics& g) { g.SetZBias(3); }, 0x1000},
        {"alpha threshold", [](Graphics& g) { g.SetAlphaThreshold(0.5f); }, 0x2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marks add up in a shader, so each case gets a new one to compare its mask exactly.
        Shader shader;
        g.mShader = &shader;
        c.change(g);
        EXPECT_EQ(shader.mDirty, c.bits);
        // The shader dies at the end of this pass, so the pointer must be cleared before then.
        g.mShader = nullptr;
    }
}

TEST_F(MatrixTest, DepthTestsPassTheirCodes) {
    g.ZNormal();
    g.ZReverse();
    g.ZEqual();
    g.ZLess();
    g.ZGreaterEqual();
    g.ZLessEqual();
    EXPECT_EQ(core.zOrders, std::vector<char>({0, 1, 2, 3, 4, 5}));
}

namespace {
// At namespace scope because the console sink below is a lambda without captures.
std::string gWarning;
}

// The recorder's depth of 0 means no depth buffer was requested, so the call ends in a warning.
// With 1000 the same call enables the buffer and selects depth code 0.
TEST_F(MatrixTest, DepthBufferNeedsARequestBeforeStartUp) {
    gConsoleSink = [](const char* line) { gWarning = line; };
    g.ZEnable();
    // The sink is global and would otherwise keep collecting output from later tests.
    gConsoleSink = nullptr;
    EXPECT_EQ(core.CountOf("EnableZBuffer"), 0);
    EXPECT_NE(gWarning.find("Warning: You called Graphics::EnableZBuffer without requesting a ZBuffer before startup!"),
              std::string::npos);

    core.zDepth = 1000;
    g.ZEnable();
    EXPECT_EQ(core.CountOf("EnableZBuffer"), 1);
    EXPECT_EQ(core.zOrders.back(), 0);
}

// Culling is already off at the start of a frame, so CullNone leaves the pending rectangle alone.
TEST_F(MatrixTest, CullingFlushesOnlyWhenTheModeChanges) {
    g.FillRect(0, 0, 1, 1);
    g.CullNone();
    EXPECT_EQ(core.DrawCount(), 0);
    g.CullCW();
    EXPECT_EQ(core.DrawCount(), 1);
    EXPECT_EQ(g.mCullMode, 2);
}

// A view translation of -5 puts the camera at z = 5, and the far end lies 1000 further at 1005.
// The right edge of the viewport maps to 1, times the depth gives x = 1000. The depth is thus
// measured along z and not along the slanted ray.
TEST_F(MatrixTest, PickingRayStartsAtTheCameraAndRunsTheDepthOfTheScene) {
    core.zDepth = 1000;
    Matrix projection;
    projection.mData.m[3][2] = -1.0f;
    g.m3DProjectionMatrix = projection;
    g.m3DViewMatrix.SetTranslate(0, 0, -5);
    g.m3DViewport.width = 100;
    g.m3DViewport.height = 100;

    Vector start, end;
    g.ScreenPosToRay(50, 50, start, end);
    EXPECT_EQ(start, Vector(0, 0, 5));
    EXPECT_EQ(end, Vector(0, 0, 1005));

    g.ScreenPosToRay(100, 50, start, end);
    EXPECT_EQ(end, Vector(1000, 0, 1005));
}

TEST_F(MatrixTest, Go3DTakesASnapshotAndGo2DPutsThePageBack) {
    core.zDepth = 1000;
    g.mPageSize = Graphics::IntSize{736, 414};
    g.SetProjectionMatrix();
    g.Go3D(Vector(0, 0, -10), Vector(1, 2, 3), Vector(0, 1, 0), 60);
    EXPECT_TRUE(g.m3D);
    EXPECT_EQ(g.mLookAt, Vector(1, 2, 3));
    EXPECT_EQ(core.CountOf("EnableZBuffer"), 1);
    EXPECT_EQ(g.m3DViewport.width, 736.0f);
    EXPECT_EQ(g.mStaleMask, -1);

    // Changes the colour so that the return to white in Go2D can be seen.
    g.SetColor(1, 0, 0, 1);
    g.Go2D();
    EXPECT_FALSE(g.m3D);
    EXPECT_EQ(g.mPackedColor, 0xFFFFFFFFu);
    EXPECT_EQ(g.mTexture, -1);
    EXPECT_EQ(g.mShader, nullptr);
}
