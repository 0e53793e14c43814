// Every glitch test of the table run as a child under each physics version:
// its verdict, exit code and FAIL count agree, the verdict is the last line,
// standard error holds no sanitizer report, and its lines are the stored
// transcript's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/game_child.h"

namespace {

// Each row of the table becomes one parameterised test that runs the game executable as a child
// with the row's name and physics in its environment. The fixture gives that child a home folder
// of its own and removes it afterwards. The test body cuts the child's output down to its
// GLITCHTEST lines, then either expects a single refusal line or compares the whole run with a
// stored file. The timing bench at the end uses the same two helpers but makes and removes its
// home itself.
struct GlitchCase {
    const char* name;
    const char* physics;
    // Physics 2 tests answer Physics 1 with their "needs" line.
    bool needsPhysics2;
};

// The flag is a property of the test, not of the row, so both rows of such a test carry true. Only
// the row with physics "1" is then expected to be refused; {"keys", "2", true} takes the full path
// and needs a stored keys_physics2.txt.
const GlitchCase kGlitchCases[] = {
    {"bossdoor", "1", false}, {"bossdoor", "2", false}, {"bosses2", "1", true},       {"bosses2", "2", true},
    {"energy", "1", false},   {"energy", "2", false},   {"checkpoints", "1", false},  {"checkpoints", "2", false},
    {"virus", "1", false},    {"virus", "2", false},    {"dripcrash", "1", false},    {"dripcrash", "2", false},
    {"slamwall", "1", false}, {"slamwall", "2", false}, {"velcrospikes", "1", false}, {"velcrospikes", "2", false},
    {"leftedge", "1", false}, {"leftedge", "2", false}, {"map", "1", false},          {"map", "2", false},
    {"keys", "1", true},      {"keys", "2", true},      {"goosense", "1", false},     {"goosense", "2", false},
    {"redbelts", "1", false}, {"redbelts", "2", false}, {"teleoff", "1", false},      {"teleoff", "2", false},
    {"scripts", "1", true},   {"scripts", "2", true},   {"cancels", "1", true},       {"cancels", "2", true},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GlitchCase. Without it a failing case would be printed as raw bytes, pointers included.
void PrintTo(const GlitchCase& c, std::ostream* os) { *os << c.name << " physics " << c.physics; }

// Keeps a line only when the word stands at its very start. The later lines of a check that prints
// several, such as "activate(9)", are therefore dropped and are not part of the transcript
// comparison.
std::vector<std::string> TableLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("GLITCHTEST", 0) == 0) lines.push_back(line);
    return lines;
}

// Looks for known marks instead of demanding an empty stream, so other messages on standard error
// do not fail a run.
bool TableSanitizerReport(const std::string& err) {
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: "})
        if (err.find(mark) != std::string::npos) return true;
    return false;
}

class GlitchTable : public ::testing::TestWithParam<GlitchCase> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under Xvfb (scripts/test starts one)";
        home = game_child::MakeHome("ztp-glitch-table");
        ASSERT_FALSE(home.empty());
    }
    void TearDown() override {
        // TearDown also runs after a skip or a failed SetUp, when home can still be empty and
        // there is nothing to remove.
        if (!home.empty()) std::system(("rm -rf '" + home + "'").c_str());
    }
    std::string home;
};

TEST_P(GlitchTable, VerdictExitAndTranscriptAgree) {
    const GlitchCase& c = GetParam();
    const game_child::ChildRun run = game_child::Run(
        ZTP_BINARY, home, {{"ZTP_FAST", "1"}, {"ZTP_GLITCHTEST", c.name}, {"ZTP_PHYSICS", c.physics}}, 55);
    ASSERT_FALSE(run.timedOut) << "the glitch test did not end in time";
    std::cout << "verdict line: " << run.LastLine() << " (exit " << run.status << ")\n";
    EXPECT_FALSE(TableSanitizerReport(run.err)) << run.err;
    const std::vector<std::string> lines = TableLines(run.out);
    ASSERT_FALSE(lines.empty()) << run.out;
    // LastLine sees the whole output and lines just the filtered part, so their equality shows
    // that nothing was printed after the verdict.
    EXPECT_EQ(run.LastLine(), lines.back());
    int fails = 0;
    for (const std::string& line : lines) fails += line.rfind("GLITCHTEST   FAIL", 0) == 0 ? 1 : 0;
    // For {"keys", "1", true} the one line is "GLITCHTEST keys needs ZTP_PHYSICS=2" with exit code
    // 2. The return comes before the transcript is read, so a refused row needs no stored file.
    if (c.needsPhysics2 && c.physics[0] == '1') {
        ASSERT_EQ(lines.size(), 1u) << run.out;
        EXPECT_EQ(lines[0], std::string("GLITCHTEST ") + c.name + " needs ZTP_PHYSICS=2");
        EXPECT_EQ(run.status, 2);
        return;
    }
    EXPECT_EQ(lines.back(), std::string("GLITCHTEST ") + c.name + " PASSED");
    EXPECT_EQ(fails, 0);
    EXPECT_EQ(run.status, 0);
    std::string printed;
    // getline took the line breaks off; they are put back because the comparison is byte for byte.
    for (const std::string& line : lines) printed += line + "\n";
    const std::string stored =
        game_child::ReadFile(std::string(ZTP_GLITCH_TRANSCRIPTS) + "/" + c.name + "_physics" + c.physics + ".txt");
    EXPECT_EQ(printed, stored);
    // A script's check holds its whole text, line breaks included.
    if (std::string(c.name) == "scripts") {
        // Searched in the raw output, since the second line lacks the GLITCHTEST prefix and
        // TableLines has dropped it.
        EXPECT_NE(run.out.find("GLITCHTEST   ok   compiles: activate(9)\nactivate(9)\n"), std::string::npos);
    }
    // 37 titles and 35 checks: the opening one, 32 from the steps and two
    // after the restore.
    if (std::string(c.name) == "cancels") {
        int titles = 0;
        int checks = 0;
        for (const std::string& line : lines) {
            titles += line.rfind("GLITCHTEST   ..   ", 0) == 0 && line.find(" (pickup ") != std::string::npos ? 1 : 0;
            // Failed checks count too, so the total tells whether a check was left out, apart from
            // whether it passed.
            checks += line.rfind("GLITCHTEST   ok  ", 0) == 0 || line.rfind("GLITCHTEST   FAIL", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(titles, 37);
        EXPECT_EQ(checks, 35);
    }
}

INSTANTIATE_TEST_SUITE_P(Tests, GlitchTable, ::testing::ValuesIn(kGlitchCases),
                         [](const ::testing::TestParamInfo<GlitchCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // wants unique names; name and physics together give "keys_physics2".
                             return std::string(info.param.name) + "_physics" + info.param.physics;
                         });

}  // namespace

namespace {

// The timing table on GIRDERLAND (128 x 80 cells): only its shape.
TEST(GlitchScriptBench, PrintsTheTableOfFiveRegionSizes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under Xvfb (scripts/test starts one)";
    const std::string home = game_child::MakeHome("ztp-scriptbench");
    ASSERT_FALSE(home.empty());
    const game_child::ChildRun run =
        game_child::Run(ZTP_BINARY, home, {{"ZTP_FAST", "1"}, {"ZTP_GLITCHTEST", "scriptbench"}}, 55);
    // Removed before the first assertion on the run, because a failing ASSERT returns at once and
    // this test has no TearDown.
    std::system(("rm -rf '" + home + "'").c_str());
    ASSERT_FALSE(run.timedOut);
    EXPECT_FALSE(TableSanitizerReport(run.err)) << run.err;
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = TableLines(run.out);
    // A title, a header, five rows and the verdict: 1 + 1 + 5 + 1 = 8.
    ASSERT_EQ(lines.size(), 8u) << run.out;
    EXPECT_EQ(lines[0], "GLITCHTEST scriptbench: microseconds for a script that changes N cells (the worst of 20)");
    std::istringstream header(lines[1].substr(std::string("GLITCHTEST").size()));
    std::string word;
    std::string words;
    while (header >> word) words += word + "|";
    EXPECT_EQ(words, "cells|wall|paint|erase|red|guys|pickups|");
    const int cells[5] = {1, 10, 100, 896, 9984};
    for (int i = 0; i < 5; ++i) {
        std::istringstream row(lines[2 + static_cast<size_t>(i)].substr(std::string("GLITCHTEST").size()));
        int count = -1;
        row >> count;
        EXPECT_EQ(count, cells[i]) << lines[2 + static_cast<size_t>(i)];
        // Timings vary between runs, so the values are read but not compared. Text that is no
        // number ends the loop early and leaves the count short.
        int columns = 0;
        double micros = 0.0;
        while (row >> micros) ++columns;
        EXPECT_EQ(columns, 5) << lines[2 + static_cast<size_t>(i)];
    }
    EXPECT_EQ(lines.back(), "GLITCHTEST scriptbench PASSED");
    EXPECT_EQ(run.LastLine(), lines.back());
}

}  // namespace
