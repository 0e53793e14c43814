// Goo, spikes, death and respawn, the helmet's collision exception, the
// old-format fields and independence from the cosmetic generator.

#include <cstring>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_random.h"
#include "game/entities/anim_goosink.h"
#include "game/entities/computron.h"
#include "game/levels/game.h"
#include "game/levels/savegame.h"
#include "tests/entities_robot/robot_fixture.h"

namespace robot_test {
namespace {

using Goo = RobotWorld;

// Holding right keeps the robot pressed against the goo in column 2. Two contacts hurt and the
// third kills, 100 ticks apart, so the cap of 400 ticks leaves room for all three.
TEST_F(Goo, SideTouchesHurtTwiceThenKill) {
    Make({"........", ".R~.....", "########"});
    robot->health = 3;
    robot->maxHealth = 3;
    Settle();
    std::vector<int> hurtTicks;
    int deathTick = -1;
    int health = robot->health;
    for (int t = 0; t < 400 && deathTick < 0; ++t) {
        Tick(kRight);
        // Death is tested before the health change because dying also refills health to 3. In the
        // other order the refill would be noted as a third hurt.
        if (robot->respawnTicks != 0) {
            deathTick = t;
        } else if (robot->health != health) {
            health = robot->health;
            hurtTicks.push_back(t);
            EXPECT_EQ(robot->invulnerableTicks, Robot::kProtectTicks);
        }
    }
    ASSERT_EQ(hurtTicks.size(), 2u);
    EXPECT_EQ(hurtTicks[1] - hurtTicks[0], 100);
    EXPECT_EQ(deathTick - hurtTicks[1], 100);
    EXPECT_EQ(robot->health, 3);
    // One sound for each hurt that was survived; the contact that kills plays none of these.
    EXPECT_EQ(fake.Count("sound sounds://robotouch 1.000000 1.000000"), 2);
    // Side contact is no goo death: no sinking picture.
    EXPECT_EQ(world->effectsBehindTiles.mCount, 0);
}

// The shaft is one column wide with the goo in row 2, so deathCell must come out as column 0, row
// 2. Full health does not help here: one touch from above is enough, and health still reads 3
// afterwards.
TEST_F(Goo, AFallIntoGooKillsAtOnce) {
    Make({"R", ".", "~"});
    robot->health = 3;
    robot->maxHealth = 3;
    int t = 0;
    while (robot->respawnTicks == 0 && t < 100) {
        Tick();
        ++t;
    }
    EXPECT_EQ(robot->respawnTicks, Robot::kRespawnTicks);
    EXPECT_EQ(robot->health, 3);
    EXPECT_TRUE(world->robotDied);
    EXPECT_EQ(world->deathTicks, 1000);
    EXPECT_EQ(world->timerCatchUp, 125);
    EXPECT_EQ(robot->deathCell, IPoint(0, 2));
    EXPECT_EQ(fake.Count("sound sounds://gooped 1.000000 1.000000"), 1);
    ASSERT_EQ(world->effectsBehindTiles.mCount, 1);
    EXPECT_NE(dynamic_cast<Anim_GooSink*>(world->effectsBehindTiles[0]), nullptr);
}

// Die is called directly with a hand-set deathCell, so no tick of gravity changes vy between
// setting it and the test of it.
TEST_F(Goo, RisingOutOrRocketingOverIsNoDeath) {
    Make({"R", ".", "~"});
    robot->deathCell = IPoint(0, 2);
    robot->vy = -0.2f;
    robot->Die(true, true);
    EXPECT_EQ(robot->respawnTicks, 0);
    // The limit is strict: -0.2 escapes the goo, while exactly -0.1 still dies.
    robot->vy = -0.1f;  // not faster than 0.1
    robot->Die(true, true);
    EXPECT_EQ(robot->respawnTicks, Robot::kRespawnTicks);

    Make({"R", ".", "~"});
    robot->deathCell = IPoint(0, 2);
    // A running side rocket also cancels the death. Only an effect in front is left, and
    // deathTicks stays 0, so the world never learns of a death.
    robot->rocketTicks = 40;
    robot->Die(true, true);
    EXPECT_EQ(robot->respawnTicks, 0);
    EXPECT_EQ(world->effectsFront.mCount, 1);  // the wake
    EXPECT_EQ(world->deathTicks, 0);
}

// Cells are 40 units wide, so x = 38 has its middle in column 0 and x = 42 in column 1. The goo
// must lie under one side while the cell under the middle is empty; ground under the middle, as in
// the second case, saves the robot.
TEST_F(Goo, ThePoolEdgeKillsOnlyOverAGap) {
    struct Case {
        const char* row;
        float x;
        bool dies;
    };
    const Case cases[] = {
        {".~.", 38.0f, true},   // middle over empty, right over goo
        {"#~.", 33.0f, false},  // middle over ground
        {"~..", 42.0f, true},   // left over goo
        {"...", 42.0f, false},
    };
    for (const Case& c : cases) {
        Make({"R..", "...", c.row});
        // At y = 58 the feet, 21 units lower, are at 79, just above the bottom row that starts at
        // 80.
        robot->position = KespPoint(c.x, 58.0f);
        robot->LavaDoubleCheck(5);
        EXPECT_EQ(robot->respawnTicks != 0, c.dies) << c.row;
    }
}

// The level has no goo, so nothing in the tick can set a new deathCell. Physics 2 resets it to the
// far-off row -1000000, while physics 1 carries the old cell on, and both behaviours have to stay
// as they are.
TEST_F(Goo, PhysicsOneKeepsAStaleDeathCell) {
    for (int physics : {1, 2}) {
        Make(Floor(4), physics);
        Settle();
        robot->deathCell = IPoint(3, 4);
        Tick();
        EXPECT_EQ(robot->deathCell, physics == 1 ? IPoint(3, 4) : IPoint(0, -1000000)) << physics;
    }
}

using Spikes = RobotWorld;

TEST_F(Spikes, SpikesKillAndTheHelmetSavesOnlyOnItsOwnSpikes) {
    struct Case {
        uint32_t tile;
        bool helmet;
        bool dies;
    };
    // Tile 68 kills with or without the helmet. Tile 69 spares a helmeted robot and kills a bare
    // one.
    const Case cases[] = {{68, true, true}, {68, false, true}, {69, true, false}, {69, false, true}};
    for (const Case& c : cases) {
        Make({"R", "#"});
        robot->apps[kAppHelmet] = c.helmet;
        // The robot settles before the spike tile is written into its own cell, so a death can
        // only come from the single tick that follows.
        Settle();
        *world->GetGridPtr(0, 0) = c.tile;
        Tick();
        EXPECT_EQ(robot->respawnTicks != 0, c.dies) << c.tile << " " << c.helmet;
    }
}

// Counts the calls to Save and writes nothing, so the test can tell in which tick the respawn
// saves.
class CountingGame : public Game {
public:
    void Save() override { ++saves; }
    int saves = 0;
};

using Respawn = RobotWorld;

TEST_F(Respawn, OnTheTwentyNinthTickAtTheRespawnPoint) {
    for (int physics : {1, 2}) {
        Make({"......", ".R..K.", "######"}, physics);
        Settle();
        CountingGame game;
        gGame = &game;
        // This is the centre of column 4, row 1 (4 * 40 + 20 and 1 * 40 + 20), the cell of the K.
        // The robot therefore comes back right on top of the computron.
        world->respawnPoint = KespPoint(180.0f, 60.0f);
        robot->Die(false, true);
        ASSERT_EQ(robot->respawnTicks, Robot::kRespawnTicks);
        EXPECT_EQ(world->deathTicks, 1000);
        // After 28 ticks the robot must still be waiting and nothing may be saved; the 29th tick
        // ends the wait and saves once. Right is held throughout to show that it does not push the
        // robot off the respawn point.
        for (int t = 1; t < 29; ++t) {
            Tick(kRight);
            ASSERT_NE(robot->respawnTicks, 0) << t;
        }
        EXPECT_EQ(game.saves, 0);
        Tick(kRight);
        gGame = nullptr;
        EXPECT_EQ(robot->respawnTicks, 0);
        EXPECT_EQ(game.saves, 1);
        EXPECT_EQ(robot->position.x, 180.0f);
        EXPECT_EQ(robot->stunTicks, Robot::kStunTicks);
        EXPECT_EQ(robot->invulnerableTicks, Robot::kProtectTicks);
        Computron* computron = nullptr;
        for (int i = 0; i < world->objects.mCount; ++i) {
            Player* p = static_cast<Player*>(world->objects[i]);
            if (p->kind == kKindComputron) computron = static_cast<Computron*>(p);
        }
        ASSERT_NE(computron, nullptr);
        // Only physics 2 marks the robot as already inside the computron it respawns on.
        EXPECT_EQ(computron->robotInside, physics == 2) << physics;
        // Stunned: the controls do nothing for 25 ticks.
        float x = robot->position.x;
        Ticks(24, kRight);
        EXPECT_EQ(robot->position.x, x);
    }
}

TEST(RobotHelmet, GooAboveDoesNotTouchAHelmetedRobot) {
    for (bool helmet : {false, true}) {
        auto world = test_world::MakeWorld({"~..", "R..", "###"});
        world->robot->apps[kAppHelmet] = helmet;
        EXPECT_EQ(world->RobotHasHelmet(), helmet);
        world->touchedGoo = false;
        // The rectangle spans y 35 to 55, so its top 5 units reach into the goo cell of row 0.
        // Collide reports a hit in both cases; the helmet only keeps touchedGoo from being set.
        // The flag is cleared first so that only this call can raise it.
        EXPECT_TRUE(world->Collide(KespRect(10.0f, 35.0f, 14.0f, 20.0f)));
        EXPECT_EQ(world->touchedGoo, !helmet);
    }
}

// ---- the old chunked format ----

std::unique_ptr<Robot> RoundTrip(Robot& robot) {
    // Sync serves both directions: the SaveGame it gets decides whether fields are written or
    // read. The buffer must be rewound between Commit and Load. The second robot is freshly built,
    // so a field the format leaves out shows its default.
    SaveGame out;
    out.Saving(String("robot.sav"));
    robot.Sync(out);
    IOBuffer bytes;
    out.Commit(bytes);
    bytes.SeekBeginning();
    SaveGame in;
    in.Load(bytes);
    auto back = std::make_unique<Robot>();
    back->Sync(in);
    return back;
}

// Measures the data of the second chunk straight from the tree that Sync builds, with no need to
// commit it to bytes.
int SecondChunkSize(Robot& robot) {
    SaveGame out;
    out.Saving(String("robot.sav"));
    robot.Sync(out);
    return out.mRoot->mChildren[1]->mData.mSize;
}

// The parameter is the physics version, 1 or 2, which decides whether the tail is written.
class RobotSync : public ::testing::TestWithParam<int> {};

TEST_P(RobotSync, FieldsTravelAndPhysicsTwoAddsItsTail) {
    int physics = GetParam();
    int saved = gPhysicsVersionOverride;
    // World takes the override while it is constructed, so the old value can be put back right
    // after.
    gPhysicsVersionOverride = physics;
    World world;
    gPhysicsVersionOverride = saved;
    Robot robot;
    robot.speed = 2.5f;
    robot.facing = -1.0f;
    robot.lookDir = -1.0f;
    robot.vy = -3.25f;
    robot.walking = true;
    robot.airJumps = 1;
    robot.onGround = 7;
    robot.jumpPitch = 1.5f;
    robot.gunGlow = 90;
    robot.upRocketTicks = 17;
    robot.redTint = 0.25f;
    robot.apps[kAppJump] = true;
    robot.apps[kAppHaxxor] = true;
    robot.apps[kAppVelcro] = true;
    robot.apps[kAppTracks] = true;  // not in this format
    robot.crystals = 4;
    robot.deathCell = IPoint(5, -6);
    robot.maxHealth = 3;
    robot.appOrder = {1, 12, 30};
    robot.goldKeys = 2;
    robot.gravityScale = 0.0f;
    robot.velcroSide = -1;
    robot.lazorPower = 2;
    robot.graceTicks = 8;
    robot.burn = 0.5f;
    robot.fastFallTicks = 102;
    robot.flashSpin[1] = 33.0f;
    auto back = RoundTrip(robot);
    EXPECT_EQ(back->speed, 2.5f);
    EXPECT_EQ(back->facing, -1.0f);
    EXPECT_EQ(back->vy, -3.25f);
    EXPECT_TRUE(back->walking);
    EXPECT_EQ(back->airJumps, 1);
    EXPECT_EQ(back->onGround, 7);
    EXPECT_EQ(back->jumpPitch, 1.5f);
    EXPECT_EQ(back->gunGlow, 90);
    EXPECT_EQ(back->upRocketTicks, 17);
    EXPECT_EQ(back->redTint, 0.25f);
    EXPECT_TRUE(back->apps[kAppJump]);
    EXPECT_TRUE(back->apps[kAppHaxxor]);
    EXPECT_TRUE(back->apps[kAppVelcro]);
    EXPECT_FALSE(back->apps[kAppTracks]);
    EXPECT_EQ(back->crystals, 4);
    EXPECT_EQ(back->deathCell, IPoint(5, -6));
    EXPECT_EQ(back->maxHealth, 3);
    EXPECT_EQ(back->appOrder, (std::vector<int32_t>{1, 12, 30}));
    EXPECT_EQ(back->goldKeys, 2);
    EXPECT_EQ(back->gravityScale, 1.0f);  // a stored 0 reads as 1
    EXPECT_EQ(back->velcroSide, -1);
    EXPECT_EQ(back->lazorPower, 2);
    if (physics == 2) {
        EXPECT_EQ(back->lookDir, -1.0f);
        EXPECT_EQ(back->graceTicks, 8);
        EXPECT_EQ(back->burn, 0.5f);
        EXPECT_EQ(back->fastFallTicks, 102);
        EXPECT_EQ(back->flashSpin[1], 33.0f);
    } else {
        // Physics 1 has no tail, so these come back as a new robot's defaults and not as the
        // values set above.
        EXPECT_EQ(back->lookDir, 1.0f);
        EXPECT_EQ(back->graceTicks, 0);
        EXPECT_EQ(back->burn, 0.0f);
    }
    int size = SecondChunkSize(robot);
    // 3 - physics swaps 1 and 2, so the same robot is measured in the other layout. The difference
    // must be the tail alone: seven fields of 4 bytes, 28 in all.
    world.physics = 3 - physics;
    int other = SecondChunkSize(robot);
    // float lookDir, int graceTicks, float burn, int fastFallTicks, the
    // spare int and the two flash angles.
    EXPECT_EQ(physics == 2 ? size - other : other - size, 28);
}

INSTANTIATE_TEST_SUITE_P(Physics, RobotSync, ::testing::Values(1, 2));

TEST(RobotSyncDamage, AHugeAppCountReadsOnlyWhatTheChunkHolds) {
    World world;
    Robot robot;
    // Each entry repeats a single byte, so it looks the same in either byte order and is easy to
    // find in the raw buffer.
    robot.appOrder = {0x51515151, 0x52525252, 0x53535353};
    robot.goldKeys = 9;
    SaveGame out;
    out.Saving(String("robot.sav"));
    robot.Sync(out);
    IOBuffer bytes;
    out.Commit(bytes);
    // The count sits right before the first entry.
    const unsigned char entry[4] = {0x51, 0x51, 0x51, 0x51};
    char* found = nullptr;
    // The search starts at 4 so that the count, 4 bytes before the match, still lies inside the
    // buffer.
    for (int i = 4; i + 4 <= bytes.mSize && !found; ++i) {
        if (std::memcmp(bytes.mData + i, entry, 4) == 0) found = bytes.mData + i - 4;
    }
    ASSERT_NE(found, nullptr);
    int32_t count;
    std::memcpy(&count, found, 4);
    ASSERT_EQ(count, 3);
    // The same buffer is patched in place and rewound for each bad count. A count far too large
    // must still yield the three real entries and at most 64 in total; a negative one must yield
    // an empty list.
    for (int32_t bad : {0x7fffffff, -5}) {
        std::memcpy(found, &bad, 4);
        bytes.SeekBeginning();
        SaveGame in;
        in.Load(bytes);
        Robot back;
        back.Sync(in);
        EXPECT_LE(back.appOrder.size(), 64u) << bad;
        if (bad > 0) {
            ASSERT_GE(back.appOrder.size(), 3u);
            EXPECT_EQ(back.appOrder[0], 0x51515151);
        } else {
            EXPECT_TRUE(back.appOrder.empty());
        }
    }
}

// Above all the tick has to return, however extreme the values. The invulnerability counter wraps
// when it is lowered, from INT32_MIN to INT32_MAX, and gunGlow must not stay negative.
TEST_F(RobotWorld, DamagedSpeedsAndCountersEndTheirTick) {
    Make(Floor(4));
    robot->vy = -1e30f;
    robot->speed = 3e38f;
    robot->invulnerableTicks = INT32_MIN;
    robot->gunGlow = INT32_MIN;
    robot->onGround = INT32_MAX;
    Tick(kRight);
    EXPECT_EQ(robot->invulnerableTicks, INT32_MAX);
    EXPECT_GE(robot->gunGlow, 0);
}

// ---- the cosmetic generator never reaches the simulation ----

TEST_F(RobotWorld, TwoCosmeticSeedsGiveTheSameRun) {
    struct Outcome {
        KespPoint position;
        int health = 0;
        float vy = 0.0f;
        KespRandom physics;
    };
    // Only the cosmetic seed differs between runs; the physics seed is fixed. Both are set before
    // Make so that numbers drawn while the level is built count too.
    auto run = [this](int seed) {
        gRand.Seed(seed);
        gPhysicsRand.Seed(777);
        Make({"..............................", ".R....~.......................", "##############################"});
        robot->apps[kAppJump] = true;
        robot->apps[kAppJumpAddon] = true;
        robot->apps[kAppDefense] = true;
        robot->apps[kAppZoom] = true;
        robot->health = 3;
        robot->maxHealth = 3;
        Settle();
        for (int t = 0; t < 200; ++t) {
            // The mix covers walking, jumping, shooting, goo and the rocket. Tick 0 gives right,
            // jump and shoot together; tick 155 gives right, shoot and rocket.
            uint32_t mask = kRight;
            if (t % 17 == 0) mask |= kJump;
            if (t % 5 == 0) mask |= kShoot;
            if (t > 150 && t < 160) mask |= kRocket;
            Tick(mask);
        }
        Outcome o;
        o.position = robot->position;
        o.health = robot->health;
        o.vy = robot->vy;
        // Keeping the generator's end state catches a run that drew one physics number more or
        // less, even if the robot ended in the same place.
        o.physics = gPhysicsRand;
        return o;
    };
    Outcome a = run(1);
    Outcome b = run(987654);
    EXPECT_EQ(a.position.x, b.position.x);
    EXPECT_EQ(a.position.y, b.position.y);
    EXPECT_EQ(a.health, b.health);
    EXPECT_EQ(a.vy, b.vy);
    EXPECT_EQ(std::memcmp(&a.physics, &b.physics, sizeof(KespRandom)), 0);
}

}  // namespace
}  // namespace robot_test
