// The player's level files: names, paths, creation, upgrade, renames and
// fingerprints, in a fresh per-user folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/levels/level_file.h"
#include "game/levels/my_levels.h"
#include "game/levels/publishing.h"
#include "tests/support/mine_sandbox.h"

namespace {

using mine_sandbox::MineSandbox;
using Names = std::vector<std::string>;

// Copying into std::string makes the expectations compare the letters themselves and print both
// texts when they differ.
std::string Str(const String& s) { return s.c(); }

// gtest builds a new fixture object for each TEST_F, so the cases below set up every file they
// need and can run in any order. The MineNames cases use plain TEST because they touch no files.
class MineFiles : public MineSandbox {};

// One format ending is taken off, whatever its case, and only the last one: "a.quorlet.nubbo"
// gives "a.quorlet". An empty answer means the file is not a level, which covers a foreign ending,
// no ending, and an ending with nothing before it.
TEST(MineNames, LevelNamesOfFileNames) {
    const struct {
        const char* file;
        const char* name;
    } rows[] = {
        {"Maze.QUORLET", "Maze"},
        {"Maze.nubbo", "Maze"},
        {"Maze.NuBbO", "Maze"},
        {"a.quorlet.nubbo", "a.quorlet"},
        {"a.nubbo.quorlet", "a.nubbo"},
        {"Maze.txt", ""},
        {".nubbo", ""},
        {".quorlet", ""},
        {"Maze", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(Str(MyLevelName(String(row.file))), row.name) << row.file;
}

// The order matters as much as the names: a tag's place in this list is its bit in the stored tag
// number, so "easy" at index 1 is 2 and "huge" at index 12 is 4096. Moving or inserting a name
// would change what existing old-format levels say.
TEST(MineNames, TagTableAndItsNames) {
    EXPECT_EQ(TagListNames(), (Names{"kids", "easy", "hard", "insane", "tricky", "silly", "arcade", "prank", "unfair",
                                     "evil", "rpg", "tiny", "huge", "glitchy"}));
}

// The second argument is the level's present name, empty for a new level. It lets a level change
// only the case of its own name: "Maze" is taken while maze.nubbo exists, but is accepted when the
// old name is "maze". A dot inside a name, a percent sign and square brackets pass; a leading dot
// does not.
TEST_F(MineFiles, NewNamesAreCheckedAgainstTheRulesAndTheLevelsThere) {
    Write("sandbox://EXTRALEVELS64/maze.nubbo", "x");
    const std::string chars = "A LEVEL'S NAME CAN'T HAVE ANY OF THESE IN IT: / \\ ? % * : | \" < > . [ ]";
    const struct {
        const char* name;
        const char* old;
        std::string answer;
    } rows[] = {
        {"a.b", "", ""},        {"50% [x]", "", ""},  {"", "", "PLEASE ENTER A NAME FOR YOUR LEVEL!"},
        {".hidden", "", chars}, {"c:d", "", chars},   {"a/b", "", chars},
        {"a\\b", "", chars},    {"why?", "", chars},  {"Maze", "", "MY LEVELS ALREADY HAS A LEVEL NAMED MAZE."},
        {"Maze", "maze", ""},   {"MAZE", "Maze", ""}, {"Maze", "Tower", "MY LEVELS ALREADY HAS A LEVEL NAMED MAZE."},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Str(CheckNewLevelName(String(row.name), String(row.old))), row.answer) << row.name << "/" << row.old;
}

TEST_F(MineFiles, PathsFindFilesIgnoringCaseAndNameNewOnesInTheNamesLetters) {
    // With no such file yet, the answer is a ".nubbo" path in the letters asked for. The functions
    // join folder and file with a backslash, so these strings differ from the forward-slash paths
    // used for writing.
    EXPECT_EQ(Str(MyLevelFile(String("a"))), "sandbox://EXTRALEVELS64\\a.nubbo");
    Write("sandbox://EXTRALEVELS64/A.quorlet", "x");
    // An existing file decides both the format and the case, so asking for "a" now answers
    // "A.quorlet".
    EXPECT_EQ(Str(MyLevelFile(String("a"))), "sandbox://EXTRALEVELS64\\A.quorlet");
    Write("sandbox://EXTRALEVELS64/a.nubbo", "x");
    Write("sandbox://EXTRALEVELS64/b.nubbo", "x");
    EXPECT_EQ(Str(MyLevelFile(String("B"))), "sandbox://EXTRALEVELS64\\b.nubbo");
    // Of two files that differ only in case, the one in the name's letters,
    // else the first in sorted order.
    Write("sandbox://PUBLISHING64/maze.undo", "1");
    Write("sandbox://PUBLISHING64/Maze.undo", "2");
    // "MAZE" matches neither file exactly, so sorted order decides, and capitals sort before small
    // letters: "Maze.undo" comes before "maze.undo".
    EXPECT_EQ(Str(UndoHistoryFile(String("MAZE"))), "sandbox://PUBLISHING64\\Maze.undo");
    EXPECT_EQ(Str(UndoHistoryFile(String("maze"))), "sandbox://PUBLISHING64\\maze.undo");
    EXPECT_EQ(Str(ValidationRecordingFile(String("Maze"))), "sandbox://PUBLISHING64\\Maze.qvxrec");
    Write("sandbox://MLTEST-maze.sav", "s");
    EXPECT_EQ(Str(TestSaveFile(String("Maze"))), "sandbox://MLTEST-maze.sav");
}

TEST_F(MineFiles, CreateMakesOneCurrentFormatFileNamedInside) {
    // The checks that follow read the created file, so a failed creation ends the case here.
    ASSERT_TRUE(CreateMyLevel(String("Castle")));
    EXPECT_EQ(LevelFiles(), Names{"Castle.quorlet"});
    LevelFileParts parts;
    ASSERT_TRUE(ReadLevelFile(Read("sandbox://EXTRALEVELS64/Castle.quorlet"), parts));
    EXPECT_EQ(parts.name, "Castle");
    EXPECT_TRUE(parts.hasExtra);
    EXPECT_TRUE(parts.extra.empty());
    EXPECT_FALSE(parts.hasSession);
    // Without the template nothing is made.
    OS_Core::LocationAlias("data://", (mRoot + "/nowhere/").c_str());
    EXPECT_FALSE(CreateMyLevel(String("Tower")));
    EXPECT_EQ(LevelFiles(), Names{"Castle.quorlet"});
}

TEST_F(MineFiles, UpgradeWritesTheTagsAndDropsOnlyTheOldFormatsCompanions) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    // The stored name differs from the file name on purpose: the upgraded level must be called
    // "Maze", after its file. Bits 1 and 12 are the tags "easy" and "huge".
    OldLevel("sandbox://EXTRALEVELS64/Maze.nubbo", "Stored", -1, (1ll << 1) | (1ll << 12));
    for (const char* path : {"sandbox://PUBLISHING64/Maze.undo", "sandbox://PUBLISHING64/Maze.qvxrec",
                             "sandbox://PUBLISHING64/Maze.txt", "sandbox://MLTEST-Maze.sav"})
        Write(path, "bytes\n");
    // An empty answer means success; a refusal comes back as the text of its reason.
    EXPECT_EQ(Str(UpgradeMyLevel(String("Maze"))), "");
    EXPECT_EQ(LevelFiles(), Names{"Maze.quorlet"});
    LevelFileParts parts;
    ASSERT_TRUE(ReadLevelFile(Read("sandbox://EXTRALEVELS64/Maze.quorlet"), parts));
    EXPECT_EQ(parts.name, "Maze");
    EXPECT_EQ(parts.tags, (Names{"easy", "huge"}));
    EXPECT_TRUE(parts.hasExtra);
    EXPECT_TRUE(parts.extra.empty());
    EXPECT_FALSE(parts.hasSession);
    // The undo history and the test save go with the old format, while the recording and the text
    // record stay.
    EXPECT_EQ(CompanionFiles(), (Names{"Maze.qvxrec", "Maze.txt"}));
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://MLTEST-Maze.sav")));
}

TEST_F(MineFiles, UpgradeRefusals) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    EXPECT_EQ(Str(UpgradeMyLevel(String("Nothing"))), "NO SUCH LEVEL.");
    OldLevel("sandbox://EXTRALEVELS64/Both.nubbo", "Both", -1, 0);
    Write("sandbox://EXTRALEVELS64/Both.quorlet", CurrentLevel("Both"));
    // The current-format file alone settles this, even though an old-format one of the same name
    // stands beside it.
    EXPECT_EQ(Str(UpgradeMyLevel(String("Both"))), "THIS LEVEL HAS THE NEW PHYSICS ALREADY.");
    // A version-16 file whose World can't be loaded: only its header is there.
    {
        SaveGame save;
        save.mVersion = 16;
        save.Saving(String("sandbox://EXTRALEVELS64/Bad.nubbo"));
        NubboHeader header;
        header.name = String("Bad");
        save.StartChunk();
        header.Sync(save);
        save.EndChunk();
        save.Commit();
    }
    const std::string before = Read("sandbox://EXTRALEVELS64/Bad.nubbo");
    EXPECT_EQ(Str(UpgradeMyLevel(String("Bad"))), "THE LEVEL CAN'T USE THE NEW PHYSICS: THE LEVEL CAN'T BE READ.");
    // A refused upgrade leaves the old file byte for byte as it was, and the listing below shows
    // that no half-made Bad.quorlet remains.
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Bad.nubbo"), before);
    EXPECT_EQ(LevelFiles(), (Names{"Bad.nubbo", "Both.nubbo", "Both.quorlet"}));
}

TEST_F(MineFiles, WritesReplaceTheOtherFormatOnlyOnceWritten) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    Write("sandbox://EXTRALEVELS64/Maze.quorlet", CurrentLevel("Maze"));
    // The old-format bytes are made in the other folder so that this helper file never shows up in
    // LevelFiles().
    OldLevel("sandbox://PUBLISHING64/old.nubbo", "Maze", -1, 0);
    const std::string old = Read("sandbox://PUBLISHING64/old.nubbo");
    // The ".nubbo" target can't be written (a folder stands there): the
    // current file stays.
    std::filesystem::create_directories(Real("sandbox://EXTRALEVELS64/Maze.nubbo") + "/x");
    // The call gets only a name and bytes, and the bytes choose the format: old-format content
    // goes to Maze.nubbo. The current file may be removed only after that write succeeds, or a
    // failure would leave no level at all.
    WriteMyLevelFile(String("Maze"), old);
    // Maze.nubbo in this list is the blocking folder, not a level.
    EXPECT_EQ(LevelFiles(), (Names{"Maze.nubbo", "Maze.quorlet"}));
    EXPECT_TRUE(Said("Couldn't write sandbox://EXTRALEVELS64\\Maze.nubbo"));
    std::filesystem::remove_all(Real("sandbox://EXTRALEVELS64/Maze.nubbo"));
    WriteMyLevelFile(String("Maze"), old);
    EXPECT_EQ(LevelFiles(), Names{"Maze.nubbo"});
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Maze.nubbo"), old);
}

TEST_F(MineFiles, RenamingACurrentLevelKeepsItsContent) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    Write("sandbox://EXTRALEVELS64/Maze.quorlet", CurrentLevel("Maze", {"hard", "tiny"}));
    // The hash is taken before the rename because this path is gone afterwards. It must come out
    // the same although both the file name and the name stored inside change, so the name can't be
    // part of what is hashed.
    const int hash = HashLevelContent(String("sandbox://EXTRALEVELS64/Maze.quorlet"));
    Write("sandbox://PUBLISHING64/Maze.txt", "testedworld=5\ntestedwin=9\ntesteddied=0\n");
    Write("sandbox://PUBLISHING64/Maze.qvxrec", "recording");
    Write("sandbox://PUBLISHING64/Maze.undo", "");
    Write("sandbox://MLTEST-Maze.sav", "save");
    RenameMyLevelFile(String("Maze"), String("Tower"));
    EXPECT_EQ(LevelFiles(), Names{"Tower.quorlet"});
    LevelFileParts parts;
    ASSERT_TRUE(ReadLevelFile(Read("sandbox://EXTRALEVELS64/Tower.quorlet"), parts));
    EXPECT_EQ(parts.name, "Tower");
    EXPECT_EQ(parts.tags, (Names{"hard", "tiny"}));
    EXPECT_EQ(HashLevelContent(String("sandbox://EXTRALEVELS64/Tower.quorlet")), hash);
    // The record moves in the writer's form; an empty undo history goes
    // without a copy; the test save is deleted, not moved.
    EXPECT_EQ(CompanionFiles(), (Names{"Tower.qvxrec", "Tower.txt"}));
    EXPECT_EQ(Read("sandbox://PUBLISHING64/Tower.txt"), "testedworld=5\ntestedwin=9\ntesteddied=0\n");
    EXPECT_EQ(Read("sandbox://PUBLISHING64/Tower.qvxrec"), "recording");
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://MLTEST-Maze.sav")));
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://MLTEST-Tower.sav")));
    // The order list names the level with ".nubbo" even though its file is Tower.quorlet.
    EXPECT_EQ(LevelOrder(), "Tower.nubbo,");
}

TEST_F(MineFiles, RenamingAnOldLevelKeepsItsHeaderValues) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    OldLevel("sandbox://EXTRALEVELS64/Maze.nubbo", "Maze", 42, 5);
    const NubboHeader before = HeaderOf("sandbox://EXTRALEVELS64/Maze.nubbo");
    const int hash = HashLevelContent(String("sandbox://EXTRALEVELS64/Maze.nubbo"));
    // An old-format rename rewrites the name in the header and must carry over every other value,
    // including the number 42 and the tag bits 5, which are "kids" and "hard".
    RenameMyLevelFile(String("Maze"), String("Old Tower"));
    EXPECT_EQ(LevelFiles(), Names{"Old Tower.nubbo"});
    const NubboHeader after = HeaderOf("sandbox://EXTRALEVELS64/Old Tower.nubbo");
    EXPECT_EQ(Str(after.name), "Old Tower");
    EXPECT_EQ(after.number, 42);
    EXPECT_EQ(after.tags, 5);
    EXPECT_EQ(after.a, before.a);
    EXPECT_EQ(after.b, before.b);
    EXPECT_EQ(after.c, before.c);
    EXPECT_EQ(after.d, before.d);
    EXPECT_EQ(HashLevelContent(String("sandbox://EXTRALEVELS64/Old Tower.nubbo")), hash);
}

TEST_F(MineFiles, ARenameThatCantBeWrittenLosesNothing) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    const std::string maze = CurrentLevel("Maze");
    Write("sandbox://EXTRALEVELS64/Maze.quorlet", maze);
    Write("sandbox://PUBLISHING64/Maze.txt", "testedworld=5\ntestedwin=9\ntesteddied=0\n");
    // A folder with something in it can't be replaced by a file, so both the level's target and
    // its record's target are blocked. Each source may be deleted only once its copy is written.
    std::filesystem::create_directories(Real("sandbox://EXTRALEVELS64/Tower.quorlet") + "/x");
    std::filesystem::create_directories(Real("sandbox://PUBLISHING64/Tower.txt") + "/x");
    RenameMyLevelFile(String("Maze"), String("Tower"));
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Maze.quorlet"), maze);
    EXPECT_EQ(Read("sandbox://PUBLISHING64/Maze.txt"), "testedworld=5\ntestedwin=9\ntesteddied=0\n");
}

// A level that came under the new name (a sync client's, after the name
// was checked) is never written over: the rename fails, both stay; of each
// format.
TEST_F(MineFiles, ARenameNeverWritesOverALevelAtTheNewName) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    const std::string theirs = CurrentLevel("Tower", {"evil"});
    Write("sandbox://EXTRALEVELS64/Tower.quorlet", theirs);
    // These bytes are no readable level, so the refusal has to rest on the file being there, not
    // on its content.
    Write("sandbox://EXTRALEVELS64/Tower.nubbo", "theirs too");
    const std::string maze = CurrentLevel("Maze");
    Write("sandbox://EXTRALEVELS64/Maze.quorlet", maze);
    OldLevel("sandbox://EXTRALEVELS64/Old.nubbo", "Old", -1, 0);
    const std::string old = Read("sandbox://EXTRALEVELS64/Old.nubbo");
    // Each rename meets a file of its own format: Maze runs into Tower.quorlet, Old into
    // Tower.nubbo.
    EXPECT_FALSE(RenameMyLevelFile(String("Maze"), String("Tower")));
    EXPECT_FALSE(RenameMyLevelFile(String("Old"), String("Tower")));
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Tower.quorlet"), theirs);
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Tower.nubbo"), "theirs too");
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Maze.quorlet"), maze);
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Old.nubbo"), old);
}

TEST_F(MineFiles, FingerprintsReadNameTagsAndHash) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    Write("sandbox://EXTRALEVELS64/Kids.quorlet", CurrentLevel("Stored", {"Kids", "easy", "nope"}));
    LevelFingerprint f = MyLevelFingerprint(String("kids"));
    EXPECT_EQ(Str(f.name), "Stored");
    // Only "easy" counts, giving 2. Tag names match by exact case, so "Kids" does not add the 1 of
    // "kids", and the unknown "nope" is skipped.
    EXPECT_EQ(f.tags, 2);
    EXPECT_EQ(f.contentHash, HashLevelContent(String("sandbox://EXTRALEVELS64/Kids.quorlet")));
    EXPECT_NE(f.contentHash, 0);

    // Written again by the game, the level is read again.
    WriteMyLevelFile(String("KIDS"), CurrentLevel("Stored", {"Kids", "hard"}));
    // "hard" is index 2, so 4. A fingerprint remembered from the first read would still say 2.
    EXPECT_EQ(MyLevelFingerprint(String("Kids")).tags, 4);

    OldLevel("sandbox://EXTRALEVELS64/Top.nubbo", "Top", -1, static_cast<long long>((1ull << 63) | 9));
    f = MyLevelFingerprint(String("Top"));
    EXPECT_EQ(Str(f.name), "Top");
    // Bit 63 is left out of the fingerprint; 9 is bits 0 and 3.
    EXPECT_EQ(f.tags, 9);

    Write("sandbox://EXTRALEVELS64/Tiny.quorlet", "QVXL");
    // The hex escape ends after 07 because "g" is no hex digit; a following letter from a to f
    // would be read as part of it.
    Write("sandbox://EXTRALEVELS64/Broken.quorlet", "QVXL\x07garbage");
    for (const char* name : {"Tiny", "Broken", "Missing"}) {
        f = MyLevelFingerprint(String(name));
        // A hash of 0 stands for no readable level, the same for a cut-off file, a garbled one and
        // a missing one, which is why a good level's hash is checked to be other than 0 above.
        EXPECT_EQ(f.contentHash, 0) << name;
        EXPECT_EQ(Str(f.name), "") << name;
        EXPECT_EQ(f.tags, 0) << name;
    }
}

TEST_F(MineFiles, UndoHistoriesAreKeptWhole) {
    // The explicit length 3 keeps the zero byte and the "b"; built from the literal alone, the
    // string would end after "a".
    KeepUndoHistory(String("Maze"), std::string("a\0b", 3));
    EXPECT_EQ(Read("sandbox://PUBLISHING64/Maze.undo"), std::string("a\0b", 3));
    // The other case finds the existing Maze.undo and replaces its content, so one level never
    // gets two histories.
    KeepUndoHistory(String("maze"), "c");
    EXPECT_EQ(CompanionFiles(), Names{"Maze.undo"});
    EXPECT_EQ(Read("sandbox://PUBLISHING64/Maze.undo"), "c");
    // Names that would leave the folder write nothing.
    KeepUndoHistory(String("../escape"), "x");
    // From the publishing folder, "../escape" would lead one level up, to this path.
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://escape.undo")));
}

}  // namespace
