// The run-state message of a resume save.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "tests/levels_format/format_test_support.h"

using namespace format_test;

namespace {

TEST_F(FormatTest, SessionRoundTrip) {
    auto world = SmallWorld(2, 3, 2);
    gPhysicsRand.Seed(1234);
    for (int i = 0; i < 10; ++i) gPhysicsRand.Generate();
    KespRandom before = gPhysicsRand;
    world->tick = 77;
    world->shownTime = 5;
    world->deathTicks = 1000;
    world->won = true;
    world->camera = KespPoint(1.5f, -2.0f);
    world->cameraFollow = -0.0f;
    world->cameraClose = true;
    world->wakeView = KespRect(1.0f, 2.0f, 3.0f, 4.0f);
    std::string bytes = world->WriteSession(-1, String("data://X.nubbo"), 0xABCDEF, String("rec"), 3);
    // -1 takes ten bytes after its tag.
    EXPECT_EQ(Hex(bytes.substr(0, 11)), "08 ff ff ff ff ff ff ff ff ff 01");
    gPhysicsRand.Seed(1);
    World other;
    LevelSession s;
    std::string error;
    ASSERT_TRUE(other.ReadSession(bytes, s, &error)) << error;
    EXPECT_EQ(s.levelNumber, -1);
    EXPECT_STREQ(s.levelPath.c(), "data://X.nubbo");
    EXPECT_EQ(s.contentHash, 0xABCDEFu);
    EXPECT_STREQ(s.recordingName.c(), "rec");
    EXPECT_EQ(s.saveNumber, 3);
    EXPECT_EQ(other.tick, 77);
    EXPECT_EQ(other.objectsTick, 77);
    EXPECT_TRUE(other.won);
    EXPECT_TRUE(std::signbit(other.cameraFollow));
    EXPECT_EQ(other.wakeView.h, 4.0f);
    EXPECT_EQ(std::memcmp(&gPhysicsRand, &before, sizeof before), 0);
    EXPECT_EQ(other.WriteSession(-1, String("data://X.nubbo"), 0xABCDEF, String("rec"), 3), bytes);
}

TEST_F(FormatTest, SessionEdgeCases) {
    auto world = SmallWorld(2, 3, 2);
    world->cameraFollow = 0.0f;
    world->cameraClose = false;
    std::string zero = world->WriteSession(0, String(""), 0, String(""), 0);
    EXPECT_EQ(Tags(zero), (std::vector<uint32_t>{3, 5}));
    LevelSession s;
    World other;
    ASSERT_TRUE(other.ReadSession(zero, s, nullptr));
    EXPECT_EQ(s.levelNumber, -1);

    // 56 words.
    Msg words;
    for (int i = 0; i < 56; ++i) words.U(2, 1);
    std::string damaged = Msg().U(1, 4).M(5, Msg().U(1, 9).Raw(words.bytes)).U(4, 7).bytes;
    std::string error;
    LevelSession s2;
    EXPECT_FALSE(other.ReadSession(damaged, s2, &error));
    EXPECT_EQ(error, "the save's random numbers are damaged");
    EXPECT_EQ(other.tick, 0);  // fields after field 5 are not read
    LevelSession id;
    EXPECT_TRUE(ReadSessionIdentity(damaged, id));
    EXPECT_EQ(id.levelNumber, 4);

    // No field 5 leaves the generator alone; an empty message reads.
    gPhysicsRand.Seed(99);
    KespRandom before = gPhysicsRand;
    LevelSession empty;
    EXPECT_TRUE(other.ReadSession("", empty, &error));
    EXPECT_EQ(std::memcmp(&gPhysicsRand, &before, sizeof before), 0);
    EXPECT_EQ(empty.levelNumber, -1);
    EXPECT_EQ(empty.saveNumber, 0);

    EXPECT_FALSE(other.ReadSession(std::string("\x12\x09", 2), empty, &error));
    EXPECT_EQ(error, "the save is damaged");
    EXPECT_FALSE(ReadSessionIdentity(std::string("\x12\x09", 2), empty));
}

}  // namespace

namespace {

// With ZTP_FORMAT_SEEDS set to a folder, writes run-state seeds there.
TEST_F(FormatTest, WritesRunStateSeeds) {
    const char* dir = std::getenv("ZTP_FORMAT_SEEDS");
    if (!dir) GTEST_SKIP() << "ZTP_FORMAT_SEEDS not set";
    auto world = SmallWorld(2, 3, 2);
    gPhysicsRand.Seed(77);
    world->tick = 1200;
    world->camera = KespPoint(40.0f, 20.0f);
    world->activeView = KespRect(0.0f, 0.0f, 640.0f, 360.0f);
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream out(std::string(dir) + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    };
    write("full", world->WriteSession(3, String("data://DISARMED.nubbo"), 0x1234567, String("rec"), 2));
    write("zero", world->WriteSession(0, String(""), 0, String(""), 0));
}

}  // namespace
