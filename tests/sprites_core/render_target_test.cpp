// RenderToSprite: live targets, tiling, stopping, import and export.

#include <gtest/gtest.h>

#include "sprite_doubles.h"

namespace {

// A live target is a sprite centred on its own middle: 480 by 320 gives corners at plus and minus
// 240 and 160. The corners run upper left, upper right, lower left, lower right, and the texture
// quad covers the full 0 to 1.
TEST(RenderTarget, GoMakesALiveTargetOfTheWholeTexture) {
    SpriteWorld world;
    RenderToSprite target;
    target.Go(480, 320, true, true);
    ASSERT_TRUE(target.mLoaded);
    EXPECT_EQ(target.mTexture, 20);
    EXPECT_EQ(target.mWidth, 480);
    EXPECT_EQ(target.mHeight, 320);
    // Stop releases the target's texture without this flag, so it stays off even though the target
    // is live.
    EXPECT_FALSE(target.mOwnsTexture);
    EXPECT_EQ(target.mDrawQuad.corner[0], KespPoint(-240, -160));
    EXPECT_EQ(target.mDrawQuad.corner[1], KespPoint(240, -160));
    EXPECT_EQ(target.mDrawQuad.corner[2], KespPoint(-240, 160));
    EXPECT_EQ(target.mDrawQuad.corner[3], KespPoint(240, 160));
    EXPECT_EQ(target.mTextureQuad.corner[0], KespPoint(0, 0));
    EXPECT_EQ(target.mTextureQuad.corner[3], KespPoint(1, 1));
    EXPECT_EQ(target.mFrame, KespRect());
    EXPECT_EQ(world.layer.mCalls, std::vector<std::string>({"CreateRenderer 480x320", "RecoverTime"}));

    // Every draw forces the binding.
    target.Center(0, 0);
    ASSERT_EQ(world.layer.mQuads.size(), 1u);
    EXPECT_TRUE(world.layer.mQuads[0].forced);
    EXPECT_EQ(world.layer.mQuads[0].texture, 20);
}

TEST(RenderTarget, EmptySizesDoNothing) {
    SpriteWorld world;
    // One zero side is enough to refuse. No renderer is created, the texture stays -1, and drawing
    // the target afterwards is harmless.
    for (IPoint size : {IPoint(0, 320), IPoint(480, 0), IPoint(-1, -1)}) {
        RenderToSprite target;
        target.Go(size.x, size.y, true, true);
        EXPECT_FALSE(target.mLoaded);
        EXPECT_EQ(target.mTexture, -1);
        target.Center(0, 0);
    }
    EXPECT_TRUE(world.layer.mCalls.empty());
    EXPECT_TRUE(world.layer.mQuads.empty());
}

TEST(RenderTarget, MakeTileInsetsByHalfATexelEachCall) {
    SpriteWorld world;
    RenderToSprite target;
    target.Go(200, 100, true, false);
    target.MakeTile();
    // Half a texel is 0.5 / 200 = 0.0025 across and 0.5 / 100 = 0.005 down. The far edges move in
    // by the same amounts, to 0.9975 and 0.995.
    EXPECT_FLOAT_EQ(target.mTextureQuad.corner[0].x, 0.0025f);
    EXPECT_FLOAT_EQ(target.mTextureQuad.corner[0].y, 0.005f);
    EXPECT_FLOAT_EQ(target.mTextureQuad.corner[1].x, 0.9975f);
    EXPECT_FLOAT_EQ(target.mTextureQuad.corner[2].y, 0.995f);
    EXPECT_FLOAT_EQ(target.mTextureQuad.corner[3].x, 0.9975f);
    EXPECT_FLOAT_EQ(target.mTextureQuad.corner[3].y, 0.995f);
    target.MakeTile();
    // The inset adds up: a second call moves the left edge from 0.0025 to 0.005. Calling it again
    // for the same texture therefore shrinks the visible area further.
    EXPECT_FLOAT_EQ(target.mTextureQuad.corner[0].x, 0.005f);
}

TEST(RenderTarget, StopReleasesOnceAndASecondGoStopsTheFirst) {
    SpriteWorld world;
    {
        RenderToSprite target;
        target.Go(64, 64, true, true);
        target.Stop();
        target.Stop();
        EXPECT_EQ(world.layer.mUnloaded, std::vector<int>({20}));
        // Stop leaves the old number in place, so mLoaded and not mTexture tells whether the
        // target is live.
        EXPECT_EQ(target.mTexture, 20);
        EXPECT_FALSE(target.mLoaded);

        target.Go(32, 32, false, false);
        // Go on a live target releases the previous texture first: 21 is unloaded before 22 takes
        // its place.
        target.Go(16, 16, true, true);
        EXPECT_EQ(world.layer.mUnloaded, std::vector<int>({20, 21}));
        EXPECT_EQ(target.mTexture, 22);
    }
    // Destruction stops the live one.
    EXPECT_EQ(world.layer.mUnloaded, std::vector<int>({20, 21, 22}));
}

TEST(RenderTarget, DestroyingWhileQuittingKeepsTheTexture) {
    SpriteWorld world;
    world.app.mQuitting = true;
    {
        // The inner block makes the destructor run while the quitting flag is still set. In that
        // state it leaves the texture alone.
        RenderToSprite target;
        target.Go(64, 64, true, true);
    }
    EXPECT_TRUE(world.layer.mUnloaded.empty());
    world.app.mQuitting = false;
}

TEST(RenderTarget, ImportDrawsThePictureIntoTheTarget) {
    SpriteWorld world;
    RenderToSprite target;
    Image picture(10, 6);
    target.Import(picture);
    EXPECT_TRUE(world.layer.mCalls.empty());  // not live: nothing

    target.Go(64, 32, true, true);
    // Drops the calls made by Go, so the list below holds only what Import does: switch to the
    // target, clear it, draw and switch back to the screen.
    world.layer.mCalls.clear();
    target.Import(picture);
    EXPECT_EQ(world.layer.mCalls, std::vector<std::string>({"RenderTo 20", "Clear", "RenderTo screen"}));
    // The picture's upper-left corner at (0, 0) of the target.
    ASSERT_EQ(world.layer.mQuads.size(), 1u);
    // Number 20 is the target, so the picture was loaded as a texture of its own, 21. Its quad
    // starts at (-5, -3) and is drawn at (5, 3), half of 10 by 6, which puts the corner at (0, 0).
    EXPECT_EQ(world.layer.mQuads[0].texture, 21);
    EXPECT_EQ(world.layer.mQuads[0].translation, KespPoint(5, 3));
    EXPECT_EQ(world.layer.mQuads[0].quad.corner[0], KespPoint(-5, -3));
    // The picture's own texture is released on the way out.
    EXPECT_EQ(world.layer.mUnloaded, std::vector<int>({21}));
}

TEST(RenderTarget, ExportLeavesTheImageEmpty) {
    SpriteWorld world;
    RenderToSprite target;
    target.Go(8, 8, true, true);
    Image image;
    target.Export(image, true);
    EXPECT_EQ(image.mPixels, nullptr);
    EXPECT_EQ(image.mWidth, 0);
    // The empty image is what gets written: nothing reaches the file.
    world.layer.mCalls.clear();
    target.ExportPNG("sandbox://shot", true);
    // A write would show up as a SaveImagePNG entry, and even a switch of target would leave one.
    // With no pixels to save, neither happens.
    EXPECT_TRUE(world.layer.mCalls.empty());
}

}  // namespace
