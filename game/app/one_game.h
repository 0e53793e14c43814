#pragma once
// One game per per-user folder. A game that somebody plays holds a lock on
// a file in its per-user folder while it runs; the kernel drops the lock
// when the process ends in any way (a crash or kill -9 included), so a game
// that died never locks the player out. A second start finds the lock held
// and ends before it touches the folder. The tool runs take no lock and run
// beside a game as before.

#include <string>

#include "engine/platform/file_lock.h"

// The lock file's name in the per-user folder.
constexpr const char kOneGameLockName[] = "game.lock";

// Whether this start is a tool run, by its variables: the headless check
// (ZTP_REPLAY), the previews (QVX_PREVIEW_LEVEL, QVX_PREVIEW_TICK), the
// glitch tests (ZTP_GLITCHTEST), the touch test (QVX_TOUCHTEST, any value),
// the viewer's self-test (QVX_VIEWER_CHECK), and the menus' self-test and
// tour (QVX_WEBMENU_CHECK, QVX_WEBMENU_TOUR, any value).
bool IsToolRun();

enum class FolderClaim {
    kTaken,     // this process holds the folder now
    kHeld,      // another game holds it
    kUnlocked,  // no lock could be taken (a folder that can't be written)
                // and none is held: the start goes on without one
};

// Takes lock on the lock file of the real folder (made owner-only, with
// the folders above it, when missing) without waiting. A folder whose lock
// is held is left exactly as it was.
FolderClaim ClaimFolder(const std::string& folder, OS_Core::FileLock& lock);
