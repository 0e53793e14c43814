// The touch test ("QVX_TOUCHTEST") run as a child: it names the recording
// it made, the headless replay check passes it, and the recording's inputs
// hold right and left at the updates the touch script held the pad.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "game/glitchtests/touch_test.h"
#include "game/replay/replay.h"
#include "tests/support/game_child.h"

namespace {

std::vector<std::string> TouchLines(const std::string& out, const char* prefix) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

bool TouchSanitizerReport(const std::string& err) {
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: "})
        if (err.find(mark) != std::string::npos) return true;
    return false;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The pad's direction the touch script holds at a phase: 0x2 right, 0x1
// left, 0 none.
uint32_t PadAt(int phase) {
    if (phase >= kTouchTestRightFrom && phase < kTouchTestRightTo) return 0x2;
    if (phase >= kTouchTestRightTo && phase < kTouchTestLeftTo) return 0x1;
    if (phase >= kTouchTestRightAgainFrom && phase < kTouchTestRightAgainTo) return 0x2;
    return 0;
}

class TouchRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under Xvfb (scripts/test starts one)";
        home = game_child::MakeHome("ztp-touch");
        ASSERT_FALSE(home.empty());
    }
    void TearDown() override {
        if (!home.empty()) std::system(("rm -rf '" + home + "'").c_str());
    }
    std::string home;
};

TEST_F(TouchRun, RecordsNoviceLevelAndTheReplayCheckPassesIt) {
    const std::string folder = home + "/recordings";
    const game_child::ChildRun run = game_child::Run(
        ZTP_BINARY, home,
        {{"ZTP_FAST", "1"}, {"QVX_TOUCHTEST", ""}, {"QVX_TOUCHTEST_LEVEL", ""}, {"QVX_RECORDINGS", folder.c_str()}},
        55);
    ASSERT_FALSE(run.timedOut);
    std::cout << "touch test: " << run.LastLine() << " (exit " << run.status << ")\n";
    EXPECT_FALSE(TouchSanitizerReport(run.err)) << run.err;
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = TouchLines(run.out, "TOUCHTEST");
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_EQ(run.LastLine(), lines[0]);
    const std::string prefix = "TOUCHTEST recorded " + folder + "/";
    ASSERT_EQ(lines[0].rfind(prefix, 0), 0u) << lines[0];
    const std::string name = lines[0].substr(prefix.size());
    ASSERT_FALSE(name.empty());
    EXPECT_NE(name.find("NOVICELEVEL"), std::string::npos) << name;
    const std::string path = folder + "/" + name;
    ASSERT_TRUE(FileExists(path)) << path;

    // The headless replay check, without a recordings folder.
    const std::string checkHome = home + "/check";
    for (const char* sub : {"", "/data", "/config", "/cache", "/tmp"})
        ASSERT_EQ(::mkdir((checkHome + sub).c_str(), 0700), 0);
    const game_child::ChildRun check = game_child::Run(
        ZTP_BINARY, checkHome, {{"ZTP_FAST", "1"}, {"ZTP_REPLAY", path.c_str()}, {"QVX_RECORDINGS", nullptr}}, 55);
    ASSERT_FALSE(check.timedOut);
    const std::vector<std::string> verdict = TouchLines(check.out, "REPLAY ");
    ASSERT_FALSE(verdict.empty()) << check.out;
    EXPECT_EQ(verdict[0].rfind("REPLAY PASSED ", 0), 0u) << verdict[0];
    EXPECT_EQ(check.status, 0);
    EXPECT_FALSE(TouchSanitizerReport(check.err)) << check.err;

    // The inputs, read back: the first update holding right is phase 10;
    // from there every update's direction is the script's.
    Recording recording;
    ASSERT_TRUE(ReadRecordingFile(path, recording, nullptr));
    const std::vector<ReplayRecord> records = recording.records.Expanded();
    std::vector<const ReplayRecord*> updates;
    for (const ReplayRecord& rec : records)
        if (rec.kind == 'T') updates.push_back(&rec);
    ASSERT_GT(updates.size(), static_cast<size_t>(kTouchTestRightAgainTo));
    int first = -1;
    for (size_t i = 0; i < updates.size() && first < 0; ++i)
        if (updates[i]->inputs & 0x3) first = static_cast<int>(i);
    ASSERT_GE(first, 0) << "no update holds a direction";
    EXPECT_EQ(updates[static_cast<size_t>(first)]->inputs & 0x3, 0x2u);
    const int offset = first - kTouchTestRightFrom;
    // The level starts ten phases before phase 0; a touch reaches the world
    // in its own update or the next.
    EXPECT_TRUE(offset == 10 || offset == 11) << offset;
    int wrong = 0;
    for (size_t i = 0; i < updates.size(); ++i) {
        const int phase = static_cast<int>(i) - offset;
        const uint32_t want = PadAt(phase);
        if ((updates[i]->inputs & 0x3) == want) continue;
        if (++wrong <= 5)
            ADD_FAILURE() << "update " << i << " (phase " << phase << "): inputs " << updates[i]->inputs << ", want "
                          << want;
    }
    EXPECT_EQ(wrong, 0);
    std::cout << "first update of the pad: " << first << " (phase 0 at update " << offset << ")\n";
}

}  // namespace

namespace {

// A folder that cannot be made (its parent is a file): no recording is
// finished, so the line names none and the exit code is 1.
TEST_F(TouchRun, AnUnwritableFolderNamesNoRecording) {
    const std::string file = home + "/file";
    ASSERT_EQ(std::system(("touch '" + file + "'").c_str()), 0);
    const std::string folder = file + "/recordings";
    const game_child::ChildRun run = game_child::Run(
        ZTP_BINARY, home, {{"ZTP_FAST", "1"}, {"QVX_TOUCHTEST", "1"}, {"QVX_RECORDINGS", folder.c_str()}}, 55);
    ASSERT_FALSE(run.timedOut);
    EXPECT_FALSE(TouchSanitizerReport(run.err)) << run.err;
    EXPECT_EQ(run.LastLine(), "TOUCHTEST recorded " + folder + "/");
    EXPECT_EQ(TouchLines(run.out, "TOUCHTEST").size(), 1u);
    EXPECT_EQ(run.status, 1);
}

// A level that can't be loaded (missing, damaged) is not played: no
// recording could be replayed without its level copy. The test names the
// level and ends with exit code 2.
TEST_F(TouchRun, ALevelThatCantBeLoadedEndsWithTwo) {
    const std::string damaged = home + "/DAMAGED.nubbo";
    ASSERT_EQ(std::system(("printf 'not a level at all' > '" + damaged + "'").c_str()), 0);
    for (const std::string& level : {std::string("data://NOSUCH.nubbo"), damaged}) {
        const std::string folder = home + "/recordings";
        const game_child::ChildRun run = game_child::Run(ZTP_BINARY, home,
                                                         {{"ZTP_FAST", "1"},
                                                          {"QVX_TOUCHTEST", ""},
                                                          {"QVX_TOUCHTEST_LEVEL", level.c_str()},
                                                          {"QVX_RECORDINGS", folder.c_str()}},
                                                         55);
        ASSERT_FALSE(run.timedOut) << level;
        EXPECT_FALSE(TouchSanitizerReport(run.err)) << run.err;
        EXPECT_EQ(run.status, 2) << level;
        EXPECT_EQ(run.LastLine(), "TOUCHTEST level " + level + " can't be loaded") << run.out;
        EXPECT_EQ(TouchLines(run.out, "TOUCHTEST").size(), 1u) << run.out;
        EXPECT_NE(run.out.find("Level refused"), std::string::npos) << run.out;
    }
}

}  // namespace
