#pragma once
// One game per per-user folder. A game that somebody plays holds a lock on
// the folder and one on a file in it while it runs; the kernel drops them
// when the process ends in any way (a crash or kill -9 included), so a game
// that died never locks the player out. A second start finds a lock held
// and ends before it touches the folder. The tool runs take no lock and run
// beside a game as before.

#include <string>
#include <vector>

#include "engine/platform/file_lock.h"

// The lock file's name in the per-user folder.
constexpr const char kOneGameLockName[] = "game.lock";

// Whether this start is a tool run, by its variables: the headless check
// (ZTP_REPLAY), the previews (QVX_PREVIEW_LEVEL, QVX_PREVIEW_TICK), the
// glitch tests (ZTP_GLITCHTEST), the touch test (QVX_TOUCHTEST, any value),
// the viewer's self-test (QVX_VIEWER_CHECK), and the menus' self-test and
// tour (QVX_WEBMENU_CHECK, QVX_WEBMENU_TOUR, any value).
bool IsToolRun();

// Whether this start is a self-test that plays or shows the menus by itself:
// the glitch tests, the touch test, the viewer's self-test and the menus'
// self-test and tour. These keep every file of theirs (settings, levels,
// wins, recordings, the menus' web storage and stored secrets) under a name
// of their own, never among the player's.
bool IsSelfTestRun();

// A self-test but the touch test (whose recording is what it makes) with no
// QVX_RECORDINGS of its own records into a working folder in the temporary
// folder, named by QVX_RECORDINGS from here on, which goes when the run
// ends (SelfTestRecordingsGo): run after run, its recordings don't pile up
// in the self-tests' folder. Does nothing for any other start.
void UseSelfTestRecordings();
void SelfTestRecordingsGo();

// The application name, and so the name of every per-user folder, of a
// self-test.
constexpr const char kSelfTestAppName[] = "QuorletVantorium-selftest";

enum class FolderClaim {
    kTaken,     // this process holds the folder now
    kHeld,      // another game holds it
    kUnlocked,  // no lock could be taken and none is held: the start goes
                // on without one, and the player is told (ClaimNotes)
};

// The locks of a claimed folder: an flock on the folder itself, which no
// removal or replacement of the lock file loses, and an open file
// description lock on its lock file, which every game version knows.
struct FolderLocks {
    OS_Core::FileLock folder;
    OS_Core::FileLock file;
    bool Holds() const { return folder.Holds() || file.Holds(); }
};

struct ClaimNotes {
    // With kUnlocked: why no lock could be taken.
    std::string trouble;
    // What the claim did on its way, for the game log (something else at the
    // lock file's name set aside).
    std::vector<std::string> log;
};

// Takes the locks of the real folder (made owner-only, with the folders
// above it, when missing) without waiting. Whatever stands at the lock
// file's name that is no lockable file and that no game holds (a folder, a
// link, a FIFO, a file that can't be opened) is renamed aside
// ("game.lock.unusable", "-2" ...) and a new lock file made; nothing at that
// name stops a start or makes it wait. A folder whose lock is held is left
// exactly as it was. An empty folder (none could be named) takes nothing.
FolderClaim ClaimFolder(const std::string& folder, FolderLocks& locks, ClaimNotes* notes = nullptr);

// Whether the folder at the claimed path is still the one the locks hold;
// when another stands there (the player moved the folder aside and made it
// again), the locks are taken on that one, the old ones released, and
// replaced is set. kTaken while this process holds the folder at the path
// (or nothing tells: no folder lock is held, or nothing stands at the path
// now); kHeld when another game took the new folder first (the locks stay
// as they were); kUnlocked when no lock could be taken on it.
FolderClaim KeepFolderClaim(const std::string& folder, FolderLocks& locks, bool* replaced, ClaimNotes* notes = nullptr);

// The running game's claim, looked at again (at most once a second) from
// its updates: a replaced folder is claimed anew and said in the game log,
// or, when another game took it meanwhile, told on standard error, in the
// game log and over the menus, once.
void WatchFolderClaim(const std::string& folder, FolderLocks* locks);
void LookAtFolderClaim();

// What the player is told when a game runs without its lock.
std::string UnlockedFolderText(const std::string& folder, const std::string& trouble);
// What the menus say of it, shorter, for this run once its start has told
// it on standard error; "" while the game holds its folder.
void SetUnlockedFolderNotice(const std::string& text);
const std::string& UnlockedFolderNotice();
