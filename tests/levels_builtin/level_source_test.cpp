// The level source reader and make_level's handling of bad sources.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/levels_builtin/builtin_support.h"
#include "tests/support/temp_files.h"
#include "tools/make_level/level_source.h"

namespace {

// Checks the text form of a level at two depths. The LevelSource tests call level_source::Parse in
// memory and compare either the filled Level or the exact text of the one error it gives, which
// starts with file, line and column. The MakeLevel tests run the make_level tool on files in
// temporary folders and check its exit status, its error output and what lies at the output path.
// Both build their sources from a shared head of legend lines followed by a small map, so the line
// numbers in expected errors depend on the length of these two pieces.
const char kHead[] =
    "name Test\n"
    "version 1\n"
    "legend . 0\n"
    "legend # 1\n"
    "legend R robot\n"
    "legend N goal\n"
    "legend Q 70\n"
    "legend ~ 2 200\n";

std::string Room(const std::string& middle = "#R.N#") { return "map\n#####\n" + middle + "\n#####\nend\n"; }

TEST(LevelSource, AWholeSource) {
    std::string text;
    // The comment line at the top begins with "#", which is also a legend character and fills the
    // map's walls: the reader has to tell the two uses apart by where they stand.
    text = "# a comment\n" + std::string(kHead) +
           "tags easy glitchy\ntitle HELLO\nmessage Go right.\nsong 2 track two\n"
           "map\n#######\n#R.N~Q#\n#######\nend\nradio 5 1 Over here!\npaint 0 0 3 1 47\n";
    level_source::Level level;
    std::string error;
    ASSERT_TRUE(level_source::Parse(text, "t.txt", level, error)) << error;
    EXPECT_EQ(level.name, "Test");
    EXPECT_EQ(level.version, 1);
    // Tags are gathered as bits of one number: "easy" sets bit 1 and "glitchy" bit 13.
    EXPECT_EQ(level.tags, (1 << 1) | (1 << 13));
    EXPECT_EQ(level.title, "HELLO");
    EXPECT_EQ(level.message, "Go right.");
    // Songs are numbered from 1 in the source and from 0 in the array, so "song 2" lands in
    // songs[1] and the unused first slot stays empty.
    EXPECT_EQ(level.songs[0], "");
    EXPECT_EQ(level.songs[1], "track two");
    EXPECT_EQ(level.width, 7);
    EXPECT_EQ(level.height, 3);
    EXPECT_EQ(level.robot.x, 1);
    EXPECT_EQ(level.robot.y, 1);
    EXPECT_EQ(level.goal.x, 3);
    EXPECT_EQ(level.goal.y, 1);
    ASSERT_EQ(level.cells.size(), 21u);
    // A cell word holds the tile code in its low 7 bits, the paint in the 9 bits above, and
    // 0x800000 as the mark that it is painted at all. Here that gives 1 + 47 * 128 + 0x800000 =
    // 0x801781.
    EXPECT_EQ(level.cells[0], 1u | (47u << 7) | 0x800000u);
    // The paint line covers 3 cells from column 0, so column 3 is the first one past it and keeps
    // a bare tile code.
    EXPECT_EQ(level.cells[3], 1u);
    EXPECT_EQ(level.cells[7 + 1], 0u) << "the robot's marker is an empty cell";
    // Cells run row by row: row 1 of a map 7 wide starts at index 7, and the "~" in column 4 is
    // index 11. Its paint of 200 comes from the legend, not from a paint line.
    EXPECT_EQ(level.cells[7 + 4], 2u | (200u << 7) | 0x800000u);
    EXPECT_EQ(level.cells[7 + 5], 70u);
    ASSERT_EQ(level.radios.size(), 1u);
    EXPECT_EQ(level.radios[0].cell.x, 5);
    EXPECT_EQ(level.radios[0].text, "Over here!");
}

// Styled paint takes its shape from the neighbours painted in the same
// style, as a script's paint does; exact paints keep their index.
TEST(LevelSource, StyledPaintJoinsItsNeighbours) {
    // The six-by-three map mixes three sources of paint: the legend's style 4 on "#", two styled
    // regions, and one exact index. "=" has the same tile code as "#" but no style, which gives
    // walls that start unpainted.
    const std::string text =
        "name T\nversion 1\nlegend . 0\nlegend # 1 style 4\nlegend = 1\nlegend ~ 2\nlegend R robot\n"
        "legend N goal\nmap\n######\n#R.N~#\n#=====\nend\npaint 0 2 6 1 style 5\npaint 4 1 2 2 style 1\n"
        "paint 5 0 9\n";
    level_source::Level level;
    std::string error;
    ASSERT_TRUE(level_source::Parse(text, "t.txt", level, error)) << error;
    // Returns the paint index of a cell, or -1 when its painted mark is off. The separate value is
    // needed because 0 is a valid index.
    auto paintAt = [&](int x, int y) -> int {
        const uint32_t word = level.cells[static_cast<size_t>(y * level.width + x)];
        return (word & 0x800000u) ? static_cast<int>((word >> 7) & 0x1FFu) : -1;
    };
    // Each style owns a run of 47 indices, one per shape, starting at (style - 1) * 47: style 4
    // starts at 141 and style 1 at 0. The numbers added below pick the shape within the run.
    const int steel = 3 * 47, stone = 0;
    // The top row: a run of style 4 ending at the corner cell that goes down.
    EXPECT_EQ(paintAt(0, 0), steel + 5) << "east and south";
    EXPECT_EQ(paintAt(1, 0), steel + 46) << "east and west";
    // The neighbour at (5, 0) began in style 4 through the legend, but the last paint line gave it
    // the exact index 9. It no longer counts as a neighbour of the same style, so the shape has to
    // reflect paint lines that come later than the cell's own.
    EXPECT_EQ(paintAt(4, 0), steel + 3) << "the end of the run: west only";
    EXPECT_EQ(paintAt(5, 0), 9) << "an exact paint stays";
    // South counts because (0, 2) is still style 4: the style 5 region runs over that wall but
    // leaves it alone.
    EXPECT_EQ(paintAt(0, 1), steel + 45) << "north and south";
    // Style 5 paints goo only: the walls of the bottom row stay unpainted.
    EXPECT_EQ(paintAt(1, 2), -1);
    // A region skips cells its style does not fit, whereas a legend line that pairs such a style
    // with a tile code is refused as an error.
    EXPECT_EQ(paintAt(4, 1), -1) << "style 1 does not paint goo";
    // Style 1 over the bottom row's walls at 4 and 5: a pair.
    EXPECT_EQ(paintAt(4, 2), stone + 1) << "east";
    // The 2 by 2 region also turned (5, 1) from style 4 to style 1, which is what gives this cell
    // its northern neighbour.
    EXPECT_EQ(paintAt(5, 2), stone + 7) << "north and west: the wall above took style 1 too";
    // Tile codes stay.
    EXPECT_EQ(level.cells[static_cast<size_t>(1 * level.width + 4)] & 0x7Fu, 2u);
    // The mask drops the paint bits, so this compares the tile code alone.
    EXPECT_EQ(level.cells[static_cast<size_t>(2 * level.width + 4)] & 0x7Fu, 1u);
}

// Each case breaks one rule and expects one complete error. Lines and columns count from 1, and a
// row that is too short is reported just past its end: "#R.N" has 4 cells, hence column 5. Cases
// that drop the name cut 10 characters from kHead, the length of "name Test\n"; those that drop
// the version too cut 20. Changing either line of kHead means changing these cuts.
TEST(LevelSource, BadSourcesAreRefusedWithTheirPlace) {
    struct Case {
        const char* what;
        // A literal with a hex escape is split where the next character is a hex digit, as in
        // "\x01" "B"; joined, the compiler would read the digit as part of the escape.
        std::string text;
        const char* error;
    } cases[] = {
        {"unknown character", kHead + Room("#R?N#"), "t.txt:11:3: \"?\" is not in the legend"},
        {"a byte that is not printable", kHead + Room("#R\tN#"), "t.txt:11:3: byte 9 is not in the legend"},
        {"ragged row", kHead + Room("#R.N"), "t.txt:11:5: the row is 4 cells wide, the map 5"},
        {"wider row", kHead + Room("#R.N##"), "t.txt:11:6: the row is 6 cells wide, the map 5"},
        {"robot outside the grid", std::string(kHead) + Room("#..N#") + "robot 5 1\n",
         "t.txt:14:7: the robot's cell is outside the grid"},
        {"goal in a wall", std::string(kHead) + Room("#R..#") + "goal 0 1\n",
         "t.txt:14:6: the goal's cell is not empty"},
        {"two robots in the map", kHead + Room("#RRN#"), "t.txt:11:3: a second robot"},
        {"a robot line and a robot cell", std::string(kHead) + "robot 2 1\n" + Room(), "t.txt:12:2: a second robot"},
        {"two goals", std::string(kHead) + Room() + "goal 2 1\n", "t.txt:14:1: a second goal"},
        {"no robot", kHead + Room("#..N#"), "t.txt:13:1: no robot given"},
        {"no goal", kHead + Room("#R..#"), "t.txt:13:1: no goal given"},
        {"goal on the robot", std::string(kHead) + Room("#R..#") + "goal 1 1\n",
         "t.txt:14:6: the goal stands in the robot's cell"},
        {"a map without rows", std::string(kHead) + "map\nend\n", "t.txt:10:1: the map has no rows"},
        {"no map", std::string(kHead) + "robot 1 1\n", "t.txt:9:1: no map given (a grid of zero size)"},
        {"a map without end", std::string(kHead) + "map\n#R.N#\n", "t.txt:9:1: the map has no \"end\" line"},
        {"an empty row", std::string(kHead) + "map\n#R.N#\n\nend\n",
         "t.txt:11:1: an empty map row (the map ends with \"end\")"},
        {"a second map", kHead + Room() + Room(), "t.txt:14:1: a second map"},
        {"no name", std::string(kHead).substr(10) + Room(), "t.txt:12:1: no name given"},
        {"an empty name", "name  \n" + std::string(kHead).substr(10) + Room(), "t.txt:1:7: the name is empty"},
        {"no version", "name A\n" + std::string(kHead).substr(20) + Room(), "t.txt:12:1: no version given"},
        {"version 3", "name A\nversion 3\n" + std::string(kHead).substr(20) + Room(),
         "t.txt:2:9: the version is 1 (built-in) or 16 (template)"},
        {"version text", "name A\nversion one\n" + std::string(kHead).substr(20) + Room(),
         "t.txt:2:9: the version must be a whole number, not \"one\""},
        {"version twice", "version 1\n" + std::string(kHead) + Room(), "t.txt:3:1: \"version\" is given twice"},
        {"unknown key", std::string(kHead) + "colour red\n" + Room(), "t.txt:9:1: unknown key \"colour\""},
        {"indented key", std::string(kHead) + "  title X\n" + Room(), "t.txt:9:3: a key starts at the first column"},
        {"unknown tag", std::string(kHead) + "tags easy boring\n" + Room(), "t.txt:9:11: unknown tag \"boring\""},
        {"tile code too large", std::string(kHead) + "legend x 128\n" + Room(),
         "t.txt:9:10: a tile code must be from 0 to 127"},
        {"physics-2 code", std::string(kHead) + "legend x 100\n" + Room(),
         "t.txt:9:10: tile codes 100 and above are not in the old layout"},
        {"legend twice", std::string(kHead) + "legend # 3\n" + Room(), "t.txt:9:8: \"#\" is in the legend twice"},
        {"legend of two characters", std::string(kHead) + "legend ab 3\n" + Room(),
         "t.txt:9:8: a legend character is one printable character"},
        {"legend after the map", kHead + Room() + "legend x 3\n", "t.txt:14:1: the legend comes before the map"},
        {"legend without a code", std::string(kHead) + "legend x\n" + Room(),
         "t.txt:9:9: expected \"legend C CODE [PAINT | style S]\""},
        {"style 11", std::string(kHead) + "legend x 1 style 11\n" + Room(),
         "t.txt:9:18: the style must be from 1 to 10"},
        {"a style that does not paint the code", std::string(kHead) + "legend x 2 style 1\n" + Room(),
         "t.txt:9:18: style 1 does not paint tile code 2"},
        {"a region paint without a style", kHead + Room() + "paint 0 0 2 1 style\n",
         "t.txt:14:15: the paint must be a whole number, not \"style\""},
        {"a styled paint outside the grid", kHead + Room() + "paint 4 0 2 1 style 1\n",
         "t.txt:14:7: the painted cells are outside the grid"},
        {"paint too large", std::string(kHead) + "legend x 1 512\n" + Room(),
         "t.txt:9:12: the paint must be from 0 to 511"},
        {"paint outside the grid", kHead + Room() + "paint 3 1 3 1 5\n",
         "t.txt:14:7: the painted cells are outside the grid"},
        {"paint with four numbers", kHead + Room() + "paint 3 1 3 1\n",
         "t.txt:14:14: expected \"paint X Y PAINT\" or \"paint X Y W H PAINT\""},
        {"radio on a wall", kHead + Room() + "radio 0 0 hi\n", "t.txt:14:7: the cell holds no radio (tile code 70)"},
        {"radio without text", kHead + Room("#RQN#") + "radio 2 1\n", "t.txt:14:10: expected \"radio X Y TEXT\""},
        {"radio text twice", kHead + Room("#RQN#") + "radio 2 1 a\nradio 2 1 b\n",
         "t.txt:15:7: the radio's text is given twice"},
        {"song 4", std::string(kHead) + "song 4 x\n" + Room(), "t.txt:9:6: the song number must be from 1 to 3"},
        {"a negative cell", kHead + Room("#..N#") + "robot -1 1\n", "t.txt:14:7: a column must be from 0 to 1048576"},
        {"text that is not printable",
         std::string(kHead) +
             "title A\x01"
             "B\n" +
             Room(),
         "t.txt:9:8: the text holds a character that is not printable ASCII"},
        // Bytes of the source in a message are shown escaped: these would
        // clear a terminal and set its title.
        {"terminal controls in a key", "title\x1b[2J\x1b]0;TITLE\x07 A\n" + std::string(kHead) + Room(),
         "t.txt:1:1: unknown key \"title\\x1B[2J\\x1B]0;TITLE\\x07\""},
        {"a byte above 127 in a tag", std::string(kHead) + "tags easy \x9b" + "31m\n" + Room(),
         "t.txt:9:11: unknown tag \"\\x9B31m\""},
    };
    // Level and error are made anew for each case, so nothing left by one refusal can make the
    // next one pass.
    for (const Case& c : cases) {
        level_source::Level level;
        std::string error;
        EXPECT_FALSE(level_source::Parse(c.text, "t.txt", level, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(LevelSource, GridsAboveTheLimitAreRefused) {
    std::string row(2048, '.');
    std::string text = std::string(kHead) + "map\n";
    for (int i = 0; i < 513; ++i) text += row + "\n";
    text += "end\n";
    level_source::Level level;
    std::string error;
    EXPECT_FALSE(level_source::Parse(text, "t.txt", level, error));
    EXPECT_EQ(error, "t.txt:522:1: the map is larger than 1048576 cells");
}

TEST(MakeLevel, ABadSourceWritesNothing) {
    std::string source = levels_test::TempFile("bad_level.txt", kHead + Room("#R?N#"));
    // The name TempFile gives "bad_level.nubbo" below.
    std::string output = ProcessTempFolder() + "/bad_level.nubbo";
    // A file left by an earlier run would look like output of this one.
    std::remove(output.c_str());
    builtin::Run run = builtin::MakeLevel(source, output);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, source + ":11:3: \"?\" is not in the legend\n");
    EXPECT_TRUE(levels_test::ReadBytes(output).empty());
    // An empty read would also fit a file of zero length, so opening it shows that no file was
    // made.
    FILE* f = std::fopen(output.c_str(), "rb");
    EXPECT_EQ(f, nullptr);
    if (f) std::fclose(f);

    // An older file of the same name stays as it was.
    levels_test::TempFile("bad_level.nubbo", "older");
    EXPECT_EQ(builtin::MakeLevel(source, output).status, 1);
    EXPECT_EQ(levels_test::ReadBytes(output), "older");

    // The same output path now succeeds, which shows that the refusals above came from the source.
    // More than 12 bytes also means the 5 bytes of "older" were replaced.
    std::string good = levels_test::TempFile("good_level.txt", kHead + Room());
    EXPECT_EQ(builtin::MakeLevel(good, output).status, 0);
    EXPECT_GT(levels_test::ReadBytes(output).size(), 12u);
}

// make_level's line about a bad source shows the source's control bytes
// escaped, and nothing else is printed.
TEST(MakeLevel, ControlBytesOfABadSourceAreShownEscaped) {
    const std::string source =
        levels_test::TempFile("controls_level.txt", "title\x1b[2J\x1b]0;TITLE\x07 A\n" + std::string(kHead) + Room());
    builtin::Run run = builtin::MakeLevel(source, ProcessTempFolder() + "/controls_level.nubbo");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, source + ":1:1: unknown key \"title\\x1B[2J\\x1B]0;TITLE\\x07\"\n");
    EXPECT_EQ(run.printed, "");
}

// The file names in make_level's lines are shown escaped too: a name is
// outside data as much as the source's bytes are.
TEST(MakeLevel, ControlBytesOfFileNamesAreShownEscaped) {
    const std::string folder = ProcessTempFolder();
    const std::string shown = "\\x1B[2J\\x1B]0;T\\x07";
    const std::string bad = levels_test::TempFile("bad\x1b[2J\x1b]0;T\x07.txt", kHead + Room("#R?N#"));
    // The source sits in a "levels" folder because a songfile name is looked up in "../songs"
    // beside the source's folder; the control bytes in the parent's name then show up twice in the
    // error line.
    const std::string songs = folder + "/songs\x1b[2J\x1b]0;T\x07/levels";
    // create_directories returns true only when it makes a folder, so this also requires that the
    // path was not there before.
    ASSERT_TRUE(std::filesystem::create_directories(songs));
    const std::string withSong = songs + "/song.txt";
    FILE* f = std::fopen(withSong.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string text = kHead + std::string("songfile 1 gone\n") + Room();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    const std::string songsShown = folder + "/songs" + shown + "/levels";
    const std::string out = folder + "/out.nubbo";
    const std::string fine = levels_test::TempFile("fine.txt", kHead + Room());
    const struct {
        const char* name;
        std::string source;
        std::string output;
        std::string line;
    } cases[] = {
        {"a bad source", bad, out, folder + "/bad" + shown + ".txt:11:3: \"?\" is not in the legend"},
        {"a missing source", folder + "/gone\x1b[2J.txt", out, folder + "/gone\\x1B[2J.txt:1:1: can't read the source"},
        {"a missing song source", withSong, out,
         songsShown + "/song.txt:1:1: can't read the song source " + songsShown + "/../songs/gone.song"},
        {"an output that can't be written", fine, "/proc/nope\x1b[2J/out.nubbo",
         "make_level: can't write /proc/nope\\x1B[2J/out.nubbo (failed to make dir /proc/nope\\x1B[2J)"},
    };
    // Comparing the whole error text, newline included, proves that a single line comes out and
    // that no raw control byte slips in beside the escaped ones.
    for (const auto& c : cases) {
        builtin::Run run = builtin::MakeLevel(c.source, c.output);
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.errors, c.line + "\n") << c.name;
        EXPECT_EQ(run.printed, "") << c.name;
    }
}

// Output names relative to the working folder are files; an output that
// cannot be written fails with one line that says why, and nothing else.
TEST(MakeLevel, RelativeAndUnwritableOutputs) {
    const std::string folder = MakeTempFolder("make_level_out");
    ASSERT_FALSE(folder.empty());
    // This path and the ones in the cases are used after the chdir below, so they hold only if the
    // folder's path is absolute.
    const std::string source = folder + "/good.txt";
    FILE* f = std::fopen(source.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string text = kHead + Room();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    // With a null buffer getcwd allocates the result itself, which is why it is freed at the end.
    char* saved = getcwd(nullptr, 0);
    // The working folder belongs to the whole process, so it must be restored for later tests. The
    // loop below uses EXPECT, not ASSERT, so that a failing case still reaches the chdir back.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    struct Case {
        std::string output;
        std::string file;  // where the level lands; "" for none
        int status;
        std::string why;  // the engine's line about the failure
    };
    // The "sub" folder does not exist yet and is made on the way. The two failures need a folder
    // that cannot be made: one under /proc, where the kernel allows none, and one below good.txt,
    // which is a file.
    const Case cases[] = {
        {"out.nubbo", folder + "/out.nubbo", 0, ""},
        {"sub/out.nubbo", folder + "/sub/out.nubbo", 0, ""},
        {"/proc/nope/out.nubbo", "", 1, "failed to make dir /proc/nope"},
        {"good.txt/out.nubbo", "", 1, "failed to make dir good.txt"},
    };
    for (const Case& c : cases) {
        builtin::Run run = builtin::MakeLevel(source, c.output);
        EXPECT_EQ(run.status, c.status) << c.output << ": " << run.errors;
        EXPECT_EQ(run.printed, "") << c.output;
        if (c.file.empty()) {
            EXPECT_EQ(run.errors, "make_level: can't write " + c.output + " (" + c.why + ")\n");
        } else {
            EXPECT_EQ(run.errors, "") << c.output;
            // The level is read back by its full path, which shows that the relative name was
            // resolved against the working folder.
            EXPECT_GT(levels_test::ReadBytes(c.file).size(), 12u) << c.output;
        }
    }
    EXPECT_EQ(chdir(saved), 0);
    std::free(saved);
}

TEST(MakeLevel, MissingSourcesAndBadCommandLines) {
    std::string output = ::testing::TempDir() + "/missing.nubbo";
    builtin::Run run = builtin::MakeLevel(::testing::TempDir() + "/no_such_source.txt", output);
    EXPECT_EQ(run.status, 1);
    // Only the tail of the line is matched, so the check does not depend on how the temporary
    // folder is spelled.
    EXPECT_NE(run.errors.find("no_such_source.txt:1:1: can't read the source"), std::string::npos);
    // This runs the tool through the shell with one argument instead of two. The quotes keep a
    // path with spaces whole, and its error text is discarded since only the status matters here.
    std::string command = std::string("'") + ZTP_MAKE_LEVEL + "' only_one 2>/dev/null";
    int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code, so it is unpacked first; -1 stands for
    // a run that did not exit normally. A bad command line gives 2, apart from the 1 of a failed
    // build.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
}

}  // namespace
