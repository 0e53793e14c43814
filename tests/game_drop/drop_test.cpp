// A file dropped on the window joins the player's levels: current-format
// levels byte for byte under their name, old-format ones through the
// temporary copy under their name plus ".nubbo", anything else not at all.
// Each test runs in a fresh per-user folder.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/app/kesp_console.h"
#include "engine/foundation/host.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "game/app/app_services.h"
#include "game/app/my_app.h"
#include "game/app/not_saved.h"
#include "game/levels/level_file.h"
#include "game/levels/level_import.h"
#include "game/levels/my_levels.h"
#include "game/levels/savegame.h"
#include "game/levels/world_format.h"
#include "game/ui/gc_popup.h"
#include "game/webmenu/webmenu_services.h"
#include "tests/support/scoped_env.h"

namespace fs = std::filesystem;

namespace {

// Hands files to the application as if they were dropped on its window, then checks the three
// places where the outcome shows: the levels folder, the banner to the player and the console
// lines. SetUp points the per-user folders at a temporary one and sends console output to
// KeepLine, which fills this list; Drop writes a file and passes on its path; TakeBanner reads the
// pop-up and kills it. The list is cleared in SetUp and again by tests that count lines after an
// earlier drop. The last tests call RewriteNubbo directly, the step that gives an old-format level
// a new name and number.
std::vector<std::string> gLines;
// A null text is kept as an empty line, since a std::string can't be built from null.
void KeepLine(const char* text) { gLines.push_back(text ? text : ""); }

// A file that can't be opened reads as "", the same as an empty one, so a caller that needs real
// bytes has to check for that.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream closes on return, so the file is complete before its path is handed to anything else.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The answer depends on the environment and the folder cache, so it is right only after SetUp has
// dealt with both.
std::string Real(const char* path) { return Host().FixPath(path); }

// The header chunk of an old-format level.
struct Header {
    int number = 0;
    String name;
    long long tags = 0;
    int a = 0;
    bool b = false;
    bool c = false;
    int d = 0;
};

// The fields are synced one after another, so their order and types here must match the chunk;
// swapping two would misread all that follows. On failure it returns false and leaves h as it was.
bool ReadHeader(const std::string& realPath, Header& h) {
    SaveGame save;
    // The version is set before loading, as the file is to be read as version 16.
    save.mVersion = 16;
    // The child count is looked at only when loading succeeded; a root without children has no
    // header chunk to start.
    if (!save.Loading(String(realPath.c_str())) || save.mRoot->mChildren.mCount < 1) return false;
    save.StartChunk();
    save.Sync(&h.number);
    save.Sync(&h.name);
    save.Sync(&h.tags);
    save.Sync(&h.a);
    save.Sync(&h.b);
    save.Sync(&h.c);
    save.Sync(&h.d);
    save.EndChunk();
    return true;
}

class DroppedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/ztp-drop-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root = folder;
        // The dot in my.drops is a trap for code that looks for the extension in the whole path: a
        // file "maze" in there has none, yet the last dot of its path is in the folder's name.
        for (const char* sub : {"/data", "/config", "/cache", "/tmp", "/my.drops"})
            ASSERT_TRUE(fs::create_directory(root + sub));
        env.Set("HOME", root.c_str());
        env.Set("XDG_DATA_HOME", (root + "/data").c_str());
        env.Set("XDG_CONFIG_HOME", (root + "/config").c_str());
        env.Set("XDG_CACHE_HOME", (root + "/cache").c_str());
        env.Set("TMPDIR", (root + "/tmp").c_str());
        OS_Core::SetAppName(gApp.mAppName.c());
        // Folders cached under an earlier environment would send this test's files elsewhere, so
        // the cache goes before the first path is resolved.
        OS_Core::ResetFolderCache();
        levels = Real("sandbox://EXTRALEVELS64/");
        // rfind from position 0 matches only a prefix. If the levels folder were not under the
        // temporary root, the test stops here, before it can write among a user's real levels.
        ASSERT_EQ(levels.rfind(root, 0), 0u) << levels;
        drops = root + "/my.drops/";
        gLines.clear();
        gConsoleSink = KeepLine;
    }
    // The cache is reset here too, so that later code doesn't go on using folders that are about
    // to be deleted.
    void TearDown() override {
        gConsoleSink = nullptr;
        OS_Core::ResetFolderCache();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The files of the player's levels, sorted.
    std::vector<std::string> Levels() const {
        std::vector<std::string> names;
        std::error_code error;
        // With an error_code a missing folder gives an empty list instead of an exception, so an
        // empty result does not prove that the folder exists.
        for (const auto& entry : fs::directory_iterator(levels, error)) names.push_back(entry.path().filename());
        // Directory order is unspecified; sorting lets the tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    // A current-format level made from the old-format fixture.
    static std::string CurrentLevel(const char* name) {
        LevelFileParts parts;
        std::string error;
        // EXPECT and not ASSERT, because a fatal assertion can be used only in a function that
        // returns void.
        EXPECT_TRUE(UpgradeNubboWorld(String(ZTP_LEVEL_FIXTURES "/full_v16.nubbo"), parts.world, &error)) << error;
        // The name is part of the bytes written, so levels made with different names differ even
        // though their world is the same.
        parts.name = name;
        parts.tags = {"easy"};
        return WriteLevelFile(parts);
    }

    std::string Drop(const std::string& fileName, const std::string& bytes) {
        const std::string path = drops + fileName;
        WriteAll(path, bytes);
        // The application gets the full path, as from a real drop; the path is also returned
        // because the log lines quote it.
        gApp.DroppedFile(String(path.c_str()));
        return path;
    }

    std::string root, levels, drops;
    ScopedEnv env;
};

// The banner that told the player, or "" when none was made since the test
// began; it goes with the test.
std::string TakeBanner() {
    std::string text;
    for (int i = 0; gApp.mChildren && i < gApp.mChildren->mCount; ++i)
        if (auto* banner = dynamic_cast<GCPopup*>(gApp.mChildren->At(i))) {
            // A killed banner can still be in the child list, so it is skipped; of several live
            // ones the last in the list wins. Title and text are joined, as in "ADDED: THE DROPPED
            // LEVEL MAZE WAS ADDED TO MY LEVELS."
            if (!banner->IsKilled()) text = std::string(banner->mTitle.c()) + ": " + banner->mText.c();
            // Killed once read, so the next call reports only what came after it.
            banner->Kill();
        }
    return text;
}

TEST_F(DroppedFiles, CurrentFormatLevelsLandByteForByteUnderTheirName) {
    const std::string castle = CurrentLevel("Castle");
    ASSERT_TRUE(IsLevelFile(castle.data(), static_cast<int>(castle.size())));
    // Only the last extension is cut off: the level is called castle.beta, and the dot inside its
    // name stays.
    Drop("castle.beta.quorlet", castle);
    // Each level added is told.
    EXPECT_EQ(TakeBanner(), "ADDED: THE DROPPED LEVEL CASTLE.BETA WAS ADDED TO MY LEVELS.");
    // Without an extension the file is still taken as a level and gets .quorlet: its content
    // decides, not its name.
    Drop("maze", CurrentLevel("Maze"));
    EXPECT_EQ(TakeBanner(), "ADDED: THE DROPPED LEVEL MAZE WAS ADDED TO MY LEVELS.");
    EXPECT_EQ(Levels(), (std::vector<std::string>{"castle.beta.quorlet", "maze.quorlet"}));
    EXPECT_EQ(ReadAll(levels + "castle.beta.quorlet"), castle);
    // A successful drop is told by banner alone; the log stays empty.
    EXPECT_TRUE(gLines.empty());
}

TEST_F(DroppedFiles, TheServiceTableHandsDropsToTheApplication) {
    const std::string bytes = CurrentLevel("Tower");
    WriteAll(drops + "tower.quorlet", bytes);
    // AppLink reaches the application through the installed table, so this checks the table's
    // entry and not just gApp's method.
    ScopedGameServices installed(&gAppServices);
    AppLink::DroppedFile(String((drops + "tower.quorlet").c_str()));
    EXPECT_EQ(ReadAll(levels + "tower.quorlet"), bytes);
}

TEST_F(DroppedFiles, OldFormatLevelsArriveThroughTheTemporaryCopy) {
    // A source whose header number is not -1 yet.
    const std::string source = drops + "source.nubbo";
    // The empty name keeps the fixture's own, and 7 is written as the number so that the change to
    // -1 on arrival can be seen.
    ASSERT_TRUE(RewriteNubbo(String(ZTP_LEVEL_FIXTURES "/full_v16.nubbo"), String(source.c_str()), String(""), 7));
    Header before;
    ASSERT_TRUE(ReadHeader(source, before));
    ASSERT_EQ(before.number, 7);
    const std::string bytes = ReadAll(source);

    Drop("Old Maze.v2.nubbo", bytes);
    EXPECT_EQ(TakeBanner(), "ADDED: THE DROPPED LEVEL OLD MAZE.V2 WAS ADDED TO MY LEVELS.");
    EXPECT_EQ(Levels(), (std::vector<std::string>{"Old Maze.v2.nubbo"}));
    // The temporary copy holds the source unchanged, still with number 7; only the file in the
    // levels folder has the new header.
    EXPECT_EQ(ReadAll(Real("temp://convert.nubbo")), bytes);
    Header after;
    ASSERT_TRUE(ReadHeader(levels + "Old Maze.v2.nubbo", after));
    EXPECT_EQ(after.number, -1);
    EXPECT_STREQ(after.name.c(), before.name.c());
    EXPECT_EQ(after.tags, before.tags);
    // Only the header changed: the content hash leaves it out.
    EXPECT_EQ(HashLevelContent(String((levels + "Old Maze.v2.nubbo").c_str())),
              HashLevelContent(String(source.c_str())));
    EXPECT_TRUE(gLines.empty());
}

// Each is told to the player and in the log, every time it is dropped.
TEST_F(DroppedFiles, FilesThatAreNoLevelAddNothing) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* banner;
    };
    const Case cases[] = {
        {"picture.png", ReadAll(ZTP_PICTURES "/rgb3x2.png"),
         "NOT ADDED: THE DROPPED FILE PICTURE.PNG WAS NOT ADDED TO YOUR LEVELS: IT IS NO LEVEL FILE THE GAME CAN "
         "READ."},
        // A built-in level is version 1: not an old-format player level.
        {"NOVICELEVEL.nubbo", ReadAll(ZTP_BUILT_LEVELS "/NOVICELEVEL.nubbo"),
         "NOT ADDED: THE DROPPED FILE NOVICELEVEL.NUBBO WAS NOT ADDED TO YOUR LEVELS: IT IS NO LEVEL FILE THE GAME CAN "
         "READ."},
        {"empty.quorlet", "",
         "NOT ADDED: THE DROPPED FILE EMPTY.QUORLET WAS NOT ADDED TO YOUR LEVELS: IT IS NO LEVEL FILE THE GAME CAN "
         "READ."},
        {"magic.quorlet", "QVXL",
         "NOT ADDED: THE DROPPED FILE MAGIC.QUORLET WAS NOT ADDED TO YOUR LEVELS: IT IS NO LEVEL FILE THE GAME CAN "
         "READ."},
    };
    for (const Case& c : cases) {
        // A fixture that is missing would read as "" and be refused for the wrong reason, so only
        // the case meant to be empty may be.
        if (std::string(c.name) != "empty.quorlet") {
            ASSERT_FALSE(c.bytes.empty()) << c.name;
        }
        gLines.clear();
        const std::string path = Drop(c.name, c.bytes);
        // This holds both for an empty folder and for none at all; the check after the loop tells
        // them apart.
        EXPECT_TRUE(Levels().empty()) << c.name;
        EXPECT_EQ(TakeBanner(), c.banner);
        ASSERT_EQ(gLines.size(), 1u) << c.name;
        EXPECT_EQ(gLines[0], "Dropped file ignored: it is no level file the game can read (" + path + ")");
    }
    // The folders are made all the same.
    EXPECT_TRUE(fs::is_directory(levels));
    EXPECT_TRUE(fs::is_directory(Real("temp://")));
}

TEST_F(DroppedFiles, UnreadableAndOversizedFilesAddNothingWithOneLine) {
    // Current-format magic in front, so only the size keeps it out.
    const std::string big = drops + "big.quorlet";
    WriteAll(big, CurrentLevel("Big"));
    // 16u << 20 is 16,777,216 bytes, so the file is one byte over the bound; resize_file fills the
    // added part with zeros.
    fs::resize_file(big, (16u << 20) + 1);
    struct Case {
        std::string path;
        const char* why;
        const char* told;
    };
    const Case cases[] = {
        {big, "it is larger than 16 MiB",
         "THE DROPPED FILE BIG.QUORLET WAS NOT ADDED TO YOUR LEVELS: IT IS LARGER THAN 16 MIB."},
        {drops + "missing.quorlet", "it can't be read",
         "THE DROPPED FILE MISSING.QUORLET WAS NOT ADDED TO YOUR LEVELS: IT CAN'T BE READ."},
        {root + "/my.drops", "it can't be read",
         "THE DROPPED FILE MY.DROPS WAS NOT ADDED TO YOUR LEVELS: IT CAN'T BE READ."},
        {"", "it can't be read", "THE DROPPED FILE WAS NOT ADDED TO YOUR LEVELS: IT CAN'T BE READ."},
    };
    for (const Case& c : cases) {
        gLines.clear();
        // Called directly and not through Drop, which would create the very file that is meant to
        // be missing.
        gApp.DroppedFile(String(c.path.c_str()));
        ASSERT_EQ(gLines.size(), 1u) << c.path;
        EXPECT_EQ(gLines[0], "Dropped file ignored: " + std::string(c.why) + " (" + c.path + ")");
        EXPECT_EQ(TakeBanner(), std::string("NOT ADDED: ") + c.told);
    }
    // These files are refused before any folder is made, unlike the readable files of the test
    // above, which leave the folders behind.
    EXPECT_FALSE(fs::exists(levels));
    EXPECT_FALSE(fs::exists(Real("temp://convert.nubbo")));
}

// A level that could not be written is told to the player and in the log,
// and adds nothing.
TEST_F(DroppedFiles, ALevelThatCannotBeWrittenIsTold) {
    // A failed save is told once until a write succeeds, so a failure remembered from elsewhere
    // would silence the first banner here.
    ResetNotSaved();
    // A file where the levels' folder goes.
    fs::create_directories(Real("sandbox://"));
    // A plain file with the folder's name keeps the folder from being made, so the level has
    // nowhere to go.
    WriteAll(Real("sandbox://EXTRALEVELS64"), "in the way");
    Drop("castle.quorlet", CurrentLevel("Castle"));
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0], "!Saving: The dropped level castle couldn't be saved to " + levels +
                             "castle.quorlet: its folder is missing");
    EXPECT_EQ(TakeBanner(), "NOT SAVED: THE DROPPED LEVEL CASTLE COULDN'T BE SAVED: ITS FOLDER IS MISSING.");
    // What stood in the way must not be overwritten or removed to make room.
    EXPECT_EQ(ReadAll(Real("sandbox://EXTRALEVELS64")), "in the way");
    // Told again only once a write for it succeeded.
    Drop("castle.quorlet", CurrentLevel("Castle"));
    // The second failure of the same level makes no new banner.
    EXPECT_EQ(TakeBanner(), "");
    TakeBanner();
}

// A drop whose temporary copy can't be written (here: larger than the
// process may write) is told, and an older drop's copy is never taken in
// its place.
TEST_F(DroppedFiles, AnOlderDropsCopyIsNeverAddedInsteadOfANewOne) {
    ResetNotSaved();
    Drop("Old Maze.nubbo", ReadAll(ZTP_LEVEL_FIXTURES "/full_v16.nubbo"));
    ASSERT_EQ(Levels(), (std::vector<std::string>{"Old Maze.nubbo"}));
    ASSERT_TRUE(fs::exists(Real("temp://convert.nubbo")));
    // 64 KiB against a limit of 16 KiB, so the copy can't be written whole. The bytes are no level
    // either, but the copy fails first, so the message is about saving and not about an unreadable
    // file.
    const std::string big(64 * 1024, 'x');
    const std::string path = drops + "big drop.nubbo";
    // Written before the limit is lowered, because the limit holds for this process's own writes
    // as well.
    WriteAll(path, big);
    struct rlimit before = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default SIGXFSZ ends the process; ignored, the write fails with an error the application
    // can report.
    void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit goes down. The hard limit stays, as an unprivileged process could not
    // raise it again afterwards.
    const struct rlimit small = {16 * 1024, before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    gLines.clear();
    gApp.DroppedFile(String(path.c_str()));
    // Limit and handler are put back before the checks, since a failing ASSERT leaves the test at
    // once and later tests would run under the small limit.
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, handler);
    // No "big drop.nubbo" here: the older copy was not added under the new name.
    EXPECT_EQ(Levels(), (std::vector<std::string>{"Old Maze.nubbo"}));
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0], "!Saving: The dropped level big drop couldn't be saved to " + Real("temp://convert.nubbo") +
                             ": file too large");
    EXPECT_EQ(TakeBanner(), "NOT SAVED: THE DROPPED LEVEL BIG DROP COULDN'T BE SAVED: FILE TOO LARGE.");
}

TEST_F(DroppedFiles, ALevelOfExactlyTheBoundIsTaken) {
    const std::string path = drops + "huge.quorlet";
    WriteAll(path, CurrentLevel("Huge"));
    // Exactly 16,777,216 bytes, the largest size taken; one byte more is refused in the test
    // above.
    fs::resize_file(path, 16u << 20);
    gApp.DroppedFile(String(path.c_str()));
    EXPECT_EQ(Levels(), (std::vector<std::string>{"huge.quorlet"}));
    // The zeros added at the end are kept: the file is stored as it came, not cut to the level
    // inside it.
    EXPECT_EQ(fs::file_size(levels + "huge.quorlet"), 16u << 20);
    EXPECT_TRUE(gLines.empty());
}

// A drop over a level of the player's replaces nothing unasked: it waits for
// the menus' import question, which names that level; without menus it is
// not added, and the player is told.
TEST_F(DroppedFiles, ADropOverALevelIsAskedAbout) {
    // The list of levels waiting for the question is global, so it is emptied before use and again
    // after it.
    gOpenedLevels.clear();
    const std::string castle = CurrentLevel("Castle");
    Drop("castle.beta.quorlet", castle);
    const std::string other = CurrentLevel("Other castle");
    ASSERT_NE(other, castle);
    // Another extension but the same name once it is cut off: castle.beta.txt also becomes
    // castle.beta and so meets the level already there.
    Drop("castle.beta.txt", other);
    EXPECT_EQ(ReadAll(levels + "castle.beta.quorlet"), castle);
    EXPECT_EQ(Levels(), (std::vector<std::string>{"castle.beta.quorlet"}));
    ASSERT_EQ(gOpenedLevels.size(), 1u);
    // The waiting entry carries the level's name and the dropped bytes, so the import below needs
    // nothing from the dropped file itself.
    EXPECT_EQ(gOpenedLevels.front().name, "castle.beta");
    EXPECT_EQ(gOpenedLevels.front().bytes, other);
    // Asked, and taken: that level, and only it, is replaced.
    const LevelImportAsked asked = LevelImportAsk("castle.beta");
    EXPECT_EQ(asked.file, "castle.beta.quorlet");
    // Passing what was asked about is the consent to replace: the import may overwrite
    // castle.beta.quorlet, and the folder still holds one file afterwards.
    EXPECT_EQ(LevelImport(gOpenedLevels.front().bytes, "castle.beta", &asked), kLevelImportOk);
    EXPECT_EQ(Levels(), (std::vector<std::string>{"castle.beta.quorlet"}));
    EXPECT_NE(ReadAll(levels + "castle.beta.quorlet"), castle);
    gOpenedLevels.clear();

    // No menus to ask: not added, and told.
    env.Set("ZTP_HIDDEN", "1");
    gLines.clear();
    // The replaced level is the one in place now, so the comparison is with its bytes and not with
    // the first castle.
    const std::string before = ReadAll(levels + "castle.beta.quorlet");
    Drop("castle.beta.quorlet", castle);
    EXPECT_EQ(ReadAll(levels + "castle.beta.quorlet"), before);
    EXPECT_TRUE(gOpenedLevels.empty());
    EXPECT_EQ(gLines, std::vector<std::string>{"Dropped file ignored: a level of that name is there already (" + drops +
                                               "castle.beta.quorlet)"});
    EXPECT_EQ(TakeBanner(),
              "NOT ADDED: THE DROPPED FILE CASTLE.BETA.QUORLET WAS NOT ADDED TO YOUR LEVELS: A LEVEL OF "
              "THAT NAME IS THERE ALREADY.");
}

// ---- RewriteNubbo ----------------------------------------------------------

class RewriteNubboTest : public DroppedFiles {};

TEST_F(RewriteNubboTest, TheHeaderTakesTheNewNameAndNumberAndTheRestStays) {
    const String from(ZTP_LEVEL_FIXTURES "/full_v16.nubbo");
    Header original;
    ASSERT_TRUE(ReadHeader(ZTP_LEVEL_FIXTURES "/full_v16.nubbo", original));
    const std::string to = drops + "renamed.nubbo";
    ASSERT_TRUE(RewriteNubbo(from, String(to.c_str()), String("Renamed"), 12));
    Header h;
    ASSERT_TRUE(ReadHeader(to, h));
    EXPECT_EQ(h.number, 12);
    EXPECT_STREQ(h.name.c(), "Renamed");
    EXPECT_EQ(h.tags, original.tags);
    EXPECT_EQ(h.a, original.a);
    EXPECT_EQ(h.b, original.b);
    EXPECT_EQ(h.c, original.c);
    EXPECT_EQ(h.d, original.d);
    // The hash leaves the header out, so a new name and number must not change it.
    EXPECT_EQ(HashLevelContent(String(to.c_str())), HashLevelContent(from));
    std::string a, b, error;
    ASSERT_TRUE(UpgradeNubboWorld(from, a, &error)) << error;
    ASSERT_TRUE(UpgradeNubboWorld(String(to.c_str()), b, &error)) << error;
    // A second check that doesn't rest on the hash: both files upgrade to the same world, byte for
    // byte.
    EXPECT_EQ(a, b);

    // -2 keeps the number, an empty name keeps the name: the same bytes.
    const std::string again = drops + "again.nubbo";
    // The source is the renamed file, so the name "Renamed" and number 12 have to survive a
    // rewrite that asks for no change.
    ASSERT_TRUE(RewriteNubbo(String(to.c_str()), String(again.c_str()), String(""), -2));
    EXPECT_EQ(ReadAll(again), ReadAll(to));
}

TEST_F(RewriteNubboTest, SourcesThatAreNoOldPlayerLevelWriteNothing) {
    // A version-16 file whose root has no header chunk.
    const std::string headless = drops + "headless.nubbo";
    {
        SaveGame save;
        save.mVersion = 16;
        save.Saving(String(headless.c_str()));
        // The file is saved without a single chunk having been started, so its root has no
        // children.
        save.Commit();
    }
    ASSERT_TRUE(fs::exists(headless));
    WriteAll(drops + "text.nubbo", "just some text");
    const std::string sources[] = {
        headless,
        drops + "missing.nubbo",
        drops + "text.nubbo",
        ZTP_BUILT_LEVELS "/NOVICELEVEL.nubbo",
    };
    // All sources share one target. It doesn't exist at the start and no source may create it, so
    // each is tried against a missing file.
    const std::string to = drops + "out.nubbo";
    for (const std::string& from : sources) {
        EXPECT_FALSE(RewriteNubbo(String(from.c_str()), String(to.c_str()), String("X"), -1)) << from;
        // Returning false is not enough: a refused source must not leave an empty or half-written
        // target behind.
        EXPECT_FALSE(fs::exists(to)) << from;
    }
}

}  // namespace
