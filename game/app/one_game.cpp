/*
 * Tells tool runs from played games by environment variables, and keeps two games off one per-user
 * folder with a pair of locks. ClaimFolder looks for a holder before it makes or changes anything,
 * then takes both locks. KeepFolderClaim compares the locked folder with the one now at the path
 * and goes through ClaimFolder again when they differ. LookAtFolderClaim repeats that comparison
 * on what WatchFolderClaim stored, and does nothing until that has been called.
 */
#include "game/app/one_game.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "engine/foundation/file_stamp.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "game/app/game_log.h"
#include "game/webmenu/webmenu_bridge.h"
#include "game/webmenu/webmenu_services.h"

namespace {

struct Variable {
    const char* name;
    bool anyValue;  // set counts, also empty
};

bool AnySet(const Variable* variables, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const char* value = std::getenv(variables[i].name);
        // With anyValue false an empty value counts as unset: "ZTP_GLITCHTEST=" starts no
        // self-test, while "QVX_TOUCHTEST=" does.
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
    // mkdtemp writes the chosen name over the six X's in the string's own buffer, so folder names
    // the new directory afterwards. On failure QVX_RECORDINGS stays unset.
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
    // Both the exit handler and the menus' end can get here. Clearing the name below turns the
    // second call into a no-op.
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

// Expects the result of lstat; stat would follow a link and never report one. A regular file gets
// the last wording because it is described only after locking it failed.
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
    // For "/a/b" or "/a/b/", base is "/a/b/" and bare is "/a/b"; for "/" both stay "/". The lstat
    // below needs the bare form, since a trailing slash would make it follow a link.
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    const std::string path = base + kOneGameLockName;
    const std::string bare = base.size() > 1 ? base.substr(0, base.size() - 1) : base;
    // A game that runs holds them: then the folder exists and is never made
    // or changed here.
    if (OS_Core::FileLockHeld(path)) return FolderClaim::kHeld;
    struct stat st {};
    // An existing folder is locked before MakePrivateFolder can touch it, so one that another game
    // holds stays unchanged. A missing folder waits for the second try below.
    if (lstat(bare.c_str(), &st) == 0 && locks.folder.TakeFolder(bare) == OS_Core::FileLock::Result::Held)
        return FolderClaim::kHeld;
    OS_Core::MakePrivateFolder(folder.c_str());
    std::string folderWhy;
    // Reached without the lock when the folder was only just made or the first try failed; this
    // time the reason is kept for the log.
    if (!locks.folder.Holds() && locks.folder.TakeFolder(bare, &folderWhy) == OS_Core::FileLock::Result::Held)
        return FolderClaim::kHeld;
    std::string why;
    OS_Core::FileLock::Result taken = locks.file.Take(path, true, &why);
    // Something at the name that no game holds and nobody can lock: aside,
    // and a lock file of its own in its place.
    if (taken == OS_Core::FileLock::Result::Failed && !locks.file.LockRefused() && lstat(path.c_str(), &st) == 0) {
        std::string asideWhy;
        const std::string aside = SetAsideUnusable(path, ".unusable", &asideWhy);
        if (aside.empty()) {
            // The lstat in the condition above filled st anew, so KindOf describes what stands at
            // the lock file's name, not the folder.
            said.log.push_back(std::string(kOneGameLockName) + " in " + base + " is " + KindOf(st) +
                               " and couldn't be set aside: " + asideWhy);
        } else {
            said.log.push_back(std::string(kOneGameLockName) + " in " + base + " was " + KindOf(st) +
                               ": set aside as " + aside.substr(aside.rfind('/') + 1));
            taken = locks.file.Take(path, true, &why);
        }
    }
    // The folder lock may already be ours here; it is given back so that a refused start keeps
    // nothing locked.
    if (taken == OS_Core::FileLock::Result::Held) {
        locks.folder.Release();
        return FolderClaim::kHeld;
    }
    // One lock of the two is enough for a claim; the other's failure only adds a line to the log.
    if (locks.Holds()) {
        if (!locks.file.Holds()) said.log.push_back("the lock file " + path + " couldn't be locked: " + why);
        if (!locks.folder.Holds() && !folderWhy.empty())
            said.log.push_back("the per-user folder " + base + " couldn't be locked: " + folderWhy);
        return FolderClaim::kTaken;
    }
    said.trouble = why;
    return FolderClaim::kUnlocked;
}

FolderClaim KeepFolderClaim(const std::string& folder, FolderLocks& locks, bool* replaced, ClaimNotes* notes) {
    *replaced = false;
    // The comparison needs the folder lock's open descriptor, so with the file lock alone the
    // claim counts as unchanged.
    if (folder.empty() || !locks.folder.Holds()) return FolderClaim::kTaken;
    const std::string bare = folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
    struct stat held {
    }, there{};
    // fstat describes the folder that was locked, wherever it has been moved since, while stat
    // describes what the path names now.
    if (fstat(locks.folder.Fd(), &held) != 0 || stat(bare.c_str(), &there) != 0 || !S_ISDIR(there.st_mode))
        return FolderClaim::kTaken;
    if (held.st_dev == there.st_dev && held.st_ino == there.st_ino) return FolderClaim::kTaken;
    *replaced = true;
    // The new claim goes into locks of its own, so the old ones survive when the new folder is
    // held or can't be locked.
    FolderLocks fresh;
    const FolderClaim claim = ClaimFolder(folder, fresh, notes);
    if (claim == FolderClaim::kTaken) locks = std::move(fresh);
    return claim;
}

namespace {

struct FolderWatch {
    std::string folder;
    // Borrowed: the locks must outlive the watch. Null means nothing is watched.
    FolderLocks* locks = nullptr;
    uint32_t lastLook = 0;
    bool told = false;
};

FolderWatch& Watch() {
    static FolderWatch watch;
    return watch;
}

}  // namespace

void WatchFolderClaim(const std::string& folder, FolderLocks* locks) {
    FolderWatch& watch = Watch();
    watch.folder = folder;
    watch.locks = locks;
    watch.lastLook = OS_Core::Tick();
    watch.told = false;
}

void LookAtFolderClaim() {
    FolderWatch& watch = Watch();
    if (!watch.locks) return;
    const uint32_t now = OS_Core::Tick();
    // The unsigned difference stays right when the counter wraps: lastLook 4294967000 and now 200
    // give 496, so it is too early to look.
    if (now - watch.lastLook < 1000u) return;
    watch.lastLook = now;
    bool replaced = false;
    ClaimNotes notes;
    const FolderClaim claim = KeepFolderClaim(watch.folder, *watch.locks, &replaced, &notes);
    if (!replaced) return;
    for (const std::string& note : notes.log) GameLog("One game: %s", note.c_str());
    if (claim == FolderClaim::kTaken) {
        GameLog("One game: the per-user folder %s was replaced while the game ran; the game holds the new one",
                watch.folder.c_str());
        // After a successful claim, a later replacement that fails is told again.
        watch.told = false;
        return;
    }
    // A failed claim leaves the old locks in place, so each later look finds the folder replaced
    // again and retries; told keeps the message to one.
    if (watch.told) return;
    watch.told = true;
    const std::string text =
        claim == FolderClaim::kHeld
            ? "The per-user folder " + watch.folder +
                  " was replaced while the game ran, and another game started with it meanwhile: the two play on "
                  "the same saves."
            : "The per-user folder " + watch.folder + " was replaced while the game ran, and the game can't lock it (" +
                  notes.trouble + "): a second game started with that folder would not be stopped.";
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    GameLog("%s", text.c_str());
    WebMenuNotice(text);
}

std::string UnlockedFolderText(const std::string& folder, const std::string& trouble) {
    return "The game runs without its one-game lock on the per-user folder " + folder + " (" + trouble +
           "): a second game started with that folder would not be stopped, and the two would play on the same "
           "saves.";
}

void SetUnlockedFolderNotice(const std::string& text) { gUnlockedFolderNotice = text; }

// Returns a reference to the stored text, so a later SetUnlockedFolderNotice changes what a caller
// still holding it reads.
const std::string& UnlockedFolderNotice() { return gUnlockedFolderNotice; }
