// The door's kinds of file and its acts on files the game alone makes:
// folders, whole files of its own, logs, lock files, the folder's write
// check, the sweep of writers' leftovers and the staged save's copy.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/foundation/door_pass.h"
#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"

namespace {

// Keeps one process-wide list of declared file kinds, matches paths against it, and changes files
// in the player's folders. An act either holds a DoorPass around its own system calls or hands the
// change to ReplaceFile, RemoveIfUnchanged, RemoveIfItHolds or WriteUnderRule, which hold their
// own. A change at a path that no kind claims still goes ahead, but is counted and told, so kinds
// have to be declared before the first change. The list, the count and the told paths share one
// lock. Several of the writing acts leave their reason in the last write error.
struct Kinds {
    std::mutex lock;
    // Held by pointer so that a FileKind keeps its address when the list grows: callers get raw
    // pointers and use them after the lock is released.
    std::vector<std::unique_ptr<FileKind>> list;
    // Real paths already told, so that one file written again and again gives one line.
    std::vector<std::string> toldKindless;
    // Counts changes, not paths: the same path changed twice adds two.
    int kindless = 0;
};
Kinds& TheKinds() {
    // Never freed, so code that still runs while statics are destroyed at exit can use it.
    static Kinds* kinds = new Kinds;
    return *kinds;
}

// Takes both forms of path: one with "://" goes through the host, a real one comes back as it is.
std::string Resolve(const std::string& path) {
    return path.find("://") == std::string::npos ? path : Host().FixPath(path.c_str());
}

// '*' matches any run of bytes.
bool Glob(const char* pattern, const char* text) {
    if (*pattern == '\0') return *text == '\0';
    // Tries the rest of the pattern at each tail of the text, the empty one too, so "log*" matches
    // "log" as well as "log.1".
    if (*pattern == '*') {
        for (const char* at = text;; ++at) {
            if (Glob(pattern + 1, at)) return true;
            if (*at == '\0') return false;
        }
    }
    // At the end of the text a literal can't equal the terminator, so the recursion never steps
    // past it.
    return *pattern == *text && Glob(pattern + 1, text + 1);
}

// The folder keeps its slash: "/a/b.kv" gives "/a/" and "b.kv", while a bare "b.kv" gives an empty
// folder.
void SplitReal(const std::string& real, std::string& folder, std::string& name) {
    const size_t slash = real.rfind('/');
    folder = slash == std::string::npos ? std::string() : real.substr(0, slash + 1);
    name = slash == std::string::npos ? real : real.substr(slash + 1);
}

// The names a file of a kind may stand under, from its own: itself, and
// without the door's temporary or set-aside ending and a kept copy's mark.
std::vector<std::string> BaseNames(const std::string& name) {
    std::vector<std::string> names{name};
    std::string base = name;
    // "save.kv.~123.0" becomes "save.kv". This cut comes first, so a temporary of a set-aside file
    // loses both endings. A name that starts with ".~" stays whole.
    const size_t temporary = base.rfind(".~");
    if (temporary != std::string::npos && temporary > 0) base = base.substr(0, temporary);
    // Cuts from the ending onward, so a numbered "save.kv.unusable-2" also comes down to
    // "save.kv".
    for (const char* ending : {".unreadable", ".unusable"}) {
        const size_t aside = base.rfind(ending);
        if (aside != std::string::npos && aside > 0) base = base.substr(0, aside);
    }
    names.push_back(base);
    // "NAME (MARK).EXT" and "NAME (MARK N).EXT".
    const size_t dot = base.rfind('.');
    // A dot in first place starts a hidden file's name, not an extension.
    const std::string stem = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : base.substr(dot);
    if (!stem.empty() && stem.back() == ')') {
        // "save (kept 2).kv" adds "save.kv". Whatever stands in the brackets is accepted as a
        // mark; the bracketed name stays in the list too, so a pattern written with brackets still
        // matches.
        const size_t open = stem.rfind(" (");
        if (open != std::string::npos && open > 0) names.push_back(stem.substr(0, open) + ext);
    }
    return names;
}

bool KindHolds(const FileKind& kind, const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& pattern : kind.paths) {
        std::string patternFolder, patternName;
        SplitReal(Resolve(pattern), patternFolder, patternName);
        // Folders are compared whole, so '*' works only in the name part and a kind doesn't reach
        // into subfolders.
        if (patternFolder != folder) continue;
        for (const std::string& name : names)
            if (Glob(patternName.c_str(), name.c_str())) return true;
    }
    return false;
}

}  // namespace

// A change at a path of no declared kind: made, and told once.
void NoteDoorKind(const std::string& path) {
    if (!Host().HasApp()) return;
    const std::string real = Resolve(path);
    // Asked before the lock is taken: FileKindOf takes the same lock itself, and a std::mutex
    // can't be taken twice by one thread.
    if (!InFolders(Host().PlayersFolders(), real) || FileKindOf(path)) return;
    Kinds& kinds = TheKinds();
    {
        std::lock_guard<std::mutex> guard(kinds.lock);
        ++kinds.kindless;
        // After 64 different paths nothing more is told, which bounds both the list and the log;
        // the count above still goes up.
        if (kinds.toldKindless.size() >= 64 ||
            std::find(kinds.toldKindless.begin(), kinds.toldKindless.end(), real) != kinds.toldKindless.end())
            return;
        kinds.toldKindless.push_back(real);
    }
    // Told after the block has released the lock, so the host's console never runs under it.
    Host().ConsoleLine(("!Files: no kind of the player's files is declared for " + real).c_str());
}

namespace {

void NoteKind(const std::string& path) { NoteDoorKind(path); }

// Follows links, so a link to a folder counts as a folder.
bool Folder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

const FileKind& DeclareFileKind(FileKind kind) {
    Kinds& kinds = TheKinds();
    std::lock_guard<std::mutex> guard(kinds.lock);
    // A kind declared again under the same "what" is overwritten in place: pointers handed out
    // earlier still point at it, and its place in the matching order stays.
    for (std::unique_ptr<FileKind>& known : kinds.list)
        if (known->what == kind.what) {
            *known = std::move(kind);
            return *known;
        }
    kinds.list.push_back(std::make_unique<FileKind>(std::move(kind)));
    return *kinds.list.back();
}

std::vector<const FileKind*> DeclaredFileKinds() {
    Kinds& kinds = TheKinds();
    std::lock_guard<std::mutex> guard(kinds.lock);
    std::vector<const FileKind*> all;
    for (const std::unique_ptr<FileKind>& kind : kinds.list) all.push_back(kind.get());
    return all;
}

const FileKind* FileKindOf(const std::string& path) {
    std::string folder, name;
    SplitReal(Resolve(path), folder, name);
    const std::vector<std::string> names = BaseNames(name);
    // The first match in order of declaration wins, so where patterns overlap the kind declared
    // earlier is the one returned.
    for (const FileKind* kind : DeclaredFileKinds())
        if (KindHolds(*kind, folder, names)) return kind;
    return nullptr;
}

int KindlessChanges() {
    Kinds& kinds = TheKinds();
    std::lock_guard<std::mutex> guard(kinds.lock);
    return kinds.kindless;
}

std::string RemoveJoinedCopies(const std::vector<std::pair<std::string, FileStamp>>& copies) {
    std::string gone;
    std::vector<std::string> done;
    for (const auto& [path, stamp] : copies) {
        // A path listed twice is tried once, with the stamp of its first entry.
        if (path.empty() || std::find(done.begin(), done.end(), path) != done.end()) continue;
        done.push_back(path);
        // A copy that is already missing counts as removed here, so its name is listed too; one
        // that changed since its stamp stays and is left out.
        if (!RemoveIfUnchanged(path.c_str(), stamp)) continue;
        const size_t slash = path.find_last_of("/\\");
        gone += (gone.empty() ? "" : ", ") + (slash == std::string::npos ? path : path.substr(slash + 1));
    }
    return gone;
}

std::vector<std::string> KeptCopiesOf(const char* path, const char* mark) {
    std::vector<std::string> kept;
    // One look at the folder: the names that may be a copy's, if any, then
    // each copy's name in order of n among them.
    const std::string first = KeepBothPath(path, 1, mark);
    const std::string real = Host().FixPath(first.c_str());
    const size_t slash = real.rfind('/');
    if (real.empty() || slash == std::string::npos) return kept;
    const std::string folder = real.substr(0, slash + 1);
    const std::string open = std::string(" (") + (mark ? mark : "");
    // Searched from the end, and refused when the hit lies in a folder's name, since only the
    // file's own name may carry the mark.
    const size_t at = real.rfind(open);
    if (at == std::string::npos || at <= slash) return kept;
    // For "save.kv" and the mark "kept" this is "save (kept", which begins both "save (kept).kv"
    // and "save (kept 2).kv".
    const std::string prefix = real.substr(slash + 1, at + open.size() - slash - 1);
    std::vector<std::string> there;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) there.emplace_back(entry->d_name);
        closedir(dir);
    }
    if (there.empty()) return kept;
    // The same numbers WriteKeepingBoth tries. What is returned is the path in the caller's form,
    // not the real one.
    for (int n = 1; n <= 99; ++n) {
        const std::string beside = KeepBothPath(path, n, mark);
        const std::string name = Host().FixPath(beside.c_str());
        const size_t cut = name.rfind('/');
        if (name.empty() || cut == std::string::npos) continue;
        if (std::find(there.begin(), there.end(), name.substr(cut + 1)) != there.end()) kept.push_back(beside);
    }
    return kept;
}

bool MakePlayersFolders(const char* path) {
    if (!path) return false;
    DoorPass pass;
    if (Host().MakeDirectory(path)) return true;
    // Why: the deepest folder asked for, made once more to hear it.
    std::string real = Host().FixPath(path);
    const size_t slash = real.rfind('/');
    // What follows the last slash is taken for a file's name: "a/b/c.kv" asks for "a/b", and so
    // does "a/b/".
    real = slash == std::string::npos ? real : real.substr(0, slash);
    struct stat st;
    if (stat(real.c_str(), &st) == 0) {
        // The folder may stand although the host reported failure; that is success. Something else
        // at its name gives ENOTDIR.
        SetLastWriteError(S_ISDIR(st.st_mode) ? 0 : ENOTDIR);
        return S_ISDIR(st.st_mode);
    }
    SetLastWriteError(mkdir(real.c_str(), 0755) == 0 ? 0 : errno);
    return LastWriteError() == 0;
}

bool WriteGameFile(const char* path, const void* bytes, size_t count) {
    if (!path) return false;
    // What stands there now is looked at and replaced, and only that: a
    // file put there meanwhile stays (kept beside when it came between the
    // exchange and its check), and the write is tried again on it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Stamped afresh in each round, with the digest of a small file, so ReplaceFile compares
        // bytes and not only times.
        const FileStamp now = StampFile(path, true);
        std::string why;
        switch (ReplaceFile(path, bytes, count, now, nullptr, &why)) {
            case GuardedWrite::kWritten:
                return true;
            case GuardedWrite::kChanged:
                continue;
            case GuardedWrite::kNotAFile:
            case GuardedWrite::kFailed:
                // Callers read the reason from the last write error, so a failure never leaves it
                // at 0.
                if (LastWriteError() == 0) SetLastWriteError(EIO);
                return false;
        }
    }
    // ReplaceFile can set the error to 0 when the file changed under it, so the reason for giving
    // up is set here.
    SetLastWriteError(EAGAIN);
    return false;
}

// Writes straight into the file, with no temporary and no stamp: the old bytes are gone once it
// opens, and a failed write leaves a partial file.
bool WriteWorkingFile(const char* path, const void* bytes, size_t count) {
    const std::string real = path ? Host().FixPath(path) : std::string();
    if (real.empty()) {
        SetLastWriteError(ENOENT);
        return false;
    }
    NoteKind(real);
    int fd = -1;
    {
        DoorPass pass;
        for (bool made = false;;) {
            // O_NOFOLLOW makes a link at the name an error instead of writing to what it leads to.
            fd = open(real.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0 || errno == EINTR) {
                if (fd >= 0) break;
                continue;
            }
            // Only a missing folder is worth a second try, and only once: "made" ends the loop
            // when making it didn't help.
            if (errno != ENOENT || made) break;
            made = true;
            Host().MakeDirectory(path);
        }
    }
    int error = fd < 0 ? errno : WriteAllBytes(fd, bytes, count);
    // A failed close can be the first sign of a failed write, so it counts, but it doesn't replace
    // an earlier error.
    if (fd >= 0 && close(fd) != 0 && error == 0) error = errno;
    SetLastWriteError(error);
    return error == 0;
}

bool RemoveGameFile(const char* path) {
    if (!path) return false;
    // A link goes as the link, never what it leads to.
    const std::string named = Host().FixPath(path);
    struct stat st;
    // Links are handled before the stamp, which follows them: a link leading nowhere would look
    // missing and be reported as removed while it still stood. The check runs again on the moved
    // name, in case something else took the link's place.
    if (!named.empty() && lstat(named.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return RemoveIfItHolds(path, [](const std::string& moved) {
            struct stat link;
            return lstat(moved.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
        });
    const FileStamp now = StampFile(path, true);
    if (now.IsMissing()) return true;
    if (!now.IsFile()) return false;
    return RemoveIfUnchanged(path, now);
}

void ClearPlayersFolder(const char* path) {
    std::string real = path ? Host().FixPath(path) : std::string();
    if (real.empty()) return;
    if (real.back() != '/') real += '/';
    DIR* dir = opendir(real.c_str());
    if (!dir) return;
    // Names are gathered and the folder closed first, so removals don't disturb the listing and no
    // descriptor stays open through the recursion.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    closedir(dir);
    for (const std::string& name : names) {
        const std::string inner = real + name;
        struct stat st;
        // Not followed, so a link to a folder is removed as a link and the folder behind it is
        // never emptied.
        if (lstat(inner.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            ClearPlayersFolder((inner + "/").c_str());
            // Fails quietly when something inside could not be removed; the folder then stays with
            // it.
            RemoveEmptyPlayersFolder(inner.c_str());
        } else {
            // The check accepts whatever moved, yet RemoveIfItHolds still leaves anything that is
            // neither a regular file nor a link.
            RemoveIfItHolds(inner.c_str(), [](const std::string&) { return true; });
        }
    }
}

bool RemoveEmptyPlayersFolder(const char* path) {
    if (!path) return false;
    DoorPass pass;
    // Trailing slashes are dropped because lstat on "folder/" would follow a link; a lone "/" is
    // kept.
    std::string real = Host().FixPath(path);
    while (real.size() > 1 && real.back() == '/') real.pop_back();
    struct stat st;
    if (real.empty() || lstat(real.c_str(), &st) != 0) return false;
    // A link to a folder goes as the link; what it leads to stays.
    if (S_ISLNK(st.st_mode)) return unlink(real.c_str()) == 0;
    // rmdir refuses a folder that still holds something, and that refusal is the check for empty.
    return rmdir(real.c_str()) == 0;
}

bool RenameGameFile(const char* from, const char* to) {
    if (!from || !to) return false;
    // Nothing is told from here: the game log moves itself through it,
    // under its own lock.
    DoorPass pass;
    const std::string a = Host().FixPath(from);
    const std::string b = Host().FixPath(to);
    // A file already at the new name is replaced without a look, unlike in the guarded acts.
    return !a.empty() && !b.empty() && std::rename(a.c_str(), b.c_str()) == 0;
}

int OpenGameFileForAppend(const std::string& real) {
    // Nothing told, as above.
    DoorPass pass;
    // The caller owns the descriptor, or gets -1 with errno set. O_APPEND puts each write at the
    // file's current end.
    return open(real.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

int OpenLockFile(const std::string& real, int flags) {
    // Opening an existing lock file changes nothing in the folder, so only a call that may create
    // one is noted.
    if (flags & O_CREAT) NoteKind(real);
    DoorPass pass;
    return open(real.c_str(), O_RDWR | O_CLOEXEC | flags, 0600);
}

bool RemoveHeldLockFile(const std::string& real, int fd) {
    struct stat held, named;
    if (fd < 0 || fstat(fd, &held) != 0 || lstat(real.c_str(), &named) != 0) return false;
    // The name may by now belong to a lock file another process made after this one was removed;
    // only the same device and inode as the held descriptor is unlinked. The descriptor stays open
    // and remains the caller's.
    if (held.st_dev != named.st_dev || held.st_ino != named.st_ino) return false;
    DoorPass pass;
    return unlink(real.c_str()) == 0;
}

std::string SetAsideUnusable(const std::string& real, const char* suffix, std::string* why) {
    const auto refuse = [why](const std::string& reason) {
        if (why) *why = reason;
        return std::string();
    };
    if (real.empty()) return refuse("the path has no folder");
    DoorPass pass;
    for (int n = 1; n <= 99; ++n) {
        // With ".unusable" the names run "a.kv.unusable", "a.kv.unusable-2" and on to "-99"; the
        // first free one is returned.
        const std::string target = real + (suffix ? suffix : "") + (n > 1 ? "-" + std::to_string(n) : "");
        if (renameat2(AT_FDCWD, real.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
        if (errno == EEXIST) continue;
        if (errno != EINVAL) return refuse(std::strerror(errno));
        // A file system without the no-replace rename.
        struct stat st;
        // lstat, so even a link that leads nowhere counts as a taken name.
        if (lstat(target.c_str(), &st) == 0) continue;
        if (std::rename(real.c_str(), target.c_str()) == 0) return target;
        return refuse(std::strerror(errno));
    }
    return refuse("every name to set it aside as is taken");
}

int CheckFolderWrites(const std::string& realFolder) {
    const std::string folder = realFolder.empty() || realFolder.back() == '/' ? realFolder : realFolder + "/";
    // The ".~" ending with the process id gives the probe the form of a writer's temporary file,
    // and keeps two processes from checking with the same name.
    const std::string probe = folder + "write-check.~" + std::to_string(getpid()) + ".0";
    NoteKind(probe);
    DoorPass pass;
    // Bytes are written, not just a file made: a full file system still
    // makes empty files.
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    static const char kProbeBytes[4096] = {};
    int error = WriteAllBytes(fd, kProbeBytes, sizeof kProbeBytes);
    if (close(fd) != 0 && error == 0) error = errno;
    // Removed after a failed write too; only the write's or close's error is returned.
    unlink(probe.c_str());
    return error;
}

bool RemoveLeftTemporary(int folderFd, const char* name, uint64_t device, uint64_t inode) {
    if (!name || !std::strstr(name, ".~")) return false;
    struct stat named {};
    // The entry must still be the regular file the caller looked at, by device and inode, since
    // its name may have been used again. Going by the folder's descriptor keeps both steps in the
    // same folder even if its path is renamed.
    if (fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        static_cast<uint64_t>(named.st_dev) != device || static_cast<uint64_t>(named.st_ino) != inode)
        return false;
    DoorPass pass;
    return unlinkat(folderFd, name, 0) == 0;
}

bool PlaceStagedFiles(const std::string& staged, const char* to) {
    const std::string from = staged.empty() || staged.back() == '/' ? staged : staged + "/";
    std::string target = to ? to : "";
    if (!target.empty() && target.back() != '/') target += '/';
    bool all = true;
    // Subfolders still to visit, relative to both roots and ending in a slash; the empty one is
    // the root itself. "a/" under the staged folder thus lands in "a/" under the target.
    std::vector<std::string> folders{""};
    while (!folders.empty()) {
        const std::string sub = folders.back();
        folders.pop_back();
        DIR* dir = opendir((from + sub).c_str());
        if (!dir) continue;
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(dir);
        // readdir gives no fixed order; sorting makes each run place files in the same one.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string source = from + sub + name;
            if (Folder(source)) {
                folders.push_back(sub + name + "/");
                continue;
            }
            std::string bytes;
            FileStamp read;
            // One unreadable file makes the result false, but the rest are still placed.
            if (ReadFileWhole(source.c_str(), bytes, read) != WholeRead::kRead) {
                all = false;
                continue;
            }
            // What stands at the target now is what this copy replaces; a
            // file that changes meanwhile is kept beside.
            const std::string path = target + sub + name;
            FileStamp there = StampFile(path.c_str(), true);
            const RuleOutcome outcome = WriteUnderRule(path.c_str(), bytes, there);
            // A copy kept beside the target counts as placed: its bytes are on disk, though under
            // another name. The staged files themselves are left where they are.
            if (outcome.kind == RuleOutcome::Kind::kFailed) all = false;
        }
    }
    return all;
}
