// What the effects draw: which picture, where, rotated and scaled how. A
// recording drawing layer keeps every quad; each picture has its own texture
// id, so a quad tells which picture drew it.

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/math/crmath.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/sprites/sprite_graphics.h"
#include "game/bundles/bundle_sheets.h"
#include "tests/levels_anim/anim_fixture.h"

namespace {

// One recorded draw: the texture id that was bound when the quad came in, and its corners in world
// units.
struct DrawnQuad {
    int texture;
    QuadT<KespPoint> quad;
};

// SetTexture only remembers an id and DrawTexturedQuad pairs it with the corners, so quads lists
// the draws in call order and the tests can index into it.
class QuadLayer : public SpriteGraphics {
public:
    void SetTexture(int texture, bool) override { bound = texture; }
    // Kept in world units: the current translation added.
    void DrawTexturedQuad(QuadT<KespPoint>& quad, QuadT<KespPoint>&) override {
        // The corners are moved in a copy, because the argument is a non-const reference and
        // adding the translation to it would change the caller's quad.
        QuadT<KespPoint> moved = quad;
        for (KespPoint& c : moved.corner) c = c + GetTranslation();
        quads.push_back({bound, moved});
    }
    IPoint GetTextureDimensions(int) override { return IPoint(64, 64); }
    // Stays -1 until the first SetTexture, so a quad drawn with no texture matches none of the ids
    // used here.
    int bound = -1;
    std::vector<DrawnQuad> quads;
};

// A 20 x 10 picture on texture id.
void MakePicture(Sprite& s, int id) {
    s.ManualLoad(id, KespRect(0.0f, 0.0f, 20.0f, 10.0f), 20, 10, 20.0f, 10.0f, 0.0f, 0.0f, false);
}

// The picture's corner (±10, ±5) scaled, turned by degrees and moved to at,
// as the drawing matrix does it.
KespPoint Corner(float cx, float cy, float sx, float sy, float degrees, KespPoint at) {
    float r = (gMath.mPi * degrees) / 180.0f;
    float c = cr_cosf(r), s = cr_sinf(r);
    float x = cx * sx, y = cy * sy;
    // Scaled first, then turned, then moved. The order matters because sx and sy may differ, as
    // they do for the wake and the glob.
    return KespPoint(x * c - y * s + at.x, x * s + y * c + at.y);
}

void ExpectQuad(const DrawnQuad& q, int texture, float sx, float sy, float degrees, KespPoint at) {
    EXPECT_EQ(q.texture, texture);
    // The corners are compared by index, left then right in the -5 row, then the same in the +5
    // row. A mirrored or reordered quad therefore fails even when its outline is right.
    const float cx[4] = {-10.0f, 10.0f, -10.0f, 10.0f};
    const float cy[4] = {-5.0f, -5.0f, 5.0f, 5.0f};
    for (int i = 0; i < 4; ++i) {
        KespPoint want = Corner(cx[i], cy[i], sx, sy, degrees, at);
        EXPECT_NEAR(q.quad.corner[i].x, want.x, 1e-3f) << "corner " << i;
        EXPECT_NEAR(q.quad.corner[i].y, want.y, 1e-3f) << "corner " << i;
    }
}

class AnimDrawTest : public anim_test::AnimTest {
protected:
    void SetUp() override {
        AnimTest::SetUp();
        MakePicture(picture, 1);
        MakePicture(play.mPopSmall, 2);
        MakePicture(play.mPopLarge, 3);
        // The index is added to a base id, so an expected texture of 11 means bubble picture 1 and
        // 21 means wake picture 1.
        for (int i = 0; i < 2; ++i) {
            MakePicture(play.mBubbleAnim[i], 10 + i);
            MakePicture(play.mWake[i], 20 + i);
        }
        Make({"....", "....", "~~~~"});
    }
    void TearDown() override {
        // The base resets the world first, so whatever the world destroys still finds gBundle_Play
        // as it was during the test.
        AnimTest::TearDown();
        gBundle_Play = nullptr;
    }

    QuadLayer layer;
    // Must stay below layer: it is built from layer's address, and members are destroyed in
    // reverse order, so it goes before the layer does.
    ScopedSpriteGraphics scopedLayer{&layer};
    Bundle_Play play;
    Sprite picture;
};

TEST_F(AnimDrawTest, SpriteIsScaledTurnedAndMoved) {
    Anim_Sprite s(&picture);
    s.position = KespPoint(100.0f, 50.0f);
    s.Draw();
    ASSERT_EQ(layer.quads.size(), 1u);
    ExpectQuad(layer.quads[0], 1, 1.0f, 1.0f, 0.0f, s.position);
    s.scale = 2.0f;
    s.rotation = 90.0f;
    s.Draw();
    ASSERT_EQ(layer.quads.size(), 2u);
    ExpectQuad(layer.quads[1], 1, 2.0f, 2.0f, 90.0f, s.position);
    // Plain numbers that do not lean on Corner: (-10, -5) doubled is (-20, -10), a turn of 90
    // makes that (10, -20), and the position (100, 50) brings it to (110, 30).
    EXPECT_NEAR(layer.quads[1].quad.corner[0].x, 110.0f, 1e-3f);
    EXPECT_NEAR(layer.quads[1].quad.corner[0].y, 30.0f, 1e-3f);
}

TEST_F(AnimDrawTest, StripDrawsItsCurrentFrame) {
    Anim_SpriteStrip strip(&play.mWake);
    strip.position = KespPoint(5.0f, 6.0f);
    strip.Draw();
    strip.Update();
    strip.Update();  // frame 1
    strip.Draw();
    ASSERT_EQ(layer.quads.size(), 2u);
    EXPECT_EQ(layer.quads[0].texture, 20);
    EXPECT_EQ(layer.quads[1].texture, 21);
}

TEST_F(AnimDrawTest, ExplodePopDrawsGlowAndRingAndFlashesWhite) {
    Anim_ExplodePop pop(KespPoint(200.0f, 100.0f));
    pop.Draw();
    // Glow (2) and ring (3) are drawn once, then both again for the flash. Only the ring is turned
    // by rotation.
    ASSERT_EQ(layer.quads.size(), 4u);
    ExpectQuad(layer.quads[0], 2, pop.size, pop.size, 0.0f, pop.position);
    ExpectQuad(layer.quads[1], 3, pop.size, pop.size, pop.rotation, pop.position);
    ExpectQuad(layer.quads[2], 2, pop.size, pop.size, 0.0f, pop.position);
    ExpectQuad(layer.quads[3], 3, pop.size, pop.size, pop.rotation, pop.position);
    // The flash goes out after a few updates (derived in float32).
    float flash = 1.0f;
    int updates = 0;
    // Counted in a loop because rounding decides whether five steps of 0.2 end at 0 or a hair
    // above it.
    while (flash > 0.0f) {
        flash = std::max(0.0f, flash - 0.2f);
        ++updates;
    }
    for (int n = 0; n < updates; ++n) pop.Update();
    layer.quads.clear();
    pop.Draw();
    ASSERT_EQ(layer.quads.size(), 2u);
    ExpectQuad(layer.quads[1], 3, pop.growth * pop.size, pop.growth * pop.size, pop.rotation, pop.position);
}

TEST_F(AnimDrawTest, BubbleDrawsItsPictureScaled) {
    Anim_Bubble bubble(KespPoint(60.0f, 90.0f));
    // Set by hand so that the expected id is known: 10 + 1.
    bubble.picture = 1;
    bubble.Draw();
    ASSERT_EQ(layer.quads.size(), 1u);
    ExpectQuad(layer.quads[0], 11, bubble.size, bubble.size, 0.0f, bubble.position);
}

TEST_F(AnimDrawTest, WakeRisesAndFallsWithItsHeight) {
    Anim_Wake wake(1, KespPoint(30.0f, 80.0f));
    wake.Update();
    wake.Update();
    wake.Draw();
    ASSERT_EQ(layer.quads.size(), 1u);
    // After two updates the phase is 40, so height is the sine of 40 degrees, about 0.64. Only y
    // is scaled, about the wake's position.
    ExpectQuad(layer.quads[0], 21, 1.0f, wake.height * wake.heightScale, 0.0f, wake.position);
}

TEST_F(AnimDrawTest, EvaporateDrawsThePictureUntilWhite) {
    Anim_Evaporate e(&picture, KespPoint(40.0f, 40.0f));
    e.Draw();
    EXPECT_EQ(layer.quads.size(), 2u);
    while (e.whiteness < 1.0f) e.Update();
    // Whiteness is capped at exactly 1, which ends the loop above. The second quad is gone from
    // then on, while alpha has only begun to fall.
    layer.quads.clear();
    e.Draw();
    ASSERT_EQ(layer.quads.size(), 1u);
    ExpectQuad(layer.quads[0], 1, 1.0f, 1.0f, 0.0f, e.position);
}

TEST_F(AnimDrawTest, BouncyBitAndGlobDrawTheirSprite) {
    Anim_BouncyBit bit(&picture, KespPoint(70.0f, 20.0f));
    bit.Draw();
    Anim_Glob glob(KespPoint(10.0f, 10.0f), &picture);
    glob.squash = 0.5f;
    glob.Draw();
    // Both quads carry texture 1, so only the draw order tells the bit from the glob.
    ASSERT_EQ(layer.quads.size(), 2u);
    ExpectQuad(layer.quads[0], 1, 1.0f, 1.0f, bit.rotation, bit.position);
    ExpectQuad(layer.quads[1], 1, glob.size, glob.size * 0.5f, 0.0f, glob.position);
}

}  // namespace
