// Segments, telescoped strips and panels, tiles.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "recording_layer.h"

namespace {

// The helpers read whatever the layer has recorded since its last clear, so a test that draws
// several times clears the quads between draws. Push and pop counts keep adding up, which lets one
// ExpectBalanced at the end cover the whole test.
class PiecesTest : public ::testing::Test {
protected:
    RecordingLayer layer;
    ScopedSpriteGraphics scope{&layer};

    // Every recorded corner of a piece with an area shows the texel a plain draw of s at (x, y) shows
    // at that point.
    void ExpectPlainTexture(const Sprite& s, float x, float y) {
        // Assumes an upright texture quad spanning u 0.1 to 0.4 and v 0.2 to 0.6, with (x, y) as
        // the sprite's upper-left corner. For a sprite 30 wide drawn at x = 100, a corner at 115
        // must show u = 0.1 + 0.3 * 0.5 = 0.25.
        for (const RecordingLayer::Quad& q : layer.quads) {
            if (q.Right() <= q.Left() || q.Bottom() <= q.Top()) continue;  // covers nothing
            for (int i = 0; i < 4; ++i) {
                const KespPoint p = q.quad.corner[i];
                const float u = 0.1f + 0.3f * (p.x - x) / static_cast<float>(s.mWidth);
                const float v = 0.2f + 0.4f * (p.y - y) / static_cast<float>(s.mHeight);
                EXPECT_NEAR(q.uv.corner[i].x, u, 1e-5f) << "corner " << i << " at " << p.x;
                EXPECT_NEAR(q.uv.corner[i].y, v, 1e-5f) << "corner " << i << " at " << p.y;
            }
        }
    }
    // Keeps the order of drawing, so an index names a piece. Only extents are returned; a piece
    // drawn right to left looks the same as one drawn left to right.
    std::vector<std::pair<float, float>> Spans() const {
        std::vector<std::pair<float, float>> out;
        for (const RecordingLayer::Quad& q : layer.quads) out.push_back({q.Left(), q.Right()});
        return out;
    }
    void ExpectBalanced() {
        // Equal counts alone do not show which translation was left behind, so its value is
        // checked too.
        EXPECT_EQ(layer.translatePushes, layer.translatePops);
        EXPECT_EQ(layer.colorPushes, layer.colorPops);
        EXPECT_EQ(layer.GetTranslation().x, 0.0f);
        EXPECT_EQ(layer.GetTranslation().y, 0.0f);
    }
};

// Exact comparison on purpose: a whole segment must return the sprite's own corners, not values
// that rounding has moved slightly.
bool SameQuad(const QuadT<KespPoint>& a, const QuadT<KespPoint>& b) {
    for (int i = 0; i < 4; ++i)
        if (a.corner[i].x != b.corner[i].x || a.corner[i].y != b.corner[i].y) return false;
    return true;
}

TEST_F(PiecesTest, WholeSegmentIsTheSprite) {
    Sprite s = MakeSprite(30, 20);
    SpriteSegment whole = s.GetSegment(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(SameQuad(whole.quad, s.mDrawQuad));
    EXPECT_TRUE(SameQuad(whole.uv, s.mTextureQuad));
    s.DrawSegment(100.0f, 50.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    s.Draw(100.0f, 50.0f);
    ASSERT_EQ(layer.quads.size(), 2u);
    EXPECT_TRUE(SameQuad(layer.quads[0].quad, layer.quads[1].quad));
    EXPECT_TRUE(SameQuad(layer.quads[0].uv, layer.quads[1].uv));
    EXPECT_EQ(layer.quads[0].texture, 7);
    ExpectBalanced();
}

TEST_F(PiecesTest, CutsLandOnTheirOwnPixels) {
    struct Case {
        float l, t, r, b;
        float left, right, top, bottom;  // page span for a draw at (100, 50)
    };
    // Fractions are of the 30 x 20 sprite: 0.5 cuts at 100 + 15 = 115, and 0.75 and 0.25 cut at
    // 122.5 and 107.5. With r < l the same strip is covered, and its texture must not turn round.
    const Case cases[] = {
        {0.5f, 0.0f, 1.0f, 1.0f, 115.0f, 130.0f, 50.0f, 70.0f},    // right half
        {0.0f, 0.5f, 1.0f, 1.0f, 100.0f, 130.0f, 60.0f, 70.0f},    // bottom half
        {0.75f, 0.0f, 0.25f, 1.0f, 107.5f, 122.5f, 50.0f, 70.0f},  // r < l
    };
    for (const Case& c : cases) {
        layer.quads.clear();
        Sprite s = MakeSprite(30, 20);
        s.DrawSegment(100.0f, 50.0f, c.l, c.t, c.r, c.b);
        ASSERT_EQ(layer.quads.size(), 1u);
        const RecordingLayer::Quad& q = layer.quads[0];
        EXPECT_FLOAT_EQ(q.Left(), c.left);
        EXPECT_FLOAT_EQ(q.Right(), c.right);
        EXPECT_FLOAT_EQ(q.Top(), c.top);
        EXPECT_FLOAT_EQ(q.Bottom(), c.bottom);
        // The texture under each corner is the plain draw's: unmirrored.
        ExpectPlainTexture(s, 100.0f, 50.0f);
    }
    ExpectBalanced();
}

TEST_F(PiecesTest, RotatedSpriteKeepsItsTextureInEveryCut) {
    Sprite s = MakeSprite(30, 20);
    // Stored turned on the page: u runs down the sides, v along the edges.
    s.mTextureQuad =
        QuadT<KespPoint>(KespPoint(0.4f, 0.2f), KespPoint(0.4f, 0.6f), KespPoint(0.1f, 0.2f), KespPoint(0.1f, 0.6f));
    const float cuts[][4] = {{0.25f, 0.1f, 0.5f, 0.9f}, {0.0f, 0.5f, 1.0f, 1.0f}, {0.9f, 0.2f, 0.1f, 0.3f}};
    for (const auto& c : cuts) {
        SpriteSegment seg = s.GetSegment(c[0], c[1], c[2], c[3]);
        EXPECT_TRUE(SameQuad(seg.uv, s.mTextureQuad)) << c[0] << " " << c[1];
    }
}

TEST_F(PiecesTest, TelescopedHPieceRanges) {
    struct Case {
        float w;
        std::vector<std::pair<float, float>> spans;  // relative to x
    };
    // The ends are thirds, 10 wide. At 75 the 55 between them holds five whole repeats and a cut
    // piece of 5. At 30 the cut piece has no width but is still recorded. At 15 the ends overlap,
    // and the cut piece runs between 5 and 10.
    const Case cases[] = {
        {30.0f, {{0, 10}, {10, 20}, {20, 20}, {20, 30}}},
        {75.0f, {{0, 10}, {10, 20}, {20, 30}, {30, 40}, {40, 50}, {50, 60}, {60, 65}, {65, 75}}},
        {15.0f, {{0, 10}, {5, 10}, {5, 15}}},
    };
    for (const Case& c : cases) {
        layer.quads.clear();
        Sprite s = MakeSprite(30, 20);
        s.DrawTelescopedH(200.0f, 10.0f, c.w);
        auto spans = Spans();
        ASSERT_EQ(spans.size(), c.spans.size()) << "w " << c.w;
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_NEAR(spans[i].first - 200.0f, c.spans[i].first, 1e-3f) << "w " << c.w << " piece " << i;
            EXPECT_NEAR(spans[i].second - 200.0f, c.spans[i].second, 1e-3f) << "w " << c.w << " piece " << i;
        }
    }
    // At the sprite's own width the strip shows the plain picture.
    layer.quads.clear();
    Sprite s = MakeSprite(30, 20);
    s.DrawTelescopedH(200.0f, 10.0f, 30.0f);
    // The piece without width is skipped by the check, so the other three must make up the
    // picture.
    ExpectPlainTexture(s, 200.0f, 10.0f);
    ExpectBalanced();
}

TEST_F(PiecesTest, TelescopedVEndsAtTheHeight) {
    Sprite s = MakeSprite(20, 30);
    s.DrawTelescopedV(0.0f, 0.0f, 75.0f);
    ASSERT_FALSE(layer.quads.empty());
    // Pieces are drawn from top to bottom, so the first and last records are the two ends.
    EXPECT_FLOAT_EQ(layer.quads.front().Top(), 0.0f);
    EXPECT_FLOAT_EQ(layer.quads.back().Bottom(), 75.0f);
    // Top, five middles, the cut piece, the bottom.
    EXPECT_EQ(layer.quads.size(), 8u);
    ExpectBalanced();
}

TEST_F(PiecesTest, NineSliceCountsAndTheCentreFlag) {
    // 30 x 30: thirds of 10; 50 x 40 gives n = 3, m = 2 whole repeats.
    Sprite s = MakeSprite(30, 30);
    s.DrawTelescoped(0.0f, 0.0f, 50.0f, 40.0f, false);
    const size_t all = layer.quads.size();
    // Six columns (left, three repeats, the cut piece, right) times five rows (top, two repeats,
    // the cut piece, bottom). The cut row has no height here, as 40 - 20 is exactly two repeats,
    // but it still counts.
    EXPECT_EQ(all, 5u * 6u);
    layer.quads.clear();
    s.DrawTelescoped(0.0f, 0.0f, 50.0f, 40.0f, true);
    // The flag leaves out the centre: three repeats and a cut piece across, two repeats and a cut
    // piece down, 12 quads in all.
    EXPECT_EQ(layer.quads.size(), all - 3u * 4u);
    // Order: the top row left to right first, the bottom-right corner last.
    EXPECT_FLOAT_EQ(layer.quads.front().Left(), 0.0f);
    EXPECT_FLOAT_EQ(layer.quads.front().Top(), 0.0f);
    EXPECT_FLOAT_EQ(layer.quads.back().Right(), 50.0f);
    EXPECT_FLOAT_EQ(layer.quads.back().Bottom(), 40.0f);
    ExpectBalanced();
}

TEST_F(PiecesTest, WithFillDrawsTheRectangleInTheTintedColour) {
    Sprite s = MakeSprite(30, 30);
    layer.SetColor(Color(1.0f, 0.5f, 1.0f, 1.0f));
    s.DrawTelescopedWithFill(10.0f, 20.0f, 50.0f, 40.0f, Color(0.5f, 1.0f, 1.0f, 0.5f));
    ASSERT_EQ(layer.fills.size(), 1u);
    const KespRect r = layer.fills[0].rect;
    // The border is 10 thick, so its inside starts at (20, 30) and ends at (50, 50). The rectangle
    // runs from (19, 29) to (52, 52) and so reaches under the border on each side.
    EXPECT_FLOAT_EQ(r.x, 19.0f);
    EXPECT_FLOAT_EQ(r.y, 29.0f);
    EXPECT_FLOAT_EQ(r.x + r.w, 10.0f + 50.0f - 10.0f + 2.0f);
    EXPECT_FLOAT_EQ(r.y + r.h, 20.0f + 40.0f - 10.0f + 2.0f);
    // Layer colour and fill colour are multiplied channel by channel: red 1 * 0.5, green 0.5 * 1,
    // alpha 1 * 0.5.
    EXPECT_FLOAT_EQ(layer.fills[0].color.r, 0.5f);
    EXPECT_FLOAT_EQ(layer.fills[0].color.g, 0.5f);
    EXPECT_FLOAT_EQ(layer.fills[0].color.a, 0.5f);
    EXPECT_FLOAT_EQ(layer.GetColor().g, 0.5f);  // restored
    // The border is drawn without its centre, whose place the rectangle takes.
    EXPECT_EQ(layer.quads.size(), 5u * 6u - 3u * 4u);
    ExpectBalanced();
}

TEST_F(PiecesTest, CornersWithAndWithoutColour) {
    Sprite s = MakeSprite(30, 30);
    // An alpha of 0 skips the fill altogether, while the four corners are drawn either way.
    s.DrawTelescopedCorners(0.0f, 0.0f, 90.0f, 60.0f, Color(1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_TRUE(layer.fills.empty());
    ASSERT_EQ(layer.quads.size(), 4u);
    EXPECT_FLOAT_EQ(layer.quads[3].Right(), 90.0f);
    EXPECT_FLOAT_EQ(layer.quads[3].Bottom(), 60.0f);
    layer.quads.clear();
    s.DrawTelescopedCorners(0.0f, 0.0f, 90.0f, 60.0f, Color(1.0f, 1.0f, 1.0f, 0.5f));
    // The fill is made of three rectangles; none were recorded before, so the list needs no
    // clearing first.
    EXPECT_EQ(layer.fills.size(), 3u);
    EXPECT_EQ(layer.quads.size(), 4u);
    ExpectBalanced();
}

TEST_F(PiecesTest, Tiles) {
    Sprite s = MakeSprite(16, 8);
    // A count of zero in either direction draws nothing.
    s.DrawTiled(5.0f, 5.0f, 3, 0);
    s.DrawTiled(5.0f, 5.0f, 0, 3);
    s.DrawTiledH(5.0f, 5.0f, 0);
    EXPECT_TRUE(layer.quads.empty());
    s.DrawTiledH(5.0f, 7.0f, 3);
    ASSERT_EQ(layer.quads.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(layer.quads[i].Left(), 5.0f + 16.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(layer.quads[i].Top(), 7.0f);
    }
    layer.quads.clear();
    s.DrawTiled(0.0f, 0.0f, 2, 3);
    ASSERT_EQ(layer.quads.size(), 6u);
    // Column by column.
    EXPECT_FLOAT_EQ(layer.quads[2].Left(), 0.0f);
    EXPECT_FLOAT_EQ(layer.quads[2].Top(), 16.0f);
    EXPECT_FLOAT_EQ(layer.quads[3].Left(), 16.0f);
    layer.quads.clear();
    s.DrawTiledScaled(0.0f, 0.0f, 2, 1, 2.0f);
    ASSERT_EQ(layer.quads.size(), 2u);
    // The scale applies to the step as well as the tile: 16 * 2 = 32, so the tiles touch without
    // gap or overlap.
    EXPECT_FLOAT_EQ(layer.quads[1].Left(), 32.0f);
    EXPECT_FLOAT_EQ(layer.quads[1].Right(), 64.0f);
    EXPECT_FLOAT_EQ(layer.quads[1].Bottom(), 16.0f);
    ExpectBalanced();
}

TEST_F(PiecesTest, NothingWhenTheSpriteCannotDraw) {
    Sprite s = MakeSprite(30, 30);
    s.mLoaded = false;
    s.DrawTelescoped(0.0f, 0.0f, 90.0f, 60.0f, false);
    s.DrawTelescopedH(0.0f, 0.0f, 90.0f);
    s.DrawTiled(0.0f, 0.0f, 2, 2);
    EXPECT_TRUE(layer.quads.empty());
    // Giving up early must not leave a translation or colour pushed on the layer.
    ExpectBalanced();
}

}  // namespace
