// Batching across clips and sheets: with a renderer that takes several
// sheets a batch and says which pixels its scissor keeps, sheet switches and
// upright clips no longer end the batch; quads are cut to the clip on the
// CPU, and shapes that cannot be cut exactly keep the scissor.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine/graphics/kesp_graphics.h"
#include "tests/graphics_draw/graphics_fixture.h"
#include "tests/graphics_draw/recording_backend.h"

namespace {

// Four sheets a batch; its scissor keeps whole units (the page is the window).
class SheetBackend : public RecordingBackend {
public:
    bool BatchesAcrossClipsAndSheets() override { return true; }
    int SheetSlots() override { return 4; }
    void SetSheet(int slot, int texture) override {
        // The bind is logged twice: by name for the order of calls, and as a slot and texture pair
        // that the tests compare.
        calls.push_back("SetSheet");
        sheetBinds.push_back({slot, texture});
    }
    void DrawSheets(void* vertices, const uint8_t* sheets, short* indices, int vertexCount, int triangleCount,
                    int stride) override {
        // The array holds one slot byte per vertex, so vertexCount is its length. It is copied
        // because the tests look at it after the draw has returned.
        drawnSheets.emplace_back(sheets, sheets + vertexCount);
        GraphicsBackend::DrawSheets(vertices, sheets, indices, vertexCount, triangleCount, stride);
    }
    void Clear(float, float, float, float) override { calls.push_back("Clear"); }
    bool ScissorToPage(float* rect) override {
        // Each value drops its fraction towards zero, so 10.4 becomes 10 and 20.7 becomes 20.
        for (int i = 0; i < 4; ++i) rect[i] = std::trunc(rect[i]);
        return true;
    }
    std::vector<std::pair<int, int>> sheetBinds;
    std::vector<std::vector<uint8_t>> drawnSheets;
};

class SheetClipBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        g.SetBackend(&core);
        g.mPageSize.width = 800;
        g.mPageSize.height = 600;
        g.BeginRender();
        // Whatever SetBackend and BeginRender recorded is dropped here, so a test's counts start
        // at zero. Clearing any earlier would leave the calls of BeginRender in them.
        core.calls.clear();
        core.draws.clear();
        core.clips.clear();
        core.sheetBinds.clear();
        core.drawnSheets.clear();
    }
    void TearDown() override { g.SetBackend(nullptr); }

    // Corners go top left, top right, bottom left, bottom right, so vertex 0 and vertex 3 span the
    // quad. The texture runs from 0 to 1 over the whole quad, so a cut at some fraction of a side
    // shows as that same fraction in u or v.
    void Textured(float x, float y, float w, float h) {
        QuadT<KespPoint> q(KespPoint(x, y), KespPoint(x + w, y), KespPoint(x, y + h), KespPoint(x + w, y + h));
        QuadT<KespPoint> uv(KespPoint(0.0f, 0.0f), KespPoint(1.0f, 0.0f), KespPoint(0.0f, 1.0f), KespPoint(1.0f, 1.0f));
        g.DrawTexturedQuad(q, uv);
    }

    // Declared before g, so it is destroyed after it.
    SheetBackend core;
    Graphics g;
};

TEST_F(SheetClipBatchTest, FourSheetsShareABatchAndAFifthEndsIt) {
    // Four textures fill slots 0 to 3 in turn, and nothing is drawn yet.
    for (int texture = 1; texture <= 4; ++texture) {
        g.SetTexture(texture);
        Textured(0.0f, 0.0f, 10.0f, 10.0f);
    }
    EXPECT_EQ(core.DrawCount(), 0);
    // Back to a bound sheet: no bind, no draw.
    g.SetTexture(2);
    Textured(0.0f, 0.0f, 10.0f, 10.0f);
    EXPECT_EQ(core.sheetBinds.size(), 4u);
    EXPECT_EQ(core.DrawCount(), 0);
    // No slot is left, so SetTexture itself draws the five waiting quads, before any quad of
    // texture 5 exists.
    g.SetTexture(5);
    EXPECT_EQ(core.DrawCount(), 1);
    Textured(0.0f, 0.0f, 10.0f, 10.0f);
    g.FlushDrawBuffer();
    ASSERT_EQ(core.drawnSheets.size(), 2u);
    // Four bytes per quad: textures 1 to 4 in slots 0 to 3, then texture 2 again from slot 1, 20
    // bytes in all.
    const std::vector<uint8_t> first = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 1, 1, 1, 1};
    EXPECT_EQ(core.drawnSheets[0], first);
    // Which slot texture 5 takes is left open: the expected byte is read from the last bind.
    EXPECT_EQ(core.drawnSheets[1], std::vector<uint8_t>(4, core.sheetBinds.back().first));
    EXPECT_EQ(core.sheetBinds.back().second, 5);
}

TEST_F(SheetClipBatchTest, UntexturedFillsBetweenSheetsStayInTheBatch) {
    g.SetTexture(7);
    Textured(0.0f, 0.0f, 10.0f, 10.0f);
    g.FillRect(5.0f, 5.0f, 3.0f, 3.0f);
    g.SetTexture(7);
    Textured(0.0f, 0.0f, 10.0f, 10.0f);
    g.FlushDrawBuffer();
    ASSERT_EQ(core.drawnSheets.size(), 1u);
    // 255 marks the vertices of the fill, which use no sheet. The quads on both sides of it share
    // slot 0, so texture 7 kept its slot across the fill.
    const std::vector<uint8_t> sheets = {0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0};
    EXPECT_EQ(core.drawnSheets[0], sheets);
}

TEST_F(SheetClipBatchTest, ClipsCutQuadsWithoutEndingTheBatch) {
    g.SetTexture(3);
    struct Case {
        float x, y, w, h;  // the quad
        int vertices;      // kept
        // Expected corners and texture coordinates after the cut. Cases that keep no vertices
        // leave them zero, and the loop never reads them.
        float left, top, right, bottom, u0, v0, u1, v1;
    };
    // The clip (10.4, 20.7, 30, 40) keeps the units 10 to 40 and 20 to 60.
    const Case cases[] = {
        {0.0f, 0.0f, 100.0f, 100.0f, 4, 10.0f, 20.0f, 40.0f, 60.0f, 0.1f, 0.2f, 0.4f, 0.6f},
        {15.0f, 25.0f, 10.0f, 10.0f, 4, 15.0f, 25.0f, 25.0f, 35.0f, 0.0f, 0.0f, 1.0f, 1.0f},
        {30.0f, 50.0f, 20.0f, 20.0f, 4, 30.0f, 50.0f, 40.0f, 60.0f, 0.0f, 0.0f, 0.5f, 0.5f},
        {45.0f, 25.0f, 10.0f, 10.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0.0f, 0.0f, 10.0f, 100.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "quad at " << c.x << ", " << c.y);
        // Each case pushes and pops its own clip, so the next one starts without it while the
        // batch goes on growing.
        g.PushClip();
        g.Clip(10.4f, 20.7f, 30.0f, 40.0f);
        const int before = g.mVertexCount;
        Textured(c.x, c.y, c.w, c.h);
        g.PopClip();
        ASSERT_EQ(g.mVertexCount - before, c.vertices);
        if (c.vertices == 0) continue;
        // Reading the buffer directly works only while the batch is still waiting, so this also
        // relies on neither the clip nor its pop flushing.
        const Vertex2D* v = g.mVertices.mData + before;
        EXPECT_FLOAT_EQ(v[0].x, c.left);
        EXPECT_FLOAT_EQ(v[0].y, c.top);
        EXPECT_FLOAT_EQ(v[3].x, c.right);
        EXPECT_FLOAT_EQ(v[3].y, c.bottom);
        EXPECT_FLOAT_EQ(v[1].x, c.right);
        EXPECT_FLOAT_EQ(v[2].y, c.bottom);
        // Texture coordinates are cut by the same share as the sides. The first quad spans 0 to
        // 100, so its left edge at 10 gives u 0.1 and its bottom at 60 gives v 0.6. The third
        // spans 30 to 50 and ends at 40, which gives u 0.5.
        EXPECT_NEAR(v[0].u, c.u0, 1e-6f);
        EXPECT_NEAR(v[0].v, c.v0, 1e-6f);
        EXPECT_NEAR(v[3].u, c.u1, 1e-6f);
        EXPECT_NEAR(v[3].v, c.v1, 1e-6f);
    }
    g.FlushDrawBuffer();
    // The three quads that kept vertices leave in one draw, and the renderer was never told of a
    // clip.
    EXPECT_EQ(core.DrawCount(), 1);
    EXPECT_EQ(core.CountOf("Clip"), 0);
    EXPECT_EQ(core.CountOf("ClipOff"), 0);
}

TEST_F(SheetClipBatchTest, AGradientIsCutInProportion) {
    g.Clip(50.0f, 0.0f, 100.0f, 100.0f);
    g.FillRectGradientH(0.0f, 0.0f, 100.0f, 10.0f, Color(0.0f, 0.0f, 0.0f, 1.0f), Color(1.0f, 1.0f, 1.0f, 1.0f));
    g.FillRectGradientV(50.0f, -10.0f, 10.0f, 20.0f, Color(1.0f, 0.0f, 0.0f, 0.0f), Color(1.0f, 0.0f, 0.0f, 1.0f));
    // The comma makes the flush run first, so back() is the batch just drawn. The vertices are
    // copied out, four for each gradient.
    const std::vector<Vertex2D> v = (g.FlushDrawBuffer(), core.draws.back().vertices);
    ASSERT_EQ(v.size(), 8u);
    // Half way across: 127.5 rounds to 128; the right edge keeps white.
    EXPECT_FLOAT_EQ(v[0].x, 50.0f);
    EXPECT_EQ(Red(v[0].color), 128);
    // The colour runs across, so the bottom left corner has the same half-way value as the top
    // left one.
    EXPECT_EQ(Blue(v[2].color), 128);
    EXPECT_EQ(Alpha(v[0].color), 255);
    EXPECT_EQ(Red(v[1].color), 255);
    // Half way down: alpha 127.5 rounds to 128, red stays.
    EXPECT_FLOAT_EQ(v[4].y, 0.0f);
    EXPECT_EQ(Alpha(v[4].color), 128);
    EXPECT_EQ(Red(v[4].color), 255);
    EXPECT_EQ(Alpha(v[6].color), 255);
}

TEST_F(SheetClipBatchTest, ShapesThatCannotBeCutKeepTheScissor) {
    g.Clip(10.0f, 10.0f, 50.0f, 50.0f);
    g.FillRect(0.0f, 0.0f, 100.0f, 100.0f);
    // A diamond is no upright rectangle.
    QuadT<KespPoint> diamond(KespPoint(30.0f, 0.0f), KespPoint(60.0f, 30.0f), KespPoint(0.0f, 30.0f),
                             KespPoint(30.0f, 60.0f));
    // The diamond ends the first batch: the rectangle already cut is drawn before the scissor goes
    // on, and the diamond goes out whole under it.
    g.FillQuad(diamond);
    // This rectangle can be cut again, so it may not share the diamond's batch and is drawn with
    // the scissor off.
    g.FillRect(0.0f, 0.0f, 100.0f, 100.0f);
    g.Clip();
    g.FlushDrawBuffer();
    ASSERT_EQ(core.DrawCount(), 3);
    // The cut rectangle, then the diamond under the scissor, then the scissor off.
    ASSERT_EQ(core.clips.size(), 1u);
    // Recorded clips hold edges, not sizes: the bottom is 10 + 50 = 60.
    EXPECT_FLOAT_EQ(core.clips[0].x1, 10.0f);
    EXPECT_FLOAT_EQ(core.clips[0].y2, 60.0f);
    const std::vector<std::string> expected = {"draw:indexed", "Clip", "draw:indexed", "ClipOff", "draw:indexed"};
    std::vector<std::string> seen;
    // Only draws and scissor changes are kept, since their order is what matters here; rfind at
    // position 0 tests for the prefix.
    for (const std::string& c : core.calls)
        if (c == "Clip" || c == "ClipOff" || c.rfind("draw:", 0) == 0) seen.push_back(c);
    EXPECT_EQ(seen, expected);
    // The diamond keeps its own first corner, while the rectangle after it starts at the clip's
    // left edge instead of 0.
    EXPECT_EQ(core.draws[1].vertices[0].x, 30.0f);
    EXPECT_EQ(core.draws[2].vertices[0].x, 10.0f);
}

TEST_F(SheetClipBatchTest, TheClipFollowsAZoomAndARotationKeepsTheScissor) {
    g.ScaleView(2.0f, KespPoint(0.0f, 0.0f));
    g.Clip(10.0f, 10.0f, 20.0f, 20.0f);
    g.FillRect(0.0f, 0.0f, 100.0f, 100.0f);
    g.FlushDrawBuffer();
    ASSERT_EQ(core.DrawCount(), 1);
    // Vertices stay in units from before the zoom. On the page the doubled clip runs from 20 to
    // 60, so the cut falls at 10 and 30 here.
    EXPECT_FLOAT_EQ(core.draws[0].vertices[0].x, 10.0f);
    EXPECT_FLOAT_EQ(core.draws[0].vertices[3].y, 30.0f);
    EXPECT_EQ(core.CountOf("Clip"), 0);
    // Under a rotated view the clip is the scissor at once.
    Matrix turned;
    // Terms off the diagonal slant the axes, so an upright rectangle is no longer upright on the
    // page and cannot be cut exactly.
    turned.mData.m[0][1] = 0.5f;
    turned.mData.m[1][0] = -0.5f;
    g.SetViewMatrix(turned);
    EXPECT_EQ(core.CountOf("Clip"), 1);
    g.FillRect(0.0f, 0.0f, 100.0f, 100.0f);
    g.FlushDrawBuffer();
    // The fill keeps its full 0 to 100, because the scissor does the clipping now.
    EXPECT_FLOAT_EQ(core.draws.back().vertices[0].x, 0.0f);
    EXPECT_FLOAT_EQ(core.draws.back().vertices[3].x, 100.0f);
}

TEST_F(SheetClipBatchTest, AClearObeysTheClipTheStateWants) {
    // A clip cut on the CPU becomes the scissor for a clear...
    g.Clip(10.0f, 10.0f, 50.0f, 50.0f);
    g.FillRect(0.0f, 0.0f, 100.0f, 100.0f);
    // The waiting rectangle must be drawn first, or it would land on top of the cleared area. Only
    // then does the scissor go on, for the clear alone.
    g.Clear(0.0f, 0.0f, 0.0f, 1.0f);
    // ...and a removed clip leaves no scissor behind.
    g.Clip();
    g.Clear(0.0f, 0.0f, 0.0f, 1.0f);
    std::vector<std::string> seen;
    for (const std::string& c : core.calls)
        if (c == "Clip" || c == "ClipOff" || c == "Clear" || c.rfind("draw:", 0) == 0) seen.push_back(c);
    const std::vector<std::string> expected = {"draw:indexed", "Clip", "Clear", "ClipOff", "Clear"};
    EXPECT_EQ(seen, expected);
}

}  // namespace
