// Sprite: records and values to quads, the half-texel tweak, the page size
// override, loading from images, copies, unloading and the draw family.

#include <gtest/gtest.h>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/math/kesp_math.h"
#include "engine/math/kesp_matrix.h"
#include "engine/sprites/bundle_format.h"
#include "sprite_doubles.h"

namespace {

// The visible part, 40 by 30, is smaller than the full 100 by 50 and lies off centre. All sides
// differ, so swapped axes or mixed-up sizes show in the expected quads.
BundleSpriteEntry TableRecord(bool rotated) {
    BundleSpriteEntry e;
    e.page = 0;
    e.rect = KespRect(10, 20, 40, 30);
    e.width = 100;
    e.height = 50;
    e.drawWidth = 40;
    e.drawHeight = 30;
    e.offsetX = 5;
    e.offsetY = -3;
    e.rotated = rotated;
    return e;
}

// The entry's bytes without the page index byte: the manual record.
void ManualRecord(const BundleSpriteEntry& e, IOBuffer& out) {
    BundleWriter writer;
    writer.WriteSprite(e);
    // ManualLoad gets its texture as an argument, so the record must start at the rectangle.
    // Passing the page byte along would shift every later field by one.
    out.SetMemorySource(writer.Bytes().data() + 1, static_cast<int>(writer.Bytes().size()) - 1);
}

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        gMath.Go();
        // Tests pass texture 4 directly without loading it through the layer, so its size has to
        // be entered by hand.
        world.layer.mSizes[4] = IPoint(256, 256);
    }
    // The override is shared by the whole class and would otherwise reach into the next test.
    void TearDown() override { SpriteBundle::OverrideTextureSize(); }
    SpriteWorld world;
};

TEST_F(SpriteTest, RecordGivesTheQuadsFrameAndSizes) {
    IOBuffer record;
    ManualRecord(TableRecord(false), record);
    Sprite s;
    s.ManualLoad(4, record);
    ASSERT_TRUE(s.mLoaded);
    // The record must be consumed to its last byte, because in a stream the next record follows
    // directly.
    EXPECT_EQ(record.mCursor, record.mSize);
    EXPECT_EQ(s.mTexture, 4);
    EXPECT_FALSE(s.mOwnsTexture);
    // Half of 40 by 30 is taken from the offset (5, -3): 5 - 20 = -15 and -3 - 15 = -18. Adding
    // the visible size gives the opposite corner (25, 12).
    EXPECT_EQ(s.mDrawQuad.corner[0], KespPoint(-15, -18));
    EXPECT_EQ(s.mDrawQuad.corner[1], KespPoint(25, -18));
    EXPECT_EQ(s.mDrawQuad.corner[2], KespPoint(-15, 12));
    EXPECT_EQ(s.mDrawQuad.corner[3], KespPoint(25, 12));
    EXPECT_EQ(s.mTextureQuad.corner[0], KespPoint(10.5f / 256, 20.5f / 256));
    // The left edge moves in by half a texel, 10 + 0.5, and the span is a quarter texel shorter,
    // 39.75 instead of 40. The right edge is therefore 10.5 + 39.75 = 50.25. Downwards it is 20.5
    // + 29.75, again 50.25.
    EXPECT_EQ(s.mTextureQuad.corner[1], KespPoint(50.25f / 256, 20.5f / 256));
    EXPECT_EQ(s.mTextureQuad.corner[2], KespPoint(10.5f / 256, 50.25f / 256));
    EXPECT_EQ(s.mTextureQuad.corner[3], KespPoint(50.25f / 256, 50.25f / 256));
    // The frame is the full picture around the origin and ignores the offset, while the bounds
    // below follow the visible part.
    EXPECT_EQ(s.mFrame, KespRect(-50, -25, 100, 50));
    EXPECT_EQ(s.mDrawSize, KespPoint(40, 30));
    EXPECT_EQ(s.mBounds, KespRect(-15, -18, 40, 30));
    EXPECT_EQ(s.mCenter, KespPoint(5, -3));
    EXPECT_EQ(s.mWidth, 100);
    EXPECT_EQ(s.mHeight, 50);
    EXPECT_EQ(s.mTexelSize, KespPoint(1.0f / 256, 1.0f / 256));
    EXPECT_EQ(s.mHalfTexel, KespPoint(0.5f / 256, 0.5f / 256));
}

TEST_F(SpriteTest, RotatedRecordSwapsTheAxesOfTheQuad) {
    IOBuffer record;
    ManualRecord(TableRecord(true), record);
    Sprite s;
    s.ManualLoad(4, record);
    ASSERT_TRUE(s.mLoaded);
    // Both the size and the offset trade axes: the centre is (-3, 5) and the quad 30 wide and 40
    // high, so the corner is (-3 - 15, 5 - 20).
    EXPECT_EQ(s.mDrawQuad.corner[0], KespPoint(-18, -15));
    EXPECT_EQ(s.mDrawQuad.corner[3], KespPoint(12, 25));
    // The quad's upper-left corner takes the upper-right corner of the page area. Going right on
    // the quad means going down on the page, and going down means going left, so the stored
    // picture is turned a quarter.
    EXPECT_EQ(s.mTextureQuad.corner[0], KespPoint((10.5f + 39.75f) / 256, 20.5f / 256));
    EXPECT_EQ(s.mTextureQuad.corner[1], KespPoint((10.5f + 39.75f) / 256, (20.5f + 29.75f) / 256));
    EXPECT_EQ(s.mTextureQuad.corner[2], KespPoint(10.5f / 256, 20.5f / 256));
    EXPECT_EQ(s.mTextureQuad.corner[3], KespPoint(10.5f / 256, 50.25f / 256));
    // The frame takes the offsets as passed: centre (-3, 5) minus (5, -3).
    EXPECT_EQ(s.mFrame, KespRect(-3 - 5 - 50, 5 + 3 - 25, 100, 50));
    EXPECT_EQ(s.mDrawSize, KespPoint(30, 40));
}

TEST_F(SpriteTest, OverrideSizeReplacesThePageSize) {
    struct Case {
        IPoint override;
        // The zero size stands for no override. Running it second also shows that clearing brings
        // back the 256 of the page itself.
        float divisor;
    } cases[] = {{IPoint(512, 512), 512}, {IPoint(0, 0), 256}};
    for (const Case& c : cases) {
        if (c.override.x != 0)
            SpriteBundle::OverrideTextureSize(c.override.x, c.override.y);
        else
            SpriteBundle::OverrideTextureSize();
        IOBuffer record;
        ManualRecord(TableRecord(false), record);
        Sprite s;
        s.ManualLoad(4, record);
        EXPECT_EQ(s.mTextureQuad.corner[0], KespPoint(10.5f / c.divisor, 20.5f / c.divisor)) << c.divisor;
        EXPECT_EQ(s.mTexelSize, KespPoint(1.0f / c.divisor, 1.0f / c.divisor));
    }
    // The override serves a page whose size the layer does not know.
    SpriteBundle::OverrideTextureSize(512, 512);
    Sprite s;
    // Texture 99 has no entry, so the layer answers (0, 0). Without the override there would be no
    // size to divide by.
    s.ManualLoad(99, KespRect(0, 0, 8, 8), 8, 8, 8, 8, 0, 0, false);
    EXPECT_TRUE(s.mLoaded);
}

TEST_F(SpriteTest, PointsAreReadEvenWhenNothingIsBuilt) {
    BundleSpriteEntry e = TableRecord(false);
    e.points = {KespPoint(1, 2), KespPoint(-3, 4.5f)};
    IOBuffer record;
    ManualRecord(e, record);
    Sprite s;
    s.ManualLoad(4, record);
    ASSERT_EQ(s.mPoints.mSize, 2);
    EXPECT_EQ(s.mPoints[1], KespPoint(-3, 4.5f));
    // Points are read after the fixed fields, so the cursor at the end shows that both were
    // consumed.
    EXPECT_EQ(record.mCursor, record.mSize);

    // A copy by ManualLoad (Sprite&) has the points but keeps its own frame.
    Sprite glyph;
    glyph.mFrame = KespRect(1, 2, 3, 4);
    glyph.ManualLoad(s);
    EXPECT_TRUE(glyph.mLoaded);
    EXPECT_EQ(glyph.mPoints.mSize, 2);
    EXPECT_EQ(glyph.mFrame, KespRect(1, 2, 3, 4));
    EXPECT_EQ(glyph.mTextureQuad.corner[3], s.mTextureQuad.corner[3]);

    // Width 0: nothing is built, yet the stream stays in step.
    e.width = 0;
    IOBuffer empty;
    ManualRecord(e, empty);
    Sprite none;
    none.ManualLoad(4, empty);
    EXPECT_FALSE(none.mLoaded);
    EXPECT_EQ(none.mTexture, -1);
    EXPECT_EQ(none.mPoints.mSize, 2);
    EXPECT_EQ(empty.mCursor, empty.mSize);
}

TEST_F(SpriteTest, PointCountsBeyondTheStreamStopAtItsEnd) {
    BundleSpriteEntry e = TableRecord(false);
    e.points = {KespPoint(7, 8)};
    BundleWriter writer;
    writer.WriteSprite(e);
    std::vector<uint8_t> bytes = writer.Bytes();
    // The count field sits at offset 42 of the entry.
    bytes[42] = 0xFF;
    bytes[43] = 0xFF;
    bytes[44] = 0xFF;
    bytes[45] = 0x7F;
    IOBuffer record;
    record.SetMemorySource(bytes.data() + 1, static_cast<int>(bytes.size()) - 1);
    Sprite s;
    s.ManualLoad(4, record);
    EXPECT_TRUE(s.mLoaded);
    ASSERT_EQ(s.mPoints.mSize, 1);
    EXPECT_EQ(s.mPoints[0], KespPoint(7, 8));
}

TEST_F(SpriteTest, BundleLoadPicksThePageBySignedIndex) {
    world.layer.mSizes[11] = IPoint(64, 64);
    world.layer.mSizes[12] = IPoint(128, 64);
    world.layer.mSizes[14] = IPoint(0, 0);
    Array<int> pages;
    // The list holds two usable pages, a page number of -1 and a page whose size is zero. Index 4
    // is the first beyond the end.
    for (int id : {11, 12, -1, 14}) pages.Add(id);
    struct Case {
        int index;
        bool loaded;
        int texture;
    } cases[] = {{1, true, 12},  {0, true, 11},   {2, false, -1},   {3, false, -1},
                 {4, false, -1}, {-1, false, -1}, {-128, false, -1}};
    for (const Case& c : cases) {
        BundleSpriteEntry e = TableRecord(false);
        // The index is read as a signed byte, so -128 is a negative index and not 128. Negative
        // indexes are refused like those beyond the end.
        e.page = c.index;
        e.rect = KespRect(0, 0, 8, 8);
        BundleWriter writer;
        writer.WriteSprite(e);
        IOBuffer stream;
        stream.SetMemorySource(writer.Bytes().data(), static_cast<int>(writer.Bytes().size()));
        Sprite s;
        s.BundleLoad(0, pages, stream);
        EXPECT_EQ(s.mLoaded, c.loaded) << c.index;
        EXPECT_EQ(s.mTexture, c.texture) << c.index;
        // Holds for the refused pages too. A bad page costs one sprite and leaves the rest of the
        // stream readable.
        EXPECT_EQ(stream.mCursor, stream.mSize) << c.index;
        world.layer.mQuads.clear();
        // Drawing a sprite that was refused must add no quad, so callers need not test mLoaded
        // first.
        s.Center(0, 0);
        EXPECT_EQ(world.layer.mQuads.size(), c.loaded ? 1u : 0u) << c.index;
    }
    // 128 x 64: the tweak divides by each axis.
    IOBuffer stream;
    BundleWriter writer;
    BundleSpriteEntry e = TableRecord(false);
    e.page = 1;
    writer.WriteSprite(e);
    stream.SetMemorySource(writer.Bytes().data(), static_cast<int>(writer.Bytes().size()));
    Sprite s;
    s.BundleLoad(0, pages, stream);
    // Page 1 is 128 by 64, so x is divided by 128 and y by 64. A square page would not show a
    // mix-up.
    EXPECT_EQ(s.mTextureQuad.corner[0], KespPoint(10.5f / 128, 20.5f / 64));

    // Any other which reads nothing and changes nothing.
    IOBuffer untouched;
    untouched.SetMemorySource(writer.Bytes().data(), static_cast<int>(writer.Bytes().size()));
    Sprite other;
    other.BundleLoad(1, pages, untouched);
    EXPECT_EQ(untouched.mCursor, 0);
    EXPECT_FALSE(other.mLoaded);
}

TEST_F(SpriteTest, LoadFromAnImageOwnsItsTextureAndInsetsByTheWidth) {
    // Wider than high, so the checks below can tell which side the inset is taken from.
    Image image(40, 20);
    Sprite s;
    EXPECT_TRUE(s.Load(image, 8888, true));
    EXPECT_EQ(world.layer.mFormats, std::vector<int>({8888}));
    EXPECT_EQ(s.mTexture, 20);
    EXPECT_TRUE(s.mOwnsTexture);
    EXPECT_EQ(s.mDrawQuad.corner[0], KespPoint(-20, -10));
    EXPECT_EQ(s.mDrawQuad.corner[3], KespPoint(20, 10));
    // The inset comes from the width on both axes: 0.5 / 40 = 0.0125 is used vertically as well,
    // although the height is 20.
    const float e = 0.5f / 40;
    EXPECT_EQ(s.mTextureQuad.corner[0], KespPoint(e, e));
    EXPECT_EQ(s.mTextureQuad.corner[3], KespPoint(1 - e, 1 - e));
    EXPECT_EQ(s.mFrame, KespRect(-20, -10, 40, 20));

    Sprite later;
    // With the last argument false the texture is still made, as the 565 in the list shows, but
    // the sprite does not become loaded and the call returns false.
    EXPECT_FALSE(later.Load(image, 565, false));
    EXPECT_FALSE(later.mLoaded);
    later.Load(image, 4444, true);
    EXPECT_EQ(world.layer.mFormats, std::vector<int>({8888, 565, 4444}));

    // An unknown format makes no texture while the quads are still built.
    Sprite odd;
    odd.Load(image, 1234, true);
    EXPECT_EQ(odd.mTexture, -1);
    EXPECT_EQ(odd.mDrawQuad.corner[3], KespPoint(20, 10));
    EXPECT_EQ(world.layer.mFormats.size(), 3u);

    // A layer that wants power-of-two pages gets the picture enlarged; the
    // sprite keeps its own size and maps onto the upper-left part.
    world.layer.mPow2 = true;
    Image odd2(40, 20);
    Sprite padded;
    padded.Load(odd2, 8888, true);
    EXPECT_EQ(odd2.mWidth, 64);
    EXPECT_EQ(odd2.mHeight, 32);
    EXPECT_EQ(padded.mWidth, 40);
    // The corner is at 40 / 64 = 0.625 and 20 / 32 = 0.625, less the inset of 0.0125. The picture
    // itself was enlarged in place, so the caller's image is now 64 by 32.
    EXPECT_EQ(padded.mTextureQuad.corner[3], KespPoint(40.0f / 64 - e, 20.0f / 32 - e));
}

TEST_F(SpriteTest, UnloadReleasesOwnedThingsOnceAndCopiesOwnNothing) {
    Image image(8, 8);
    Sprite owner;
    owner.Load(image, 8888, true);
    const int texture = owner.mTexture;
    owner.mShapes.Add(5);
    // Shape 0 counts as no shape: the release list below holds 5 and 6 only, though the slot is
    // reset to -1 like the others.
    owner.mShapes.Add(0);
    owner.mShapes2.Add(6);

    Sprite copy;
    copy.Copy(&owner);
    // A copy shares the texture number but not the duty to release it, so it must not be drawn
    // after its owner unloads.
    EXPECT_EQ(copy.mTexture, texture);
    EXPECT_FALSE(copy.mOwnsTexture);
    EXPECT_FALSE(copy.mOwnsShapes);
    copy.Unload();
    EXPECT_TRUE(world.layer.mUnloaded.empty());
    EXPECT_TRUE(world.layer.mShapesUnloaded.empty());
    EXPECT_EQ(copy.mTexture, -1);

    {
        // Assignment and copy construction follow the same rule. The block ends both sprites, and
        // the check after it shows that their destructors release nothing.
        Sprite assigned;
        assigned = owner;
        EXPECT_FALSE(assigned.mOwnsTexture);
        Sprite constructed(owner);
        EXPECT_FALSE(constructed.mOwnsTexture);
    }
    EXPECT_TRUE(world.layer.mUnloaded.empty());

    owner.Unload();
    EXPECT_EQ(world.layer.mUnloaded, std::vector<int>({texture}));
    EXPECT_EQ(world.layer.mShapesUnloaded, std::vector<int>({5, 6}));
    EXPECT_EQ(owner.mShapes[1], -1);
    EXPECT_FALSE(owner.mLoaded);
    // The second call finds nothing left to release, so the lists keep their lengths.
    owner.Unload();
    EXPECT_EQ(world.layer.mUnloaded.size(), 1u);
    EXPECT_EQ(world.layer.mShapesUnloaded.size(), 2u);

    // A sheet sprite forgets its page without releasing it.
    Sprite sheet;
    sheet.ManualLoad(4, KespRect(0, 0, 8, 8), 8, 8, 8, 8, 0, 0, false);
    // Pages belong to the sheet. The sprite resets its number to -1, and the release count stays
    // at 1 from the owner above.
    sheet.Unload();
    EXPECT_EQ(sheet.mTexture, -1);
    EXPECT_EQ(world.layer.mUnloaded.size(), 1u);
}

TEST_F(SpriteTest, UnloadDoesNothingWithoutAnApplication) {
    Image image(8, 8);
    Sprite s;
    s.Load(image, 8888, true);
    world.app.mPresent = false;
    // Returns before changing anything, so even mLoaded keeps its value.
    s.Unload();
    EXPECT_TRUE(s.mLoaded);
    EXPECT_TRUE(world.layer.mUnloaded.empty());
    world.app.mPresent = true;
}

TEST_F(SpriteTest, DrawPutsTheUpperLeftCornerWithIntegerHalves) {
    world.layer.SetTranslation(KespPoint(100, 50));
    Sprite s;
    s.ManualLoad(4, KespRect(0, 0, 7, 5), 7, 5, 7, 5, 0, 0, false);
    s.Draw(10, 10);
    ASSERT_EQ(world.layer.mQuads.size(), 1u);
    // The halves of 7 by 5 are cut to 3 and 2, which keeps whole positions whole: 100 + 10 + 3 =
    // 113 and 50 + 10 + 2 = 62.
    EXPECT_EQ(world.layer.mQuads[0].translation, KespPoint(113, 62));
    EXPECT_EQ(world.layer.mQuads[0].texture, 4);
    s.Center(1.5f, 2);
    // Center adds the point as given, fractions included, and the layer's own translation is back
    // in place after each draw.
    EXPECT_EQ(world.layer.mQuads[1].translation, KespPoint(101.5f, 52));
    EXPECT_EQ(world.layer.GetTranslation(), KespPoint(100, 50));
}

TEST_F(SpriteTest, MatrixDrawsTransformTheQuadAndAddThePoint) {
    Sprite s;
    s.ManualLoad(4, KespRect(0, 0, 4, 2), 4, 2, 4, 2, 0, 0, false);
    s.DrawScaled(10, 20, 2.0f);
    s.DrawRotated(0, 0, 90);
    s.DrawFlipped(0, 0, -1, 1);
    s.DrawScaled(0, 0, KespPoint(1, 3));
    s.DrawRotatedScaled(0, 0, 90, KespPoint(3, 1));
    ASSERT_EQ(world.layer.mQuads.size(), 5u);
    auto ul = [&](int i) { return world.layer.mQuads[static_cast<size_t>(i)].quad.corner[0]; };
    // The corner (-2, -1) is doubled to (-4, -2) and then moved by (10, 20). The position ends up
    // in the corners here, not in the layer's translation.
    EXPECT_EQ(ul(0), KespPoint(6, 18));
    // (x, y) -> (-y, x) rounded: upper-left (-2, -1) lands on (1, -2).
    EXPECT_NEAR(ul(1).x, 1, 1e-6);
    EXPECT_NEAR(ul(1).y, -2, 1e-6);
    EXPECT_EQ(ul(2), KespPoint(2, -1));
    EXPECT_EQ(ul(3), KespPoint(-2, -3));
    // Rotated first, then stretched along the screen's x axis.
    EXPECT_NEAR(ul(4).x, 3, 1e-5);
    EXPECT_NEAR(ul(4).y, -2, 1e-5);
    for (const auto& q : world.layer.mQuads) EXPECT_EQ(q.uv.corner[0], s.mTextureQuad.corner[0]);
}

TEST_F(SpriteTest, TheOtherDrawsUseTheirOwnQuads) {
    Sprite s;
    s.ManualLoad(4, KespRect(0, 0, 4, 2), 4, 2, 4, 2, 1, 0, false);
    s.Center(Vector(10, 20, 0.5f));
    s.DrawScaled(Vector(0, 0, 0.25f), 2);
    ASSERT_EQ(world.layer.mQuads3D.size(), 2u);
    // The visible part itself is centred: the offset is dropped.
    EXPECT_EQ(world.layer.mQuads3D[0][0], Vector(8, 19, 0.5f));
    // Scaling acts on the centred corner (2, 1) only. The depth of 0.25 passes through unscaled.
    EXPECT_EQ(world.layer.mQuads3D[1][3], Vector(4, 2, 0.25f));

    s.Draw(KespRect(5, 6, 10, 20));
    ASSERT_EQ(world.layer.mQuads.size(), 1u);
    // The quad is stretched to the rectangle whatever the sprite's own size: 5 + 10 = 15 and 6 +
    // 20 = 26.
    EXPECT_EQ(world.layer.mQuads[0].quad.corner[3], KespPoint(15, 26));

    Matrix identity, half;
    half.Scale(0.5f, 0.5f, 1);
    s.Draw(identity, half);
    // The second matrix acts on the texture coordinates around their middle. Scaling by a half
    // moves each corner halfway to this point, so the visible section shrinks in place and does
    // not slide towards the page's corner.
    const KespPoint mean((s.mTextureQuad.corner[0].x + s.mTextureQuad.corner[3].x) * 0.5f,
                         (s.mTextureQuad.corner[0].y + s.mTextureQuad.corner[3].y) * 0.5f);
    const KespPoint uv0 = world.layer.mQuads[1].uv.corner[0];
    EXPECT_FLOAT_EQ(uv0.x, mean.x + (s.mTextureQuad.corner[0].x - mean.x) * 0.5f);
    EXPECT_FLOAT_EQ(uv0.y, mean.y + (s.mTextureQuad.corner[0].y - mean.y) * 0.5f);

    QuadT<KespPoint> quad, uv;
    s.Draw(quad, uv, Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1), Color(1, 1, 1, 0));
    ASSERT_EQ(world.layer.mGradients.size(), 1u);
    EXPECT_EQ(world.layer.mGradients[0][2], Color(0, 0, 1, 1));

    // Not loaded: nothing at all.
    Sprite empty;
    // Taken here because the draws above, the gradient included, have already added quads.
    const size_t before = world.layer.mQuads.size();
    empty.Center(0, 0);
    empty.Draw(1, 1);
    empty.Draw(KespRect(0, 0, 1, 1));
    empty.DrawRotated(0, 0, 1);
    empty.Center(Vector(0, 0, 0));
    empty.FillRect(0, 0, 10, 10, 1);
    EXPECT_EQ(world.layer.mQuads.size(), before);
    EXPECT_EQ(world.layer.mQuads3D.size(), 2u);
}

TEST_F(SpriteTest, FillRectTilesCellsWhoseCentresPassTheTest) {
    // With a tile of 40, a width of 100 needs three columns and the last one ends at 120. An area
    // of 40 by 40 still gets four tiles, although one would cover it. At scale 2 a tile is 80
    // wide, so two columns serve for 100.
    struct Case {
        float w, h, scale;
        size_t cells;
    } cases[] = {{100, 100, 1, 9}, {40, 40, 1, 4}, {39, 40, 1, 4}, {100, 100, 2, 4}, {1, 1, 1, 1}};
    for (const Case& c : cases) {
        world.layer.mQuads.clear();
        world.layer.mCalls.clear();
        Sprite s;
        s.ManualLoad(4, KespRect(0, 0, 40, 40), 40, 40, 40, 40, 0, 0, false);
        s.FillRect(0, 0, c.w, c.h, c.scale);
        EXPECT_EQ(world.layer.mQuads.size(), c.cells) << c.w << " " << c.scale;
        // Tiles are drawn whole and reach past the area, so the clip is what trims them. It is set
        // once for all tiles, and each push needs its pop.
        EXPECT_EQ(world.layer.mCalls, std::vector<std::string>({"PushClip", "Clip", "PopClip"}));
        EXPECT_EQ(world.layer.mClip, KespRect(0, 0, c.w, c.h));
    }
    // Columns outside, rows inside: the second cell is the first column's second row.
    world.layer.mQuads.clear();
    Sprite s;
    s.ManualLoad(4, KespRect(0, 0, 40, 40), 40, 40, 40, 40, 0, 0, false);
    s.FillRect(0, 0, 100, 100, 1);
    ASSERT_EQ(world.layer.mQuads.size(), 9u);
    EXPECT_EQ(world.layer.mQuads[1].quad.corner[0], KespPoint(0, 40));
    EXPECT_EQ(world.layer.mQuads[8].quad.corner[3], KespPoint(120, 120));
}

TEST_F(SpriteTest, ConvertUVMapsPictureFractionsToTheVisiblePart) {
    Sprite whole;
    whole.ManualLoad(4, KespRect(0, 0, 100, 50), 100, 50, 100, 50, 0, 0, false);
    float u = 0.75f, v = 0.3f;
    // Both arguments are changed in place. When the stored part is the whole picture, the values
    // come back exactly as they were.
    whole.ConvertUVCoordinate(u, v);
    EXPECT_EQ(u, 0.75f);
    EXPECT_EQ(v, 0.3f);

    // Only the right half of a 100 x 50 picture is stored.
    Sprite right;
    // The stored part is 50 wide with its centre 25 to the right, so it covers 50 to 100 of the
    // picture. A fraction of 0.75 is position 75, and (75 - 50) / 50 = 0.5. The left edge, 0.5,
    // maps to 0.
    right.ManualLoad(4, KespRect(0, 0, 50, 50), 100, 50, 50, 50, 25, 0, false);
    u = 0.75f;
    v = 0.5f;
    right.ConvertUVCoordinate(u, v);
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, 0.5f);
    u = 0.5f;
    right.ConvertUVCoordinate(u, v);
    EXPECT_FLOAT_EQ(u, 0.0f);
}

TEST_F(SpriteTest, GoLiveBindsWithoutForcing) {
    Sprite s;
    // An unloaded sprite reports false and leaves the layer's current binding alone.
    EXPECT_FALSE(s.GoLive(true));
    EXPECT_TRUE(world.layer.mBinds.empty());
    s.ManualLoad(4, KespRect(0, 0, 8, 8), 8, 8, 8, 8, 0, 0, false);
    EXPECT_TRUE(s.GoLive(true));
    EXPECT_EQ(world.layer.mBinds, std::vector<int>({4}));
    // The argument was true, yet the bind is not forced, so the argument is not the force flag of
    // SetTexture.
    EXPECT_FALSE(world.layer.mForced);
}

}  // namespace
