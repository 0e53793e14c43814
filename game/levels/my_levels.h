#pragma once
// The player's own levels: files in "sandbox://EXTRALEVELS64\", one per
// level, either the current format (".quorlet") or the old chunked one
// (".nubbo", a SaveGame of version 16 whose first chunk is the header:
// number, name, tag mask and four values passed through unread).

#include <string>

#include "engine/foundation/kesp_string.h"

class SaveGame;

// An old-format level's header chunk values, in file order.
struct NubboHeader {
    int number = -1;
    String name;
    long long tags = 0;
    int a = 0;
    bool b = false;
    bool c = false;
    int d = 0;

    // The values in file order (the chunk itself is the caller's).
    void Sync(SaveGame& save);
};

// Copies an old-format level file with its header rewritten: a non-empty
// newName replaces the stored name, a number other than -2 replaces the
// stored number. Everything else goes out as it was read. False, with
// nothing written, when from does not load as a version-16 SaveGame or has
// no header chunk; a failed write of to goes unnoticed by the answer but is
// stored through written when given.
bool RewriteNubbo(const String& from, const String& to, const String& newName, int number, bool* written = nullptr);
// The same copy's bytes, written nowhere.
bool RewriteNubboBytes(const String& from, const String& newName, int number, std::string* out);

#include <string>
#include <vector>

#include "engine/foundation/containers.h"

struct LevelFileParts;

// ---- folders and file names ----
// Paths keep the backslash after the folder word; the file layer turns it
// into '/'. Existing files are looked up ignoring ASCII case (Maze finds
// maze.nubbo; of several, the one in the name's own letters, else the first
// in sorted order); a file that does not exist yet is named with the name's
// own letters. Levels whose names differ only in case (Maze.quorlet beside
// maze.nubbo) are each their own level: their files are named exactly.
extern const char kMyLevelsFolder[];    // "sandbox://EXTRALEVELS64\"
extern const char kPublishingFolder[];  // "sandbox://PUBLISHING64\"
extern const char kNewLevelTemplate[];  // "data://new_level.nubbo"
// The levels' tags, '|'-separated, bit 0 first (lower-cased when used).
extern const char kLevelTagTable[];

// The path of folder + file when that file exists or none differs from it
// only in ASCII case, else of the first such file.
String FileInFolderI(const char* folder, const std::string& file);
// Whether a file stands at the path: while a MyLevelsListing lives, a path
// in the levels' or the companions' folder is answered from its listing.
bool LevelFileThere(const String& path);
// Whether the levels' folder holds levels of two names that are this name
// ignoring ASCII case.
bool LevelHasCaseSibling(const std::string& name);
// While one lives, the folders' listings are read once (for reading many
// levels at a time, with nothing written meanwhile).
class MyLevelsListing {
public:
    MyLevelsListing();
    ~MyLevelsListing();
    MyLevelsListing(const MyLevelsListing&) = delete;
    MyLevelsListing& operator=(const MyLevelsListing&) = delete;
};

// Every existing file of folder equal to file ignoring ASCII case, sorted.
std::vector<std::string> FilesInFolderI(const char* folder, const std::string& file);

// A level's files as a listing finds them, all at once (for a list of many
// levels, under a MyLevelsListing): its file (MyLevelFile), whether its
// publishing record and its test recording are there, and the file of the
// other format that stands beside it as another level ("" when none).
struct ListedLevelFiles {
    String file;
    bool record = false;
    bool recording = false;
    std::string other;
};
ListedLevelFiles ListedLevel(const std::string& name);

// A name that may become part of a path: not empty, no '/', '\\' or byte
// below 32. Names taken from outside are refused otherwise.
bool LevelNameIsSafe(const String& name);

// The ".quorlet" path when that file exists, else the ".nubbo" one.
String MyLevelFile(const String& name);
String MyQuorletFile(const String& name);
String MyNubboFile(const String& name);
// The level name of a file name: without a final ".nubbo" or ".quorlet"
// (ASCII case ignored, ".nubbo" tried first); "" for any other file name.
String MyLevelName(const String& fileName);
String ValidationRecordingFile(const String& name);
String UndoHistoryFile(const String& name);
String PublishingRecordFile(const String& name);
// "sandbox://MLTEST-%s.sav".
String TestSaveFile(const String& name);

// Whole file ("" when missing or unreadable).
std::string ReadWholeFile(const String& path);

// The largest level file the game reads: a larger one is not read at all.
constexpr long long kMaxLevelFileBytes = 16ll << 20;
enum class LevelRead {
    kWhole,       // a regular file of at most kMaxLevelFileBytes, read whole
    kMissing,     // nothing at the path
    kTooLarge,    // larger than kMaxLevelFileBytes (its size through size)
    kUnreadable,  // no regular file, or a read that failed or came short
};
// A level file's bytes (when bytes is given), only when it reads whole;
// bytes are empty otherwise. size: the file's size when it is a regular file.
LevelRead ReadLevelBytes(const String& path, std::string* bytes, long long* size = nullptr);
// Writes through a temporary file renamed over the target; a failure prints
// one console line and answers false (the old file stays).
bool CommitBytes(const String& path, const std::string& bytes);

// Stores the editor's undo history, replacing any earlier one; whether it
// was written.
bool KeepUndoHistory(const String& name, const std::string& bytes);
// The undo history of a level whose file went (removed or renamed outside
// the game) goes too, while it is as it stands now; true when one went.
bool DropUndoOfGoneLevel(const String& name);
// Why no level can be added to the levels' folder (an errno value: it can't
// be made or written, or a file stands in its place); 0 when one can. The
// folder is made when missing.
int MyLevelsFolderProblem();
// A new current-format level from the template; false with the reason in
// LastWriteError when it can't be written.
bool CreateMyLevel(const String& name);
// "" on success, else the refusal.
String UpgradeMyLevel(const String& name);
// Level bytes from the editor: ".quorlet" for current-format bytes, else
// ".nubbo". The level's file of the other format goes once the write
// succeeded; a file of the other format that is another level of the name
// (both stood there) stays, and so does one in the target's place (false).
// Whether the bytes were written (a failure leaves the level as it was).
bool WriteMyLevelFile(const String& name, const std::string& bytes);

// The file the editor opened: its name in the levels' folder, and the size
// and SHA-256 (hexadecimal) of the bytes it read.
struct OpenedLevelFile {
    std::string file;
    long long size = 0;
    std::string sha256;
};
// The file's name and bytes as an opened file.
OpenedLevelFile OpenedLevelOf(const String& path, const std::string& bytes);

// What a save of the editor's found, and did.
struct EditorLevelSave {
    enum Finding {
        kSaved,       // written: over the file the editor opened, or as asked
        kChanged,     // the file changed since it was opened
        kVanished,    // it is gone
        kRenamed,     // it is gone, and its bytes stand under another name
        kNotWritten,  // the write failed (LastWriteError says why)
        kNoName,      // no free name for a new level
    };
    Finding finding = kNotWritten;
    std::string name;     // the level saved (kSaved), or the new name (kRenamed)
    OpenedLevelFile now;  // what stands now at the level's file (kSaved)
};
// How the editor's save goes on: ask (nothing written unless the file is
// the one opened), replace the file as it stands now (a renamed level's
// file under its new name), or keep both (the edits as a new level).
enum class EditorSaveChoice { kAsk, kReplace, kKeepBoth };
// Saves the editor's bytes of the level opened as `opened`. A new level
// takes the name itself when free, else a free one of "NAME (this
// computer)". A current-format file written under another name than the
// one it holds takes that name. An opened file that is no file of the
// name's counts as vanished.
EditorLevelSave SaveEditedLevel(const String& name, const std::string& bytes, const OpenedLevelFile& opened,
                                EditorSaveChoice choice);
// WriteLevelFile of the parts to the level's ".quorlet" path (the folder must
// exist); whether it was written.
bool WriteMyQuorlet(const String& name, const LevelFileParts& parts);

// The identity of a level's content, and how its file reads.
struct LevelFingerprint {
    enum State {
        kWhole,     // read whole: the values below are the file's
        kGone,      // no file
        kTooLarge,  // larger than kMaxLevelFileBytes, not read
        kDamaged,   // no regular file, a failed or short read, or bytes that
                    // are no whole level (cut short, damaged)
    };
    int contentHash = 0;
    String name;
    long long tags = 0;
    State state = kGone;
    long long size = 0;  // the file's size, when it is a file
};
// A file that is not read whole gives hash 0, "" and 0. Kept by the file's
// path, inode, size and modification time.
LevelFingerprint MyLevelFingerprint(const String& name);
// The same without reading a file not read since it last changed: such a
// file answers from its kind and size alone (a regular file within the
// bound kWhole, with hash 0, no name and no tags).
LevelFingerprint MyLevelFingerprintSeen(const String& name);
// Either of the two of the level file at path (MyLevelFile of a name).
LevelFingerprint LevelFileFingerprint(const String& path, bool read);
// The one read of the file with its content's SHA-256 (KnownLevelFileSha256
// of it), hashed from the bytes the fingerprint read when it reads them.
LevelFingerprint LevelFileFingerprint(const String& path, std::string* sha256);
// The same of a level file's bytes (state kWhole or kDamaged).
LevelFingerprint LevelBytesFingerprint(const std::string& bytes);
// Why the level can't be opened or played, in words ("the level's file is
// gone", ...); "" when its file reads whole.
std::string MyLevelRefusal(const String& name);
// Keeps the level of the other format that stands beside the level's file
// under the same name (name.nubbo beside name.quorlet) as a level of its
// own, under the first free name of "NAME 2", "NAME 3", ...; its new name,
// or "" when there is none or it couldn't be written (then nothing moved).
// why says why not, when it answers "" for a level beside it.
std::string KeepOtherFormatAsLevel(const String& name, std::string* why = nullptr);

// The longest level name, in bytes: room for the longest companion file
// name ("MLTEST-" name ".sav") and the writer's temporary suffix within a
// file name's 255 bytes.
constexpr int kMaxLevelNameBytes = 200;

// Not empty, no leading '.', none of / \ : * ? " < > |, at most
// kMaxLevelNameBytes bytes.
bool LevelNameCanBeFile(const String& name);
// Why a name can't be a level's (LevelNameCanBeFile and LevelNameIsSafe
// false), in words: "its name is 222 bytes long, and a level's name is at
// most 200 bytes"; "" for a name that can.
std::string LevelNameRefusal(const String& name);
// "" when the name may be used, else the refusal.
String CheckNewLevelName(const String& newName, const String& oldName);
// The name itself when neither a level nor a companion file has it
// (ignoring case), else the first free one of name " 2", name " 3", ...
// (name cut so that it fits); "" when none is free. A mark (" (this
// computer)", " (edits)") follows the name whole, the name cut before it;
// a name that is itself one of the mark's ("NAME (mark) 3") takes its
// level's names ("NAME (mark)", "NAME (mark) 2", ...).
String FreeLevelName(const String& name, const std::string& mark = std::string());
// Renames a level with its companions and its place in the recent levels;
// false when the level file couldn't be written under the new name (then
// nothing changes).
bool RenameMyLevelFile(const String& oldName, const String& newName);
// The 14 tag names, lower case, bit order; a new list on every call.
std::vector<std::string> TagListNames();
