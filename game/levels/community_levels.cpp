#include "game/levels/community_levels.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "engine/app/kesp_console.h"
#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "game/levels/game.h"
#include "game/levels/level_file.h"
#include "game/levels/level_sha256.h"
#include "game/levels/my_levels.h"

const char kCommunityFolder[] = "sandbox://COMMUNITY64\\";

namespace {

// "12-" for id 12: the start of every file name of the id.
std::string CommunityPrefix(int id) { return std::to_string(id) + "-"; }

bool IsCurrentFormat(const std::string& bytes) { return IsLevelFile(bytes.data(), static_cast<int>(bytes.size())); }

// The name's id and SHA-256 when it is "ID-SHA.quorlet" or "ID-SHA.nubbo".
bool CommunityFileName(const std::string& name, int* id, std::string* sha256) {
    const size_t dash = name.find('-');
    if (dash == std::string::npos || dash == 0 || dash > 10) return false;
    long long number = 0;
    for (size_t i = 0; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        number = number * 10 + (name[i] - '0');
    }
    if (number <= 0 || number > 2147483647ll) return false;
    const std::string rest = name.substr(dash + 1);
    std::string sha;
    if (rest.size() == 64 + 8 && rest.compare(64, 8, ".quorlet") == 0)
        sha = rest.substr(0, 64);
    else if (rest.size() == 64 + 6 && rest.compare(64, 6, ".nubbo") == 0)
        sha = rest.substr(0, 64);
    if (!IsSha256Text(sha)) return false;
    if (id) *id = static_cast<int>(number);
    if (sha256) *sha256 = sha;
    return true;
}

}  // namespace

String CommunityLevelFile(int id, const std::string& sha256, bool currentFormat) {
    return String(
        (std::string(kCommunityFolder) + CommunityPrefix(id) + sha256 + (currentFormat ? ".quorlet" : ".nubbo"))
            .c_str());
}

String CommunityResumeSave(int id) { return String(("sandbox://PZRESUME-" + std::to_string(id) + ".sav").c_str()); }

String FindCommunityLevel(int id, const std::string& sha256, std::string* bytes) {
    if (id <= 0 || !IsSha256Text(sha256)) return String("");
    for (const bool current : {true, false}) {
        const String path = CommunityLevelFile(id, sha256, current);
        if (!DoesFileExist(path)) continue;
        const std::string read = ReadWholeFile(path);
        // The name says what the bytes were; a file changed since is none.
        if (LevelSha256(read) != sha256) continue;
        if (bytes) *bytes = read;
        return path;
    }
    return String("");
}

String KeepCommunityLevel(int id, const std::string& bytes, std::string* why) {
    const std::string sha = LevelSha256(bytes);
    if (FindCommunityLevel(id, sha).c()[0] != 0) return CommunityLevelFile(id, sha, IsCurrentFormat(bytes));
    MakePlayersFolders(kCommunityFolder);
    const String path = CommunityLevelFile(id, sha, IsCurrentFormat(bytes));
    SetLastWriteError(0);
    if (!CommitBytes(path, bytes)) {
        if (why) *why = WriteFailureText(LastWriteError());
        return String("");
    }
    return path;
}

bool CommunityLevelOf(const std::string& path, int* id, std::string* sha256) {
    std::string folder = kCommunityFolder;
    folder.pop_back();
    if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0) return false;
    const char separator = path[folder.size()];
    if (separator != '\\' && separator != '/') return false;
    return CommunityFileName(path.substr(folder.size() + 1), id, sha256);
}

void DropOtherCommunityContents(int id, const std::vector<std::string>& kept) {
    const std::string real = Host().FixPath(kCommunityFolder);
    if (real.empty()) return;
    std::error_code error;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(real, error)) names.push_back(entry.path().filename());
    for (const std::string& name : names) {
        int of = 0;
        std::string sha;
        if (!CommunityFileName(name, &of, &sha) || of != id) continue;
        bool keep = false;
        for (const std::string& k : kept) keep = keep || k == sha;
        if (keep) continue;
        // Only a file that holds the content its name says is the game's.
        const String path((std::string(kCommunityFolder) + name).c_str());
        if (LevelSha256(ReadWholeFile(path)) == sha) RemoveGameFile(path.c());
    }
}

CommunitySave CheckCommunitySave(int id, const std::string& sha256, const std::string& name, std::string* told) {
    const String save = CommunityResumeSave(id);
    // A save another program changes between the read and the removal is
    // looked at again as it is then (a few times at most), never removed;
    // so is one that can't be removed (the line says why).
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string bytes, why;
        FileStamp stamp;
        const WholeRead read = ReadFileWhole(save.c(), bytes, stamp, &why, Game::kResumeSaveLimit);
        if (read == WholeRead::kMissing) return CommunitySave::kNone;
        String levelPath;
        int hash = 0;
        std::string savedSha;
        // A save that can't be read is the general rule's to tell.
        if (read != WholeRead::kRead || !Game::SavedLevel(bytes, &levelPath, &hash, &why, &savedSha))
            return Game::ResumeSaveExists(save) ? CommunitySave::kResumes : CommunitySave::kNone;
        int savedId = 0;
        std::string namedSha;
        bool same = false;
        if (CommunityLevelOf(levelPath.c(), &savedId, &namedSha)) {
            // A save of this id's file names that content.
            same = savedId == id && namedSha == sha256 && (savedSha.empty() || savedSha == sha256);
        } else {
            // A save of an older game names the one file every community
            // level shared, and its content by the 30-bit hash alone: this
            // level's save while that is the hash of the content played now,
            // whose bytes go back into that file for it.
            const String kept = FindCommunityLevel(id, sha256);
            const std::string shared = levelPath.c();
            same = savedSha.empty() && hash != 0 && kept.c()[0] != 0 && hash == HashLevelContent(kept) &&
                   (shared == "sandbox://downloaded.quorlet" || shared == "sandbox://downloaded.nubbo");
            if (same && HashLevelContent(levelPath) != hash) CommitBytes(levelPath, ReadWholeFile(kept));
        }
        if (same) return Game::ResumeSaveExists(save) ? CommunitySave::kResumes : CommunitySave::kNone;
        if (!RemoveIfUnchanged(save.c(), stamp, &why)) {
            gConsole.Out("Resume save %s not dropped: %s", save.c(), why.c_str());
            continue;
        }
        gConsole.Out("Resume save %s dropped: community level %d changed", save.c(), id);
        if (told)
            *told = "Your save of " + name +
                    " was dropped: the level changed on the level-sharing service since you played it.";
        return CommunitySave::kDropped;
    }
    // Still changing, or it can't be removed: left as it is; the level's
    // own save rule keeps both.
    return CommunitySave::kNone;
}
