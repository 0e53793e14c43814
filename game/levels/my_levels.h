#pragma once
// The player's own levels: files in "sandbox://EXTRALEVELS64\", one per
// level, either the current format (".quorlet") or the old chunked one
// (".nubbo", a SaveGame of version 16 whose first chunk is the header:
// number, name, tag mask and four values passed through unread).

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

#include <string>
#include <vector>

#include "engine/foundation/containers.h"

struct LevelFileParts;

// ---- folders and file names ----
// Paths keep the backslash after the folder word; the file layer turns it
// into '/'. Existing files are looked up ignoring ASCII case (Maze finds
// maze.nubbo; of several, the first in sorted order); a file that does not
// exist yet is named with the name's own letters.
extern const char kMyLevelsFolder[];    // "sandbox://EXTRALEVELS64\"
extern const char kPublishingFolder[];  // "sandbox://PUBLISHING64\"
extern const char kNewLevelTemplate[];  // "data://new_level.nubbo"
// The levels' tags, '|'-separated, bit 0 first (lower-cased when used).
extern const char kLevelTagTable[];

// The path of folder + file, or of the existing file that differs from it
// only in ASCII case.
String FileInFolderI(const char* folder, const std::string& file);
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
// Writes through a temporary file renamed over the target; a failure prints
// one console line and answers false (the old file stays).
bool CommitBytes(const String& path, const std::string& bytes);

// Stores the editor's undo history, replacing any earlier one; whether it
// was written.
bool KeepUndoHistory(const String& name, const std::string& bytes);
// A new current-format level from the template.
bool CreateMyLevel(const String& name);
// "" on success, else the refusal.
String UpgradeMyLevel(const String& name);
// Level bytes from the editor: ".quorlet" for current-format bytes, else
// ".nubbo"; the other format's file goes once the write succeeded. Whether
// the bytes were written (a failure leaves the level as it was).
bool WriteMyLevelFile(const String& name, const std::string& bytes);
// WriteLevelFile of the parts to the level's ".quorlet" path (the folder must
// exist); whether it was written.
bool WriteMyQuorlet(const String& name, const LevelFileParts& parts);

// The identity of a level's content.
struct LevelFingerprint {
    int contentHash = 0;
    String name;
    long long tags = 0;
};
// A missing, damaged or too large (above 64 MiB) file gives hash 0, "" and 0.
// Kept by the file's path, inode, size and modification time.
LevelFingerprint MyLevelFingerprint(const String& name);

// The longest level name, in bytes: room for the longest companion file
// name ("MLTEST-" name ".sav") and the writer's temporary suffix within a
// file name's 255 bytes.
constexpr int kMaxLevelNameBytes = 200;

// Not empty, no leading '.', none of / \ : * ? " < > |, at most
// kMaxLevelNameBytes bytes.
bool LevelNameCanBeFile(const String& name);
// "" when the name may be used, else the refusal.
String CheckNewLevelName(const String& newName, const String& oldName);
// The name itself when neither a level nor a companion file has it
// (ignoring case), else the first free one of name " 2", name " 3", ...
// (name cut so that it fits); "" when none is free.
String FreeLevelName(const String& name);
// Renames a level with its companions and its place in the recent levels;
// false when the level file couldn't be written under the new name (then
// nothing changes).
bool RenameMyLevelFile(const String& oldName, const String& newName);
// The 14 tag names, lower case, bit order; a new list on every call.
std::vector<std::string> TagListNames();
