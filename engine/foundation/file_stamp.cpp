// The write rule of the player's files: stamps of what was read or written,
// the guarded replace, keep-both names and the regular-file check.

#include "engine/foundation/file_stamp.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/foundation/door_pass.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"

namespace {

std::atomic<FileActHook> gActHook{nullptr};

void ActStep(const char* step, const std::string& real) {
    if (FileActHook hook = gActHook.load()) hook(step, real);
}

FileStamp StampOfStat(const struct stat& st) {
    FileStamp stamp;
    stamp.kind = S_ISREG(st.st_mode) ? FileStamp::Kind::kFile : FileStamp::Kind::kOther;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<int64_t>(st.st_size);
    stamp.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    stamp.changedSeconds = static_cast<int64_t>(st.st_ctim.tv_sec);
    stamp.changedNanoseconds = static_cast<int64_t>(st.st_ctim.tv_nsec);
    stamp.mode = static_cast<uint32_t>(st.st_mode & 07777);
    return stamp;
}

// The same file, unchanged since: its change time too, which moves with
// every change (also one whose modification time was put back).
bool SameIdentity(const FileStamp& a, const FileStamp& b) {
    return a.kind == b.kind && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds &&
           a.changedSeconds == b.changedSeconds && a.changedNanoseconds == b.changedNanoseconds;
}

// The same for a file the game itself has just renamed (a rename moves the
// change time).
bool SameMovedFile(const FileStamp& a, const FileStamp& b) {
    return a.kind == b.kind && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds;
}

int64_t Nanoseconds(int64_t seconds, int64_t nanoseconds) { return seconds * 1000000000 + nanoseconds; }

// Whether the file's times lie within its file system's tick of now: a
// change within that tick shows in no time (a file system of whole
// seconds, or two). Times without nanoseconds are taken as such a one's.
bool WithinTick(const FileStamp& stamp) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const bool whole = stamp.modifiedNanoseconds == 0 && stamp.changedNanoseconds == 0;
    const int64_t tick = whole ? int64_t{2000000000} : int64_t{50000000};
    const int64_t latest = std::max(Nanoseconds(stamp.modifiedSeconds, stamp.modifiedNanoseconds),
                                    Nanoseconds(stamp.changedSeconds, stamp.changedNanoseconds));
    return Nanoseconds(now.tv_sec, now.tv_nsec) - latest < tick;
}

// Whether the stamp of what was read or looked at carries the digest of the
// bytes: a small file always, a large one whose times are within a tick.
bool DigestKept(const FileStamp& stamp) {
    return stamp.IsFile() && (stamp.size <= kStampDigestLimit || WithinTick(stamp));
}

bool IsMissingError(int error) { return error == ENOENT || error == ENOTDIR; }

// What stands at the real path, links followed.
FileStamp StampReal(const std::string& real) {
    FileStamp stamp;
    struct stat st;
    if (real.empty()) {
        stamp.kind = FileStamp::Kind::kOther;
        return stamp;
    }
    if (stat(real.c_str(), &st) != 0) {
        if (!IsMissingError(errno)) stamp.kind = FileStamp::Kind::kOther;
        return stamp;
    }
    return StampOfStat(st);
}

// Reads the open file to its end; false on a read error or beyond limit
// (tooLarge set).
bool ReadToEnd(int fd, std::string& bytes, size_t limit, bool& tooLarge, int& error) {
    bytes.clear();
    tooLarge = false;
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (bytes.size() + static_cast<size_t>(n) > limit) {
            tooLarge = true;
            return false;
        }
        bytes.append(chunk, static_cast<size_t>(n));
    }
}

// The digest of the file at the real path while it is still the file now
// describes (moved: as the game's own rename left it); false when it can't
// be read or is another file by then.
bool DigestOfReal(const std::string& real, const FileStamp& now, Utils::Sha256Digest& digest, bool moved = false) {
    const int fd = open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    std::string bytes;
    bool tooLarge = false;
    int error = 0;
    const bool read = fstat(fd, &st) == 0 &&
                      (moved ? SameMovedFile(StampOfStat(st), now) : SameIdentity(StampOfStat(st), now)) &&
                      ReadToEnd(fd, bytes, static_cast<size_t>(now.size), tooLarge, error);
    close(fd);
    if (!read || static_cast<int64_t>(bytes.size()) != now.size) return false;
    digest = Utils::Sha256Of(bytes);
    return true;
}

// Whether now (at real) holds what noted describes.
bool Agrees(const FileStamp& noted, const FileStamp& now, const std::string& real) {
    if (noted.kind != now.kind) return false;
    if (now.IsMissing()) return true;
    if (!now.IsFile()) return false;
    // The bytes decide where they are known: the same bytes written again
    // are no change, and a change within one tick of a coarse clock is one.
    if (noted.hasDigest) {
        Utils::Sha256Digest digest{};
        return noted.size == now.size && DigestOfReal(real, now, digest) && digest == noted.digest;
    }
    return SameIdentity(noted, now);
}

// Whether the file the game has just moved to moved (a real path) is the
// one noted describes.
bool MovedIsNoted(const std::string& moved, const FileStamp& noted) {
    const FileStamp there = StampReal(moved);
    if (!SameMovedFile(there, noted) && !(noted.hasDigest && there.IsFile() && there.size == noted.size)) return false;
    if (!noted.hasDigest) return true;
    Utils::Sha256Digest digest{};
    return DigestOfReal(moved, there, digest, true) && digest == noted.digest;
}

std::string Resolved(const char* path) { return path ? Host().FixPath(path) : std::string(); }

std::string TemporaryBeside(const std::string& real) {
    // From a start of this run's own: a process of the same id before it
    // (the same PID in a container at every start) may have left its
    // temporary files under the first numbers.
    static std::atomic<unsigned> serial{WriteSerialStart()};
    return real + ".~" + std::to_string(getpid()) + "." + std::to_string(serial.fetch_add(1));
}

// The kind of thing that is no regular file, in words.
std::string NotAFileText(const std::string& real) {
    struct stat st;
    if (real.empty()) return "its path can't be resolved";
    // A name that can't be looked at (a loop of links): the system's reason.
    if (stat(real.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "a folder stands in its place";
    return "it is not a plain file";
}

// The error a write that meets no regular file at its name reports: a
// folder's own, else EINVAL (callers say "it is not a plain file").
int NotAFileError(const std::string& real) {
    struct stat st;
    if (!real.empty() && stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
    // A name that can't be looked at: the system's own reason (a loop of
    // links, an error of the disk), never "no plain file".
    if (!real.empty() && stat(real.c_str(), &st) != 0) return errno;
    return EINVAL;
}

void Say(std::string* why, const std::string& text) {
    if (why) *why = text;
}

// A file the host keeps with no real path (a check's, in its memory): no
// other process reaches it, so one read is whole.
WholeRead ReadHostKept(const char* path, std::string& bytes, FileStamp& stamp, std::string* why, size_t limit) {
    stamp = FileStamp();
    int count = 0;
    char* data = Host().ReadFile(path, &count);
    if (!data) {
        Say(why, "it can't be read");
        return WholeRead::kFailed;
    }
    if (count > 0) bytes.assign(data, static_cast<size_t>(count));
    delete[] data;
    stamp.kind = FileStamp::Kind::kFile;
    stamp.size = static_cast<int64_t>(bytes.size());
    if (bytes.size() > limit) {
        bytes.clear();
        Say(why, "it is larger than such a file can be");
        return WholeRead::kTooLarge;
    }
    if (stamp.size <= kStampDigestLimit) {
        stamp.digest = Utils::Sha256Of(bytes);
        stamp.hasDigest = true;
    }
    return WholeRead::kRead;
}

// A file's name as the player is told it: its last part.
std::string KeptNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name a file of the player's goes to while the rule checks it before
// removing it: beside it, and never taken for a writer's temporary file.
std::string MovedAsideName(const std::string& named) { return TemporaryBeside(named) + ".out"; }

// Moves a file of someone else's that an act of the rule met at from (a
// real path) to the first free keep-both name of path ("NAME (kept).EXT"),
// never replacing one, and tells the player; false when it stays at from.
// Numbered on past the game's own kept copies' limit: left at a writer's
// temporary name, a later sweep of ended writers' files would take it.
bool KeepMet(const std::string& from, const char* path, const char* mark = "kept") {
    std::string kept;
    for (int n = 1; n <= 999999 && kept.empty(); ++n) {
        const std::string beside = KeepBothPath(path, n, mark);
        const std::string target = Resolved(beside.c_str());
        if (target.empty()) break;
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            kept = beside;
        } else if (errno != EEXIST) {
            if (link(from.c_str(), target.c_str()) == 0) {
                unlink(from.c_str());
                kept = beside;
            } else if (errno != EEXIST) {
                break;
            }
        }
    }
    const std::string name = KeptNameOf(path ? path : "");
    if (kept.empty()) {
        TellFileNote("A file that came at " + name + " while the game wrote it could not be put back: it is kept as " +
                     from + ".");
        return false;
    }
    TellFileNote("A file that came at " + name + " while the game wrote it is kept as " + KeptNameOf(kept) + ".");
    return true;
}

// Puts the finished temporary file (made, held open) at real while real
// still holds what now describes. 0 when placed, -1 when real is not as
// described (the temporary file is removed; a file that came meanwhile is
// put back, or kept beside), else the errno of the failure.
int PlaceTemporary(const std::string& temp, const std::string& real, const FileStamp& now, const FileStamp& noted,
                   const char* path, const struct stat& made) {
    if (now.IsMissing()) {
        if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, real.c_str(), RENAME_NOREPLACE) == 0) return 0;
        int error = errno;
        if (error == EINVAL || error == ENOSYS) {
            // A file system without the no-replace rename: a hard link never
            // replaces either; without those, a last look and the rename.
            if (link(temp.c_str(), real.c_str()) == 0) {
                unlink(temp.c_str());
                return 0;
            }
            error = errno;
            if (error != EEXIST) {
                struct stat st;
                if (lstat(real.c_str(), &st) != 0 && IsMissingError(errno))
                    return std::rename(temp.c_str(), real.c_str()) == 0 ? 0 : errno;
                error = EEXIST;
            }
        }
        if (error == EEXIST) {
            unlink(temp.c_str());
            return -1;
        }
        return error;
    }
    const auto ours = [&made](const std::string& at) {
        struct stat st;
        return lstat(at.c_str(), &st) == 0 && st.st_dev == made.st_dev && st.st_ino == made.st_ino;
    };
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, real.c_str(), RENAME_EXCHANGE) == 0) {
        ActStep("exchanged", real);
        // The file that was at the name now stands at the temporary name:
        // it must be the one looked at, else it goes back.
        // By its bytes where they are known: a file system that gives a
        // freed inode to the next file, with the same size and time within
        // its clock's tick, can make another file look the same.
        if (MovedIsNoted(temp, noted.hasDigest && noted.size == now.size ? noted : now)) {
            unlink(temp.c_str());
            return 0;
        }
        // Put back. Whatever comes to the temporary name by that is removed
        // only when it is the game's own file.
        if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, real.c_str(), RENAME_EXCHANGE) == 0) {
            if (ours(temp))
                unlink(temp.c_str());
            else
                KeepMet(temp, path);
        } else if (!(IsMissingError(errno) &&
                     renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, real.c_str(), RENAME_NOREPLACE) == 0)) {
            KeepMet(temp, path);
        }
        return -1;
    }
    const int error = errno;
    if (IsMissingError(error)) {
        unlink(temp.c_str());
        return -1;
    }
    if (error != EINVAL && error != ENOSYS) return error;
    // A file system without the exchange: a last look, then the rename.
    if (!SameIdentity(StampReal(real), now)) {
        unlink(temp.c_str());
        return -1;
    }
    return std::rename(temp.c_str(), real.c_str()) == 0 ? 0 : errno;
}

// Moves the file at named (a real path, a link as the link) to target, which
// must be free, and checks that what moved is what noted describes; when
// it is not, it goes back to named, or beside it when named is taken by
// then. 0 when moved, -1 when it was another file (why says so), else the
// errno of a failed move (EEXIST when target is taken).
int MoveChecked(const std::string& named, const std::string& target,
                const std::function<bool(const std::string& moved)>& isIt, const char* path) {
    if (renameat2(AT_FDCWD, named.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) return errno;
        // A file system without the no-replace rename.
        struct stat st;
        if (lstat(target.c_str(), &st) == 0) return EEXIST;
        if (std::rename(named.c_str(), target.c_str()) != 0) return errno;
    }
    ActStep("moved", named);
    if (isIt(target)) return 0;
    if (renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, named.c_str(), RENAME_NOREPLACE) != 0) KeepMet(target, path);
    return -1;
}

int MoveNoted(const std::string& named, const std::string& target, const FileStamp& noted, const char* path) {
    return MoveChecked(
        named, target, [&noted](const std::string& moved) { return MovedIsNoted(moved, noted); }, path);
}

// Removes what stands at the name once it moved out of the way and isIt
// said it is the file meant; another goes back.
bool RemoveChecked(const char* path, const std::string& named,
                   const std::function<bool(const std::string& moved)>& isIt, std::string* why) {
    const std::string out = MovedAsideName(named);
    const int moved = MoveChecked(named, out, isIt, path);
    if (moved == -1) {
        Say(why, "it changed since the game read or wrote it");
        return false;
    }
    if (moved != 0) {
        if (IsMissingError(moved)) return true;
        Say(why, std::strerror(moved));
        return false;
    }
    if (unlink(out.c_str()) == 0 || IsMissingError(errno)) return true;
    const int error = errno;
    // Not removed: it goes back.
    if (renameat2(AT_FDCWD, out.c_str(), AT_FDCWD, named.c_str(), RENAME_NOREPLACE) != 0) KeepMet(out, path);
    Say(why, std::strerror(error));
    return false;
}

}  // namespace

FileStamp StampFile(const char* path, bool withDigest) {
    const std::string real = Resolved(path);
    FileStamp stamp = StampReal(real);
    // A large file within a tick of its change is known by its bytes too.
    if (stamp.IsFile() &&
        ((withDigest && stamp.size <= kStampDigestLimit) || (stamp.size > kStampDigestLimit && WithinTick(stamp))))
        stamp.hasDigest = DigestOfReal(real, stamp, stamp.digest);
    return stamp;
}

bool StillAsStamped(const char* path, const FileStamp& noted) {
    const std::string real = Resolved(path);
    return Agrees(noted, StampReal(real), real);
}

WholeRead ReadFileWhole(const char* path, std::string& bytes, FileStamp& stamp, std::string* why, size_t limit) {
    bytes.clear();
    const std::string real = Resolved(path);
    if (real.empty() && path && Host().DoesFileExist(path)) return ReadHostKept(path, bytes, stamp, why, limit);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Looked at first: a FIFO is never opened (it would wait for a writer).
        stamp = StampReal(real);
        if (stamp.IsMissing()) return WholeRead::kMissing;
        if (!stamp.IsFile()) {
            Say(why, NotAFileText(real));
            return WholeRead::kNotAFile;
        }
        if (static_cast<uint64_t>(stamp.size) > limit) {
            Say(why, "it is larger than such a file can be");
            return WholeRead::kTooLarge;
        }
        // Through the host, as every file the game reads.
        int count = 0;
        errno = 0;
        char* data = Host().ReadFile(path, &count);
        const int error = errno;
        if (data && count > 0) bytes.assign(data, static_cast<size_t>(count));
        delete[] data;
        const FileStamp after = StampReal(real);
        if (!data) {
            if (after.IsMissing()) {
                stamp = after;
                return WholeRead::kMissing;
            }
            if (!SameIdentity(after, stamp)) continue;
            Say(why, error != 0 ? std::string(std::strerror(error)) : std::string("it can't be read"));
            return WholeRead::kFailed;
        }
        // Written to while read: the bytes may be half of each.
        if (!SameIdentity(after, stamp) || static_cast<int64_t>(bytes.size()) != stamp.size) {
            bytes.clear();
            continue;
        }
        if (DigestKept(stamp)) {
            stamp.digest = Utils::Sha256Of(bytes);
            stamp.hasDigest = true;
        }
        return WholeRead::kRead;
    }
    bytes.clear();
    Say(why, "it kept changing while it was read");
    return WholeRead::kFailed;
}

GuardedWrite ReplaceFile(const char* path, const void* bytes, size_t count, const FileStamp& noted, FileStamp* written,
                         std::string* why) {
    if (path) NoteDoorKind(path);
    DoorPass pass;
    const std::string named = Resolved(path);
    // A link stays: the file it leads to takes the bytes.
    const std::string real = named.empty() ? named : WriteTargetOf(named);
    // A file the host keeps with no real path (a check's, in its memory):
    // no other process reaches it.
    if (real.empty() && path && std::strstr(path, "://") &&
        Host().WriteFile(path, static_cast<const char*>(bytes), static_cast<int>(count))) {
        if (written) {
            *written = FileStamp();
            written->kind = FileStamp::Kind::kFile;
            written->size = static_cast<int64_t>(count);
            written->digest = Utils::Sha256Of(static_cast<const char*>(bytes), count);
            written->hasDigest = true;
        }
        return GuardedWrite::kWritten;
    }
    if (real.empty()) {
        SetLastWriteError(ENOENT);
        Say(why, "its path can't be resolved");
        return GuardedWrite::kFailed;
    }
    struct stat st;
    // A loop of links is no file either.
    if (lstat(real.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        SetLastWriteError(ELOOP);
        Say(why, std::strerror(ELOOP));
        return GuardedWrite::kNotAFile;
    }
    const FileStamp now = StampReal(real);
    if (now.kind == FileStamp::Kind::kOther) {
        SetLastWriteError(NotAFileError(real));
        Say(why, NotAFileText(real));
        return GuardedWrite::kNotAFile;
    }
    if (!Agrees(noted, now, real)) {
        Say(why, "it changed since the game read or wrote it");
        return GuardedWrite::kChanged;
    }
    ActStep("looked", real);
    // The bytes go through the host's own write (a file of its own beside
    // the target, renamed to a temporary name here), then are exchanged with
    // what stands at the name.
    if (real.find('/') != std::string::npos) Host().MakeDirectory(path);
    std::string temp;
    int hold = -1;
    struct stat made;
    for (int attempt = 0; hold < 0 && attempt < 10; ++attempt) {
        temp = TemporaryBeside(real);
        if (!Host().WriteFile(temp.c_str(), static_cast<const char*>(bytes), static_cast<int>(count))) {
            const int error = LastWriteError() != 0 ? LastWriteError() : EIO;
            unlink(temp.c_str());
            Say(why, std::strerror(error));
            return GuardedWrite::kFailed;
        }
        // Held as a write in progress until it is in place (the sweep of
        // ended writers' temporary files leaves it).
        // Open for writing: a write lock, which the sweep respects, needs
        // it (a file made read-only is held by its process id alone).
        hold = open(temp.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (hold < 0 && errno == EACCES) hold = open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (hold >= 0 && HoldWriteTemporary(hold, temp) == TemporaryHold::kGone) {
            close(hold);
            hold = -1;
        }
    }
    if (hold < 0 || fstat(hold, &made) != 0 || !S_ISREG(made.st_mode)) {
        const int error = errno != 0 ? errno : EIO;
        if (hold >= 0) close(hold);
        unlink(temp.c_str());
        SetLastWriteError(error);
        Say(why, std::strerror(error));
        return GuardedWrite::kFailed;
    }
    // A replaced file keeps the mode its owner gave it.
    int error = 0;
    if (now.IsFile() && (made.st_mode & 07777) != now.mode) {
        if (fchmod(hold, static_cast<mode_t>(now.mode)) != 0 || fstat(hold, &made) != 0) error = errno;
    }
    const char* data = static_cast<const char*>(bytes);
    int placed = error;
    if (error == 0) placed = PlaceTemporary(temp, real, now, noted, path, made);
    // As it stands in place (the rename moved its change time).
    if (placed == 0) fstat(hold, &made);
    close(hold);
    if (placed == -1) {
        SetLastWriteError(0);
        Say(why, "it changed since the game read or wrote it");
        return GuardedWrite::kChanged;
    }
    if (placed != 0) {
        unlink(temp.c_str());
        SetLastWriteError(placed);
        Say(why, std::strerror(placed));
        FileFailureLine("unable to create file %s with error %d", real.c_str(), placed);
        return GuardedWrite::kFailed;
    }
    SetLastWriteError(0);
    if (written) {
        *written = StampOfStat(made);
        // Within its tick by now, whatever its size.
        written->digest = Utils::Sha256Of(data ? data : "", count);
        written->hasDigest = true;
    }
    // As every committed file: queued for the cloud copy where that applies.
    if (IsAutoCloudLocation(path) && Host().HasCloud())
        Host().CloudQueuePut(FilenameToCloudKey(String(path)).c(), data, static_cast<int>(count));
    return GuardedWrite::kWritten;
}

std::string KeepBothPath(const char* path, int n, const char* mark) {
    const std::string text = path ? path : "";
    size_t start = text.find_last_of("/\\");
    start = start == std::string::npos ? 0 : start + 1;
    size_t dot = text.rfind('.');
    if (dot == std::string::npos || dot <= start) dot = text.size();
    // A kept copy of the mark ("NAME (MARK).EXT", "NAME (MARK N).EXT"): its
    // copies are its file's, never a copy of a copy.
    const std::string open = std::string(" (") + (mark ? mark : "");
    const size_t at = text.rfind(open, dot);
    if (at != std::string::npos && at >= start && dot > 0 && text[dot - 1] == ')') {
        const std::string number = text.substr(at + open.size(), dot - 1 - at - open.size());
        const bool numbered =
            number.size() > 1 && number[0] == ' ' && number.find_first_not_of("0123456789", 1) == std::string::npos;
        if (number.empty() || numbered) return KeepBothPath((text.substr(0, at) + text.substr(dot)).c_str(), n, mark);
    }
    std::string note = std::string(" (") + (mark ? mark : "");
    if (n > 1) note += " " + std::to_string(n);
    note += ")";
    return text.substr(0, dot) + note + text.substr(dot);
}

GuardedWrite WriteKeepingBoth(const char* path, const void* bytes, size_t count, std::string* keptAs,
                              FileStamp* written, std::string* why, const char* mark) {
    const std::string ours(static_cast<const char*>(bytes), count);
    for (int n = 1; n <= 99; ++n) {
        const std::string beside = KeepBothPath(path, n, mark);
        // A copy of the same bytes kept already is not written again.
        std::string there;
        FileStamp stamp;
        if (StampFile(beside.c_str()).size == static_cast<int64_t>(count) &&
            ReadFileWhole(beside.c_str(), there, stamp) == WholeRead::kRead && there == ours) {
            if (keptAs) *keptAs = beside;
            if (written) *written = stamp;
            return GuardedWrite::kWritten;
        }
        const GuardedWrite result = ReplaceFile(beside.c_str(), bytes, count, FileStamp(), written, why);
        if (result == GuardedWrite::kWritten) {
            if (keptAs) *keptAs = beside;
            return result;
        }
        if (result == GuardedWrite::kFailed) return result;
    }
    Say(why, "every name to keep it beside is taken");
    return GuardedWrite::kFailed;
}

bool RemoveIfUnchanged(const char* path, const FileStamp& noted, std::string* why) {
    if (path) NoteDoorKind(path);
    DoorPass pass;
    const std::string named = Resolved(path);
    struct stat st;
    if (named.empty() || (lstat(named.c_str(), &st) != 0 && IsMissingError(errno))) return true;
    const std::string real = WriteTargetOf(named);
    if (!Agrees(noted, StampReal(real), real)) {
        Say(why, "it changed since the game read or wrote it");
        return false;
    }
    ActStep("looked", real);
    // Moved out of the way first: only the file looked at is removed.
    return RemoveChecked(
        path, named, [&noted](const std::string& moved) { return MovedIsNoted(moved, noted); }, why);
}

bool RemoveIfItHolds(const char* path, const std::function<bool(const std::string& real)>& holds, std::string* why) {
    if (path) NoteDoorKind(path);
    DoorPass pass;
    const std::string named = Resolved(path);
    struct stat st;
    if (named.empty()) return true;
    if (lstat(named.c_str(), &st) != 0) {
        if (IsMissingError(errno)) return true;
        Say(why, std::strerror(errno));
        return false;
    }
    // A file, or a link as the link; a folder or a device stays.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        Say(why, NotAFileText(named));
        return false;
    }
    return RemoveChecked(path, named, holds, why);
}

std::string SetAsideUnreadable(const char* path, const FileStamp& noted, std::string* why) {
    if (path) NoteDoorKind(path);
    DoorPass pass;
    const std::string named = Resolved(path);
    const std::string real = named.empty() ? named : WriteTargetOf(named);
    if (real.empty()) {
        Say(why, "its path can't be resolved");
        return std::string();
    }
    if (!Agrees(noted, StampReal(real), real)) {
        Say(why, "it changed since the game read it");
        return std::string();
    }
    ActStep("looked", real);
    // The bytes, known to tell a copy set aside before that holds the same.
    FileStamp known = noted;
    if (!known.hasDigest && named == real) known.hasDigest = DigestOfReal(real, StampReal(real), known.digest);
    const auto holdsThem = [&known](const std::string& target) {
        const FileStamp there = StampReal(target);
        Utils::Sha256Digest digest{};
        return known.hasDigest && there.IsFile() && there.size == known.size && DigestOfReal(target, there, digest) &&
               digest == known.digest;
    };
    // The name itself moves (a link moves as the link), and is checked once
    // it moved.
    for (int n = 1; n <= 99; ++n) {
        const std::string target = named + ".unreadable" + (n > 1 ? "-" + std::to_string(n) : std::string());
        const int moved = MoveNoted(named, target, noted, path);
        if (moved == 0) return target;
        // The same bytes set aside before: that copy keeps them, and the
        // file (checked to be the one read) goes.
        if (moved == EEXIST && named == real && holdsThem(target) &&
            RemoveChecked(
                path, named, [&known](const std::string& out) { return MovedIsNoted(out, known); }, why))
            return target;
        if (moved == EEXIST) continue;
        Say(why, moved == -1 ? std::string("it changed since the game read it") : std::strerror(moved));
        return std::string();
    }
    Say(why, "every name to set it aside as is taken");
    return std::string();
}

RuleOutcome WriteUnderRule(const char* path, const std::string& bytes, FileStamp& noted, const RuleWrite& rule,
                           KeptCopy* kept) {
    RuleOutcome outcome;
    std::string ours = bytes;
    FileStamp expected = noted;
    // The kind's own merge, for this writer, where the write brings none.
    std::function<bool(const std::string&, std::string&)> merge = rule.merge;
    if (!merge) {
        const FileKind* kind = path ? FileKindOf(path) : nullptr;
        if (kind && kind->merge) {
            const void* writer = rule.writer;
            merge = [kind, writer](const std::string& theirs, std::string& mine) {
                return kind->merge(theirs, mine, writer);
            };
        }
    }
    bool merged = false;
    bool recreated = false;
    std::string standing;  // why the game's bytes go beside the file
    for (int round = 0; round < 4 && standing.empty(); ++round) {
        const FileStamp now = StampFile(path);
        if (now.IsPlaceholder() && !rule.overPlaceholder) {
            standing = "it is empty: it may still be arriving";
            break;
        }
        std::string why;
        FileStamp written;
        const GuardedWrite result = ReplaceFile(path, ours.data(), ours.size(), expected, &written, &why);
        if (result == GuardedWrite::kWritten) {
            noted = written;
            outcome.kind = merged      ? RuleOutcome::Kind::kMerged
                           : recreated ? RuleOutcome::Kind::kRecreated
                                       : RuleOutcome::Kind::kWritten;
            outcome.written = std::move(ours);
            return outcome;
        }
        // Only a regular file is written: anything else stays, unwritten.
        if (result == GuardedWrite::kFailed || result == GuardedWrite::kNotAFile) {
            outcome.kind = RuleOutcome::Kind::kFailed;
            outcome.why = why;
            return outcome;
        }
        // Changed: what stands there now is read again.
        std::string theirs;
        FileStamp stamp;
        const WholeRead read = ReadFileWhole(path, theirs, stamp, &why, rule.mergeLimit);
        if (read == WholeRead::kMissing) {
            expected = stamp;
            recreated = true;
            continue;
        }
        if (read == WholeRead::kNotAFile) {
            SetLastWriteError(NotAFileError(Resolved(path)));
            outcome.kind = RuleOutcome::Kind::kFailed;
            outcome.why = why;
            return outcome;
        }
        if (read == WholeRead::kRead && stamp.IsPlaceholder()) {
            if (!rule.overPlaceholder) {
                standing = "it is empty: it may still be arriving";
                break;
            }
            expected = stamp;
            continue;
        }
        if (read != WholeRead::kRead) {
            standing = why;
            break;
        }
        if (!merge || !merge(theirs, ours)) {
            standing = "it changed since the game read or wrote it";
            break;
        }
        expected = stamp;
        merged = true;
    }
    if (standing.empty()) standing = "it kept changing while the game wrote it";
    std::string why;
    FileStamp keptStamp;
    const std::string keep = rule.keptForm ? rule.keptForm(ours) : ours;
    // The copy kept before, while it is as the game wrote it, takes the bytes.
    bool keptAgain = kept && !kept->path.empty() &&
                     ReplaceFile(kept->path.c_str(), keep.data(), keep.size(), kept->stamp, &keptStamp, &why) ==
                         GuardedWrite::kWritten;
    if (keptAgain) {
        outcome.keptAs = kept->path;
    } else if (WriteKeepingBoth(path, keep.data(), keep.size(), &outcome.keptAs, &keptStamp, &why, rule.mark) !=
               GuardedWrite::kWritten) {
        outcome.kind = RuleOutcome::Kind::kFailed;
        outcome.why = why;
        return outcome;
    }
    if (kept) {
        kept->path = outcome.keptAs;
        kept->stamp = keptStamp;
    }
    outcome.kind = RuleOutcome::Kind::kKeptBoth;
    outcome.why = standing;
    outcome.written = std::move(ours);
    return outcome;
}

void PlayersFile::SetPath(std::string path) {
    mPath = std::move(path);
    mNoted = FileStamp();
    mKept = KeptCopy();
}

void PlayersFile::Look() {
    mNoted = StampFile(mPath.c_str());
    if (!mNoted.IsFile()) return;
    const std::string real = Resolved(mPath.c_str());
    const int fd = open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        mNoted.kind = FileStamp::Kind::kOther;
    else
        close(fd);
}

WholeRead PlayersFile::Read(std::string& bytes, std::string* why, size_t limit) {
    const WholeRead read = ReadFileWhole(mPath.c_str(), bytes, mNoted, why, limit);
    // Not read, so never replaced: a later write keeps both.
    if (read == WholeRead::kFailed || read == WholeRead::kTooLarge) mNoted.kind = FileStamp::Kind::kOther;
    return read;
}

RuleOutcome PlayersFile::Write(const std::string& bytes, const RuleWrite& rule) {
    return WriteUnderRule(mPath.c_str(), bytes, mNoted, rule, &mKept);
}

bool PlayersFile::Remove(std::string* why) {
    if (!RemoveIfUnchanged(mPath.c_str(), mNoted, why)) return false;
    mNoted = FileStamp();
    return true;
}

namespace {

struct FileNotes {
    std::mutex lock;
    std::vector<std::string> notes;
};

FileNotes& Notes() {
    static FileNotes* notes = new FileNotes;
    return *notes;
}

}  // namespace

void SetFileActHook(FileActHook hook) { gActHook.store(hook); }

void TellFileNote(const std::string& text) {
    if (text.empty()) return;
    // In the log at once: a note of the game's end has no menus to show it.
    Host().ConsoleLine(("!Files: " + text).c_str());
    FileNotes& notes = Notes();
    std::lock_guard<std::mutex> guard(notes.lock);
    notes.notes.push_back(text);
}

std::vector<std::string> TakeFileNotes() {
    FileNotes& notes = Notes();
    std::lock_guard<std::mutex> guard(notes.lock);
    std::vector<std::string> taken;
    taken.swap(notes.notes);
    return taken;
}
