// The stored recordings replay the built-in levels as the build makes them:
// each recording's level copy must be the build's level file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/replay/replay.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RecordingFixtureLevels, EachLevelCopyIsTheBuiltLevel) {
    const std::filesystem::path fixtures = std::string(ZTP_SOURCE_DIR) + "/tests/fixtures/recordings";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
        if (entry.path().extension() != ".qvxrec") continue;
        const std::string name = entry.path().stem().string();
        const std::string bytes = ReadAll(entry.path().string());
        ReplayReset();
        gReplayPath = entry.path().string();
        ::testing::internal::CaptureStdout();
        const bool ok = LoadRecording3(bytes.data(), bytes.size());
        const std::string out = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok) << out;
        // The built level the recording played ("data://NAME.nubbo").
        const std::string levelFile = gHeader["level_file"];
        ASSERT_EQ(levelFile.rfind("data://", 0), 0u) << name;
        const std::string built = ReadAll(std::string(ZTP_BUILTIN_DATA) + "/" + levelFile.substr(7));
        const std::string copy = ReadAll((fixtures / gHeader["level_copy"]).string());
        ASSERT_FALSE(built.empty()) << name;
        EXPECT_TRUE(copy == built) << name << ": the stored level copy " << gHeader["level_copy"]
                                   << " is not the built level; rerun tests/fixtures/recordings/make_fixtures.sh";
        ++checked;
    }
    ReplayReset();
    EXPECT_GE(checked, 11);
}

}  // namespace
