// Frame borders, radial wipes, warped meshes and tweaked quads.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/foundation/containers.h"
#include "engine/math/kesp_math.h"
#include "recording_layer.h"

namespace {

// Drawing calls made on a sprite in these tests end up as records in the layer: quads for borders
// and tweaked sprites, a vertex batch with indices and shapes for radial wipes and meshes. Each
// test draws, then compares the records with positions worked out by hand. GoogleTest builds a new
// fixture for each test, so records do not carry over between tests, only between draws within
// one.
class BordersTest : public ::testing::Test {
protected:
    void SetUp() override { gMath.Go(); }

    // Declared before the scope, which holds its address: members are built in order and destroyed
    // in reverse, so the layer outlives the scope.
    RecordingLayer layer;
    ScopedSpriteGraphics scope{&layer};

    // Blends from corner 0 (upper-left) towards corner 1 (upper-right) for u and towards corner 2
    // (lower-left) for v. Reading only x from one edge and only y from the other works as long as
    // the texture quad is upright; a quad stored turned on its page would give wrong texels.
    static KespPoint UV(const Sprite& s, float u, float v) {
        const QuadT<KespPoint>& q = s.mTextureQuad;
        return KespPoint(q.corner[0].x + (q.corner[1].x - q.corner[0].x) * u,
                         q.corner[0].y + (q.corner[2].y - q.corner[0].y) * v);
    }
};

// EXPECT rather than ASSERT, so a miss in x still lets y and the following corners be reported;
// the label tells which point failed.
void ExpectPoint(KespPoint got, float x, float y, const char* what) {
    EXPECT_NEAR(got.x, x, 1e-4f) << what;
    EXPECT_NEAR(got.y, y, 1e-4f) << what;
}

// Fixes the drawing order as well as the places, since the pieces are looked up by index: four
// corners, then upper, lower, left and right side, then the optional fill.
TEST_F(BordersTest, MagicBorderPieceOrderAndFill) {
    Sprite s = MakeSprite(20, 10);
    s.DrawMagicBorder(100.0f, 50.0f, 80.0f, 40.0f, false);
    ASSERT_EQ(layer.quads.size(), 8u);
    struct Span {
        float left, right, top, bottom;
    };
    // Corners keep the full 20 x 10 sprite size. The right ones start at 100 + 80 - 20 = 160 and
    // the lower ones at 50 + 40 - 10 = 80, which leaves 120 to 160 and 60 to 80 for the sides.
    const Span spans[8] = {
        {100, 120, 50, 60},  // upper-left
        {160, 180, 50, 60},  // upper-right (mirrored)
        {100, 120, 80, 90},  // lower-left (mirrored)
        {160, 180, 80, 90},  // lower-right
        {120, 160, 50, 60},  // upper side
        {120, 160, 80, 90},  // lower side
        {100, 120, 60, 80},  // left side
        {160, 180, 60, 80},  // right side
    };
    for (int i = 0; i < 8; ++i) {
        // Left() to Bottom() give the extent whichever way the corners run, so a mirrored piece
        // passes here too; the mirroring has to be checked on the raw corners below.
        EXPECT_FLOAT_EQ(layer.quads[i].Left(), spans[i].left) << i;
        EXPECT_FLOAT_EQ(layer.quads[i].Right(), spans[i].right) << i;
        EXPECT_FLOAT_EQ(layer.quads[i].Top(), spans[i].top) << i;
        EXPECT_FLOAT_EQ(layer.quads[i].Bottom(), spans[i].bottom) << i;
    }
    // Mirrored corners: the quad's left corners lie right of its right ones.
    EXPECT_GT(layer.quads[1].quad.corner[0].x, layer.quads[1].quad.corner[1].x);
    // The lower-left piece is turned upside down instead: its upper corners lie at y = 90 and its
    // lower ones at y = 80.
    EXPECT_GT(layer.quads[2].quad.corner[0].y, layer.quads[2].quad.corner[2].y);
    // The upper side stretches the last 5 % column; the lower side flips it.
    ExpectPoint(layer.quads[4].uv.corner[0], UV(s, 0.95f, 0).x, UV(s, 0.95f, 0).y, "upper side UL");
    ExpectPoint(layer.quads[5].uv.corner[0], UV(s, 0.95f, 1).x, UV(s, 0.95f, 1).y, "lower side UL");
    // The right side flips the left side's texture left to right.
    ExpectPoint(layer.quads[7].uv.corner[0], UV(s, 1, 0.95f).x, UV(s, 1, 0.95f).y, "right side UL");
    layer.quads.clear();
    s.DrawMagicBorder(100.0f, 50.0f, 80.0f, 40.0f, true);
    // The fill is one more quad after the same eight, covering the inside from (120, 60) to (160,
    // 80) and starting at the texel 95 % across and 95 % down.
    ASSERT_EQ(layer.quads.size(), 9u);
    EXPECT_FLOAT_EQ(layer.quads[8].Left(), 120.0f);
    EXPECT_FLOAT_EQ(layer.quads[8].Bottom(), 80.0f);
    ExpectPoint(layer.quads[8].uv.corner[0], UV(s, 0.95f, 0.95f).x, UV(s, 0.95f, 0.95f).y, "fill UL");
    // The layer must be left without a translation, or whatever is drawn next would be shifted.
    EXPECT_EQ(layer.GetTranslation().x, 0.0f);
}

// H uses the whole sprite for each end, while H2 and EX_LeftRight use half of it, so the same
// sprite gives ends 20 or 10 wide.
TEST_F(BordersTest, StripsFromHalves) {
    Sprite s = MakeSprite(20, 10);
    s.DrawMagicBorderH(0.0f, 0.0f, 40.0f);
    // The middle is still recorded when the two ends use up the whole width, so the number of
    // quads does not depend on w.
    ASSERT_EQ(layer.quads.size(), 3u);
    EXPECT_FLOAT_EQ(layer.quads[2].Left(), 20.0f);
    EXPECT_FLOAT_EQ(layer.quads[2].Right(), 20.0f);  // zero width at w = 2 width
    layer.quads.clear();
    s.DrawMagicBorderH2(10.0f, 5.0f, 60.0f);
    ASSERT_EQ(layer.quads.size(), 3u);
    // Half of 20 is 10, so the ends cover 10 to 20 and 60 to 70 of a strip running from 10 to 70,
    // and the middle gets the 40 between them.
    EXPECT_FLOAT_EQ(layer.quads[0].Left(), 10.0f);
    EXPECT_FLOAT_EQ(layer.quads[0].Right(), 20.0f);
    EXPECT_FLOAT_EQ(layer.quads[1].Left(), 60.0f);
    EXPECT_FLOAT_EQ(layer.quads[1].Right(), 70.0f);
    EXPECT_FLOAT_EQ(layer.quads[2].Left(), 20.0f);
    EXPECT_FLOAT_EQ(layer.quads[2].Right(), 60.0f);
    // All four corners share one u, so the middle stretches the single column at the sprite's
    // centre and joins both halves without a visible step.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(layer.quads[2].uv.corner[i].x, UV(s, 0.5f, 0).x, 1e-6f);
    // Copied, because the clear that follows would empty a reference to the layer's own list.
    const auto h2 = layer.quads;
    layer.quads.clear();
    // The height of 999 must leave the pieces where H2 put them; the final flag shows only in the
    // texture rows.
    s.DrawMagicBorderEX_LeftRight(10.0f, 5.0f, 60.0f, 999.0f, true);
    ASSERT_EQ(layer.quads.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(layer.quads[i].Left(), h2[i].Left());
        EXPECT_FLOAT_EQ(layer.quads[i].Top(), h2[i].Top());
        // Upside down: the upper corners carry the lower texture corners.
        EXPECT_FLOAT_EQ(layer.quads[i].uv.corner[0].y, h2[i].uv.corner[2].y);
    }
}

// A strip whose picture was trimmed (its clear rows and columns cut off):
// the stretched middle runs between the ends as they are drawn.
TEST_F(BordersTest, StripMiddleJoinsTrimmedEnds) {
    Sprite s = MakeSprite(24, 4);
    // Two rows drawn, one clear row above; two clear columns at the right.
    s.mDrawQuad = QuadT<KespPoint>(KespPoint(-12.0f, -1.0f), KespPoint(10.0f, -1.0f), KespPoint(-12.0f, 1.0f),
                                   KespPoint(10.0f, 1.0f));
    // Centred on y = 10 + 2 = 12, the drawn rows run from 11 to 13. The first end covers 0 to 22
    // and the mirrored one 78 to 100, so the middle must run from 22 to 78. Placed by the full
    // width of 24, it would leave a gap of 2 at either end.
    s.DrawMagicBorderH(0.0f, 10.0f, 100.0f);
    ASSERT_EQ(layer.quads.size(), 3u);
    const auto& end = layer.quads[0];
    const auto& other = layer.quads[1];
    const auto& middle = layer.quads[2];
    EXPECT_FLOAT_EQ(end.Top(), 11.0f);
    EXPECT_FLOAT_EQ(end.Bottom(), 13.0f);
    EXPECT_FLOAT_EQ(middle.Top(), end.Top());
    EXPECT_FLOAT_EQ(middle.Bottom(), end.Bottom());
    EXPECT_FLOAT_EQ(middle.Left(), end.Right());
    EXPECT_FLOAT_EQ(middle.Right(), other.Left());
    EXPECT_FLOAT_EQ(end.Left(), 0.0f);
    EXPECT_FLOAT_EQ(other.Right(), 100.0f);
}

TEST_F(BordersTest, VerticalStripPlacesByDrawSize) {
    // Moves the quad to x from -7 to 13 and y from -7 to 3. The end must still start at exactly
    // (5, 5), so the placement has to cancel this shift.
    Sprite s = MakeSprite(20, 10);
    // Trimmed: the draw quad lies off the origin.
    for (KespPoint& c : s.mDrawQuad.corner) c = KespPoint(c.x + 3.0f, c.y - 2.0f);
    s.mDrawSize = KespPoint(14.0f, 8.0f);
    s.DrawMagicBorderV(5.0f, 5.0f, 50.0f);
    ASSERT_EQ(layer.quads.size(), 3u);
    ExpectPoint(layer.quads[0].quad.corner[0], 5.0f, 5.0f, "top end");
    // The bottom end is drawn upside down from y = 55 up to 55 - 8 = 47. The 8 comes from
    // mDrawSize, not from the quad's own height of 10, and the middle starts at 5 + 8 = 13 by the
    // same measure.
    EXPECT_FLOAT_EQ(layer.quads[1].quad.corner[0].y, 55.0f);  // upper corners on y + h
    EXPECT_FLOAT_EQ(layer.quads[1].quad.corner[2].y, 47.0f);
    EXPECT_FLOAT_EQ(layer.quads[2].Top(), 13.0f);
    EXPECT_FLOAT_EQ(layer.quads[2].Bottom(), 47.0f);
}

// Each corner of the frame takes its own quarter of the sprite, 10 x 5 here. At the sprite's own
// size the quarters meet, so the pieces together must reproduce the picture.
TEST_F(BordersTest, AllCornersAtTheSpriteSizeLooksLikeAPlainDraw) {
    Sprite s = MakeSprite(20, 10);
    s.DrawMagicBorderEX_AllCorners(40.0f, 30.0f, 20.0f, 10.0f, true);
    ASSERT_EQ(layer.quads.size(), 9u);
    for (const RecordingLayer::Quad& q : layer.quads) {
        for (int i = 0; i < 4; ++i) {
            const KespPoint p = q.quad.corner[i];
            // Turns the corner's position back into a fraction of the sprite: a corner at (50, 35)
            // gives (0.5, 0.5), the centre texel. Pieces without area are held to it as well.
            const KespPoint want = UV(s, (p.x - 40.0f) / 20.0f, (p.y - 30.0f) / 10.0f);
            ExpectPoint(q.uv.corner[i], want.x, want.y, "texel under the corner");
        }
    }
    // Only the four quarters have an area.
    int withArea = 0;
    for (const RecordingLayer::Quad& q : layer.quads) withArea += (q.Right() > q.Left() && q.Bottom() > q.Top());
    EXPECT_EQ(withArea, 4);
    layer.quads.clear();
    s.DrawMagicBorderEX_AllCorners(0.0f, 0.0f, 100.0f, 60.0f, false);
    EXPECT_EQ(layer.quads.size(), 8u);
}

TEST_F(BordersTest, TopAndBottomOnly) {
    Sprite s = MakeSprite(20, 10);
    s.DrawMagicBorderEX_LeftRight_TopOnly(0.0f, 0.0f, 100.0f, 105.0f, false);
    ASSERT_EQ(layer.quads.size(), 5u);
    // The top row has the sprite's full height but half its width, so the sides start at 10 and
    // run to the frame's bottom at 105; the right one starts at 100 - 10 = 90.
    EXPECT_FLOAT_EQ(layer.quads[3].Top(), 10.0f);
    EXPECT_FLOAT_EQ(layer.quads[3].Bottom(), 105.0f);
    EXPECT_FLOAT_EQ(layer.quads[4].Left(), 90.0f);
    layer.quads.clear();
    s.DrawMagicBorderEX_LeftRight_TopOnly(0.0f, 0.0f, 100.0f, 105.0f, true);
    ASSERT_EQ(layer.quads.size(), 6u);
    ExpectPoint(layer.quads[5].uv.corner[3], UV(s, 0.5f, 1).x, UV(s, 0.5f, 1).y, "fill texel");
    layer.quads.clear();
    s.DrawMagicBorderEX_LeftRight_BottomOnly(0.0f, 0.0f, 100.0f, 105.0f, true);
    ASSERT_EQ(layer.quads.size(), 6u);
    // The sprite's top row on the frame's bottom edge.
    EXPECT_FLOAT_EQ(layer.quads[0].quad.corner[0].y, 105.0f);
    // Upper corners at 105 and lower ones at 95 mean the row is flipped, which leaves 0 to 95 for
    // the sides.
    EXPECT_FLOAT_EQ(layer.quads[0].quad.corner[2].y, 95.0f);
    EXPECT_FLOAT_EQ(layer.quads[3].Top(), 0.0f);
    EXPECT_FLOAT_EQ(layer.quads[3].Bottom(), 95.0f);
}

TEST_F(BordersTest, FailedGoLiveSkipsEveryPiece) {
    Sprite s = MakeSprite(20, 10);
    // With mLoaded false neither call may record a quad, and the translation must be back at zero
    // even though nothing was drawn.
    s.mLoaded = false;
    s.DrawMagicBorder(0.0f, 0.0f, 100.0f, 60.0f, true);
    s.DrawMagicBorderEX_AllCorners(0.0f, 0.0f, 100.0f, 60.0f, true);
    EXPECT_TRUE(layer.quads.empty());
    EXPECT_EQ(layer.GetTranslation().x, 0.0f);
}

// Triangles of the batch: (first vertex index) for each three.
int Slices(const RecordingLayer& layer) { return static_cast<int>(layer.batch.size() / 3); }

// Half the cross product of two edges, made positive so that the winding does not matter. The
// slice must be below Slices(), as the batch is indexed without a check.
float Area(const RecordingLayer& layer, int slice) {
    const KespPoint a = layer.batch[3 * slice].position;
    const KespPoint b = layer.batch[3 * slice + 1].position;
    const KespPoint c = layer.batch[3 * slice + 2].position;
    return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
}

TEST_F(BordersTest, RadialSlices) {
    Sprite s = MakeSprite(40, 40);
    s.DrawRadial(100.0f, 100.0f, 0.0f, 360.0f);
    ASSERT_EQ(Slices(layer), 10);
    int full = 0, empty = 0;
    // A full slice of 45 degrees covers about 20 * 20 / 2 = 200, and eight of them make up the 40
    // x 40 square. The limit of 1 separates these from slices that have shrunk to almost nothing.
    for (int i = 0; i < 10; ++i) (Area(layer, i) > 1.0f ? full : empty) += 1;
    EXPECT_EQ(full, 8);
    EXPECT_EQ(empty, 2);
    for (const RecordingLayer::Shape& shape : layer.shapes) EXPECT_EQ(shape.mode, 0);
    // The centre of every slice is the sprite's centre.
    ExpectPoint(layer.batch[0].position, 100.0f, 100.0f, "centre");
    EXPECT_EQ(layer.indices.size(), 30u);

    layer.batch.clear();
    layer.shapes.clear();
    s.DrawRadial(100.0f, 100.0f, 10.0f, 20.0f);
    ASSERT_EQ(Slices(layer), 1);
    const double deg = 3.14159265358979 / 180.0;
    // Angles start at the top and grow clockwise. On the top edge the point lies tan(angle)
    // half-widths right of the middle: 10 degrees gives 0.588 of the width, x about 103.5, and 20
    // degrees gives 0.682, x about 107.3.
    const float p1 = static_cast<float>(0.5 + 0.5 * std::tan(10.0 * deg));
    const float p2 = static_cast<float>(0.5 + 0.5 * std::tan(20.0 * deg));
    ExpectPoint(layer.batch[1].position, 80.0f + 40.0f * p1, 80.0f, "a1 on the top edge");
    ExpectPoint(layer.batch[2].position, 80.0f + 40.0f * p2, 80.0f, "a2 on the top edge");
    ExpectPoint(layer.batch[1].uv, UV(s, p1, 0).x, UV(s, p1, 0).y, "a1 texture");

    layer.batch.clear();
    // An end before the start draws nothing, and neither does an infinite end angle, which could
    // not be divided into a finite number of slices.
    s.DrawRadial(100.0f, 100.0f, 180.0f, 0.0f);
    EXPECT_TRUE(layer.batch.empty());
    s.DrawRadial(100.0f, 100.0f, 0.0f, INFINITY);
    EXPECT_TRUE(layer.batch.empty());
    EXPECT_EQ(layer.GetTranslation().x, 0.0f);
}

TEST_F(BordersTest, RadialScaledAndDiagonal) {
    Sprite s = MakeSprite(40, 40);
    s.DrawPieSlice45Scaled(0.0f, 0.0f, 45.0f, 45.0f, 2.0f);
    ASSERT_EQ(layer.batch.size(), 3u);
    // Just inside the corner, about (0.995, 0.005) of the square, scaled by 2.
    const float k = 0.7f * std::sqrt(0.5f);
    const KespPoint got = layer.batch[1].position;
    EXPECT_NEAR(got.x, (-20.0f + 40.0f * (0.5f + k)) * 2.0f, 1e-3f);
    EXPECT_NEAR(got.y, (-20.0f + 40.0f * (0.5f - k)) * 2.0f, 1e-3f);
    EXPECT_LT(got.x, 40.0f);
    EXPECT_GT(got.y, -40.0f);
}

TEST_F(BordersTest, WarpArrays) {
    Sprite s = MakeSprite(40, 20);
    Array<KespPoint> points, uvs;
    // A mesh needs two columns to have any width, so 1 x 5 is raised to 2 x 5 and yields 10
    // points.
    s.MakeWarpArray(IPoint(1, 5), points, uvs);
    EXPECT_EQ(points.mSize, 10);
    EXPECT_EQ(uvs.mSize, 10);
    Array<KespPoint> p2, u2;
    s.MakeWarpArray(IPoint(3, 2), p2, u2);
    ASSERT_EQ(p2.mSize, 6);
    // Points are stored row by row around the sprite's centre: with three columns, 1 and 4 are the
    // middle of the upper and lower row and 5 is the lower-right corner at (20, 10).
    EXPECT_FLOAT_EQ(p2.mData[1].x, 0.0f);  // the middle column at half the width
    EXPECT_FLOAT_EQ(p2.mData[4].x, 0.0f);
    EXPECT_FLOAT_EQ(p2.mData[5].x, 20.0f);
    EXPECT_FLOAT_EQ(p2.mData[5].y, 10.0f);
    EXPECT_NEAR(u2.mData[1].x, 0.25f, 1e-6f);
}

TEST_F(BordersTest, WarpedMesh) {
    Sprite s = MakeSprite(40, 20);
    Array<KespPoint> points, uvs;
    s.MakeWarpArray(IPoint(2, 2), points, uvs);
    Color colours[4] = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1), Color(1, 1, 1, 0.5f)};
    // A half-grey layer colour that must not tint the colours passed in: the packed values below
    // come from the array alone.
    layer.SetColor(Color(0.5f, 0.5f, 0.5f, 0.5f));
    s.DrawWarped(IPoint(2, 2), points.mData, uvs.mData, colours);
    ASSERT_EQ(layer.batch.size(), 4u);
    ASSERT_EQ(layer.indices.size(), 6u);
    // Two triangles for the one cell, sharing the edge between points 1 and 2.
    const int want[6] = {0, 1, 2, 1, 2, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(layer.indices[i], want[i]);
    EXPECT_EQ(layer.shapes[0].mode, 1);
    // Packed with alpha in the highest byte, then blue, green and red. An alpha of 0.5 becomes
    // 0x7F because 127.5 is cut off, not rounded up.
    EXPECT_EQ(layer.batch[0].packed, 0xFF0000FFu);
    EXPECT_EQ(layer.batch[1].packed, 0xFF00FF00u);
    EXPECT_EQ(layer.batch[2].packed, 0xFFFF0000u);
    EXPECT_EQ(layer.batch[3].packed, 0x7FFFFFFFu);
    // Without colours the current colour serves; a mesh too large for the
    // batch is refused whole.
    layer.batch.clear();
    s.DrawWarped(IPoint(2, 2), points.mData, uvs.mData, nullptr);
    ASSERT_EQ(layer.batch.size(), 4u);
    EXPECT_FALSE(layer.batch[0].packedGiven);
    layer.batch.clear();
    layer.indices.clear();
    // One vertex fewer than the mesh needs; neither vertices nor indices may be left behind by the
    // refused draw.
    layer.capacity = 3;
    s.DrawWarped(IPoint(2, 2), points.mData, uvs.mData, nullptr);
    EXPECT_TRUE(layer.batch.empty());
    EXPECT_TRUE(layer.indices.empty());
}

TEST_F(BordersTest, TweakedWithZeroOffsetsIsCenter) {
    Sprite s = MakeSprite(40, 20);
    s.DrawTweaked(KespPoint(70.0f, 30.0f), KespPoint(), KespPoint(), KespPoint(), KespPoint());
    s.Center(70.0f, 30.0f);
    ASSERT_EQ(layer.quads.size(), 2u);
    for (int i = 0; i < 4; ++i) {
        // Compared exactly, without a tolerance: zero offsets must give the very same corners as
        // Center.
        EXPECT_EQ(layer.quads[0].quad.corner[i].x, layer.quads[1].quad.corner[i].x);
        EXPECT_EQ(layer.quads[0].quad.corner[i].y, layer.quads[1].quad.corner[i].y);
    }
    layer.quads.clear();
    s.DrawTweaked(KespPoint(0.0f, 0.0f), KespPoint(-5.0f, 0.0f), KespPoint(), KespPoint(), KespPoint(0.0f, 3.0f));
    // The first offset belongs to the upper-left corner, -20 - 5 = -25, and the last to the
    // lower-right, 10 + 3 = 13.
    ExpectPoint(layer.quads[0].quad.corner[0], -25.0f, -10.0f, "moved upper-left");
    ExpectPoint(layer.quads[0].quad.corner[3], 20.0f, 13.0f, "moved lower-right");
    EXPECT_EQ(layer.GetTranslation().x, 0.0f);
}

}  // namespace
