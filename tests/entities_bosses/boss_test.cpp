/*
 * Runs the boss and its energy bolts through small worlds built from rows of text and checks their
 * state after counted ticks. A typical test calls Make first, since AddBoss puts the boss into the
 * current world, then sets the fields it cares about, calls Tick and reads the boss, robot, grid
 * or effects. Sounds and achievements are read from the log of the fake services, by comparing
 * counts before and after where earlier entries may exist. Cells are 40 units wide and high, so
 * column 20 starts at x = 800. Expected timings are either worked out by hand or recomputed in the
 * test with the same float or wrapping arithmetic, which is why exact comparisons are used.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "game/entities/anim.h"
#include "game/entities/boss.h"
#include "game/entities/energy_bolt.h"
#include "game/entities/monster_energy.h"
#include "game/levels/savegame.h"
#include "tests/entities_bosses/boss_fixture.h"

namespace {

using boss_test::BossWorld;
using boss_test::Floor;
using boss_test::kStandY;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The positions of the hash table: the examples, signs, fractions, NaN and
// products outside the int range.
const float kHashPositions[][2] = {
    {100.0f, 60.0f}, {64.0f, 32.0f},  {kNaN, 1.0f},       {1e10f, 1.0f},     {-1e10f, 3.0f},
    {-7.5f, 3.0f},   {0.0f, 0.0f},    {620.0f, 100.0f},   {-620.0f, 100.0f}, {46340.95f, 46340.95f},
    {2047.0f, 1.0f}, {2048.0f, 1.0f}, {123.25f, -456.5f}, {3.0e5f, 7.1e3f},  {1e10f, -1e10f},
};

TEST(BossDirection, TheExamplesOfThePositionRule) {
    EXPECT_EQ(Boss::DirectionFor(100.0f, 60.0f), 1.0f);  // t = 6001, u = 6003
    EXPECT_EQ(Boss::DirectionFor(64.0f, 32.0f), -1.0f);  // t = 2049, u = 2048
}

// The model prints one integer per position, in the order of the table, so the output is read line
// by line in step with it.
TEST(BossDirection, MatchesThePythonModel) {
    std::string out;
    ASSERT_TRUE(boss_support::RunHashModel(boss_support::PositionArgs("blue", kHashPositions), &out));
    size_t at = 0;
    for (const auto& p : kHashPositions) {
        size_t end = out.find('\n', at);
        // Stops the test if the model printed fewer lines than there are positions, before a bad
        // range reaches stoi.
        ASSERT_NE(end, std::string::npos);
        int expected = std::stoi(out.substr(at, end - at));
        at = end + 1;
        EXPECT_EQ(Boss::DirectionFor(p[0], p[1]), static_cast<float>(expected)) << p[0] << " " << p[1];
    }
}

// Uses the two positions of the examples above, but leaves the direction at 0 so that the update
// has to choose it.
TEST_F(BossWorld, TheFirstUpdateChoosesTheDirectionFromThePosition) {
    Make(Floor(30));
    Boss* right = AddBoss(KespPoint(100.0f, 60.0f), 0.0f);
    Boss* left = AddBoss(KespPoint(64.0f, 32.0f), 0.0f);
    // Doomed, they choose and then stand still.
    right->doomed = left->doomed = true;
    Tick();
    EXPECT_EQ(right->direction, 1.0f);
    EXPECT_EQ(left->direction, -1.0f);
}

// The ticks on which "bossshoot" plays over a run, with the bolts of the
// first pair checked.
TEST_F(BossWorld, BoltPairsLeaveOnTheTenthTickThenEvery165) {
    Make(Floor(40));
    Boss* boss = AddBoss(KespPoint(1000.0f, kStandY), 1.0f);
    std::vector<int> shots;
    // 400 ticks are enough for the shots at 10, 175 and 340; a fourth would come at tick 505.
    for (int t = 1; t <= 400; ++t) {
        int before = fake.CountPrefix("sound sounds://bossshoot ");
        // Position and direction are taken before the tick, because the bolts' starting points are
        // worked out from them afterwards.
        float bossX = boss->position.x;
        float dir = boss->direction;
        Tick();
        if (fake.CountPrefix("sound sounds://bossshoot ") == before) continue;
        shots.push_back(t);
        if (shots.size() != 1) continue;
        std::vector<EnergyBolt*> bolts = Bolts();
        ASSERT_EQ(bolts.size(), 2u);
        int forward = 0, backward = 0;
        for (EnergyBolt* b : bolts) {
            // The bolt may have made its first flight step in the same tick.
            int steps = b->velocity.y == -6.0f ? 0 : 1;
            float vx = b->velocity.x;
            // A flight step moves a bolt by 0.8 of its velocity, so one step is taken back here if
            // it has been made. For y the launch speed of -6 is used, as the step has already
            // changed velocity.y: a bolt at 55.2 gets 4.8 added back and started at 60, which is
            // kStandY - 40.
            float startX = b->position.x - static_cast<float>(steps) * vx * 0.8f;
            float startY = b->position.y - static_cast<float>(steps) * -6.0f * 0.8f;
            EXPECT_EQ(startY, kStandY - 40.0f);
            float bossAfter = bossX + dir;  // the walk of this tick came first
            // One bolt flies the way the boss walks and the other the opposite way, starting 40
            // units to either side of it. Counting both catches a pair that leaves in the same
            // direction.
            if (vx == 4.5f * dir) {
                ++forward;
                EXPECT_EQ(startX, bossAfter + 40.0f * dir);
            } else {
                EXPECT_EQ(vx, -4.5f * dir);
                ++backward;
                EXPECT_EQ(startX, bossAfter - 40.0f * dir);
            }
        }
        EXPECT_EQ(forward, 1);
        EXPECT_EQ(backward, 1);
    }
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(shots[0], 10);
    // 165 ticks after the first shot: 10 + 165 = 175, then 175 + 165 = 340.
    EXPECT_EQ(shots[1], 175);
    EXPECT_EQ(shots[2], 340);
}

// How often a boss fires at a given pace: the countdown falls by the
// truncated pace squared, in wrapping arithmetic.
TEST_F(BossWorld, TheShotIntervalFollowsPaceSquared) {
    const float paces[] = {1.0f, 1.5f, 1.8f, 2.0f, 3.0f, 1e10f, kNaN};
    for (float pace : paces) {
        Make(Floor(40));
        Boss* boss = AddBoss(KespPoint(1000.0f, kStandY), 1.0f);
        boss->pace = pace;
        // Keeps the pace from calming down during the run, which would change the interval being
        // measured.
        boss->calmCountdown = 1000000;
        // With the countdown already at 0 the first shot falls on tick 1, and the gap to the
        // second is the full interval.
        boss->shotCountdown = 0;
        // Derived: the step the boss takes off, as 32-bit wrapping.
        float sq = pace * pace;
        // Truncates the square, and gives INT32_MIN for values outside the int range. NaN fails
        // both comparisons and ends up there too, as does 1e10 squared.
        int32_t step = (sq >= -2147483648.0f && sq < 2147483648.0f) ? static_cast<int32_t>(sq) : INT32_MIN;
        int expectedGap = 0;
        uint32_t c = 165u;
        do {
            // Counts the ticks until 165 is used up. Pace 1.5 squares to 2.25, a step of 2, so 83
            // ticks; pace 1.8 gives a step of 3 and 55 ticks. Subtracting INT32_MIN wraps 165 to a
            // negative number, so the gap is 1. The subtraction is unsigned because signed
            // overflow would be undefined.
            c -= static_cast<uint32_t>(step);
            ++expectedGap;
        } while (static_cast<int32_t>(c) > 0);
        std::vector<int> shots;
        // Long enough for shots at 1, 1 + gap and 1 + 2 * gap, so a second shot is seen even when
        // the gap is 1.
        for (int t = 1; t <= 2 * expectedGap + 1; ++t) {
            int before = fake.CountPrefix("sound sounds://bossshoot ");
            Tick();
            if (fake.CountPrefix("sound sounds://bossshoot ") > before) shots.push_back(t);
        }
        ASSERT_GE(shots.size(), 2u) << pace;
        EXPECT_EQ(shots[0], 1) << pace;
        EXPECT_EQ(shots[1] - shots[0], expectedGap) << pace;
    }
}

TEST_F(BossWorld, ItTurnsAtALedgeUnlessACrateCoversIt) {
    for (bool crate : {false, true}) {
        // Floor to column 19, a gap at 20 (with a crate on a lower floor).
        std::vector<std::string> rows = Floor(30);
        for (int x = 20; x < 30; ++x) rows[3][static_cast<size_t>(x)] = '.';
        // A solid row below the gap, on which the crate at (820, 140), in column 20 of row 3, can
        // rest level with the floor.
        rows[4] = std::string(30, '#');
        Make(rows);
        if (crate) world->AddCrate(KespPoint(820.0f, 140.0f));
        float edge = 20.0f * 40.0f;
        // The boss starts at 724.5, so x + 70 is 794.5. It reaches 799.5 after five ticks and
        // 800.5 after the sixth; the half unit keeps it from landing exactly on the edge.
        float x0 = edge - 70.0f - 5.5f;
        Boss* boss = AddBoss(KespPoint(x0, kStandY), 1.0f);
        int turned = 0;
        // Stops at the first turn and keeps its tick number; 0 means that no turn came within ten
        // ticks.
        for (int t = 1; t <= 10 && turned == 0; ++t) {
            Tick();
            if (boss->direction < 0.0f) turned = t;
        }
        if (crate) {
            EXPECT_EQ(turned, 0);
        } else {
            // x + 70 first reaches the edge after 6 steps of 1.
            EXPECT_EQ(turned, 6);
            // The boss turns before it loses its footing, so it must not have started to fall on
            // that tick.
            EXPECT_FALSE(boss->falling);
        }
    }
}

TEST_F(BossWorld, ItTurnsAtWallsButNotAtOneWayWallsOpenToIt) {
    for (char wall : {'#', '}', '{'}) {
        std::vector<std::string> rows = Floor(30);
        rows[2][20] = wall;
        Make(rows);
        // x + 70 starts at 796.5 and passes the wall's left side at 800 on the fourth tick, when
        // it stands at 800.5.
        float x0 = 800.0f - 70.0f - 3.5f;
        Boss* boss = AddBoss(KespPoint(x0, kStandY), 1.0f);
        int turned = 0;
        for (int t = 1; t <= 8 && turned == 0; ++t) {
            Tick();
            if (boss->direction < 0.0f) turned = t;
        }
        // '}' lets it pass rightwards.
        EXPECT_EQ(turned, wall == '}' ? 0 : 4) << wall;
    }
}

TEST_F(BossWorld, ItFallsOnlyThroughAGapOf25Units) {
    struct Case {
        float gap;
        bool falls;
    };
    // 20 units above the standing height still counts as standing and 25 does not; the values on
    // both sides pin down the limit.
    for (Case c : {Case{0.0f, false}, Case{20.0f, false}, Case{25.0f, true}, Case{30.0f, true}}) {
        Make(Floor(30));
        Boss* boss = AddBoss(KespPoint(600.0f, kStandY - c.gap), 1.0f);
        Tick();
        EXPECT_EQ(boss->falling, c.falls) << c.gap;
        if (c.falls) {
            // The first falling tick already moves the boss down by 5: from a gap of 25 it goes
            // from y = 75 to 80.
            EXPECT_EQ(boss->position.y, kStandY - c.gap + 5.0f) << c.gap;
        }
    }
}

TEST_F(BossWorld, RemovingTheFloorStartsAFallThatLandsOnTheFloorBelow) {
    std::vector<std::string> rows = Floor(30);
    // Adds an empty row 5 and a solid row 6, so there is something to land on once the floor in
    // row 3 is opened.
    rows.push_back(std::string(30, '.'));
    rows.push_back(std::string(30, '#'));
    Make(rows);
    Boss* boss = AddBoss(KespPoint(600.0f, kStandY), 1.0f);
    // One tick on the intact floor shows that the boss stands, so the fall below can only come
    // from removing the tiles.
    Tick();
    EXPECT_FALSE(boss->falling);
    // Clears x from 480 to 760. The boss is near 600, in column 15, and is wide enough that
    // removing its own column alone might leave it supported at the sides.
    for (int x = 12; x <= 18; ++x) SetCode(x, 3, 0);
    Tick();
    EXPECT_TRUE(boss->falling);
    EXPECT_EQ(boss->position.y, kStandY + 5.0f);
    // Falls (acceleration 0.5, at most 20) until it stands on row 6.
    for (int t = 0; t < 60 && boss->falling; ++t) Tick();
    EXPECT_FALSE(boss->falling);
    EXPECT_EQ(boss->fallSpeed, 0.0f);
    // The bottom of its box must rest exactly on the top of row 6, at y = 240, neither sunk in nor
    // hovering.
    EXPECT_EQ(boss->WorldBox().y + boss->WorldBox().h, 6.0f * 40.0f);
}

TEST_F(BossWorld, TouchHurtsTheRobotOnlyWhileWalking) {
    for (bool falling : {false, true}) {
        Make(Floor(30));
        Boss* boss = AddBoss(KespPoint(600.0f, kStandY), 1.0f);
        // The flag is set by hand with the boss at standing height, so both passes have the same
        // overlap with the robot and differ only in this state.
        boss->falling = falling;
        robot->position = KespPoint(600.0f + 60.0f, kStandY);
        // Clears any protection left on the robot, which could otherwise hide the hit.
        robot->invulnerableTicks = 0;
        robot->health = 3;
        int32_t health = robot->health;
        Tick();
        EXPECT_EQ(robot->health, falling ? health : health - 1) << falling;
    }
}

TEST_F(BossWorld, ABoltHitsTheRobotAndExplodesInWalls) {
    Make(Floor(30));
    robot->invulnerableTicks = 0;
    robot->health = 3;
    int32_t health = robot->health;
    EnergyBolt* hit = new EnergyBolt();
    hit->position = robot->position;
    world->objects.Add(hit);
    EnergyBolt* wall = new EnergyBolt();
    // y = 140 is within row 3, which covers 120 to 160.
    wall->position = KespPoint(600.0f, 140.0f);  // inside the floor
    world->objects.Add(wall);
    int pops = world->effectsFront.mCount;
    Tick();
    EXPECT_EQ(robot->health, health - 1);
    EXPECT_TRUE(wall->IsKilled());
    // Hitting the robot does not use up the bolt on that tick; only the one in the wall goes.
    EXPECT_FALSE(hit->IsKilled());
    // A lower bound, since other things in the same tick may add front effects as well.
    EXPECT_GE(world->effectsFront.mCount, pops + 1);
}

TEST_F(BossWorld, ABoltFallenOutOfSightGoes) {
    Make(Floor(30));
    EnergyBolt* bolt = new EnergyBolt();
    // Placed 500 units below the lower edge of the active view and moving down, so that a single
    // tick is enough to remove it.
    bolt->position = KespPoint(600.0f, world->activeView.y + world->activeView.h + 500.0f);
    bolt->velocity = KespPoint(0.0f, 10.0f);
    world->objects.Add(bolt);
    Tick();
    EXPECT_TRUE(bolt->IsKilled());
}

TEST(BossBolt, TheKindFollowsThePhysicsVersion) {
    for (int physics : {1, 2}) {
        int saved = gPhysicsVersionOverride;
        // The override is in force only while the World is built and is put back before the bolt
        // exists. The bolt therefore gets its kind from what the World set up, not from the
        // override itself.
        gPhysicsVersionOverride = physics;
        World world;
        gPhysicsVersionOverride = saved;
        EnergyBolt bolt;
        EXPECT_EQ(bolt.kind, physics == 1 ? kKindPlayer : kKindEnergyBolt);
    }
}

TEST(BossHits, DoomedOnTheLastHitOfItsDoubledHealth) {
    boss_test::Services fake;
    ScopedGameServices scoped(&fake);
    struct Case {
        int energies;
        int hits;
    };
    // A new boss takes 40 hits and each Energize doubles that: 40, 80, 160, 320.
    for (Case c : {Case{0, 40}, Case{1, 80}, Case{2, 160}, Case{3, 320}}) {
        Boss boss;
        for (int i = 0; i < c.energies; ++i) boss.Energize();
        EXPECT_EQ(boss.energyLevel, c.energies);
        int hits = 0;
        // The limit of 1000 ends the loop if the boss never becomes doomed, and the count check
        // then fails instead of the test hanging.
        while (!boss.doomed && hits < 1000) {
            boss.Ouch(0);
            ++hits;
        }
        EXPECT_EQ(hits, c.hits) << c.energies;
        // Each hit sets the calm countdown to 1000 and the glow to 1, so both hold these values
        // right after the last one.
        EXPECT_EQ(boss.calmCountdown, 1000);
        EXPECT_EQ(boss.glow, 1.0f);
    }
    // One screech per boss, however often a doomed boss is hit.
    EXPECT_EQ(fake.CountPrefix("sound sounds://critterscreech "), 4);
}

TEST(BossHits, EachHitAddsATenthToThePace) {
    boss_test::Services fake;
    ScopedGameServices scoped(&fake);
    Boss boss;
    float pace = 1.0f;
    for (int i = 0; i < 7; ++i) {
        boss.Ouch(0);
        // Added step by step, as the boss does it, because 1 + 7 * 0.1f may round differently and
        // the comparison is exact.
        pace += 0.1f;
    }
    EXPECT_EQ(boss.pace, pace);
    // Seven hits off the starting health of 40.
    EXPECT_EQ(boss.health, 33);
}

TEST_F(BossWorld, TheBossEatsEnergyBesideAndAboveOnly) {
    for (const boss_support::EnergyCase& c : boss_support::kWalkerEnergyCases) {
        std::vector<std::string> rows = Floor(30);
        Make(rows);
        // The boss's cell is (15, 2).
        Boss* boss = AddBoss(KespPoint(620.0f, kStandY), 1.0f);
        // Brings the boss to the level of the case first. Its health is read only afterwards, so
        // the doubling is measured from the raised value.
        for (int i = 0; i < c.level; ++i) boss->Energize();
        int32_t health = boss->health;
        IPoint at(15 + c.dx, 2 + c.dy);
        // The energy exists twice, as a code in the grid and as an object in the same cell. Eating
        // it must remove both, which the checks after the tick confirm.
        SetCode(at.x, at.y, kTileMonsterEnergy);
        MonsterEnergy* energy = Put(new MonsterEnergy(), at.x, at.y);
        Tick();
        EXPECT_EQ(energy->IsKilled(), c.eaten) << c.dx << " " << c.dy << " " << c.level;
        EXPECT_EQ(boss->health, c.eaten ? health * 2 : health);
        EXPECT_EQ(boss->energyLevel, c.eaten ? c.level + 1 : c.level);
        EXPECT_EQ(world->GetGrid(at.x, at.y) == kTileMonsterEnergy, !c.eaten);
    }
}

TEST_F(BossWorld, BeltsCarryItAtTheFeltSpeed) {
    struct Case {
        char left, middle, right;
        float dx;  // in units of the World's belt speed x 5
    };
    const Case cases[] = {
        {'#', '>', '#', 1.0f},
        {'<', '<', '#', -1.0f},
        {'<', '>', '>', 1.0f},
        {'<', '#', '>', 0.0f},
    };
    // Counting '>' as +1 and '<' as -1, the boss follows the sign of the sum, not its size: '<',
    // '<', '#' adds up to -2 but moves it by -1, and '<', '#', '>' cancels out.
    for (const Case& c : cases) {
        std::vector<std::string> rows = Floor(30);
        // Probes at x - 62, x and x + 62 for a boss at 620: columns 13, 15, 17.
        rows[3][13] = c.left;
        // Column 15 holds x = 620. The side probes at 558 and 682 fall in columns 13 and 17,
        // leaving 14 and 16 without influence.
        rows[3][15] = c.middle;
        rows[3][17] = c.right;
        Make(rows);
        Boss* boss = AddBoss(KespPoint(620.0f, kStandY), 1.0f);
        // Called directly instead of through Tick, so the boss's own walking step does not add to
        // the distance measured.
        boss->CheckMyFeet();
        EXPECT_EQ(boss->position.x, 620.0f + c.dx * world->beltSpeed * 5.0f) << c.left << c.middle << c.right;
    }
}

TEST_F(BossWorld, GooUnderItsFeetDoomsItInBothVersions) {
    for (int physics : {1, 2}) {
        std::vector<std::string> rows = Floor(30);
        rows[3][15] = '~';
        Make(rows, physics);
        Boss* boss = AddBoss(KespPoint(620.0f, kStandY), 1.0f);
        int before = fake.CountPrefix("sound sounds://critterscreech ");
        // Two ticks, so that a boss that is already doomed and still standing in the goo would
        // show up by screeching a second time.
        Tick();
        Tick();
        EXPECT_TRUE(boss->doomed) << physics;
        EXPECT_EQ(fake.CountPrefix("sound sounds://critterscreech "), before + 1);
    }
}

TEST_F(BossWorld, FallingIntoSpikesOrGooDooms) {
    struct Case {
        uint32_t code;
        int physics;
        bool doomed;
    };
    // Code 2 is listed under both physics versions because it dooms the boss only in version 2.
    for (Case c : {Case{68, 1, true}, Case{69, 2, true}, Case{2, 2, true}, Case{2, 1, false}, Case{63, 2, false}}) {
        std::vector<std::string> rows = Floor(30);
        Make(rows, c.physics);
        // The boss's position low in cell (15, 1); the probe below it is empty.
        SetCode(15, 1, c.code);
        // y = 70 lies in row 1, which covers 40 to 80, so the code set in cell (15, 1) is the one
        // at the boss's own position.
        Boss* boss = AddBoss(KespPoint(620.0f, 40.0f + 30.0f), 1.0f);
        // Starts the boss in the falling state, so the tick goes through the fall instead of the
        // walk.
        boss->falling = true;
        Tick();
        EXPECT_EQ(boss->doomed, c.doomed) << c.code << " " << c.physics;
        if (c.code == 63) {
            // This code does not doom the boss but leaves it with a fall speed of only 0.1.
            EXPECT_EQ(boss->fallSpeed, 0.1f);
        }
    }
}

TEST_F(BossWorld, TheDeathSequenceComesFortyTicksAfterTheDoom) {
    std::vector<std::string> rows = Floor(30);
    rows[0][25] = 'B';
    Make(rows);
    Boss* boss = AddBoss(KespPoint(620.0f, kStandY), 1.0f);
    Tick();
    // With one point of health left, a single hit dooms the boss.
    boss->health = 1;
    boss->Ouch(0);
    ASSERT_TRUE(boss->doomed);
    int bonus = world->bonusTicks;
    // Ticks 1 to 39 after the doom must leave the boss alive. ASSERT stops at the first tick that
    // does not, and prints it.
    for (int t = 1; t < 40; ++t) {
        Tick();
        ASSERT_FALSE(boss->IsKilled()) << t;
    }
    float x = boss->position.x;
    // Read just before the fortieth tick, so that the differences below contain only what the
    // death itself adds.
    int front = world->effectsFront.mCount;
    int behindTiles = world->effectsBehindTiles.mCount;
    Tick();
    EXPECT_TRUE(boss->IsKilled());
    EXPECT_EQ(boss->position.x, x);  // doomed, it stood still
    EXPECT_EQ(world->bonusTicks, bonus + 1000);
    EXPECT_EQ(world->bossDeaths.mSize, 1);
    EXPECT_EQ(fake.Count("achievement DavidBotVsGoliathoid"), 1);
    EXPECT_EQ(fake.CountPrefix("sound sounds://laserouch "), 1);
    EXPECT_EQ(fake.Count("sound sounds://killboss 1.000000 1.000000"), 1);
    // Two rings, the chunks and one rain particle per 20 units of the near view.
    int rain = 0;
    while (20.0f * static_cast<float>(rain) < world->activeView.w) ++rain;
    // Each ring has 36 effects and so do the chunks. The rain count is the number of multiples of
    // 20 below the view's width: a width of 50 would give 3, for 0, 20 and 40.
    EXPECT_EQ(world->effectsFront.mCount - front, 36 + 36 + 36 + rain);
    EXPECT_EQ(world->effectsBehindTiles.mCount - behindTiles, 1);
}

TEST_F(BossWorld, ABossWithAKeyFiresItInsteadOfBossBlocks) {
    Make(Floor(30));
    Boss* boss = AddBoss(KespPoint(620.0f, kStandY), 1.0f);
    boss->key = 7;
    boss->health = 1;
    boss->Ouch(0);
    // The key is due after the same forty ticks as the rest of the death sequence.
    Ticks(40);
    EXPECT_TRUE(boss->IsKilled());
    // ASSERT, because the next line reads element 0 and must not do so on an empty list.
    ASSERT_EQ(world->keysDue.size(), 1u);
    EXPECT_EQ(world->keysDue[0].key, 7);
}

TEST_F(BossWorld, ThePaceCalmsBackToOne) {
    Make(Floor(40));
    Boss* boss = AddBoss(KespPoint(1000.0f, kStandY), 1.0f);
    boss->Ouch(0);
    boss->Ouch(0);
    float pace = boss->pace;
    // The hits left the countdown at 1000, so 999 ticks pass with the pace unchanged and the next
    // one takes off the first 0.0025.
    Ticks(999);
    EXPECT_EQ(boss->pace, pace);
    // Derived in float32: 0.0025 off a tick until it reaches 1.
    int ticks = 0;
    while (pace > 1.0f) {
        // Repeats the boss's own subtraction, as rounding can move the last step by a tick. Two
        // hits make a pace of about 1.2, so roughly 80 steps are needed.
        pace = std::max(1.0f, pace - 0.0025f);
        ++ticks;
    }
    // Stops one tick short of the computed number, to show that the pace reaches 1 on exactly the
    // expected tick and not sooner.
    Ticks(ticks - 1);
    EXPECT_GT(boss->pace, 1.0f);
    Tick();
    EXPECT_EQ(boss->pace, 1.0f);
}

TEST(BossSync, OldFormatFieldsRoundTrip) {
    for (int physics : {1, 2}) {
        int saved = gPhysicsVersionOverride;
        gPhysicsVersionOverride = physics;
        World world;
        gPhysicsVersionOverride = saved;
        Boss boss;
        boss.position = KespPoint(12.5f, -3.0f);
        boss.health = 77;
        boss.pace = 1.7f;
        boss.direction = -1.0f;
        boss.glow = 0.4f;
        boss.doomed = true;
        boss.deathCountdown = 13;
        boss.globCountdown = -4;
        boss.shotCountdown = 99;
        boss.calmCountdown = 321;
        boss.falling = true;
        boss.fallSpeed = 3.5f;
        boss.breathAngle = 1234.0f;
        boss.animFrame = 6.2f;
        for (int i = 0; i < Boss::kEyes; ++i) {
            // Every eye gets different values, so entries that were swapped or written twice would
            // be noticed.
            boss.blinkTicks[i] = i;
            boss.eyeAngle[i] = 10.0f * static_cast<float>(i);
        }
        EnergyBolt bolt;
        bolt.spin = 33.0f;
        bolt.animPhase = 1.25f;
        bolt.velocity = KespPoint(-4.5f, 2.0f);
        SaveGame out;
        out.Saving(String("boss.sav"));
        // The same Sync call writes here and reads further down. The data has no lookup by name in
        // this test, so boss and bolt must be read in the order they were written.
        boss.Sync(out);
        bolt.Sync(out);
        IOBuffer bytes;
        out.Commit(bytes);
        // Back to the start of the buffer, since writing has left its position at the end and Load
        // reads from there.
        bytes.SeekBeginning();
        SaveGame in;
        in.Load(bytes);
        Boss a;
        EnergyBolt b;
        Boss fresh;
        a.Sync(in);
        b.Sync(in);
        EXPECT_EQ(a.kind, kKindBoss);
        EXPECT_EQ(a.position.x, 12.5f);
        EXPECT_EQ(a.health, 77);
        EXPECT_EQ(a.pace, 1.7f);
        EXPECT_EQ(a.direction, -1.0f);
        EXPECT_EQ(a.glow, 0.4f);
        EXPECT_TRUE(a.doomed);
        EXPECT_EQ(a.deathCountdown, 13);
        EXPECT_EQ(a.globCountdown, -4);
        EXPECT_EQ(a.shotCountdown, 99);
        // Physics version 2 also stores a group of later fields. Under version 1 they do not
        // survive the trip, and the reloaded boss shows 500 for the calm countdown and zero or
        // false for the others checked.
        bool tail = physics == 2;
        EXPECT_EQ(a.calmCountdown, tail ? 321 : 500);
        EXPECT_EQ(a.falling, tail);
        EXPECT_EQ(a.fallSpeed, tail ? 3.5f : 0.0f);
        EXPECT_EQ(a.animFrame, tail ? 6.2f : 0.0f);
        if (tail) {
            EXPECT_EQ(a.breathAngle, 1234.0f);
            for (int i = 0; i < Boss::kEyes; ++i) {
                EXPECT_EQ(a.blinkTicks[i], i);
                EXPECT_EQ(a.eyeAngle[i], 10.0f * static_cast<float>(i));
            }
        } else {
            // Eye 5 was saved with 5 blink ticks, so a 0 shows that the value was not carried
            // over; eye 0 would be 0 either way.
            EXPECT_EQ(a.blinkTicks[5], 0);
        }
        EXPECT_EQ(b.kind, tail ? kKindEnergyBolt : kKindPlayer);
        EXPECT_EQ(b.spin, 33.0f);
        EXPECT_EQ(b.animPhase, 1.25f);
        EXPECT_EQ(b.velocity.x, -4.5f);
        EXPECT_EQ(b.velocity.y, 2.0f);
    }
}

}  // namespace

namespace {

using boss_test::BossWorld;

// Loaded anim frames too large to step down by 7 still wrap (no endless
// loop); negative ones are drawn with the first walk frame.
TEST_F(BossWorld, LoadedAnimFramesOfAnySizeWrap) {
    // 1e30f minus 7 rounds back to 1e30f, as neighbouring floats there are much further apart than
    // 7. A wrap by repeated subtraction would never finish, so reaching the check at all is part
    // of the test.
    for (float frame : {1e30f, 5000.0f, -3.0f}) {
        Make(boss_test::Floor(30));
        Boss* boss = AddBoss(KespPoint(600.0f, boss_test::kStandY), 1.0f);
        boss->animFrame = frame;
        Tick();
        EXPECT_LT(boss->animFrame, 7.0f) << frame;
    }
}

}  // namespace
