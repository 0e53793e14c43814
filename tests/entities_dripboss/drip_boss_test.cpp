/*
 * Drives a drip boss through Update, Ouch, Energize and Sync, and checks its flight, bounces,
 * volleys, damage, death, feeding and saved form. Many tests copy gPhysicsRand before a call, step
 * the copy by the draws the rule allows and compare the two generators afterwards, so an extra or
 * missing draw fails even where the visible result agrees. Constructing a boss draws from that
 * generator too, so a test that needs a known sequence seeds it after AddDripBoss. Many expected
 * floats are compared exactly and therefore repeat the boss's arithmetic step by step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/entities/anim.h"
#include "game/entities/monster_energy.h"
#include "game/levels/savegame.h"
#include "tests/entities_dripboss/drip_boss_fixture.h"

namespace {

using drip_test::DripWorld;
using drip_test::Room;
using drip_test::SameWords;

// Only fills the countdown argument of AddDripBoss; the one test that passes it overwrites the
// field on its next line.
constexpr int32_t kKeepCountdown = -1;

// Exactly one axis is slowed to 0.9 at a time. The callers take x when Get(10) gives 0 to 4 and y
// when it gives 5 to 9.
KespPoint Factors(bool slowX) { return slowX ? KespPoint(0.9f, 1.0f) : KespPoint(1.0f, 0.9f); }

TEST(DripBossDirection, TheExamplesOfThePositionRule) {
    EXPECT_EQ(DripBoss::DirectionFor(100.0f, 60.0f), KespPoint(-1.0f, 1.0f));
    EXPECT_EQ(DripBoss::DirectionFor(64.0f, 32.0f), KespPoint(-1.0f, -1.0f));
    EXPECT_EQ(DripBoss::DirectionFor(1000.0f, 220.0f), KespPoint(1.0f, -1.0f));
}

TEST_F(DripWorld, TheFirstUpdateChoosesTheDiagonalFromThePosition) {
    Make(Room(30, 10));
    const KespPoint at[] = {{100.0f, 60.0f}, {64.0f, 32.0f}, {1000.0f, 220.0f}};
    std::vector<DripBoss*> bosses;
    for (KespPoint p : at) {
        DripBoss* boss = AddDripBoss(p, KespPoint(0.0f, 0.0f));
        // Doomed, they choose and then hang still.
        boss->doomed = true;
        // Long enough that the single tick below does not reach the burst.
        boss->deathCountdown = 1000;
        bosses.push_back(boss);
    }
    Tick();
    for (size_t i = 0; i < bosses.size(); ++i) {
        EXPECT_EQ(bosses[i]->direction, DripBoss::DirectionFor(at[i].x, at[i].y)) << i;
        EXPECT_EQ(bosses[i]->position, at[i]) << i;
    }
}

TEST_F(DripWorld, ConstructionDrawsTheWobblesFromGRandAndOneAxisFromGPhysicsRand) {
    Make(Room(10, 6));
    for (int seed : {1, 2, 3, 4, 5, 6}) {
        gPhysicsRand.Seed(seed);
        gRand.Seed(seed * 31);
        // The copies are taken after seeding and before the boss exists, so they start where its
        // constructor starts.
        KespRandom physics = gPhysicsRand;
        KespRandom cosmetic = gRand;
        bool slowX = physics.Get(10) < 5;
        KespPoint wobble[DripBoss::kEyes];
        // Three cosmetic draws per eye, in this order: an angle from 0 to 360, a size from 5 to
        // 10, and a last draw that makes the size negative in half of the cases. Swapping any two
        // would change every later value.
        for (KespPoint& w : wobble) {
            w.x = cosmetic.GetFraction() * 360.0f;
            w.y = 5.0f + 5.0f * cosmetic.GetFraction();
            if (cosmetic.Get(10) >= 5) w.y = -w.y;
        }
        DripBoss boss;
        EXPECT_TRUE(SameWords(gPhysicsRand, physics)) << seed;
        EXPECT_TRUE(SameWords(gRand, cosmetic)) << seed;
        EXPECT_EQ(boss.axisFactors, Factors(slowX)) << seed;
        for (int i = 0; i < DripBoss::kEyes; ++i) EXPECT_EQ(boss.wobble[i], wobble[i]) << seed << " " << i;
        EXPECT_EQ(boss.kind, kKindDripBoss);
        EXPECT_EQ(boss.health, 40);
        EXPECT_TRUE(boss.live);
        EXPECT_FALSE(boss.doomed);
        // The box is not centred: it reaches 40.5 left and 38.5 right of the position, 38.5 above
        // and 40.5 below... so a boss at (400, 240) covers x 359.5 to 438.5 and y 201.5 to 280.5.
        EXPECT_EQ(boss.box.x, -40.5f);
        EXPECT_EQ(boss.box.y, -38.5f);
        EXPECT_EQ(boss.box.w, 79.0f);
        EXPECT_EQ(boss.box.h, 79.0f);
        EXPECT_EQ(boss.direction, KespPoint(0.0f, 0.0f));
        EXPECT_EQ(boss.speed, 1.0f);
        EXPECT_EQ(boss.speedDecay, 0.1f);
        EXPECT_EQ(boss.acidCountdown, 100);
        EXPECT_EQ(boss.acidPeriod, 100);
        EXPECT_EQ(boss.deathCountdown, 40);
        EXPECT_EQ(boss.stuckCount, 0);
    }
}

// In the open, each tick moves by the previous tick's factors and draws the
// next factors with one step of gPhysicsRand.
TEST_F(DripWorld, FreeFlightMovesByThePreviousFactorsAndDrawsOncePerTick) {
    Make(Room(30, 16));
    // Sixty ticks at speed 1 carry it at most 60 units, to about (660, 260), which is well clear
    // of the blocks around this room.
    DripBoss* boss = AddDripBoss(KespPoint(600.0f, 320.0f), KespPoint(1.0f, -1.0f));
    int slowedX = 0;
    for (int t = 0; t < 60; ++t) {
        // The state is read before Update because the move uses the stored factors and the same
        // call then replaces them. With direction (1, -1), factors (0.9, 1) and speed 1 the step
        // is (0.9, -1).
        KespPoint p = boss->position, f = boss->axisFactors, d = boss->direction;
        float s = boss->speed;
        KespRandom copy = gPhysicsRand;
        bool slowX = copy.Get(10) < 5;
        slowedX += slowX;
        boss->Update();
        EXPECT_EQ(boss->position.x, p.x + d.x * f.x * s) << t;
        EXPECT_EQ(boss->position.y, p.y + d.y * f.y * s) << t;
        EXPECT_EQ(boss->axisFactors, Factors(slowX)) << t;
        EXPECT_TRUE(SameWords(gPhysicsRand, copy)) << t;
        EXPECT_EQ(boss->direction, d) << t;
        EXPECT_EQ(boss->stuckCount, 0) << t;
        EXPECT_EQ(boss->speed, 1.0f) << t;
    }
    // Both axes were slowed on some ticks.
    EXPECT_GT(slowedX, 0);
    EXPECT_LT(slowedX, 60);
}

TEST_F(DripWorld, ItBouncesOffFloorsCeilingsAndWalls) {
    // The room's inside spans x 40..1160 and y 40..440.
    struct Case {
        const char* name;
        KespPoint start, dir, turned;
        bool vertical;  // a floor or ceiling contact: speed 2 and a stuck tick
    };
    const Case cases[] = {
        {"floor", {400.0f, 300.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, true},
        {"ceiling", {400.0f, 200.0f}, {-1.0f, -1.0f}, {-1.0f, 1.0f}, true},
        {"right wall", {1050.0f, 160.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}, false},
        {"left wall", {150.0f, 300.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}, false},
        {"corner", {1120.5f, 398.5f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, true},
    };
    // A floor or ceiling contact sets the speed to 2, and the decay of the same tick brings it to
    // 1.9 before the test can read it. The move itself still uses 2.
    const float bounced = std::max(1.0f, 2.0f - 0.1f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(Room(30, 12));
        DripBoss* boss = AddDripBoss(c.start, c.dir);
        int ticks = 0;
        KespPoint before;
        // The loop ends on the tick that changes the direction, so before holds the place from
        // which the bounce tick moved. The limit of 400 stops a boss that never turns.
        for (; ticks < 400 && boss->direction == c.dir; ++ticks) {
            before = boss->position;
            boss->Update();
            ASSERT_FALSE(world->Collide(boss->WorldBox())) << ticks;
        }
        ASSERT_LT(ticks, 400);
        EXPECT_EQ(boss->direction, c.turned);
        // The bounce tick moves along the new diagonal with the new factors.
        float s = c.vertical ? 2.0f : 1.0f;
        KespPoint f = boss->axisFactors;
        EXPECT_EQ(boss->position.x, before.x + c.turned.x * f.x * s);
        EXPECT_EQ(boss->position.y, before.y + c.turned.y * f.y * s);
        EXPECT_EQ(boss->speed, c.vertical ? bounced : 1.0f);
        EXPECT_EQ(boss->stuckCount, c.vertical ? 1 : 0);
        // From (1120.5, 398.5) the box ends at x 1159 and y 439, one unit short of the walls at
        // 1160 and 440, so the first tick must turn it on both axes.
        if (std::string(c.name) == "corner") {
            EXPECT_EQ(ticks, 1);
        }
        // Flying free again, the stuck count clears.
        boss->Update();
        EXPECT_EQ(boss->stuckCount, 0);
    }
}

// After a floor or ceiling contact the side test runs shifted by the old
// speed less 2 along the flight: a dashing boss pressed half a unit into the
// floor or ceiling meets it in the side test too and turns on both axes; at
// speed 1 the shift goes the other way and only the vertical part turns.
TEST_F(DripWorld, TheSideTestAfterAVerticalContactIsShiftedByTheOldSpeed) {
    struct Case {
        KespPoint start, dir;
        float speed;
        KespPoint turned;
    };
    // The box bottom is at 440.5 for y 400 and its top at 39.5 for y 78, against a floor at 440
    // and a ceiling at 40. Speed 5 gives a shift of 3, deeper into the block; speed 1 gives -1,
    // which takes the box out of it.
    const Case cases[] = {
        {{600.0f, 400.0f}, {1.0f, 1.0f}, 5.0f, {-1.0f, -1.0f}},
        {{600.0f, 78.0f}, {1.0f, -1.0f}, 5.0f, {-1.0f, 1.0f}},
        {{600.0f, 400.0f}, {1.0f, 1.0f}, 1.0f, {1.0f, -1.0f}},
        {{600.0f, 78.0f}, {1.0f, -1.0f}, 1.0f, {1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start.y) + " " + std::to_string(c.speed));
        Make(Room(30, 12));
        DripBoss* boss = AddDripBoss(c.start, c.dir);
        boss->speed = c.speed;
        boss->Update();
        EXPECT_EQ(boss->direction, c.turned);
        EXPECT_EQ(boss->stuckCount, 1);
    }
}

TEST_F(DripWorld, AHitMakesItDashAndTheSpeedDecaysToOne) {
    Make(Room(40, 20));
    // The decay from 5 to 1 covers roughly 120 units, and the room is large enough for that
    // without a contact. A floor or ceiling contact would set the speed to 2 and break the count.
    DripBoss* boss = AddDripBoss(KespPoint(800.0f, 500.0f), KespPoint(1.0f, -1.0f));
    boss->Ouch(0);
    EXPECT_EQ(boss->speed, 5.0f);
    // Derived in float32: the decay off a tick until it reaches 1.
    float s = 5.0f;
    int ticks = 0;
    while (s > 1.0f) {
        s = std::max(1.0f, s - 0.1f);
        ++ticks;
    }
    // Every update but the last must leave the speed above 1, and the last must land on 1 exactly.
    // This pins the number of ticks as well as the final value.
    for (int t = 1; t < ticks; ++t) {
        boss->Update();
        ASSERT_GT(boss->speed, 1.0f) << t;
    }
    boss->Update();
    EXPECT_EQ(boss->speed, 1.0f);
    EXPECT_EQ(boss->stuckCount, 0);
}

// A 2 x 2 hole in solid rock: every tick has a vertical contact.
std::vector<std::string> Hole() {
    // The four open cells span 200 to 280 on both axes, one unit more than the 79-unit box. A boss
    // at (240.5, 238.5) covers 200 to 279 each way.
    std::vector<std::string> rows(12, std::string(12, '#'));
    rows[5][5] = rows[5][6] = rows[6][5] = rows[6][6] = '.';
    return rows;
}

TEST_F(DripWorld, BoxedInItHoldsStillAfterTwentyTicksInPhysicsTwo) {
    Make(Hole(), 2);
    DripBoss* boss = AddDripBoss(KespPoint(240.5f, 238.5f), KespPoint(1.0f, 1.0f));
    for (int t = 1; t <= 60; ++t) {
        // A stuck tick still costs the one factor draw, even when the boss no longer moves.
        KespRandom copy = gPhysicsRand;
        copy.Get(10);
        KespPoint before = boss->position;
        boss->Update();
        ASSERT_EQ(boss->stuckCount, t);
        EXPECT_TRUE(SameWords(gPhysicsRand, copy)) << t;  // never a new diagonal
        // Twenty stuck ticks still move it; from the twenty-first on its position is frozen while
        // the count keeps rising.
        if (t <= 20) {
            EXPECT_NE(boss->position, before) << t;
        } else {
            EXPECT_EQ(boss->position, before) << t;
        }
        // From here a contact no longer leaves the raised speed behind. The value at tick 21 is
        // not checked.
        if (t >= 22) {
            EXPECT_EQ(boss->speed, 1.0f) << t;
        }
    }
}

TEST_F(DripWorld, BoxedInItTriesANewDiagonalEveryTickInPhysicsOne) {
    Make(Hole(), 1);
    DripBoss* boss = AddDripBoss(KespPoint(240.5f, 238.5f), KespPoint(1.0f, 1.0f));
    // The second draw picks a column of these two tables, so 2 means (1, -1) and 3 means (-1, 1).
    // The order of the entries is part of the rule, since it ties a seed to a flight path.
    const float newX[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
    const float newY[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    int moved = 0;
    for (int t = 1; t <= 60; ++t) {
        KespRandom copy = gPhysicsRand;
        copy.Get(10);
        // The diagonal is drawn after the factors and only from tick 21, so the first twenty ticks
        // take one draw and the later ones two.
        int i = t >= 21 ? copy.Get(4) : -1;
        KespPoint before = boss->position;
        boss->Update();
        ASSERT_EQ(boss->stuckCount, t);
        EXPECT_TRUE(SameWords(gPhysicsRand, copy)) << t;
        if (i >= 0) {
            EXPECT_EQ(boss->direction, KespPoint(newX[i], newY[i])) << t;
        }
        if (t >= 22) {
            EXPECT_EQ(boss->speed, 1.0f) << t;
        }
        moved += boss->position != before;
    }
    // Under physics 1 the boss moves on every one of the 60 ticks, where physics 2 holds it still
    // after 20.
    EXPECT_EQ(moved, 60);
}

// The expected drops of one volley, from a copy of gPhysicsRand advanced as
// the rule says: the factor draw, then per eye Get(10) and, for a drop, one
// fraction.
struct Drop {
    int eye;
    float speed;
};
// Advances the caller's copy by reference, so that it can be compared with gPhysicsRand after the
// real volley. Each eye drips on a draw of 0 to 4, with a drop speed from 5 to 7.
std::vector<Drop> ExpectVolley(KespRandom& copy) {
    copy.Get(10);
    std::vector<Drop> drops;
    for (int eye = 0; eye < DripBoss::kEyes; ++eye) {
        // A dry eye takes no fraction, so the draws of all later eyes depend on which earlier ones
        // dripped.
        if (copy.Get(10) >= 5) continue;
        drops.push_back({eye, 5.0f + 2.0f * copy.GetFraction()});
    }
    return drops;
}

TEST_F(DripWorld, AVolleyDrawsPerEyeAndDropsAcidOfEnergy99) {
    for (int seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        Make(Room(30, 16));
        // A countdown of 1 makes the volley fall on the very next update.
        DripBoss* boss = AddDripBoss(KespPoint(600.0f, 320.0f), KespPoint(-1.0f, 1.0f), 1);
        // Seeding has to follow AddDripBoss, whose constructor call would otherwise use up a draw
        // of the sequence under test.
        gPhysicsRand.Seed(seed);
        KespRandom copy = gPhysicsRand;
        std::vector<Drop> drops = ExpectVolley(copy);
        // New drops are appended to the object list in eye order, so drop k is found at listed +
        // k.
        int listed = world->objects.mCount;
        int sounds = fake.CountPrefix("sound sounds://drip ");
        boss->Update();
        EXPECT_TRUE(SameWords(gPhysicsRand, copy));
        ASSERT_EQ(world->objects.mCount, listed + static_cast<int>(drops.size()));
        for (size_t k = 0; k < drops.size(); ++k) {
            Player* p = static_cast<Player*>(world->objects[listed + static_cast<int>(k)]);
            ASSERT_EQ(p->kind, kKindAcid);
            Acid* acid = static_cast<Acid*>(p);
            // The drop starts 20 units below its eye, measured from the boss's position after this
            // tick's move, since position is read once Update has returned.
            KespPoint want = boss->position + DripBoss::EyePoint(drops[k].eye) + KespPoint(0.0f, 20.0f);
            EXPECT_EQ(acid->position, want) << k;
            EXPECT_EQ(acid->speed, drops[k].speed) << k;
            EXPECT_EQ(acid->energyLevel, 99) << k;
            EXPECT_EQ(acid->drip, nullptr);
        }
        EXPECT_EQ(boss->acidCountdown, 100);
        EXPECT_EQ(boss->blinkTicks, 10);
        EXPECT_EQ(boss->glow, 0.5f);
        EXPECT_EQ(fake.CountPrefix("sound sounds://drip ") - sounds, 1);
    }
}

TEST_F(DripWorld, AVolleyDrawsForEveryEyeEvenWhenNoneDrips) {
    // The first seed whose volley drips from no eye, found by the rule.
    int seed = 0;
    // Seven eyes that each stay dry half the time give about one fitting seed in 128, so the
    // search has ample room below its limit. The assertion after it catches a search that found
    // nothing.
    for (int s = 1; s < 20000 && seed == 0; ++s) {
        gPhysicsRand.Seed(s);
        KespRandom copy = gPhysicsRand;
        if (ExpectVolley(copy).empty()) seed = s;
    }
    ASSERT_NE(seed, 0);
    Make(Room(30, 16));
    DripBoss* boss = AddDripBoss(KespPoint(600.0f, 320.0f), KespPoint(-1.0f, 1.0f), 1);
    gPhysicsRand.Seed(seed);
    KespRandom copy = gPhysicsRand;
    // One draw for the factors and one for each of the seven eyes, with no fraction because
    // nothing drips.
    for (int i = 0; i < 8; ++i) copy.Get(10);
    boss->Update();
    EXPECT_TRUE(SameWords(gPhysicsRand, copy));
    EXPECT_TRUE(Acids().empty());
    // The sound belongs to the volley and not to the drops, so it plays even when no acid appears.
    EXPECT_EQ(fake.CountPrefix("sound sounds://drip "), 1);
}

TEST_F(DripWorld, VolleysComeOnTick100ThenEveryPeriodThatHitsShorten) {
    Make(Room(20, 12));
    DripBoss* boss = AddDripBoss(KespPoint(400.0f, 240.0f), KespPoint(1.0f, 1.0f), kKeepCountdown);
    boss->acidCountdown = DripBoss().acidCountdown;  // the constructor's
    std::vector<int> volleys;
    for (int t = 1; t <= 300; ++t) {
        // A hit does not reset the running countdown.
        if (t == 50 || t == 150) boss->Ouch(0);
        int before = fake.CountPrefix("sound sounds://drip ");
        Tick();
        if (fake.CountPrefix("sound sounds://drip ") != before) volleys.push_back(t);
    }
    // Health 39 (odd) makes the period 99, 38 (even) 97.
    EXPECT_EQ(volleys, (std::vector<int>{100, 199, 296}));
}

TEST_F(DripWorld, HitsShortenThePeriodByHealthParityAndDoomAtZero) {
    struct Case {
        int32_t health, period;
        int n;
        int32_t wantHealth, wantPeriod;
        bool doomed;
    };
    // A hit takes n + 1 health. An odd result shortens the period by 1 but not below 15, an even
    // one by 2 but not below 14; so health 8 with period 14 becomes 7 with 15, as 13 is under the
    // odd limit. Health of zero or less dooms the boss and leaves the period alone.
    const Case cases[] = {
        {40, 100, 0, 39, 99, false},  {39, 99, 0, 38, 97, false}, {10, 16, 0, 9, 15, false},
        {9, 15, 0, 8, 14, false},     {8, 14, 0, 7, 15, false},   {7, 3, 2, 4, 14, false},
        {80, 100, 39, 40, 98, false}, {1, 50, 0, 0, 50, true},    {5, 50, 9, -5, 50, true},
    };
    Make(Room(10, 6));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health * 1000 + c.period);
        DripBoss boss;
        boss.health = c.health;
        boss.acidPeriod = c.period;
        int screeches = fake.CountPrefix("sound sounds://critterscreech ");
        boss.Ouch(c.n);
        EXPECT_EQ(boss.health, c.wantHealth);
        EXPECT_EQ(boss.acidPeriod, c.wantPeriod);
        EXPECT_EQ(boss.doomed, c.doomed);
        // The killing hit gives no dash: the speed stays at the constructor's 1.
        EXPECT_EQ(boss.speed, c.doomed ? 1.0f : 5.0f);
        EXPECT_EQ(boss.glow, 1.0f);
        EXPECT_EQ(fake.CountPrefix("sound sounds://critterscreech ") - screeches, c.doomed ? 1 : 0);
        // Hit again while doomed: no second screech.
        if (c.doomed) {
            boss.Ouch(0);
            EXPECT_EQ(fake.CountPrefix("sound sounds://critterscreech ") - screeches, 1);
        }
    }
}

TEST_F(DripWorld, TouchHurtsTheRobotPastFiveUnitsOfItsTopOrBottom) {
    struct Case {
        bool robotBelow;
        float overlap;
        bool doomed;
        bool hurt;
    };
    const Case cases[] = {
        {true, 4.5f, false, false}, {true, 5.5f, false, true},  {false, 4.5f, false, false},
        {false, 5.5f, false, true}, {true, 30.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.robotBelow) + " " + std::to_string(c.overlap) + " " + std::to_string(c.doomed));
        Make(Room(20, 12));
        DripBoss* boss = AddDripBoss(KespPoint(400.0f, 200.0f), KespPoint(1.0f, 1.0f));
        // The decay lifts the speed to 1 at the end of the update, so this holds for one tick
        // only.
        boss->speed = 0.0f;  // it holds its place for this tick
        boss->doomed = c.doomed;
        boss->deathCountdown = 100;
        KespRect b = boss->WorldBox();
        // Solved for the position that makes the two boxes overlap by exactly c.overlap. The
        // boss's box runs from y 161.5 to 240.5, so an overlap of 5.5 puts the robot's top at 235
        // when it is below and its bottom at 167 when it is above.
        float robotY =
            c.robotBelow ? b.y + b.h - c.overlap - robot->box.y : b.y + c.overlap - robot->box.y - robot->box.h;
        robot->position = KespPoint(400.0f, robotY);
        // Any leftover invulnerability would hide the hit.
        robot->invulnerableTicks = 0;
        robot->health = 3;
        boss->Update();
        ASSERT_EQ(boss->position, KespPoint(400.0f, 200.0f));
        EXPECT_EQ(robot->health, c.hurt ? 2 : 3);
    }
}

TEST_F(DripWorld, DoomedItHangsStillAndBurstsFortyTicksLater) {
    for (int key : {0, 7}) {
        SCOPED_TRACE(key);
        std::vector<std::string> rows = Room(20, 12);
        rows[0][10] = 'B';
        Make(rows);
        // The order checks below use positions in the log, so entries from the previous key must
        // be gone.
        fake.log.clear();
        DripBoss* boss = AddDripBoss(KespPoint(400.0f, 240.0f), KespPoint(1.0f, 1.0f), 1);
        boss->key = static_cast<uint8_t>(key);
        // Takes 39 + 1 = 40 health, the whole of a new boss's, which dooms it at exactly zero. The
        // volley due on the next tick must then never come.
        boss->Ouch(39);
        ASSERT_TRUE(boss->doomed);
        // The robot inside its box is not hurt by a doomed boss.
        robot->position = boss->position;
        robot->invulnerableTicks = 0;
        robot->health = 3;
        KespPoint at = boss->position;
        int bonus = world->bonusTicks;
        for (int t = 1; t < 40; ++t) {
            // Unlike a live boss, a doomed one draws nothing at all, not even the factors.
            KespRandom copy = gPhysicsRand;
            boss->Update();
            ASSERT_FALSE(boss->IsKilled()) << t;
            EXPECT_TRUE(SameWords(gPhysicsRand, copy)) << t;
        }
        EXPECT_EQ(boss->position, at);
        EXPECT_TRUE(Acids().empty());
        EXPECT_EQ(robot->health, 3);
        EXPECT_EQ(fake.CountPrefix("achievement "), 0);
        // Counted just before the fortieth update, so the differences below are the burst's own
        // effects.
        int front = world->effectsFront.mCount;
        int behindTiles = world->effectsBehindTiles.mCount;
        boss->Update();
        EXPECT_TRUE(boss->IsKilled());
        int achievement = fake.IndexOf("achievement DavidBotVsGoliathoid");
        int laser = fake.IndexOf("sound sounds://laserouch ");
        int kill = fake.IndexOf("sound sounds://killboss 1.000000 1.000000");
        ASSERT_GE(achievement, 0);
        EXPECT_LT(achievement, laser);
        EXPECT_LT(laser, kill);
        EXPECT_EQ(fake.CountPrefix("achievement "), 1);
        EXPECT_EQ(world->flash, 1.0f);
        EXPECT_EQ(world->shake, 20.0f);
        EXPECT_EQ(world->bonusTicks, bonus + 1000);
        // A boss with a key queues that key and records no death; one without a key records the
        // cell where it died. Exactly one of the two lists grows.
        if (key != 0) {
            ASSERT_EQ(world->keysDue.size(), 1u);
            EXPECT_EQ(world->keysDue[0].key, 7);
            EXPECT_EQ(world->bossDeaths.mSize, 0);
        } else {
            EXPECT_TRUE(world->keysDue.empty());
            ASSERT_EQ(world->bossDeaths.mSize, 1);
            EXPECT_EQ(world->bossDeaths[0], World::WorldToGrid(at));
        }
        // The blue boss's burst with an amber first ring.
        int rain = 0;
        while (20.0f * static_cast<float>(rain) < world->activeView.w) ++rain;
        ASSERT_EQ(world->effectsFront.mCount - front, 36 + 36 + 36 + rain);
        EXPECT_EQ(world->effectsBehindTiles.mCount - behindTiles, 1);
        // The burst adds its effects in groups of 36, so the first of the second ring is 36 places
        // after the first of the first ring.
        auto* first = static_cast<Anim_Sprite*>(world->effectsFront[front]);
        auto* second = static_cast<Anim_Sprite*>(world->effectsFront[front + 36]);
        EXPECT_EQ(first->color.r, 216.0f / 255.0f);
        EXPECT_EQ(first->color.g, 147.0f / 255.0f);
        EXPECT_EQ(first->color.b, 40.0f / 255.0f);
        EXPECT_EQ(second->color.r, 1.0f);
        EXPECT_EQ(second->color.b, 1.0f);
    }
}

TEST_F(DripWorld, ItEatsEnergyInTheNineCellsAroundIt) {
    struct Case {
        int dx, dy;
        int level;
        bool eaten;
    };
    // The boss's own cell and its eight neighbours are in reach, two cells away is not. A boss at
    // level 2 still eats and reaches 3; at level 3 it leaves the energy alone.
    const Case cases[] = {
        {-1, -1, 0, true}, {0, -1, 0, true}, {1, -1, 0, true}, {-1, 0, 0, true}, {0, 0, 0, true},
        {1, 0, 0, true},   {-1, 1, 0, true}, {0, 1, 0, true},  {1, 1, 0, true},  {2, 0, 0, false},
        {0, 2, 0, false},  {1, 1, 2, true},  {0, 1, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + " " + std::to_string(c.dy) + " " + std::to_string(c.level));
        Make(Room(30, 12));
        DripBoss* boss = AddDripBoss(world->GridToWorld(15, 5), KespPoint(1.0f, 1.0f));
        boss->cell = IPoint(-1, -1);  // the first update enters its cell
        // Without speed it stays in its cell for this update, so the offsets in the table hold.
        boss->speed = 0.0f;
        for (int i = 0; i < c.level; ++i) boss->Energize();
        int32_t health = boss->health;
        IPoint at(15 + c.dx, 5 + c.dy);
        SetCode(at.x, at.y, kTileMonsterEnergy);
        MonsterEnergy* energy = Put(new MonsterEnergy(), at.x, at.y);
        boss->Update();
        EXPECT_EQ(energy->IsKilled(), c.eaten);
        EXPECT_EQ(boss->health, c.eaten ? health * 2 : health);
        EXPECT_EQ(boss->energyLevel, c.eaten ? c.level + 1 : c.level);
    }
}

TEST_F(DripWorld, EnergizeDoublesHealthUpToLevelThree) {
    Make(Room(10, 6));
    DripBoss boss;
    // The fourth call leaves the level at 3 but doubles the health all the same: 40, 80, 160, 320,
    // 640.
    const int levels[] = {1, 2, 3, 3};
    int32_t health = boss.health;
    for (int want : levels) {
        boss.Energize();
        health *= 2;
        EXPECT_EQ(boss.energyLevel, want);
        EXPECT_EQ(boss.health, health);
    }
}

TEST(DripBossSync, OldFormatFieldsRoundTrip) {
    for (int physics : {1, 2}) {
        SCOPED_TRACE(physics);
        int saved = gPhysicsVersionOverride;
        // The override is in force only while the World is built and is put back at once, so it
        // does not leak into other tests. The saved layout checked below still follows the version
        // chosen here.
        gPhysicsVersionOverride = physics;
        World world;
        gPhysicsVersionOverride = saved;
        DripBoss boss;
        boss.position = KespPoint(12.5f, -3.0f);
        boss.health = 77;
        boss.deathCountdown = 13;
        boss.doomed = true;
        boss.glow = 0.4f;
        boss.blinkTicks = 6;
        boss.blinkPause = -9;
        boss.direction = KespPoint(-1.0f, 1.0f);
        boss.speed = 3.5f;
        boss.speedDecay = 0.25f;
        boss.acidCountdown = 42;
        boss.acidPeriod = 61;
        boss.axisFactors = KespPoint(0.5f, 0.75f);
        boss.sparePoint = KespPoint(8.0f, -8.0f);
        boss.stuckCount = 19;
        for (int i = 0; i < DripBoss::kEyes; ++i) boss.wobble[i] = KespPoint(10.0f * i, -1.5f * i);
        SaveGame out;
        out.Saving(String("dripboss.sav"));
        boss.Sync(out);
        IOBuffer bytes;
        out.Commit(bytes);
        bytes.SeekBeginning();
        SaveGame in;
        in.Load(bytes);
        DripBoss a;
        // A wrong kind is planted so that the later check proves Sync restores it.
        a.kind = kKindPlayer;
        // The constructor picks these values at random, so they are noted before Sync to tell
        // whether it left them alone.
        KespPoint factors = a.axisFactors;
        KespPoint wobble[DripBoss::kEyes];
        std::copy(a.wobble, a.wobble + DripBoss::kEyes, wobble);
        a.Sync(in);
        EXPECT_EQ(a.kind, kKindDripBoss);
        EXPECT_EQ(a.position, KespPoint(12.5f, -3.0f));
        EXPECT_EQ(a.health, 77);
        EXPECT_EQ(a.deathCountdown, 13);
        EXPECT_TRUE(a.doomed);
        EXPECT_EQ(a.glow, 0.4f);
        EXPECT_EQ(a.blinkTicks, 6);
        EXPECT_EQ(a.blinkPause, -9);
        EXPECT_EQ(a.direction, KespPoint(-1.0f, 1.0f));
        EXPECT_EQ(a.speed, 3.5f);
        EXPECT_EQ(a.speedDecay, 0.25f);
        EXPECT_EQ(a.acidCountdown, 42);
        EXPECT_EQ(a.acidPeriod, 61);
        // Only physics 2 carries the factors, the spare point, the stuck count and the wobbles;
        // the fields checked above come back under both versions.
        bool tail = physics == 2;
        // Without the tail the constructor's values stay.
        EXPECT_EQ(a.axisFactors, tail ? KespPoint(0.5f, 0.75f) : factors);
        EXPECT_EQ(a.sparePoint, tail ? KespPoint(8.0f, -8.0f) : KespPoint(0.0f, 0.0f));
        EXPECT_EQ(a.stuckCount, tail ? 19 : 0);
        for (int i = 0; i < DripBoss::kEyes; ++i)
            EXPECT_EQ(a.wobble[i], tail ? KespPoint(10.0f * i, -1.5f * i) : wobble[i]) << i;
    }
}

}  // namespace
