/*
 * Launches red babies in small grid worlds and checks their flight: the random launch, the
 * bounces, the hatching into a red guy, and what goo, walls, belts and hits change. Several tests
 * call Update on the baby alone until it is killed, so no object pass runs and the dead baby can
 * still be read. The launch is predicted from a copy of gPhysicsRand, and the last test replays a
 * whole fight under two gRand seeds. Make has to come before a baby is built, because the
 * constructor adds a puff to the world.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/entities/anim.h"
#include "tests/entities_redboss/red_boss_fixture.h"

namespace {

using redboss_test::Advanced;
using redboss_test::Floor;
using redboss_test::RedWorld;
using redboss_test::SameWords;

// Replays the constructor's two draws, Get(6) and then GetFraction, and compares the results
// exactly. With the robot on the left, no reversal and a fraction of 0.5, vx0 is -6.5: the baby
// starts 32.5 units to the left and 60 up, and flies at -3.65625.
TEST_F(RedWorld, ABabyDrawsTwiceAndFliesTowardsTheRobotUnlessTheDrawSaysTwo) {
    Make(Floor(40));
    const float robotX = robot->position.x;
    int away = 0, towards = 0;
    for (int seed = 1; seed <= 60; ++seed) {
        gPhysicsRand.Seed(seed);
        // Predict from a copy, since the constructor below must find the shared generator still in
        // its seeded state.
        KespRandom copy = gPhysicsRand;
        const int pick = copy.Get(6);
        const float f = copy.GetFraction();
        const KespPoint at(seed % 2 ? robotX + 300.0f : robotX - 300.0f, 80.0f);
        float s = at.x > robotX ? -1.0f : 1.0f;
        if (pick == 2) s = -s;
        const float vx0 = s * (5.0f + 3.0f * f);
        KespRandom before = gPhysicsRand;
        const int behind = world->effectsBehindObjects.mCount;
        RedBaby baby(at);
        EXPECT_TRUE(SameWords(gPhysicsRand, Advanced(before, 2)));
        EXPECT_EQ(baby.position, KespPoint(at.x + 5.0f * vx0, at.y - 60.0f));
        EXPECT_EQ(baby.velocity, KespPoint(0.5625f * vx0, -4.5f));
        // Squares drop the sign, which depends on the draw: the speed lies between 0.5625 x 5 =
        // 2.8125 and 0.5625 x 8 = 4.5.
        EXPECT_GE(baby.velocity.x * baby.velocity.x, 0.5625f * 0.5625f * 25.0f);
        EXPECT_LE(baby.velocity.x * baby.velocity.x, 0.5625f * 0.5625f * 64.0f);
        EXPECT_EQ(baby.health, 3);
        EXPECT_EQ(baby.hurtFlash, 1.0f);
        EXPECT_EQ(baby.kind, kKindRedBaby);
        EXPECT_EQ(world->effectsBehindObjects.mCount, behind + 1) << "its puff";
        const bool toRobot = (baby.velocity.x > 0.0f) == (robotX > at.x);
        (pick == 2 ? away : towards) += 1;
        EXPECT_EQ(toRobot, pick != 2) << seed;
    }
    // The sixty seeds must reach both directions, or the loop would have passed without testing
    // one of them.
    EXPECT_GT(away, 0);
    EXPECT_GT(towards, 0);
}

// Bounces at -4 then -2 with the horizontal speed cut by 0.75 and 0.5625,
// then hatches on the third landing.
TEST_F(RedWorld, ABabyBouncesTwiceAndHatchesOnItsThirdLanding) {
    for (int physics : {1, 2}) {
        Make(Floor(60), physics);
        gRedChildren = 3;
        fake.log.clear();
        RedBaby* baby = new RedBaby(KespPoint(1200.0f, 80.0f));
        baby->family = 4;
        baby->energyLevel = 1;
        world->objects.Add(baby);
        // The launch speed is random, so the speeds expected after the bounces are derived from
        // it.
        const float vx0 = baby->velocity.x;
        const float vx1 = vx0 * 0.75f;
        // The comparison is exact, so the factor is applied as two multiplications by 0.75; a
        // single one by 0.5625 could round differently.
        const float vx2 = vx1 * 0.75f * 0.75f;
        std::vector<float> landingVy;
        int updates = 0;
        // The cap ends the loop if the baby does not hatch, and the assertion after it then
        // reports the failure.
        while (!baby->IsKilled() && updates < 1000) {
            const int bounces = baby->bounces;
            baby->Update();
            ++updates;
            if (baby->bounces != bounces) {
                landingVy.push_back(baby->velocity.y);
                EXPECT_EQ(baby->fallAcceleration, 0.0f);
                EXPECT_EQ(baby->velocity.x, baby->bounces == 1 ? vx1 : vx2);
            }
        }
        ASSERT_TRUE(baby->IsKilled());
        // The third landing kills the baby without raising bounces, so there are two entries and
        // not three.
        ASSERT_EQ(landingVy.size(), 2u);
        EXPECT_EQ(landingVy[0], -4.0f);
        EXPECT_EQ(landingVy[1], -2.0f);
        Player* last = static_cast<Player*>(world->objects[world->objects.mCount - 1]);
        ASSERT_EQ(last->kind, kKindRedGuy);
        RedGuy* guy = static_cast<RedGuy*>(last);
        EXPECT_TRUE(guy->hatched);
        EXPECT_EQ(guy->family, 4);
        EXPECT_EQ(guy->health, 3);
        EXPECT_EQ(guy->energyLevel, 1);
        EXPECT_EQ(guy->hurtFlash, 1.0f);
        // Facing points against the walk: a baby flying right, with vx0 above 0, leaves a guy with
        // facing -1.
        EXPECT_EQ(guy->facing, vx0 > 0.0f ? -1.0f : 1.0f) << "walks on in the baby's direction";
        EXPECT_EQ(gRedChildren, 4);
        EXPECT_EQ(fake.CountPrefix("sound sounds://redpop_emerge "), 1);
        EXPECT_EQ(CountKind(kKindRedBaby), 1) << "killed, still listed until the pass";
    }
}

TEST_F(RedWorld, HitsOnABabyLowerTheHatchedGuysHealthToOneAtLeast) {
    // Pairs of hits and the hatched guy's health. Ouch(0) costs one point, so ten hits leave the
    // baby at -7; it still flies on and hatches, and the guy gets 1.
    const int hits[][2] = {{0, 3}, {1, 2}, {2, 1}, {10, 1}};
    for (const auto& h : hits) {
        Make(Floor(60));
        RedBaby* baby = new RedBaby(KespPoint(1200.0f, 80.0f));
        world->objects.Add(baby);
        for (int i = 0; i < h[0]; ++i) baby->Ouch(0);
        EXPECT_EQ(baby->health, 3 - h[0]);
        for (int i = 0; i < 1000 && !baby->IsKilled(); ++i) baby->Update();
        ASSERT_TRUE(baby->IsKilled());
        Player* last = static_cast<Player*>(world->objects[world->objects.mCount - 1]);
        ASSERT_EQ(last->kind, kKindRedGuy);
        EXPECT_EQ(last->health, h[1]) << h[0] << " hits";
    }
}

TEST_F(RedWorld, ABabyLandingInGooSinksAndNeverHatches) {
    std::vector<std::string> rows = Floor(60);
    // The whole floor row is goo, so the random launch direction does not matter.
    rows[3] = std::string(60, '~');
    Make(rows);
    RedBaby* baby = new RedBaby(KespPoint(1200.0f, 80.0f));
    world->objects.Add(baby);
    const int behindTiles = world->effectsBehindTiles.mCount;
    for (int i = 0; i < 1000 && !baby->IsKilled(); ++i) baby->Update();
    ASSERT_TRUE(baby->IsKilled());
    EXPECT_EQ(baby->bounces, 0);
    EXPECT_EQ(CountKind(kKindRedGuy), 0);
    EXPECT_EQ(gRedChildren, 0);
    ASSERT_EQ(world->effectsBehindTiles.mCount, behindTiles + 1);
    // The entry at the old count is the one the sinking added. It drifts down, as y grows
    // downwards, and keeps the angle the baby had.
    auto* sink = static_cast<Anim_Sprite*>(world->effectsBehindTiles[behindTiles]);
    EXPECT_EQ(sink->life, 40);
    EXPECT_EQ(sink->velocity, KespPoint(0.0f, 1.0f));
    EXPECT_EQ(sink->rotation, baby->rotation);
}

TEST_F(RedWorld, ABabyTurnsBackAtAWall) {
    std::vector<std::string> rows = Floor(40);
    rows[0][10] = rows[1][10] = rows[2][10] = '#';
    Make(rows);
    RedBaby* baby = new RedBaby(KespPoint(1200.0f, 80.0f));
    world->objects.Add(baby);
    // Position and velocity are set after construction because the constructor draws its own.
    // Cells are 40 units wide, so the wall in column 10 begins at x 400, ten steps of 3 away.
    baby->position = KespPoint(370.0f, 60.0f);
    baby->velocity = KespPoint(3.0f, 0.0f);
    baby->fallAcceleration = -0.05f;  // level flight for a few ticks
    int t = 0;
    while (baby->velocity.x > 0.0f && t < 20) {
        baby->Update();
        ++t;
    }
    EXPECT_EQ(baby->velocity.x, -3.0f);
    EXPECT_LT(baby->position.x + 10.0f, 400.0f) << "turned before touching the wall";
}

TEST_F(RedWorld, AFlyingBabyHurtsTheRobotByTouch) {
    Make(Floor(40));
    Settle();
    NoteRobot();
    RedBaby* baby = new RedBaby(KespPoint(1200.0f, 80.0f));
    world->objects.Add(baby);
    // Placed on the robot without speed, so a single update is enough for the touch.
    baby->position = robot->position;
    baby->velocity = KespPoint(0.0f, 0.0f);
    baby->Update();
    EXPECT_TRUE(RobotHit());
    EXPECT_FALSE(baby->IsKilled());
}

TEST_F(RedWorld, ABabyNeverEatsParksOrRidesBelts) {
    std::vector<std::string> rows = Floor(40);
    rows[3] = std::string(40, '>');
    Make(rows);
    RedBaby* baby = new RedBaby(KespPoint(1200.0f, 80.0f));
    world->objects.Add(baby);
    const IPoint cell = baby->cell;
    // Without speed of its own, the baby could be moved sideways in this update only by the belt.
    baby->velocity = KespPoint(0.0f, 0.0f);
    baby->position = KespPoint(1000.0f, 60.0f);
    baby->Update();
    EXPECT_EQ(baby->position, KespPoint(1000.0f, 60.0f)) << "no belt carries it";
    EXPECT_EQ(baby->cell, cell) << "it does not track cells";
}

TEST_F(RedWorld, EnergizeDoublesHealthAndRaisesTheLevelToThreeAtMost) {
    Make(Floor(10));
    RedBaby baby(KespPoint(0.0f, 0.0f));
    RedBoss boss;
    // Health doubles on each call, 3, 6, 12, 24, 48 for the baby and 40 up to 640 for the boss,
    // while the level stops at 3: the fourth call still doubles health.
    for (int i = 0; i < 4; ++i) {
        baby.Energize();
        boss.Energize();
    }
    EXPECT_EQ(baby.health, 48);
    EXPECT_EQ(baby.energyLevel, 3);
    EXPECT_EQ(boss.health, 640);
    EXPECT_EQ(boss.energyLevel, 3);
}

}  // namespace

namespace {

using redboss_test::Floor;
using redboss_test::kStandY;
using redboss_test::RedWorld;

// Only cosmetic draws come from gRand: a fight with babies laid, bouncing
// and hatching ends the same under two gRand seeds.
TEST_F(RedWorld, AFightEndsTheSameWhateverTheCosmeticSeed) {
    std::vector<std::string> ends[2];
    KespRandom physics[2];
    for (int run = 0; run < 2; ++run) {
        // The physics seed is the same in both runs and gRand's differs, so a physics result that
        // depended on gRand would show as a difference.
        gPhysicsRand.Seed(99);
        gRand.Seed(run == 0 ? 1 : 12345);
        gRedChildren = 0;
        Make(Floor(60));
        RedBoss* boss = AddBoss(KespPoint(1200.0f, kStandY), 1.0f);
        // Seventeen hits of one point fall within the 500 ticks, so 400 health keeps the boss from
        // being doomed by them.
        boss->health = 400;
        for (int t = 0; t < 500; ++t) {
            if (t % 30 == 0) boss->Ouch(0);
            Tick();
        }
        for (int i = 0; i < world->objects.mCount; ++i) {
            const Player* p = static_cast<Player*>(world->objects[i]);
            char line[96];
            // Nine significant digits tell any two different floats apart, so equal lines mean
            // equal positions.
            std::snprintf(line, sizeof line, "%d %.9g %.9g %d", p->kind, static_cast<double>(p->position.x),
                          static_cast<double>(p->position.y), p->IsKilled() ? 1 : 0);
            ends[run].push_back(line);
        }
        // The final generator state is compared too, which catches an extra draw that has not
        // moved anything yet.
        physics[run] = gPhysicsRand;
        EXPECT_GT(CountKind(kKindRedGuy), 0) << "some babies hatched";
    }
    EXPECT_EQ(ends[0], ends[1]);
    EXPECT_TRUE(redboss_test::SameWords(physics[0], physics[1]));
}

}  // namespace
