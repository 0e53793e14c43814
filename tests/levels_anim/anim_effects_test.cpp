// The effects' updates, lifetimes, sounds and random draws. Lifetimes that
// follow from float steps are derived here from the same float arithmetic.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/foundation/containers.h"
#include "engine/math/crmath.h"
#include "engine/sprites/kesp_sprite.h"
#include "tests/levels_anim/anim_fixture.h"

namespace {

using anim_test::AnimTest;
using anim_test::UpdatesToKill;

// ---- Anim_Sprite ----

TEST_F(AnimTest, SpriteUpdateMovesThenDragsAcceleratesAndDamps) {
    // The values in this test are halves, quarters and small whole numbers, which floats hold
    // exactly, so exact comparison works.
    Make({"."});
    Anim_Sprite s(nullptr);
    s.position = KespPoint(10.0f, 20.0f);
    s.velocity = KespPoint(1.0f, 2.0f);
    s.drag = KespPoint(0.5f, 0.25f);
    s.acceleration = KespPoint(1.0f, -1.0f);
    s.damping = KespPoint(3.0f, 2.0f);
    s.spin = 7.0f;
    s.scaleStep = 0.5f;
    s.alphaStep = -0.25f;
    s.alphaFactor = 0.5f;
    s.Update();
    // The position takes the old velocity.
    EXPECT_EQ(s.position, KespPoint(11.0f, 22.0f));
    // Drag multiplies the old velocity, acceleration is added, and damping multiplies the sum: x
    // is 3 * (0.5 + 1) = 4.5 and y is 2 * (0.5 - 1) = -1.
    EXPECT_EQ(s.velocity, KespPoint(3.0f * (0.5f * 1.0f + 1.0f), 2.0f * (0.25f * 2.0f - 1.0f)));
    EXPECT_EQ(s.rotation, 7.0f);
    EXPECT_EQ(s.scale, 1.5f);
    // The step is added before the factor is applied: (1 - 0.25) * 0.5 = 0.375. The other order
    // would give 0.25.
    EXPECT_EQ(s.alpha, (1.0f - 0.25f) * 0.5f);
    EXPECT_FALSE(s.IsKilled());
    s.Update();
    // The velocity worked out in the first update takes effect only now, moving the sprite by
    // (4.5, -1) to (15.5, 21).
    EXPECT_EQ(s.position, KespPoint(11.0f + 4.5f, 22.0f + 2.0f * (0.25f * 2.0f - 1.0f)));
    EXPECT_EQ(s.rotation, 14.0f);
}

TEST_F(AnimTest, SpriteColourFadesWithinZeroToOne) {
    Make({"."});
    Anim_Sprite s(nullptr);
    s.color = Color(0.9f, 0.1f, 0.5f, 1.0f);
    s.colorStep = Color(0.2f, -0.2f, 0.125f, 0.5f);
    s.Update();
    EXPECT_EQ(s.color, Color(0.9f, 0.1f, 0.5f, 1.0f)) << "no fade while fadeColor is clear";
    s.fadeColor = true;
    s.Update();
    // Each channel is clamped by itself: 0.9 + 0.2 stops at 1, 0.1 - 0.2 stops at 0, 0.5 + 0.125
    // is kept, and alpha stays at 1.
    EXPECT_EQ(s.color, Color(1.0f, 0.0f, 0.625f, 1.0f));
}

TEST_F(AnimTest, SpriteLifeCountsDown) {
    Make({"."});
    Anim_Sprite s(nullptr);
    s.life = 3;
    EXPECT_EQ(UpdatesToKill(s), 3);
    EXPECT_EQ(s.life, 0);

    Anim_Sprite forever(nullptr);
    // With its default life a sprite has no time limit. 501 is the helper's answer for "still
    // alive after 500 updates".
    EXPECT_EQ(UpdatesToKill(forever, 500), 501);
}

TEST_F(AnimTest, SpriteKilledByAlphaFinishesItsUpdate) {
    Make({"."});
    Anim_Sprite s(nullptr);
    s.alpha = 0.05f;
    s.alphaStep = -0.1f;
    s.life = 5;
    s.fadeColor = true;
    // With zero steps only the clamp can change the colour, so alpha going from 2 to 1 shows that
    // the fade code ran.
    s.colorStep = Color(0.0f, 0.0f, 0.0f, 0.0f);
    s.color = Color(0.5f, 0.5f, 0.5f, 2.0f);
    s.Update();
    EXPECT_TRUE(s.IsKilled());
    // Alpha falls to -0.05 and kills the sprite, yet life is still counted down and the colour
    // still clamped: being killed does not cut the update short.
    EXPECT_EQ(s.life, 4);
    EXPECT_EQ(s.color.a, 1.0f);
}

TEST_F(AnimTest, SparkOfAlphaTwoStaysOpaqueThenFades) {
    Make({"."});
    // Derived in float32: the last update that leaves alpha at 1 or more, and
    // the update that brings it to 0 or below.
    float a = 2.0f;
    int opaqueThrough = 0, killedOn = 0;
    for (int n = 1; killedOn == 0; ++n) {
        // The same steps as the sprite's update: add alphaStep, then multiply by alphaFactor,
        // which is 1 here.
        a = (a + -0.1f) * 1.0f;
        if (a >= 1.0f) opaqueThrough = n;
        if (a <= 0.0f) killedOn = n;
    }
    Anim_Sprite s(nullptr);
    s.alpha = 2.0f;
    s.alphaStep = -0.1f;
    for (int n = 1; n <= killedOn; ++n) {
        s.Update();
        // Compared on every update, so a sprite that fades or dies one update early or late is
        // caught at that update.
        EXPECT_EQ(s.alpha >= 1.0f, n <= opaqueThrough) << n;
        EXPECT_EQ(s.IsKilled(), n == killedOn) << n;
    }
    // The float steps land where the prose says: opaque through the 9th
    // update (2 - 10 x 0.1 ends just under 1), killed on the 20th.
    EXPECT_EQ(opaqueThrough, 9);
    EXPECT_EQ(killedOn, 20);
}

TEST_F(AnimTest, SpriteDrawMarginGrowsWithTheSpriteAndScale) {
    World& w = Make({"."});
    w.drawView = KespRect(0.0f, 0.0f, 100.0f, 100.0f);
    Sprite picture;
    // The margin follows the larger side, here 50, so x may reach 100 + 50 = 150: 149 is drawn and
    // 151 is not.
    picture.mWidth = 30;
    picture.mHeight = 50;
    Anim_Sprite s(&picture);
    s.position = KespPoint(149.0f, 50.0f);
    EXPECT_TRUE(s.CanDraw());
    s.position = KespPoint(151.0f, 50.0f);
    EXPECT_FALSE(s.CanDraw());
    s.scale = 2.0f;  // margin 100
    EXPECT_TRUE(s.CanDraw());
    s.scale = 0.25f;  // never below the sprite's size
    s.position = KespPoint(149.0f, 50.0f);
    EXPECT_TRUE(s.CanDraw());

    // The base class has a fixed margin of 300, which puts the limit at x = 400.
    Anim plain;
    plain.position = KespPoint(399.0f, 50.0f);
    EXPECT_TRUE(plain.CanDraw());
    plain.position = KespPoint(401.0f, 50.0f);
    EXPECT_FALSE(plain.CanDraw());
}

// ---- Anim_SpriteStrip ----

TEST_F(AnimTest, StripRunsItsFramesOnceOrLoops) {
    Make({"."});
    Array<Sprite> frames;
    frames.GuaranteeSize(3, false);
    Anim_SpriteStrip once(&frames);
    EXPECT_EQ(once.sprite, &frames[0]);
    EXPECT_EQ(once.frameCount, 3.0f);
    EXPECT_EQ(UpdatesToKill(once), 6);  // 0.5 a frame, out at 3

    Anim_SpriteStrip looping(&frames);
    looping.loop = true;
    for (int n = 0; n < 6; ++n) looping.Update();
    EXPECT_FALSE(looping.IsKilled());
    // Six updates of 0.5 bring the frame to 3, where a looping strip goes back to 0 instead of
    // being killed.
    EXPECT_EQ(looping.frame, 0.0f);
    looping.Update();
    looping.Update();
    looping.Update();  // frame 1.5
    // Draw picks the sprite from frame and drops the fraction, so 1.5 gives frames[1].
    looping.Draw();
    EXPECT_EQ(looping.sprite, &frames[1]);
}

TEST_F(AnimTest, StripOfAnEmptyArrayGrowsItToOneFrame) {
    Make({"."});
    Array<Sprite> frames;
    Anim_SpriteStrip s(&frames);
    // The constructor changes the caller's array: asking for the first frame of an empty one adds
    // it. With one frame the strip ends after two half steps.
    EXPECT_EQ(frames.mSize, 1);
    EXPECT_EQ(s.frameCount, 1.0f);
    EXPECT_EQ(s.sprite, &frames[0]);
    EXPECT_EQ(UpdatesToKill(s), 2);
}

TEST_F(AnimTest, StripFrameWrapsInAWrappingArray) {
    Make({"."});
    Array<Sprite> frames;
    frames.GuaranteeSize(3, false);
    frames.mFlags |= kArrayWrap;
    Anim_SpriteStrip s(&frames);
    s.frame = 4.75f;
    // 4.75 is cut to 4, and 4 wraps in three frames to index 1.
    s.Draw();
    EXPECT_EQ(s.sprite, &frames[1]);
    // A locked array past its end draws nothing rather than reading outside.
    Array<Sprite> locked;
    locked.GuaranteeSize(2, true);
    Anim_SpriteStrip l(&locked);
    l.frame = 5.0f;
    l.Draw();
    EXPECT_EQ(l.sprite, nullptr);
    // A locked array is not grown to reach the index, unlike the empty one in the test above.
    EXPECT_EQ(locked.mSize, 2);
}

// ---- Anim_ExplodePop ----

TEST_F(AnimTest, ExplodePopDrawsItsStartInOrder) {
    Make({"."});
    // A copy of the generator taken before the effect is built gives the same numbers in advance.
    // The draws below must keep the constructor's order, since each one advances the state.
    KespRandom copy = gRandom;
    const float angle = copy.GetFraction() * 360.0f;
    const float distance = copy.GetFraction() * 10.0f;
    const float rotation = copy.GetFraction() * 360.0f;
    const float spin = copy.GetFraction() * 4.0f + 4.0f;
    const float size = copy.GetFraction() * 0.25f + 1.0f;
    const KespPoint d = gMath.AngleToVector(angle);

    Anim_ExplodePop pop(KespPoint(100.0f, 200.0f));
    EXPECT_EQ(pop.position, KespPoint(100.0f + d.x * distance, 200.0f + d.y * distance));
    EXPECT_EQ(pop.rotation, rotation);
    EXPECT_EQ(pop.spin, spin);
    EXPECT_EQ(pop.size, size);
    EXPECT_EQ(pop.glowAlpha, 1.0f);
    EXPECT_EQ(pop.ringAlpha, 1.0f);
    EXPECT_EQ(pop.flash, 1.0f);
    EXPECT_EQ(pop.growth, 1.0f);
    // Equal state afterwards means the constructor drew as often as the copy did. One draw more or
    // less would also shift every later result from this generator.
    EXPECT_EQ(std::memcmp(&copy, &gRandom, sizeof copy), 0) << "five draws";
}

TEST_F(AnimTest, ExplodePopLifetime) {
    Make({"."});
    // The ring decides when the pop dies. Its alpha is stepped here just as in the update, clamp
    // included.
    float ring = 1.0f;
    int expected = 0;
    do {
        ring = std::max(0.0f, ring - 0.05f);
        ++expected;
    } while (!(ring <= 0.0f));
    Anim_ExplodePop pop(KespPoint(0.0f, 0.0f));
    const float spin = pop.spin, rotation = pop.rotation;
    EXPECT_EQ(UpdatesToKill(pop), expected);
    // Pins the derived count, so a change of float behaviour shows up instead of moving both sides
    // of the comparison together.
    EXPECT_EQ(expected, 20);
    EXPECT_EQ(pop.flash, 0.0f);
    EXPECT_EQ(pop.glowAlpha, 0.0f);
    float r = rotation;
    float g = 1.0f;
    for (int n = 0; n < expected; ++n) {
        // Added up step by step, because rotation + 20 * spin may round differently and the
        // comparison below is exact.
        r += spin;
        g += 0.01f;
    }
    EXPECT_EQ(pop.rotation, r);
    EXPECT_EQ(pop.growth, g);
}

// ---- Anim_Evaporate ----

TEST_F(AnimTest, EvaporateWhitensThenFades) {
    Make({"."});
    float whiteness = 0.0f, alpha = 1.0f;
    int whiteOn = 0, expected = 0;
    for (int n = 1; expected == 0; ++n) {
        whiteness = std::min(1.0f, whiteness + 0.05f);
        if (whiteness >= 1.0f) {
            if (whiteOn == 0) whiteOn = n;
            // Fading starts in the same update that reaches full white, so that update counts for
            // both phases.
            alpha -= 0.015f;
            if (alpha <= 0.0f) expected = n;
        }
    }
    Anim_Evaporate e(nullptr, KespPoint(5.0f, 6.0f));
    EXPECT_EQ(e.alpha, 1.0f);
    EXPECT_EQ(e.whiteness, 0.0f);
    // Stops one update short of full white, where alpha must still be untouched.
    for (int n = 1; n < whiteOn; ++n) e.Update();
    EXPECT_LT(e.whiteness, 1.0f);
    EXPECT_EQ(e.alpha, 1.0f);
    e.Update();
    EXPECT_EQ(e.whiteness, 1.0f);
    EXPECT_EQ(e.alpha, 1.0f - 0.015f);
    // The update that reached white has already been run, so the helper counts only those after
    // it: 66 + 20 = 86.
    EXPECT_EQ(UpdatesToKill(e) + whiteOn, expected);
    EXPECT_EQ(whiteOn, 20);
    // Alpha needs 67 steps of 0.015 to go from 1 to 0 or below. The first falls on update 20, so
    // the last is update 20 + 66 = 86.
    EXPECT_EQ(expected, 86);
}

// ---- Anim_Glob ----

TEST_F(AnimTest, GlobWaitsThenSquashes) {
    Make({"."});
    Anim_Glob glob(KespPoint(1.0f, 2.0f), nullptr);
    EXPECT_GE(glob.delay, 10);
    EXPECT_LE(glob.delay, 29);
    EXPECT_GE(glob.size, 0.5f);
    EXPECT_LE(glob.size, 0.65f + 0.5f);
    EXPECT_EQ(glob.squash, 1.0f);
    // Delay and rate are random for each glob, so they are read from it before the first update
    // and the expected count is derived from them.
    const int delay = glob.delay;
    const float rate = glob.squashRate;
    float squash = 1.0f;
    int squashing = 0;
    while (!(squash <= 0.0f)) {
        squash -= rate;
        ++squashing;
    }
    // Runs delay - 1 updates, which leave squash at 1. The next one already squashes, so the
    // helper's count has no waiting in it.
    for (int n = 1; n < delay; ++n) glob.Update();
    EXPECT_EQ(glob.squash, 1.0f);
    EXPECT_EQ(UpdatesToKill(glob), squashing);
    // About 41 updates match a rate near 0.025, and 101 a rate near 0.01.
    EXPECT_GE(squashing, 41);
    EXPECT_LE(squashing, 101);
}

// ---- Anim_Bubble ----

TEST_F(AnimTest, BubbleOutsideTheGridDiesSilently) {
    Make({"~~", "~~"});
    Anim_Bubble b(KespPoint(-200.0f, -200.0f));
    b.Update();
    // With no cell at its position the bubble is killed at once and without the pop sound.
    EXPECT_TRUE(b.IsKilled());
    EXPECT_TRUE(fake.sounds.empty());
    EXPECT_EQ(b.alpha, 0.025f);
}

TEST_F(AnimTest, BubblePopsInTheFirstCellAboveTheGoo) {
    // Cells are 40 units wide, so the open column spans x 40 to 80 and the goo starts at y 80.
    World& w = Make({"#.#", "#.#", "#~#", "#~#", "#~#"});
    w.camera = KespPoint(60.0f, 300.0f);
    // Repeated because size, sideways offset and rise speed differ from bubble to bubble. The
    // sounds are cleared each time so that sounds[0] belongs to this trial.
    for (int trial = 0; trial < 20; ++trial) {
        fake.sounds.clear();
        Anim_Bubble b(KespPoint(60.0f, 180.0f));
        // The bubble starts 15 units below the given point.
        EXPECT_EQ(b.position.y, 195.0f);
        EXPECT_GE(b.size, 0.75f);
        EXPECT_LE(b.size, 1.25f);
        // Larger bubbles are spread less. Even at size 0.75 the offset is at most 13.3, which
        // keeps the bubble inside the column.
        EXPECT_LE(std::fabs(b.position.x - 60.0f), 10.0f / b.size);
        EXPECT_GE(b.riseSpeed, 0.5f);
        EXPECT_LE(b.riseSpeed, 1.5f);
        for (int n = 1; n < 500 && !b.IsKilled(); ++n) {
            // Worked out before the update: the bubble rises first, then looks at the cell 3 units
            // above its new position. It pops on the first update that finds this cell outside the
            // goo, so once y is below 83.
            const float y = b.position.y - b.riseSpeed;
            const bool inGoo = World::WorldToGrid(b.position.x, y - 3.0f).y >= 2;
            b.Update();
            ASSERT_EQ(b.IsKilled(), !inGoo) << n;
            ASSERT_EQ(fake.sounds.size(), inGoo ? 0u : 1u) << n;
        }
        ASSERT_TRUE(b.IsKilled());
        const anim_test::PlayedSound& s = fake.sounds[0];
        EXPECT_TRUE(s.name == "sounds://bubble/bubble1" || s.name == "sounds://bubble/bubble2") << s.name;
        EXPECT_GE(s.pitch, 1.0f);
        EXPECT_LE(s.pitch, 1.25f);
        EXPECT_EQ(s.volume, w.GetVolume(b.position));
        EXPECT_EQ(World::WorldToGrid(b.position.x, b.position.y - 3.0f).y, 1);
    }
}

TEST_F(AnimTest, BubblePopDepthLowersThePopPoint) {
    Make({".", "~"});
    // At y 46 the probe (y - 3 = 43) lies in the goo; a pop depth of -10
    // lifts it into the empty cell above.
    Anim_Bubble deep(KespPoint(20.0f, 40.0f));
    // Overwrites the start given by the constructor, so that the probe lands on a known height.
    // Without popDepth it is 47 - 1 - 3 = 43, with -10 it is 33, and the goo starts at 40.
    deep.position = KespPoint(20.0f, 47.0f);
    deep.riseSpeed = 1.0f;
    deep.Update();
    EXPECT_FALSE(deep.IsKilled());
    Anim_Bubble lifted(KespPoint(20.0f, 40.0f));
    lifted.position = KespPoint(20.0f, 47.0f);
    lifted.riseSpeed = 1.0f;
    lifted.popDepth = -10.0f;
    lifted.Update();
    EXPECT_TRUE(lifted.IsKilled());
}

// ---- Anim_BouncyBit ----

TEST_F(AnimTest, BouncyBitsAlternateSides) {
    Make({"....."});
    float previous = 0.0f;
    for (int i = 0; i < 6; ++i) {
        Anim_BouncyBit bit(nullptr, KespPoint(100.0f, 0.0f));
        // The fixture sets gXDir to 1, and each new bit takes the next side, so even bits go right
        // and odd ones left.
        const float side = i % 2 == 0 ? 1.0f : -1.0f;
        EXPECT_GT(bit.velocity.x * side, 0.0f) << i;
        EXPECT_GT(bit.spin * side, 0.0f) << i;
        EXPECT_GE(std::fabs(bit.velocity.x), 1.0f);
        EXPECT_LE(std::fabs(bit.velocity.x), 8.0f);
        EXPECT_LT(bit.velocity.y, 0.0f);
        // A bounce sends the bit up again at its starting speed.
        EXPECT_EQ(bit.velocity.y, bit.bounceSpeed);
        EXPECT_GE(bit.life, 12.0f);
        EXPECT_LE(bit.life, 16.0f);
        EXPECT_NE(bit.velocity.x, previous);
        previous = bit.velocity.x;
    }
    // Six bits are an even number of flips, so the shared direction is back where it began.
    EXPECT_EQ(gXDir, 1.0f);
}

TEST_F(AnimTest, BouncyBitBouncesOffTheFloorWithAPlink) {
    World& w = Make({"...", "...", "###"});
    w.camera = KespPoint(60.0f, 60.0f);
    Anim_BouncyBit bit(nullptr, KespPoint(60.0f, 72.0f));
    bit.velocity = KespPoint(2.0f, 1.0f);
    bit.bounceSpeed = -3.0f;
    bit.Update();  // at y 73: y + 7 = 80 is in the floor
    // The floor takes a quarter of the sideways speed, 2 to 1.5, and sets the upward speed to
    // bounceSpeed rather than reversing the fall.
    EXPECT_EQ(bit.velocity, KespPoint(1.5f, -3.0f));
    ASSERT_EQ(fake.sounds.size(), 1u);
    EXPECT_EQ(fake.sounds[0].name, "sounds://Plink");
    EXPECT_GE(fake.sounds[0].pitch, 1.0f);
    EXPECT_LE(fake.sounds[0].pitch, 0.1f + 1.0f);
    EXPECT_EQ(fake.sounds[0].volume, w.GetVolume(bit.position));
    bit.Update();  // rising in open space: no bounce
    EXPECT_EQ(fake.sounds.size(), 1u);
}

TEST_F(AnimTest, BouncyBitWallsAndCeiling) {
    Make({"###", "#.#", "###"});
    Anim_BouncyBit right(nullptr, KespPoint(72.0f, 60.0f));
    // The upward 0.2 is cancelled by the 0.2 that each update adds to y, and the bit stays near
    // the middle of the cell, so only the side wall is hit.
    right.velocity = KespPoint(1.0f, -0.2f);
    right.Update();  // at x 73: x + 7 = 80 is in the right wall
    // A wall reverses the sideways speed and halves it.
    EXPECT_EQ(right.velocity.x, -0.5f);
    Anim_BouncyBit left(nullptr, KespPoint(47.0f, 60.0f));
    left.velocity = KespPoint(-1.0f, -0.2f);
    left.Update();  // at x 46: x - 7 = 39 is in the left wall
    EXPECT_EQ(left.velocity.x, 0.5f);
    Anim_BouncyBit up(nullptr, KespPoint(60.0f, 47.5f));
    up.velocity = KespPoint(0.0f, -1.0f);
    up.Update();  // at y 46.5: y - 7 = 39.5 is in the ceiling
    // The pull of 0.2 comes first, then the sign is turned downward: -1 + 0.2 gives 0.8. Written
    // as the same float expression so that the rounding agrees.
    EXPECT_EQ(up.velocity.y, std::fabs(-1.0f + 0.2f));
    EXPECT_EQ(fake.sounds.size(), 3u);
}

TEST_F(AnimTest, BouncyBitLifetime) {
    Make({"."});
    // Far outside the grid there is nothing to hit, so only the life counter can end the bit.
    Anim_BouncyBit bit(nullptr, KespPoint(-1000.0f, -1000.0f));
    float life = bit.life;
    int expected = 0;
    while (!(life <= 0.0f)) {
        life -= 0.15f;
        ++expected;
    }
    EXPECT_EQ(UpdatesToKill(bit), expected);
    // A life of 16 in steps of 0.15 is 106.7, hence at most 107 updates. A life of 12 is 80 on
    // paper, and the rest that float steps leave takes one more.
    EXPECT_GE(expected, 81);
    EXPECT_LE(expected, 107);
    EXPECT_TRUE(fake.sounds.empty()) << "outside the grid nothing bounces";
}

// ---- Anim_Wake ----

TEST_F(AnimTest, WakeLivesFourteenUpdates) {
    Make({"."});
    Anim_Wake wake(0, KespPoint(10.0f, 10.0f));
    EXPECT_GE(wake.heightScale, 0.5f);
    EXPECT_LE(wake.heightScale, 1.0f);
    // The phase goes up by 20 as far as 80 and by 10 from there to 180: 4 + 10 = 14 updates. The
    // wake thus rises faster than it falls.
    const float phases[] = {20, 40, 60, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180};
    for (int n = 0; n < 14; ++n) {
        EXPECT_FALSE(wake.IsKilled()) << n;
        wake.Update();
        EXPECT_EQ(wake.phase, phases[n]) << n;
        // The height follows a half sine: 1 at phase 90 and about 0 at 180, where the wake ends.
        EXPECT_EQ(wake.height, cr_sinf((gMath.mPi * phases[n]) / 180.0f)) << n;
    }
    EXPECT_TRUE(wake.IsKilled());
}

TEST_F(AnimTest, WakesWithinFiveUpdatesPlayOneSound) {
    Make({"."});
    host.updateCount = 100;
    Anim_Wake a(0, KespPoint());
    Anim_Wake b(1, KespPoint());
    // The first wake plays because 100 is above -1 + 5, and it stores 100 in gWakeSound. The
    // second finds 100 not above 100 + 5 and stays silent.
    ASSERT_EQ(fake.sounds.size(), 1u);
    EXPECT_EQ(fake.sounds[0].name, "sounds://wake");
    EXPECT_GE(fake.sounds[0].pitch, 1.0f);
    EXPECT_LE(fake.sounds[0].pitch, 1.5f);
    EXPECT_EQ(fake.sounds[0].volume, 1.0f);
    EXPECT_EQ(gWakeSound, 100);
    host.updateCount = 105;
    Anim_Wake c(0, KespPoint());
    // The comparison is strict: 105 is not above 105. A silent wake leaves gWakeSound alone, so
    // 106 is still measured from 100.
    EXPECT_EQ(fake.sounds.size(), 1u);
    host.updateCount = 106;
    Anim_Wake d(0, KespPoint());
    EXPECT_EQ(fake.sounds.size(), 2u);
    EXPECT_EQ(gWakeSound, 106);
}

TEST_F(AnimTest, WakeSoundWaitsForTheSixthUpdateAtStart) {
    Make({"."});
    host.updateCount = 4;  // not above -1 + 5
    Anim_Wake a(0, KespPoint());
    EXPECT_TRUE(fake.sounds.empty());
    host.updateCount = 5;
    Anim_Wake b(0, KespPoint());
    EXPECT_EQ(fake.sounds.size(), 1u);
}

// ---- determinism ----

TEST_F(AnimTest, NoEffectDrawsFromThePhysicsGenerator) {
    World& w = Make({"#.#", "#~#", "#~#"});
    gPhysicsRand.Seed(77);
    // Both generators are copied before any effect is made, so draws in constructors count as well
    // as those in updates.
    const KespRandom physics = gPhysicsRand;
    const KespRandom cosmetic = gRandom;
    Array<Sprite> frames;
    // This array ends with the test body, before the world is reset. The strip using it is
    // finished long before that: two frames at 0.5 an update make 4 updates.
    frames.GuaranteeSize(2, false);
    host.updateCount = 500;

    // The effects are handed to the world's lists, which destroy them, so nothing is deleted here.
    w.effectsFront.Add(new Anim_Particle(nullptr));
    w.effectsFront.Add(new Anim_SpriteStrip(&frames));
    w.effectsFront.Add(new Anim_ExplodePop(KespPoint(60.0f, 60.0f)));
    w.effectsBehindObjects.Add(new Anim_Glob(KespPoint(60.0f, 60.0f), nullptr));
    w.effectsFront.Add(new Anim_Bubble(KespPoint(60.0f, 100.0f)));
    w.effectsBehindObjects.Add(new Anim_Evaporate(nullptr, KespPoint(60.0f, 60.0f)));
    w.effectsFront.Add(new Anim_BouncyBit(nullptr, KespPoint(60.0f, 60.0f)));
    w.effectsFront.Add(new Anim_Wake(0, KespPoint(60.0f, 60.0f)));
    // Longer than the lifetimes derived above, the slowest glob's 28 + 101 = 129 updates included,
    // so the ends of those effects are covered too.
    for (int n = 0; n < 150; ++n) {
        w.effectsFront.Update();
        w.effectsBehindObjects.Update();
        w.effectsFront.Draw();
        w.effectsBehindObjects.Draw();
    }
    // Compares the whole state, so a single draw by an effect fails. Such a draw would shift all
    // later physics results.
    EXPECT_EQ(std::memcmp(&physics, &gPhysicsRand, sizeof physics), 0);
    // Without this the check above would also pass if the effects had drawn nothing at all.
    EXPECT_NE(std::memcmp(&cosmetic, &gRandom, sizeof cosmetic), 0) << "the effects drew from gRand";
    EXPECT_FALSE(fake.sounds.empty());
}

}  // namespace
