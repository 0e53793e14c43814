/*
 * Brings a level's bytes into the player's levels folder under a chosen name. The name is first
 * matched against the files there, and the match is held with a stamp, so that the import can tell
 * whether that level is still the one asked about. The import repeats the name and content check,
 * builds the new bytes in memory with the name stored inside them, and writes them through a
 * guarded replace. Old chunk files go through a bounds-checked cursor that yields the offsets the
 * renaming needs. A superseded file is removed only after the write has succeeded.
 */
#include "game/levels/level_import.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/app/kesp_console.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/text_match.h"
#include "game/levels/game_services.h"
#include "game/levels/level_file.h"
#include "game/levels/my_levels.h"
#include "game/levels/publishing.h"

namespace {

// Copied bytewise because the offsets follow variable-length data and need not be aligned. The
// caller must have made sure that 4 bytes are left at p.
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

// A chunk is a byte count, that many value bytes, a child count and then the children. On success
// the position stands just past the last descendant; on failure it stays wherever the walk
// stopped.
bool LevelBytes::Chunk(int depth) {
    // Bounds the recursion, so that deeply nested data can't exhaust the stack.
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
    // A child takes at least 8 bytes, its two counts, so a larger number can't fit: with 20 bytes
    // left at the child count, at most (20 - 4) / 8 = 2 children pass.
    if (children < 0 || children > (rest - 4) / 8) return false;
    for (int64_t i = 0; i < children; ++i)
        if (!Chunk(depth + 1)) return false;
    return true;
}

// Walks one chunk tree and then, unless the data ends there, a count of nested saves, each behind
// a length-prefixed run of bytes that is skipped unread.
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
    // The header is the root's first child, so a root without children has no name to find.
    if (ReadInt32(p + n + 8) < 1) return kLevelImportUnreadable;
    // With n = 0 root value bytes the header's count lies at 12, its values start at 16, and the
    // name's length lies at 20, after 4 other value bytes.
    const int64_t headerStart = n + 12;

    if (headerStart + 4 > size) return kLevelImportUnreadable;
    const int64_t headerEnd = n + 16 + static_cast<int64_t>(ReadInt32(p + headerStart));
    if (headerStart + 8 > size) return kLevelImportUnreadable;
    const int64_t nameStart = n + 20;
    if (headerStart + 12 > size) return kLevelImportUnreadable;
    const int64_t length = ReadInt32(p + nameStart);
    // The length counts the closing zero byte, so even an empty name has 1. The import relies on
    // this when it takes length - 1 characters.
    if (length < 1 || length > size - (nameStart + 4)) return kLevelImportUnreadable;
    if (nameStart + 4 + length > headerEnd) return kLevelImportUnreadable;
    if (p[nameStart + 4 + length - 1] != 0) return kLevelImportUnreadable;
    if (ReadInt32(p) != 16) return kLevelImportOtherVersion;

    out.headerStart = static_cast<int32_t>(headerStart);
    out.nameStart = static_cast<int32_t>(nameStart);
    out.headerEnd = static_cast<int32_t>(headerEnd);
    return kLevelImportOk;
}

namespace {

// The file of the level the name finds (see LevelImportExisting), "" none.
std::string ExistingLevelFile(const std::string& wanted) {
    std::string first, own;
    for (const std::string& file : LevelFolderFiles()) {
        const std::string level = MyLevelName(String(file.c_str())).c();
        if (level.empty() || !Utils::EqualsIgnoringCase(level, wanted)) continue;
        // A name's ".quorlet" file is the level; its ".nubbo" one beside it is
        // another.
        const bool quorlet = file.size() > 8 && file.compare(file.size() - 8, 8, ".quorlet") == 0;
        // The files come in sorted order, Cave.nubbo before Cave.quorlet, so the later file has to
        // take over from a held one of the same level.
        const auto better = [&](const std::string& held) {
            return held.empty() || (quorlet && MyLevelName(String(held.c_str())).c() == level);
        };
        if (level == wanted && better(own)) own = file;
        // Once a spelling is held here, only a file of that same spelling may replace it, so CAVE
        // seen first stays ahead of Cave.
        if (better(first) && (first.empty() || MyLevelName(String(first.c_str())).c() == level)) first = file;
    }
    return own.empty() ? first : own;
}

}  // namespace

String LevelImportExisting(const char* name) {
    const std::string file = ExistingLevelFile(name ? name : "");
    return String(file.empty() ? "" : MyLevelName(String(file.c_str())).c());
}

LevelImportAsked LevelImportAsk(const char* name) {
    LevelImportAsked asked;
    asked.file = ExistingLevelFile(name ? name : "");
    if (!asked.file.empty()) asked.stamp = StampFile((std::string(kMyLevelsFolder) + asked.file).c_str(), true);
    return asked;
}

// The name is judged before the bytes, so a bad name is reported even when the bytes are
// unreadable too.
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
    // A file that carries a session is refused, even when its parts read well.
    return parts.hasSession ? kLevelImportUnreadable : kLevelImportOk;
}

int LevelImport(const std::string& bytes, const char* name, const LevelImportAsked* asked) {
    // Checked again here, so the reading and parsing below can go on without testing their
    // results.
    const int check = LevelImportCheck(bytes, name);
    if (check != kLevelImportOk) return check;
    const std::string levelName = name;
    const String level(name);
    const LevelImportAsked now = asked ? *asked : LevelImportAsk(name);
    MakePlayersFolders(kMyLevelsFolder);

    // The bytes, as the file under the name's own letters.
    const std::string stem = std::string(kMyLevelsFolder) + levelName;
    std::string out;
    std::string target;
    if (IsLevelFile(bytes.data(), static_cast<int>(bytes.size()))) {
        LevelFileParts parts;
        ReadLevelFile(bytes, parts);
        parts.name = levelName;
        out = WriteLevelFile(parts);
        target = levelName + ".quorlet";
    } else {
        LevelMetadata meta;
        ParseLevel(bytes, meta);
        const int32_t oldLength = ReadInt32(bytes.data() + meta.nameStart);
        const std::string stored(bytes.data() + meta.nameStart + 4, static_cast<size_t>(oldLength - 1));
        if (stored == levelName) {
            out = bytes;
        } else {
            const int32_t newLength = static_cast<int32_t>(levelName.size() + 1);
            // The header's byte count moves by the difference in name lengths: a count of 20 with
            // Cave (5 with its zero) renamed to Tunnel (7) becomes 20 - 5 + 7 = 22.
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
        target = levelName + ".nubbo";
    }
    // The level the question named must still be as it was then.
    const String askedPath((std::string(kMyLevelsFolder) + now.file).c_str());
    if (!now.file.empty() && !StillAsStamped(askedPath.c(), now.stamp)) return kLevelImportChanged;
    if (now.file.empty() && ExistingLevelFile(levelName) != "") return kLevelImportChanged;
    // Over the named level's file, or where nothing stands; another level's
    // file in its place stays.
    const String targetPath((stem + target.substr(levelName.size())).c_str());
    const FileStamp there = target == now.file ? now.stamp : FileStamp();
    std::string why;
    switch (ReplaceFile(targetPath.c(), out.data(), out.size(), there, nullptr, &why)) {
        case GuardedWrite::kWritten:
            break;
        case GuardedWrite::kNotAFile:
            gConsole.Out("Couldn't write %s", targetPath.c());
            return kLevelImportNotWritten;
        case GuardedWrite::kChanged:
            if (target == now.file) return kLevelImportChanged;
            // The target isn't the named level's file. If nothing is there by now, the question is
            // asked again; otherwise another file holds the place, such as Cave.nubbo when the
            // question named Cave.quorlet.
            return StampFile(targetPath.c()).IsMissing() ? kLevelImportChanged : kLevelImportBeside;
        case GuardedWrite::kFailed:
            gConsole.Out("Couldn't write %s", targetPath.c());
            return kLevelImportNotWritten;
    }
    // The named level's own file in another format or letters goes, as it
    // was asked about; its companions follow the new name.
    if (!now.file.empty() && now.file != target) {
        const std::string old = MyLevelName(String(now.file.c_str())).c();
        RemoveIfUnchanged(askedPath.c(), now.stamp);
        // When only the format differs, as with Cave.nubbo giving way to Cave.quorlet, the level
        // keeps its name and nothing has to follow it.
        if (old != levelName) {
            PublishingRenamed(String(old.c_str()), level);
            if (gPlazaro) gPlazaro->RemoveFromRecentLevels(String(old.c_str()));
        }
    }
    if (gPlazaro) gPlazaro->SetMostRecentLevel(level);
    WebMenuMyLevelsChanged();
    return kLevelImportOk;
}
