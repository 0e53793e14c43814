// The working files of a replay (the headless check's level copy and saves,
// the viewer's level and saves): named for the process that makes them,
// noted before they are written in a note the process holds locked, removed
// when the replay ends, and swept by a later start when the note's lock is
// free (its process ended without removing them).

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/fnv_hash.h"
#include "engine/foundation/host.h"
#include "engine/foundation/text_match.h"
#include "engine/platform/file_lock.h"
#include "game/levels/game.h"
#include "game/replay/check_home.h"
#include "game/replay/replay.h"

namespace {

constexpr const char kNotePrefix[] = "replay_working_";
constexpr const char kNoteSuffix[] = ".txt";

struct WorkingFile {
    std::string path;  // virtual
    bool save = false;
    uint64_t size = 0;  // a level: the bytes it was written with
    uint64_t hash = 0;
};

std::vector<WorkingFile> gFiles;
// What the note already lists (it only grows).
std::set<std::string> gNoted;
// The process's note, locked while it runs, and the tag its working files
// are named with (empty until the note is taken).
OS_Core::FileLock gNote;
std::string gTag;
// Why the note could not be taken or written ("" while it could), and the
// errno value of a write of it that failed (0 for any other failure).
std::string gNoteError;
int gNoteWriteErrno = 0;

std::string NoteName(const std::string& tag) { return kNotePrefix + tag + kNoteSuffix; }

// Whether a name is a note's: the prefix, a tag of digits and dashes, the
// suffix.
bool IsNoteName(const char* name) {
    const size_t prefix = sizeof kNotePrefix - 1;
    const size_t suffix = sizeof kNoteSuffix - 1;
    const size_t n = std::strlen(name);
    if (n <= prefix + suffix || n > prefix + suffix + 32 || std::strncmp(name, kNotePrefix, prefix) != 0 ||
        std::strcmp(name + n - suffix, kNoteSuffix) != 0)
        return false;
    for (size_t i = prefix; i < n - suffix; ++i)
        if ((name[i] < '0' || name[i] > '9') && name[i] != '-') return false;
    return true;
}

// A path a note may name: in the per-user folder, never above it.
bool SandboxPath(const std::string& path) {
    return ReplayPathWithin(path, "sandbox://") && path.size() > 10 && path.find(':', 10) == std::string::npos;
}

// A file a replay names for itself, right in the per-user folder (a path
// SandboxPath takes): "replay..." with the ending given. A note's line that
// names any other file is not one of its working files.
bool WorkingFileName(const std::string& path, const char* ending) {
    const std::string name = path.substr(10);
    const size_t n = std::strlen(ending);
    return name.find_first_of("/\\") == std::string::npos && name.compare(0, 6, "replay") == 0 && name.size() > 6 + n &&
           name.compare(name.size() - n, n, ending) == 0;
}

// Whether the real file holds exactly size bytes whose hash is hash.
bool Holds(const std::string& real, uint64_t size, uint64_t hash) {
    struct stat info {};
    if (stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) != size)
        return false;
    const int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint64_t h = Utils::kFnvHashStart;
    uint64_t total = 0;
    char block[65536];
    ssize_t got;
    while ((got = read(fd, block, sizeof block)) > 0) {
        h = Utils::FnvHash(block, static_cast<size_t>(got), h);
        total += static_cast<uint64_t>(got);
    }
    close(fd);
    return got == 0 && total == size && h == hash;
}

bool TakeNote();

// Appends a line to this process's note, taken when first needed; false
// (with gNoteError) when it can't.
bool Note(const std::string& line) {
    if (!TakeNote()) return false;
    const std::string text = line + "\n";
    // One write at the end: a line is whole or, cut by a kill, has no
    // newline and is not read.
    ssize_t wrote = -1;
    if (lseek(gNote.Fd(), 0, SEEK_END) >= 0) do
            wrote = write(gNote.Fd(), text.data(), text.size());
        while (wrote < 0 && errno == EINTR);
    if (wrote == static_cast<ssize_t>(text.size())) return true;
    gNoteWriteErrno = wrote < 0 ? errno : ENOSPC;
    gNoteError = "the note " + gNote.Path() +
                 " couldn't be written: " + (wrote < 0 ? std::strerror(errno) : std::string("the disk is full"));
    return false;
}

bool NoteOnce(const std::string& key, const std::string& line) {
    if (gNoted.count(key)) return true;
    if (!Note(line)) return false;
    gNoted.insert(key);
    return true;
}

struct NotedFile {
    char kind = 0;  // 's' save, 'l' level
    std::string path;
    uint64_t size = 0;
    uint64_t hash = 0;
};

// The whole lines of the note open at fd; lines that are not understood are
// left out.
std::vector<NotedFile> ReadNote(int fd) {
    std::vector<NotedFile> out;
    std::string text;
    char block[16384];
    ssize_t got;
    // A note lists every working file once: a few hundred kilobytes at most.
    for (off_t at = 0; (got = pread(fd, block, sizeof block, at)) > 0 && text.size() < (size_t{16} << 20); at += got)
        text.append(block, static_cast<size_t>(got));
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
        const std::string line = text.substr(start, end - start);
        NotedFile n;
        if (line.compare(0, 5, "save\t") == 0) {
            n.kind = 's';
            n.path = line.substr(5);
        } else if (line.compare(0, 6, "level\t") == 0) {
            unsigned long long size = 0;
            unsigned long long hash = 0;
            int used = 0;
            if (std::sscanf(line.c_str() + 6, "%llu\t%llx\t%n", &size, &hash, &used) != 2 || used <= 0) continue;
            n.kind = 'l';
            n.size = size;
            n.hash = hash;
            n.path = line.substr(6 + static_cast<size_t>(used));
        } else {
            continue;
        }
        if (SandboxPath(n.path) && WorkingFileName(n.path, n.kind == 's' ? ".sav" : "")) out.push_back(n);
    }
    return out;
}

// The names of the notes in the per-user folder, whose real path is base
// (ending in '/').
std::vector<std::string> NoteNames(const std::string& base) {
    std::vector<std::string> notes;
    DIR* dir = opendir(base.c_str());
    if (!dir) return notes;
    while (dirent* entry = readdir(dir))
        if (IsNoteName(entry->d_name)) notes.emplace_back(entry->d_name);
    closedir(dir);
    return notes;
}

// What the notes of running processes (their lock held) list, but the note
// named except: it stays, whatever a note of an ended process says.
std::set<std::string> ListedByRunning(const std::string& base, const std::string& except) {
    std::set<std::string> listed;
    for (const std::string& name : NoteNames(base)) {
        if (name == except || !OS_Core::FileLockHeld(base + name)) continue;
        const int fd = open((base + name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        for (const NotedFile& f : ReadNote(fd)) listed.insert(f.path);
        close(fd);
    }
    return listed;
}

// Removes what the note open at fd lists (its saves, its levels that still
// hold what was written there), for a note whose lock the caller holds; what
// inUse lists stays. Answers the files removed.
int SweepNote(int fd, const std::set<std::string>& inUse) {
    int removed = 0;
    for (const NotedFile& f : ReadNote(fd)) {
        if (inUse.count(f.path)) continue;
        if (Host().FixPath(f.path.c_str()).empty()) continue;
        const bool save = f.kind == 's';
        const uint64_t size = f.size, hash = f.hash;
        struct stat there {};
        if (lstat(Host().FixPath(f.path.c_str()).c_str(), &there) != 0) continue;
        if (RemoveIfItHolds(f.path.c_str(), [&](const std::string& real) { return save || Holds(real, size, hash); }))
            ++removed;
    }
    return removed;
}

bool gNoteTried = false;

// Takes this process's note when it has none yet: "replay_working_<pid>.txt",
// or, while another process holds that one (a process of another PID
// namespace sharing the folder) or something that is no note stands at the
// name, "..._<pid>-2.txt" and so on. A note of the
// name left by a process that ended is swept first. The tag is the note's
// (the process id when no note could be made).
bool TakeNote() {
    if (gNote.Holds()) return true;
    if (gNoteTried) return false;
    gNoteTried = true;
    gNoteWriteErrno = 0;
    const std::string pid = std::to_string(static_cast<long>(getpid()));
    gTag = pid;
    const std::string folder = Host().FixPath("sandbox://");
    if (folder.empty()) {
        gNoteError = "the game has no per-user folder";
        return false;
    }
    MakePlayersFolders("sandbox://");
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    gNoteError = "every note name for process " + pid + " is held in " + base;
    for (int k = 1, tries = 0; k <= 64 && tries < 256; ++tries) {
        const std::string tag = k == 1 ? pid : pid + "-" + std::to_string(k);
        std::string why;
        // A note this call made and could not lock goes again (FileLock).
        const OS_Core::FileLock::Result taken = gNote.Take(base + NoteName(tag), true, &why);
        if (taken == OS_Core::FileLock::Result::Failed) {
            // Something else at the name (a folder, another user's file):
            // the next name.
            struct stat there {};
            if (!gNote.LockRefused() && lstat((base + NoteName(tag)).c_str(), &there) == 0) {
                ++k;
                continue;
            }
            gNoteError = "the note " + base + NoteName(tag) + " couldn't be made and locked: " + why;
            return false;
        }
        if (taken == OS_Core::FileLock::Result::Held) {
            ++k;
            continue;
        }
        // Removed by a sweep between its opening and its locking: again.
        if (!ReplayLockStillNamed(gNote)) {
            gNote.Release();
            continue;
        }
        struct stat info {};
        if (fstat(gNote.Fd(), &info) == 0 && info.st_size > 0) {
            SweepNote(gNote.Fd(), ListedByRunning(base, NoteName(tag)));
            if (ftruncate(gNote.Fd(), 0) != 0) {
                gNoteWriteErrno = errno;
                gNoteError = "the note " + gNote.Path() + " couldn't be emptied: " + std::strerror(errno);
                gNote.Release();
                return false;
            }
        }
        gTag = tag;
        gNoteError.clear();
        return true;
    }
    return false;
}

}  // namespace

bool ReplayLockStillNamed(const OS_Core::FileLock& lock) {
    struct stat held {};
    struct stat named {};
    return lock.Holds() && fstat(lock.Fd(), &held) == 0 && lstat(lock.Path().c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool ReplayPathWithin(const std::string& path, const char* scheme) {
    if (!Utils::StartsWith(path, scheme) || path.find("..") != std::string::npos) return false;
    for (unsigned char c : path)
        if (c < 32) return false;
    return true;
}

std::string ReplayWorkingTag() {
    // A check's files are in its memory: no other process meets them.
    if (ReplayWorkingFilesInMemory()) return "check";
    TakeNote();
    return gTag;
}

std::string ReplayWorkingNoteError() { return gNoteError; }

int ReplayWorkingNoteWriteError() { return gNoteError.empty() ? 0 : gNoteWriteErrno; }

bool ReplayNoteWorkingFile(const std::string& path, std::string_view bytes) {
    WorkingFile file;
    file.path = path;
    file.size = bytes.size();
    file.hash = Utils::FnvHash(bytes.data(), bytes.size());
    for (WorkingFile& known : gFiles) {
        if (known.path == path) {
            known = file;
            file.path.clear();
        }
    }
    if (!file.path.empty()) gFiles.push_back(file);
    if (ReplayWorkingFilesInMemory()) return true;
    char head[64];
    std::snprintf(head, sizeof head, "level\t%llu\t%016llx\t", static_cast<unsigned long long>(file.size),
                  static_cast<unsigned long long>(file.hash));
    return NoteOnce(head + path, head + path);
}

bool ReplayNoteWorkingSave(const std::string& path) {
    for (const WorkingFile& known : gFiles)
        if (known.path == path) return true;
    WorkingFile file;
    file.path = path;
    file.save = true;
    gFiles.push_back(file);
    if (ReplayWorkingFilesInMemory()) return true;
    return NoteOnce("save\t" + path, "save\t" + path);
}

int ReplayWorkingSaves() {
    int n = 0;
    for (const WorkingFile& file : gFiles) n += file.save ? 1 : 0;
    return n;
}

bool ReplayWorkingFileNoted(const std::string& path) {
    for (const WorkingFile& file : gFiles)
        if (file.path == path) return true;
    return false;
}

void ReplayDropWorkingFile(const std::string& path) {
    for (size_t i = 0; i < gFiles.size(); ++i) {
        if (gFiles[i].path != path) continue;
        if (ReplayWorkingFilesInMemory() && CheckMemoryHost::Kept(path.c_str()))
            Host().DeleteFile(path.c_str());
        else
            RemoveGameFile(path.c_str());
        gFiles.erase(gFiles.begin() + static_cast<long>(i));
        return;
    }
}

bool ReplayWriteWorkingFile(const std::string& path, const char* bytes, size_t count, std::string* why) {
    if (ReplayWorkingFilesInMemory() && CheckMemoryHost::Kept(path.c_str())) {
        if (count > 0x7FFFFFFF) {
            if (why) *why = "it is larger than a file the game writes";
            return false;
        }
        return Host().WriteFile(path.c_str(), bytes, static_cast<int>(count));
    }
    const std::string real = Host().FixPath(path.c_str());
    SetLastWriteError(0);
    int error = real.empty() ? ENOENT : 0;
    if (error == 0 && !WriteGameFile(path.c_str(), bytes, count))
        error = LastWriteError() != 0 ? LastWriteError() : EIO;
    if (error == 0) return true;
    std::fprintf(stderr, "The replay couldn't write %s: %s\n", real.empty() ? path.c_str() : real.c_str(),
                 std::strerror(error));
    if (why) *why = WriteFailureText(error);
    return false;
}

void ReplayRemoveWorkingFiles() {
    if (ReplayWorkingFilesInMemory()) {
        for (const WorkingFile& file : gFiles) Host().DeleteFile(file.path.c_str());
        ReplayForgetWorkingFiles();
        return;
    }
    // A level that holds other bytes now was written by someone else: it
    // stays.
    for (const WorkingFile& file : gFiles) {
        if (Host().FixPath(file.path.c_str()).empty()) continue;
        const bool save = file.save;
        const uint64_t size = file.size, hash = file.hash;
        RemoveIfItHolds(file.path.c_str(), [&](const std::string& real) { return save || Holds(real, size, hash); });
    }
    // The note goes while it is still held: no sweep takes it meanwhile.
    if (gNote.Holds()) RemoveHeldLockFile(gNote.Path(), gNote.Fd());
    ReplayForgetWorkingFiles();
}

void ReplayForgetWorkingFiles() {
    gFiles.clear();
    gNoted.clear();
    gNote.Release();
    gTag.clear();
    gNoteError.clear();
    gNoteWriteErrno = 0;
    gNoteTried = false;
}

int ReplaySweepWorkingFiles() {
    const std::string folder = Host().FixPath("sandbox://");
    if (folder.empty()) return 0;
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    const std::set<std::string> inUse = ListedByRunning(base, std::string());
    int removed = 0;
    for (const std::string& name : NoteNames(base)) {
        // A note whose lock is held belongs to a process that runs (this
        // one's too: its own lock excludes another of its own).
        OS_Core::FileLock lock;
        if (lock.Take(base + name, false) != OS_Core::FileLock::Result::Taken || !ReplayLockStillNamed(lock)) continue;
        removed += SweepNote(lock.Fd(), inUse);
        RemoveHeldLockFile(lock.Path(), lock.Fd());
    }
    return removed;
}
