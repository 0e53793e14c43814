// One game per per-user folder: which starts take the folder's lock, and a
// held lock leaves the folder as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/file_lock.h"
#include "game/app/one_game.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;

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

TEST(OneGameClaim, ToolRunsTakeNoLock) {
    const char* const kVariables[] = {"ZTP_REPLAY",    "QVX_PREVIEW_LEVEL", "QVX_PREVIEW_TICK",  "ZTP_GLITCHTEST",
                                      "QVX_TOUCHTEST", "QVX_VIEWER_CHECK",  "QVX_WEBMENU_CHECK", "QVX_WEBMENU_TOUR",
                                      "QVX_RUN",       "ZTP_HIDDEN"};
    ScopedEnv env;
    for (const char* name : kVariables) env.Set(name, nullptr);
    EXPECT_FALSE(IsToolRun());
    struct Case {
        const char* name;
        const char* value;
        bool tool;
    };
    const Case cases[] = {
        {"ZTP_REPLAY", "run.qvxrec", true},
        {"ZTP_REPLAY", "", false},
        {"QVX_PREVIEW_LEVEL", "a.nubbo", true},
        {"QVX_PREVIEW_TICK", "40", true},
        {"ZTP_GLITCHTEST", "crates", true},
        {"ZTP_GLITCHTEST", "", false},
        {"QVX_TOUCHTEST", "", true},
        {"QVX_VIEWER_CHECK", "1", true},
        {"QVX_VIEWER_CHECK", "", false},
        {"QVX_WEBMENU_CHECK", "", true},
        {"QVX_WEBMENU_TOUR", "1", true},
        // Somebody plays: the hidden level game and a watched run.
        {"ZTP_HIDDEN", "1", false},
        {"QVX_RUN", "abc", false},
    };
    for (const Case& c : cases) {
        env.Set(c.name, c.value);
        EXPECT_EQ(IsToolRun(), c.tool) << c.name << "=" << c.value;
        env.Set(c.name, nullptr);
    }
}

TEST(OneGameClaim, AHeldFolderIsLeftAsItWas) {
    const fs::path home = MakeTempFolder("one-game");
    const fs::path folder = home / "data/App/_sandbox";
    // The first game makes the folder and takes it.
    OS_Core::FileLock first;
    ASSERT_EQ(ClaimFolder(folder.string() + "/", first), FolderClaim::kTaken);
    EXPECT_TRUE(first.Holds());
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    fs::create_directories(folder / "logs");
    const std::vector<std::string> before = Snapshot(home);
    // A second one finds it held and changes nothing.
    OS_Core::FileLock second;
    EXPECT_EQ(ClaimFolder(folder.string(), second), FolderClaim::kHeld);
    EXPECT_FALSE(second.Holds());
    EXPECT_EQ(Snapshot(home), before);
    // Once the first lets go (as when its process ends in any way), the
    // folder is free again.
    first.Release();
    EXPECT_EQ(ClaimFolder(folder.string(), second), FolderClaim::kTaken);
}

TEST(OneGameClaim, ALockFileThatCannotBeOpenedLetsTheGameGoOn) {
    const fs::path folder = MakeTempFolder("one-game-odd");
    // A folder, or a link, where the lock file belongs: no lock can be taken
    // and none is held.
    fs::create_directories(folder / "a" / kOneGameLockName);
    fs::create_directories(folder / "b");
    fs::create_symlink(folder / "elsewhere", folder / "b" / kOneGameLockName);
    for (const char* sub : {"a", "b"}) {
        OS_Core::FileLock lock;
        EXPECT_EQ(ClaimFolder((folder / sub).string(), lock), FolderClaim::kUnlocked) << sub;
        EXPECT_FALSE(lock.Holds());
    }
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));
}

}  // namespace
