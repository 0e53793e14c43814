// The locks beside the recordings: the one this game holds on the recording
// it writes, the sweep of those no game holds, and a free name for a
// replay's recording.

#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/platform/os_core_files.h"
#include "game/replay/rec3_writer_parts.h"
#include "game/replay/replay.h"

namespace rec3w {

// The files a killed recorder left in the recordings folder (and its level
// copies) go the first time the folder is used: the start-up sweep covers
// only the per-user folders, and QVX_RECORDINGS may name any other.
void RecordingLocks::Sweep(const std::string& folder) {
    if (folder == mSweptFolder) return;
    mSweptFolder = folder;
    const std::string real = Host().FixPath(folder.c_str());
    OS_Core::RemoveOrphanedWrites(real.c_str(), 1);
    // The lock files of recordings no game writes now: each taken first and
    // removed while held, so that a game that opened it meanwhile finds it
    // gone once it has the lock, and takes another.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(real, error)) {
        const std::string name = entry.path().filename().string();
        static const std::string kLockEnd = ".qvxrec.lock";
        if (name.size() <= kLockEnd.size() ||
            name.compare(name.size() - kLockEnd.size(), kLockEnd.size(), kLockEnd) != 0)
            continue;
        OS_Core::FileLock lock;
        if (lock.Take(entry.path().string(), false) == OS_Core::FileLock::Result::Taken && ReplayLockStillNamed(lock))
            RemoveHeldLockFile(lock.Path(), lock.Fd());
    }
}

void RecordingLocks::Release() {
    if (!mWriting.Holds()) return;
    RemoveHeldLockFile(mWriting.Path(), mWriting.Fd());
    mWriting.Release();
}

void RecordingLocks::Forget() {
    Release();
    mSweptFolder.clear();
}

// A folder that takes no lock is no reason to record nothing. A lock file
// removed between its opening and its locking (a sweep, or a holder letting
// go) is no lock: it is taken again under its name.
bool RecordingLocks::Take(const std::string& folder, const std::string& name) {
    Release();
    if (!IsDirectory(String(folder.c_str()))) MakePlayersFolders((folder + "/").c_str());
    const std::string path = Host().FixPath((folder + "/" + name + ".lock").c_str());
    for (int tries = 0; tries < 64; ++tries) {
        const OS_Core::FileLock::Result taken = mWriting.Take(path);
        if (taken != OS_Core::FileLock::Result::Taken) return taken != OS_Core::FileLock::Result::Held;
        if (ReplayLockStillNamed(mWriting)) return true;
        mWriting.Release();
    }
    return false;
}

// A replay's recording takes the replayed file's name, but never the name of
// a file that is there: not the checked file's (QVX_RECORDINGS may be its
// folder), nor an earlier recording's; nor one another check writing into
// the folder holds the lock of.
std::string RecordingLocks::TakeFreeName(const std::string& folder, const std::string& name) {
    const std::string stem = name.substr(0, name.size() - 7);
    const auto there = [&](const std::string& candidate) {
        const String path((folder + "/" + candidate).c_str());
        return DoesFileExist(path) || IsDirectory(path);
    };
    for (int n = 1; n <= 100000; ++n) {
        const std::string candidate = n == 1 ? name : FittedName(stem, "-" + std::to_string(n));
        if (there(candidate) || !Take(folder, candidate)) continue;
        // Written and let go by another check since it was looked at.
        if (!there(candidate)) return candidate;
        Release();
    }
    return std::string();
}

}  // namespace rec3w
