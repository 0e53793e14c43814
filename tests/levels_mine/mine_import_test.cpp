// Importing level files from outside, and the recent-levels order.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/levels/level_file.h"
#include "game/levels/level_import.h"
#include "game/levels/my_levels.h"
#include "game/levels/publishing.h"
#include "game/online/level_order.h"
#include "tests/support/mine_sandbox.h"

namespace {

using mine_sandbox::MineSandbox;
using Names = std::vector<std::string>;

// The four bytes go out in the machine's own order. The tests that patch counts by hand write the
// low byte first, as in "\x05\0\0\0" for 5, so they rely on a little-endian machine.
void Int(std::string& out, int32_t v) {
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, 4);
}

// Copies the bytes because an offset into a file needn't be aligned for an int32_t. Nothing checks
// the range: the caller must make sure that four bytes stand at the offset.
int32_t IntAt(const std::string& bytes, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// A chunk with the values, one child chain of the given length below it.
void ChainChunk(std::string& out, const std::string& values, int below) {
    // A chunk is the byte size of its values, the values, the number of children, then the
    // children themselves. The size counts neither itself nor the child count.
    Int(out, static_cast<int32_t>(values.size()));
    out += values;
    Int(out, below > 0 ? 1 : 0);
    // The chunks further down hold no values, so the chain adds depth and nothing else. With below
    // at 2, this chunk is followed by two nested ones, and the last writes a child count of 0.
    if (below > 0) ChainChunk(out, std::string(), below - 1);
}

// Version 16: an empty root whose first child is a header holding a number
// and a name, with a chain of chunks below the header.
std::string OldFile(const std::string& name, int chainBelowHeader) {
    std::string header;
    Int(header, -1);
    // The stored length counts the terminator: "Abc" is stored as 4, followed by its three letters
    // and a zero byte.
    Int(header, static_cast<int32_t>(name.size() + 1));
    header += name;
    header.push_back('\0');
    std::string out;
    Int(out, 16);
    Int(out, 0);  // root values
    Int(out, 1);  // root children
    ChainChunk(out, header, chainBelowHeader);
    Int(out, 0);  // nested save games
    return out;
}

class MineImport : public MineSandbox {};

// The table shows what the codes mean: 0 can be imported, 1 is a name that can't be used, 2 is
// bytes that don't read as a level or hold a saved session, 3 is a built-in level or another
// version, and 4 is the level open in the editor.
TEST_F(MineImport, CheckCodes) {
    std::string resume;
    {
        LevelFileParts parts;
        // The resume save is an ordinary level taken apart and written again with a session, so
        // the session alone is what turns the answer from 0 to 2.
        ASSERT_TRUE(ReadLevelFile(CurrentLevel("R"), parts));
        parts.hasSession = true;
        parts.session = "s";
        resume = WriteLevelFile(parts);
    }
    std::string rootOnly;
    Int(rootOnly, 16);
    Int(rootOnly, 0);
    Int(rootOnly, 0);
    Int(rootOnly, 0);
    // A level laid out in another version, and bytes laid out as none: text,
    // bytes of a fixed generator, a picture's header.
    std::string version5 = OldFile("Five", 2);
    // Overwrites just the version at the start. The tree behind it stays well formed, so the
    // answer is 3 for the version and not 2 for damage.
    std::memcpy(&version5[0], "\x05\0\0\0", 4);
    std::string noise;
    // The unsigned arithmetic wraps at 32 bits, so the same 4096 bytes come out on each run. The
    // top byte is taken because the low bits of such a generator repeat after short periods.
    for (uint32_t x = 12345u, i = 0; i < 4096; ++i) {
        x = x * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(x >> 24));
    }
    // Lower case here against "Castle" in the table: the open level is matched without regard to
    // case.
    gEditorLevel = "castle";
    const std::string level = CurrentLevel("L");
    // Rows whose bytes contain zeros give their length, since a plain literal would end at the
    // first zero. For the depth rows, 63 chunks below the header make 64 under the root, which is
    // accepted; one more is refused.
    const struct {
        const char* what;
        std::string bytes;
        const char* name;
        int code;
    } rows[] = {
        {"letters, spaces and a tilde", level, "My ~ level", 0},
        {"every allowed sign", level, "~`!#$%&*()-_=+;:'\",.?", 1},  // ':' '*' '?' '"' can't be file names
        {"allowed signs", level, "~`!#$%&()-_=+;',.", 0},
        {"a slash", level, "a/b", 1},
        {"a leading dot", level, ".level", 1},
        {"a commercial at", level, "a@b", 0},
        {"letters beyond ASCII", level, "\xc3\x84rger \xc4\xb0stanbul", 0},
        {"a right-to-left script", level, "\xd7\xa9\xd7\x9c\xd7\x91 2", 0},
        {"a script without case", level, "\xe5\x90\x8d\xe5\x89\x8d", 0},
        {"a decomposed letter", level, "A\xcc\x88rger", 0},
        {"brackets and a percent", level, "50% [x] {y} ^", 0},
        {"a backslash", level, "a\\b", 1},
        {"an empty name", level, "", 1},
        {"a control byte", level, "a\tb", 1},
        {"open in the editor", level, "Castle", 4},
        {"a resume save", resume, "R", 2},
        {"damaged current format", "QVXL\x01zz", "R", 2},
        {"a built-in level", Read(ZTP_BUILT_LEVELS "/NOVICELEVEL.nubbo"), "N", 3},
        {"version 1 fixture", Read(ZTP_LEVEL_FIXTURES "/minimal_v1.nubbo"), "N", 3},
        {"an old player level", Read(ZTP_LEVEL_FIXTURES "/full_v16.nubbo"), "N", 0},
        {"a root without children", rootOnly, "N", 2},
        {"a tree 64 deep", OldFile("Deep", 63), "N", 0},
        {"a tree 65 deep", OldFile("Deep", 64), "N", 2},
        {"another version", version5, "N", 3},
        {"random bytes", noise, "N", 2},
        {"text", "These are not the bytes of a level file at all.\n", "N", 2},
        {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "N", 2},
        {"version 16 and no level after it", std::string("\x10\0\0\0garbage!", 12), "N", 2},
        {"three bytes", "abc", "N", 2},
        {"nothing", "", "N", 2},
    };
    for (const auto& row : rows) EXPECT_EQ(LevelImportCheck(row.bytes, row.name), row.code) << row.what;
    // The open level is a global, so it is emptied for the tests that run after this one.
    gEditorLevel.clear();
}

TEST(MineParseLevel, HeaderOffsetsAndDamage) {
    // The 36 bytes are: version at 0, root value size at 4, root child count at 8, header size at
    // 12, number at 16, name length at 20, "Abc" and its zero at 24 to 27, header child count at
    // 28, nested count at 32.
    const std::string file = OldFile("Abc", 0);
    LevelMetadata meta;
    ASSERT_EQ(ParseLevel(file, meta), 0);
    // The header starts at its size field, not at its first value, and the name at its length
    // field. An import that rewrites the name has to change both numbers.
    EXPECT_EQ(meta.headerStart, 12);
    EXPECT_EQ(meta.nameStart, 20);
    EXPECT_EQ(meta.headerEnd, 16 + 12);
    // A name without its terminator, one running past the header, counts
    // that overflow 32 bits.
    std::string noZero = file;
    // Byte 27 is the zero that ends "Abc".
    noZero[27] = 'x';
    EXPECT_EQ(ParseLevel(noZero, meta), 2);
    std::string longName = file;
    // A length of 5 from offset 24 would end at 29, one byte past the header's end at 28.
    std::memcpy(&longName[20], "\x05\0\0\0", 4);
    EXPECT_EQ(ParseLevel(longName, meta), 2);
    std::string huge = file;
    // The size becomes 0x7FFFFFF0. Added to the 16 where the values start it gives 2^31, one more
    // than an int32_t holds, so a plain sum would turn negative and could pass a bounds check.
    std::memcpy(&huge[12], "\xF0\xFF\xFF\x7F", 4);
    EXPECT_EQ(ParseLevel(huge, meta), 2);
    std::string children = file;
    std::memcpy(&children[8], "\xFF\xFF\xFF\x7F", 4);
    EXPECT_EQ(ParseLevel(children, meta), 2);
    // A body may end after its root chunk, without the nested count.
    for (size_t cut = 0; cut < file.size(); ++cut)
        EXPECT_EQ(ParseLevel(file.substr(0, cut), meta) == 0, cut == file.size() - 4) << cut;
}

TEST_F(MineImport, AnOldFileUnderItsOwnNameIsStoredByteForByte) {
    OldLevel("sandbox://src.nubbo", "Maze", 3, 6);
    const std::string bytes = Read("sandbox://src.nubbo");
    ASSERT_EQ(LevelImport(bytes, "Maze"), 0);
    EXPECT_EQ(LevelFiles(), Names{"Maze.nubbo"});
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Maze.nubbo"), bytes);
    // An import also makes the level the most recent one. The first entry in an empty order keeps
    // its trailing comma.
    EXPECT_EQ(LevelOrder(), "Maze.nubbo,");
}

TEST_F(MineImport, ALongerNameGrowsOnlyTheHeader) {
    OldLevel("sandbox://src.nubbo", "Maze", 3, 6);
    const std::string bytes = Read("sandbox://src.nubbo");
    // A level of the same name in the other format stands there alone, so the import replaces it
    // across formats and the .quorlet file goes.
    Write("sandbox://EXTRALEVELS64/Mazeabc.quorlet", CurrentLevel("Mazeabc"));
    ASSERT_EQ(LevelImport(bytes, "Mazeabc"), 0);
    EXPECT_EQ(LevelFiles(), Names{"Mazeabc.nubbo"});
    const std::string out = Read("sandbox://EXTRALEVELS64/Mazeabc.nubbo");
    // "Mazeabc" is three letters longer than "Maze", so the file, the header's size and the name's
    // length grow by 3 and what follows the name moves by 3.
    ASSERT_EQ(out.size(), bytes.size() + 3);
    LevelMetadata meta;
    ASSERT_EQ(ParseLevel(bytes, meta), 0);
    EXPECT_EQ(IntAt(out, meta.headerStart), IntAt(bytes, meta.headerStart) + 3);
    EXPECT_EQ(out.substr(0, meta.headerStart), bytes.substr(0, meta.headerStart));
    // The first byte behind the old name: 4 bytes of length field, then "Maze" and its zero.
    const size_t after = static_cast<size_t>(meta.nameStart) + 4 + 5;
    EXPECT_EQ(out.substr(after + 3), bytes.substr(after));
    const NubboHeader header = HeaderOf("sandbox://EXTRALEVELS64/Mazeabc.nubbo");
    EXPECT_STREQ(header.name.c(), "Mazeabc");
    EXPECT_EQ(header.number, 3);
    EXPECT_EQ(header.tags, 6);
    // The content hash doesn't depend on the name, so a renamed level still counts as the same
    // content.
    EXPECT_EQ(HashLevelContent(String("sandbox://EXTRALEVELS64/Mazeabc.nubbo")),
              HashLevelContent(String("sandbox://src.nubbo")));
}

TEST_F(MineImport, ANameInOtherLettersReplacesThatLevel) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    OldLevel("sandbox://EXTRALEVELS64/Maze.nubbo", "Maze", -1, 0);
    Write("sandbox://PUBLISHING64/Maze.txt", "testedworld=5\ntestedwin=1\ntesteddied=0\n");
    LevelOrderSetMostRecent(String("Other"));
    LevelOrderSetMostRecent(String("Maze"));
    // The answer is the stored level's own spelling, or empty when no level matches.
    EXPECT_STREQ(LevelImportExisting("MAZE").c(), "Maze");
    EXPECT_STREQ(LevelImportExisting("Tower").c(), "");
    // The number 2 differs from the stored level's -1, so the bytes read back show which of the
    // two files is there.
    OldLevel("sandbox://src.nubbo", "maze", 2, 0);
    const std::string bytes = Read("sandbox://src.nubbo");
    ASSERT_EQ(LevelImport(bytes, "maze"), 0);
    EXPECT_EQ(LevelFiles(), Names{"maze.nubbo"});
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/maze.nubbo"), bytes);
    // The companion record takes the new spelling along with the level and keeps its contents.
    EXPECT_EQ(CompanionFiles(), Names{"maze.txt"});
    EXPECT_EQ(Read("sandbox://PUBLISHING64/maze.txt"), "testedworld=5\ntestedwin=1\ntesteddied=0\n");
    EXPECT_EQ(LevelOrder(), "maze.nubbo,Other.nubbo");
}

TEST_F(MineImport, ACurrentFileTakesTheName) {
    // The file there needn't be a readable level to be replaced.
    Write("sandbox://EXTRALEVELS64/Tower.nubbo", "old");
    ASSERT_EQ(LevelImport(CurrentLevel("Whatever", {"silly"}), "Tower"), 0);
    EXPECT_EQ(LevelFiles(), Names{"Tower.quorlet"});
    LevelFileParts parts;
    ASSERT_TRUE(ReadLevelFile(Read("sandbox://EXTRALEVELS64/Tower.quorlet"), parts));
    EXPECT_EQ(parts.name, "Tower");
    EXPECT_EQ(parts.tags, Names{"silly"});
    // Refusals write nothing.
    EXPECT_EQ(LevelImport(CurrentLevel("X"), "a:b"), 1);
    EXPECT_EQ(LevelImport("abc", "Nothing"), 2);
    EXPECT_EQ(LevelImport("nothing", "Nothing"), 2);
    EXPECT_EQ(LevelImport(Read(ZTP_BUILT_LEVELS "/NOVICELEVEL.nubbo"), "Nothing"), 3);
    EXPECT_EQ(LevelFiles(), Names{"Tower.quorlet"});
}

TEST_F(MineImport, RecentLevelsOrder) {
    LevelOrderSetMostRecent(String("Tower"));
    EXPECT_EQ(LevelOrder(), "Tower.nubbo,");
    mApp->mSettings.SetString(String("LEVELORDER"), String("Castle.nubbo,Tower.nubbo"));
    // A match in other letters moves the entry to the front and keeps its stored spelling, so
    // "tower" leaves "Tower.nubbo".
    LevelOrderSetMostRecent(String("tower"));
    EXPECT_EQ(LevelOrder(), "Tower.nubbo,Castle.nubbo");
    // ".quorlet" isn't taken off as an extension: ".nubbo" is added behind it, which makes an
    // entry apart from "Tower.nubbo".
    LevelOrderSetMostRecent(String("Tower.quorlet"));
    EXPECT_EQ(LevelOrder(), "Tower.quorlet.nubbo,Tower.nubbo,Castle.nubbo");
    LevelOrderRemove(String("Nothing"));
    EXPECT_EQ(LevelOrder(), "Tower.quorlet.nubbo,Tower.nubbo,Castle.nubbo");
    LevelOrderRemove(String("TOWER.nubbo"));
    EXPECT_EQ(LevelOrder(), "Tower.quorlet.nubbo,Castle.nubbo");
    // Saved with the settings.
    StartApp();
    EXPECT_EQ(LevelOrder(), "Tower.quorlet.nubbo,Castle.nubbo");

    Write("sandbox://EXTRALEVELS64/Castle.quorlet", "x");
    Write("sandbox://EXTRALEVELS64/Attic.nubbo", "x");
    Write("sandbox://EXTRALEVELS64/notes.txt", "x");
    mApp->mSettings.SetString(String("LEVELORDER"), String("Tower.nubbo,Castle.nubbo"));
    Array<String> names;
    LevelOrderMyLevelFiles(names);
    // Castle comes first from the order although its entry says .nubbo and its file is a .quorlet.
    // Tower has no file and drops out, Attic follows as a level the order doesn't know, and
    // notes.txt is no level.
    ASSERT_EQ(names.mSize, 2);
    EXPECT_STREQ(names[0].c(), "Castle");
    EXPECT_STREQ(names[1].c(), "Attic");
    // Names already given stay first and are not added again.
    Array<String> given;
    given.Add(String("attic"));
    LevelOrderMyLevelFiles(given);
    ASSERT_EQ(given.mSize, 2);
    EXPECT_STREQ(given[0].c(), "attic");
    EXPECT_STREQ(given[1].c(), "Castle");
}

// Bit 0 is "kids" and bit 2 is "hard", so 5 gives both. Names exist for bits 0 to 13, which
// together are 0x3FFF; the higher bits tried here add nothing.
TEST(MineTagNames, NamesOfMasks) {
    const struct {
        unsigned long long mask;
        const char* names;
    } rows[] = {
        {0, ""},
        {5, "kids,hard"},
        {1ull << 13, "glitchy"},
        {1ull << 14, ""},
        {1ull << 63, ""},
        {0x3FFF, "kids,easy,hard,insane,tricky,silly,arcade,prank,unfair,evil,rpg,tiny,huge,glitchy"},
    };
    for (const auto& row : rows) EXPECT_EQ(BackendTagNames(row.mask), row.names) << row.mask;
}

// An import replaces the one level its question names, and nothing else:
// not a level whose name differs from it only in case, nor the other
// format's level beside it; a level that changed since the question is
// asked about again.
TEST_F(MineImport, AnImportTouchesOnlyTheLevelTheQuestionNamed) {
    struct Row {
        const char* what;
        Names there;
        const char* name;
        const char* asked;  // the file the question names
        Names after;
    };
    const Row rows[] = {
        {"two cases", Names{"Alpha.quorlet", "alpha.quorlet"}, "ALPHA", "Alpha.quorlet",
         Names{"ALPHA.quorlet", "alpha.quorlet"}},
        {"two formats", Names{"Shared.nubbo", "Shared.quorlet"}, "Shared", "Shared.quorlet",
         Names{"Shared.nubbo", "Shared.quorlet"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Clears the previous row's levels, which would otherwise show up in this row's list of
        // files.
        for (const std::string& file : LevelFiles())
            std::filesystem::remove(Real(("sandbox://EXTRALEVELS64/" + file).c_str()));
        for (const std::string& file : row.there)
            Write(("sandbox://EXTRALEVELS64/" + file).c_str(), CurrentLevel(file.substr(0, file.find('.')).c_str()));
        const std::string bytes = CurrentLevel("Imported", {"kids"});
        EXPECT_EQ(LevelImportAsk(row.name).file, row.asked);
        ASSERT_EQ(LevelImport(bytes, row.name), 0);
        EXPECT_EQ(LevelFiles(), row.after);
        // The others are as they were.
        for (const std::string& file : row.there) {
            // With two formats the list of files is the same before and after, so comparing the
            // contents is what shows that the .nubbo level was left alone.
            if (file == row.asked) continue;
            EXPECT_EQ(Read(("sandbox://EXTRALEVELS64/" + file).c_str()),
                      CurrentLevel(file.substr(0, file.find('.')).c_str()))
                << file;
        }
    }

    // Changed since the question: nothing is written, and it is asked again.
    const LevelImportAsked asked = LevelImportAsk("Shared");
    // The tag makes these bytes differ from those present at the question.
    Write("sandbox://EXTRALEVELS64/Shared.quorlet", CurrentLevel("Shared", {"evil"}));
    // Handing over the earlier answer is what makes the import compare. The calls above leave it
    // out and replace the level straight away.
    EXPECT_EQ(LevelImport(CurrentLevel("Imported"), "Shared", &asked), kLevelImportChanged);
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Shared.quorlet"), CurrentLevel("Shared", {"evil"}));
    // Nothing there when asked, and a level came: asked too.
    const LevelImportAsked none = LevelImportAsk("Newcomer");
    Write("sandbox://EXTRALEVELS64/Newcomer.quorlet", CurrentLevel("Newcomer"));
    EXPECT_EQ(LevelImport(CurrentLevel("Imported"), "Newcomer", &none), kLevelImportChanged);
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Newcomer.quorlet"), CurrentLevel("Newcomer"));
}

}  // namespace
