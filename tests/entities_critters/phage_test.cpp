/*
 * Checks the Phage, which coasts to a stop while the robot faces it and chases once the robot
 * turns away. Tests place phages at exact points relative to the robot, choose the side it faces
 * with Face and compare speeds after each tick with values worked out in float32. Several globals
 * take part: gPhysicsRand supplies a draw per phage, gPhageList holds the awake ones, gOuchDir
 * gives the direction of a shot and gWorld names the current world.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/math/kesp_math.h"
#include "game/entities/phage.h"
#include "game/levels/savegame.h"
#include "tests/entities_critters/critter_fixture.h"

namespace {

using critter_test::CritterWorld;

class PhageTest : public CritterWorld {
protected:
    // Unlike Add, this takes an exact point instead of a cell centre and leaves the phage's cell
    // alone.
    Phage* AddPhage(KespPoint p) {
        Phage* phage = new Phage();
        phage->position = p;
        world->objects.Add(phage);
        return phage;
    }
    // The robot faces right (it watches phages to its right).
    void Face(float facing) { robot->facing = facing; }
};

// Both indices and the whole table must agree, so equal generators also give equal draws from here
// on.
bool SameGenerator(const KespRandom& a, const KespRandom& b) {
    return a.mJ == b.mJ && a.mK == b.mK && std::memcmp(a.mTable, b.mTable, sizeof a.mTable) == 0;
}

TEST_F(PhageTest, EachPhageTakesOnePhysicsDrawAfterItsCosmeticOne) {
    Make(critter_test::Floor(20));
    for (int seed : {1, 2}) {
        gRand.Seed(seed);
        // A copy of the generator, taken before the phage is built. Drawing once from the copy
        // predicts the phage's beat, and comparing whole states afterwards proves that the
        // constructor took exactly one physics draw, whatever the cosmetic seed.
        KespRandom expected = gPhysicsRand;
        int beat = expected.Get(3);
        Phage phage;
        EXPECT_EQ(phage.beat, beat);
        EXPECT_TRUE(SameGenerator(gPhysicsRand, expected));
        EXPECT_EQ(gPhageList[gPhageList.mCount - 1], &phage);
    }
    // The phages in the loop were locals, so each must have left the list when it was destroyed.
    EXPECT_EQ(gPhageList.mCount, 0);
}

TEST_F(PhageTest, PositionsWithTheSameProductGetTheSameValues) {
    Make(critter_test::Floor(20, 8));
    Face(1.0f);  // both phages are to the robot's right: watched, no turning
    // Both products are 20000, and the derived values depend on the position only through that
    // product.
    Phage* a = AddPhage(KespPoint(100.0f, 200.0f));
    Phage* b = AddPhage(KespPoint(200.0f, 100.0f));
    Tick();
    EXPECT_EQ(a->topSpeed, b->topSpeed);
    EXPECT_EQ(a->heading, b->heading);
    EXPECT_EQ(a->size, b->size);
    EXPECT_EQ(a->turnRate, b->turnRate);
    // These bounds match the formulas below for a hash from 0 to 1: 0.5 x 0 + 3.25 to 0.5 x 1 +
    // 3.25 for the top speed, and 1.5 down to 0.75 for the turn rate.
    EXPECT_GE(a->topSpeed, 3.25f);
    EXPECT_LE(a->topSpeed, 3.75f);
    EXPECT_GE(a->turnRate, 0.75f);
    EXPECT_LE(a->turnRate, 1.5f);
    EXPECT_EQ(a->box, KespRect(-25.0f * a->size, -25.0f * a->size, 50.0f * a->size, 50.0f * a->size));
    float p = 100.0f * 200.0f;
    EXPECT_EQ(a->topSpeed, 0.5f * Phage::Hash(p) + 3.25f);
    EXPECT_EQ(a->turnRate, -0.75f * Phage::Hash(5.0f * p) + 1.5f);
}

TEST_F(PhageTest, AWatchedPhageCoastsToAStopWithOneStopSoundAfterAChase) {
    Make(critter_test::Floor(30));
    Face(1.0f);
    Phage* phage = AddPhage(KespPoint(robot->position.x + 300.0f, robot->position.y - 40.0f));
    Tick();
    // Set after a first tick, so that the phage's own first-update setup is over and cannot
    // replace these values.
    phage->speed = 2.0f;
    phage->chasing = 1;
    phage->beat = 3;
    int puffs = world->effectsBehindObjects.mCount;
    Tick();
    // One tick slows it twice: 2 becomes 1.9, then 1.805. The two steps stay separate because a
    // single factor of 0.9025 could round differently.
    float speed = 2.0f * 0.95f;
    speed = speed * 0.95f;
    EXPECT_EQ(phage->speed, speed);
    EXPECT_EQ(phage->chasing, 0);
    EXPECT_EQ(phage->frame, 0);
    EXPECT_EQ(CountPrefix("sound sounds://PhageStop "), 1);
    EXPECT_EQ(world->effectsBehindObjects.mCount, puffs + 1);
    Tick();
    // The phage still coasts, but it is no longer chasing, so no second stop sound may come.
    EXPECT_EQ(CountPrefix("sound sounds://PhageStop "), 1);
    // The robot turns away: the chase starts at once.
    Face(-1.0f);
    float before = phage->speed;
    Tick();
    EXPECT_EQ(phage->chasing, 1);
    // The chase builds on the speed left over from coasting, adding 0.0135 a tick up to the
    // phage's own top speed.
    EXPECT_EQ(phage->speed, std::min(before + 0.0135f, phage->topSpeed));
}

TEST_F(PhageTest, ItGoesDormantAfter400UpdatesOutOfView) {
    Make(critter_test::Floor(30));
    Face(1.0f);
    Phage* phage = AddPhage(KespPoint(robot->position.x + 200.0f, robot->position.y - 40.0f));
    Tick();
    EXPECT_EQ(phage->awakeTicks, 400);
    // Moves it out of view but still to the robot's right. The 400 awake ticks then run down:
    // after 399 it must still be listed, and the next tick takes it out.
    phage->position.x += 5000.0f;
    phage->beat = 3;
    for (int t = 1; t < 400; ++t) {
        Tick();
        ASSERT_TRUE(phage->inPhageList) << t;
    }
    Tick();
    EXPECT_FALSE(phage->inPhageList);
    EXPECT_EQ(gPhageList.Find(phage), -1);
    // Back in view it wakes and rejoins the list.
    phage->position.x -= 5000.0f;
    Tick();
    EXPECT_TRUE(phage->inPhageList);
    // Waking appends it, so it returns at the end of the list and not at its former place.
    EXPECT_EQ(gPhageList.Find(phage), gPhageList.mCount - 1);
}

// Phages keep apart from the other phages of their own World only: a World
// left and not yet destroyed, its phage just beside this one, moves nothing.
TEST_F(PhageTest, ItKeepsApartOnlyFromThePhagesOfItsOwnWorld) {
    gMath.Go();
    for (const bool sameWorld : {true, false}) {
        SCOPED_TRACE(sameWorld);
        Make(critter_test::Floor(30));
        Face(1.0f);  // watched, still: only keeping apart moves it
        const KespPoint at(robot->position.x + 200.0f, robot->position.y - 40.0f);
        std::unique_ptr<World> left;
        if (!sameWorld) left = std::make_unique<World>();
        Phage* other = new Phage();
        // Five units to the right, close enough to push. In the same world the phage must
        // therefore move left; with the neighbour in another world it must not move at all.
        other->position = KespPoint(at.x + 5.0f, at.y);
        (sameWorld ? world.get() : left.get())->objects.Add(other);
        // The second World and its phage are built after the one under test, so the current world
        // is named again before anything is added or ticked.
        gWorld = world.get();
        Phage* phage = AddPhage(at);
        Tick();
        if (sameWorld)
            EXPECT_LT(phage->position.x, at.x);
        else
            EXPECT_EQ(phage->position, at);
        left.reset();
        gWorld = world.get();
    }
}

TEST_F(PhageTest, AShotPushesItEightUnitsAndDoesNotHurtIt) {
    Make(critter_test::Floor(20));
    Phage phage;
    phage.position = KespPoint(100.0f, 50.0f);
    gOuchDir = KespPoint(-1.0f, 0.0f);
    phage.Ouch(0);
    EXPECT_EQ(phage.position, KespPoint(92.0f, 50.0f));
    gOuchDir = KespPoint(3.0f, 4.0f);
    phage.Ouch(5);
    // The direction is normalised first: (3, 4) has length 5, so the push is 4.8 across and 6.4
    // down, whatever the length of the vector.
    EXPECT_EQ(phage.position, KespPoint(92.0f + 3.0f / 5.0f * 8.0f, 50.0f + 4.0f / 5.0f * 8.0f));
    // A zero direction has no length to divide by; the call must still leave the phage unhurt.
    gOuchDir = KespPoint(0.0f, 0.0f);
    phage.Ouch(0);
    EXPECT_EQ(phage.health, 1);
    EXPECT_FALSE(phage.doomed);
}

// A frame read from a file may be anything: flipping it wraps as two's
// complement does instead of overflowing.
TEST_F(PhageTest, FlippingAFrameFromAFileWraps) {
    Make(critter_test::Floor(20));
    const int32_t kMin = -2147483647 - 1;
    struct Case {
        int32_t frame, after;
    } cases[] = {{kMin, kMin + 1}, {-2147483647, kMin}, {1, 0}, {0, 1}, {2147483647, -2147483646}};
    // Each expected value is 1 - frame in 32-bit wrapping arithmetic. For the smallest integer, 1
    // + 2147483648 wraps round to -2147483647, which is kMin + 1.
    for (const Case& c : cases) {
        Phage* phage = AddPhage(KespPoint(100.0f, 50.0f));
        phage->topSpeed = 3.5f;
        phage->squash = 2.0f;  // frozen after a bite: only the frame flips
        phage->beat = 1;
        phage->frame = c.frame;
        phage->Update();
        EXPECT_EQ(phage->frame, c.after) << c.frame;
    }
}

TEST_F(PhageTest, ABiteHurtsTheRobotAndFreezesThePhage) {
    Make(critter_test::Floor(30));
    Face(1.0f);
    robot->invulnerableTicks = 0;
    robot->health = 3;
    Phage* phage = AddPhage(robot->position);
    phage->speed = 1.0f;
    Tick();
    EXPECT_EQ(robot->health, 2);
    EXPECT_EQ(phage->squash, 1.25f);
    // Derived in float32: 0.015 off a tick while above 1.001.
    float squash = 1.25f;
    int frozen = 0;
    // After 16 steps about 1.01 is left, still above 1.001. The 17th would reach 0.995 and is held
    // at 1.
    while (squash > 1.001f) {
        squash = std::max(1.0f, squash - 0.015f);
        ++frozen;
    }
    EXPECT_EQ(frozen, 17);
    KespPoint at = phage->position;
    for (int t = 1; t <= frozen; ++t) {
        // The phage must not move at all during the 17 frozen ticks, even though it has speed.
        Tick();
        ASSERT_EQ(phage->position, at) << t;
    }
    EXPECT_EQ(phage->squash, 1.0f);
    EXPECT_EQ(phage->speed, phage->topSpeed);  // the recoil nibble set it
}

TEST_F(PhageTest, InPhysicsOneAPhageCarriesTheRadioKind) {
    Make(critter_test::Floor(20), 1);
    // The kind is settled at construction from the physics version of the world just made, so Make
    // has to come first.
    Phage one;
    EXPECT_EQ(one.kind, kKindRadio);
    Make(critter_test::Floor(20), 2);
    Phage two;
    EXPECT_EQ(two.kind, kKindPhage);
}

TEST(PhageSync, OldFormatFieldsRoundTrip) {
    for (int physics : {1, 2}) {
        int saved = gPhysicsVersionOverride;
        gPhysicsVersionOverride = physics;
        World world;
        gPhysicsVersionOverride = saved;
        Phage p;
        p.heading = 7000.0f;
        p.speed = 1.5f;
        p.topSpeed = 3.5f;
        p.turnRate = 0.9f;
        p.pitch = 1.25f;
        p.size = 0.9f;
        p.chasing = 1;
        p.frame = -77;
        p.beat = 2;
        p.squash = 1.1f;
        p.awakeTicks = 123;
        SaveGame out;
        out.Saving(String("phage.sav"));
        p.Sync(out);
        IOBuffer bytes;
        out.Commit(bytes);
        bytes.SeekBeginning();
        SaveGame in;
        in.Load(bytes);
        Phage a;
        a.Sync(in);
        // The fields below return under both versions; only the kind differs between them.
        EXPECT_EQ(a.kind, physics == 2 ? kKindPhage : kKindRadio);
        EXPECT_EQ(a.heading, 7000.0f);
        EXPECT_EQ(a.speed, 1.5f);
        EXPECT_EQ(a.topSpeed, 3.5f);
        EXPECT_EQ(a.turnRate, 0.9f);
        EXPECT_EQ(a.pitch, 1.25f);
        EXPECT_EQ(a.size, 0.9f);
        EXPECT_EQ(a.chasing, 1);
        EXPECT_EQ(a.frame, -77);
        EXPECT_EQ(a.beat, 2);
        EXPECT_EQ(a.squash, 1.1f);
        EXPECT_EQ(a.awakeTicks, 123);
        EXPECT_TRUE(a.inPhageList);
    }
}

}  // namespace
