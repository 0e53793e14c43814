/*
 * Runs the red boss in text-grid worlds and checks how it walks, falls, lays babies, hurts, dies
 * and is saved, with many cases under both physics versions. A hit starts a countdown, the
 * countdown's end puts one or two babies at the front of the object list, and the boss's death
 * reaches out to its family. Random results are predicted by replaying a copy of gPhysicsRand, so
 * the number and order of draws are part of what is tested. Some tests call Update on the boss
 * alone and others tick the whole world, where such insertions change which object runs next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/entities/anim.h"
#include "game/entities/monster_energy.h"
#include "game/levels/savegame.h"
#include "tests/entities_redboss/red_boss_fixture.h"

namespace {

using redboss_test::Advanced;
using redboss_test::Floor;
using redboss_test::kStandY;
using redboss_test::RedWorld;
using redboss_test::SameWords;

// Used as a coordinate below: the facing must match the model even for a position that is not a
// number.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The baby a generator state makes at p with the robot at robotX: its place
// and velocity, derived from the two draws of the rule.
struct BabyFlight {
    KespPoint position;
    KespPoint velocity;
};
// Takes the generator by reference and advances it by two draws, so a second call predicts the
// second baby. From x 1000 with the robot on the left, no reversal and a fraction of 0.5, vx0 is
// -6.5, which gives x 967.5 and a speed of -3.65625.
BabyFlight ExpectedBaby(KespRandom& r, KespPoint p, float robotX) {
    float s = p.x > robotX ? -1.0f : 1.0f;
    if (r.Get(6) == 2) s = -s;
    float vx0 = s * (5.0f + 3.0f * r.GetFraction());
    return {KespPoint(p.x + 5.0f * vx0, p.y - 60.0f), KespPoint(0.5625f * vx0, -4.5f)};
}

// ---- facing and family ----

TEST_F(RedWorld, TheFirstUpdateChoosesFacingAndPhysics2Family) {
    for (int physics : {1, 2}) {
        Make(Floor(30), physics);
        // A facing of 0 means not chosen yet, which is what makes the first update choose one.
        RedBoss* a = AddBoss(KespPoint(100.0f, 60.0f), 0.0f);
        RedBoss* b = AddBoss(KespPoint(64.0f, 32.0f), 0.0f);
        a->doomed = b->doomed = true;  // they choose, then stand still
        Tick();
        EXPECT_EQ(a->facing, 1.0f);   // t = 6001, u = 6003
        EXPECT_EQ(b->facing, -1.0f);  // t = 2049, u = 2048
        // Families are numbered from the world's serial in list order, so a gets 1 and b gets 2.
        // Physics 1 leaves family and serial at 0.
        EXPECT_EQ(a->family, physics == 2 ? 1 : 0);
        EXPECT_EQ(b->family, physics == 2 ? 2 : 0);
        EXPECT_EQ(world->redBossSerial, physics == 2 ? 2 : 0);
        Tick();
        EXPECT_EQ(b->family, physics == 2 ? 2 : 0);  // drawn once
    }
}

TEST_F(RedWorld, FacingMatchesThePythonModel) {
    // Includes NaN, values far beyond a 32-bit integer, negatives and fractions, where converting
    // a float to an integer is most likely to differ between two implementations.
    const float positions[][2] = {
        {100.0f, 60.0f}, {64.0f, 32.0f},   {kNaN, 1.0f},    {1e10f, 1.0f},          {-1e10f, 3.0f},
        {-7.5f, 3.0f},   {620.0f, 100.0f}, {2047.0f, 1.0f}, {46340.95f, 46340.95f}, {123.25f, -456.5f},
    };
    std::string out;
    // The model runs once for the whole table and prints one integer per line, in the table's
    // order.
    ASSERT_TRUE(boss_support::RunHashModel(boss_support::PositionArgs("red", positions), &out));
    Make(Floor(10));
    size_t at = 0;
    for (const auto& p : positions) {
        // Cuts out the next line; a missing line end means the model printed fewer results than
        // there are positions.
        size_t end = out.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        int expected = std::stoi(out.substr(at, end - at));
        at = end + 1;
        RedBoss* boss = AddBoss(KespPoint(p[0], p[1]), 0.0f);
        // A doomed boss still chooses its facing but does not walk, so the position being tested
        // stays as given.
        boss->doomed = true;
        boss->Update();
        EXPECT_EQ(boss->facing, static_cast<float>(expected)) << p[0] << " " << p[1];
    }
}

// ---- walking ----

TEST_F(RedWorld, WalksOnAFloorAndTurnsAtWallsLedgesAndLowCeilings) {
    struct Case {
        const char* name;
        int wallRow;   // a block in column 20 of this row (-1: none)
        int floorEnd;  // floor columns 0 .. floorEnd - 1 (0: the whole row)
        float x;
        float facing;
        // Whether the first tick must reverse the facing.
        bool turns;
    };
    // Cells are 40 units wide and the boss walks against its facing. The block in column 20 ends
    // at x 840, 59 units left of a boss at 899; the floor of 26 columns ends at 1040, 60 units
    // right of one at 980. Both are close enough to turn it on its first tick.
    const Case cases[] = {
        {"open floor", -1, 0, 1000.0f, 1.0f, false},
        {"wall", 2, 0, 899.0f, 1.0f, true},
        {"block at head height", 0, 0, 899.0f, 1.0f, true},
        {"ledge", -1, 26, 980.0f, -1.0f, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> rows = Floor(40);
        if (c.wallRow >= 0) rows[static_cast<size_t>(c.wallRow)][20] = '#';
        if (c.floorEnd > 0)
            for (size_t x = static_cast<size_t>(c.floorEnd); x < 40; ++x) rows[3][x] = '.';
        Make(rows);
        RedBoss* boss = AddBoss(KespPoint(c.x, kStandY), c.facing);
        float x = boss->position.x;
        Tick();
        EXPECT_EQ(boss->facing, c.turns ? -c.facing : c.facing) << c.name;
        // The turn comes before the step within the same tick, so the new facing decides the
        // direction: the wall case goes from 899 to 900.125.
        EXPECT_EQ(boss->position.x, x - 1.125f * boss->facing) << c.name;
        // Sixty more ticks, about 67 units of walking, show that it stays on the floor after the
        // turn.
        Ticks(60);
        EXPECT_FALSE(boss->falling) << c.name;
        EXPECT_EQ(boss->position.y, kStandY) << c.name;
    }
}

TEST_F(RedWorld, FallsThroughAHoleAndLandsTwoUnitsAboveItsCellCentre) {
    std::vector<std::string> rows(7, std::string(40, '.'));
    rows[3] = std::string(40, '#');
    for (size_t x = 20; x < 30; ++x) rows[3][x] = '.';
    rows[6] = std::string(40, '#');
    rows[2][1] = 'R';
    Make(rows);
    // The hole spans columns 20 to 29, x 800 to 1200, and the boss starts in its middle with no
    // floor under either side.
    RedBoss* boss = AddBoss(KespPoint(1000.0f, kStandY), 1.0f);
    bool fell = false;
    for (int t = 0; t < 80; ++t) {
        Tick();
        // Remembers a fall that is over by the time the loop ends, since falling is false again
        // after the landing.
        fell = fell || boss->falling;
    }
    EXPECT_TRUE(fell);
    EXPECT_FALSE(boss->falling);
    // The lower floor is row 6, so the boss comes to rest in row 5: centre 220, height 218.
    EXPECT_EQ(boss->position.y, world->GridToWorld(0, 5).y - 2.0f);
}

TEST_F(RedWorld, GooUnderItsMiddleDoomsIt) {
    std::vector<std::string> rows = Floor(40);
    // The goo cell covers x 1000 to 1040. One step left takes the boss to 1008.875 at most, so its
    // middle is still over the goo.
    rows[3][25] = '~';
    Make(rows);
    RedBoss* boss = AddBoss(KespPoint(1010.0f, kStandY), 1.0f);
    Tick();
    EXPECT_TRUE(boss->doomed);
    EXPECT_EQ(fake.Count("sound sounds://critterscreech 1.000000 1.000000"), 1);
    // A second tick on the same goo must not doom it again, so the scream count stays at 1.
    Tick();
    EXPECT_EQ(fake.Count("sound sounds://critterscreech 1.000000 1.000000"), 1);
}

// ---- hits and laying ----

struct LayCase {
    // Health before the hit; the tiers below go by what is left after it.
    int health;
    // Argument of Ouch, which takes one point more than this.
    int n;
    // Updates from the hit to the laying, the laying one included.
    int countdown;
    // Value that layCooldown gets when the babies are laid.
    int cooldown;
    int babies;
};
// Neighbouring rows stand on both sides of a limit in the health left. 35 left gives a cooldown of
// 100 and 34 gives 40; 25 left lays one baby and 24 lays two; 15 left gives a countdown of 18 and
// 14 gives 10.
const LayCase kLays[] = {
    {40, 0, 25, 100, 1}, {36, 0, 25, 100, 1}, {35, 0, 25, 40, 1}, {40, 10, 18, 40, 1}, {26, 0, 18, 40, 1},
    {25, 0, 18, 40, 2},  {20, 0, 18, 15, 2},  {16, 0, 18, 15, 2}, {15, 0, 10, 15, 2},  {2, 0, 10, 15, 2},
};

TEST_F(RedWorld, AHitStartsALayOfOneOrTwoBabies) {
    for (int physics : {1, 2}) {
        for (const LayCase& c : kLays) {
            Make(Floor(40), physics);
            fake.log.clear();
            // The boss starts out facing away from the robot, so the turn made by the hit can be
            // seen.
            RedBoss* boss = AddBoss(KespPoint(1000.0f, kStandY), -1.0f);
            boss->health = c.health;
            boss->Ouch(c.n);
            EXPECT_EQ(boss->health, c.health - c.n - 1);
            EXPECT_EQ(boss->hurtFlash, 1.0f);
            EXPECT_EQ(boss->facing, 1.0f) << "turned towards the robot on its left";
            EXPECT_EQ(boss->layCountdown, c.countdown) << c.health;
            const float x = boss->position.x;
            // Calls Update on the boss directly, so it runs exactly once per step; in a full tick
            // the laying boss would run twice. With a countdown of 25, the first 24 updates must
            // lay nothing.
            for (int t = 1; t < c.countdown; ++t) {
                boss->Update();
                ASSERT_TRUE(Babies().empty()) << c.health << " tick " << t;
                EXPECT_EQ(boss->position.x, x) << "stands still while laying";
            }
            KespRandom before = gPhysicsRand;
            // Two copies of the state: before stays put for counting the draws, while derive is
            // advanced by the predictions.
            KespRandom derive = before;
            BabyFlight one = ExpectedBaby(derive, boss->position, robot->position.x);
            BabyFlight two{};
            // The second prediction goes on from where the first left the generator, so the order
            // of the calls matters.
            if (c.babies == 2) two = ExpectedBaby(derive, boss->position, robot->position.x);
            boss->Update();
            EXPECT_TRUE(SameWords(gPhysicsRand, Advanced(before, 2 * c.babies))) << "two draws a baby";
            EXPECT_TRUE(SameWords(gPhysicsRand, derive));
            EXPECT_EQ(boss->layCountdown, 0);
            EXPECT_EQ(boss->layCooldown, c.cooldown) << c.health;
            EXPECT_EQ(boss->hurtFlash, 1.0f);
            std::vector<RedBaby*> babies = Babies();
            ASSERT_EQ(static_cast<int>(babies.size()), c.babies) << c.health;
            // Each baby went in at index 0: the last laid stands first.
            RedBaby* first = static_cast<RedBaby*>(world->objects[c.babies - 1]);
            EXPECT_EQ(first->position, one.position);
            EXPECT_EQ(first->velocity, one.velocity);
            if (c.babies == 2) {
                RedBaby* second = static_cast<RedBaby*>(world->objects[0]);
                EXPECT_EQ(second->position, two.position);
                // The second baby's horizontal speed is reversed after its launch. Its start is
                // not, so it keeps the place drawn for the unreversed direction.
                EXPECT_EQ(second->velocity, KespPoint(-two.velocity.x, two.velocity.y));
            }
            // One pop is heard for the whole lay, even with two babies.
            EXPECT_EQ(fake.CountPrefix("sound sounds://redpop "), 1);
        }
    }
}

TEST_F(RedWorld, HitsDuringALayTheCooldownOrAFullFamilyStartNoLay) {
    struct Case {
        const char* name;
        int countdown;
        int cooldown;
        int children;
        // Countdown after the hit; 25 means that a new lay has begun.
        int expected;
    };
    // A family of 24 may still grow and one of 25 may not. A cooldown below 0 counts as over, and
    // a countdown already running keeps its 7 instead of starting again.
    const Case cases[] = {
        {"free", 0, 0, 24, 25},       {"laying", 7, 0, 0, 7},
        {"cooling down", 0, 3, 0, 0}, {"negative cooldown", 0, -5, 0, 25},
        {"25 children", 0, 0, 25, 0},
    };
    for (const Case& c : cases) {
        Make(Floor(40));
        RedBoss* boss = AddBoss(KespPoint(1000.0f, kStandY), -1.0f);
        boss->layCountdown = c.countdown;
        boss->layCooldown = c.cooldown;
        // Set after Make, so that building the world cannot change it.
        gRedChildren = c.children;
        boss->Ouch(0);
        EXPECT_EQ(boss->layCountdown, c.expected) << c.name;
        // Whether or not a lay starts, the hit costs health, flashes and turns the boss.
        EXPECT_EQ(boss->health, 39) << c.name;
        EXPECT_EQ(boss->hurtFlash, 1.0f) << c.name;
        EXPECT_EQ(boss->facing, 1.0f) << c.name;
    }
    gRedChildren = 0;
}

TEST_F(RedWorld, TurnsToTheRobotOnEveryHitThatDoesNotDoomIt) {
    Make(Floor(40));
    RedBoss* boss = AddBoss(KespPoint(1000.0f, kStandY), -1.0f);
    for (int i = 0; i < 3; ++i) {
        // Turned away again before each hit; otherwise the second and third would prove nothing.
        boss->facing = -1.0f;
        boss->Ouch(0);
        EXPECT_EQ(boss->facing, 1.0f);
    }
    // With the robot on the right the facing becomes -1, because the boss walks against its
    // facing.
    robot->position.x = 1200.0f;
    boss->Ouch(0);
    EXPECT_EQ(boss->facing, -1.0f);
    // The dooming hit leaves the facing alone and screeches once.
    boss->facing = 1.0f;
    // Takes 101 points, far more than the boss has left.
    boss->Ouch(100);
    EXPECT_TRUE(boss->doomed);
    EXPECT_EQ(boss->facing, 1.0f);
    boss->Ouch(0);
    EXPECT_EQ(fake.Count("sound sounds://critterscreech 1.000000 1.000000"), 1);
}

// The object pass goes on after the boss's old index: it runs again in the
// tick it lays, and with two babies the object before it runs again too.
TEST_F(RedWorld, TheLayingBossRunsTwiceInItsTick) {
    // Health 40 leads to one baby and 25 to two, which covers both ways the list can shift.
    for (int health : {40, 25}) {
        Make(Floor(40));
        RedBoss* boss = AddBoss(KespPoint(1000.0f, kStandY), 1.0f);
        boss->health = health;
        Tick();
        boss->Ouch(0);
        const int countdown = boss->layCountdown;
        // Stops one tick short of the laying, so the state saved below is the one just before it.
        Ticks(countdown - 1);
        ASSERT_TRUE(Babies().empty());
        const int steps = boss->stepCounter;
        const float x = boss->position.x;
        Tick();
        ASSERT_FALSE(Babies().empty());
        // 39 points left give a cooldown of 100, and 24 left give 40.
        const int cooldown = health - 1 >= 35 ? 100 : 40;
        // The first update of the tick sets the cooldown and the second lowers it by one, so 100
        // reads as 99.
        EXPECT_EQ(boss->layCooldown, cooldown - 1) << "its second update walked";
        // One step and not two, because the laying update stands still.
        EXPECT_EQ(boss->position.x, x - 1.125f * boss->facing);
        // Both updates advance the counter, which wraps at 6: from 5 it goes to 1.
        EXPECT_EQ(boss->stepCounter, (steps + 2) % 6);
    }
}

TEST_F(RedWorld, EnergisedBabiesInPhysics2AndTheirLackInPhysics1) {
    for (int physics : {1, 2}) {
        Make(Floor(40), physics);
        RedBoss* boss = AddBoss(KespPoint(1000.0f, kStandY), -1.0f);
        boss->energyLevel = 2;
        boss->health = 20;
        boss->Update();  // takes its family in physics 2
        boss->Ouch(0);
        // 19 points left mean a countdown of 18 and two babies, laid in the last of these updates.
        for (int t = 0; t < 18; ++t) boss->Update();
        ASSERT_EQ(Babies().size(), 2u);
        // Babies go in at index 0, so the first one laid has been pushed to index 1.
        RedBaby* one = static_cast<RedBaby*>(world->objects[1]);
        RedBaby* two = static_cast<RedBaby*>(world->objects[0]);
        EXPECT_EQ(one->energyLevel, 2);
        // Two levels double the health twice, 3 to 12. Physics 1 passes the level to the first
        // baby without the health, and gives the second one neither.
        EXPECT_EQ(one->health, physics == 2 ? 12 : 3);
        EXPECT_EQ(one->family, physics == 2 ? boss->family : 0);
        EXPECT_EQ(two->energyLevel, physics == 2 ? 2 : 0);
        EXPECT_EQ(two->health, physics == 2 ? 12 : 3);
        EXPECT_EQ(two->family, physics == 2 ? boss->family : 0);
    }
}

// ---- touch ----

TEST_F(RedWorld, TouchHurtsTheRobotUnlessDoomed) {
    // One case per state of the boss: laying does not stop a touch from hurting, being doomed
    // does.
    struct Case {
        const char* name;
        bool doomed;
        int countdown;
        bool hits;
    };
    const Case cases[] = {{"walking", false, 0, true}, {"laying", false, 9, true}, {"doomed", true, 0, false}};
    for (const Case& c : cases) {
        Make(Floor(40));
        // The robot has to come to rest, and its health be noted, before the boss is put beside
        // it; RobotHit compares with the noted value.
        Settle();
        NoteRobot();
        RedBoss* boss = AddBoss(KespPoint(robot->position.x + 40.0f, kStandY), 1.0f);
        boss->doomed = c.doomed;
        boss->layCountdown = c.countdown;
        boss->Update();
        EXPECT_EQ(RobotHit(), c.hits) << c.name;
    }
}

// ---- death and the family ----

TEST_F(RedWorld, DeathBurstsAfterTwentyTicksAndTellsTheWorld) {
    Make(Floor(40));
    RedBoss* boss = AddBoss(KespPoint(1000.0f, kStandY), 1.0f);
    // A boss holding a key leaves one entry in keysDue, at the cell where it died.
    boss->key = 3;
    // Takes 40 points, exactly the health of a new boss.
    boss->Ouch(39);
    ASSERT_TRUE(boss->doomed);
    const int bonus = world->bonusTicks;
    // The death timer starts at 20, so the boss is still there after 19 ticks and bursts in the
    // next one.
    Ticks(19);
    EXPECT_FALSE(boss->IsKilled());
    EXPECT_EQ(fake.CountPrefix("achievement"), 0);
    Tick();
    EXPECT_TRUE(boss->IsKilled() || CountKind(kKindRedBoss) == 0);
    EXPECT_EQ(fake.Count("achievement DavidBotVsGoliathoid"), 1);
    EXPECT_EQ(fake.CountPrefix("sound sounds://laserouch "), 1);
    EXPECT_EQ(fake.Count("sound sounds://killboss 1.000000 1.000000"), 1);
    EXPECT_EQ(world->shake, 20.0f);
    EXPECT_GT(world->bonusTicks, bonus);
    ASSERT_EQ(world->keysDue.size(), 1u);
    EXPECT_EQ(world->keysDue[0].cell, World::WorldToGrid(boss->position));
    // The burst: two rings of 36 and 36 chunks in front, a flash behind the tiles.
    EXPECT_GE(world->effectsFront.mCount, 108);
    EXPECT_GE(world->effectsBehindTiles.mCount, 1);
}

// In physics 2 the boss's death reaches the hatched guys and babies of its own family number,
// parked guys included. Guys get a random delay before they die, babies are killed at once, and
// members of family 2 are left alone.
TEST_F(RedWorld, Physics2DeathDoomsItsOwnFamilyOnly) {
    Make(Floor(40), 2);
    RedBoss* boss = AddBoss(KespPoint(1000.0f, kStandY), 1.0f);
    RedBoss* other = AddBoss(KespPoint(200.0f, kStandY), 1.0f);
    boss->family = 1;
    other->family = 2;
    RedGuy* mine = Hatched(1);
    RedGuy* mineDoomed = Hatched(1);
    mineDoomed->doomed = true;
    mineDoomed->deathTimer = 5;
    RedGuy* theirs = Hatched(2);
    RedGuy* wild = Hatched(1);
    // Has the right family number but is not hatched, which alone must keep it out.
    wild->hatched = false;
    RedBaby* myBaby = new RedBaby(KespPoint(500.0f, 60.0f));
    myBaby->family = 1;
    world->objects.Add(myBaby);
    RedBaby* theirBaby = new RedBaby(KespPoint(500.0f, 60.0f));
    theirBaby->family = 2;
    world->objects.Add(theirBaby);
    RedGuy* mineParked = Hatched(1, true);
    gRedChildren = 4;
    boss->doomed = true;
    // One tick left, so the next update is the death itself.
    boss->deathTimer = 1;
    // Counted after the babies are built, because each constructor adds a puff to the same layer.
    const int behind = world->effectsBehindObjects.mCount;
    KespRandom expected = gPhysicsRand;
    // The order of the draws matters: the object list is handled first and the parked list after
    // it. Get(30) + 30 gives a delay of 30 to 59 ticks.
    const int timerMine = expected.Get(30) + 30;
    const int timerParked = expected.Get(30) + 30;
    KespRandom before = gPhysicsRand;
    boss->Update();
    EXPECT_TRUE(SameWords(gPhysicsRand, Advanced(before, 2))) << "one draw per family red guy not yet doomed";
    EXPECT_TRUE(SameWords(gPhysicsRand, expected));
    EXPECT_TRUE(boss->IsKilled());
    EXPECT_TRUE(mine->doomed && mine->killedWithFamily);
    EXPECT_EQ(mine->deathTimer, timerMine);
    EXPECT_GE(timerMine, 30);
    EXPECT_LE(timerMine, 59);
    EXPECT_TRUE(mineParked->doomed && mineParked->killedWithFamily);
    EXPECT_EQ(mineParked->deathTimer, timerParked);
    // A guy already dying keeps its timer and uses no draw, but is still marked as killed with its
    // family.
    EXPECT_EQ(mineDoomed->deathTimer, 5);
    EXPECT_TRUE(mineDoomed->killedWithFamily);
    EXPECT_FALSE(theirs->doomed || theirs->killedWithFamily);
    EXPECT_FALSE(wild->doomed || wild->killedWithFamily);
    EXPECT_FALSE(other->doomed);
    EXPECT_TRUE(myBaby->IsKilled());
    EXPECT_FALSE(theirBaby->IsKilled());
    EXPECT_EQ(world->effectsBehindObjects.mCount, behind + 1) << "a puff for the killed baby";
    // A family death gives no time bonus; a wild red guy's does.
    const int bonus = world->bonusTicks;
    // Cut short so that the next update ends this guy; the bonus was noted after the boss's own
    // death had added to it.
    mine->deathTimer = 1;
    mine->Update();
    EXPECT_TRUE(mine->IsKilled());
    EXPECT_EQ(world->bonusTicks, bonus);
}

// Physics 1 ignores family numbers, so guys of family 0 and 7 are both doomed. Parked guys,
// unhatched guys and babies are not affected, and no guy is marked as killed with its family.
TEST_F(RedWorld, Physics1DeathDoomsEveryHatchedRedGuyInTheObjectList) {
    Make(Floor(40), 1);
    RedBoss* boss = AddBoss(KespPoint(1000.0f, kStandY), 1.0f);
    RedGuy* a = Hatched(0);
    RedGuy* b = Hatched(7);
    b->doomed = true;
    b->deathTimer = 5;
    RedGuy* wild = Hatched(0);
    wild->hatched = false;
    RedGuy* parked = Hatched(0, true);
    RedBaby* baby = new RedBaby(KespPoint(500.0f, 60.0f));
    world->objects.Add(baby);
    boss->doomed = true;
    boss->deathTimer = 1;
    KespRandom expected = gPhysicsRand;
    const int timerA = expected.Get(30) + 30;
    // Unlike in physics 2, the guy that is already doomed uses a draw and has its timer of 5
    // replaced.
    const int timerB = expected.Get(30) + 30;
    KespRandom before = gPhysicsRand;
    boss->Update();
    EXPECT_TRUE(SameWords(gPhysicsRand, Advanced(before, 2)));
    EXPECT_TRUE(SameWords(gPhysicsRand, expected));
    EXPECT_TRUE(a->doomed);
    EXPECT_EQ(a->deathTimer, timerA);
    EXPECT_TRUE(b->doomed);
    EXPECT_EQ(b->deathTimer, timerB) << "set again though doomed already";
    EXPECT_FALSE(a->killedWithFamily || b->killedWithFamily);
    EXPECT_FALSE(wild->doomed);
    EXPECT_FALSE(parked->doomed);
    EXPECT_FALSE(baby->IsKilled());
}

TEST_F(RedWorld, DestroyingARedBossClearsTheChildCount) {
    Make(Floor(10));
    gRedChildren = 7;
    // Deleting a boss sets the count straight to 0, from 7 here, instead of taking one off.
    delete new RedBoss();
    EXPECT_EQ(gRedChildren, 0);
    RedGuy* guy = new RedGuy();
    guy->hatched = true;
    // Deleting a hatched guy must not push the count below 0 when a boss has already cleared it.
    delete guy;
    EXPECT_EQ(gRedChildren, 0) << "never below 0";
}

// ---- old-format fields ----

void FillBoss(RedBoss& b) {
    // The values differ from the constructor's, so a field that is skipped or swapped on reading
    // shows up in the comparison.
    b.position = KespPoint(123.5f, 98.0f);
    b.health = 17;
    b.energyLevel = 2;
    b.layCountdown = 7;
    b.layCooldown = -3;
    b.walkPhase = 12.5f;
    b.stridePhase = 1234.25f;
    b.facing = -1.0f;
    b.walkRate = 9.75f;
    b.hurtFlash = 0.3f;
    b.doomed = true;
    b.deathTimer = 11;
    b.hatched = true;
    b.reserved = 99;
    b.falling = true;
    b.fallSpeed = 4.5f;
    b.stepCounter = 3;
    b.family = 6;
    b.killedWithFamily = true;
}

// Fills the object, saves it, and returns a SaveGame loaded from the saved bytes and ready to be
// read from the start. The filled object stays with the caller, to compare with what is read back.
template <class T, class Fill>
std::unique_ptr<SaveGame> Written(Fill fill, T* out) {
    SaveGame save;
    save.mVersion = 1;
    save.Saving(String("redboss.sav"));
    fill(*out);
    out->Sync(save);
    auto bytes = std::make_unique<IOBuffer>();
    save.Commit(*bytes);
    // Writing leaves the buffer at its end; without the rewind Load would start reading there.
    bytes->SeekBeginning();
    auto in = std::make_unique<SaveGame>();
    in->Load(*bytes);
    return in;
}

TEST_F(RedWorld, RedBossFieldsRoundTripInTheirOrder) {
    for (int physics : {1, 2}) {
        Make(Floor(10), physics);
        RedBoss written;
        std::unique_ptr<SaveGame> in = Written(FillBoss, &written);
        RedBoss read;
        // Noted before the read, because physics 1 must leave the constructor's walk rate as it
        // was.
        const float readRate = read.walkRate;
        read.Sync(*in);
        // Reading uses up two chunks: the shared one, with position, health and energy level, and
        // the boss's own.
        EXPECT_EQ(in->mRoot->mNextChild, 2);
        EXPECT_EQ(read.kind, kKindRedBoss);
        EXPECT_EQ(read.position, written.position);
        EXPECT_EQ(read.health, 17);
        EXPECT_EQ(read.energyLevel, 2);
        EXPECT_EQ(read.layCountdown, 7);
        EXPECT_EQ(read.layCooldown, -3);
        // Under physics 1 the boss's own chunk holds just the two lay counters; the rest of the
        // state needs physics 2.
        if (physics == 2) {
            EXPECT_EQ(read.walkPhase, 12.5f);
            EXPECT_EQ(read.stridePhase, 1234.25f);
            EXPECT_EQ(read.facing, -1.0f);
            EXPECT_EQ(read.walkRate, 9.75f);
            EXPECT_EQ(read.hurtFlash, 0.3f);
            EXPECT_TRUE(read.doomed && read.hatched && read.falling && read.killedWithFamily);
            EXPECT_EQ(read.deathTimer, 11);
            EXPECT_EQ(read.reserved, 99);
            EXPECT_EQ(read.fallSpeed, 4.5f);
            EXPECT_EQ(read.stepCounter, 3);
            EXPECT_EQ(read.family, 6);
        } else {
            // The constructor's values stay.
            EXPECT_EQ(read.facing, 0.0f);
            EXPECT_EQ(read.walkRate, readRate);
            EXPECT_EQ(read.deathTimer, 20);
            EXPECT_FALSE(read.doomed || read.falling);
            EXPECT_EQ(read.family, 0);
        }
        // The order of the own chunk, read value by value.
        in = Written(FillBoss, &written);
        // Steps over the shared chunk to reach the boss's own.
        in->StartChunk();
        in->EndChunk();
        in->StartChunk();
        int lay = 0, cool = 0;
        in->Sync(&lay);
        in->Sync(&cool);
        EXPECT_EQ(lay, 7);
        EXPECT_EQ(cool, -3);
        // This sequence is the saved layout. If two fields of the same type were swapped in Sync,
        // the round trip above would still pass, but these reads would not.
        if (physics == 2) {
            float walk = 0, stride = 0, facing = 0, rate = 0, flash = 0, fall = 0;
            bool doomed = false, hatched = false, falling = false, withFamily = false;
            int timer = 0, reserved = 0, steps = 0, family = 0;
            in->Sync(&walk);
            in->Sync(&stride);
            in->Sync(&facing);
            in->Sync(&rate);
            in->Sync(&flash);
            in->Sync(&doomed);
            in->Sync(&timer);
            in->Sync(&hatched);
            in->Sync(&reserved);
            in->Sync(&falling);
            in->Sync(&fall);
            in->Sync(&steps);
            in->Sync(&family);
            in->Sync(&withFamily);
            EXPECT_EQ(walk, 12.5f);
            EXPECT_EQ(stride, 1234.25f);
            EXPECT_EQ(facing, -1.0f);
            EXPECT_EQ(rate, 9.75f);
            EXPECT_EQ(flash, 0.3f);
            EXPECT_TRUE(doomed && hatched && falling && withFamily);
            EXPECT_EQ(timer, 11);
            EXPECT_EQ(reserved, 99);
            EXPECT_EQ(fall, 4.5f);
            EXPECT_EQ(steps, 3);
            EXPECT_EQ(family, 6);
        }
        in->EndChunk();
    }
}

void FillBaby(RedBaby& b) {
    // Negative position, health and rotation are included, so a lost sign would show.
    b.position = KespPoint(-40.0f, 12.25f);
    b.health = -4;
    b.energyLevel = 1;
    b.fallAcceleration = 0.175f;
    b.velocity = KespPoint(-2.8125f, -4.0f);
    b.hurtFlash = 0.6f;
    b.rotation = -123.0f;
    b.bounces = 1;
    b.family = 5;
}

TEST_F(RedWorld, RedBabyFieldsRoundTripInTheirOrder) {
    for (int physics : {1, 2}) {
        Make(Floor(10), physics);
        RedBaby written(KespPoint(0.0f, 0.0f));
        std::unique_ptr<SaveGame> in = Written(FillBaby, &written);
        RedBaby read(KespPoint(0.0f, 0.0f));
        read.Sync(*in);
        EXPECT_EQ(in->mRoot->mNextChild, 2);
        EXPECT_EQ(read.kind, kKindRedBaby);
        EXPECT_EQ(read.position, written.position);
        EXPECT_EQ(read.health, -4);
        EXPECT_EQ(read.energyLevel, 1);
        EXPECT_EQ(read.fallAcceleration, 0.175f);
        EXPECT_EQ(read.velocity, written.velocity);
        EXPECT_EQ(read.hurtFlash, 0.6f);
        EXPECT_EQ(read.rotation, -123.0f);
        EXPECT_EQ(read.bounces, 1);
        EXPECT_EQ(read.family, physics == 2 ? 5 : 0);

        in = Written(FillBaby, &written);
        // The shared chunk is stepped over, as for the boss.
        in->StartChunk();
        in->EndChunk();
        in->StartChunk();
        float accel = 0, flash = 0, rotation = 0;
        KespPoint velocity;
        int bounces = 0;
        in->Sync(&accel);
        in->Sync(&velocity);
        in->Sync(&flash);
        in->Sync(&rotation);
        in->Sync(&bounces);
        EXPECT_EQ(accel, 0.175f);
        EXPECT_EQ(velocity, written.velocity);
        EXPECT_EQ(flash, 0.6f);
        EXPECT_EQ(rotation, -123.0f);
        EXPECT_EQ(bounces, 1);
        // The family comes last, so the physics 1 layout is the same sequence without its final
        // value.
        if (physics == 2) {
            int family = 0;
            in->Sync(&family);
            EXPECT_EQ(family, 5);
        }
        in->EndChunk();
    }
}

}  // namespace

namespace {

using redboss_test::Floor;
using redboss_test::kStandY;
using redboss_test::RedWorld;

TEST_F(RedWorld, TheRedBossEatsEnergyBesideAndAboveOnly) {
    for (const boss_support::EnergyCase& c : boss_support::kWalkerEnergyCases) {
        Make(Floor(30));
        // The boss's cell is (15, 2).
        RedBoss* boss = AddBoss(KespPoint(620.0f, kStandY), 1.0f);
        // The boss reaches the case's level by real calls, which double its health each time; the
        // expected values therefore start from the health read after them.
        for (int i = 0; i < c.level; ++i) boss->Energize();
        const int32_t health = boss->health;
        IPoint at(15 + c.dx, 2 + c.dy);
        // The tile code and the object are both put in the same cell, so the grid and the object
        // list agree about the energy.
        SetCode(at.x, at.y, kTileMonsterEnergy);
        MonsterEnergy* energy = Put(new MonsterEnergy(), at.x, at.y);
        // One step takes the boss from 620 to 618.875, still inside column 15, so the offsets of
        // the case hold.
        Tick();
        EXPECT_EQ(energy->IsKilled(), c.eaten) << c.dx << " " << c.dy << " " << c.level;
        EXPECT_EQ(boss->health, c.eaten ? health * 2 : health);
        EXPECT_EQ(boss->energyLevel, c.eaten ? c.level + 1 : c.level);
    }
}

TEST_F(RedWorld, BeltsUnderItsProbesCarryIt) {
    // Final x without belts at index 0 and with them at index 1.
    float reached[2] = {};
    for (int belts = 0; belts < 2; ++belts) {
        std::vector<std::string> rows = Floor(60);
        if (belts)
            for (size_t x = 20; x < 40; ++x) rows[3][x] = '>';
        Make(rows);
        // Facing -1 walks right, the way the belts run. Without belts, 40 ticks of 1.125 bring the
        // boss from 1200 to 1245, well inside the belt columns, which span x 800 to 1600.
        RedBoss* boss = AddBoss(KespPoint(1200.0f, kStandY), -1.0f);
        Ticks(40);
        reached[belts] = boss->position.x;
        EXPECT_FALSE(boss->falling);
    }
    EXPECT_GT(reached[1], reached[0]);
}

}  // namespace
