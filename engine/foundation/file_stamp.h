#pragma once
// The door to the player's folders: the one module that writes, renames or
// removes anything in them (saves, settings, best times, levels and their
// companions, waiting wins, score lists, community levels, recordings,
// logs, the game's lock and checks). The file operations of the host and
// the platform refuse any change there that does not come through it
// (MayChange, host.h). Each kind of file it keeps is declared once
// (DeclareFileKind): its paths, its reader, its merge, what a kept copy of
// it is called and how that copy comes back.
//
// The rule of every replace: the game replaces a file only when what
// stands at its name is what it last read or wrote there.
//
// A FileStamp notes what the game read or wrote: the file's device, inode,
// size, modification and change times, and the SHA-256 of its bytes when it
// is small enough to hash at once (kStampDigestLimit) or was read within
// its file system's tick of its last change (a change in that tick shows in
// no time). Two looks at one file agree when their digests do (a sync
// client that wrote the same bytes again changed nothing), else when
// device, inode, size and times all do.
//
// Paths are virtual paths (Host().FixPath resolves them). A link is
// followed to the file it leads to, and only a regular file, or a link to
// one, is ever read or written: anything else at the name (a folder, a
// FIFO, a device) stays as it is.
//
// Use: ReadFileWhole when reading, keep its stamp; WriteUnderRule when
// writing, with a merge for files whose meaning allows one. It replaces the
// file when it is still as stamped; when it changed, it reads it again and
// merges, or else keeps both: the game's bytes go beside it under a name
// that says so ("Alpha (this computer).quorlet"). Something else than a
// regular file at the name is never written: the write fails. The caller
// tells the player what happened (RuleWrite's outcome and keptAs).
//
// Every act is checked after it is done: a replace exchanges the file with
// the game's and checks that what moved out is what the look saw; a
// removal or set-aside moves the file and checks it. Another file met so
// goes back, or is kept beside and named to the player; no name is ever
// unlinked whose file the game did not make or look at.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/sha256.h"

// Files up to this size carry the SHA-256 of their bytes in their stamp.
constexpr int64_t kStampDigestLimit = 64 * 1024;

struct FileStamp {
    enum class Kind : uint8_t {
        kMissing,  // nothing at the name (a link that leads nowhere counts)
        kFile,     // a regular file, or a link to one
        kOther,    // a folder, FIFO, device or socket, or a name that can't be looked at
    };
    Kind kind = Kind::kMissing;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    // The change time: moves with every change of the file, also one whose
    // modification time was put back.
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;
    uint32_t mode = 0;  // permission bits of a file
    bool hasDigest = false;
    Utils::Sha256Digest digest{};

    bool IsFile() const { return kind == Kind::kFile; }
    bool IsMissing() const { return kind == Kind::kMissing; }
    // A 0-byte file: one a sync client made and has not filled yet. It is
    // "not there yet", never read as an empty file.
    bool IsPlaceholder() const { return kind == Kind::kFile && size == 0; }
};

// What stands at the path now; with withDigest the bytes of a small file
// are read and hashed too.
FileStamp StampFile(const char* path, bool withDigest = false);
// Whether the path still holds what noted describes (the check before every
// write of the rule).
bool StillAsStamped(const char* path, const FileStamp& noted);

enum class WholeRead {
    kRead,      // bytes hold the whole file
    kMissing,   // nothing at the name
    kNotAFile,  // something else than a regular file stands there
    kTooLarge,  // larger than the limit: not read
    kFailed,    // it could not be opened or read to its end (why says why)
};
// Reads the whole file and stamps what was read; a file that changes while
// it is read is read again (three times at most). stamp describes what
// stands at the name whatever the answer.
WholeRead ReadFileWhole(const char* path, std::string& bytes, FileStamp& stamp, std::string* why = nullptr,
                        size_t limit = static_cast<size_t>(1) << 30);

enum class GuardedWrite {
    kWritten,   // the file now holds the bytes
    kChanged,   // the file is not as noted: nothing written
    kNotAFile,  // something else than a regular file stands there: nothing written
    kFailed,    // the write failed (why, LastWriteError): the file is as it was
};
// kNotAFile sets LastWriteError to EISDIR for a folder, the system's reason
// for a name that can't be looked at (a loop of links, an error of the
// disk), else EINVAL (no plain file).
// Replaces the file with the bytes only while it is still as noted (a noted
// kMissing: only while nothing stands there). The bytes are written by the
// host (HostServices::WriteFile) into a temporary file beside it that is
// exchanged with it atomically, so a file that changed in between is put
// back. A new file takes the mode the host gives it; a replaced one keeps
// its own. written receives the new stamp.
GuardedWrite ReplaceFile(const char* path, const void* bytes, size_t count, const FileStamp& noted,
                         FileStamp* written = nullptr, std::string* why = nullptr);

// The name the game keeps its own bytes under when it keeps both: the file
// name's stem, " (MARK)" and its extension ("Alpha (this computer).quorlet";
// the n-th: "Alpha (this computer n).quorlet"). Same folder, virtual path.
std::string KeepBothPath(const char* path, int n = 1, const char* mark = "this computer");
// Writes the bytes at the first KeepBothPath that is free, never replacing
// a file; keptAs receives its virtual path.
GuardedWrite WriteKeepingBoth(const char* path, const void* bytes, size_t count, std::string* keptAs,
                              FileStamp* written = nullptr, std::string* why = nullptr,
                              const char* mark = "this computer");
// Removes the file only while it is still as noted; true when it is gone
// (also when it was already).
bool RemoveIfUnchanged(const char* path, const FileStamp& noted, std::string* why = nullptr);

// Removes the file at path (a link as the link) while holds, asked of the
// file once it moved out of the way (its real path then), says it is the
// file meant; another goes back. True when it is gone (or was).
bool RemoveIfItHolds(const char* path, const std::function<bool(const std::string& real)>& holds,
                     std::string* why = nullptr);

// Sets a file the game can't take aside whole: renames it, while it is still
// as noted, to its name + ".unreadable" (then ".unreadable-2" ... "-99"),
// never over another file. Answers the new real path (for the player), or
// "" with why when it stays where it is (changed since, or can't be moved).
std::string SetAsideUnreadable(const char* path, const FileStamp& noted, std::string* why = nullptr);

// One write under the rule.
struct RuleWrite {
    // Makes the bytes to write from the file that stands there now (theirs)
    // and the game's own (ours, changed in place); false when the two can't
    // be merged. Null: no merge, both are kept.
    std::function<bool(const std::string& theirs, std::string& ours)> merge;
    // The player chose to start anew: a placeholder at the name may be
    // written over. Otherwise a placeholder is never written over.
    bool overPlaceholder = false;
    // The mark of the keep-both name.
    const char* mark = "this computer";
    // The largest file read again for a merge.
    size_t mergeLimit = static_cast<size_t>(64) << 20;
    // The bytes a kept copy holds, made from the game's own (null: those).
    std::function<std::string(const std::string& ours)> keptForm;
    // The object that writes, for its kind's merge (used where merge is
    // null).
    const void* writer = nullptr;
};

struct RuleOutcome {
    enum class Kind {
        kWritten,    // replaced (or made) as the game last saw it
        kMerged,     // it had changed: merged with what stood there, and written
        kRecreated,  // it had gone: made again
        kKeptBoth,   // it had changed (or is a placeholder, or can't be read
                     // again) and can't be merged: the game's bytes are at keptAs
        kFailed,     // nothing written (why, LastWriteError): the write or the
                     // keep-both write failed, or something else than a
                     // regular file stands at the name (left as it is)
    };
    Kind kind = Kind::kFailed;
    std::string keptAs;  // virtual path, with kKeptBoth
    std::string why;     // with kKeptBoth what stood there; with kFailed why
    // The bytes written at the name (with kMerged the merge).
    std::string written;
};

// The file the game keeps its own bytes in beside a player's file, once it
// kept both: the next keep-both of that file replaces it while it is still
// as the game wrote it, instead of adding another.
struct KeptCopy {
    std::string path;  // virtual path; empty while none was written
    FileStamp stamp;
};

// Writes bytes at path under the rule, noted being what the game last read
// or wrote there; noted becomes the stamp of what the game wrote at the
// name (kept-both bytes leave it as it was: the file at the name is not the
// game's). A file that changes again while it is merged is read again, up to
// three times, then both are kept, in kept's file when given.
RuleOutcome WriteUnderRule(const char* path, const std::string& bytes, FileStamp& noted,
                           const RuleWrite& rule = RuleWrite(), KeptCopy* kept = nullptr);

// A player's file as the game holds it: its path, the stamp of what the game
// last read or wrote there and the copy it keeps beside it.
class PlayersFile {
public:
    PlayersFile() = default;
    explicit PlayersFile(std::string path) : mPath(std::move(path)) {}

    const std::string& Path() const { return mPath; }
    // Another file: forgets the stamp and the kept copy.
    void SetPath(std::string path);
    // Reads the whole file (ReadFileWhole) and notes what was read; a file
    // that could not be read whole (kFailed, kTooLarge) is noted as one
    // that is never written over.
    WholeRead Read(std::string& bytes, std::string* why = nullptr, size_t limit = static_cast<size_t>(1) << 30);
    // Notes what stands there now without reading it (before the game makes
    // a file it never read). A file there that can't be opened is noted as
    // one that is never written over.
    void Look();
    // Notes a stamp got elsewhere.
    void Note(const FileStamp& stamp) { mNoted = stamp; }
    RuleOutcome Write(const std::string& bytes, const RuleWrite& rule = RuleWrite());
    // Removes the file while it is as noted (RemoveIfUnchanged); the stamp
    // then notes nothing there.
    bool Remove(std::string* why = nullptr);
    // Whether the file is still as noted.
    bool Unchanged() const { return StillAsStamped(mPath.c_str(), mNoted); }
    const FileStamp& Noted() const { return mNoted; }
    const KeptCopy& Kept() const { return mKept; }
    // The copy kept beside the file is the one at path, as stamp notes it
    // (an earlier run's, gone on from): the next keep-both replaces it.
    void KeepIn(const std::string& path, const FileStamp& stamp) { mKept = KeptCopy{path, stamp}; }
    // No copy is kept beside it any more.
    void ForgetKept() { mKept = KeptCopy(); }

private:
    std::string mPath;
    FileStamp mNoted;
    KeptCopy mKept;
};

// ---- kinds ----------------------------------------------------------------

// How a kept copy of a kind comes back to the player.
enum class KeptComeback : uint8_t {
    kNone,     // never kept beside: written whole at its name or not at all
    kJoined,   // joins its file once that reads whole again, and is removed
    kOffered,  // offered where its file is used ("continue this computer's
               // play?")
    kListed,   // a level of the player's of its own, listed with the others
};

// One kind of file of the player's folders.
struct FileKind {
    FileKind(std::string what_, std::vector<std::string> paths_,
             std::function<bool(const std::string&, std::string*)> reader_ = nullptr,
             std::function<bool(const std::string&, std::string&, const void*)> merge_ = nullptr,
             std::string keptMark_ = std::string(), KeptComeback comeback_ = KeptComeback::kNone)
        : what(std::move(what_)),
          paths(std::move(paths_)),
          reader(std::move(reader_)),
          merge(std::move(merge_)),
          keptMark(std::move(keptMark_)),
          comeback(comeback_) {}
    // What the player calls it ("your settings").
    std::string what;
    // Its virtual paths; '*' stands for any text within a name
    // ("sandbox://RESUME_*.sav"). Kept copies, set-aside copies and the
    // door's own temporary names of these are of the kind too.
    std::vector<std::string> paths;
    // Whether bytes read whole are this kind's content (why: what they
    // lack); null: any bytes are.
    std::function<bool(const std::string& bytes, std::string* why)> reader;
    // Joins theirs (what stands at the name) into ours (the game's own,
    // changed in place); writer is the object that writes (its run's
    // changes). Null: none, both are kept.
    std::function<bool(const std::string& theirs, std::string& ours, const void* writer)> merge;
    // The mark of a kept copy's name ("this computer": "settings (this
    // computer).txt"); empty: never kept beside.
    std::string keptMark;
    KeptComeback comeback = KeptComeback::kNone;
};

// Declares a kind (once: a second of the same "what" replaces the first);
// the kinds live for the program.
const FileKind& DeclareFileKind(FileKind kind);
// Every kind declared, in the order declared.
std::vector<const FileKind*> DeclaredFileKinds();
// The kind of a path (virtual or real), or null when none is declared.
const FileKind* FileKindOf(const std::string& path);
// Changes the door made at paths of no declared kind since the start
// (each told once on the console, "!Files: no kind ...").
int KindlessChanges();

// The kept copies of the file at path that stand beside it now ("NAME
// (MARK).EXT", "NAME (MARK N).EXT"), as virtual paths, in order of n.
std::vector<std::string> KeptCopiesOf(const char* path, const char* mark = "this computer");
// Removes the kept copies that joined their file, each while it is as its
// stamp notes, and each once however often listed; the names of those
// removed, joined by ", " (for the note that tells it).
std::string RemoveJoinedCopies(const std::vector<std::pair<std::string, FileStamp>>& copies);

// ---- acts for files the game alone makes ---------------------------------

// Makes the missing folders up to the path's last '/'; true when they are
// all folders afterwards.
bool MakePlayersFolders(const char* path);
// Writes the bytes as the whole file at path, replacing what stands there
// now (looked at just before, and checked as it is exchanged): for files
// only the game makes and names (recordings, copies of levels, community
// levels by their content, leaderboards). A file that comes meanwhile is
// kept beside and named to the player. False with LastWriteError when it
// failed.
bool WriteGameFile(const char* path, const void* bytes, size_t count);
// Removes the file at path as it stands now (looked at just before, and
// checked once it moved): one that changes meanwhile stays. True when it
// is gone (or was).
bool RemoveGameFile(const char* path);
// Removes every file and folder below the folder at path, each as it stands
// when it goes (a cloud restore that starts afresh); the folder stays.
void ClearPlayersFolder(const char* path);
// Removes the folder at path while it is empty (a link to one as the link).
bool RemoveEmptyPlayersFolder(const char* path);
// Renames a file the game made over another of its own (a log moved to its
// older name).
bool RenameGameFile(const char* from, const char* to);
// Opens the real path for appending (made with mode 0600 when missing): a
// log. -1 with errno when it can't.
int OpenGameFileForAppend(const std::string& real);
// Opens the real path read-write, made when missing (flags: O_CREAT,
// O_EXCL and the like added to O_RDWR): a lock file. -1 with errno.
int OpenLockFile(const std::string& real, int flags);
// Removes a lock file the game holds (fd open on it), only while the name
// still leads to that file.
bool RemoveHeldLockFile(const std::string& real, int fd);
// Moves whatever stands at the real path that the game can't use as its
// lock to real + suffix ("-2" ... "-99"), never over a file; the new path,
// or "" with why.
std::string SetAsideUnusable(const std::string& real, const char* suffix, std::string* why = nullptr);
// The write check of a real folder: a 4 KiB file written and removed at
// once. 0, or the errno of the failure.
int CheckFolderWrites(const std::string& realFolder);
// Removes a writer's temporary file (a name "<target>.~<pid>.<serial>") in
// the folder open at folderFd, only while the name still leads to the file
// seen as (device, inode).
bool RemoveLeftTemporary(int folderFd, const char* name, uint64_t device, uint64_t inode);
// Copies every file of the staging folder (a real path) over the same path
// of the folder "to", each under the rule: a file changed since the game
// read it is kept beside instead. Whether all were placed.
bool PlaceStagedFiles(const std::string& staged, const char* to);

// What the game did with a player's file that the player must hear (a file
// set aside, merged, kept beside the game's own, left alone): a console
// line ("!Files: " and the text) at once, and the menus show it (the queue
// TakeFileNotes hands over). Any thread.
void TellFileNote(const std::string& text);
// The notes told since the last call, in order.
std::vector<std::string> TakeFileNotes();

// For tests: called at the steps between the rule's look at a file and its
// act, with the file's real path: "looked" (the file is as noted, and is
// about to be replaced, removed or set aside), "exchanged" (the game's file
// stands at the name, and what stood there was moved to a temporary name).
// Null: none.
using FileActHook = void (*)(const char* step, const std::string& real);
void SetFileActHook(FileActHook hook);
