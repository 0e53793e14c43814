#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/world_levels/levels_test_support.h"

#ifdef ZTP_LEVEL_RUN

namespace {

struct Result {
    int code = -1;
    std::string out;
};

Result RunTool(const std::string& args) {
    std::string command = std::string(ZTP_LEVEL_RUN) + " " + args + " 2>/dev/null";
    Result result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, pipe)) > 0) result.out.append(block, n);
    int status = pclose(pipe);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

TEST(LevelRun, MasksGiveTheSameLinesEveryRun) {
    std::string masks = levels_test::TempFile("masks.txt", "3 0\n\n10 0x2\n5 6\n");
    std::string level = levels_test::FixturePath("full_v16.nubbo");
    Result first = RunTool(level + " --masks " + masks);
    Result second = RunTool(level + " --masks " + masks);
    ASSERT_EQ(first.code, 0);
    EXPECT_EQ(first.out, second.out);
    std::vector<std::string> lines = Lines(first.out);
    ASSERT_EQ(lines.size(), 19u);
    std::regex tick("tick ([0-9]+) [0-9a-f]{8}");
    for (size_t i = 0; i < 18; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, tick)) << lines[i];
        EXPECT_EQ(m[1].str(), std::to_string(i + 1));
    }
    EXPECT_EQ(lines[18].rfind("state ", 0), 0u);
}

TEST(LevelRun, TicksAndPhysicsTwo) {
    std::string level = levels_test::FixturePath("physics2_v16.nubbo");
    Result run = RunTool(level + " --ticks 4 --physics 2");
    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(Lines(run.out).size(), 5u);
    EXPECT_EQ(RunTool(level + " --physics 2").out.rfind("state ", 0), 0u);
}

TEST(LevelRun, BadCommandLinesExitWithTwo) {
    std::string level = levels_test::FixturePath("full_v16.nubbo");
    std::string badMasks = levels_test::TempFile("bad_masks.txt", "3 0\nthree 1\n");
    const std::string cases[] = {
        "",
        level + " --ticks",
        level + " --ticks -1",
        level + " --ticks 5x",
        level + " --ticks 3 --masks " + badMasks,
        level + " --masks " + badMasks,
        level + " --masks /no/such/masks",
        level + " --physics 3",
        level + " --speed 2",
        level + " " + level,
        "/no/such/level.nubbo --ticks 1",
    };
    for (const std::string& args : cases) {
        Result run = RunTool(args);
        EXPECT_EQ(run.code, 2) << args;
        EXPECT_EQ(run.out, "") << args;
    }
}

}  // namespace

#endif
