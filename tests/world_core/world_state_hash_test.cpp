#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/replay/rec3_state.h"
#include "tests/support/world_text.h"

using test_world::MakeWorld;
using test_world::RecordingServices;

namespace {

float FloatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

class StateHashTest : public ::testing::Test {
protected:
    void SetUp() override { gPhysicsRand.Seed(4242); }
    RecordingServices fake;
    ScopedGameServices scoped{&fake};
};

TEST_F(StateHashTest, TheZoomCountsOnlyInPhysicsOne) {
    for (int physics : {1, 2}) {
        auto world = MakeWorld({"R.G"}, physics);
        uint32_t before = Rec3StateHash(world.get());
        world->zoom = 0.75f;
        uint32_t after = Rec3StateHash(world.get());
        if (physics == 1)
            EXPECT_NE(before, after);
        else
            EXPECT_EQ(before, after);
    }
}

TEST_F(StateHashTest, AllNaNsHashAlike) {
    auto world = MakeWorld({"R.G"}, 1);
    world->robot->position.x = FloatFromBits(0x7FC00001u);
    world->zoom = FloatFromBits(0xFFC12345u);
    uint32_t a = Rec3StateHash(world.get());
    std::string lineA = RecorderStateString(world.get());
    world->robot->position.x = FloatFromBits(0x7FA00000u);
    world->zoom = FloatFromBits(0x7FC00000u);
    EXPECT_EQ(Rec3StateHash(world.get()), a);
    // The state line takes the raw bits of object positions.
    EXPECT_NE(RecorderStateString(world.get()), lineA);
}

TEST_F(StateHashTest, EveryPartOfTheStateCounts) {
    auto world = MakeWorld({"R.G"}, 2);
    uint32_t base = Rec3StateHash(world.get());
    Player* guy = static_cast<Player*>(world->objects[1]);

    guy->position.y += 1.0f;
    EXPECT_NE(Rec3StateHash(world.get()), base);
    guy->position.y -= 1.0f;
    EXPECT_EQ(Rec3StateHash(world.get()), base);

    // Moving an object to the parked list keeps the sum but changes the counts.
    world->objects.Remove(guy);
    world->parked.Add(guy);
    EXPECT_NE(Rec3StateHash(world.get()), base);
    world->parked.Remove(guy);
    world->objects.Add(guy);
    EXPECT_EQ(Rec3StateHash(world.get()), base);

    // The seed and the resolution are left out; j and the table count.
    gPhysicsRand.mSeed += 1;
    gPhysicsRand.mResolution += 1;
    EXPECT_EQ(Rec3StateHash(world.get()), base);
    gPhysicsRand.mTable[54] ^= 1;
    EXPECT_NE(Rec3StateHash(world.get()), base);
}

TEST_F(StateHashTest, StateLine) {
    auto world = MakeWorld({"R.G"}, 2);
    world->robot->position = KespPoint(20.5f, 60.25f);
    world->zoom = 0.9f;
    std::string line = RecorderStateString(world.get());
    std::istringstream in(line);
    std::string zoom, x, y, gen, sum;
    int live = -1, parked = -1;
    in >> zoom >> x >> y >> gen >> sum >> live >> parked;
    EXPECT_EQ(zoom, "0.899999976");
    EXPECT_EQ(x, "20.5");
    EXPECT_EQ(y, "60.25");
    EXPECT_EQ(gen.size(), 8u);
    EXPECT_EQ(sum.size(), 8u);
    EXPECT_EQ(live, 2);
    EXPECT_EQ(parked, 0);
    world->robot = nullptr;
    EXPECT_EQ(RecorderStateString(world.get()).substr(0, 16), "0.899999976 0 0 ");
}

// The values tools/kesp_random_model.py computes for the same state.
TEST_F(StateHashTest, MatchesTheIndependentModel) {
    for (int physics : {1, 2}) {
        auto world = MakeWorld({"R..G"}, physics);
        world->zoom = 0.75f;
        world->robot->position = KespPoint(60.0f, 100.0f);
        static_cast<Player*>(world->objects[1])->position = KespPoint(180.0f, 100.0f);
        Crate* crate = new Crate();
        crate->position = KespPoint(-40.5f, 1e9f);
        world->parked.Add(crate);
        ResetPhysicsRandom();
        gPhysicsRand.mJ = 3;
        gPhysicsRand.mK = 34;
        for (int i = 0; i < KespRandom::kTableSize; ++i) gPhysicsRand.mTable[i] = (i * 7919) & 0x3FFFFFFF;
        EXPECT_EQ(Rec3StateHash(world.get()), physics == 1 ? 0x4ca1ce0cu : 0x971c097du) << physics;
    }
}

// A scripted run: walking, jumping, shooting, rockets and zoom bits from a
// replay, a parked object and one woken again.
std::vector<uint32_t> ScriptedRun(RecordingServices& fake) {
    gPhysicsRand.Seed(123456789);
    // The green guy stands on a block of its own (an emptied floor kills it).
    auto world = MakeWorld({"....G.....", "....#.....", "..R...C...", "##########"}, 1);
    world->zoomPlaying = true;
    Player* guy = static_cast<Player*>(world->objects[0]);
    std::vector<uint32_t> hashes;
    for (int t = 0; t < 300; ++t) {
        uint32_t mask = 0;
        if (t % 7 < 3) mask |= 0x2;
        if (t % 11 == 0) mask |= 0x4;
        if (t % 13 == 5) mask |= 0x8;
        if (t >= 100 && t < 140) mask |= 0x10;
        if (t % 50 == 20) mask |= 0x40;
        if (t % 50 == 45) mask |= 0x80;
        fake.replayMasks.push_back(mask);
        if (t == 60) {
            // The green guy goes far away and is parked; later it comes back
            // into the wake area and wakes at the next check.
            guy->position.x += 100000.0f;
            world->toPark.Add(guy);
        }
        if (t == 200) guy->position.x -= 99999.5f;
        world->Update();
        if (t == 100) {
            EXPECT_EQ(world->parked.mCount, 1);
        }
        hashes.push_back(Rec3StateHash(world.get()));
    }
    EXPECT_EQ(world->parked.mCount, 0);
    EXPECT_EQ(world->objects.mCount, 3);
    return hashes;
}

// ZTP_UPDATE_GOLDEN=1 rewrites the golden from this run (after a deliberate
// change of the simulation).
std::string GoldenPath() { return std::string(ZTP_WORLD_GOLDEN_DIR) + "/state_hashes.golden"; }

TEST_F(StateHashTest, AScriptedRunGivesTheSameHashesEveryTime) {
    std::vector<uint32_t> first = ScriptedRun(fake);
    std::vector<uint32_t> second = ScriptedRun(fake);
    ASSERT_EQ(first.size(), 300u);
    EXPECT_EQ(first, second);
    // Not a constant: the generator is mixed every tick.
    EXPECT_NE(first[0], first[1]);
    // The parking and the waking show in the counts.
    EXPECT_NE(first[60], first[61]);

    if (const char* update = std::getenv("ZTP_UPDATE_GOLDEN"); update && *update) {
        std::string tmp = GoldenPath() + ".tmp";
        {
            std::ofstream out(tmp);
            for (uint32_t h : first) {
                char word[16];
                std::snprintf(word, sizeof word, "%08x\n", h);
                out << word;
            }
        }
        ASSERT_EQ(std::rename(tmp.c_str(), GoldenPath().c_str()), 0);
    }
    std::ifstream in(GoldenPath());
    ASSERT_TRUE(in.good()) << GoldenPath();
    std::vector<uint32_t> golden;
    std::string word;
    while (in >> word) golden.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
    ASSERT_EQ(golden.size(), first.size());
    for (size_t i = 0; i < golden.size(); ++i) ASSERT_EQ(first[i], golden[i]) << "tick " << i + 1;
}

}  // namespace
