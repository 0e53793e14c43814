// Computrons: switching on, refilling the robot, the respawn point and song,
// the old-format fields.

#include <gtest/gtest.h>

#include <memory>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/entities/computron.h"
#include "game/levels/savegame.h"
#include "tests/support/world_text.h"

namespace {

// Builds a level from text and drives single computrons by calling Update directly, so nothing
// else in the world moves between steps. The robot and computrons pointers belong to the current
// world, and Make must refresh both whenever it replaces that world.
class ComputronTest : public ::testing::Test {
protected:
    void Make(const std::vector<std::string>& rows, int physics) {
        world = test_world::MakeWorld(rows, physics);
        robot = world->robot;
        computrons.clear();
        // The vector keeps the order of the object list, which for these one-row maps is taken as
        // left to right.
        for (int i = 0; i < world->objects.mCount; ++i) {
            Player* p = static_cast<Player*>(world->objects[i]);
            if (p->kind == kKindComputron) computrons.push_back(static_cast<Computron*>(p));
        }
    }
    int Computrons() const { return fake.Count("sound sounds://computron 1.000000 1.000000"); }
    test_world::RecordingServices fake;
    // Members are destroyed in reverse order, so the world goes first, then this scope, and the
    // fake services it points to go last. Keep the declarations in this order.
    ScopedGameServices scoped{&fake};
    std::unique_ptr<World> world;
    Robot* robot = nullptr;
    std::vector<Computron*> computrons;
};

TEST_F(ComputronTest, PhysicsTwoWantsTheRobotToStepInAnew) {
    for (int physics : {1, 2}) {
        fake.log.clear();
        Make({"RK.."}, physics);
        Computron* k = computrons[0];
        robot->position = k->position;
        // With physics 1 the flag is ignored and the computron switches on at once. With physics 2
        // it blocks the switch until an update has seen the robot outside.
        k->robotInside = true;  // as after a respawn inside it
        k->Update();
        EXPECT_EQ(k->active, physics == 1) << physics;
        if (physics == 1) continue;
        // 27 units is just beyond the reach of 80/3, about 26.67. This update only clears the
        // flag; the next one, with the robot back at the centre, is what switches the computron
        // on.
        robot->position.x += 27.0f;
        k->Update();
        EXPECT_FALSE(k->robotInside);
        EXPECT_FALSE(k->active);
        robot->position = k->position;
        k->Update();
        EXPECT_TRUE(k->active);
        EXPECT_EQ(Computrons(), 1);
        EXPECT_EQ(world->respawnPoint.x, k->position.x);
        EXPECT_EQ(std::string(world->messageTitle.c()), "TRANSMATTER COMPUTRON");
        EXPECT_EQ(std::string(world->messageText.c()), "ROBOT PATTERN ENCODED");
        EXPECT_EQ(k->glow, 1.0f);
    }
}

// 80/3 is about 26.667, so 26.6 is inside and 26.7 outside.
TEST_F(ComputronTest, ReachIsBelowEightyThirds) {
    Make({"RK.."}, 2);
    Computron* k = computrons[0];
    robot->position = KespPoint(k->position.x + 26.6f, k->position.y);
    EXPECT_TRUE(k->RobotInside());
    robot->position = KespPoint(k->position.x + 26.7f, k->position.y);
    EXPECT_FALSE(k->RobotInside());
}

TEST_F(ComputronTest, TwoInReachSwitchOnInListOrder) {
    Make({"RKK."}, 1);
    computrons[1]->position = computrons[0]->position;
    // One unit apart, so the robot is in reach of both, yet their x values still tell which one
    // set the respawn point.
    computrons[1]->position.x += 1.0f;
    robot->position = computrons[0]->position;
    computrons[0]->Update();
    // The later update wins: the second computron takes over the respawn point although the first
    // has just set it. Both play their sound, hence two.
    computrons[1]->Update();
    EXPECT_TRUE(computrons[1]->active);
    EXPECT_EQ(world->respawnPoint.x, computrons[1]->position.x);
    EXPECT_EQ(Computrons(), 2);
}

TEST_F(ComputronTest, AnActiveOneRefillsOnlyAHurtRobotWithItsSound) {
    Make({"RK.."}, 2);
    Computron* k = computrons[0];
    // Set by hand so that the sound and message of switching on don't get into the counts below.
    k->active = true;
    robot->position = k->position;
    robot->maxHealth = 3;
    robot->health = 3;
    // At 3 of 3 health nothing happens, not even a sound. At 1 of 3 the robot is filled to 3 with
    // one sound, and the update after that is silent again because the robot is full.
    k->Update();
    EXPECT_EQ(Computrons(), 0);
    EXPECT_EQ(std::string(world->messageTitle.c()), "");
    robot->health = 1;
    k->Update();
    EXPECT_EQ(robot->health, 3);
    EXPECT_EQ(Computrons(), 1);
    k->Update();
    EXPECT_EQ(Computrons(), 1);
}

TEST_F(ComputronTest, TheRespawnSongIsTheQueuedOne) {
    Make({"RK.."}, 1);
    world->song = 1;
    // While a change is pending, the song to come (3) is stored rather than the one still playing
    // (1), so a respawn doesn't bring back the old song.
    world->songChangePending = true;
    world->nextSong = 3;
    robot->position = computrons[0]->position;
    computrons[0]->Update();
    EXPECT_EQ(world->respawnSong, 3);
    // In a fresh world with no change pending, the current song, 2, is stored.
    Make({"RK.."}, 1);
    world->song = 2;
    robot->position = computrons[0]->position;
    computrons[0]->Update();
    EXPECT_EQ(world->respawnSong, 2);
}

TEST(ComputronSync, FieldsRoundTripWithoutTheInsideFlag) {
    World world;
    Computron a;
    a.active = true;
    // Set here only to show that it isn't saved: the loaded computron must come back with the flag
    // false.
    a.robotInside = true;
    a.scroll = -3.0f;
    a.scrollSpeed = -1.0f;
    a.scrollPause = 12;
    a.pattern = 4321;
    a.patternCountdown = 6;
    a.blink = 2;
    a.flickerCountdown = 77;
    a.glow = 0.5f;
    SaveGame out;
    out.Saving(String("computron.sav"));
    // Sync both writes and reads, depending on the state of the SaveGame it is given. Saving
    // prepares for writing, Commit turns the result into bytes, and the buffer must be rewound
    // before Load can read it from the start.
    a.Sync(out);
    IOBuffer bytes;
    out.Commit(bytes);
    bytes.SeekBeginning();
    SaveGame in;
    in.Load(bytes);
    Computron b;
    b.Sync(in);
    EXPECT_TRUE(b.active);
    EXPECT_FALSE(b.robotInside);
    EXPECT_EQ(b.scroll, -3.0f);
    EXPECT_EQ(b.scrollSpeed, -1.0f);
    EXPECT_EQ(b.scrollPause, 12);
    EXPECT_EQ(b.pattern, 4321);
    EXPECT_EQ(b.patternCountdown, 6);
    EXPECT_EQ(b.blink, 2);
    EXPECT_EQ(b.flickerCountdown, 77);
    EXPECT_EQ(b.glow, 0.5f);
}

}  // namespace
