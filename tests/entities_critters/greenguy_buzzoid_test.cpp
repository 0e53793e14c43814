/*
 * Checks two small enemies in text-built worlds: a Greenguy that stretches its neck towards the
 * robot and dies without a floor, and a Buzzoid that flies between walls, turning and speeding up
 * again. A test usually places one with Add, ticks the world and reads the enemy's fields together
 * with the world's bonus, effects and sound log. The two save tests run under both physics
 * versions, because version 1 does not carry some of the later fields.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/entities/buzzoid.h"
#include "game/entities/greenguy.h"
#include "game/levels/savegame.h"
#include "tests/entities_critters/critter_fixture.h"

namespace {

using critter_test::CritterWorld;

// ---- green guy ----

TEST_F(CritterWorld, AGreenGuyDiesWithinSixTicksOfItsFloorGoing) {
    Make(critter_test::Floor(20));
    Greenguy* guy = Add<Greenguy>(10, 2);
    Ticks(3);
    ASSERT_FALSE(guy->IsKilled());
    int bonus = world->bonusTicks;
    SetCode(10, 3, 0);
    // TicksUntil gives -1 when the limit passes, so the check for at least 1 also proves that the
    // guy died within six ticks.
    int t = TicksUntil([&] { return guy->IsKilled(); }, 6);
    EXPECT_GE(t, 1);
    EXPECT_EQ(world->bonusTicks, bonus + 50);
    EXPECT_EQ(world->flash, 0.5f);
    // The space at the end of the prefix closes the sound's name, so a longer name that begins the
    // same way is not counted.
    EXPECT_EQ(CountPrefix("sound sounds://laserouch "), 1);
}

TEST_F(CritterWorld, ADoomedGreenGuyDiesOnItsNextUpdate) {
    Make(critter_test::Floor(20));
    Greenguy* guy = Add<Greenguy>(10, 2);
    guy->doomed = true;
    // Counted before the tick, so the test measures only the particles that this death adds.
    int particles = world->effectsFront.mCount;
    Tick();
    EXPECT_TRUE(guy->IsKilled());
    EXPECT_EQ(world->effectsFront.mCount - particles, 24);
}

TEST_F(CritterWorld, TheNeckReachesForTheRobotUnlessASolidCellIsAbove) {
    for (bool roof : {false, true}) {
        // The robot stands two rows above the guy, one column aside.
        std::vector<std::string> rows(7, std::string(20, '.'));
        rows[6] = std::string(20, '#');
        rows[3] = std::string(20, '.');
        rows[3][11] = '#';
        rows[2][11] = 'R';
        Make(rows);
        // Cell (10, 4) is directly above the guy in (10, 5). Filling it must hold the neck to a
        // reach of 5 instead of the height difference to the robot.
        if (roof) SetCode(10, 4, 1);
        Greenguy* guy = Add<Greenguy>(10, 5);
        // The target alternates with the robot's height reached; the neck
        // grows by 10 towards it and is held out.
        float expected = roof ? 5.0f : std::min(120.0f, guy->position.y - robot->position.y);
        float most = 0.0f;
        for (int t = 0; t < 40; ++t) {
            Tick();
            most = std::max(most, guy->reach);
            EXPECT_LE(guy->reach, expected);
            // The box grows upwards only. With a reach of 100 its top is at -120 and its height is
            // 140, so the bottom edge stays 20 below the position.
            EXPECT_EQ(guy->box.y, -(guy->reach + 20.0f));
            EXPECT_EQ(guy->box.h, guy->reach + 40.0f);
        }
        // The check inside the loop shows that the neck never passes its limit; this one shows
        // that it gets there.
        EXPECT_EQ(most, expected) << roof;
        EXPECT_EQ(guy->facing, -1.0f);  // the robot is to its right
    }
}

TEST_F(CritterWorld, TheGreenGuyHurtsTheRobotItTouches) {
    Make(critter_test::Floor(20));
    Greenguy* guy = Add<Greenguy>(3, 2);
    // Without this a robot that is still invulnerable would lose no health and the test would say
    // nothing about the touch.
    robot->invulnerableTicks = 0;
    robot->health = 3;
    robot->position = KespPoint(guy->position.x - 25.0f, robot->position.y);
    Tick();
    EXPECT_EQ(robot->health, 2);
}

TEST(GreenguySync, OldFormatFieldsRoundTrip) {
    for (int physics : {1, 2}) {
        int saved = gPhysicsVersionOverride;
        gPhysicsVersionOverride = physics;
        World world;
        gPhysicsVersionOverride = saved;
        Greenguy g;
        g.facing = 1.0f;
        g.reach = 33.0f;
        g.targetReach = 40.0f;
        g.holdTicks = 17;
        g.doomed = true;
        g.animPhase = 12345;
        g.tickCycle = 4;
        g.eyeShift = 0.25f;
        g.wobble[19][1] = KespPoint(1.5f, -0.5f);
        SaveGame out;
        out.Saving(String("guy.sav"));
        g.Sync(out);
        IOBuffer bytes;
        out.Commit(bytes);
        bytes.SeekBeginning();
        SaveGame in;
        in.Load(bytes);
        Greenguy a;
        // Read before Sync, because version 1 leaves the phase as the constructor set it, and the
        // test compares against that value instead of assuming one.
        int phase = a.animPhase;
        a.Sync(in);
        bool tail = physics == 2;
        EXPECT_EQ(a.facing, 1.0f);
        EXPECT_EQ(a.reach, 33.0f);
        EXPECT_EQ(a.targetReach, 40.0f);
        EXPECT_EQ(a.holdTicks, 17);
        // Under version 1 the last five fields checked here keep their fresh values, so a doomed
        // guy comes back as not doomed.
        EXPECT_EQ(a.doomed, tail);
        EXPECT_EQ(a.animPhase, tail ? 12345 : phase);
        EXPECT_EQ(a.tickCycle, tail ? 4 : 0);
        EXPECT_EQ(a.eyeShift, tail ? 0.25f : 0.0f);
        EXPECT_EQ(a.wobble[19][1], tail ? KespPoint(1.5f, -0.5f) : KespPoint());
    }
}

// ---- buzzoid ----

TEST_F(CritterWorld, ABuzzoidBetweenTwoNearWallsStartsRight) {
    std::vector<std::string> rows = critter_test::Floor(20);
    // Walls in columns 9 and 11 shut in the buzzoid in column 10. It is started leftwards below,
    // so ending up rightwards shows that the first update set the direction.
    rows[1][9] = '#';
    rows[1][11] = '#';
    Make(rows);
    Buzzoid* b = Add<Buzzoid>(10, 1);
    // Off the centre so that the point 20 ahead stays in its own cell.
    b->position.x = 415.0f;
    b->direction = -1.0f;
    Tick();
    EXPECT_EQ(b->direction, 1.0f);
    EXPECT_FALSE(b->firstUpdate);
}

TEST_F(CritterWorld, ABuzzoidTurnsHoversAndSpeedsUp) {
    std::vector<std::string> rows = critter_test::Floor(30);
    rows[1][20] = '#';
    Make(rows);
    Buzzoid* b = Add<Buzzoid>(10, 1);
    b->direction = 1.0f;
    // Stops on the very tick of the turn, so the checks that follow see the pause just begun: no
    // speed and 44 ticks to wait. The wall is in column 20, so the turn happens in column 19.
    int turn = TicksUntil([&] { return b->direction < 0.0f; }, 400);
    ASSERT_GT(turn, 0);
    EXPECT_EQ(b->speed, 0.0f);
    EXPECT_EQ(b->turnTicks, 44);
    EXPECT_EQ(b->position.x, world->GridToWorld(19, 1).x + 4.0f);
    EXPECT_EQ(b->position.y, world->GridToWorld(19, 1).y);
    // Together with the single tick below this makes 44: the buzzoid hovers for 43 and gains its
    // first 0.1 on the last.
    Ticks(43);
    EXPECT_EQ(b->speed, 0.0f);
    Tick();
    EXPECT_EQ(b->speed, 0.1f);
    // Derived in float32: +0.1 a tick up to 3.5.
    float speed = 0.1f;
    // Counts the ticks still needed after that first 0.1. Repeated float32 steps need not match a
    // division, so the count is simulated and then checked on both sides: below 3.5 one tick
    // early, exactly 3.5 on the next.
    int ticks = 0;
    while (speed < 3.5f) {
        speed = std::min(speed + 0.1f, 3.5f);
        ++ticks;
    }
    Ticks(ticks - 1);
    EXPECT_LT(b->speed, 3.5f);
    Tick();
    EXPECT_EQ(b->speed, 3.5f);
}

TEST_F(CritterWorld, ABuzzoidDiesTenTicksAfterTheDoomingHitAndScreechesOnce) {
    Make(critter_test::Floor(20));
    Buzzoid* b = Add<Buzzoid>(10, 1);
    Tick();
    // The first hit only makes it flash, the second dooms it, and a third on a doomed buzzoid must
    // not screech again.
    b->Ouch(0);
    EXPECT_FALSE(b->doomed);
    EXPECT_EQ(b->hurtFlash, 1.0f);
    b->Ouch(0);
    EXPECT_TRUE(b->doomed);
    b->Ouch(3);
    EXPECT_EQ(CountPrefix("sound sounds://critterscreech "), 1);
    int bonus = world->bonusTicks;
    Ticks(9);
    EXPECT_FALSE(b->IsKilled());
    Tick();
    EXPECT_TRUE(b->IsKilled());
    EXPECT_EQ(world->bonusTicks, bonus + 50);
}

TEST_F(CritterWorld, InPhysicsOneABuzzoidFarOutOfViewStaysStill) {
    for (int physics : {1, 2}) {
        std::vector<std::string> rows = critter_test::Floor(80);
        Make(rows, physics);
        Buzzoid* b = Add<Buzzoid>(70, 1);
        b->direction = 1.0f;
        Tick();
        // Taken after one tick, so whatever the first update does is not mistaken for flight. The
        // buzzoid is in column 70 and the robot in column 1, well out of view; version 2 moves it
        // all the same.
        float x = b->position.x;
        Ticks(5);
        if (physics == 1)
            EXPECT_EQ(b->position.x, x);
        else
            EXPECT_GT(b->position.x, x);
    }
}

TEST_F(CritterWorld, EnergyDoublesABuzzoidsHealth) {
    Make(critter_test::Floor(20));
    Buzzoid b;
    // One call more than the level can follow: after four calls it stands at 3, so the last one
    // must not raise it further.
    for (int i = 0; i < 4; ++i) b.Energize();
    EXPECT_EQ(b.health, 32);
    EXPECT_EQ(b.energyLevel, 3);
}

TEST(BuzzoidSync, OldFormatFieldsRoundTripWithTheDirectionTwice) {
    for (int physics : {1, 2}) {
        int saved = gPhysicsVersionOverride;
        gPhysicsVersionOverride = physics;
        World world;
        gPhysicsVersionOverride = saved;
        Buzzoid b;
        b.direction = -1.0f;
        b.turnTicks = 12;
        b.speed = 2.5f;
        b.dieTicks = 4;
        b.hurtFlash = 0.5f;
        b.firstUpdate = false;
        b.doomed = true;
        b.wingPhase = 1.75f;
        SaveGame out;
        out.Saving(String("buzz.sav"));
        b.Sync(out);
        IOBuffer bytes;
        out.Commit(bytes);
        bytes.SeekBeginning();
        SaveGame in;
        in.Load(bytes);
        Buzzoid a;
        // As with the green guy's phase, the constructor's value is kept for version 1, which
        // restores neither this nor doomed.
        float wing = a.wingPhase;
        a.Sync(in);
        bool tail = physics == 2;
        EXPECT_EQ(a.direction, -1.0f);
        EXPECT_EQ(a.turnTicks, 12);
        EXPECT_EQ(a.speed, 2.5f);
        EXPECT_EQ(a.dieTicks, 4);
        EXPECT_EQ(a.hurtFlash, 0.5f);
        EXPECT_FALSE(a.firstUpdate);
        EXPECT_EQ(a.doomed, tail);
        EXPECT_EQ(a.wingPhase, tail ? 1.75f : wing);
    }
}

}  // namespace
