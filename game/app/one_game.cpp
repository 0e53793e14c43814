#include "game/app/one_game.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/platform/os_core_files.h"
#include "game/webmenu/webmenu_bridge.h"

namespace {

struct Variable {
    const char* name;
    bool anyValue;  // set counts, also empty
};

bool AnySet(const Variable* variables, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const char* value = std::getenv(variables[i].name);
        if (value && (variables[i].anyValue || *value)) return true;
    }
    return false;
}

const Variable kSelfTests[] = {
    {"ZTP_GLITCHTEST", false},   {"QVX_TOUCHTEST", true},    {"QVX_VIEWER_CHECK", false},
    {"QVX_WEBMENU_CHECK", true}, {"QVX_WEBMENU_TOUR", true},
};

}  // namespace

bool IsSelfTestRun() { return AnySet(kSelfTests, sizeof kSelfTests / sizeof kSelfTests[0]); }

namespace {

std::string gSelfTestRecordings;

}  // namespace

void UseSelfTestRecordings() {
    if (!IsSelfTestRun() || std::getenv("QVX_TOUCHTEST") || std::getenv("QVX_RECORDINGS")) return;
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/ztp-selftest-recordings-XXXXXX";
    if (!mkdtemp(folder.data())) return;
    gSelfTestRecordings = folder;
    setenv("QVX_RECORDINGS", folder.c_str(), 1);
    // However the run ends: a return from main, exit() (the application's
    // end), the menus' verdict or the glitch tests' end.
    std::atexit(SelfTestRecordingsGo);
    WebMenu_SetEnd([](int status) {
        SelfTestRecordingsGo();
        WebMenu_EndProcess(status);
    });
}

void SelfTestRecordingsGo() {
    if (gSelfTestRecordings.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(gSelfTestRecordings, ignored);
    gSelfTestRecordings.clear();
}

bool IsToolRun() {
    static const Variable kChecks[] = {
        {"ZTP_REPLAY", false},
        {"QVX_PREVIEW_LEVEL", false},
        {"QVX_PREVIEW_TICK", false},
    };
    return IsSelfTestRun() || AnySet(kChecks, sizeof kChecks / sizeof kChecks[0]);
}

namespace {

std::string gUnlockedFolderNotice;

std::string KindOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISLNK(st.st_mode)) return "a link";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (!S_ISREG(st.st_mode)) return "a device";
    return "a file that can't be opened";
}

}  // namespace

FolderClaim ClaimFolder(const std::string& folder, FolderLocks& locks, ClaimNotes* notes) {
    ClaimNotes ignored;
    ClaimNotes& said = notes ? *notes : ignored;
    if (folder.empty()) {
        said.trouble = "the game has no per-user folder";
        return FolderClaim::kUnlocked;
    }
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    const std::string path = base + kOneGameLockName;
    const std::string bare = base.size() > 1 ? base.substr(0, base.size() - 1) : base;
    // A game that runs holds them: then the folder exists and is never made
    // or changed here.
    if (OS_Core::FileLockHeld(path)) return FolderClaim::kHeld;
    struct stat st {};
    if (lstat(bare.c_str(), &st) == 0 && locks.folder.TakeFolder(bare) == OS_Core::FileLock::Result::Held)
        return FolderClaim::kHeld;
    OS_Core::MakePrivateFolder(folder.c_str());
    std::string folderWhy;
    if (!locks.folder.Holds() && locks.folder.TakeFolder(bare, &folderWhy) == OS_Core::FileLock::Result::Held)
        return FolderClaim::kHeld;
    std::string why;
    OS_Core::FileLock::Result taken = locks.file.Take(path, true, &why);
    // Something at the name that no game holds and nobody can lock: aside,
    // and a lock file of its own in its place.
    if (taken == OS_Core::FileLock::Result::Failed && !locks.file.LockRefused() && lstat(path.c_str(), &st) == 0) {
        std::string asideWhy;
        const std::string aside = OS_Core::RenameAside(path, ".unusable", &asideWhy);
        if (aside.empty()) {
            said.log.push_back(std::string(kOneGameLockName) + " in " + base + " is " + KindOf(st) +
                               " and couldn't be set aside: " + asideWhy);
        } else {
            said.log.push_back(std::string(kOneGameLockName) + " in " + base + " was " + KindOf(st) +
                               ": set aside as " + aside.substr(aside.rfind('/') + 1));
            taken = locks.file.Take(path, true, &why);
        }
    }
    if (taken == OS_Core::FileLock::Result::Held) {
        locks.folder.Release();
        return FolderClaim::kHeld;
    }
    if (locks.Holds()) {
        if (!locks.file.Holds()) said.log.push_back("the lock file " + path + " couldn't be locked: " + why);
        if (!locks.folder.Holds() && !folderWhy.empty())
            said.log.push_back("the per-user folder " + base + " couldn't be locked: " + folderWhy);
        return FolderClaim::kTaken;
    }
    said.trouble = why;
    return FolderClaim::kUnlocked;
}

std::string UnlockedFolderText(const std::string& folder, const std::string& trouble) {
    return "The game runs without its one-game lock on the per-user folder " + folder + " (" + trouble +
           "): a second game started with that folder would not be stopped, and the two would play on the same "
           "saves.";
}

void SetUnlockedFolderNotice(const std::string& text) { gUnlockedFolderNotice = text; }

const std::string& UnlockedFolderNotice() { return gUnlockedFolderNotice; }
