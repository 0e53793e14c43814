// The staged save, portable mode and the path helpers.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/app_host.h"
#include "engine/app/kesp_console.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/platform/os_core_files.h"
#include "tests/app_core/app_test_support.h"

namespace {

// Fixture for the save tests. The application is made after the base SetUp has moved the per-user
// folders and destroyed before the base TearDown drops the aliases and deletes the tree. Its
// settings are loaded up front so that a save has something to write. Tests look inside a save
// through mOnSave, which the application's SaveEverything calls while gApp_SaveEverything is under
// way.
class AppSave : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        mApp = std::make_unique<TestApp>();
        mApp->LoadSettings();
    }
    void TearDown() override {
        mApp.reset();
        AppTest::TearDown();
    }
    static void Write(const char* path, const char* text) {
        ASSERT_TRUE(Host().WriteFile(path, text, static_cast<int>(std::strlen(text))));
    }

    std::unique_ptr<TestApp> mApp;
};

std::vector<std::string>* gConsoleSeen = nullptr;
// gConsoleSink is a plain function pointer and can't capture, so the vector is reached through
// gConsoleSeen. A null line is stored as an empty string, so it still counts.
void RecordConsole(const char* text) {
    if (gConsoleSeen) gConsoleSeen->push_back(text ? text : "");
}

TEST_F(AppSave, StagesInAnOwnerOnlyFolderUnderTheUsersCacheFolder) {
    const std::string scratch = Real("scratch://");
    EXPECT_EQ(scratch, mRoot + "/XDG_CACHE_HOME/AppCoreTest/_scratch/");
    int mode = -1;
    mApp->mOnSave = [&] {
        Write("sandbox://a.txt", "a");
        // The mode has to be read inside the hook, because the folder is gone once the save
        // returns. The starting -1 shows up if the hook didn't run.
        mode = Mode(scratch);
    };
    gApp_SaveEverything();
    EXPECT_EQ(mode, 0700);
    EXPECT_EQ(ReadText(Real("sandbox://a.txt")), "a");
    EXPECT_FALSE(std::filesystem::exists(scratch));
}

// Each row plants something unsuitable where the staging folder should go. The save must then do
// without staging: write straight into the sandbox, say so in one console line, and leave the
// planted thing in place.
TEST_F(AppSave, AStagingFolderOthersCanReachIsNeitherFollowedNorUsed) {
    const std::string scratch = mRoot + "/XDG_CACHE_HOME/AppCoreTest/_scratch";
    const std::string planted = mRoot + "/planted";
    struct Row {
        const char* name;
        std::function<void()> make;
    };
    const Row rows[] = {
        {"a link", [&] { std::filesystem::create_directory_symlink(planted, scratch); }},
        {"open to others",
         [&] {
             std::filesystem::create_directories(scratch);
             chmod(scratch.c_str(), 0777);
         }},
        {"a file", [&] { WriteText(scratch, "not a folder"); }},
        {"another user's",
         [&] {
             std::filesystem::create_directories(scratch);
             chmod(scratch.c_str(), 0700);
             // Ownership can be given away only by root, so for other users this row is skipped in
             // the loop below. The mode is already 0700, which leaves the owner as the sole reason
             // to refuse the folder.
             if (geteuid() == 0) {
                 EXPECT_EQ(chown(scratch.c_str(), 65534, 65534), 0);
             }
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (std::string(row.name) == "another user's" && geteuid() != 0) continue;  // only root can make one
        std::filesystem::remove_all(planted);
        // remove_all on a link deletes the link and not what it leads to, which is why planted is
        // cleared separately.
        std::filesystem::remove_all(scratch);
        std::filesystem::create_directories(planted);
        // The parent has to exist before row.make(), since create_directory_symlink and the plain
        // file write in the rows rely on it or make it themselves.
        std::filesystem::create_directories(mRoot + "/XDG_CACHE_HOME/AppCoreTest");
        row.make();
        // A different value in each row makes the settings differ from the last save; unchanged
        // settings would not be written again.
        mApp->mSettings.SetString("Test.Row", row.name);
        std::string during;
        mApp->mOnSave = [&] {
            during = ResolvePath("sandbox://x").c();
            Write("sandbox://save.txt", "written");
        };
        std::vector<std::string> seen;
        gConsoleSeen = &seen;
        void (*previous)(const char*) = gConsoleSink;
        gConsoleSink = RecordConsole;
        gApp_SaveEverything();
        // The sink is put back before the checks, because a failed ASSERT_EQ leaves the test at
        // once and would leave gConsoleSeen pointing at a dead vector.
        gConsoleSink = previous;
        gConsoleSeen = nullptr;
        // Written straight into the sandbox, each file through a rename.
        EXPECT_EQ(during, Real("sandbox://x"));
        EXPECT_EQ(ReadText(Real("sandbox://save.txt")), "written");
        EXPECT_NE(ReadText(Real("sandbox://settings.txt")).find(std::string("Test.Row=") + row.name + "\r\n"),
                  std::string::npos);
        // In the link row, a save that followed the link would have put its files here.
        EXPECT_TRUE(std::filesystem::is_empty(planted));
        ASSERT_EQ(seen.size(), 1u);
        // rfind with position 0 can match only at the start, so this is a prefix test; the reason
        // that follows the prefix differs by row and is left open.
        EXPECT_EQ(seen[0].rfind("!Saving without staging: ", 0), 0u) << seen[0];
        // The planted thing is left alone.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(scratch)));
    }
}

TEST_F(AppSave, SettingsLandInTheRealSandboxAndTheScratchFolderIsGone) {
    // Resolved before the save, so that an alias left behind afterwards would show as a different
    // path.
    const std::string sandbox = Real("sandbox://");
    gApp_SaveEverything();
    EXPECT_NE(ReadText(sandbox + "settings.txt").find("Game.OS=linux"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Real("scratch://")));
    // No alias is left behind in normal mode.
    EXPECT_EQ(Real("sandbox://"), sandbox);
    EXPECT_STREQ(ResolvePath("cloud://x").c(), (Real("cloud://") + "x").c_str());
}

TEST_F(AppSave, FilesWrittenIntoSubFoldersDuringTheSaveSurvive) {
    WriteText(Real("sandbox://logs/game.log"), "old");
    WriteText(Real("sandbox://keep.txt"), "untouched");
    std::string staged;
    mApp->mOnSave = [&] {
        staged = ResolvePath("sandbox://settings.txt").c();
        Write("sandbox://logs/game.log", "new");
        Write("sandbox://recordings/a/run.rec", "run");
        Write("cloud://levels/mine.lvl", "level");
    };
    gApp_SaveEverything();
    EXPECT_EQ(staged, Real("scratch://__sandbox/settings.txt"));
    EXPECT_EQ(ReadText(Real("sandbox://logs/game.log")), "new");
    EXPECT_EQ(ReadText(Real("sandbox://recordings/a/run.rec")), "run");
    // This file was not written during the save, so it has no staged copy. It survives only if
    // staged files are merged into the sandbox and the folder is not replaced as a whole.
    EXPECT_EQ(ReadText(Real("sandbox://keep.txt")), "untouched");
    EXPECT_EQ(ReadText(Real("cloud://levels/mine.lvl")), "level");
    EXPECT_FALSE(std::filesystem::exists(Real("scratch://")));
    // Owner-only folders and files.
    EXPECT_EQ(Mode(Real("sandbox://recordings/a/")), 0700);
    EXPECT_EQ(Mode(Real("sandbox://recordings/a/run.rec")), 0600);
    // No temporary copies are left beside the targets.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Real("sandbox://")))
        EXPECT_EQ(entry.path().filename().string().find(".~"), std::string::npos) << entry.path();
}

TEST_F(AppSave, FilesOfAnInterruptedSaveAreCopiedByTheNextOne) {
    // The platform's own call makes the folder, so the save accepts it as its staging area; the
    // file placed in it then stands for one that an earlier save didn't get to copy.
    ASSERT_TRUE(OS_Core::PrepareStagingFolder());
    WriteText(Real("scratch://__sandbox/left.txt"), "from before");
    gApp_SaveEverything();
    EXPECT_EQ(ReadText(Real("sandbox://left.txt")), "from before");
}

TEST_F(AppSave, AStagedFileThatCannotBeCopiedIsKeptForTheNextSave) {
    // A folder where the file should go makes its copy fail.
    ASSERT_TRUE(OS_Core::PrepareStagingFolder());
    WriteText(Real("scratch://__sandbox/blocked.txt"), "new data");
    std::filesystem::create_directories(Real("sandbox://blocked.txt/"));
    gApp_SaveEverything();
    // The staged copy is the only place that holds the new data now, so clearing the staging after
    // a failed copy would lose it.
    EXPECT_EQ(ReadText(Real("scratch://__sandbox/blocked.txt")), "new data");
    EXPECT_TRUE(std::filesystem::exists(Real("sandbox://settings.txt")));
    // Once the way is free, the next save copies it and clears the staging.
    std::filesystem::remove_all(Real("sandbox://blocked.txt/"));
    gApp_SaveEverything();
    EXPECT_EQ(ReadText(Real("sandbox://blocked.txt")), "new data");
    EXPECT_FALSE(std::filesystem::exists(Real("scratch://")));
}

TEST_F(AppSave, PortableModeKeepsItsAliasesAcrossSaves) {
    mApp->SetPortableApp(true);
    const std::string portable = Real("local://userdata/_sandbox/");
    EXPECT_EQ(Real("sandbox://"), portable);
    EXPECT_EQ(Real("scratch://"), Real("local://userdata/_cache/_scratch/"));
    for (int save = 0; save < 2; ++save) {
        gApp_SaveEverything();
        EXPECT_EQ(Real("sandbox://"), portable);
        EXPECT_EQ(Real("cloud://"), Real("local://userdata/_cloud/"));
        EXPECT_TRUE(std::filesystem::exists(portable + "settings.txt")) << save;
    }
    mApp->SetPortableApp(false);
    EXPECT_NE(Real("sandbox://"), portable);
    EXPECT_FALSE(mApp->mPortable);
    std::filesystem::remove_all(Real("local://userdata/"));
}

TEST_F(AppSave, TurningPortableModeOffWhileOffRemovesNothing) {
    OS_Core::LocationAlias("cache://", "temp://elsewhere/");
    const std::string before = Real("cache://");
    mApp->SetPortableApp(false);
    EXPECT_EQ(Real("cache://"), before);
}

TEST_F(AppSave, CustomPathWithoutAnApplicationLeavesTheOutput) {
    char output[Common::kPathSize] = "unchanged";
    // Destroying the application clears the global pointer to it, so the first call below finds
    // none; the TestApp made later registers itself and the second call gets an answer.
    mApp.reset();
    Common::GetCustomPath("mine://x", output);
    EXPECT_STREQ(output, "unchanged");
    TestApp app;
    Common::GetCustomPath("mine://x", output);
    EXPECT_STREQ(output, "mine://x");
}

TEST_F(AppSave, SaveSettingsWritesTheSettingsFile) {
    mApp->mSettings.SetInt("Test.Value", 5);
    mApp->SaveSettings();
    EXPECT_NE(ReadText(Real("sandbox://settings.txt")).find("Test.Value=5\r\n"), std::string::npos);
}

// The settings go straight to their file, and a save that changes nothing
// in them writes nothing.
TEST_F(AppSave, SettingsAreWrittenInPlaceOnlyWhenTheyChanged) {
    const std::string file = Real("sandbox://settings.txt");
    std::string staged;
    // The settings path resolves to the staging folder even though the settings themselves are
    // written in place, so the hook's view of the path doesn't tell where they end up.
    mApp->mOnSave = [&] { staged = ResolvePath("sandbox://settings.txt").c(); };
    gApp_SaveEverything();
    struct stat first = {};
    ASSERT_EQ(stat(file.c_str(), &first), 0);
    EXPECT_EQ(staged, Real("scratch://__sandbox/settings.txt"));
    for (int i = 0; i < 3; ++i) {
        gApp_SaveEverything();
        mApp->SaveSettings();
    }
    struct stat again = {};
    ASSERT_EQ(stat(file.c_str(), &again), 0);
    // A write replaces the file through a rename, which gives it a new inode. The same inode after
    // three rounds of both kinds of save therefore means that nothing was written, which comparing
    // the text could not show.
    EXPECT_EQ(again.st_ino, first.st_ino);
    mApp->mSettings.SetInt("Test.Value", 5);
    gApp_SaveEverything();
    ASSERT_EQ(stat(file.c_str(), &again), 0);
    EXPECT_NE(again.st_ino, first.st_ino);
    EXPECT_NE(ReadText(file).find("Test.Value=5\r\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Real("scratch://")));
}

// A settings file that is a link (to the player's dotfiles) stays a link:
// the file it leads to takes the settings and keeps its mode, and nothing
// is left beside it.
TEST_F(AppSave, SettingsWriteThroughTheirLink) {
    namespace fs = std::filesystem;
    const std::string file = Real("sandbox://settings.txt");
    const fs::path dots = fs::path(mRoot) / "dotfiles";
    struct Row {
        const char* name;
        std::string link;  // what the link holds
        fs::path target;   // the file that takes the bytes
        bool chained;      // through a second link in the dotfiles
        bool missing;      // the target is not there yet
    };
    const Row rows[] = {
        {"absolute", (dots / "ztp.txt").string(), dots / "ztp.txt", false, false},
        {"relative", "../../../dotfiles/ztp.txt", dots / "ztp.txt", false, false},
        {"two links", (dots / "via.txt").string(), dots / "ztp.txt", true, false},
        {"to no file yet", (dots / "new.txt").string(), dots / "new.txt", false, true},
    };
    // Raised before each use, so the rows save 2, 3, 4 and 5. Each save thus has a change to
    // write, and a value left from an earlier row can't satisfy the check.
    int value = 1;
    for (const Row& row : rows) {
        fs::remove_all(dots);
        fs::create_directories(dots);
        fs::create_directories(fs::path(file).parent_path());
        // Removes the link from the previous row, not the file it leads to.
        fs::remove(file);
        if (!row.missing) {
            WriteText(row.target.string(), "Old.Value=1\r\n");
            // Differs from the 0600 that newly written files get, so a target replaced without
            // keeping its mode is noticed.
            chmod(row.target.c_str(), 0640);
        }
        if (row.chained) fs::create_symlink(row.target, dots / "via.txt");
        fs::create_symlink(row.link, file);
        mApp->mSettings.SetInt("Test.Value", ++value);
        gApp_SaveEverything();
        EXPECT_TRUE(fs::is_symlink(file)) << row.name;
        // The link must hold the same text as before, not just lead to the same file: a relative
        // link rewritten as an absolute one would fail here.
        EXPECT_EQ(fs::read_symlink(file).string(), row.link) << row.name;
        EXPECT_NE(ReadText(row.target.string()).find("Test.Value=" + std::to_string(value) + "\r\n"), std::string::npos)
            << row.name;
        if (!row.missing) {
            EXPECT_EQ(Mode(row.target.string()), 0640) << row.name;
        }
        if (row.chained) {
            EXPECT_TRUE(fs::is_symlink(dots / "via.txt")) << row.name;
        }
        // Links are left out of the count, so the chained row with via.txt and ztp.txt still gives
        // 1. A temporary copy left beside the target would make it 2.
        size_t files = 0;
        for (const auto& entry : fs::directory_iterator(dots)) files += entry.is_symlink() ? 0 : 1;
        EXPECT_EQ(files, 1u) << row.name;
    }
}

// The player's own choice of modes stays: a folder made read-only, or open
// to the group, is not changed; a missing one is made owner-only.
TEST_F(AppSave, TheModesOfThePlayersFoldersStay) {
    const std::string sandbox = Real("sandbox://");
    ASSERT_FALSE(sandbox.empty());
    const std::string bare = sandbox.substr(0, sandbox.size() - 1);
    for (const int mode : {0555, 0750, 0700}) {
        std::filesystem::create_directories(bare);
        ASSERT_EQ(chmod(bare.c_str(), static_cast<mode_t>(mode)), 0);
        SecurePrivateFolders();
        EXPECT_EQ(Mode(bare), mode);
        // Makes the folder writable again after the 0555 round, before the next round and the
        // removal below.
        chmod(bare.c_str(), 0700);
    }
    // With the folder gone, the next call has to create it, and only then does it choose the mode.
    std::filesystem::remove_all(bare);
    SecurePrivateFolders();
    EXPECT_EQ(Mode(bare), 0700);
}

TEST_F(AppSave, SecureLogAppendsToTheSandbox) {
    SecureLog("paid %d", 3);
    EXPECT_NE(ReadText(Real("sandbox://securelog.txt")).find("paid 3\r\n"), std::string::npos);
}

}  // namespace
