// The batch: when it flushes, what a flush hands to the renderer, and the
// draws that bypass it.

#include "tests/graphics_draw/graphics_fixture.h"

using BatchTest = GraphicsTest;

// A quad adds 4 vertices but asks for room for 6, and it fits while count + 6 stays below the
// capacity of 10000. The 2499th quad sees 9992 + 6 = 9998 and fits. The 2500th sees 9996 + 6 =
// 10002, so the full batch goes out first and the new quad is left alone in the next one, with a
// vertex count of 4.
TEST_F(BatchTest, FullBatchHolds2499QuadsAndThe2500thFlushesFirst) {
    for (int i = 0; i < 2499; ++i) g.FillRect(static_cast<float>(i), 0, 1, 1);
    EXPECT_EQ(core.DrawCount(), 0);
    EXPECT_EQ(g.mVertexCount, 9996);

    g.FillRect(0, 0, 1, 1);
    ASSERT_EQ(core.DrawCount(), 1);
    EXPECT_EQ(core.draws[0].vertexCount, 9996);
    EXPECT_EQ(core.draws[0].triangles, 2 * 2499);
    // The recorder copies vertices only when the stride equals sizeof(Vertex2D), so tests that
    // read them depend on this number.
    EXPECT_EQ(core.draws[0].stride, 24);
    EXPECT_EQ(g.mVertexCount, 4);

    g.FlushDrawBuffer();
    EXPECT_EQ(core.DrawCount(), 2);
    EXPECT_EQ(core.draws[1].vertexCount, 4);
}

// The second quad starts at vertex 4, so its indices are the pattern plus 4: 0, 1, 2, 2, 1, 3
// becomes 4, 5, 6, 6, 5, 7.
TEST_F(BatchTest, QuadsAppendTheSharedIndexPatternAtTheirOwnBase) {
    g.FillRect(0, 0, 1, 1);
    g.FillRect(2, 0, 1, 1);
    g.FlushDrawBuffer();
    ASSERT_EQ(core.DrawCount(), 1);
    std::vector<short> expected = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    EXPECT_EQ(core.draws[0].indices, expected);
    // Read after the flush on purpose: the base must be added to the copies in the batch, while
    // the shared pattern keeps its six values for later quads.
    Array<short>& pattern = Graphics::Index4Array();
    ASSERT_EQ(pattern.mSize, 6);
    EXPECT_EQ(std::vector<short>(pattern.mData, pattern.mData + 6),
              std::vector<short>(expected.begin(), expected.begin() + 6));
}

TEST_F(BatchTest, FlushOfAnEmptyBatchDrawsNothing) {
    g.FlushDrawBuffer();
    g.FlushDrawBuffer();
    EXPECT_EQ(core.DrawCount(), 0);
}

TEST_F(BatchTest, SmallerCapacityFlushesWhenTheReserveDoesNotFit) {
    g.RequestMaxVertices(12, -1);
    g.FillRect(0, 0, 1, 1);  // 0 + 6 < 12
    g.FillRect(0, 0, 1, 1);  // 4 + 6 < 12
    EXPECT_EQ(core.DrawCount(), 0);
    g.FillRect(0, 0, 1, 1);  // 8 + 6 >= 12
    // The third quad forces out the first two and then starts the next batch, so one draw is seen
    // here although three quads were filled.
    EXPECT_EQ(core.DrawCount(), 1);
    // Arrays never shrink.
    EXPECT_EQ(g.mVertices.mSize, 10000);
}

// Vertices in one draw share a texture, so a real change has to send the pending quads out under
// the old one. Binding 3 again changes nothing and does not even reach the renderer.
TEST_F(BatchTest, SameTextureDoesNotFlushButANewOneOrForceDoes) {
    QuadT<KespPoint> q = Square(0, 0, 4), uv = Square(0, 0, 1);
    g.SetTexture(3);
    g.DrawTexturedQuad(q, uv);
    g.SetTexture(3);
    g.DrawTexturedQuad(q, uv);
    EXPECT_EQ(core.DrawCount(), 0);
    EXPECT_EQ(core.boundTextures, std::vector<int>({3}));

    g.SetTexture(4);
    EXPECT_EQ(core.DrawCount(), 1);
    EXPECT_EQ(core.draws[0].vertexCount, 8);
    // The batch is already empty here, so the forced call shows up as a second bind of 4 and not
    // as another draw.
    g.SetTexture(4, true);
    EXPECT_EQ(core.boundTextures, std::vector<int>({3, 4, 4}));
}

// An immediate draw leaves the batch mode at 255, which matches neither plain triangles (0) nor
// indexed primitives (1). The next primitive therefore sees a mode change and flushes, even with
// nothing pending.
TEST_F(BatchTest, AfterAnImmediateIndexedDrawTheNextPrimitiveFlushesAnEmptyBatch) {
    g.FillRect(0, 0, 1, 1);
    Vertex2D v[3];
    short i[3] = {0, 1, 2};
    g.DrawIndexedShapeTranslated(1, 0, 3, v, i);
    ASSERT_EQ(core.DrawCount(), 2);  // the pending quad, then the shape itself
    EXPECT_EQ(core.draws[1].vertexCount, 3);
    EXPECT_EQ(g.mBatchMode, 255);

    g.FillRect(0, 0, 1, 1);
    EXPECT_EQ(core.DrawCount(), 2);  // the empty batch went out without a draw
    EXPECT_EQ(g.mBatchMode, 1);
    g.FlushDrawBuffer();
    EXPECT_EQ(core.DrawCount(), 3);
    EXPECT_EQ(core.draws[2].kind, "indexed");
}

// Triangles without indices and indexed quads cannot share a draw. The two triangles gather in
// mode 0, and the rectangle's switch to mode 1 sends them out together.
TEST_F(BatchTest, PlainTrianglesGoOutAsAListAndIndexedPrimitivesStartANewBatch) {
    g.FillTriangle(KespPoint(0, 0), KespPoint(1, 0), KespPoint(0, 1));
    g.FillTriangle(KespPoint(0, 0), KespPoint(1, 0), KespPoint(0, 1));
    EXPECT_EQ(g.mBatchMode, 0);
    g.FillRect(0, 0, 1, 1);
    ASSERT_EQ(core.DrawCount(), 1);
    EXPECT_EQ(core.draws[0].kind, "list");
    EXPECT_EQ(core.draws[0].triangles, 2);
}

TEST_F(BatchTest, CallerShapesAreTranslatedAndIndexedFromTheirBase) {
    g.FillRect(0, 0, 1, 1);
    // Translation is applied as vertices are appended, so the rectangle already in the batch does
    // not move.
    g.Translate(10, 20);
    Vertex2D v[3];
    SetVertex(v[0], 1, 2, 0x11223344, 0.5f, 0.25f);
    SetVertex(v[1], 3, 4, 0x11223344, 0.5f, 0.25f);
    SetVertex(v[2], 5, 6, 0x11223344, 0.5f, 0.25f);
    short idx[3] = {0, 2, 1};
    g.DrawIndexedShape(1, 3, 3, v, idx);
    g.FlushDrawBuffer();
    ASSERT_EQ(core.DrawCount(), 1);
    const RecordingBackend::Draw& d = core.draws[0];
    ASSERT_EQ(d.vertexCount, 7);
    EXPECT_EQ(d.vertices[4].x, 11.0f);
    EXPECT_EQ(d.vertices[4].y, 22.0f);
    EXPECT_EQ(d.vertices[4].z, 1.0f);
    EXPECT_EQ(d.vertices[4].color, 0x11223344u);
    EXPECT_EQ(d.vertices[4].u, 0.5f);
    ASSERT_EQ(d.indices.size(), 9u);
    // The rectangle holds vertices 0 to 3, so the shape's base is 4 and its indices 0, 2, 1 become
    // 4, 6, 5.
    EXPECT_EQ(d.indices[6], 4);
    EXPECT_EQ(d.indices[7], 6);
    EXPECT_EQ(d.indices[8], 5);
}

TEST_F(BatchTest, ShapeLargerThanTheBatchIsRefused) {
    std::vector<Vertex2D> v(10000);
    std::vector<short> idx(3, 0);
    // A shape of 10000 vertices cannot pass the strict capacity test even when the batch is empty,
    // so flushing first would not help and nothing is appended.
    g.DrawIndexedShape(1, 10000, 3, v.data(), idx.data());
    EXPECT_EQ(g.mVertexCount, 0);
    g.FlushDrawBuffer();
    EXPECT_EQ(core.DrawCount(), 0);
}

TEST_F(BatchTest, IndexedDrawOfCallerVerticesPassesTheVertexCount) {
    Vertex2D v[4];
    short idx[6] = {0, 1, 2, 2, 1, 3};
    g.FillRect(0, 0, 1, 1);
    // The last argument counts indices, and the renderer gets 6 / 3 = 2 triangles. The pending
    // rectangle is drawn first to keep the drawing order.
    g.DrawShape(v, 4, idx, 6);
    ASSERT_EQ(core.DrawCount(), 2);
    EXPECT_EQ(core.draws[1].vertexCount, 4);
    EXPECT_EQ(core.draws[1].triangles, 2);
}

TEST_F(BatchTest, PumpFlushesFirstAndDividesTheIndexCount) {
    Array<Vertex2D> v;
    v.GuaranteeSize(5, false);
    Array<short> idx;
    // The array has no size set beforehand, so this loop relies on indexing to grow it to 7.
    for (int i = 0; i < 7; ++i) idx[i] = 0;
    g.FillRect(0, 0, 1, 1);
    g.PumpIndexedShape(v, idx);
    ASSERT_EQ(core.DrawCount(), 2);
    EXPECT_EQ(core.draws[1].vertexCount, 5);
    // 7 / 3 rounds down to 2, so the seventh index belongs to no triangle.
    EXPECT_EQ(core.draws[1].triangles, 2);
}

TEST_F(BatchTest, PreFlushHookRunsBeforeEveryNonEmptyFlush) {
    int calls = 0;
    // The lambda captures nothing; the counter reaches it through mPreFlushData.
    g.mPreFlushCallback = [](void* data) { ++*static_cast<int*>(data); };
    g.mPreFlushData = &calls;
    g.FlushDrawBuffer();
    EXPECT_EQ(calls, 0);
    g.FillRect(0, 0, 1, 1);
    g.FlushDrawBuffer();
    EXPECT_EQ(calls, 1);
}

TEST_F(BatchTest, StoredShapesAreMadeUnderTheGraphicsLock) {
    Vertex2D v[3];
    short idx[3] = {0, 1, 2};
    g.CreateShape(v, 3, idx, 3);
    g.UnloadShape(0);
    // Creating and unloading take the lock separately. Comparing the whole list also proves that
    // no other recorded call was made.
    std::vector<std::string> expected = {"ThreadLock", "ThreadUnlock", "ThreadLock", "ThreadUnlock"};
    EXPECT_EQ(core.calls, expected);
}
