#include "game/levels/my_levels.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/app/kesp_console.h"
#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/sha256.h"
#include "engine/foundation/text_match.h"
#include "game/levels/game.h"
#include "game/levels/game_services.h"
#include "game/levels/level_file.h"
#include "game/levels/level_import.h"
#include "game/levels/level_sha256.h"
#include "game/levels/publishing.h"
#include "game/levels/savegame.h"
#include "game/levels/world_format.h"

void NubboHeader::Sync(SaveGame& save) {
    save.Sync(&number);
    save.Sync(&name);
    save.Sync(&tags);
    save.Sync(&a);
    save.Sync(&b);
    save.Sync(&c);
    save.Sync(&d);
}

bool RewriteNubboBytes(const String& from, const String& newName, int number, std::string* out) {
    SaveGame save;
    save.mVersion = 16;
    if (!save.Loading(from) && !save.WholeBeforeTrailingBytes()) return false;
    if (!save.mRoot || save.mRoot->mChildren.mCount < 1) return false;

    NubboHeader header;
    header.name = String("");
    save.StartChunk();
    header.Sync(save);
    save.EndChunk();

    if (newName.c()[0] != 0) header.name = newName;
    if (number != -2) header.number = number;

    // Rewrite the header in place and commit the tree as it was read: the
    // direction flips without Saving, which would discard the tree.
    SaveGame::Chunk* first = save.mRoot->mChildren[0];
    first->mData.Reset(true);
    save.mSaving = true;
    save.mCurrent = first;
    header.Sync(save);
    save.mCurrent = save.mRoot;
    IOBuffer buffer;
    buffer.WriteInt(save.mVersion);
    save.Commit(buffer);
    out->assign(buffer.mData ? buffer.mData : "", buffer.mData ? static_cast<size_t>(buffer.mSize) : 0);
    return true;
}

bool RewriteNubbo(const String& from, const String& to, const String& newName, int number, bool* written) {
    if (written) *written = false;
    std::string bytes;
    if (!RewriteNubboBytes(from, newName, number, &bytes)) return false;
    const bool ok = CommitBytes(to, bytes);
    if (written) *written = ok;
    return true;
}

namespace {

bool SameI(const char* a, const char* b) { return String(a).CompareI(b) == 0 && std::strlen(a) == std::strlen(b); }

void MyLevelsRemoveIfThere(const String& path) { RemoveGameFile(path.c()); }

// Writes a level file only while nothing stands at its path (a file that
// came there since it was looked for is never written over); the reason of
// a failure in LastWriteError.
bool WriteNewLevelFile(const String& path, const std::string& bytes) {
    std::string why;
    switch (ReplaceFile(path.c(), bytes.data(), bytes.size(), FileStamp(), nullptr, &why)) {
        case GuardedWrite::kWritten:
            return true;
        case GuardedWrite::kChanged:
        case GuardedWrite::kNotAFile: {
            struct stat st;
            const std::string real = Host().FixPath(path.c());
            SetLastWriteError(stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? EISDIR : EEXIST);
            break;
        }
        case GuardedWrite::kFailed:
            break;
    }
    gConsole.Out("Couldn't write %s", path.c());
    return false;
}

// Fingerprints by the file's real path, kept while its inode, size and
// modification time stay (every write puts a new file in place).
struct KnownFingerprint {
    ino_t inode = 0;
    off_t size = 0;
    long long seconds = 0, nanoseconds = 0;
    LevelFingerprint fingerprint;
};

// Files known at most: a folder of many thousands of levels is read once a
// run, not again by every list once it holds more files than are kept.
constexpr size_t kMostKnownFingerprints = 1u << 16;

std::map<std::string, KnownFingerprint>& KnownFingerprints() {
    static std::map<std::string, KnownFingerprint> known;
    return known;
}

LevelFingerprint Fingerprint(const String& path, bool read, std::string* sha256);

bool SameFile(const KnownFingerprint& k, const struct stat& st) {
    return k.inode == st.st_ino && k.size == st.st_size && k.seconds == st.st_mtim.tv_sec &&
           k.nanoseconds == st.st_mtim.tv_nsec;
}

}  // namespace

bool KeepUndoHistory(const String& name, const std::string& bytes) {
    if (!LevelNameIsSafe(name)) return false;
    MakePlayersFolders(kPublishingFolder);
    return CommitBytes(UndoHistoryFile(name), bytes);
}

bool DropUndoOfGoneLevel(const String& name) {
    if (!LevelNameIsSafe(name) || DoesFileExist(MyLevelFile(name))) return false;
    const String undo = UndoHistoryFile(name);
    const FileStamp stamp = StampFile(undo.c());
    return stamp.IsFile() && RemoveIfUnchanged(undo.c(), stamp);
}

int MyLevelsFolderProblem() {
    std::string real = Host().FixPath(kMyLevelsFolder);
    while (real.size() > 1 && real.back() == '/') real.pop_back();
    if (real.empty()) return ENOENT;
    // Why it could not be made: the folder above can't be written, or is
    // missing.
    if (!MakePlayersFolders(kMyLevelsFolder)) return LastWriteError() != 0 ? LastWriteError() : EIO;
    struct stat st;
    if (stat(real.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    return access(real.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

bool CreateMyLevel(const String& name) {
    if (!LevelNameIsSafe(name)) return false;
    if (const int problem = MyLevelsFolderProblem()) {
        SetLastWriteError(problem);
        return false;
    }
    const String nubbo = MyNubboFile(name);
    bool written = false;
    if (!RewriteNubbo(String(kNewLevelTemplate), nubbo, name, -1, &written) || !written) return false;
    if (UpgradeMyLevel(name).c()[0] == 0 && DoesFileExist(MyQuorletFile(name))) return true;
    MyLevelsRemoveIfThere(nubbo);
    return false;
}

String UpgradeMyLevel(const String& name) {
    if (!LevelNameIsSafe(name)) return String("NO SUCH LEVEL.");
    if (DoesFileExist(MyQuorletFile(name))) return String("THIS LEVEL HAS THE NEW PHYSICS ALREADY.");
    const String nubbo = MyNubboFile(name);
    if (!DoesFileExist(nubbo)) return String("NO SUCH LEVEL.");
    // The old file goes only while it is what was read.
    const FileStamp read = StampFile(nubbo.c());
    const LevelFingerprint fingerprint = MyLevelFingerprint(name);
    LevelFileParts parts;
    std::string reason;
    if (!UpgradeNubboWorld(nubbo, parts.world, &reason)) {
        String upper(reason.c_str());
        upper.Uppercase();
        String answer;
        answer.sprintf("THE LEVEL CAN'T USE THE NEW PHYSICS: %s.", upper.c());
        return answer;
    }
    parts.name = name.c();
    const std::vector<std::string> tags = TagListNames();
    for (size_t i = 0; i < tags.size(); ++i)
        if (fingerprint.tags & (1ll << i)) parts.tags.push_back(tags[i]);
    parts.hasExtra = true;
    parts.extra.clear();
    // The old file and its companions go only once the new file is written.
    if (!WriteNewLevelFile(MyQuorletFile(name), WriteLevelFile(parts))) return String("");
    RemoveIfUnchanged(nubbo.c(), read);
    MyLevelsRemoveIfThere(UndoHistoryFile(name));
    MyLevelsRemoveIfThere(TestSaveFile(name));
    return String("");
}

bool WriteMyLevelFile(const String& name, const std::string& bytes) {
    if (!LevelNameIsSafe(name)) return false;
    // The level's file as it stands is the one replaced.
    const String path = MyLevelFile(name);
    std::string read;
    if (ReadLevelBytes(path, &read) != LevelRead::kWhole) return false;
    return SaveEditedLevel(name, bytes, OpenedLevelOf(path, read), EditorSaveChoice::kAsk).finding ==
           EditorLevelSave::kSaved;
}

namespace {

// The files the editor opened or saved, by name and SHA-256: the file
// (device and inode) that held those bytes. A rename keeps the file; a
// copy under another name (a sync client's conflict copy) is another.
struct OpenedFileId {
    uint64_t device = 0, inode = 0;
};
std::map<std::string, OpenedFileId>& OpenedFiles() {
    static std::map<std::string, OpenedFileId> opened;
    return opened;
}

// The version of a level the editor's latest question named, by the
// level's name: Replace writes over that version only.
struct AskedVersion {
    std::string file;  // "" when nothing stood there
    std::string sha256;
    FileStamp stamp;
};
std::map<std::string, AskedVersion>& AskedVersions() {
    static std::map<std::string, AskedVersion> asked;
    return asked;
}

}  // namespace

OpenedLevelFile OpenedLevelOf(const String& path, const std::string& bytes) {
    const std::string real = path.c();
    const size_t slash = real.find_last_of("\\/");
    OpenedLevelFile opened;
    opened.file = slash == std::string::npos ? real : real.substr(slash + 1);
    opened.size = static_cast<long long>(bytes.size());
    const Utils::Sha256Digest digest = Utils::Sha256Of(bytes);
    opened.sha256 = Utils::HexOf(std::string(digest.begin(), digest.end()));
    // The file that holds them now, if it does.
    const FileStamp stamp = StampFile(path.c());
    if (stamp.IsFile() && stamp.size == opened.size) {
        std::map<std::string, OpenedFileId>& known = OpenedFiles();
        if (known.size() >= 1024) known.clear();
        known[opened.file + "/" + opened.sha256] = OpenedFileId{stamp.device, stamp.inode};
    }
    return opened;
}

namespace {

String InLevelsFolder(const std::string& file) { return String((std::string(kMyLevelsFolder) + file).c_str()); }

// The level file of the folder that holds the opened bytes (same size and
// SHA-256), with the stamp of what was read; "" when none.
std::string LevelFileHolding(const OpenedLevelFile& opened, FileStamp& stamp) {
    Array<String> files;
    EnumDirectoryFiles(String(kMyLevelsFolder), files);
    std::vector<std::string> names;
    for (int i = 0; i < files.mSize; ++i)
        if (MyLevelName(files[i]).c()[0]) names.push_back(files[i].c());
    std::sort(names.begin(), names.end());
    for (const std::string& file : names) {
        const String path = InLevelsFolder(file);
        if (StampFile(path.c()).size != opened.size) continue;
        std::string bytes;
        if (ReadFileWhole(path.c(), bytes, stamp, nullptr, kMaxLevelFileBytes) != WholeRead::kRead) continue;
        if (OpenedLevelOf(path, bytes).sha256 != opened.sha256) continue;
        // Renamed: the same file under another name, or the same bytes that
        // came under another name (a rename on another computer). A copy a
        // sync client made under a conflict's name, in a file of its own,
        // is none: the level is gone.
        const auto known = OpenedFiles().find(opened.file + "/" + opened.sha256);
        const bool sameFile =
            known != OpenedFiles().end() && known->second.device == stamp.device && known->second.inode == stamp.inode;
        if (!sameFile && Utils::ContainsIgnoringCase(file, "conflict")) continue;
        return file;
    }
    return "";
}

// Current-format bytes with the name they hold set to name; others as
// they are.
std::string NamedLevelBytes(const std::string& bytes, const std::string& name) {
    if (!IsLevelFile(bytes.data(), static_cast<int>(bytes.size()))) return bytes;
    LevelFileParts parts;
    if (!ReadLevelFile(bytes, parts) || parts.name == name) return bytes;
    parts.name = name;
    return WriteLevelFile(parts);
}

std::string FileNameIn(const String& path) { return std::string(path.c()).substr(std::strlen(kMyLevelsFolder)); }

// The level's file of the bytes' format.
String TargetOf(const std::string& name, const std::string& bytes) {
    const String level(name.c_str());
    return IsLevelFile(bytes.data(), static_cast<int>(bytes.size())) ? MyQuorletFile(level) : MyNubboFile(level);
}

// Writes bytes as the level's file of their format, only while that file is
// as noted; then removes the file `old` (the level's file in the other
// format) while it is as oldStamp notes. A file that changed meanwhile is
// asked about.
EditorLevelSave WriteEditedLevel(const std::string& name, const std::string& bytes, const FileStamp& noted,
                                 const std::string& old = std::string(), const FileStamp& oldStamp = FileStamp()) {
    EditorLevelSave save;
    save.name = name;
    const String target = TargetOf(name, bytes);
    std::string why;
    switch (ReplaceFile(target.c(), bytes.data(), bytes.size(), noted, nullptr, &why)) {
        case GuardedWrite::kWritten:
            break;
        case GuardedWrite::kChanged:
        case GuardedWrite::kNotAFile:
            save.finding = EditorLevelSave::kChanged;
            return save;
        case GuardedWrite::kFailed:
            gConsole.Out("Couldn't write %s", target.c());
            return save;
    }
    if (!old.empty() && old != FileNameIn(target)) RemoveIfUnchanged(InLevelsFolder(old).c(), oldStamp);
    save.finding = EditorLevelSave::kSaved;
    save.now = OpenedLevelOf(target, bytes);
    return save;
}

}  // namespace

EditorLevelSave SaveEditedLevel(const String& name, const std::string& bytes, const OpenedLevelFile& opened,
                                EditorSaveChoice choice) {
    EditorLevelSave save;
    if (!LevelNameIsSafe(name)) return save;
    MakePlayersFolders(kMyLevelsFolder);
    const String targetPath = TargetOf(name.c(), bytes);
    const std::string target = FileNameIn(targetPath);
    // Only a file of this name's is the opened one.
    const bool ofName = LevelNameIsSafe(String(opened.file.c_str())) &&
                        Utils::EqualsIgnoringCase(MyLevelName(String(opened.file.c_str())).c(), name.c());
    std::string bytesThere;
    FileStamp there;
    const WholeRead read = ofName ? ReadFileWhole(InLevelsFolder(opened.file).c(), bytesThere, there, nullptr,
                                                  static_cast<size_t>(kMaxLevelFileBytes))
                                  : WholeRead::kMissing;
    const bool same =
        read == WholeRead::kRead && OpenedLevelOf(InLevelsFolder(opened.file), bytesThere).sha256 == opened.sha256;
    // What stands at the target now: the opened file, or the other format's.
    const FileStamp atTarget = ofName && target == opened.file ? there : StampFile(targetPath.c());
    if (atTarget.kind == FileStamp::Kind::kOther) {
        // A folder (or pipe, or device) where the file goes: nothing is
        // written there.
        struct stat st;
        const std::string real = Host().FixPath(targetPath.c());
        SetLastWriteError(stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? EISDIR : EEXIST);
        gConsole.Out("Couldn't write %s", targetPath.c());
        return save;
    }
    EditorLevelSave::Finding finding = EditorLevelSave::kSaved;
    std::string renamed;
    FileStamp renamedStamp;
    if (read == WholeRead::kMissing) {
        renamed = opened.sha256.empty() ? "" : LevelFileHolding(opened, renamedStamp);
        finding = renamed.empty() ? EditorLevelSave::kVanished : EditorLevelSave::kRenamed;
    } else if (!same || (!atTarget.IsMissing() && target != opened.file)) {
        // Changed, or the target is the other format's file of another
        // level of the name: never written over unasked.
        finding = EditorLevelSave::kChanged;
    }
    // The level's own file in the other format goes once the new one is
    // written; nothing else of the name is removed.
    const std::string old = same ? opened.file : std::string();
    const std::string key = name.c();
    if (finding == EditorLevelSave::kSaved) {
        AskedVersions().erase(key);
        return WriteEditedLevel(name.c(), bytes, atTarget, old, there);
    }
    // The version the question names: what stands where the edits would go.
    AskedVersion now;
    if (finding == EditorLevelSave::kRenamed) {
        now = AskedVersion{renamed, opened.sha256, renamedStamp};
    } else if (finding == EditorLevelSave::kChanged) {
        const bool openedChanged = read == WholeRead::kRead && !same;
        now.file = openedChanged ? opened.file : target;
        std::string held;
        if (openedChanged) {
            held = bytesThere;
            now.stamp = there;
        } else {
            ReadFileWhole(targetPath.c(), held, now.stamp, nullptr, static_cast<size_t>(kMaxLevelFileBytes));
        }
        now.sha256 = OpenedLevelOf(InLevelsFolder(now.file), held).sha256;
    }
    const auto ask = [&](EditorLevelSave::Finding asking) {
        AskedVersions()[key] = now;
        save.finding = asking;
        save.name = asking == EditorLevelSave::kRenamed ? MyLevelName(String(renamed.c_str())).c() : name.c();
        return save;
    };
    if (choice == EditorSaveChoice::kAsk) return ask(finding);
    if (choice == EditorSaveChoice::kReplace) {
        // Only the version the question named is replaced: another that came
        // since is asked about again.
        const auto asked = AskedVersions().find(key);
        if (asked == AskedVersions().end() || asked->second.file != now.file || asked->second.sha256 != now.sha256)
            return ask(finding);
        AskedVersions().erase(asked);
        EditorLevelSave written;
        if (finding != EditorLevelSave::kRenamed) {
            const FileStamp noted = now.file == target ? now.stamp : StampFile(targetPath.c(), true);
            written = WriteEditedLevel(name.c(), bytes, noted, old, there);
        } else {
            const std::string moved = MyLevelName(String(renamed.c_str())).c();
            const std::string movedBytes = NamedLevelBytes(bytes, moved);
            const String movedTarget = TargetOf(moved, movedBytes);
            written =
                FileNameIn(movedTarget) == renamed
                    ? WriteEditedLevel(moved, movedBytes, renamedStamp)
                    : WriteEditedLevel(moved, movedBytes, StampFile(movedTarget.c(), true), renamed, renamedStamp);
        }
        // Changed again between the look and the write: asked again.
        if (written.finding == EditorLevelSave::kChanged)
            return SaveEditedLevel(name, bytes, opened, EditorSaveChoice::kAsk);
        return written;
    }
    const String fresh = FreeLevelName(name, " (this computer)");
    if (!fresh.c()[0]) {
        save.finding = EditorLevelSave::kNoName;
        return save;
    }
    const std::string freshBytes = NamedLevelBytes(bytes, fresh.c());
    return WriteEditedLevel(fresh.c(), freshBytes, FileStamp());
}

bool WriteMyQuorlet(const String& name, const LevelFileParts& parts) {
    if (!LevelNameIsSafe(name)) return false;
    return CommitBytes(MyQuorletFile(name), WriteLevelFile(parts));
}

LevelFingerprint MyLevelFingerprint(const String& name) {
    return LevelFileFingerprint(LevelNameIsSafe(name) ? MyLevelFile(name) : String(""), true);
}

LevelFingerprint MyLevelFingerprintSeen(const String& name) {
    return LevelFileFingerprint(LevelNameIsSafe(name) ? MyLevelFile(name) : String(""), false);
}

LevelFingerprint LevelFileFingerprint(const String& path, bool read) { return Fingerprint(path, read, nullptr); }

LevelFingerprint LevelFileFingerprint(const String& path, std::string* sha256) {
    sha256->clear();
    const LevelFingerprint f = Fingerprint(path, true, sha256);
    if (sha256->empty() && path.c()[0]) *sha256 = KnownLevelFileSha256(path);
    return f;
}

namespace {

// The fingerprint; with sha256, the SHA-256 of the bytes it reads, when it
// reads them whole (else sha256 is left as it was).
LevelFingerprint Fingerprint(const String& path, bool read, std::string* sha256) {
    LevelFingerprint f;
    f.name = String("");
    if (!path.c()[0]) return f;
    const std::string real = Host().FixPath(path.c());
    struct stat st;
    if (real.empty() || stat(real.c_str(), &st) != 0) return f;
    std::map<std::string, KnownFingerprint>& known = KnownFingerprints();
    auto found = known.find(real);
    if (found != known.end() && SameFile(found->second, st)) return found->second.fingerprint;
    if (!read) {
        // What the file's kind and size tell.
        f.size = static_cast<long long>(st.st_size);
        // An empty file (one still arriving) is no whole level either.
        f.state = !S_ISREG(st.st_mode) || st.st_size == 0 ? LevelFingerprint::kDamaged
                  : st.st_size > kMaxLevelFileBytes       ? LevelFingerprint::kTooLarge
                                                          : LevelFingerprint::kWhole;
        return f;
    }
    std::string bytes;
    long long size = 0;
    switch (ReadLevelBytes(path, &bytes, &size)) {
        case LevelRead::kWhole:
            f = LevelBytesFingerprint(bytes);
            if (sha256) {
                *sha256 = LevelSha256(bytes);
                KnowLevelFileSha256(real, st, *sha256);
            }
            break;
        case LevelRead::kMissing:
            return f;
        case LevelRead::kTooLarge:
            f.state = LevelFingerprint::kTooLarge;
            break;
        case LevelRead::kUnreadable:
            f.state = LevelFingerprint::kDamaged;
            break;
    }
    f.size = size;
    if (known.size() >= kMostKnownFingerprints) known.clear();
    KnownFingerprint& k = known[real];
    k.inode = st.st_ino;
    k.size = st.st_size;
    k.seconds = st.st_mtim.tv_sec;
    k.nanoseconds = st.st_mtim.tv_nsec;
    k.fingerprint = f;
    return f;
}

}  // namespace

LevelFingerprint LevelBytesFingerprint(const std::string& bytes) {
    LevelFingerprint f;
    f.name = String("");
    f.state = LevelFingerprint::kDamaged;
    f.size = static_cast<long long>(bytes.size());
    if (bytes.size() <= 4 || bytes.size() > static_cast<size_t>(kMaxLevelFileBytes)) return f;
    if (IsLevelFile(bytes.data(), static_cast<int>(bytes.size()))) {
        LevelFileParts parts;
        if (!ReadLevelFile(bytes, parts)) return f;
        f.name = String(parts.name.substr(0, parts.name.find('\0')).c_str());
        const std::vector<std::string> tags = TagListNames();
        for (const std::string& tag : parts.tags)
            for (size_t i = 0; i < tags.size(); ++i)
                if (tag == tags[i]) f.tags |= 1ll << i;
        // HashLevelBytes of the bytes, from the world already read.
        f.contentHash = static_cast<int>(LevelContentHash(parts.world) & 0x3FFFFFFFu);
        f.state = LevelFingerprint::kWhole;
        return f;
    }
    // An old-format level is taken only when every chunk lies within the
    // file. Only version 16 has the header with a name and tags (a built-in
    // level's copy, version 1, has neither, and no hash here).
    LevelBytes body{bytes.data(), static_cast<int32_t>(bytes.size()), 4};
    if (!body.Save(0)) return f;
    f.state = LevelFingerprint::kWhole;
    int32_t version = 0;
    std::memcpy(&version, bytes.data(), 4);
    if (version != 16) return f;
    IOBuffer buffer;
    buffer.SetMemoryPointerSource(const_cast<char*>(bytes.data()), static_cast<int>(bytes.size()), false);
    buffer.ReadInt();
    SaveGame save;
    save.mVersion = 16;
    save.Load(buffer);
    if (save.mRoot && save.mRoot->mChildren.mCount > 0) {
        NubboHeader header;
        header.name = String("");
        save.StartChunk();
        header.Sync(save);
        save.EndChunk();
        f.name = header.name;
        f.tags = static_cast<long long>(static_cast<unsigned long long>(header.tags) & ~(1ull << 63));
    }
    f.contentHash = HashLevelBytes(bytes.data(), bytes.size());
    return f;
}

std::string MyLevelRefusal(const String& name) {
    switch (MyLevelFingerprint(name).state) {
        case LevelFingerprint::kWhole:
            return "";
        case LevelFingerprint::kGone:
            return "the level's file is gone";
        case LevelFingerprint::kTooLarge:
            return "the level's file is larger than a level can be (16 MiB)";
        case LevelFingerprint::kDamaged:
            break;
    }
    return "the level's file can't be read whole";
}

std::string KeepOtherFormatAsLevel(const String& name, std::string* why) {
    const auto refuse = [why](const std::string& reason) {
        if (why) *why = reason;
        return std::string();
    };
    if (!LevelNameIsSafe(name)) return "";
    const String quorlet = MyQuorletFile(name);
    const String nubbo = MyNubboFile(name);
    if (!DoesFileExist(quorlet) || !DoesFileExist(nubbo)) return "";
    const String fresh = FreeLevelName(name);
    if (!fresh.c()[0]) return refuse("no name is free for it");
    // The file goes only while it is what was copied.
    const FileStamp read = StampFile(nubbo.c());
    std::string bytes;
    if (!RewriteNubboBytes(nubbo, fresh, -2, &bytes)) return refuse("its file can't be read whole as a level");
    SetLastWriteError(0);
    if (!WriteNewLevelFile(MyNubboFile(fresh), bytes)) return refuse(WriteFailureText(LastWriteError()));
    RemoveIfUnchanged(nubbo.c(), read);
    return fresh.c();
}

String CheckNewLevelName(const String& newName, const String& oldName) {
    if (newName.c()[0] == 0) return String("PLEASE ENTER A NAME FOR YOUR LEVEL!");
    if (std::strlen(newName.c()) > static_cast<size_t>(kMaxLevelNameBytes))
        return String("THAT NAME IS TOO LONG FOR A LEVEL.");
    if (!LevelNameCanBeFile(newName))
        return String("A LEVEL'S NAME CAN'T HAVE ANY OF THESE IN IT: / \\ ? % * : | \" < > . [ ]");
    if (!SameI(newName.c(), oldName.c()) && LevelNameIsSafe(newName) && DoesFileExist(MyLevelFile(newName))) {
        String upper(newName);
        upper.Uppercase();
        String answer;
        answer.sprintf("MY LEVELS ALREADY HAS A LEVEL NAMED %s.", upper.c());
        return answer;
    }
    return String("");
}

String FreeLevelName(const String& base, const std::string& mark) {
    std::string name = base.c();
    // A level that is itself such a copy ("NAME (mark)", "NAME (mark) N"):
    // its copies are its level's, never a copy of a copy.
    const size_t at = mark.empty() ? std::string::npos : name.rfind(mark);
    if (at != std::string::npos && at > 0) {
        const std::string rest = name.substr(at + mark.size());
        if (rest.empty() ||
            (rest.size() > 1 && rest[0] == ' ' && rest.find_first_not_of("0123456789", 1) == std::string::npos))
            name = name.substr(0, at);
    }
    for (int n = 1; n < 1000; ++n) {
        std::string candidate = name;
        const std::string number = mark + (n > 1 ? " " + std::to_string(n) : std::string());
        if (!number.empty()) {
            // The name cut to leave room for the mark and the number, at a
            // character's start.
            size_t keep = std::min(candidate.size(), static_cast<size_t>(kMaxLevelNameBytes) - number.size());
            while (keep > 0 && keep < candidate.size() && (static_cast<unsigned char>(candidate[keep]) & 0xC0) == 0x80)
                --keep;
            candidate = candidate.substr(0, keep) + number;
        }
        const String c(candidate.c_str());
        if (!LevelNameIsSafe(c) || !LevelNameCanBeFile(c)) continue;
        bool taken = false;
        for (const String& file : {MyQuorletFile(c), MyNubboFile(c), PublishingRecordFile(c),
                                   ValidationRecordingFile(c), UndoHistoryFile(c), TestSaveFile(c)})
            taken = taken || DoesFileExist(file);
        if (!taken) return c;
    }
    return String("");
}

bool RenameMyLevelFile(const String& oldName, const String& newName) {
    if (!LevelNameIsSafe(oldName) || !LevelNameIsSafe(newName)) return false;
    const String oldQuorlet = MyQuorletFile(oldName);
    LevelFileParts parts;
    std::string bytes;
    FileStamp read;
    // Written under the new name first, only where nothing stands; the old
    // file goes only then, and only while it is what was read.
    if (ReadFileWhole(oldQuorlet.c(), bytes, read, nullptr, static_cast<size_t>(kMaxLevelFileBytes)) ==
            WholeRead::kRead &&
        ReadLevelFile(bytes, parts)) {
        parts.name = newName.c();
        const String target = SameI(oldName.c(), newName.c())
                                  ? String((std::string(kMyLevelsFolder) + newName.c() + ".quorlet").c_str())
                                  : MyQuorletFile(newName);
        if (!WriteNewLevelFile(target, WriteLevelFile(parts))) return false;
        RemoveIfUnchanged(oldQuorlet.c(), read);
    } else {
        const String from = MyNubboFile(oldName);
        const String to = SameI(oldName.c(), newName.c())
                              ? String((std::string(kMyLevelsFolder) + newName.c() + ".nubbo").c_str())
                              : MyNubboFile(newName);
        read = StampFile(from.c());
        if (!RewriteNubboBytes(from, newName, -2, &bytes) || !WriteNewLevelFile(to, bytes)) return false;
        RemoveIfUnchanged(from.c(), read);
    }
    PublishingRenamed(oldName, newName);
    if (gPlazaro) {
        gPlazaro->RemoveFromRecentLevels(oldName);
        gPlazaro->SetMostRecentLevel(newName);
    }
    return true;
}
