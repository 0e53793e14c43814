// Settings: entries, the settings file, typed values and bound variables.

#include "engine/app/kesp_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/kesp_console.h"
#include "engine/app/settings_hold.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/foundation/kesp_utils.h"
#include "engine/platform/os_core_files.h"
#include "engine/platform/os_core_threads.h"
#include "engine/platform/secret_core.h"

namespace {

// On an empty name the first comparison fails at the terminator, so the second character is not
// read.
bool IsComment(const String& name) {
    const char* text = name.c();
    return text[0] == '/' && text[1] == '/';
}

bool IsEmpty(const String& text) { return text.c()[0] == 0; }

// The name with A-Z folded, as names are compared.
std::string FoldedName(const String& name) {
    // Used as the key of the name maps, so "Volume" and "VOLUME" share one key. Bytes outside A-Z,
    // those beyond ASCII among them, stay as they are.
    std::string folded(name.c());
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return folded;
}

String Bytes(const char* bytes, int count) {
    String text;
    if (count > 0) text.SetBytes(bytes, count);
    return text;
}

// A float coordinate truncated toward zero, kept inside the int range.
int TruncateToInt(float value) {
    // NaN is the one value unequal to itself and becomes 0. The bounds are plus and minus 2 to the
    // 31st, since converting a float outside the int range is undefined.
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return INT_MAX;
    if (value <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(value);
}

// Blanks and tabs alone.
bool IsBlank(const char* at, int length) {
    for (int i = 0; i < length; ++i)
        if (at[i] != ' ' && at[i] != '\t') return false;
    return true;
}

// "[Name]" alone on its line, blanks around it allowed, no "=" in it.
bool IsSectionLine(const char* at, int length) {
    int first = 0;
    int last = length;
    while (first < last && (at[first] == ' ' || at[first] == '\t')) ++first;
    while (last > first && (at[last - 1] == ' ' || at[last - 1] == '\t')) --last;
    // At least two characters are needed, so that a lone bracket can't serve as both ends.
    // "[Video]" is a section line; "[a]=1" has an "=" and is left to be read as an entry.
    return last - first >= 2 && at[first] == '[' && at[last - 1] == ']' &&
           !std::memchr(at + first, '=', static_cast<size_t>(last - first));
}

// The entries' lines, in list order, as the file holds them.
void WriteEntryLines(Settings& settings, IOBuffer& buffer, bool lineFeeds = false) {
    std::string line;
    for (int i = 0; i < settings.mList.mCount; ++i) {
        SettingEntry* entry = settings.mList[i].Get();
        if (!entry) continue;
        line.assign(entry->mName.c());
        // A comment without a value goes out bare, anything else gets its "=" even when the value
        // is empty. A comment such as "//a=b" was split at the "=" on reading and is put together
        // again here.
        if (!IsComment(entry->mName) || !IsEmpty(entry->mValue)) {
            line += '=';
            line += entry->mValue.c();
        }
        // A line break inside a name or value would start a new entry.
        for (char& c : line)
            if (c == '\r' || c == '\n') c = ' ';
        // As the file had its lines: a file of LF lines stays one, and no
        // larger than it was.
        if (lineFeeds) {
            line += '\n';
            buffer.WriteRaw(line.data(), static_cast<int>(line.size()));
        } else {
            buffer.WriteLine(line.c_str());
        }
    }
}

// The lines of a kept copy that name the entries changed in its run: the
// value each was changed from, or that it was new.
constexpr char kKeptBase[] = "//kept-base ";
// Like kKeptBase this begins with "//", so MergeLine files such a line as a comment and it can't
// be mistaken for a setting. TakeKept finds both again by these prefixes, so writer and reader
// have to change together.
constexpr char kKeptNew[] = "//kept-new ";

// Whole decimal text as a number.
long long CounterValue(const String& text) { return kesp_detail::TextToInt(text.c()); }

// A settings file larger than this is none.
constexpr size_t kSettingsFileLimit = size_t{64} << 20;

// Whether the file holds exactly these bytes.
bool FileHolds(const char* path, const IOBuffer& buffer) {
    const std::string real = Host().FixPath(path);
    struct stat st;
    const long long size = buffer.mData && buffer.mSize > 0 ? buffer.mSize : 0;
    // The size is compared first, so the file is read only when it could match. A missing file or
    // one that is not a regular file holds nothing; an empty buffer matches an empty file.
    if (real.empty() || stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size) return false;
    int count = 0;
    char* bytes = Host().ReadFile(path, &count);
    const bool same = bytes && count == size && (size == 0 || std::memcmp(bytes, buffer.mData, size) == 0);
    delete[] bytes;
    return same;
}

}  // namespace

// Called by Save(String) after it has tried to write, with 0 or an error number. The saves that
// return earlier, for instance because the file already holds the same bytes, do not call it.
void (*gSettingsWritten)(Settings& settings, int error) = nullptr;

// Holds the object's lock, when it has one, for a scope.
class Settings::Guard {
public:
    // The handle is copied, so a lock created while the scope runs is not unlocked at its end
    // without having been taken. Without a lock nothing happens. Load(String) holds a Guard while
    // Load(IOBuffer&) takes another, so the lock has to allow the same thread to take it again.
    explicit Guard(const Settings& settings) : mHandle(settings.mLock) {
        if (mHandle >= 0) OS_Core::ThreadLock(mHandle);
    }
    ~Guard() {
        if (mHandle >= 0) OS_Core::ThreadUnlock(mHandle);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    int mHandle;
};

// ---------------------------------------------------------------------------
// Lifecycle
// ---------------------------------------------------------------------------

namespace {

// Holds for every Settings object at once. While it is set Save(String) answers false, and
// LoadOrSetAside neither joins kept copies nor renames a file it can't read as settings.
bool aWritesHeld = false;

}  // namespace

void HoldSettingsWrites(bool held) { aWritesHeld = held; }
bool SettingsWritesHeld() { return aWritesHeld; }

Settings::Settings() { Resize(-1000.0f, -1000.0f, -1.0f, -1.0f); }

Settings::~Settings() {
    // The last chance for a change that no Update has saved yet; the empty path means the file
    // name in use.
    if (mChanged) Save(String());
    // A SmartPointer handed out by GetEntry may keep an entry alive longer than this object, so no
    // entry may go on pointing to its owner.
    for (int i = 0; i < mList.mCount; ++i)
        if (SettingEntry* entry = mList[i].Get()) entry->mOwner = nullptr;
    Reset();
    HostServices& host = Host();
    if (host.HasApp() && !host.AppIsQuit() && mLock >= 0) OS_Core::ReleaseThreadLock(mLock);
    // Off the update list whatever state the application is in: a list that
    // outlives this object (the application's own, destroyed after its
    // settings) would otherwise destroy it a second time.
    host.RemoveFromUpdateList(this);
}

void Settings::Update() {
    int count = mRegisteredVariables.mCount;
    if (count > 0) {
        // One variable is looked at per update, in turn, which keeps the cost of an update small:
        // with 10 variables a change is noticed within 10 updates. Save looks at all of them, so a
        // variable not yet polled is still stored with any save.
        mPollPosition = (mPollPosition + 1) % count;
        RegisteredVariable* variable = mRegisteredVariables[mPollPosition].Get();
        if (variable && HasChanged(*variable)) mChanged = true;
    }
    // With nothing to save and no variable to poll the object leaves the update list; MarkDirty or
    // StartWatching puts it back.
    if (mChanged) {
        // Tells Save(String) that the save is automatic. Bytes whose write has failed are then not
        // tried again, while a direct call of Save does try them.
        mFromUpdate = true;
        Save(String());
        mFromUpdate = false;
    } else if (count == 0)
        Host().RemoveFromUpdateList(this);
}

void Settings::MarkDirty() {
    // While mChanged is set an earlier call has already asked for the save, so the list is not
    // touched again. Nothing is written here: the next Update does it, and several changes made
    // before it go into one save.
    if (mChanged) return;
    Host().AddToUpdateList(this);
    mChanged = true;
}

void Settings::Changed() { MarkDirty(); }

bool Settings::IsChangedEX() { return !mAutoSave && mChanged; }

void Settings::ThreadLock(bool create) {
    if (mLock < 0) {
        // The lock is made on demand. Until a caller asks for it with create, every Guard of this
        // object does nothing, and so does ThreadUnlock.
        if (!create) return;
        mLock = OS_Core::CreateThreadLock();
    }
    OS_Core::ThreadLock(mLock);
}

void Settings::ThreadUnlock() {
    if (mLock >= 0) OS_Core::ThreadUnlock(mLock);
}

void Settings::Reset() {
    Guard guard(*this);
    // Drops entries and bindings without marking a change, so the file keeps its contents. The
    // noted defaults and the counter names stay.
    mList.Clear();
    mRegisteredVariables.Clear();
}

// ---------------------------------------------------------------------------
// Entries
// ---------------------------------------------------------------------------

int Settings::IndexOf(const String& name) const {
    const char* wanted = name.c();
    // A linear search without regard to case that answers the first match. A second entry of the
    // same name would not be found through it.
    for (int i = 0; i < mList.mCount; ++i) {
        const SettingEntry* entry = mList.mItems[i].Get();
        if (entry && entry->mName.CompareI(wanted) == 0) return i;
    }
    return -1;
}

SettingEntry* Settings::Find(const String& name) {
    int i = IndexOf(name);
    return i < 0 ? nullptr : mList.mItems[i].Get();
}

SmartPointer<SettingEntry> Settings::GetEntry(String name) {
    int i = IndexOf(name);
    // Shares the entry itself, so a change made through the pointer is seen here too. An unknown
    // name gives an empty pointer.
    return i < 0 ? SmartPointer<SettingEntry>() : mList.mItems[i];
}

bool Settings::Exists(String name) {
    Guard guard(*this);
    return Find(name) != nullptr;
}

SettingEntry* Settings::NewEntry() {
    // Adds an entry without a name, looks for no duplicate and marks no change: all that is left
    // to the caller. Loading depends on this, since reading a file must not make the object dirty.
    SettingEntry* entry = new SettingEntry;
    entry->mOwner = this;
    mList.Add(SmartPointer<SettingEntry>(entry));
    return entry;
}

SettingEntry* Settings::Obtain(const String& name) {
    if (SettingEntry* entry = Find(name)) return entry;
    SettingEntry* entry = NewEntry();
    entry->mName = name;
    return entry;
}

const String* Settings::Value(const String& name) {
    SettingEntry* entry = Find(name);
    // Points into the entry, so it must not be kept past the entry's removal or the next change of
    // its value. Null means there is no entry, which the getters keep apart from an empty value.
    return entry ? &entry->mValue : nullptr;
}

void Settings::Hand(const String& name, const String& text) {
    SettingEntry* entry = Find(name);
    if (!entry) return;
    // Remembers the text form of what the program was given. Store compares against it to tell a
    // value merely written back from one the program changed. A name without an entry has nothing
    // to remember.
    entry->mHanded = text;
    entry->mHasHanded = true;
}

void Settings::Store(const String& name, const String& text) {
    Guard guard(*this);
    SettingEntry* entry = Find(name);
    // The program stores again what it was handed: no change of its own, so
    // a value another computer's file brought meanwhile stays.
    if (entry && entry->mHasHanded && std::strcmp(entry->mHanded.c(), text.c()) == 0 &&
        std::strcmp(entry->mValue.c(), text.c()) != 0)
        return;
    // Reached also when the text equals the present value. That costs no write, because Save
    // compares the finished bytes with the file.
    MarkDirty();
    if (!entry) {
        entry = NewEntry();
        entry->mName = name;
        // A default the program was given earlier becomes the new entry's baseline, so that a
        // merge of counters adds only what went beyond it: default 10 and stored 13 add 3. A name
        // that was never asked for gets no baseline and counts as new.
        const auto known = mDefaults.find(FoldedName(name));
        if (known != mDefaults.end()) {
            entry->mBaseline = String(known->second.c_str());
            entry->mHasBaseline = true;
        }
    }
    entry->mValue = text;
    // What the program stored counts as handed to it as well, so storing the same text again later
    // does not undo a value that a merge has brought in.
    entry->mHanded = text;
    entry->mHasHanded = true;
}

void Settings::NoteDefault(const String& name, const std::function<String()>& text) {
    const std::string folded = FoldedName(name);
    // The first default noted for a name stays. The text comes from a function so that it is
    // formatted just that once, not at every call of a getter.
    if (mDefaults.find(folded) == mDefaults.end()) mDefaults.emplace(folded, text().c());
}

void Settings::Dump(String prefix) {
    gConsole.Out("%sSettings------------------------------", prefix);
    for (int i = 0; i < mList.mCount; ++i) {
        SettingEntry* entry = mList[i].Get();
        if (!entry) continue;
        gConsole.Out("%sEnter #%d  -->  [%s]=[%s]", prefix, i, entry->mName, entry->mValue);
    }
    gConsole.Out("%sEnd Settings--------------------------", prefix);
}

// ---------------------------------------------------------------------------
// The file
// ---------------------------------------------------------------------------

void Settings::MergeLine(const String& line, NameIndex& index) {
    const char* text = line.c();
    int length = line.TerminatedLength();
    // Splits at the first "=", so "a=b=c" is the name "a" with the value "b=c". Blanks are not
    // trimmed: "a = 1" names "a " with a blank at its end.
    const char* equals = static_cast<const char*>(std::memchr(text, '=', static_cast<size_t>(length)));
    String name;
    String value;
    if (equals) {
        int at = static_cast<int>(equals - text);
        name = Bytes(text, at);
        value = Bytes(equals + 1, length - at - 1);
    } else if (IsComment(line)) {
        name = line;
    } else {
        return;  // neither an entry nor a comment
    }
    SettingEntry* entry = nullptr;
    // Each comment gets an entry of its own, so repeated comments stay apart and keep their order.
    // A setting found a second time overwrites the first one's value and keeps its place in the
    // list.
    if (!IsComment(name)) {
        // A reference into the map: an unknown name makes an empty slot, and filling it lets the
        // next line of that name find the entry.
        SettingEntry*& slot = index[FoldedName(name)];
        if (!slot) slot = NewEntry();
        entry = slot;
    } else {
        entry = NewEntry();
    }
    entry->mName = name;
    entry->mValue = value;
    // What the file says is the starting point against which later changes and counter increases
    // are measured.
    entry->mBaseline = value;
    entry->mHasBaseline = true;
}

WholeRead Settings::ReadStamped(const String& path, std::string& bytes, std::string* why) {
    if (mFile.Path() != path.c()) mFile.SetPath(path.c());
    return mFile.Read(bytes, why, kSettingsFileLimit);
}

void Settings::Load(String path) {
    Guard guard(*this);
    mFileName = path;
    std::string bytes;
    IOBuffer buffer;
    // A failed read and an empty file both leave the buffer empty, so no line is merged. The
    // buffer is given a pointer into bytes, which is declared first and therefore outlives it.
    if (ReadStamped(path, bytes, nullptr) == WholeRead::kRead && !bytes.empty())
        buffer.SetMemoryPointerSource(bytes.data(), static_cast<int>(bytes.size()), false);
    Load(buffer);
}

void Settings::Load(IOBuffer& buffer) {
    Guard guard(*this);
    // A file may hold many lines: names are looked up through an index
    // (first entry of a name in list order, as Find answers).
    NameIndex index;
    // Entries already in the list stay and are only overwritten by lines of the same name; this is
    // a merge, not a fresh start. emplace keeps the first entry of a name and ignores later ones.
    for (int i = 0; i < mList.mCount; ++i)
        if (SettingEntry* entry = mList.mItems[i].Get()) index.emplace(FoldedName(entry->mName), entry);
    while (buffer.mCursor < buffer.mSize && !buffer.mError) {
        int before = buffer.mCursor;
        String line = buffer.ReadLine();
        if (buffer.mCursor <= before) break;  // nothing more can be read
        MergeLine(line, index);
    }
    // Runs once all lines are merged, so each bound variable gets the last value its name has in
    // the text.
    for (int i = 0; i < mRegisteredVariables.mCount; ++i) LoadRegisteredVariable(mRegisteredVariables.mItems[i]);
}

bool Settings::IsSettingsText(const char* bytes, int count) {
    if (!bytes || count <= 0) return true;
    long long taken = 0;
    long long others = 0;
    // The lines as they are, whatever their bytes: the reader skips bytes
    // beyond ASCII at the start of a line, and a line made of them alone
    // (notes in another script, Latin-1 text) would read as no line at all.
    for (int start = 0; start < count;) {
        int end = start;
        while (end < count && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        const char* at = bytes + start;
        const int length = end - start;
        // Steps over one line break character. For CR LF the LF then gives an empty line, which is
        // skipped below.
        start = end + 1;
        if (length <= 0 || IsBlank(at, length)) continue;
        // A single section line decides against the whole text, whatever the count of the other
        // lines.
        if (IsSectionLine(at, length)) return false;
        // What the reader takes of the line: from its first ASCII byte on.
        int first = 0;
        while (first < length &&
               (static_cast<unsigned char>(at[first]) < 0x20 || static_cast<unsigned char>(at[first]) >= 0x80))
            ++first;
        // A line whose leading bytes are skipped is clean only if something is left after them; a
        // line made of such bytes alone counts against the text.
        bool clean = first == 0 || first < length;
        // Control characters other than tab, and DEL, spoil a line. Bytes from 0x80 up are allowed
        // once the first ASCII character has come, so values may hold other scripts.
        for (int i = first; i < length && clean; ++i) {
            const unsigned char c = static_cast<unsigned char>(at[i]);
            clean = (c >= 0x20 || c == '\t') && c != 0x7F;
        }
        const bool comment = length - first >= 2 && at[first] == '/' && at[first + 1] == '/';
        const bool readable = std::memchr(at + first, '=', static_cast<size_t>(length - first)) || comment;
        if (clean && readable)
            ++taken;
        else
            ++others;
    }
    // A tie counts as settings: 2 lines taken and 2 others pass, 2 and 3 do not. A text of blank
    // lines passes as 0 against 0.
    return taken >= others;
}

Settings::LoadResult Settings::LoadOrSetAside(String path, std::string* aside, std::string* why) {
    Guard guard(*this);
    mFileName = path;
    // Left from an earlier load; copies that belonged to another path must not be removed after a
    // save to this one.
    mWentOnFrom.clear();
    mJoined.clear();
    std::string bytes, reason;
    const WholeRead read = ReadStamped(path, bytes, &reason);
    // True only when the file has line feeds and not one CR LF. A file of a single line without a
    // line break, or of mixed endings, is written with CR LF.
    mLineFeeds = bytes.find('\n') != std::string::npos && bytes.find("\r\n") == std::string::npos;
    // Loading this merges no line and leaves just the pass over the registered variables, so every
    // way out of this method goes through Load.
    IOBuffer nothing;
    nothing.Reset(true);
    const char* file = static_cast<const String&>(path).c();
    // A file that is there is never taken for a missing one: the next save
    // would replace what could not be read.
    if (read == WholeRead::kNotAFile || read == WholeRead::kFailed) {
        if (why) *why = reason;
        Load(nothing);
        // Without a file name Save(String()) and Reload do nothing, which keeps the file untouched
        // until a caller names a path again.
        mFileName = String();
        return LoadResult::kUnreadable;
    }
    if (read == WholeRead::kMissing) {
        Load(nothing);
        // A missing file may still have copies beside it from earlier runs. Joining them marks the
        // object dirty, so the next save creates the file from them.
        if (!aWritesHeld) JoinKeptCopies(path);
        return LoadResult::kLoaded;
    }
    // Only a file of settings text keeps its line ending; the game's own
    // file has CR LF lines.
    if (read != WholeRead::kRead || !IsSettingsText(bytes.data(), static_cast<int>(bytes.size()))) mLineFeeds = false;
    // A placeholder is not an empty settings file: nothing of it is read,
    // and it is never written over while it stays one. A copy an earlier
    // run kept beside it is gone on from, and written again in its place.
    if (read == WholeRead::kRead && bytes.empty()) {
        Load(nothing);
        // The first copy that can be read and is settings text is taken, and the search ends
        // there. The others stay where they are.
        for (const std::string& copy : KeptCopiesOf(file)) {
            std::string text;
            FileStamp stamp;
            if (ReadFileWhole(copy.c_str(), text, stamp, nullptr, kSettingsFileLimit) != WholeRead::kRead ||
                !TakeKept(text, false))
                continue;
            // Makes this copy the one kept for the file, so that this run writes into it instead
            // of starting another beside it. mWentOnFrom remembers its name, which keeps Save from
            // reporting it as a new one.
            mFile.KeepIn(copy, stamp);
            mWentOnFrom = copy;
            // Load(nothing) set the variables before the copy's values were in the list, so they
            // are read a second time.
            for (int i = 0; i < mRegisteredVariables.mCount; ++i)
                LoadRegisteredVariable(mRegisteredVariables.mItems[i]);
            break;
        }
        return LoadResult::kPlaceholder;
    }
    if (read == WholeRead::kRead && IsSettingsText(bytes.data(), static_cast<int>(bytes.size()))) {
        IOBuffer buffer;
        buffer.SetMemoryPointerSource(bytes.data(), static_cast<int>(bytes.size()), false);
        // The file goes first: the joined copies put their changes on top of its values, and their
        // counters need its counts to add to.
        Load(buffer);
        // Copies kept beside it by earlier runs join it.
        if (!aWritesHeld) JoinKeptCopies(path);
        return LoadResult::kLoaded;
    }
    // Nothing of it is merged: the registered variables keep their defaults.
    Load(nothing);
    std::string renamed;
    FileStamp looked = mFile.Noted();
    if (read == WholeRead::kTooLarge) {
        // Larger than any settings file: set aside whole as it stands.
        looked = StampFile(file);
        if (why) *why = "it is larger than a settings file can be (64 MiB)";
    } else if (why) {
        *why = "it is not settings text";
    }
    std::string asideWhy;
    if (!aWritesHeld) renamed = SetAsideUnreadable(file, looked, &asideWhy);
    // The unreadable file now has another name, so the path is free. Look notes that, and as
    // mFileName stays set the next save writes a new file there.
    if (!renamed.empty()) {
        if (aside) *aside = renamed;
        mFile.Look();
        return LoadResult::kSetAside;
    }
    // The file could not be moved, so the reason for that replaces the reason it was not read. The
    // name is cleared to keep a later save from replacing the file.
    if (why) *why = aWritesHeld ? std::string("settings writes are held") : asideWhy;
    mFileName = String();
    return LoadResult::kLeftAlone;
}

void Settings::Reload() {
    // The name is also empty after a load that left the file unreadable or alone, and then nothing
    // is read. Otherwise the file is merged over the present entries, so an entry it no longer has
    // stays.
    if (IsEmpty(mFileName)) return;
    Load(mFileName);
}

bool Settings::Save(IOBuffer& buffer) {
    // Cleared even when there is no application and nothing is saved.
    mChanged = false;
    if (!Host().HasApp()) return false;
    Guard guard(*this);
    for (int i = 0; i < mRegisteredVariables.mCount; ++i) {
        const SmartPointer<RegisteredVariable>& variable = mRegisteredVariables.mItems[i];
        // Stores just the variables that differ from their snapshot. Each Store marks the object
        // dirty again, which is why the flag is cleared once more after the loop.
        if (variable && HasChanged(*variable)) SaveRegisteredVariable(variable);
    }
    mChanged = false;
    WriteEntryLines(*this, buffer, mLineFeeds);
    // Without bound variables there is nothing to poll, so updates are not needed until MarkDirty
    // asks for them.
    if (mRegisteredVariables.mCount == 0) Host().RemoveFromUpdateList(this);
    mChanged = false;
    return true;
}

bool Settings::Save(String path) {
    mChanged = false;
    if (!Host().HasApp() || aWritesHeld) return false;
    Guard guard(*this);
    // A path given here becomes the file of all later saves; an empty one means the file last
    // used.
    if (!IsEmpty(path)) mFileName = path;
    if (IsEmpty(mFileName)) return false;
    IOBuffer buffer;
    if (!Save(buffer)) return false;
    const char* file = static_cast<const String&>(mFileName).c();
    // A name this object never read nor wrote: what stands there now is what
    // it may replace.
    if (mFile.Path() != file) {
        // Taken before the write, so that mFile has a state of this file to compare with and does
        // not go by what it knew of another one.
        mFile.SetPath(file);
        mFile.Look();
    }
    // Every change marks the object dirty, also one that changes nothing:
    // the same bytes are not written again.
    if (FileHolds(file, buffer)) {
        mFile.Note(StampFile(file, true));
        Written();
        RemoveJoined();
        return true;
    }
    const std::string bytes(buffer.mData ? buffer.mData : "",
                            buffer.mData && buffer.mSize > 0 ? static_cast<size_t>(buffer.mSize) : 0);
    // The same bytes whose write failed are not tried again until something
    // changes.
    if (mFromUpdate && mHasFailedBytes && bytes == mFailedBytes) return false;
    // A file the game can't write over (a placeholder, one it could not
    // read) gets a copy beside it only for what the player changed: a run's
    // counts alone make none.
    bool changed = false;
    // Looks for one real change: an entry set in this run that is neither a comment nor a counter.
    for (int i = 0; i < mList.mCount && !changed; ++i) {
        const SettingEntry* entry = mList.mItems[i].Get();
        changed = entry && entry->SetHere() && !IsComment(entry->mName) && !mCounters.count(FoldedName(entry->mName));
    }
    const FileStamp there = StampFile(file);
    // Answers true although nothing was written: changed counters alone are not worth a copy. Once
    // a copy is kept this no longer applies, and the counters are written into it as well.
    if (!changed && mFile.Kept().path.empty() &&
        (there.IsPlaceholder() || (mFile.Noted().kind == FileStamp::Kind::kOther && !there.IsMissing())))
        return true;
    RuleWrite rule;
    // The two texts the write may need: the file's present contents with this run's changes on
    // top, and the form for a copy beside it. Both use this object's entries, so the entries must
    // not change while Write runs.
    rule.merge = [this](const std::string& theirs, std::string& ours) { return MergeOnTop(theirs, ours); };
    rule.keptForm = [this](const std::string& ours) { return KeptForm(ours); };
    // Noted before the write, so that the message about a kept copy comes when a new one is made
    // and not at every save into the same one.
    const std::string keptBefore = mFile.Kept().path;
    const RuleOutcome outcome = mFile.Write(bytes, rule);
    const std::string name = GetFilenameFromPath(mFileName).c();
    switch (outcome.kind) {
        case RuleOutcome::Kind::kFailed:
            break;
        case RuleOutcome::Kind::kWritten:
            Written();
            break;
        case RuleOutcome::Kind::kRecreated:
            Written();
            TellFileNote("The file " + name + " was removed while the game ran: it is written again.");
            break;
        case RuleOutcome::Kind::kMerged:
            // The file now holds values this object has not seen, so its entries are built again
            // from the merged text.
            TakeMerge(outcome.written);
            TellFileNote("The file " + name +
                         " changed while the game ran: its values are kept, with those changed in this run on top.");
            break;
        case RuleOutcome::Kind::kKeptBoth:
            if (outcome.keptAs != keptBefore && outcome.keptAs != mWentOnFrom)
                TellFileNote("The file " + name + " can't be written over (" + outcome.why +
                             "): this run's settings are kept as " +
                             GetFilenameFromPath(String(outcome.keptAs.c_str())).c() + ", and join it once it can.");
            break;
    }
    // A copy kept beside the file counts as written. Its entries keep their old baselines, because
    // Written is not called for it, and so still count as changes of this run when the file can be
    // written again.
    const bool written = outcome.kind != RuleOutcome::Kind::kFailed;
    mHasFailedBytes = !written;
    if (!written) mFailedBytes = bytes;
    // At the name now: the copies kept beside it are in it, and go.
    if (written && outcome.kind != RuleOutcome::Kind::kKeptBoth) RemoveJoined();
    // EIO stands in when the write failed but left no error number, so that the callback does not
    // take a failure for success.
    if (gSettingsWritten) gSettingsWritten(*this, written ? 0 : (LastWriteError() != 0 ? LastWriteError() : EIO));
    return written;
}

void Settings::RemoveJoined() {
    // To be called only once the file holds the values of these copies, since they are removed
    // here. The copy kept by mFile is added to those that joined at loading.
    std::vector<std::pair<std::string, FileStamp>> kept = mJoined;
    kept.emplace_back(mFile.Kept().path, mFile.Kept().stamp);
    const std::string gone = RemoveJoinedCopies(kept);
    if (!gone.empty())
        TellFileNote("Your settings kept beside " + std::string(GetFilenameFromPath(mFileName).c()) + " (" + gone +
                     ") joined it again.");
    // All three are forgotten together, so that a later save neither looks for these copies again
    // nor takes one of them for its own.
    mJoined.clear();
    mFile.ForgetKept();
    mWentOnFrom.clear();
}

std::string Settings::JoinedCopies() const {
    std::string names;
    // File names without their directories, set apart by a comma and a blank.
    for (const auto& [path, stamp] : mJoined)
        names += (names.empty() ? "" : ", ") + std::string(GetFilenameFromPath(String(path.c_str())).c());
    return names;
}

// Names a setting whose runs are added up in a merge instead of the later value replacing the
// earlier one. It has to be called before LoadOrSetAside, since copies are already joined there.
void Settings::CountsUp(String name) { mCounters.insert(FoldedName(name)); }

// The settings text followed by one line for each entry changed in this run. A volume changed from
// 5 to 7 stands as "volume=7" with "//kept-base volume=5" below; one without a baseline gets
// "//kept-new volume". TakeKept reads these lines to tell the run's changes from values it merely
// carried along.
std::string Settings::KeptForm(const std::string& ours) {
    std::string text = ours;
    const char* end = mLineFeeds ? "\n" : "\r\n";
    for (int i = 0; i < mList.mCount; ++i) {
        const SettingEntry* entry = mList.mItems[i].Get();
        if (!entry || !entry->SetHere() || IsComment(entry->mName)) continue;
        if (entry->mHasBaseline)
            text += std::string(kKeptBase) + entry->mName.c() + "=" + entry->mBaseline.c() + end;
        else
            text += std::string(kKeptNew) + entry->mName.c() + end;
    }
    return text;
}

// Puts a kept copy's values into this object. With onTop just the entries its run changed are
// taken, on top of what is here; without it all are taken, and its changes go on counting as
// changes. False means the text is not settings text and nothing was taken.
bool Settings::TakeKept(const std::string& text, bool onTop) {
    if (!IsSettingsText(text.data(), static_cast<int>(text.size()))) return false;
    // A temporary object serves as the parser. It has no file name and loading does not mark it
    // dirty, so its destructor saves nothing.
    Settings kept;
    IOBuffer buffer;
    buffer.SetMemoryPointerSource(const_cast<char*>(text.data()), static_cast<int>(text.size()), false);
    kept.Load(buffer);
    // What its run changed: the value each was changed from ("" new).
    std::map<std::string, std::pair<bool, String>> changed;
    for (int i = 0; i < kept.mList.mCount; ++i) {
        const SettingEntry* entry = kept.mList.mItems[i].Get();
        if (!entry || !IsComment(entry->mName)) continue;
        // MergeLine split the line at its first "=" into name and value; it is joined again so
        // that the prefix and the rest can be read as they were written.
        const std::string line = std::string(entry->mName.c()) +
                                 (IsEmpty(entry->mValue) ? std::string() : "=" + std::string(entry->mValue.c()));
        if (line.rfind(kKeptBase, 0) == 0) {
            // sizeof counts the terminator too, hence the minus 1.
            const std::string rest = line.substr(sizeof kKeptBase - 1);
            const size_t equals = rest.find('=');
            if (equals == std::string::npos) continue;
            changed[FoldedName(String(rest.substr(0, equals).c_str()))] = {true,
                                                                           String(rest.substr(equals + 1).c_str())};
        } else if (line.rfind(kKeptNew, 0) == 0) {
            changed[FoldedName(String(line.substr(sizeof kKeptNew - 1).c_str()))] = {false, String()};
        }
    }
    for (int i = 0; i < kept.mList.mCount; ++i) {
        const SettingEntry* entry = kept.mList.mItems[i].Get();
        if (!entry || IsComment(entry->mName)) continue;
        const auto found = changed.find(FoldedName(entry->mName));
        // What the copy's run did not change is only its older view of the file, so the value
        // already here goes first.
        if (onTop && found == changed.end()) continue;
        SettingEntry* mine = Find(entry->mName);
        if (!mine) {
            mine = NewEntry();
            mine->mName = entry->mName;
        }
        // Example for a counter: 12 here, 9 in the copy and 7 as its base give 12 + 9 - 7 = 14. If
        // the entry was new in the copy nothing is subtracted and its whole count is added.
        String value = entry->mValue;
        // A counter adds what the kept copy's runs added.
        if (onTop && mCounters.count(FoldedName(entry->mName)))
            value = Sprintf("%lld", CounterValue(mine->mValue) + CounterValue(entry->mValue) -
                                        (found->second.first ? CounterValue(found->second.second) : 0));
        mine->mValue = value;
        if (!onTop) {
            // Going on from the copy: what it changed stays changed.
            mine->mHasBaseline = found == changed.end() || found->second.first;
            mine->mBaseline = found == changed.end() ? value : found->second.second;
        }
    }
    return true;
}

void Settings::JoinKeptCopies(const String& path) {
    for (const std::string& copy : KeptCopiesOf(static_cast<const String&>(path).c())) {
        std::string text;
        FileStamp stamp;
        // A copy that can't be read, or is no settings text, is passed over. It does not get into
        // mJoined either, so it is not removed later.
        if (ReadFileWhole(copy.c_str(), text, stamp, nullptr, kSettingsFileLimit) != WholeRead::kRead) continue;
        if (!TakeKept(text, true)) continue;
        // The stamp goes along with the name, so that the removal after the save has the state in
        // which the copy was read.
        mJoined.emplace_back(copy, stamp);
    }
    // The joined values are so far only in memory. The save this asks for writes them to the file
    // and then removes the copies.
    if (!mJoined.empty()) MarkDirty();
}

// Called from mFile.Write when the file has other contents than expected. It reads them into a
// temporary object, lays this run's changes over them and writes the result into ours. On false
// ours is left as it was.
bool Settings::MergeOnTop(const std::string& theirs, std::string& ours) {
    // Only settings text merges; anything else goes beside.
    if (!IsSettingsText(theirs.data(), static_cast<int>(theirs.size()))) return false;
    Settings merged;
    IOBuffer text;
    text.SetMemoryPointerSource(const_cast<char*>(theirs.data()), static_cast<int>(theirs.size()), false);
    merged.Load(text);
    for (int i = 0; i < mList.mCount; ++i) {
        const SettingEntry* entry = mList.mItems[i].Get();
        // Entries not changed here are skipped, so the file's newer values stand.
        if (!entry || !entry->SetHere()) continue;
        SettingEntry* there = merged.Find(entry->mName);
        // Example: the file has 20, this run went from 12 to 15, so 20 + 15 - 12 = 23 is written.
        // If the file has no count the run's own value is taken as it is.
        const bool counter = mCounters.count(FoldedName(entry->mName)) > 0;
        if (!there) {
            there = merged.NewEntry();
            there->mName = entry->mName;
        }
        // A counter: the file's count and what this run added to its own.
        if (counter && !IsEmpty(there->mValue))
            there->mValue = Sprintf("%lld", CounterValue(there->mValue) + CounterValue(entry->mValue) -
                                                (entry->mHasBaseline ? CounterValue(entry->mBaseline) : 0));
        else
            there->mValue = entry->mValue;
    }
    IOBuffer out;
    // Uses this object's line ending, since the temporary one knows nothing of the file's.
    WriteEntryLines(merged, out, mLineFeeds);
    ours.assign(out.mData ? out.mData : "", out.mData && out.mSize > 0 ? static_cast<size_t>(out.mSize) : 0);
    return true;
}

void Settings::TakeMerge(const std::string& merged) {
    // What the program was handed stays so: storing it again changes nothing.
    std::map<std::string, String> handed;
    for (int i = 0; i < mList.mCount; ++i)
        if (SettingEntry* entry = mList[i].Get()) {
            if (entry->mHasHanded) handed[FoldedName(entry->mName)] = entry->mHanded;
            // Entries held elsewhere may live on after the list is cleared; they must not point
            // back to this object, to which they no longer belong.
            entry->mOwner = nullptr;
        }
    mList.Clear();
    IOBuffer text;
    text.SetMemoryPointerSource(const_cast<char*>(merged.data()), static_cast<int>(merged.size()), false);
    // Each entry's value is what the file now holds.
    Load(text);
    for (int i = 0; i < mList.mCount; ++i)
        if (SettingEntry* entry = mList[i].Get()) {
            const auto found = handed.find(FoldedName(entry->mName));
            if (found == handed.end()) continue;
            entry->mHanded = found->second;
            entry->mHasHanded = true;
        }
}

void Settings::Written() {
    for (int i = 0; i < mList.mCount; ++i) {
        SettingEntry* entry = mList.mItems[i].Get();
        if (!entry) continue;
        // Moves the starting point up to what was written. Otherwise a counter would be added
        // twice: base 7 and value 9 written once would bring their 2 again at the next merge.
        entry->mBaseline = entry->mValue;
        entry->mHasBaseline = true;
    }
}

// The conditions Save(String()) needs to reach the file. They say nothing about whether the write
// itself would succeed.
bool Settings::Writes() const { return Host().HasApp() && !aWritesHeld && !IsEmpty(mFileName); }

// ---------------------------------------------------------------------------
// Typed values
// ---------------------------------------------------------------------------

int Settings::GetInt(String name, int defaultValue) {
    const String* value = Value(name);
    if (!value) {
        // The default is noted but makes no entry, so a setting that was merely asked for does not
        // appear in the file. The other getters do the same.
        NoteDefault(name, [&] { return Sprintf("%d", defaultValue); });
        return defaultValue;
    }
    const int result = kesp_detail::TextToInt(value->c());
    Hand(name, Sprintf("%d", result));
    return result;
}

float Settings::GetFloat(String name, float defaultValue) {
    Guard guard(*this);
    const String* value = Value(name);
    if (!value) {
        NoteDefault(name, [&] { return Sprintf("%f", defaultValue); });
        return defaultValue;
    }
    const float result = static_cast<float>(kesp_detail::TextToDouble(value->c()));
    Hand(name, Sprintf("%f", result));
    return result;
}

char Settings::GetChar(String name, char defaultValue) {
    Guard guard(*this);
    const String* value = Value(name);
    if (!value) {
        NoteDefault(name, [&] { return Sprintf("%d", static_cast<int>(defaultValue)); });
        return defaultValue;
    }
    // Kept as its number, not as the character: 'A' stands in the file as 65.
    const char result = static_cast<char>(kesp_detail::TextToInt(value->c()));
    Hand(name, Sprintf("%d", static_cast<int>(result)));
    return result;
}

bool Settings::GetBool(String name, bool defaultValue) {
    Guard guard(*this);
    const String* value = Value(name);
    if (!value) {
        NoteDefault(name, [&] { return String(defaultValue ? "true" : "false"); });
        return defaultValue;
    }
    const bool result = value->ToBool();
    // Handed in the spelling SetBool stores, whatever word the file used, so that writing the same
    // value back is recognised.
    Hand(name, String(result ? "true" : "false"));
    return result;
}

String Settings::GetString(String name, String defaultValue) {
    Guard guard(*this);
    const String* value = Value(name);
    if (!value) {
        NoteDefault(name, [&] { return defaultValue; });
        return defaultValue;
    }
    const String result = *value;
    Hand(name, result);
    return result;
}

KespPoint Settings::GetPoint(String name, KespPoint defaultValue) {
    Guard guard(*this);
    const String* value = Value(name);
    if (!value) {
        NoteDefault(name, [&] { return Sprintf("%f,%f", defaultValue.x, defaultValue.y); });
        return defaultValue;
    }
    KespPoint point;
    value->ToPoint(point.x, point.y);
    Hand(name, Sprintf("%f,%f", point.x, point.y));
    return point;
}

IPoint Settings::GetIPoint(String name, IPoint defaultValue) {
    Guard guard(*this);
    const String* value = Value(name);
    if (!value) {
        NoteDefault(name, [&] { return Sprintf("%d,%d", defaultValue.x, defaultValue.y); });
        return defaultValue;
    }
    float x = 0.0f, y = 0.0f;
    value->ToPoint(x, y);
    // Example of what Hand is for: the file's "3.7,4.2" gives (3, 4) and "3,4" is remembered. When
    // the program stores (3, 4) again, Store sees its own text come back and leaves "3.7,4.2" in
    // place.
    const IPoint point(TruncateToInt(x), TruncateToInt(y));
    Hand(name, Sprintf("%d,%d", point.x, point.y));
    return point;
}

KespRect Settings::GetRect(String name, KespRect defaultValue) {
    Guard guard(*this);
    const String* value = Value(name);
    if (!value) {
        NoteDefault(name, [&] {
            return Sprintf("%f,%f:%f,%f", defaultValue.x, defaultValue.y, defaultValue.w, defaultValue.h);
        });
        return defaultValue;
    }
    const char* text = value->c();
    // The form is "x,y:w,h", for instance "10,20:300,200". Without a colon just the position is
    // read, and the size stays as KespRect's constructor left it.
    const char* colon = std::strchr(text, ':');
    KespRect rect;
    if (colon) {
        Bytes(text, static_cast<int>(colon - text)).ToPoint(rect.x, rect.y);
        String(colon + 1).ToPoint(rect.w, rect.h);
    } else {
        value->ToPoint(rect.x, rect.y);
    }
    Hand(name, Sprintf("%f,%f:%f,%f", rect.x, rect.y, rect.w, rect.h));
    return rect;
}

void Settings::GetIntArray(String name, Array<int>& out, String defaultText) {
    Guard guard(*this);
    const String* value = Value(name);
    if (!value) NoteDefault(name, [&] { return defaultText; });
    // The elements are added to those already in out, so a caller who wants just the stored ones
    // empties the array first, as LoadRegisteredVariable does. Array getters don't call Hand,
    // unlike those for single values.
    Utils::CSVToArray(value ? *value : defaultText, out, ',');
}

void Settings::GetCharArray(String name, Array<char>& out, String defaultText) {
    Guard guard(*this);
    const String* value = Value(name);
    if (!value) NoteDefault(name, [&] { return defaultText; });
    Utils::CSVToArray(value ? *value : defaultText, out, ',');
}

void Settings::GetBoolArray(String name, Array<bool>& out, String defaultText) {
    Guard guard(*this);
    const String* value = Value(name);
    if (!value) NoteDefault(name, [&] { return defaultText; });
    Utils::CSVToArray(value ? *value : defaultText, out, ',');
}

void Settings::GetStringArray(String name, Array<String>& out, String defaultText) {
    Guard guard(*this);
    const String* value = Value(name);
    if (!value) NoteDefault(name, [&] { return defaultText; });
    Utils::CSVToArray(value ? *value : defaultText, out, ',');
}

// Each setter has to write the same text form that its getter passes to Hand. If the two differed,
// Store could no longer recognise a value that was merely written back.
void Settings::SetInt(String name, int value) { Store(name, Sprintf("%d", value)); }

void Settings::SetFloat(String name, float value) { Store(name, Sprintf("%f", value)); }

void Settings::SetChar(String name, char value) { Store(name, Sprintf("%d", static_cast<int>(value))); }

void Settings::SetBool(String name, bool value) { Store(name, String(value ? "true" : "false")); }

void Settings::SetString(String name, String value) { Store(name, value); }

void Settings::SetPoint(String name, KespPoint value) { Store(name, Sprintf("%f,%f", value.x, value.y)); }

void Settings::SetIPoint(String name, IPoint value) { Store(name, Sprintf("%d,%d", value.x, value.y)); }

void Settings::SetRect(String name, KespRect value) {
    Store(name, Sprintf("%f,%f:%f,%f", value.x, value.y, value.w, value.h));
}

// Arrays go through SetString as one comma-separated text, the form the array getters split again.
void Settings::SetIntArray(String name, Array<int>& value) { SetString(name, Utils::ArrayToCSV(value, ',')); }

void Settings::SetCharArray(String name, Array<char>& value) { SetString(name, Utils::ArrayToCSV(value, ',')); }

void Settings::SetBoolArray(String name, Array<bool>& value) { SetString(name, Utils::ArrayToCSV(value, ',')); }

void Settings::SetStringArray(String name, Array<String>& value) { SetString(name, Utils::ArrayToCSV(value, ',')); }

// ---------------------------------------------------------------------------
// Registered variables
// ---------------------------------------------------------------------------

std::string_view Settings::Watch(RegisteredVariable& variable) {
    // Answers the bytes by which a change is noticed. mType has to match the real type of the
    // variable, since the pointer is cast by it. The view points into the variable or into
    // mScratch and is good only until either changes.
    void* p = variable.mVariable;
    std::string_view bytes;
    switch (variable.mType) {
        case kVarInt:
        case kVarFloat:
            // The fixed sizes assume 4-byte int and float, and points of two such members.
            bytes = std::string_view(static_cast<const char*>(p), 4);
            break;
        case kVarPoint:
        case kVarIPoint:
            bytes = std::string_view(static_cast<const char*>(p), 8);
            break;
        case kVarChar:
        case kVarBool:
            bytes = std::string_view(static_cast<const char*>(p), 1);
            break;
        case kVarString:
        case kVarSecret: {
            // The characters are watched, not the String object, so a new text is noticed wherever
            // it is stored.
            const String& text = *static_cast<const String*>(p);
            bytes = std::string_view(text.c(), static_cast<size_t>(text.TerminatedLength()));
            break;
        }
        case kVarIntArray: {
            const Array<int>& array = *static_cast<const Array<int>*>(p);
            bytes = std::string_view(reinterpret_cast<const char*>(array.mData), sizeof(int) * array.mSize);
            break;
        }
        case kVarBoolArray: {
            const Array<bool>& array = *static_cast<const Array<bool>*>(p);
            bytes = std::string_view(reinterpret_cast<const char*>(array.mData), sizeof(bool) * array.mSize);
            break;
        }
        case kVarCharArray: {
            const Array<char>& array = *static_cast<const Array<char>*>(p);
            bytes = std::string_view(array.mData, static_cast<size_t>(array.mSize));
            break;
        }
        case kVarStringArray: {
            // Each element as its length and its bytes.
            const Array<String>& array = *static_cast<const Array<String>*>(p);
            // The lengths keep the elements apart: {"ab", "c"} and {"a", "bc"} would otherwise
            // give the same bytes. mScratch belongs to the binding, so the view stays good after
            // the return.
            std::string& packed = variable.mScratch;
            packed.clear();
            for (int i = 0; i < array.mSize; ++i) {
                const String& item = array.mData[i];
                int length = item.TerminatedLength();
                packed.append(reinterpret_cast<const char*>(&length), sizeof length);
                packed.append(item.c(), static_cast<size_t>(length));
            }
            bytes = packed;
            break;
        }
    }
    variable.mWatched = bytes.data();
    variable.mWatchedSize = static_cast<int>(bytes.size());
    return bytes;
}

bool Settings::HasChanged(RegisteredVariable& variable) {
    // Compares bytes, not numbers: a NaN that stays is no change, while 0.0 turning into -0.0 is
    // one. mChanged forces the answer for a variable whose bytes are the same.
    return variable.mChanged || Watch(variable) != std::string_view(variable.mSnapshot);
}

void Settings::TakeSnapshot(RegisteredVariable& variable) {
    std::string_view bytes = Watch(variable);
    // Copies the bytes, since the view would follow the variable and never differ from it. The
    // forced mark is cleared too, so whoever wants to set it has to do so after this call.
    variable.mSnapshot.assign(bytes.data(), bytes.size());
    variable.mChanged = false;
}

SmartPointer<Settings::RegisteredVariable> Settings::AddBinding(const String& name, void* variable, VariableType type) {
    SmartPointer<RegisteredVariable> binding(new RegisteredVariable);
    mRegisteredVariables.Add(binding);
    binding->mType = type;
    binding->mName = name;
    // A plain address: the variable has to live as long as its binding, or be taken off with
    // UnregisterVariable first, because Update and Save go on reading it.
    binding->mVariable = variable;
    return binding;
}

void Settings::StartWatching(RegisteredVariable& binding) {
    // Has to follow the first assignment of the variable. With an earlier snapshot the loaded
    // value itself would look like a change and cause a save.
    TakeSnapshot(binding);
    Host().AddToUpdateList(this);
}

void Settings::RegisterVariable(String name, int& variable, int defaultValue) {
    SmartPointer<RegisteredVariable> binding = AddBinding(name, &variable, kVarInt);
    // The variable gets the stored value or the default. As the snapshot is taken from that, a
    // default the program leaves alone does not reach the file. The overloads below follow the
    // same order: bind, read, watch.
    variable = GetInt(name, defaultValue);
    StartWatching(*binding);
}

void Settings::RegisterVariable(String name, float& variable, float defaultValue) {
    SmartPointer<RegisteredVariable> binding = AddBinding(name, &variable, kVarFloat);
    variable = GetFloat(name, defaultValue);
    StartWatching(*binding);
}

void Settings::RegisterVariable(String name, KespPoint& variable, KespPoint defaultValue) {
    SmartPointer<RegisteredVariable> binding = AddBinding(name, &variable, kVarPoint);
    variable = GetPoint(name, defaultValue);
    StartWatching(*binding);
}

void Settings::RegisterVariable(String name, IPoint& variable, IPoint defaultValue) {
    SmartPointer<RegisteredVariable> binding = AddBinding(name, &variable, kVarIPoint);
    variable = GetIPoint(name, defaultValue);
    StartWatching(*binding);
}

void Settings::RegisterVariable(String name, char& variable, char defaultValue) {
    SmartPointer<RegisteredVariable> binding = AddBinding(name, &variable, kVarChar);
    variable = GetChar(name, defaultValue);
    StartWatching(*binding);
}

void Settings::RegisterVariable(String name, bool& variable, bool defaultValue) {
    SmartPointer<RegisteredVariable> binding = AddBinding(name, &variable, kVarBool);
    variable = GetBool(name, defaultValue);
    StartWatching(*binding);
}

void Settings::RegisterVariable(String name, String& variable, String defaultValue) {
    SmartPointer<RegisteredVariable> binding = AddBinding(name, &variable, kVarString);
    variable = GetString(name, defaultValue);
    StartWatching(*binding);
}

void Settings::RegisterVariable(String name, Array<int>& variable, String defaultText) {
    SmartPointer<RegisteredVariable> binding = AddBinding(name, &variable, kVarIntArray);
    GetIntArray(name, variable, defaultText);
    StartWatching(*binding);
}

void Settings::RegisterVariable(String name, Array<bool>& variable, String defaultText) {
    SmartPointer<RegisteredVariable> binding = AddBinding(name, &variable, kVarBoolArray);
    GetBoolArray(name, variable, defaultText);
    StartWatching(*binding);
}

void Settings::RegisterVariable(String name, Array<String>& variable, String defaultText) {
    SmartPointer<RegisteredVariable> binding = AddBinding(name, &variable, kVarStringArray);
    GetStringArray(name, variable, defaultText);
    StartWatching(*binding);
}

void Settings::RegisterVariable(String name, Array<char>& variable, String defaultText) {
    SmartPointer<RegisteredVariable> binding = AddBinding(name, &variable, kVarCharArray);
    GetCharArray(name, variable, defaultText);
    StartWatching(*binding);
}

// ---------------------------------------------------------------------------
// Secrets
// ---------------------------------------------------------------------------

bool gNoSecretServiceSaid = false;

namespace {

// Says once per run that secrets stay in memory.
void NoSecretServiceLine() {
    // The flag is shared by all Settings objects, so several secrets give one line.
    if (gNoSecretServiceSaid) return;
    gNoSecretServiceSaid = true;
    gConsole.Out("Settings: no Secret Service answers; tokens are kept in memory for this run only");
}

}  // namespace

void Settings::RegisterSecret(String name, String& variable, String defaultValue) {
    SmartPointer<RegisteredVariable> binding = AddBinding(name, &variable, kVarSecret);
    SecretBackend& secrets = Secret_Core::Backend();
    const bool available = secrets.Available();
    if (!available) NoSecretServiceLine();
    // Three sources, the later ones going first: the default, the value kept by the Secret
    // Service, and a non-empty value in the file, which TakeOverSecret brings in at the end.
    variable = defaultValue;
    const String* stored = Value(name);
    const bool inFile = stored && !IsEmpty(*stored);
    if (!inFile && available) {
        std::string kept;
        if (secrets.Lookup(Host().AppName(), name.c(), kept)) variable = String(kept.c_str());
    }
    // Has to come before TakeOverSecret: the snapshot taken here would clear the mark that asks
    // for the secret to be stored.
    StartWatching(*binding);
    TakeOverSecret(*binding);
}

bool Settings::TakeOverSecret(RegisteredVariable& binding) {
    const String* stored = Value(binding.mName);
    // With no entry or an empty one the variable keeps its value, and false tells that nothing was
    // taken over.
    if (!stored || IsEmpty(*stored)) return false;
    *static_cast<String*>(binding.mVariable) = *stored;
    // Handed to the program: the empty entry stored next is a change.
    Hand(binding.mName, *stored);
    TakeSnapshot(binding);
    // Written back (empty) and handed to the Secret Service at the next save.
    binding.mChanged = true;
    MarkDirty();
    return true;
}

void Settings::StoreSecret(RegisteredVariable& binding) {
    const String& value = *static_cast<const String*>(binding.mVariable);
    // The file's entry gets an empty text first, whether or not the Secret Service is available.
    // The value itself goes to the service alone.
    Store(binding.mName, String(""));
    SecretBackend& secrets = Secret_Core::Backend();
    if (!secrets.Available()) return;
    const std::string application = Host().AppName();
    // An empty value removes the kept one instead of storing an empty secret.
    const bool kept = IsEmpty(value) ? secrets.Clear(application, binding.mName.c())
                                     : secrets.Store(application, binding.mName.c(), value.c());
    if (!kept)
        gConsole.Out("Settings: the Secret Service did not keep %s; it stays in memory for this run",
                     binding.mName.c());
}

void Settings::UnregisterVariable(void* variable) {
    for (int i = 0; i < mRegisteredVariables.mCount; ++i) {
        RegisteredVariable* binding = mRegisteredVariables[i].Get();
        if (binding && binding->mVariable == variable) {
            // Takes off the first binding of this address and returns at once, as the indices
            // behind it have moved. A change not yet saved is not stored here.
            mRegisteredVariables.Remove(i);
            return;
        }
    }
}

void Settings::StoreWithoutSaving(void* variable) {
    for (int i = 0; i < mRegisteredVariables.mCount; ++i) {
        const SmartPointer<RegisteredVariable>& binding = mRegisteredVariables.mItems[i];
        if (!binding || binding->mVariable != variable) continue;
        // Storing marks the object dirty; the old state is put back so that this alone causes no
        // save. The value is in its entry and goes out with the next save made for another reason.
        const bool dirty = mChanged;
        SaveRegisteredVariable(binding);
        mChanged = dirty;
        return;
    }
}

void Settings::UnregisterVariable(String name) {
    const char* wanted = name.c();
    for (int i = 0; i < mRegisteredVariables.mCount; ++i) {
        RegisteredVariable* binding = mRegisteredVariables[i].Get();
        if (binding && binding->mName.CompareI(wanted) == 0) {
            mRegisteredVariables.Remove(i);
            return;
        }
    }
}

void Settings::MarkRegisteredVariableChanged(String name) {
    const char* wanted = name.c();
    for (int i = 0; i < mRegisteredVariables.mCount; ++i) {
        RegisteredVariable* binding = mRegisteredVariables[i].Get();
        // Goes through the whole list without a return, so every binding of this name is marked.
        // Each is then stored at the next save even if its bytes are the same.
        if (binding && binding->mName.CompareI(wanted) == 0) binding->mChanged = true;
    }
    // Marked as changed: what it stores next is a change, even the value it
    // was handed.
    if (SettingEntry* entry = Find(name)) entry->mHasHanded = false;
}

void Settings::LoadRegisteredVariable(const SmartPointer<RegisteredVariable>& binding) {
    if (!binding) return;
    const String& name = binding->mName;
    void* p = binding->mVariable;
    // A secret keeps its value (and a change not yet stored) unless the file
    // brings one, which is taken over.
    if (binding->mType == kVarSecret) {
        // Returns before the switch and takes no snapshot here, so a change of the secret that has
        // not been stored yet stays visible.
        TakeOverSecret(*binding);
        return;
    }
    switch (binding->mType) {
        case kVarInt:
            *static_cast<int*>(p) = GetInt(name, 0);
            break;
        case kVarFloat:
            *static_cast<float*>(p) = GetFloat(name, 0.0f);
            break;
        case kVarPoint:
            *static_cast<KespPoint*>(p) = GetPoint(name, KespPoint(0.0f, 0.0f));
            break;
        case kVarIPoint:
            *static_cast<IPoint*>(p) = GetIPoint(name, IPoint(0, 0));
            break;
        case kVarChar:
            *static_cast<char*>(p) = GetChar(name, 0);
            break;
        case kVarBool:
            *static_cast<bool*>(p) = GetBool(name, false);
            break;
        case kVarString:
            *static_cast<String*>(p) = GetString(name, String());
            break;
        // A reload replaces an array's elements: appending would repeat them
        // at every load.
        case kVarIntArray:
            static_cast<Array<int>*>(p)->Reset();
            GetIntArray(name, *static_cast<Array<int>*>(p), String());
            break;
        case kVarBoolArray:
            static_cast<Array<bool>*>(p)->Reset();
            GetBoolArray(name, *static_cast<Array<bool>*>(p), String());
            break;
        case kVarStringArray:
            static_cast<Array<String>*>(p)->Reset();
            GetStringArray(name, *static_cast<Array<String>*>(p), String());
            break;
        case kVarCharArray:
            static_cast<Array<char>*>(p)->Reset();
            GetCharArray(name, *static_cast<Array<char>*>(p), String());
            break;
        case kVarSecret:
            break;
    }
    // Taken from the value just loaded, so that loading does not count as a change by the program.
    TakeSnapshot(*binding);
}

void Settings::SaveRegisteredVariable(const SmartPointer<RegisteredVariable>& binding) {
    if (!binding) return;
    // From here the variable counts as stored: its present bytes are the snapshot and the forced
    // mark is gone, so the next poll does not save it again.
    TakeSnapshot(*binding);
    const String& name = binding->mName;
    void* p = binding->mVariable;
    switch (binding->mType) {
        case kVarInt:
            SetInt(name, *static_cast<int*>(p));
            break;
        case kVarFloat:
            SetFloat(name, *static_cast<float*>(p));
            break;
        case kVarPoint:
            SetPoint(name, *static_cast<KespPoint*>(p));
            break;
        case kVarIPoint:
            SetIPoint(name, *static_cast<IPoint*>(p));
            break;
        case kVarChar:
            SetChar(name, *static_cast<char*>(p));
            break;
        case kVarBool:
            SetBool(name, *static_cast<bool*>(p));
            break;
        case kVarString:
            SetString(name, *static_cast<String*>(p));
            break;
        case kVarIntArray:
            SetIntArray(name, *static_cast<Array<int>*>(p));
            break;
        case kVarBoolArray:
            SetBoolArray(name, *static_cast<Array<bool>*>(p));
            break;
        case kVarStringArray:
            SetStringArray(name, *static_cast<Array<String>*>(p));
            break;
        case kVarCharArray:
            SetCharArray(name, *static_cast<Array<char>*>(p));
            break;
        case kVarSecret:
            // Does not go through SetString as kVarString does, since that would put the secret's
            // text into an entry and so into the file.
            StoreSecret(*binding);
            break;
    }
    TakeSnapshot(*binding);
}
