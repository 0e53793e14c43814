// The player's levels' folders, file names, name rules and tags, and whole
// file reads and staged writes. Nothing here loads a level.

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/app/kesp_console.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/text_match.h"
#include "game/levels/my_levels.h"

const char kMyLevelsFolder[] = "sandbox://EXTRALEVELS64\\";
const char kPublishingFolder[] = "sandbox://PUBLISHING64\\";
const char kNewLevelTemplate[] = "data://new_level.nubbo";
const char kLevelTagTable[] = "KIDS|EASY|HARD|INSANE|TRICKY|SILLY|ARCADE|PRANK|UNFAIR|EVIL|RPG|TINY|HUGE|GLITCHY";

namespace {

std::string LowerName(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = Utils::LowerAscii(c);
    return lower;
}

// A folder's names by their lower-case form, each group in byte order.
using FolderIndex = std::map<std::string, std::vector<std::string>>;

FolderIndex IndexOf(const char* folder) {
    Array<String> names;
    EnumDirectoryFiles(String(folder), names);
    FolderIndex index;
    for (int i = 0; i < names.mSize; ++i) index[LowerName(names[i].c())].push_back(names[i].c());
    for (auto& entry : index) std::sort(entry.second.begin(), entry.second.end());
    return index;
}

// Folder listings kept while a MyLevelsListing lives: a list of many levels
// looks up each level's files in them, by name.
struct ListingCache {
    int depth = 0;
    std::map<std::string, FolderIndex> folders;
};

ListingCache& Listings() {
    static ListingCache cache;
    return cache;
}

}  // namespace

MyLevelsListing::MyLevelsListing() { ++Listings().depth; }

MyLevelsListing::~MyLevelsListing() {
    if (--Listings().depth == 0) Listings().folders.clear();
}

std::vector<std::string> FilesInFolderI(const char* folder, const std::string& file) {
    ListingCache& cache = Listings();
    const std::string key = LowerName(file);
    if (cache.depth == 0) {
        Array<String> names;
        EnumDirectoryFiles(String(folder), names);
        std::vector<std::string> found;
        for (int i = 0; i < names.mSize; ++i)
            if (Utils::EqualsIgnoringCase(names[i].c(), file)) found.push_back(names[i].c());
        std::sort(found.begin(), found.end());
        return found;
    }
    auto listed = cache.folders.find(folder);
    if (listed == cache.folders.end()) listed = cache.folders.emplace(folder, IndexOf(folder)).first;
    const auto found = listed->second.find(key);
    return found == listed->second.end() ? std::vector<std::string>() : found->second;
}

String FileInFolderI(const char* folder, const std::string& file) {
    const std::vector<std::string> found = FilesInFolderI(folder, file);
    return String((std::string(folder) + (found.empty() ? file : found.front())).c_str());
}

bool LevelNameIsSafe(const String& name) {
    const char* text = name.c();
    if (!*text) return false;
    for (const char* p = text; *p; ++p)
        if (*p == '/' || *p == '\\' || static_cast<unsigned char>(*p) < 32) return false;
    return true;
}

String MyQuorletFile(const String& name) { return FileInFolderI(kMyLevelsFolder, std::string(name.c()) + ".quorlet"); }

String MyNubboFile(const String& name) { return FileInFolderI(kMyLevelsFolder, std::string(name.c()) + ".nubbo"); }

String MyLevelFile(const String& name) {
    const String quorlet = MyQuorletFile(name);
    if (DoesFileExist(quorlet)) return quorlet;
    return MyNubboFile(name);
}

String MyLevelName(const String& fileName) {
    const std::string file = fileName.c();
    if (Utils::EndsWithIgnoringCase(file, ".nubbo")) return String(file.substr(0, file.size() - 6).c_str());
    if (Utils::EndsWithIgnoringCase(file, ".quorlet")) return String(file.substr(0, file.size() - 8).c_str());
    return String("");
}

String ValidationRecordingFile(const String& name) {
    return FileInFolderI(kPublishingFolder, std::string(name.c()) + ".qvxrec");
}

String UndoHistoryFile(const String& name) { return FileInFolderI(kPublishingFolder, std::string(name.c()) + ".undo"); }

String PublishingRecordFile(const String& name) {
    return FileInFolderI(kPublishingFolder, std::string(name.c()) + ".txt");
}

String TestSaveFile(const String& name) {
    return FileInFolderI("sandbox://", "MLTEST-" + std::string(name.c()) + ".sav");
}

std::string ReadWholeFile(const String& path) {
    IOBuffer buffer;
    buffer.SetFileSource(path.c());
    if (buffer.mError || !buffer.mData || buffer.mSize <= 0) return std::string();
    return std::string(buffer.mData, static_cast<size_t>(buffer.mSize));
}

bool CommitBytes(const String& path, const std::string& bytes) {
    IOBuffer buffer;
    if (!bytes.empty()) buffer.WriteRaw(bytes.data(), static_cast<int>(bytes.size()));
    const bool ok = buffer.CommitFile(path.c());
    if (!ok) gConsole.Out("Couldn't write %s", path.c());
    return ok;
}

bool LevelNameCanBeFile(const String& name) {
    if (name.IsNull() || name.c()[0] == 0) return false;
    if (name.c()[0] == '.') return false;
    if (std::strlen(name.c()) > static_cast<size_t>(kMaxLevelNameBytes)) return false;
    for (const char* bad : {"/", "\\", ":", "*", "?", "\"", "<", ">", "|"})
        if (name.FindI(bad) >= 0) return false;
    return true;
}

std::vector<std::string> TagListNames() {
    std::vector<std::string> names;
    std::string piece;
    for (const char* p = kLevelTagTable;; ++p) {
        if (*p == '|' || *p == 0) {
            names.push_back(piece);
            piece.clear();
            if (*p == 0) break;
        } else {
            piece.push_back(Utils::LowerAscii(*p));
        }
    }
    return names;
}
