#include "game/levels/my_levels.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/app/kesp_console.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "game/levels/game_services.h"
#include "game/levels/level_file.h"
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

bool RewriteNubbo(const String& from, const String& to, const String& newName, int number, bool* written) {
    if (written) *written = false;
    SaveGame save;
    save.mVersion = 16;
    if (!save.Loading(from)) return false;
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
    IOBuffer out;
    out.WriteInt(save.mVersion);
    save.Commit(out);
    const bool ok = out.CommitFile(to.c());
    if (!ok) gConsole.Out("Couldn't write %s", to.c());
    if (written) *written = ok;
    return true;
}

namespace {

bool SameI(const char* a, const char* b) { return String(a).CompareI(b) == 0 && std::strlen(a) == std::strlen(b); }

void MyLevelsRemoveIfThere(const String& path) {
    if (DoesFileExist(path)) RemoveFile(path);
}

// Files above this are no level of the player's.
constexpr long long kMaxLevelBytes = 64ll << 20;

// Fingerprints by the file's real path, kept while its inode, size and
// modification time stay (every write puts a new file in place).
struct KnownFingerprint {
    ino_t inode = 0;
    off_t size = 0;
    long long seconds = 0, nanoseconds = 0;
    LevelFingerprint fingerprint;
};

std::map<std::string, KnownFingerprint>& KnownFingerprints() {
    static std::map<std::string, KnownFingerprint> known;
    return known;
}

bool SameFile(const KnownFingerprint& k, const struct stat& st) {
    return k.inode == st.st_ino && k.size == st.st_size && k.seconds == st.st_mtim.tv_sec &&
           k.nanoseconds == st.st_mtim.tv_nsec;
}

LevelFingerprint ReadFingerprint(const String& path);

}  // namespace

bool KeepUndoHistory(const String& name, const std::string& bytes) {
    if (!LevelNameIsSafe(name)) return false;
    MakeDirectory(String(kPublishingFolder));
    return CommitBytes(UndoHistoryFile(name), bytes);
}

bool CreateMyLevel(const String& name) {
    if (!LevelNameIsSafe(name)) return false;
    MakeDirectory(String(kMyLevelsFolder));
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
    if (!WriteMyQuorlet(name, parts)) return String("");
    MyLevelsRemoveIfThere(nubbo);
    MyLevelsRemoveIfThere(UndoHistoryFile(name));
    MyLevelsRemoveIfThere(TestSaveFile(name));
    return String("");
}

bool WriteMyLevelFile(const String& name, const std::string& bytes) {
    if (!LevelNameIsSafe(name)) return false;
    const bool current = IsLevelFile(bytes.data(), static_cast<int>(bytes.size()));
    const String target = current ? MyQuorletFile(name) : MyNubboFile(name);
    const String other = current ? MyNubboFile(name) : MyQuorletFile(name);
    if (!CommitBytes(target, bytes)) return false;
    MyLevelsRemoveIfThere(other);
    return true;
}

bool WriteMyQuorlet(const String& name, const LevelFileParts& parts) {
    if (!LevelNameIsSafe(name)) return false;
    return CommitBytes(MyQuorletFile(name), WriteLevelFile(parts));
}

LevelFingerprint MyLevelFingerprint(const String& name) {
    LevelFingerprint f;
    f.name = String("");
    if (!LevelNameIsSafe(name)) return f;
    const String path = MyLevelFile(name);
    const std::string real = Host().FixPath(path.c());
    struct stat st;
    if (real.empty() || stat(real.c_str(), &st) != 0) return f;
    if (static_cast<long long>(st.st_size) > kMaxLevelBytes) return f;
    std::map<std::string, KnownFingerprint>& known = KnownFingerprints();
    auto found = known.find(real);
    if (found != known.end() && SameFile(found->second, st)) return found->second.fingerprint;
    f = ReadFingerprint(path);
    if (known.size() >= 4096) known.clear();
    KnownFingerprint& k = known[real];
    k.inode = st.st_ino;
    k.size = st.st_size;
    k.seconds = st.st_mtim.tv_sec;
    k.nanoseconds = st.st_mtim.tv_nsec;
    k.fingerprint = f;
    return f;
}

namespace {

LevelFingerprint ReadFingerprint(const String& path) {
    LevelFingerprint f;
    f.name = String("");
    const std::string bytes = ReadWholeFile(path);
    if (bytes.size() <= 4) return f;
    if (IsLevelFile(bytes.data(), static_cast<int>(bytes.size()))) {
        LevelFileParts parts;
        if (!ReadLevelFile(bytes, parts)) return f;
        f.name = String(parts.name.substr(0, parts.name.find('\0')).c_str());
        const std::vector<std::string> tags = TagListNames();
        for (const std::string& tag : parts.tags)
            for (size_t i = 0; i < tags.size(); ++i)
                if (tag == tags[i]) f.tags |= 1ll << i;
        f.contentHash = HashLevelContent(path);
        return f;
    }
    SaveGame save;
    save.mVersion = 16;
    if (!save.Loading(path)) return f;
    if (save.mRoot && save.mRoot->mChildren.mCount > 0) {
        NubboHeader header;
        header.name = String("");
        save.StartChunk();
        header.Sync(save);
        save.EndChunk();
        f.name = header.name;
        f.tags = static_cast<long long>(static_cast<unsigned long long>(header.tags) & ~(1ull << 63));
    }
    f.contentHash = HashLevelContent(path);
    return f;
}

}  // namespace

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

String FreeLevelName(const String& base) {
    const std::string name = base.c();
    for (int n = 1; n < 1000; ++n) {
        std::string candidate = name;
        if (n > 1) {
            const std::string number = " " + std::to_string(n);
            // The name cut to leave room for the number, at a character's
            // start.
            size_t keep = std::min(candidate.size(), static_cast<size_t>(kMaxLevelNameBytes) - number.size());
            while (keep > 0 && (static_cast<unsigned char>(candidate[keep]) & 0xC0) == 0x80) --keep;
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
    if (DoesFileExist(oldQuorlet) && LoadLevelFile(oldQuorlet, parts)) {
        parts.name = newName.c();
        // Written under the new name first; the old file goes only then.
        const String target = SameI(oldName.c(), newName.c())
                                  ? String((std::string(kMyLevelsFolder) + newName.c() + ".quorlet").c_str())
                                  : MyQuorletFile(newName);
        if (!CommitBytes(target, WriteLevelFile(parts))) return false;
        if (std::strcmp(target.c(), oldQuorlet.c()) != 0) RemoveFile(oldQuorlet);
    } else {
        const String from = MyNubboFile(oldName);
        const String to = SameI(oldName.c(), newName.c())
                              ? String((std::string(kMyLevelsFolder) + newName.c() + ".nubbo").c_str())
                              : MyNubboFile(newName);
        bool written = false;
        if (!RewriteNubbo(from, to, newName, -2, &written) || !written) return false;
        if (std::strcmp(from.c(), to.c()) != 0) RemoveFile(from);
    }
    PublishingRenamed(oldName, newName);
    if (gPlazaro) {
        gPlazaro->RemoveFromRecentLevels(oldName);
        gPlazaro->SetMostRecentLevel(newName);
    }
    return true;
}
