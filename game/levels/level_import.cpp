#include "game/levels/level_import.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/foundation/kesp_files.h"
#include "engine/foundation/text_match.h"
#include "game/levels/game_services.h"
#include "game/levels/level_file.h"
#include "game/levels/my_levels.h"
#include "game/levels/publishing.h"

namespace {

int32_t ReadInt32(const char* p) {
    uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return static_cast<int32_t>(v);
}

void AppendInt32(std::string& out, int32_t value) {
    char b[4];
    std::memcpy(b, &value, 4);
    out.append(b, 4);
}

std::vector<std::string> LevelFolderFiles() {
    Array<String> names;
    EnumDirectoryFiles(String(kMyLevelsFolder), names);
    std::vector<std::string> out;
    for (int i = 0; i < names.mSize; ++i) out.push_back(names[i].c());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

bool LevelBytes::Chunk(int depth) {
    if (depth > 64) return false;
    const int64_t left = static_cast<int64_t>(size) - position;
    if (left < 4) return false;
    const int64_t count = ReadInt32(bytes + position);
    if (count < 0 || count > left - 4) return false;
    position = static_cast<int32_t>(position + 4 + count);
    const int64_t rest = static_cast<int64_t>(size) - position;
    if (rest < 4) return false;
    const int64_t children = ReadInt32(bytes + position);
    position += 4;
    if (children < 0 || children > (rest - 4) / 8) return false;
    for (int64_t i = 0; i < children; ++i)
        if (!Chunk(depth + 1)) return false;
    return true;
}

bool LevelBytes::Save(int depth) {
    if (depth > 64) return false;
    if (!Chunk(0)) return false;
    if (position >= size) return true;
    const int64_t left = static_cast<int64_t>(size) - position;
    if (left < 4) return false;
    const int64_t nested = ReadInt32(bytes + position);
    position += 4;
    if (nested < 0 || nested > (left - 4) / 8) return false;
    for (int64_t i = 0; i < nested; ++i) {
        const int64_t rest = static_cast<int64_t>(size) - position;
        if (rest < 4) return false;
        const int64_t length = ReadInt32(bytes + position);
        if (length < 0 || length > rest - 4) return false;
        position = static_cast<int32_t>(position + 4 + length);
        if (!Save(depth + 1)) return false;
    }
    return true;
}

int ParseLevel(const std::string& data, LevelMetadata& out) {
    if (data.size() > 0x7FFFFFFFu) return kLevelImportUnreadable;
    const int64_t size = static_cast<int64_t>(data.size());
    const char* p = data.data();
    if (size < 4) return kLevelImportUnreadable;
    // The version is judged only in a file laid out as a level: any other
    // bytes are no level at all, not a level of another version.
    LevelBytes body{p, static_cast<int32_t>(size), 4};
    if (!body.Save(0)) return kLevelImportUnreadable;

    if (size < 8) return kLevelImportUnreadable;
    const int64_t n = ReadInt32(p + 4);
    if (n < 0 || n > size - 8) return kLevelImportUnreadable;
    if (n + 12 > size) return kLevelImportUnreadable;
    if (ReadInt32(p + n + 8) < 1) return kLevelImportUnreadable;
    const int64_t headerStart = n + 12;

    if (headerStart + 4 > size) return kLevelImportUnreadable;
    const int64_t headerEnd = n + 16 + static_cast<int64_t>(ReadInt32(p + headerStart));
    if (headerStart + 8 > size) return kLevelImportUnreadable;
    const int64_t nameStart = n + 20;
    if (headerStart + 12 > size) return kLevelImportUnreadable;
    const int64_t length = ReadInt32(p + nameStart);
    if (length < 1 || length > size - (nameStart + 4)) return kLevelImportUnreadable;
    if (nameStart + 4 + length > headerEnd) return kLevelImportUnreadable;
    if (p[nameStart + 4 + length - 1] != 0) return kLevelImportUnreadable;
    if (ReadInt32(p) != 16) return kLevelImportOtherVersion;

    out.headerStart = static_cast<int32_t>(headerStart);
    out.nameStart = static_cast<int32_t>(nameStart);
    out.headerEnd = static_cast<int32_t>(headerEnd);
    return kLevelImportOk;
}

String LevelImportExisting(const char* name) {
    const std::string wanted = name ? name : "";
    for (const std::string& file : LevelFolderFiles()) {
        const std::string level = MyLevelName(String(file.c_str())).c();
        if (!level.empty() && Utils::EqualsIgnoringCase(level, wanted)) return String(level.c_str());
    }
    return String("");
}

int LevelImportCheck(const std::string& bytes, const char* name) {
    const String levelName(name ? name : "");
    // Every name the levels' folder takes, letters of every script among
    // them; none that could leave the folder or holds a control byte.
    if (!LevelNameCanBeFile(levelName) || !LevelNameIsSafe(levelName)) return kLevelImportBadName;
    if (WebMenuEditing(levelName)) return kLevelImportEditing;
    if (!IsLevelFile(bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), 0x7FFFFFFF)))) {
        LevelMetadata meta;
        return ParseLevel(bytes, meta);
    }
    LevelFileParts parts;
    if (!ReadLevelFile(bytes, parts)) return kLevelImportUnreadable;
    return parts.hasSession ? kLevelImportUnreadable : kLevelImportOk;
}

int LevelImport(const std::string& bytes, const char* name) {
    const int check = LevelImportCheck(bytes, name);
    if (check != kLevelImportOk) return check;
    const std::string levelName = name;
    const String level(name);
    MakeDirectory(String(kMyLevelsFolder));

    // The new file goes under the name's own letters first; only then do the
    // other format's file and other-case levels go.
    const std::string stem = std::string(kMyLevelsFolder) + levelName;
    bool written = false;
    const char* otherExt = nullptr;
    if (IsLevelFile(bytes.data(), static_cast<int>(bytes.size()))) {
        LevelFileParts parts;
        ReadLevelFile(bytes, parts);
        parts.name = levelName;
        written = CommitBytes(String((stem + ".quorlet").c_str()), WriteLevelFile(parts));
        otherExt = ".nubbo";
    } else {
        LevelMetadata meta;
        ParseLevel(bytes, meta);
        const int32_t oldLength = ReadInt32(bytes.data() + meta.nameStart);
        const std::string stored(bytes.data() + meta.nameStart + 4, static_cast<size_t>(oldLength - 1));
        std::string out;
        if (stored == levelName) {
            out = bytes;
        } else {
            const int32_t newLength = static_cast<int32_t>(levelName.size() + 1);
            const int64_t count =
                static_cast<int64_t>(ReadInt32(bytes.data() + meta.headerStart)) - oldLength + newLength;
            out.reserve(bytes.size() + levelName.size());
            out.append(bytes, 0, static_cast<size_t>(meta.headerStart));
            AppendInt32(out, static_cast<int32_t>(count));
            out.append(bytes, static_cast<size_t>(meta.headerStart) + 4,
                       static_cast<size_t>(meta.nameStart - meta.headerStart - 4));
            AppendInt32(out, newLength);
            out.append(levelName);
            out.push_back('\0');
            out.append(bytes, static_cast<size_t>(meta.nameStart) + 4 + static_cast<size_t>(oldLength),
                       std::string::npos);
        }
        written = CommitBytes(String((stem + ".nubbo").c_str()), out);
        otherExt = ".quorlet";
    }
    if (!written) return kLevelImportNotWritten;
    const String other((stem + otherExt).c_str());
    if (DoesFileExist(other)) RemoveFile(other);

    for (const std::string& file : LevelFolderFiles()) {
        const std::string old = MyLevelName(String(file.c_str())).c();
        if (old.empty() || old == levelName || !Utils::EqualsIgnoringCase(old, levelName)) continue;
        RemoveFile(String((std::string(kMyLevelsFolder) + file).c_str()));
        PublishingRenamed(String(old.c_str()), level);
        if (gPlazaro) gPlazaro->RemoveFromRecentLevels(String(old.c_str()));
    }
    if (gPlazaro) gPlazaro->SetMostRecentLevel(level);
    WebMenuMyLevelsChanged();
    return kLevelImportOk;
}
