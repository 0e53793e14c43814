// Colour packing and clamping, clipping, render modes and render targets.

#include <cmath>

#include "engine/app/kesp_console.h"
#include "engine/sprites/kesp_sprite.h"
#include "tests/graphics_draw/graphics_fixture.h"

using StateTest = GraphicsTest;

TEST(PackColorTest, EachChannelIsTheLowByteOfTheTruncatedProduct) {
    struct Case {
        float value;
        int byte;
    };
    const Case cases[] = {
        {1.0f, 255},  {0.5f, 127}, {0.0f, 0}, {0.999f, 254}, {1.5f, 126},  // 382 & 0xFF
        {-0.2f, 205},                                                      // -51 & 0xFF
    };
    // Red and alpha are the lowest and highest byte, so each value is tried at both ends. For
    // example 0.999 * 255 is 254.7 and gives 254, with no rounding up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        uint32_t packed = PackColor(c.value, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(Red(packed), c.byte);
        EXPECT_EQ(Alpha(PackColor(0.0f, 0.0f, 0.0f, c.value)), c.byte);
    }
    // Green fills bits 8 to 15 and blue bits 16 to 23.
    EXPECT_EQ(PackColor(0.0f, 1.0f, 0.0f, 0.0f), 0x0000FF00u);
    EXPECT_EQ(PackColor(0.0f, 0.0f, 1.0f, 0.0f), 0x00FF0000u);
    // Values that no integer can hold, such as NaN or 1e30, pack as 0.
    EXPECT_EQ(PackColor(NAN, 1e30f, 0.0f, 0.0f), 0u);
}

TEST_F(StateTest, ClipColourMultipliesEveryColourSetAfterIt) {
    g.SetClipColor(1, 1, 1, 0.5f);
    g.SetColor(1, 0, 0, 1);
    EXPECT_EQ(Red(g.mPackedColor), 255);
    // The packed colour comes from the product, 0.5 * 255 = 127.5 cut to 127. mColor keeps the
    // colour as it was asked for, and mEffectiveColor holds the product.
    EXPECT_EQ(Alpha(g.mPackedColor), 127);
    EXPECT_EQ(g.mColor, Color(1, 0, 0, 1));
    EXPECT_EQ(g.mEffectiveColor, Color(1, 0, 0, 0.5f));
}

TEST_F(StateTest, AlphaIsClampedButColourIsNot) {
    g.SetColor(2, 0, 0, 1.7f);
    EXPECT_EQ(g.mColor.a, 1.0f);
    // Only alpha is held to the range 0 to 1; red stays at 2 in mColor.
    EXPECT_EQ(g.mColor.r, 2.0f);
    g.SetColor(1, 1, 1, -0.2f);
    EXPECT_EQ(g.mColor.a, 0.0f);
    EXPECT_EQ(Alpha(g.mPackedColor), 0);
}

TEST_F(StateTest, ColourChangesDoNotFlushUnlessRenderWhiteIsOn) {
    g.FillRect(0, 0, 1, 1);
    g.SetColor(1, 0, 0, 1);
    g.FillRect(0, 0, 1, 1);
    EXPECT_EQ(core.DrawCount(), 0);
    std::vector<Vertex2D> v = Flushed();
    // Each vertex carries its own colour, so one batch can mix them: vertices 0 to 3 are the white
    // rectangle, and vertex 4 starts the red one, with red in the low byte.
    EXPECT_EQ(v[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(v[4].color, 0xFF0000FFu);

    g.RenderWhite(true);
    g.FillRect(0, 0, 1, 1);
    // Counted after the fill, so the one extra draw can only come from SetColor.
    int draws = core.DrawCount();
    g.SetColor(0, 1, 0, 1);
    EXPECT_EQ(core.DrawCount(), draws + 1);
}

TEST_F(StateTest, PushAndPopRestoreColourAndTranslation) {
    g.SetColor(0.5f, 0.5f, 0.5f, 1);
    g.PushColor();
    g.PushTranslate();
    g.SetColor(1, 0, 0, 1);
    g.Translate(3, 4);
    // Pops run in the reverse order of the pushes.
    g.PopTranslate();
    g.PopColor();
    EXPECT_EQ(g.mColor, Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(g.mTranslation, KespPoint(0, 0));
}

TEST_F(StateTest, ZeroSizeClipClipsEverythingAndNegativeRemovesIt) {
    // A size of 0 is a real clip that lets nothing through, while a negative size means no clip at
    // all.
    g.Clip(10, 10, 0, 20);
    EXPECT_EQ(g.mClipRect.w, 0.0f);
    ASSERT_EQ(core.clips.size(), 1u);
    EXPECT_EQ(core.clips[0].x1, core.clips[0].x2);

    // One negative side is enough: both stored sizes become -1.
    g.Clip(10, 10, -1, 20);
    EXPECT_EQ(g.mClipRect.w, -1.0f);
    EXPECT_EQ(g.mClipRect.h, -1.0f);
    EXPECT_EQ(core.calls.back(), "ClipOff");
}

TEST_F(StateTest, ClipIsTranslatedAndPopRestoresItExactly) {
    g.Translate(20, 30);
    g.Clip(5, 5, 100, 100);
    KespRect before = g.mClipRect;
    EXPECT_EQ(before.x, 25.0f);
    EXPECT_EQ(before.y, 35.0f);

    g.PushClip();
    g.Translate(100, 0);
    // The translation adds up: 20 + 100 + 10 = 130.
    g.Clip(10, 10, 50, 50);
    EXPECT_EQ(g.mClipRect.x, 130.0f);
    // The saved rectangle already includes the translation it was made under. Adding the current
    // one again would move it from 25 to 125.
    g.PopClip();
    EXPECT_EQ(g.mClipRect.x, before.x);
    EXPECT_EQ(g.mClipRect.y, before.y);
    EXPECT_EQ(g.mClipRect.w, before.w);
    EXPECT_EQ(g.mClipRect.h, before.h);
    EXPECT_EQ(core.clips.back().x1, 25.0f);
    EXPECT_EQ(core.clips.back().y2, 135.0f);
}

TEST_F(StateTest, PoppingANoClipSwitchesClippingOff) {
    g.PushClip();
    g.Clip(0, 0, 50, 50);
    // The translation changes between push and pop to show that a saved "no clip" comes back as
    // such, not as a moved rectangle.
    g.Translate(7, 7);
    g.PopClip();
    EXPECT_EQ(g.mClipRect.w, -1.0f);
    EXPECT_EQ(core.calls.back(), "ClipOff");
}

TEST_F(StateTest, ClipIntoNarrowsAndIgnoresEmptySizes) {
    g.Clip(0, 0, 100, 100);
    // The result is the overlap with the current clip: 50 to 100 across and 60 to 100 down, so 50
    // by 40.
    g.ClipInto(50, 60, 100, 100);
    EXPECT_EQ(g.mClipRect.x, 50.0f);
    EXPECT_EQ(g.mClipRect.y, 60.0f);
    EXPECT_EQ(g.mClipRect.w, 50.0f);
    EXPECT_EQ(g.mClipRect.h, 40.0f);
    size_t clips = core.clips.size();
    // Unlike Clip, a zero size is ignored here, and the renderer hears nothing of it.
    g.ClipInto(0, 0, 0, 10);
    EXPECT_EQ(core.clips.size(), clips);
    EXPECT_EQ(g.mClipRect.w, 50.0f);
}

TEST_F(StateTest, ClipIntoWithoutAClipUsesAWideBoundCentredInTheLetterbox) {
    g.mLetterbox = KespPoint(40, 20);
    g.Clip();
    g.ClipInto(-200000, 10, 400000, 10);
    // The bound is 200000 wide and is shifted by half the letterbox, 40 / 2 = 20, so it starts at
    // -99980. The request is wider on both sides and is cut to it.
    EXPECT_EQ(g.mClipRect.x, -100000.0f + 20.0f);
    EXPECT_EQ(g.mClipRect.w, 200000.0f);
}

TEST_F(StateTest, FrozenClipIsAFloorThatNestedClipsCannotEscape) {
    g.FreezeClip(0, 0, 100, 100);
    // The clip asks for 50 to 250 but is held to the frozen 100, which leaves a width and height
    // of 50.
    g.Clip(50, 50, 200, 200);
    EXPECT_EQ(g.mClipRect.x, 50.0f);
    EXPECT_EQ(g.mClipRect.y, 50.0f);
    EXPECT_EQ(g.mClipRect.w, 50.0f);
    EXPECT_EQ(g.mClipRect.h, 50.0f);

    g.Clip();
    EXPECT_EQ(g.mClipRect.w, 100.0f);
    EXPECT_EQ(core.calls.back(), "ClipOff");

    g.UnfreezeClip();
    EXPECT_FALSE(g.mClipFrozen);
    EXPECT_EQ(g.mClipRect.w, -1.0f);
}

TEST_F(StateTest, ClipCornersPassThroughTheViewMatrix) {
    g.ScaleView(2, KespPoint(0, 0));
    // Both corners are transformed, not just the origin: 10 to 20 becomes 20 to 40, so the width
    // doubles too.
    g.Clip(10, 10, 10, 10);
    EXPECT_EQ(g.mClipRect.x, 20.0f);
    EXPECT_EQ(g.mClipRect.w, 20.0f);
}

TEST_F(StateTest, SettingTheSameBlendModeTwiceFlushesOnce) {
    g.FillRect(0, 0, 1, 1);
    g.RenderAdditive();
    g.FillRect(0, 0, 1, 1);
    g.RenderAdditive();
    g.FillRect(0, 0, 1, 1);
    // The first switch draws the first rectangle. The second changes nothing, so the last two
    // rectangles are still waiting together.
    EXPECT_EQ(core.DrawCount(), 1);
    EXPECT_EQ(core.CountOf("RenderAdditive"), 1);
}

TEST_F(StateTest, PendingModesApplyInTheirOrderBeforeTheNextPrimitive) {
    g.FillRect(0, 0, 1, 1);
    g.ClampTextures();
    // The fields are set directly, which leaves these modes pending until the next primitive
    // applies them.
    g.mBlendMode = 2;
    g.mRenderWhite = 1;
    g.mSaturation = 0.5f;
    g.mBlur = 1.0f;
    g.FillRect(0, 0, 1, 1);
    // The draw comes first because the waiting rectangle belongs to the old modes. The white
    // colour is set before its mode is turned on.
    std::vector<std::string> expected = {"draw:indexed",        "Clamp",       "RenderMultiply",
                                         "SetRenderWhiteColor", "RenderWhite", "RenderSaturation",
                                         "RenderBlurred"};
    EXPECT_EQ(core.calls, expected);
    EXPECT_EQ(core.DrawCount(), 1);
}

TEST_F(StateTest, RenderTargetRoundTripRestoresTheLetterbox) {
    g.mLetterbox = KespPoint(40, 20);
    g.mBaseTranslation = KespPoint(3, 4);
    RenderToSprite target;
    target.mTexture = 7;
    // The target's size is looked up from its texture, so the renderer must know texture 7 before
    // RenderTo.
    core.sizes[7] = {64, 32};

    g.RenderTo(target);
    EXPECT_EQ(g.mLetterbox, KespPoint(0, 0));
    // Inside a target only the base translation counts, as the letterbox is 0 there.
    EXPECT_EQ(g.mTranslation, KespPoint(3, 4));
    EXPECT_EQ(g.mRenderFlags & 1, 1);
    EXPECT_EQ(g.mRenderTargetSize.width, 64);
    EXPECT_EQ(g.mRenderTargetSize.height, 32);
    EXPECT_EQ(g.mTexture, -1);
    EXPECT_NE(g.GetRenderToPixels(), nullptr);

    g.RenderTo();
    EXPECT_EQ(g.mLetterbox, KespPoint(40, 20));
    // Back on the page, half the letterbox is added to the base again: 3 + 20 and 4 + 10.
    EXPECT_EQ(g.mTranslation, KespPoint(23, 14));
    EXPECT_EQ(g.mRenderFlags & 1, 0);
    EXPECT_EQ(g.mRenderToSprite, nullptr);
}

namespace {
// Outside the test because the sink is a lambda that captures nothing and can only reach such a
// variable.
std::string gLastConsoleLine;
}

TEST_F(StateTest, ReadingTargetPixelsOutsideATargetIsRefused) {
    gConsoleSink = [](const char* line) { gLastConsoleLine = line; };
    EXPECT_EQ(g.GetRenderToPixels(), nullptr);
    // The sink is removed before the checks, so a failed check cannot leave it in place for later
    // tests.
    gConsoleSink = nullptr;
    EXPECT_NE(gLastConsoleLine.find("GetRenderToPixels must be used WHILE still rendering to texture!"),
              std::string::npos);
}

TEST_F(StateTest, BeginRenderResetsTheDrawingState) {
    g.SetClipColor(1, 1, 1, 0.5f);
    g.SetColor(1, 0, 0, 1);
    g.Translate(5, 5);
    g.RenderAdditive();
    g.Clip(0, 0, 5, 5);
    g.mLetterbox = KespPoint(10, 0);
    g.BeginRender();
    EXPECT_EQ(g.mPackedColor, 0xFFFFFFFFu);
    // The 5 is half the letterbox width, not what is left of Translate(5, 5): y has gone back to
    // 0.
    EXPECT_EQ(g.mTranslation, KespPoint(5, 0));
    EXPECT_EQ(g.mAppliedBlendMode, 0);
    EXPECT_EQ(g.mClipRect.w, -1.0f);
    EXPECT_EQ(g.mTexture, -1);
    EXPECT_EQ(g.mTextureWrap, 1);
}

TEST_F(StateTest, CPUTreeNestingLeavesTheStateAsItFoundIt) {
    g.Translate(10, 10);
    g.Clip(0, 0, 300, 300);
    g.SetColor(0.5f, 0.5f, 0.5f, 1);
    KespRect clip = g.mClipRect;

    g.PushClip();
    g.Clip(5, 5, 20, 20);
    g.PushTranslate();
    g.PushColor();
    g.Translate(5, 5);
    // The clip took the outer translation, 10 + 5, when it was set. The Translate after it does
    // not move it.
    EXPECT_EQ(g.mClipRect.x, 15.0f);
    g.SetColor(1, 0, 0, 1);
    g.FillRect(0, 0, 1, 1);
    g.PopColor();
    g.PopTranslate();
    g.PopClip();

    EXPECT_EQ(g.mTranslation, KespPoint(10, 10));
    EXPECT_EQ(g.mColor, Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(g.mClipRect.x, clip.x);
    EXPECT_EQ(g.mClipRect.w, clip.w);
    std::vector<Vertex2D> v = Flushed();
    // The vertex was placed with both translations, 10 + 5, when the rectangle was filled, so the
    // pops before the flush do not change it.
    EXPECT_EQ(v[0].x, 15.0f);
}
