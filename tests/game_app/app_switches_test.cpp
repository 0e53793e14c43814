// Start-up switches: the joined command line, "ZTP_FAST", "QVX_NOTCH",
// "-portable", the built-in level table and the "--level" switch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/app/app_entry.h"
#include "game/app/builtin_levels.h"
#include "game/app/command_line.h"
#include "game/app/page_fit.h"
#include "game/levels/game_services.h"

namespace {

// Pins down how start-up text becomes settings: joined arguments, the fast mode, notch and
// portable switches, and the level named on the command line. Most tests run a table of inputs
// through one function and compare the results. The joined line links two of them: JoinCommandLine
// marks blanks inside an argument, so ReadLevelSwitch can split the line at plain blanks and still
// see each argument as one word.
std::string Join(std::vector<std::string> words) {
    std::vector<char*> argv;
    // The pointers borrow the strings' own buffers, so the words must stay alive and unchanged
    // until the call returns.
    for (std::string& w : words) argv.push_back(w.data());
    return JoinCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(GameAppSwitches, ArgumentsJoinWithBlanksMarked) {
    struct Case {
        std::vector<std::string> words;
        const char* joined;
    };
    const Case cases[] = {
        {{"/bin/ztp"}, "/bin/ztp"},
        {{"/bin/ztp", "a b", "c"}, "/bin/ztp a{::SPACE::}b c"},
        {{"/my games/ztp", "--level", "NOVICELEVEL"}, "/my{::SPACE::}games/ztp --level NOVICELEVEL"},
        {{"ztp", "", "x"}, "ztp  x"},
        {{"ztp", "  "}, "ztp {::SPACE::}{::SPACE::}"},
    };
    // An empty argument still gets its separator, which is why "ztp", "" and "x" join with two
    // plain blanks in a row.
    for (const Case& c : cases) EXPECT_EQ(Join(c.words), c.joined);
}

TEST(GameAppSwitches, FastModeIsOnForAnythingButZero) {
    EXPECT_FALSE(FastModeRequested(nullptr));
    EXPECT_FALSE(FastModeRequested("0"));
    // The value is compared as text, not read as a number: "00" and "0 " differ from "0" and
    // therefore switch the mode on.
    EXPECT_TRUE(FastModeRequested("00"));
    EXPECT_TRUE(FastModeRequested("1"));
    EXPECT_TRUE(FastModeRequested(""));
    EXPECT_TRUE(FastModeRequested("0 "));
}

TEST(GameAppSwitches, NotchOverridesThePlatformsEdges) {
    struct Case {
        intptr_t left, right;
        const char* notch;
        int32_t wantLeft, wantRight;
    };
    // A set notch replaces both edges, even with zero or a negative number. It is read like atoi:
    // " 40px" gives 40 and "abc" gives 0.
    const Case cases[] = {
        {0, 0, nullptr, 7, 9},    // no answers: the old values stay
        {12, 0, nullptr, 12, 9},  // only a non-zero answer is taken
        {12, 14, nullptr, 12, 14}, {12, 14, "30", 30, 30},  {0, 0, "abc", 0, 0},
        {12, 14, "0", 0, 0},       {0, 0, " 40px", 40, 40}, {0, 0, "-5", -5, -5},
    };
    for (const Case& c : cases) {
        // Starting at 7 and 9, values no platform answer uses, shows whether an edge was written
        // or left alone.
        int32_t left = 7, right = 9;
        ApplyReservedEdges(c.left, c.right, c.notch, &left, &right);
        EXPECT_EQ(left, c.wantLeft) << (c.notch ? c.notch : "(unset)");
        EXPECT_EQ(right, c.wantRight) << (c.notch ? c.notch : "(unset)");
    }
}

TEST(GameAppSwitches, PortableSwitchInAnyCaseAfterTheProgram) {
    struct Case {
        std::vector<std::string> words;
        bool portable;
    };
    // The whole word must match in any case of letters, so a shorter or longer word does not
    // count, and the first argument is skipped.
    const Case cases[] = {
        {{"ztp"}, false},
        {{"ztp", "-portable"}, true},
        {{"ztp", "--level", "X", "-PORTABLE"}, true},
        {{"ztp", "-Portable"}, true},
        {{"-portable"}, false},  // the program's own path
        {{"ztp", "-portables"}, false},
        {{"ztp", "-port"}, false},
        {{"ztp", "portable"}, false},
    };
    for (const Case& c : cases) {
        // The cases are const, while argv needs writable characters, so each case works on its own
        // copy.
        std::vector<std::string> words = c.words;
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        EXPECT_EQ(HasPortableSwitch(static_cast<int>(argv.size()), argv.data()), c.portable) << words.back();
    }
}

TEST(GameAppLevels, TableHoldsTheElevenLevelsInMenuOrder) {
    const char* names[] = {"NOVICELEVEL", "EXPERTLEVEL", "SHORTBOSSY",   "ELECTRICMAYHEM", "MASTERLEVEL", "FLASHLEVEL",
                           "DISARMED",    "GIRDERLAND",  "LOVENROCKETS", "TELEFORT",       "SOCLOSE"};
    // A level's number is not its row: FLASHLEVEL stands in row 5 but has number 1.
    // FindBuiltinLevel returns the row.
    const int numbers[] = {0, 2, 4, 5, 3, 1, 6, 7, 8, 9, 10};
    // The bound comes from the table, so a level added there needs an entry in both arrays above,
    // or this loop reads past their ends.
    for (int i = 0; i < kBuiltinLevelCount; ++i) {
        EXPECT_STREQ(kBuiltinLevels[i].name, names[i]);
        EXPECT_EQ(kBuiltinLevels[i].number, numbers[i]);
        EXPECT_EQ(FindBuiltinLevel(names[i]), i);
    }
    EXPECT_EQ(FindBuiltinLevel("novicelevel"), 0);
    EXPECT_EQ(FindBuiltinLevel("SoClose"), 10);
    // Neither a beginning of a name nor a name with extra letters is accepted.
    EXPECT_EQ(FindBuiltinLevel("NOVICE"), -1);
    EXPECT_EQ(FindBuiltinLevel("NOVICELEVELS"), -1);
    EXPECT_EQ(FindBuiltinLevel(""), -1);
    EXPECT_EQ(FindBuiltinLevel(nullptr), -1);
}

TEST(GameAppLevels, LevelOrderFollowsTheTable) {
    // The application's constructor lays the table's level numbers out.
    const int32_t order[] = {0, 2, 4, 5, 3, 1, 6, 7, 8, 9, 10};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(gLevelOrder[i], order[i]) << i;
}

TEST(GameAppLevels, LevelSwitchReadsOneWordAfterIt) {
    struct Case {
        const char* line;
        LevelSwitch result;
        const char* name;
        int row;
    };
    // Runs of blanks count as one separator, and a marked blank stays in the name as written. An
    // unknown name is still handed back, but a switch with nothing after it gives an empty name.
    const Case cases[] = {
        {"/bin/ztp", LevelSwitch::kAbsent, "", -1},
        {"", LevelSwitch::kAbsent, "", -1},
        {"/bin/ztp --level NOVICELEVEL", LevelSwitch::kFound, "NOVICELEVEL", 0},
        {"/bin/ztp --level telefort", LevelSwitch::kFound, "telefort", 9},
        {"/bin/ztp  --level   SOCLOSE  ", LevelSwitch::kFound, "SOCLOSE", 10},
        {"/bin/ztp --level nosuch", LevelSwitch::kUnknown, "nosuch", -1},
        {"/bin/ztp --level", LevelSwitch::kMissing, "", -1},
        {"/bin/ztp --level ../../etc/passwd", LevelSwitch::kUnknown, "../../etc/passwd", -1},
        {"/bin/ztp --level NOVICE{::SPACE::}LEVEL", LevelSwitch::kUnknown, "NOVICE{::SPACE::}LEVEL", -1},
        {"/bin/ztp --levels NOVICELEVEL", LevelSwitch::kAbsent, "", -1},
        {"/bin/ztp -portable --level DISARMED -portable", LevelSwitch::kFound, "DISARMED", 6},
    };
    for (const Case& c : cases) {
        // Both outputs start with wrong values, so the rows without a level prove that the name is
        // cleared and the row set to -1.
        std::string name = "stale";
        int row = 99;
        EXPECT_EQ(ReadLevelSwitch(c.line, &name, &row), c.result) << c.line;
        EXPECT_EQ(name, c.name) << c.line;
        EXPECT_EQ(row, c.row) << c.line;
    }
    // With a null line the outputs may be null as well.
    EXPECT_EQ(ReadLevelSwitch(nullptr, nullptr, nullptr), LevelSwitch::kAbsent);
}

TEST(GameAppLevels, LongUnknownNamesAreCutForTheConsole) {
    const std::string line = "ztp --level " + std::string(5000, 'Q');
    std::string name;
    int row = 0;
    EXPECT_EQ(ReadLevelSwitch(line.c_str(), &name, &row), LevelSwitch::kUnknown);
    // Of the 5000 letters only the first 64 come back, and the result is still an unknown level
    // with row -1.
    EXPECT_EQ(name, std::string(64, 'Q'));
    EXPECT_EQ(row, -1);
}

}  // namespace
