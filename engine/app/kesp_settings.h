#pragma once
// Settings: named text values kept in a text file of "name=value" lines.
//
// Values are stored as text and typed only by the getters and setters. Every
// setter marks the object dirty and puts it on the application's update list;
// its Update then rewrites the whole file once, however many values changed.
// Program variables can be bound to names (RegisterVariable): the object
// polls one binding per update and saves when its value changed.
//
// Names are compared whole, ignoring ASCII letter case; nothing is trimmed.
// A name beginning with "//" is a comment entry.
//
// Engine decisions where the plain rules lose or corrupt data:
//   - a CR or LF inside a name or value is written as a blank, so a value
//     can never add lines (entries) to the file;
//   - a bound String or Array is watched by its content, not by the address
//     of its storage, so a change that reuses the storage is still seen;
//   - reloading a bound Array replaces its elements instead of appending;
//   - Save answers false when the file could not be written (the old file
//     stays as it was), and writes nothing when the file holds those bytes
//     already: a save follows a change, not every call;
//   - a file that is there but can't be read is never replaced unread;
//   - the file is written under the rule of the player's files
//     (file_stamp.h): replaced only while it is what this object last read
//     or wrote; one that changed meanwhile (another computer's) is read
//     again and merged, its values with the names this run changed since
//     on top, and this object takes the merge; a placeholder (0 bytes) or anything
//     but a regular file at the name is never written over: the entries go
//     beside it ("settings (this computer).txt"), and the player is told;
//   - coordinates read for an IPoint are clamped to the int range;
//   - a secret (RegisterSecret) never reaches the file: its entry is written
//     empty and the value goes to the Secret Service, or stays in memory
//     when none answers.

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/file_stamp.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class Settings;

// Whether the line saying that no Secret Service answers was given (once a
// run; tests clear it).
extern bool gNoSecretServiceSaid;

// Told after every write of a settings file that Save tried: 0 when the file
// was written, else the errno value of the failure. Saves that write nothing
// (writes held, no file name, the bytes there already) are not told.
extern void (*gSettingsWritten)(Settings& settings, int error);

// One named value.
struct SettingEntry {
    String mName;
    String mValue;
    // The Settings holding the entry; cleared when that object goes away.
    Settings* mOwner = nullptr;
    // The value the file held when its object last read or wrote it, or, for
    // a name the file lacked, the default the game asked it with (none when
    // it never asked). A value that differs from it was changed in this run
    // since, and stays on top when the file is merged with one that changed
    // meanwhile.
    String mBaseline;
    bool mHasBaseline = false;
    bool SetHere() const { return !mHasBaseline || std::strcmp(mValue.c(), mBaseline.c()) != 0; }
    // The value as the program last got it (a getter's, written as its
    // setter writes it) or stored it: storing it again is no change, and
    // leaves a value another computer's file brought meanwhile.
    String mHanded;
    bool mHasHanded = false;
};

class Settings : public CPU {
public:
    // Kinds of bound program variables.
    enum VariableType : uint8_t {
        kVarInt,
        kVarFloat,
        kVarPoint,
        kVarIPoint,
        kVarChar,
        kVarBool,
        kVarString,
        kVarIntArray,
        kVarBoolArray,
        kVarStringArray,
        kVarCharArray,
        kVarSecret,
    };

    // One binding of a program variable to a name.
    struct RegisteredVariable {
        String mName;
        void* mVariable = nullptr;  // belongs to its owner
        VariableType mType = kVarInt;
        bool mChanged = false;           // set by MarkRegisteredVariableChanged
        const void* mWatched = nullptr;  // the bytes compared at the last look
        int mWatchedSize = 0;
        // The watched bytes as they were at the last registration, load or
        // write-back.
        std::string mSnapshot;
        // Packed content of a bound Array<String> (reused between looks).
        std::string mScratch;
    };

    Settings();
    ~Settings() override;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Rewrites the file when dirty; polls one registered variable.
    void Update() override;

    // ---- files ----
    // Remembers the path (also an empty one) and merges the file.
    void Load(String path);
    // Merges every line from the cursor to the end, then reloads every
    // registered variable from its entry.
    void Load(IOBuffer& buffer);
    // What LoadOrSetAside did with the file.
    enum class LoadResult {
        kLoaded,       // merged as Load does (a missing file merges nothing)
        kSetAside,     // not settings text: renamed aside, nothing merged
        kLeftAlone,    // not settings text and not renamed: nothing merged, and
                       // this object forgets its file name so that it never
                       // replaces the file
        kUnreadable,   // there but not readable (its mode, its owner, a folder
                       // or another kind of file in its place): nothing
                       // merged, and the file name forgotten as for kLeftAlone
        kPlaceholder,  // 0 bytes, which a sync client may still be filling:
                       // nothing merged; the file is not written over (its
                       // entries go beside it until it is filled, then merge;
                       // a copy kept beside it by an earlier run is gone on
                       // from, WentOnFrom)
    };
    // Load, except for a file that is not settings text (IsSettingsText):
    // that one is renamed beside itself to path + ".unreadable" (or
    // ".unreadable-N", never over another file) so that no save replaces
    // it, unless settings writes are held; and except for a file that is
    // there but can't be read, which stays as it is. aside receives the new
    // real path, why the reason a rename failed or the file can't be read.
    LoadResult LoadOrSetAside(String path, std::string* aside, std::string* why);
    // Whether the bytes are settings text: of the lines the reader splits
    // them into, those it takes (an entry, or a "//" comment) that hold no
    // control byte (below 0x20 but the tab, or 0x7F, NUL included) are at
    // least as many as all the others, blank lines left out. So no real
    // settings file with a few odd lines ever counts as junk, and an empty
    // file is settings text. A section line ("[Name]" alone on its line)
    // makes it another program's INI file, which is not: its sections would
    // be lost at the next save.
    static bool IsSettingsText(const char* bytes, int count);
    void Reload();
    // An empty path saves to the stored file name. False without an
    // application, without a file name, while writes are held, or when the
    // file was not written; true also when it held those bytes already.
    bool Save(String path);
    // Whether Save writes a file at all: an application, a file name, and
    // writes not held.
    bool Writes() const;
    // Ours on top of theirs (a file that changed since this object read or
    // wrote it): the file's entries, with the names changed in this run at
    // the values held here (a counter, CountsUp, at the file's value plus
    // what this run added), as the file's text in ours. False, ours
    // unchanged, when theirs is no settings text.
    bool MergeOnTop(const std::string& theirs, std::string& ours);
    // The form of a kept copy: the entries, and the names changed in this
    // run with the values they were changed from ("//kept-base NAME=VALUE",
    // "//kept-new NAME" lines after them).
    std::string KeptForm(const std::string& ours);
    // Takes a kept copy's entries on top of these (joining the file: only
    // the names its run changed, counters adding what it added) or as these
    // (going on from it). False, nothing taken, when it is no settings text.
    bool TakeKept(const std::string& text, bool onTop);
    // The name is a counter: merged, what this run added is added to the
    // file's value.
    void CountsUp(String name);
    // The copy kept beside the file (an earlier run's) that this run went
    // on from, its file being a placeholder ("" none).
    const std::string& WentOnFrom() const { return mWentOnFrom; }
    // The copies kept beside the file by earlier runs that joined it at the
    // load, told to the player once written ("" none).
    std::string JoinedCopies() const;
    // Writes every entry as a CR LF line; false without an application.
    bool Save(IOBuffer& buffer);
    // Drops every entry and every binding.
    void Reset();

    // ---- entries ----
    bool Exists(String name);
    // The first entry of that name, or null. Takes no lock.
    SmartPointer<SettingEntry> GetEntry(String name);
    // Marks the object dirty (a save at the next update).
    void Changed();
    // Always false: every Settings saves by itself.
    bool IsChangedEX();
    // Lists the entries on the console.
    void Dump(String prefix);
    void ThreadLock(bool create);
    void ThreadUnlock();

    // ---- typed values ----
    int GetInt(String name, int defaultValue);
    float GetFloat(String name, float defaultValue);
    char GetChar(String name, char defaultValue);
    bool GetBool(String name, bool defaultValue);
    String GetString(String name, String defaultValue);
    KespPoint GetPoint(String name, KespPoint defaultValue);
    IPoint GetIPoint(String name, IPoint defaultValue);
    KespRect GetRect(String name, KespRect defaultValue);
    // Append the stored (or default) elements; the array is not emptied.
    void GetIntArray(String name, Array<int>& out, String defaultText);
    void GetCharArray(String name, Array<char>& out, String defaultText);
    void GetBoolArray(String name, Array<bool>& out, String defaultText);
    void GetStringArray(String name, Array<String>& out, String defaultText);

    void SetInt(String name, int value);
    void SetFloat(String name, float value);
    void SetChar(String name, char value);
    void SetBool(String name, bool value);
    void SetString(String name, String value);
    void SetPoint(String name, KespPoint value);
    void SetIPoint(String name, IPoint value);
    void SetRect(String name, KespRect value);
    void SetIntArray(String name, Array<int>& value);
    void SetCharArray(String name, Array<char>& value);
    void SetBoolArray(String name, Array<bool>& value);
    void SetStringArray(String name, Array<String>& value);

    // ---- registered variables ----
    // The variable takes the stored value (or the default) at once and is
    // watched from then on; it must stay in place while it is bound.
    void RegisterVariable(String name, int& variable, int defaultValue);
    void RegisterVariable(String name, float& variable, float defaultValue);
    void RegisterVariable(String name, KespPoint& variable, KespPoint defaultValue);
    void RegisterVariable(String name, IPoint& variable, IPoint defaultValue);
    void RegisterVariable(String name, char& variable, char defaultValue);
    void RegisterVariable(String name, bool& variable, bool defaultValue);
    void RegisterVariable(String name, String& variable, String defaultValue);
    void RegisterVariable(String name, Array<int>& variable, String defaultText);
    void RegisterVariable(String name, Array<bool>& variable, String defaultText);
    void RegisterVariable(String name, Array<String>& variable, String defaultText);
    void RegisterVariable(String name, Array<char>& variable, String defaultText);
    // A token bound like a String, but its entry is always written empty: the
    // value is kept in the user's Secret Service (Secret_Core) when one
    // answers, else only in memory for the run. A value found in the file
    // (an older file) is taken over and blanked at the next save.
    void RegisterSecret(String name, String& variable, String defaultValue);
    // Remove the first binding of that variable, or of that name.
    void UnregisterVariable(void* variable);
    void UnregisterVariable(String name);
    // Makes every binding of the name count as changed.
    void MarkRegisteredVariableChanged(String name);
    // Writes the bound variable's value into its entry and takes it as seen,
    // without a save of its own: the next save, whatever makes it, carries
    // it. Nothing for a variable that is not bound.
    void StoreWithoutSaving(void* variable);
    // Sets the variable from its entry and refreshes the snapshot.
    void LoadRegisteredVariable(const SmartPointer<RegisteredVariable>& variable);
    // Writes the variable into its entry and refreshes the snapshot.
    void SaveRegisteredVariable(const SmartPointer<RegisteredVariable>& variable);

    // ---- fields, in this order ----
    bool mAutoSave = true;
    String mFileName;
    bool mChanged = false;  // dirty
    PointerList<SmartPointer<SettingEntry>> mList;
    int mPollPosition = 0;
    PointerList<SmartPointer<RegisteredVariable>> mRegisteredVariables;
    int mLock = -1;
    // The file as this object last read or wrote it (mFileName's), and the
    // copy it keeps beside it when it may not write over it.
    PlayersFile mFile;

private:
    class Guard;

    // Joins the update list and sets the dirty flag when not dirty yet.
    void MarkDirty();
    // Index of the first entry of that name in list order, or -1.
    int IndexOf(const String& name) const;
    SettingEntry* Find(const String& name);
    // A new empty entry owned by this object, appended at the end.
    SettingEntry* NewEntry();
    // The entry of that name, appended when missing.
    SettingEntry* Obtain(const String& name);
    void Store(const String& name, const String& text);
    // Entries by ASCII-lower-case name (first in list order), for Load.
    using NameIndex = std::unordered_map<std::string, SettingEntry*>;
    void MergeLine(const String& line, NameIndex& index);
    // Reads the file at path whole, noting what was read; bytes hold it.
    WholeRead ReadStamped(const String& path, std::string& bytes, std::string* why);
    // Takes the entries of a merge written to the file.
    void TakeMerge(const std::string& merged);
    // The entries' values are what the file holds now.
    void Written();
    // The default a getter was asked with for a name without an entry, as
    // its setter would store it: the value the run began with for that name.
    void NoteDefault(const String& name, const std::function<String()>& text);
    std::map<std::string, std::string> mDefaults;
    std::set<std::string> mCounters;
    void JoinKeptCopies(const String& path);
    // Removes the copies kept beside the file, each as it was read or
    // written, once the file holds them; told.
    void RemoveJoined();
    // Files kept beside by earlier runs that joined this file: removed, as
    // they were read, once the file is written.
    std::vector<std::pair<std::string, FileStamp>> mJoined;
    std::string mWentOnFrom;
    // The bytes of the latest write that failed: the same bytes are not
    // tried again by the updates (an explicit Save tries).
    bool mFromUpdate = false;
    std::string mFailedBytes;
    bool mHasFailedBytes = false;
    // The file's line ending when it used LF alone.
    bool mLineFeeds = false;
    // Records the value handed to the program.
    void Hand(const String& name, const String& text);
    // The value's text: null for a missing entry.
    const String* Value(const String& name);
    SmartPointer<RegisteredVariable> AddBinding(const String& name, void* variable, VariableType type);
    // Watched bytes of the variable as they are now (mWatched, mWatchedSize).
    static std::string_view Watch(RegisteredVariable& variable);
    static bool HasChanged(RegisteredVariable& variable);
    static void TakeSnapshot(RegisteredVariable& variable);
    // Snapshot, then the update list (the last steps of every registration).
    void StartWatching(RegisteredVariable& binding);
    // A secret's value found in its entry is taken over; answers whether.
    bool TakeOverSecret(RegisteredVariable& binding);
    void StoreSecret(RegisteredVariable& binding);
};
