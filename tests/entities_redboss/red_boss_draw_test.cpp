// The red boss's and the baby's frames through a recording sprite layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/math/crmath.h"
#include "game/entities/red_baby.h"
#include "game/entities/red_boss.h"
#include "tests/world_draw/draw_fixture.h"

namespace {

constexpr int kRedBase = 5000;  // frame i of the level-0 set: 5000 + i

// Draws one entity at a time and reads back the recorded quads in drawing order. The eight red
// frames get textures 5000 to 5007, so a quad's texture minus kRedBase is its frame index.
class RedDrawTest : public world_draw_test::WorldDrawTest {
protected:
    void SetUp() override {
        WorldDrawTest::SetUp();
        // The entities' frames come from this global sheet, so it must point at the numbered
        // sprites before anything is drawn.
        gBundle_Play = &sheets.play;
        for (int i = 0; i < 8; ++i) world_draw_test::MakeSprite(sheets.play.mRedBoss1[i], kRedBase + i);
        // The baby's constructor adds an effect to the world, so a world must exist even for a
        // drawing test.
        world = Make({"..........", "..........", "..........", "##########"});
    }
    std::vector<int> Textures() const {
        std::vector<int> out;
        for (const auto& q : sprites.quads) out.push_back(q.texture - kRedBase);
        return out;
    }
    KespPoint CentreOf(size_t i) const { return sprites.quads[i].Centre(); }
    void Draw(Player& p) {
        sprites.quads.clear();
        p.Draw();
        // Drawing is buffered; the flush hands the sprites on, so the recorded quads are complete
        // when a test reads them.
        g.FlushDrawBuffer();
    }

    std::unique_ptr<World> world;
};

TEST_F(RedDrawTest, TheBossDrawsLegsBodyAndTopFramesAtUnmirroredOffsets) {
    for (float facing : {1.0f, -1.0f}) {
        RedBoss boss;
        boss.position = KespPoint(200.0f, 100.0f);
        boss.facing = facing;
        boss.walkPhase = 0.0f;
        boss.stridePhase = 0.0f;
        host.updates = 40;  // n = 0: frame 0 lowered, frame 1 not
        Draw(boss);
        ASSERT_EQ(Textures(), (std::vector<int>{4, 3, 4, 4, 5, 0, 1})) << facing;
        // The body's bob follows x: 20 x 200 = 4000 degrees, the same as 40, so h is about 2.57.
        // The body then sits near y 120.57, and the lowered frame 0 three units below that.
        const float h = 4.0f * cr_sinf(20.0f * 200.0f * 0.017453292f);
        const float y = 100.0f + 18.0f;
        // The legs at rest height: the vector of -180 x facing points down.
        EXPECT_NEAR(CentreOf(0).x, 200.0f - 40.0f * facing, 0.01f);
        EXPECT_NEAR(CentreOf(0).y, y, 0.01f);
        EXPECT_NEAR(CentreOf(1).y, y + h, 0.01f);
        EXPECT_NEAR(CentreOf(2).x, 200.0f + 25.0f * facing, 0.01f);
        EXPECT_NEAR(CentreOf(3).y, y - 4.0f, 0.01f) << "the middle leg lifted";
        EXPECT_NEAR(CentreOf(5).y, y + h + 3.0f, 0.01f);
        EXPECT_NEAR(CentreOf(6).y, y + h, 0.01f);
    }
}

TEST_F(RedDrawTest, LayingShowsFrameTwoAndTheHurtFlashRedrawsInWhite) {
    RedBoss boss;
    boss.position = KespPoint(200.0f, 100.0f);
    boss.facing = 1.0f;
    boss.layCountdown = 5;
    boss.hurtFlash = 0.5f;
    host.updates = 15;  // n = 15: frame 1 lowered
    Draw(boss);
    // Laying adds frame 2 ahead of the top frames, which makes eight quads. The flash repeats the
    // same eight, so quad 8 is the first white one.
    const std::vector<int> once = {4, 3, 4, 4, 5, 2, 0, 1};
    std::vector<int> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    ASSERT_EQ(Textures(), twice);
    EXPECT_EQ(sprites.quads[0].color.a, 1.0f);
    EXPECT_EQ(sprites.quads[8].color.a, 0.5f);
    EXPECT_EQ(g.mRenderWhite, 0) << "render-white off again";
}

TEST_F(RedDrawTest, TheDoomedOverlayWhitensOverTwentyTicks) {
    RedBoss boss;
    boss.position = KespPoint(200.0f, 100.0f);
    boss.facing = 1.0f;
    boss.doomed = true;
    // The overlay's alpha is 1 - deathTimer / 20, so 15 ticks left give 0.25. Quads 0 to 6 are the
    // normal boss and quad 7 starts the overlay.
    boss.deathTimer = 15;
    Draw(boss);
    ASSERT_EQ(sprites.quads.size(), 14u);
    EXPECT_FLOAT_EQ(sprites.quads[7].color.a, 1.0f - 15.0f / 20.0f);
    boss.deathTimer = 20;
    Draw(boss);
    EXPECT_EQ(sprites.quads.size(), 7u) << "alpha 0 draws no overlay";
}

TEST_F(RedDrawTest, TheBabyDrawsItsBallRotatedAndFlashing) {
    RedBaby baby(KespPoint(300.0f, 200.0f));
    baby.position = KespPoint(120.0f, 60.0f);
    // A new baby has a full flash, which would add a second quad, so it is cleared first.
    baby.hurtFlash = 0.0f;
    Draw(baby);
    ASSERT_EQ(Textures(), (std::vector<int>{7}));
    EXPECT_NEAR(CentreOf(0).x, 120.0f, 0.01f);
    EXPECT_NEAR(CentreOf(0).y, 60.0f, 0.01f);
    baby.hurtFlash = 0.25f;
    Draw(baby);
    ASSERT_EQ(Textures(), (std::vector<int>{7, 7}));
    EXPECT_EQ(sprites.quads[1].color.a, 0.25f);
}

}  // namespace
