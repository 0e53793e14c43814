// Loading current-format level files and upgrading old ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "game/levels/level_file.h"
#include "tests/levels_format/format_test_support.h"
#include "tests/support/temp_files.h"

using namespace format_test;

namespace {

// Replaces a file left under the same name. The stream closes as the function returns, so the
// bytes are flushed before the caller opens the path. Binary mode keeps the level bytes unchanged.
std::string TempFile(const std::string& name, const std::string& bytes) {
    std::string path = ProcessTempFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Only the world part is set; the other parts stay as LevelFileParts constructs them.
std::string LevelFileOf(const std::string& world) {
    LevelFileParts parts;
    parts.world = world;
    return WriteLevelFile(parts);
}

TEST_F(FormatTest, LoadQuorletLevelReadsTheWorld) {
    auto source = SmallWorld(2, 5, 4);
    source->robot->position = KespPoint(100.0f, 60.0f);
    std::string path = TempFile("good.quorlet", LevelFileOf(source->WriteWorld(0, nullptr)));
    // The source is gone before the load, so the values checked below come from the file.
    source.reset();
    World world;
    ASSERT_TRUE(world.LoadQuorletLevel(String(path.c_str())));
    EXPECT_FALSE(world.levelRefused);
    EXPECT_EQ(world.gridWidth, 5);
    // The camera isn't set by the test: after a load it is expected at the robot's position.
    EXPECT_EQ(world.camera.x, 100.0f);
    EXPECT_EQ(world.camera.y, 60.0f);
}

TEST_F(FormatTest, DamagedCompressedLevelGivesTheRefusalLevel) {
    auto source = SmallWorld(2, 200, 50);
    // Fills every third of the 10000 cells to give the writer a world big enough to compress. The
    // assertion on byte 4 stops the test if that no longer happens, since the damage below would
    // then test something else.
    for (int i = 0; i < 200 * 50; i += 3) source->cells[i] = 1;
    std::string file = LevelFileOf(source->WriteWorld(0, nullptr));
    source.reset();
    ASSERT_EQ(file[4], 1);  // compressed
    // Leaves the first five bytes alone, so the file is still taken for a compressed level in the
    // current format and fails only when its data is unpacked.
    for (size_t i = 5; i < file.size(); ++i) file[i] = static_cast<char>(0xA5);
    std::string path = TempFile("damaged.quorlet", file);
    World world;
    // True although the data is damaged: the load replaces the level with a playable 1 x 1 world
    // that carries the reason as its message. False is kept for files that aren't in the current
    // format, as the next test shows.
    ASSERT_TRUE(world.LoadQuorletLevel(String(path.c_str())));
    EXPECT_EQ(world.gridWidth, 1);
    EXPECT_EQ(world.gridHeight, 1);
    ASSERT_NE(world.robot, nullptr);
    EXPECT_EQ(world.robot->position.x, 20.0f);
    EXPECT_EQ(world.robot->position.y, 20.0f);
    ASSERT_NE(world.nubbo, nullptr);
    EXPECT_TRUE(world.nubbo->gone);
    EXPECT_EQ(world.nubbo->position.x, -9999.0f);
    EXPECT_TRUE(world.nubboLost);
    EXPECT_STREQ(world.messageTitle.c(), "THIS LEVEL CAN'T BE PLAYED");
    EXPECT_STREQ(world.messageText.c(), "the file's compressed data is damaged");
}

TEST_F(FormatTest, MissingOrOldFilesAreNotCurrentFormat) {
    World world;
    EXPECT_FALSE(world.LoadQuorletLevel(String((::testing::TempDir() + "/missing.quorlet").c_str())));
    EXPECT_FALSE(world.LoadQuorletLevel(String(ZTP_LEVEL_FIXTURES "/full_v16.nubbo")));
    // Neither failed load has given the world a grid.
    EXPECT_EQ(world.gridWidth, 0);
}

TEST_F(FormatTest, UpgradeConvertsOldLevelsAndRestoresTheWorld) {
    World running;
    for (const char* name : {"minimal_v1.nubbo", "full_v16.nubbo", "physics2_v16.nubbo"}) {
        std::string out, error;
        ASSERT_TRUE(UpgradeNubboWorld(String((std::string(ZTP_LEVEL_FIXTURES "/") + name).c_str()), out, &error))
            << name << ": " << error;
        // The conversion must leave gWorld as it found it, on success and in each of the failures
        // below.
        EXPECT_EQ(gWorld, &running);
        ReadResult r = Read(out);
        EXPECT_TRUE(r.ok) << name << ": " << r.reason;
        EXPECT_EQ(r.world->physics, 2);
        // Read builds another World, which is destroyed with r at the end of this pass, so gWorld
        // is pointed back at running before the next check.
        gWorld = &running;
    }
    std::string error, out;
    // Current-format content under an old extension: the refusal shows that the content decides,
    // not the name.
    std::string qvxl = TempFile("current.nubbo", LevelFileOf(BaseLevel().bytes));
    EXPECT_FALSE(UpgradeNubboWorld(String(qvxl.c_str()), out, &error));
    EXPECT_EQ(error, "not a .nubbo level");
    EXPECT_EQ(gWorld, &running);
    // An old file that no longer reads is not converted into the refusal level.
    std::ifstream in(ZTP_LEVEL_FIXTURES "/full_v16.nubbo", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first 40 bytes keep the start of an old level, so it is recognised and then fails while
    // being read, which gives a different error from a file of another kind.
    std::string cut = TempFile("cut.nubbo", whole.substr(0, 40));
    // Cleared so that a message from the previous call can't satisfy the next check.
    error.clear();
    EXPECT_FALSE(UpgradeNubboWorld(String(cut.c_str()), out, &error));
    EXPECT_EQ(error, "the level can't be read");
    EXPECT_EQ(gWorld, &running);
    error.clear();
    // The length is given because the literal holds zero bytes; without it the string would end
    // after the first byte. The four bytes hold version 1 and nothing else.
    std::string shortFile = TempFile("short.nubbo", std::string("\1\0\0\0", 4));
    EXPECT_FALSE(UpgradeNubboWorld(String(shortFile.c_str()), out, &error));
    EXPECT_EQ(error, "not a .nubbo level");
    EXPECT_EQ(gWorld, &running);
}

TEST_F(FormatTest, BuiltInLevelsConvertAndSurviveReadAndWrite) {
    std::filesystem::path dir(ZTP_BUILT_LEVELS);
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "the built-in levels are not built";
    int converted = 0;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".nubbo") files.push_back(entry.path());
    // Directory order is unspecified; sorting makes runs fail on the same file first.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::string out, error;
        ASSERT_TRUE(UpgradeNubboWorld(String(file.string().c_str()), out, &error)) << file << ": " << error;
        ReadResult r = Read(out);
        ASSERT_TRUE(r.ok) << file << ": " << r.reason;
        std::string again = r.world->WriteWorld(static_cast<uint32_t>(r.world->levelHash), nullptr);
        ReadResult r2 = Read(again);
        ASSERT_TRUE(r2.ok) << file << ": " << r2.reason;
        // Compares the second write with the first, not with the converter's output: what is
        // checked is that reading and writing again changes no byte. Each write passes on the hash
        // its world was read with.
        EXPECT_EQ(r2.world->WriteWorld(static_cast<uint32_t>(r2.world->levelHash), nullptr), again) << file;
        ++converted;
    }
    // Fails when the folder exists but holds no .nubbo file, where the loop would pass without
    // testing anything.
    EXPECT_GT(converted, 0);
}

// An old level converted to the current format and read back draws its robot
// as the old file shows it: a file of a physics 1 world holds no lookDir, which
// then stays as constructed instead of being read as 0 (which draws nothing).
TEST_F(FormatTest, UpgradedLevelsKeepTheWayTheRobotLooks) {
    World running;
    const std::string fixtures = ZTP_LEVEL_FIXTURES "/";
    const std::string built = ZTP_BUILT_LEVELS "/new_level.nubbo";
    if (!std::filesystem::exists(built)) GTEST_SKIP() << "the built-in levels are not built";
    for (const std::string& path :
         {built, fixtures + "minimal_v1.nubbo", fixtures + "full_v16.nubbo", fixtures + "physics2_v16.nubbo"}) {
        std::ifstream in(path, std::ios::binary);
        int32_t version = 0;
        // An old level starts with its version as a 32-bit integer; LoadLevel below is told
        // whether it is 1.
        in.read(reinterpret_cast<char*>(&version), sizeof version);
        float oldLook = 0.0f, oldFacing = 0.0f;
        {
            // Loads the old file directly for reference values. The block destroys this World
            // before gWorld is pointed back at running and the conversion starts, so only the two
            // floats outlive it.
            auto old = std::make_unique<World>();
            old->conversionOnly = true;
            old->musicOn = false;
            old->LoadLevel(String(path.c_str()), version == 1);
            ASSERT_NE(old->robot, nullptr) << path;
            oldLook = old->robot->lookDir;
            oldFacing = old->robot->facing;
        }
        gWorld = &running;
        // Guards the comparison below: if the old load itself gave 0, equal values would prove
        // nothing.
        EXPECT_TRUE(oldLook == 1.0f || oldLook == -1.0f) << path << ": " << oldLook;

        std::string out, error;
        ASSERT_TRUE(UpgradeNubboWorld(String(path.c_str()), out, &error)) << path << ": " << error;
        ReadResult r = Read(out);
        ASSERT_TRUE(r.ok) << path << ": " << r.reason;
        EXPECT_EQ(r.world->robot->lookDir, oldLook) << path;
        EXPECT_EQ(r.world->robot->facing, oldFacing) << path;
        // Written again and read, the level keeps it.
        ReadResult again = Read(r.world->WriteWorld(0, nullptr));
        ASSERT_TRUE(again.ok) << path << ": " << again.reason;
        EXPECT_EQ(again.world->robot->lookDir, oldLook) << path;
        gWorld = &running;
    }
}

}  // namespace
