// Drips and their acid drops in a text-grid World, with the virtual drops of
// physics 2.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/entities/acid.h"
#include "game/entities/blue_guy.h"
#include "game/entities/drip.h"
#include "game/entities/monster_energy.h"
#include "game/entities/red_guy.h"
#include "tests/entities_guys/enemy_fixture.h"

namespace {

// Runs drips and acid drops tick by tick in small text grids and checks when drops appear, what
// they hit and which fields a save keeps. MakeShaft builds the World and hangs the drip, the tests
// then tick it and read the result from the object list through AcidHeights and Acids. FirstDrop
// turns the seed of the drip's position into the tick to wait for, so most timing is given
// relative to it. In physics 2 a drip far from the robot keeps its drops as entries in
// virtualDrops, and several tests watch when these become Acid objects.
class DripTest : public enemy_test::EnemyWorld {
protected:
    // A tall shaft under a ceiling; the drip hangs in column col, the robot
    // stands in column robotCol. Row 5 of the drip's column is slow liquid.
    void MakeShaft(int col, int robotCol, int physics, int width = 150) {
        // Twelve rows: ceiling in row 0, drip in row 1 right under it, robot in row 10 on the
        // floor of row 11. The default width leaves room for a drip in column 120 with the robot
        // in column 1, far enough apart for drops to stay virtual.
        std::vector<std::string> rows(12, std::string(static_cast<size_t>(width), '.'));
        rows[0] = std::string(static_cast<size_t>(width), '#');
        rows[11] = std::string(static_cast<size_t>(width), '#');
        rows[5][static_cast<size_t>(col)] = 'l';
        rows[10][static_cast<size_t>(robotCol)] = 'R';
        Make(rows, physics);
        drip = Put(new Drip(), col, 1);
    }
    // Killed drops can still be in the list and are skipped. The heights are sorted because the
    // order of the object list may differ between two runs that are compared.
    std::vector<float> AcidHeights() const {
        std::vector<float> ys;
        for (int i = 0; i < world->objects.mCount; ++i) {
            Player* p = static_cast<Player*>(world->objects[i]);
            if (p->kind == kKindAcid && !p->IsKilled()) ys.push_back(p->position.y);
        }
        std::sort(ys.begin(), ys.end());
        return ys;
    }
    // A snapshot in list order; a test that ticks has to call it again to see new drops and leave
    // out killed ones.
    std::vector<Acid*> Acids() const {
        std::vector<Acid*> out;
        for (int i = 0; i < world->objects.mCount; ++i) {
            Player* p = static_cast<Player*>(world->objects[i]);
            if (p->kind == kKindAcid && !p->IsKilled()) out.push_back(static_cast<Acid*>(p));
        }
        return out;
    }
    // The update (1-based) of the first drop of a drip at (x, y).
    static int FirstDrop(float x, float y) { return std::max(Drip::SeedCountdown(x, y), 1) + 15; }

    // Points at the drip of the latest MakeShaft. A test that deletes it must take it out of
    // world->objects first.
    Drip* drip = nullptr;
};

// Pins two seeds that the timing rests on: FirstDrop turns 35 into update 50 (35 + 15) and 4 into
// update 19.
TEST(DripSeed, ThePositionSeedsTheFirstWait) {
    EXPECT_EQ(Drip::SeedCountdown(0.0f, 0.0f), 35);
    EXPECT_EQ(Drip::SeedCountdown(100.0f, 200.0f), 4);
}

// The C++ hash against the Python model over its whole table (NaN, +-1e10
// and the int limits included).
TEST(DripSeed, AgreesWithThePythonModel) {
    std::string command = std::string("python3 ") + ZTP_SOURCE_DIR + "/tools/position_hash_model.py";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    unsigned xb = 0;
    unsigned yb = 0;
    int seed = 0;
    int rows = 0;
    // Each row holds the bits of x and y in hex and the expected seed in decimal; reading ends at
    // the first row that doesn't fit.
    while (std::fscanf(pipe, "%x %x %d", &xb, &yb, &seed) == 3) {
        float x = 0.0f;
        float y = 0.0f;
        // Copying the bits hands over the exact float, NaN included, which a decimal text could
        // not promise.
        std::memcpy(&x, &xb, 4);
        std::memcpy(&y, &yb, 4);
        EXPECT_EQ(Drip::SeedCountdown(x, y), seed) << std::hex << xb << " " << yb;
        ++rows;
    }
    // A script that fails part way would leave only a shorter table, so its exit status counts
    // too.
    ASSERT_EQ(pclose(pipe), 0);
    // Without a minimum, an empty output would pass with nothing compared.
    EXPECT_GE(rows, 15);
}

TEST_F(DripTest, DropsEveryHundredTicksAfterTheSeededWait) {
    for (int physics : {1, 2}) {
        MakeShaft(6, 2, physics, 12);
        // The log is counted from zero in each round, matching heard, which also restarts at 0.
        fake.log.clear();
        int first = FirstDrop(drip->position.x, drip->position.y);
        std::vector<int> drops;
        int heard = 0;
        // Ends 210 ticks after the first drop, so the drops at +0, +100 and +200 are heard and one
        // at +300 is out of reach.
        for (int t = 1; t <= first + 210; ++t) {
            Tick();
            // A changed count marks the tick of a drop, so an early, late or extra sound shows up
            // in the list of ticks.
            if (Sounds("sounds://drip") != heard) {
                heard = Sounds("sounds://drip");
                drops.push_back(t);
            }
            if (t == first) {
                EXPECT_EQ(CountKind(kKindAcid), 1) << physics;
            }
        }
        EXPECT_EQ(drops, (std::vector<int>{first, first + 100, first + 200})) << physics;
    }
}

TEST_F(DripTest, WithItsCeilingErasedItDiesWithinSixTicks) {
    MakeShaft(6, 2, 2, 12);
    Tick();
    world->SetGrid(6, 0, 0);
    int ticks = 0;
    // The limit of 10 lies above the 6 allowed, so a drip that never notices the missing ceiling
    // fails the test instead of hanging it.
    while (!drip->doomed && ticks < 10) {
        Tick();
        ++ticks;
    }
    EXPECT_LE(ticks, 6);
    EXPECT_TRUE(drip->doomed);
    // Dying takes two steps: the update that sets doomed leaves the drip alive, and the next one
    // kills it.
    EXPECT_FALSE(drip->IsKilled());
    Tick();
    EXPECT_TRUE(drip->IsKilled());
}

TEST_F(DripTest, KilledByTheHelmetItGoesInItsNextUpdate) {
    MakeShaft(6, 2, 2, 12);
    // With 30 points a single hit that took one point would not kill, so the death must come from
    // the helmet flag.
    drip->health = 30;
    // The flag is global and is read by Ouch, so it is raised for this one call only.
    gHelmetOuch = true;
    drip->Ouch(0);
    gHelmetOuch = false;
    Tick();
    EXPECT_TRUE(drip->IsKilled());
    EXPECT_EQ(world->bonusTicks, 50);
}

TEST_F(DripTest, AFarDripMakesNoAcidAndItsDropsAppearWhereTheyWouldBe) {
    const int col = 120;
    // Only there so that GridToWorld can be asked for the drip's position before the first shaft
    // is made.
    Make({"#"});
    int first = FirstDrop(world->GridToWorld(col, 1).x, world->GridToWorld(col, 1).y);
    // Drops come every 100 ticks, so 5, 40 and 90 look at one release, while 130 and 170 look at
    // two, for example 130 and 30 ticks after their release.
    for (int extra : {5, 40, 90, 130, 170}) {
        int when = first + extra;
        // Seen all along.
        MakeShaft(col, col - 5, 2);
        Ticks(when);
        std::vector<float> seen = AcidHeights();
        // Far away until the robot comes near in the last tick.
        MakeShaft(col, 1, 2);
        // One tick fewer than in the first run; the tick after the robot is moved makes up for it,
        // so both runs compare at the same age.
        for (int t = 1; t < when; ++t) {
            Tick();
            ASSERT_EQ(CountKind(kKindAcid), 0) << t;
        }
        // Robot and camera move together, as the nearness is to be seen within the single tick
        // that follows.
        robot->position = world->GridToWorld(col - 5, 10);
        world->camera = robot->position;
        Tick();
        // The floats must match exactly: a drop made from a virtual one stands where a real one
        // would have fallen to, slow liquid in row 5 included.
        EXPECT_EQ(AcidHeights(), seen) << extra;
        EXPECT_TRUE(drip->virtualDrops.empty());
    }
}

TEST_F(DripTest, AWriteIntoTheColumnMaterializesTheDropsFirst) {
    const int col = 120;
    MakeShaft(col, 1, 2);
    int first = FirstDrop(drip->position.x, drip->position.y);
    // Three ticks after the first release one drop is under way, and the next is still 97 ticks
    // off.
    Ticks(first + 3);
    ASSERT_EQ(drip->virtualDrops.size(), 1u);
    // Another column: nothing happens.
    world->SetGrid(col + 1, 8, 1);
    EXPECT_EQ(drip->virtualDrops.size(), 1u);
    EXPECT_EQ(CountKind(kKindAcid), 0);
    // A block in the path.
    world->SetGrid(col, 8, 1);
    EXPECT_TRUE(drip->virtualDrops.empty());
    // No tick has passed since the write, so SetGrid itself turned the virtual drop into an Acid
    // before the block could change its path.
    EXPECT_EQ(CountKind(kKindAcid), 1);
    EXPECT_FALSE(drip->columnValid);
    // Taken after the write, so that only the plops of the following 400 ticks are counted.
    int made = Sounds("sounds://plop");
    for (int t = 0; t < 400; ++t) {
        Tick();
        for (Acid* a : Acids()) ASSERT_LE(World::WorldToGrid(a->position).y, 8) << t;
    }
    EXPECT_EQ(Sounds("sounds://plop"), made + 1);  // the drop made, none of the virtual ones
    // The bottom of the column has been worked out anew and now ends at the block in row 8, not at
    // the floor in row 11.
    EXPECT_LE(World::WorldToGrid(drip->position.x, drip->columnBottom).y, 8);
}

// A write into the same column of another World (the next level, while
// this one is left and not yet destroyed) leaves this World's drips alone.
TEST_F(DripTest, AWriteIntoAnotherWorldLeavesTheDripsOfThisOne) {
    const int col = 120;
    MakeShaft(col, 1, 2);
    Ticks(FirstDrop(drip->position.x, drip->position.y) + 3);
    ASSERT_EQ(drip->virtualDrops.size(), 1u);
    // Same size and physics, so column 120 exists in both Worlds and only the World itself tells
    // the two writes apart.
    std::unique_ptr<World> next = test_world::MakeWorld(std::vector<std::string>(12, std::string(150, '.')), 2);
    next->SetGrid(col, 8, 1);
    EXPECT_EQ(drip->virtualDrops.size(), 1u);
    EXPECT_TRUE(drip->columnValid);
    // Both lists are searched, since a drop made by mistake could land in either World.
    for (const World* w : {world.get(), next.get()}) {
        int acids = 0;
        for (int i = 0; i < w->objects.mCount; ++i) acids += static_cast<Player*>(w->objects[i])->kind == kKindAcid;
        EXPECT_EQ(acids, 0);
    }
    next.reset();
    // gWorld has to point at the fixture's World again once the second one is gone.
    gWorld = world.get();
}

TEST_F(DripTest, ADropEatsEnergyAndEnergizesItsDripWhoseColumnThenGoesVirtual) {
    const int col = 120;
    MakeShaft(col, 1, 2);
    *world->GetGridPtr(col, 7) = kTileMonsterEnergy;
    MonsterEnergy* energy = Put(new MonsterEnergy(), col, 7);
    energy->live = false;
    int first = FirstDrop(drip->position.x, drip->position.y);
    Ticks(first);
    // The energy in row 7 makes the column one where drops must be real, although the robot is far
    // away.
    EXPECT_TRUE(drip->columnPassesEnergy);
    EXPECT_EQ(CountKind(kKindAcid), 1);
    // Stops one tick before the second release: the first drop has reached the energy by now, and
    // the drip already has its new level.
    Ticks(99);
    EXPECT_EQ(world->GetGrid(col, 7), 0);
    EXPECT_EQ(drip->energyLevel, 1);
    EXPECT_EQ(drip->health, 8);
    EXPECT_FALSE(drip->columnPassesEnergy);
    Ticks(1);  // the second drop is virtual; the first still falls
    EXPECT_EQ(CountKind(kKindAcid), 1);
    ASSERT_EQ(drip->virtualDrops.size(), 1u);
    // The virtual drop carries the level the drip had gained before releasing it.
    EXPECT_EQ(drip->virtualDrops[0].energyLevel, 1);
}

// One row of the hit table. The helmet decides between death and the helmet sound; the physics
// version alone decides whether the drop goes on.
struct HitCase {
    int physics;
    bool helmet;
    bool dies;
    int helmSounds;
    bool dropGoesOn;  // the drop is still falling the tick after the hit
};

TEST_F(DripTest, DropsHitTheRobotOnceSplashingOnlyInPhysicsOne) {
    const HitCase cases[] = {
        {1, true, false, 1, false}, {2, true, false, 1, true}, {1, false, true, 0, false}, {2, false, true, 0, true}};
    for (const HitCase& c : cases) {
        // Drip and robot share column 6, so the drop falls straight onto the robot.
        MakeShaft(6, 6, c.physics, 12);
        robot->apps[kAppHelmet] = c.helmet;
        int first = FirstDrop(drip->position.x, drip->position.y);
        Ticks(first);
        ASSERT_EQ(CountKind(kKindAcid), 1);
        Acid* acid = Acids()[0];
        bool wentOn = false;
        for (int t = 0; t < 150 && !acid->IsKilled(); ++t) {
            // A hit can show as the drop's flag, the robot's death or the helmet sound. Comparing
            // before and after the tick finds the tick in which the first of them appears.
            bool hitBefore = acid->hitRobot || world->robotDied || Sounds("sounds://driphelm") > 0;
            Tick();
            bool hitNow = acid->hitRobot || world->robotDied || Sounds("sounds://driphelm") > 0;
            if (!hitBefore && hitNow) {
                // One more tick tells a drop that splashed from one that falls on, and would also
                // bring out a second helmet sound.
                Tick();
                wentOn = !acid->IsKilled();
                break;
            }
        }
        EXPECT_EQ(world->robotDied, c.dies) << c.physics << c.helmet;
        EXPECT_EQ(Sounds("sounds://driphelm"), c.helmSounds) << c.physics << c.helmet;
        EXPECT_EQ(wentOn, c.dropGoesOn) << c.physics << c.helmet;
        // Left in the log, a helmet sound would make hitBefore true from the start of the next
        // case.
        fake.log.clear();
    }
}

TEST_F(DripTest, DestroyingADripClearsItsDropsInBothLists) {
    MakeShaft(6, 2, 2, 12);
    // The drip enters its column in gDripColumns during an update, so one tick must pass before
    // the entry can be checked.
    Tick();
    ASSERT_EQ(drip->columnIndex, 6);
    Acid* awake = Put(new Acid(), 3, 3);
    awake->drip = drip;
    Acid* asleep = new Acid();
    asleep->drip = drip;
    world->parked.Add(asleep);
    // Taken off the list before the delete, so the World keeps no pointer to a destroyed drip.
    world->objects.Remove(drip);
    delete drip;
    // Drops point back at their drip; its destructor must clear that pointer in objects and in
    // parked, or a drop would later follow a dead one.
    EXPECT_EQ(awake->drip, nullptr);
    EXPECT_EQ(asleep->drip, nullptr);
    EXPECT_TRUE(gDripColumns[6].empty());
}

TEST_F(DripTest, OnlyColumnsOfTheGridAreRegistered) {
    MakeShaft(6, 2, 2, 12);
    Drip* far = Put(new Drip(), 3, 1);
    far->position.x = 1e10f;
    Drip* left = Put(new Drip(), 3, 1);
    left->position.x = -500.0f;
    Tick();
    // Too far right gives no column (-1), while x = -500 counts as column 0. The table keeps the
    // 12 columns of the grid and doesn't grow to fit a wild position.
    EXPECT_EQ(far->columnIndex, -1);
    EXPECT_EQ(left->columnIndex, 0);
    EXPECT_EQ(gDripColumns.size(), 12u);
}

TEST(DripSync, FieldsRoundTripWithThePhysicsTwoTail) {
    for (int physics : {1, 2}) {
        int saved = gPhysicsVersionOverride;
        // The World takes its version from the override when constructed, so the old value can be
        // put back right after.
        gPhysicsVersionOverride = physics;
        World world;
        gPhysicsVersionOverride = saved;
        Drip a;
        a.phase = 2.5f;
        a.hurtFlash = 0.5f;
        a.doomed = true;
        a.deathTimer = 9;
        a.dropCountdown = 44;
        a.dropAnimation = 17;
        a.tickCounter = 4;
        a.virtualDrops = {{100, 0}, {200, 2}};
        a.columnValid = true;
        Drip b;
        // Set beforehand so that the last check can tell a read that clears it (physics 2) from
        // one that leaves it alone (physics 1).
        b.columnValid = true;
        enemy_test::RoundTrip(a, b);
        EXPECT_EQ(b.phase, 2.5f);
        EXPECT_EQ(b.hurtFlash, 0.5f);
        EXPECT_TRUE(b.doomed);
        EXPECT_EQ(b.deathTimer, 9);
        EXPECT_EQ(b.dropCountdown, 44);
        EXPECT_EQ(b.dropAnimation, 17);
        EXPECT_EQ(b.tickCounter, physics >= 2 ? 4 : 0);
        ASSERT_EQ(b.virtualDrops.size(), physics >= 2 ? 2u : 0u);
        if (physics >= 2) {
            EXPECT_EQ(b.virtualDrops[1].tickFallen, 200);
            EXPECT_EQ(b.virtualDrops[1].energyLevel, 2);
        }
        EXPECT_EQ(b.columnValid, physics < 2);  // recomputed after a physics-2 read
    }
}

TEST(DripSync, AHugeDropCountReadsNoFurtherThanTheChunk) {
    World world;
    SaveGame out;
    out.Saving(String("drip.sav"));
    Drip a;
    // The stream is built by hand: the Player part first, then a chunk with two floats, a bool and
    // three ints, like the drip's plain fields.
    a.Player::Sync(out);
    out.StartChunk();
    float f = 0.0f;
    bool b = false;
    int i = 0;
    out.Sync(&f);
    out.Sync(&f);
    out.Sync(&b);
    out.Sync(&i);
    out.Sync(&i);
    out.Sync(&i);
    // Claims a billion drops, though just two more numbers follow before the chunk ends, enough
    // for one drop of two fields.
    out.Sync(1000000000);
    out.Sync(7);
    out.Sync(1);
    out.EndChunk();
    IOBuffer bytes;
    out.Commit(bytes);
    bytes.SeekBeginning();
    SaveGame in;
    in.Load(bytes);
    Drip r;
    r.Sync(in);
    EXPECT_LE(r.virtualDrops.size(), 1u);
}

TEST(AcidSync, SpinAndSpeedRoundTrip) {
    World world;
    Acid a;
    a.spin = 123.0f;
    a.speed = 2.5f;
    a.hitRobot = true;
    Acid b;
    enemy_test::RoundTrip(a, b);
    EXPECT_EQ(b.spin, 123.0f);
    EXPECT_EQ(b.speed, 2.5f);
    // Set in a but still false in b: hitRobot is not carried over here.
    EXPECT_FALSE(b.hitRobot);
}

// None of these objects draws from the physics generator: two cosmetic seeds
// end in the same state.
TEST_F(DripTest, TheCosmeticSeedChangesNothingOfTheSimulation) {
    struct End {
        std::vector<float> numbers;
        // Compares element by element with exact floats, so the smallest drift between the runs
        // counts.
        bool operator==(const End&) const = default;
    };
    auto run = [&](int seed) {
        // Only the cosmetic seed differs between runs; the physics generator starts from 99 both
        // times, before Make builds anything.
        gRand.Seed(seed);
        gPhysicsRand.Seed(99);
        std::vector<std::string> rows = {"##############", "..............", "..............",
                                         "R.............", "..............", "##############"};
        Make(rows, 2);
        RedGuy* red = Put(new RedGuy(), 8, 4);
        BlueGuy* blue = Put(new BlueGuy(), 11, 2);
        Drip* d = Put(new Drip(), 5, 1);
        Ticks(300);
        End end;
        for (Player* p : {static_cast<Player*>(red), static_cast<Player*>(blue), static_cast<Player*>(d)}) {
            end.numbers.push_back(p->position.x);
            end.numbers.push_back(p->position.y);
            end.numbers.push_back(static_cast<float>(p->health));
        }
        // Four draws from the physics generator go into the result, so runs that had drawn from it
        // a different number of times would differ here even with equal positions.
        for (int k = 0; k < 4; ++k) end.numbers.push_back(static_cast<float>(gPhysicsRand.Get(1 << 20)));
        return end;
    };
    End a = run(1);
    End b = run(2);
    EXPECT_TRUE(a == b);
}

}  // namespace
