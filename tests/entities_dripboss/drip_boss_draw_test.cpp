// What the drip boss draws: its body, the seven wobbling parts with their
// eyes or pupils, and the white overlay of a hit or of its doom over the same
// places. Each picture has a texture id of its own.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/math/kesp_math.h"
#include "game/entities/drip_boss.h"
#include "tests/world_draw/draw_fixture.h"

namespace {

using world_draw_test::MakeSprite;
using world_draw_test::RecordingSprites;

// The ten frames of the body's sprite set get ids kBody + f, so frame 1 is the shut eye at 501 and
// frames 3 to 9 are the seven parts at 503 to 509. The pupil belongs to a different sprite, hence
// an id outside that run.
enum : int { kBody = 500, kShutEye = 501, kChunk = 502, kPart = 503, kPupil = 600 };

class DripBossDraw : public world_draw_test::WorldDrawTest {
protected:
    void SetUp() override {
        WorldDrawTest::SetUp();
        for (int f = 0; f < 10; ++f) MakeSprite(sheets.play.mDripBoss1[f], kBody + f);
        MakeSprite(sheets.play.mDripBossPod, kPupil, 10, 10);
        // These sheet points are what EyePoint is expected to read back. Each list is sized to one
        // entry before index 0 is written.
        for (int i = 0; i < DripBoss::kEyes; ++i) {
            Array<KespPoint>& points = sheets.play.mDripBossArms[i].mPoints;
            points.GuaranteeSize(1, false);
            points[0] = EyeOnSheet(i);
        }
        // The robot stands in the bottom left corner, which gives the pupils a target to look at.
        world = Make({"..........", "..........", "..........", "..........", "R........."});
        boss = new DripBoss();
        boss->position = KespPoint(200.0f, 80.0f);
        boss->direction = KespPoint(1.0f, 1.0f);
        world->objects.Add(boss);
    }
    // Both coordinates change with i, so a mixed-up eye index shows as a wrong place: eye 0 is at
    // (-30, -20), eye 2 at (-10, -10).
    static KespPoint EyeOnSheet(int i) { return KespPoint(-30.0f + 10.0f * i, -20.0f + 5.0f * i); }

    // The quads of one Draw call.
    std::vector<RecordingSprites::Quad> Drawn() {
        // Old quads are dropped and the translation is noted before Draw, because At measures from
        // base. Draw must then leave the translation and the white mode as it found them.
        sprites.quads.clear();
        base = g.mTranslation;
        boss->Draw();
        EXPECT_EQ(g.mTranslation, base);
        EXPECT_EQ(g.mRenderWhite, 0);
        return sprites.quads;
    }
    // Where a picture centred on p lands: 5 units down, plus the shift.
    KespPoint At(KespPoint p, KespPoint shift = KespPoint()) const {
        return KespPoint(base.x + shift.x + p.x, base.y + 5.0f + shift.y + p.y);
    }
    // One pass of DrawGuy from index first: body, then parts and eyes.
    void ExpectGuy(const std::vector<RecordingSprites::Quad>& q, size_t first, float alpha) {
        // One pass is 15 quads: the body, then a part and an eye for each of seven indices. Part i
        // sits at first + 1 + 2i and its eye right behind it, so for i = 3 they are quads 7 and 8.
        ASSERT_GE(q.size(), first + 15);
        EXPECT_EQ(q[first].texture, kBody);
        ExpectAt(q[first], At(boss->position));
        for (int i = 0; i < DripBoss::kEyes; ++i) {
            const RecordingSprites::Quad& part = q[first + 1 + 2 * static_cast<size_t>(i)];
            const RecordingSprites::Quad& eye = q[first + 2 + 2 * static_cast<size_t>(i)];
            // The x of a wobble is an angle, and a part and its eye are both moved two units that
            // way. The body is not moved.
            KespPoint shift = gMath.AngleToVector(boss->wobble[i].x) * 2.0f;
            EXPECT_EQ(part.texture, kPart + i);
            ExpectAt(part, At(boss->position, shift));
            KespPoint e = boss->position + EyeOnSheet(i);
            if (boss->blinkTicks != 0) {
                EXPECT_EQ(eye.texture, kShutEye);
                ExpectAt(eye, At(e, shift));
            } else {
                // A pupil is offset two units from its eye point towards the robot, measured
                // before the wobble shift is added. With the robot at (30, 40) from the eye the
                // length is 50 and the offset (1.2, 1.6).
                KespPoint to = world->robot->position - e;
                float len = std::sqrt(to.x * to.x + to.y * to.y);
                EXPECT_EQ(eye.texture, kPupil);
                ExpectAt(eye, At(e + to * (2.0f / len), shift));
            }
        }
        for (size_t k = first; k < first + 15; ++k) EXPECT_FLOAT_EQ(q[k].color.a, alpha) << k;
    }
    static void ExpectAt(const RecordingSprites::Quad& q, KespPoint want) {
        EXPECT_NEAR(q.Centre().x, want.x, 1e-3f) << q.texture;
        EXPECT_NEAR(q.Centre().y, want.y, 1e-3f) << q.texture;
    }

    std::unique_ptr<World> world;
    DripBoss* boss = nullptr;
    KespPoint base;
};

TEST_F(DripBossDraw, EyesSitOnTheSheetsPointsAndTheSetFollowsTheEnergyLevel) {
    for (int i = 0; i < DripBoss::kEyes; ++i) EXPECT_EQ(DripBoss::EyePoint(i), EyeOnSheet(i));
    EXPECT_EQ(DripBoss::SpriteSetFor(0), &sheets.play.mDripBoss1);
    EXPECT_EQ(DripBoss::SpriteSetFor(2), &sheets.play.mDripBoss3);
    EXPECT_EQ(DripBoss::SpriteSetFor(3), &sheets.play.mDripBoss4);
    // Levels outside the table, above or below, fall back to the first set.
    EXPECT_EQ(DripBoss::SpriteSetFor(99), &sheets.play.mDripBoss1);
    EXPECT_EQ(DripBoss::SpriteSetFor(-1), &sheets.play.mDripBoss1);
}

TEST_F(DripBossDraw, PupilsLookAtTheRobotAndPartsWobble) {
    std::vector<RecordingSprites::Quad> q = Drawn();
    ASSERT_EQ(q.size(), 15u);
    ExpectGuy(q, 0, 1.0f);
}

TEST_F(DripBossDraw, ABlinkShutsEveryEye) {
    boss->blinkTicks = 3;
    std::vector<RecordingSprites::Quad> q = Drawn();
    ASSERT_EQ(q.size(), 15u);
    ExpectGuy(q, 0, 1.0f);
}

TEST_F(DripBossDraw, AHitIsOverlaidInWhiteAtTheSamePlacesAndFadesInTenTicks) {
    // A volley would set the glow to 0.5 and spoil the fade, so it is put far beyond the ten ticks
    // tested.
    boss->acidCountdown = 100000;
    boss->Ouch(0);
    std::vector<RecordingSprites::Quad> q = Drawn();
    ASSERT_EQ(q.size(), 30u);
    ExpectGuy(q, 0, 1.0f);
    ExpectGuy(q, 15, 1.0f);
    // The glow loses 0.1 a tick (derived in float32) and the overlay with it.
    float glow = 1.0f;
    int ticks = 0;
    while (glow > 0.0f) {
        glow = std::max(0.0f, glow - 0.1f);
        ++ticks;
        boss->Update();
        q = Drawn();
        if (glow > 0.0f) {
            ASSERT_EQ(q.size(), 30u) << ticks;
            ExpectGuy(q, 15, glow);
        }
    }
    EXPECT_EQ(ticks, 10);
    // Once the glow is zero the white pass is skipped altogether, which leaves a single pass of
    // 15.
    EXPECT_EQ(q.size(), 15u);
}

// The overlay's alpha is 1 - countdown / 40: 0 at 40, 0.25 at 30, 0.75 at 10 and 0.975 at 1.
// Unlike a spent glow, the doom pass is drawn even at alpha 0, so there are 30 quads from the
// start.
TEST_F(DripBossDraw, TheDoomOverlayGrowsWithTheCountdown) {
    boss->doomed = true;
    for (int countdown : {40, 30, 10, 1}) {
        boss->deathCountdown = countdown;
        std::vector<RecordingSprites::Quad> q = Drawn();
        ASSERT_EQ(q.size(), 30u);
        ExpectGuy(q, 15, 1.0f - static_cast<float>(countdown) / 40.0f);
    }
}

}  // namespace
