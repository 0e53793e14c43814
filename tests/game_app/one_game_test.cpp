// One game per per-user folder: which starts take the folder's lock, and a
// held lock leaves the folder as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/platform/file_lock.h"
#include "game/app/one_game.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFileText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry under the folder with its kind, size and change time.
std::vector<std::string> Snapshot(const fs::path& folder) {
    std::vector<std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        lstat(entry.path().c_str(), &st);
        entries.push_back(entry.path().string() + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_size) +
                          " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
                          std::to_string(st.st_ctim.tv_nsec));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The self-tests, which play or show the menus by themselves, are the tool
// runs that keep their files under a name of their own.
TEST(OneGameClaim, ToolRunsTakeNoLock) {
    const char* const kVariables[] = {"ZTP_REPLAY",    "QVX_PREVIEW_LEVEL", "QVX_PREVIEW_TICK",  "ZTP_GLITCHTEST",
                                      "QVX_TOUCHTEST", "QVX_VIEWER_CHECK",  "QVX_WEBMENU_CHECK", "QVX_WEBMENU_TOUR",
                                      "QVX_RUN",       "ZTP_HIDDEN"};
    ScopedEnv env;
    for (const char* name : kVariables) env.Set(name, nullptr);
    EXPECT_FALSE(IsToolRun());
    EXPECT_FALSE(IsSelfTestRun());
    struct Case {
        const char* name;
        const char* value;
        bool tool;
        bool selfTest;
    };
    const Case cases[] = {
        {"ZTP_REPLAY", "run.qvxrec", true, false},
        {"ZTP_REPLAY", "", false, false},
        {"QVX_PREVIEW_LEVEL", "a.nubbo", true, false},
        {"QVX_PREVIEW_TICK", "40", true, false},
        {"ZTP_GLITCHTEST", "crates", true, true},
        {"ZTP_GLITCHTEST", "", false, false},
        {"QVX_TOUCHTEST", "", true, true},
        {"QVX_VIEWER_CHECK", "1", true, true},
        {"QVX_VIEWER_CHECK", "", false, false},
        {"QVX_WEBMENU_CHECK", "", true, true},
        {"QVX_WEBMENU_TOUR", "1", true, true},
        // Somebody plays: the hidden level game and a watched run.
        {"ZTP_HIDDEN", "1", false, false},
        {"QVX_RUN", "abc", false, false},
    };
    for (const Case& c : cases) {
        env.Set(c.name, c.value);
        EXPECT_EQ(IsToolRun(), c.tool) << c.name << "=" << c.value;
        EXPECT_EQ(IsSelfTestRun(), c.selfTest) << c.name << "=" << c.value;
        env.Set(c.name, nullptr);
    }
}

TEST(OneGameClaim, AHeldFolderIsLeftAsItWas) {
    const fs::path home = MakeTempFolder("one-game");
    const fs::path folder = home / "data/App/_sandbox";
    // The first game makes the folder and takes it.
    FolderLocks first;
    ASSERT_EQ(ClaimFolder(folder.string() + "/", first), FolderClaim::kTaken);
    EXPECT_TRUE(first.file.Holds());
    EXPECT_TRUE(first.folder.Holds());
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    fs::create_directories(folder / "logs");
    const std::vector<std::string> before = Snapshot(home);
    // A second one finds it held and changes nothing.
    FolderLocks second;
    EXPECT_EQ(ClaimFolder(folder.string(), second), FolderClaim::kHeld);
    EXPECT_FALSE(second.Holds());
    EXPECT_EQ(Snapshot(home), before);
    // Once the first lets go (as when its process ends in any way), the
    // folder is free again.
    first.file.Release();
    first.folder.Release();
    EXPECT_EQ(ClaimFolder(folder.string(), second), FolderClaim::kTaken);
}

// The lock file removed, or removed and made again, while a game runs: the
// folder's own lock still stops a second game.
TEST(OneGameClaim, ALockFileRemovedUnderARunningGameStillStopsASecond) {
    const fs::path folder = MakeTempFolder("one-game-removed");
    FolderLocks first;
    ASSERT_EQ(ClaimFolder(folder.string(), first), FolderClaim::kTaken);
    fs::remove(folder / kOneGameLockName);
    FolderLocks second;
    EXPECT_EQ(ClaimFolder(folder.string(), second), FolderClaim::kHeld);
    EXPECT_FALSE(second.Holds());
    std::ofstream(folder / kOneGameLockName) << "";
    EXPECT_EQ(ClaimFolder(folder.string(), second), FolderClaim::kHeld);
    EXPECT_FALSE(second.Holds());
}

// The folder moved aside and made again under a running game: the game's
// claim moves to the new one, unless another game took it first.
TEST(OneGameClaim, AReplacedFolderIsClaimedAgain) {
    const fs::path home = MakeTempFolder("one-game-replaced");
    const fs::path folder = home / "_sandbox";
    const std::string path = folder.string() + "/";
    FolderLocks game;
    ASSERT_EQ(ClaimFolder(path, game), FolderClaim::kTaken);
    bool replaced = true;
    EXPECT_EQ(KeepFolderClaim(path, game, &replaced), FolderClaim::kTaken);
    EXPECT_FALSE(replaced);
    fs::rename(folder, home / "aside");
    fs::create_directory(folder);
    // Another game first: it keeps it, and the game's locks stay as they were.
    {
        FolderLocks other;
        ASSERT_EQ(ClaimFolder(path, other), FolderClaim::kTaken);
        EXPECT_EQ(KeepFolderClaim(path, game, &replaced), FolderClaim::kHeld);
        EXPECT_TRUE(replaced);
        EXPECT_TRUE(game.Holds());
    }
    EXPECT_EQ(KeepFolderClaim(path, game, &replaced), FolderClaim::kTaken);
    EXPECT_TRUE(replaced);
    FolderLocks second;
    EXPECT_EQ(ClaimFolder(path, second), FolderClaim::kHeld);
    EXPECT_EQ(KeepFolderClaim(path, game, &replaced), FolderClaim::kTaken);
    EXPECT_FALSE(replaced);
    // The folder moved aside is no longer held.
    FolderLocks aside;
    EXPECT_EQ(ClaimFolder((home / "aside").string(), aside), FolderClaim::kTaken);
}

// Whatever stands at the lock file's name that can't be locked is set
// aside, kept whole, and the game takes a lock file of its own; nothing
// there makes the start wait (a FIFO's open would).
TEST(OneGameClaim, AnythingElseAtTheLockFilesNameIsSetAside) {
    const fs::path home = MakeTempFolder("one-game-odd");
    struct Shape {
        const char* name;
        std::function<void(const fs::path&)> make;
        fs::file_type kind;
    };
    const Shape shapes[] = {
        {"folder",
         [](const fs::path& at) {
             fs::create_directories(at);
             std::ofstream(at / "inside.txt") << "kept";
         },
         fs::file_type::directory},
        {"link", [&](const fs::path& at) { fs::create_symlink(home / "elsewhere", at); }, fs::file_type::symlink},
        {"fifo", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }, fs::file_type::fifo},
    };
    for (const Shape& shape : shapes) {
        const fs::path folder = home / shape.name;
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
        shape.make(folder / kOneGameLockName);
        FolderLocks locks;
        ClaimNotes notes;
        EXPECT_EQ(ClaimFolder(folder.string(), locks, &notes), FolderClaim::kTaken) << shape.name;
        EXPECT_TRUE(locks.file.Holds()) << shape.name;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / kOneGameLockName))) << shape.name;
        const fs::path aside = folder / (std::string(kOneGameLockName) + ".unusable");
        EXPECT_EQ(fs::symlink_status(aside).type(), shape.kind) << shape.name;
        ASSERT_EQ(notes.log.size(), 1u) << shape.name;
        EXPECT_NE(notes.log[0].find("set aside as game.lock.unusable"), std::string::npos) << notes.log[0];
        EXPECT_TRUE(notes.trouble.empty()) << shape.name;
        // A second game is stopped as with any lock file.
        FolderLocks second;
        EXPECT_EQ(ClaimFolder(folder.string(), second), FolderClaim::kHeld) << shape.name;
    }
    EXPECT_EQ(ReadFileText(home / "folder" / "game.lock.unusable" / "inside.txt"), "kept");
    EXPECT_FALSE(fs::exists(home / "elsewhere"));
}

// Another user's lock file that this one can't open (mode 000, as a run as
// root leaves it): set aside unless that user's game holds it.
TEST(OneGameClaim, AnotherUsersLockFileIsSetAsideUnlessHeld) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to play two users";
    const fs::path folder = MakeTempFolder("one-game-foreign");
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    const fs::path file = folder / kOneGameLockName;
    const auto claimAsAnother = [&] {
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(9);
            FolderLocks locks;
            switch (ClaimFolder(folder.string(), locks)) {
                case FolderClaim::kTaken:
                    _exit(locks.file.Holds() ? 0 : 8);
                case FolderClaim::kHeld:
                    _exit(1);
                case FolderClaim::kUnlocked:
                    _exit(2);
            }
            _exit(7);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // Held by root's game: the other user's start is refused.
    OS_Core::FileLock root;
    ASSERT_EQ(root.Take(file.string()), OS_Core::FileLock::Result::Taken);
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    EXPECT_EQ(claimAsAnother(), 1);
    EXPECT_TRUE(fs::exists(file));
    // Left by a game that ended: set aside, and a lock file of the user's own.
    root.Release();
    EXPECT_EQ(claimAsAnother(), 0);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    ASSERT_EQ(stat((folder / "game.lock.unusable").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
}

// No per-user folder could be named: no lock file is made anywhere (least of
// all in the working folder).
TEST(OneGameClaim, NoFolderTakesNothing) {
    const fs::path work = MakeTempFolder("one-game-work");
    const fs::path before = fs::current_path();
    fs::current_path(work);
    FolderLocks locks;
    ClaimNotes notes;
    EXPECT_EQ(ClaimFolder("", locks, &notes), FolderClaim::kUnlocked);
    fs::current_path(before);
    EXPECT_FALSE(locks.Holds());
    EXPECT_FALSE(notes.trouble.empty());
    EXPECT_TRUE(fs::is_empty(work));
}

}  // namespace
