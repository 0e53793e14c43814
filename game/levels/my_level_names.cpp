// The player's levels' folders, file names, name rules and tags, and whole
// file reads and staged writes. Nothing here loads a level.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/app/kesp_console.h"
#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/text_match.h"
#include "game/levels/my_levels.h"

// Turns a level's name into the path of its level file or of a companion file, and reads and
// writes such files as whole byte strings. A path is looked up ignoring case, unless another
// level's name differs only in case; then the name's own letters are kept. Lookups read the folder
// afresh, or, while a MyLevelsListing lives, use one shared snapshot of each folder. The path
// functions return a path even when no file is there, so callers test for the file themselves.
const char kMyLevelsFolder[] = "sandbox://EXTRALEVELS64\\";
const char kPublishingFolder[] = "sandbox://PUBLISHING64\\";
const char kNewLevelTemplate[] = "data://new_level.nubbo";
// The order is data: a tag's place here is its bit in a fingerprint's tags, so KIDS is bit 0, HARD
// bit 2 (4) and GLITCHY bit 13 (8192). Moving or removing an entry changes the meaning of tags
// already stored in old-format levels.
const char kLevelTagTable[] = "KIDS|EASY|HARD|INSANE|TRICKY|SILLY|ARCADE|PRANK|UNFAIR|EVIL|RPG|TINY|HUGE|GLITCHY";

namespace {

std::string LowerName(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = Utils::LowerAscii(c);
    return lower;
}

// A folder's names by their lower-case form, each group in byte order.
using FolderIndex = std::unordered_map<std::string, std::vector<std::string>>;

FolderIndex IndexOf(const char* folder) {
    Array<String> names;
    EnumDirectoryFiles(String(folder), names);
    FolderIndex index;
    index.reserve(static_cast<size_t>(names.mSize));
    for (int i = 0; i < names.mSize; ++i) index[LowerName(names[i].c())].push_back(names[i].c());
    // Sorted so that front() is the same file whatever order the folder was read in: "Cave.nubbo"
    // comes before "cave.nubbo", as 'C' is the smaller byte.
    for (auto& entry : index) std::sort(entry.second.begin(), entry.second.end());
    return index;
}

// Folder listings kept while a MyLevelsListing lives: a list of many levels
// looks up each level's files in them, by name.
struct ListingCache {
    // How many MyLevelsListing objects live now. Above 0, lookups may use folders; at 0, folders
    // is empty.
    int depth = 0;
    std::map<std::string, FolderIndex> folders;
};

ListingCache& Listings() {
    static ListingCache cache;
    return cache;
}

// The listed files of folder equal to file ignoring case, sorted; null for
// none. Only while a listing lives.
const std::vector<std::string>* ListedFilesI(const char* folder, const std::string& file) {
    ListingCache& cache = Listings();
    auto listed = cache.folders.find(folder);
    // The first lookup reads the folder and later ones use that snapshot, so a file made or
    // removed meanwhile goes unnoticed until the outermost listing ends. Adding another folder to
    // the map leaves pointers returned earlier valid.
    if (listed == cache.folders.end()) listed = cache.folders.emplace(folder, IndexOf(folder)).first;
    const auto found = listed->second.find(LowerName(file));
    return found == listed->second.end() ? nullptr : &found->second;
}

// Compares exact letters, unlike the lookup that produced files.
bool Holds(const std::vector<std::string>* files, const std::string& file) {
    return files && std::find(files->begin(), files->end(), file) != files->end();
}

}  // namespace

MyLevelsListing::MyLevelsListing() { ++Listings().depth; }

MyLevelsListing::~MyLevelsListing() {
    // Only the outermost listing drops the snapshots. One made inside another, as ListedLevel
    // does, takes depth from 1 to 2 and back and keeps them for the next level.
    if (--Listings().depth == 0) Listings().folders.clear();
}

std::vector<std::string> FilesInFolderI(const char* folder, const std::string& file) {
    if (Listings().depth == 0) {
        Array<String> names;
        EnumDirectoryFiles(String(folder), names);
        std::vector<std::string> found;
        for (int i = 0; i < names.mSize; ++i)
            if (Utils::EqualsIgnoringCase(names[i].c(), file)) found.push_back(names[i].c());
        // The same order as the snapshot's groups, so both ways give the same first file.
        std::sort(found.begin(), found.end());
        return found;
    }
    const std::vector<std::string>* found = ListedFilesI(folder, file);
    return found ? *found : std::vector<std::string>();
}

// Prefers the file in the very letters asked for, then the first in byte order. With none there it
// returns the path as asked, which is where a new file would go.
String FileInFolderI(const char* folder, const std::string& file) {
    if (Listings().depth > 0) {
        const std::vector<std::string>* found = ListedFilesI(folder, file);
        return String((std::string(folder) + (!found || Holds(found, file) ? file : found->front())).c_str());
    }
    const std::vector<std::string> found = FilesInFolderI(folder, file);
    if (found.empty() || std::find(found.begin(), found.end(), file) != found.end())
        return String((std::string(folder) + file).c_str());
    return String((std::string(folder) + found.front()).c_str());
}

// Outside a listing the file system is asked. Within one, the snapshot answers for files directly
// in the two level folders, and only for a name equal letter for letter.
bool LevelFileThere(const String& path) {
    if (Listings().depth > 0) {
        const char* whole = path.c();
        for (const char* folder : {kMyLevelsFolder, kPublishingFolder}) {
            const size_t length = std::strlen(folder);
            if (std::strncmp(whole, folder, length) != 0) continue;
            const std::string file = whole + length;
            // The snapshot holds one folder's own names, so a path that goes deeper is left to
            // DoesFileExist.
            if (file.find_first_of("/\\") != std::string::npos) break;
            return Holds(ListedFilesI(folder, file), file);
        }
    }
    return DoesFileExist(path);
}

// Compares the names without extension over both formats. "Cave.quorlet" with "Cave.nubbo" leaves
// one stem, a single level in two formats; "Cave.quorlet" with "cave.nubbo" leaves two, so each
// has a sibling.
bool LevelHasCaseSibling(const std::string& name) {
    std::vector<std::string> stems;
    for (const char* ext : {".quorlet", ".nubbo"})
        for (const std::string& file : FilesInFolderI(kMyLevelsFolder, name + ext))
            stems.push_back(file.substr(0, file.size() - std::strlen(ext)));
    // std::unique merges only neighbours, so equal stems must be brought together first.
    std::sort(stems.begin(), stems.end());
    return std::unique(stems.begin(), stems.end()) - stems.begin() > 1;
}

namespace {

// A file of the level's: in the name's own letters when another level's
// name differs from it only in case, else found ignoring case.
String LevelPathOf(const char* folder, const std::string& name, const std::string& file) {
    // Ignoring case here would hand one level the other's file: with "Cave.quorlet" and
    // "cave.nubbo" there, asking for cave's missing .quorlet would find Cave's.
    if (LevelHasCaseSibling(name)) return String((std::string(folder) + file).c_str());
    return FileInFolderI(folder, file);
}

}  // namespace

ListedLevelFiles ListedLevel(const std::string& name) {
    // Keeps the snapshots, and so the pointers taken from them below, alive until the return, even
    // when the caller holds no listing.
    const MyLevelsListing listing;
    ListedLevelFiles out;
    const std::string quorlet = name + ".quorlet", nubbo = name + ".nubbo";
    const std::vector<std::string>* quorlets = ListedFilesI(kMyLevelsFolder, quorlet);
    const std::vector<std::string>* nubbos = ListedFilesI(kMyLevelsFolder, nubbo);
    // Files found as LevelPathOf finds them; a name with one file of either
    // format has no sibling to look for.
    const size_t files = (quorlets ? quorlets->size() : 0) + (nubbos ? nubbos->size() : 0);
    const bool sibling = files > 1 && LevelHasCaseSibling(name);
    const auto own = [sibling](const std::vector<std::string>* found, const std::string& file) {
        return sibling || !found || Holds(found, file) ? file : found->front();
    };
    const std::string quorletFile = own(quorlets, quorlet), nubboFile = own(nubbos, nubbo);
    const bool quorletThere = Holds(quorlets, quorletFile);
    // The .quorlet file wins when both formats are there. With neither, this is the path of the
    // .nubbo file that is missing.
    out.file = String((std::string(kMyLevelsFolder) + (quorletThere ? quorletFile : nubboFile)).c_str());
    if (quorletThere && Holds(nubbos, nubboFile)) out.other = nubboFile;
    const auto there = [&own](const std::string& file) {
        const std::vector<std::string>* found = ListedFilesI(kPublishingFolder, file);
        return Holds(found, own(found, file));
    };
    out.record = there(name + ".txt");
    out.recording = there(name + ".qvxrec");
    return out;
}

// Separators are refused because the name is joined straight onto a folder's path. This is the
// looser test, for names that already exist; LevelNameCanBeFile tests new ones for more characters
// and for length.
bool LevelNameIsSafe(const String& name) {
    const char* text = name.c();
    if (!*text) return false;
    for (const char* p = text; *p; ++p)
        if (*p == '/' || *p == '\\' || static_cast<unsigned char>(*p) < 32) return false;
    return true;
}

String MyQuorletFile(const String& name) {
    return LevelPathOf(kMyLevelsFolder, name.c(), std::string(name.c()) + ".quorlet");
}

String MyNubboFile(const String& name) {
    return LevelPathOf(kMyLevelsFolder, name.c(), std::string(name.c()) + ".nubbo");
}

String MyLevelFile(const String& name) {
    const String quorlet = MyQuorletFile(name);
    if (LevelFileThere(quorlet)) return quorlet;
    return MyNubboFile(name);
}

// An empty answer means the file is no level, and callers filter folder listings by it.
// "Cave.NUBBO" has 10 bytes, less 6 for the extension, which gives "Cave".
String MyLevelName(const String& fileName) {
    const std::string file = fileName.c();
    if (Utils::EndsWithIgnoringCase(file, ".nubbo")) return String(file.substr(0, file.size() - 6).c_str());
    if (Utils::EndsWithIgnoringCase(file, ".quorlet")) return String(file.substr(0, file.size() - 8).c_str());
    return String("");
}

String ValidationRecordingFile(const String& name) {
    return LevelPathOf(kPublishingFolder, name.c(), std::string(name.c()) + ".qvxrec");
}

String UndoHistoryFile(const String& name) {
    return LevelPathOf(kPublishingFolder, name.c(), std::string(name.c()) + ".undo");
}

String PublishingRecordFile(const String& name) {
    return LevelPathOf(kPublishingFolder, name.c(), std::string(name.c()) + ".txt");
}

String TestSaveFile(const String& name) {
    // This file lies outside the two level folders, but whether the name has a case sibling is
    // still decided by the files in My Levels.
    return LevelPathOf("sandbox://", name.c(), "MLTEST-" + std::string(name.c()) + ".sav");
}

std::string ReadWholeFile(const String& path) {
    IOBuffer buffer;
    buffer.SetFileSource(path.c());
    // A missing, unreadable or empty file gives the same empty string; ReadLevelBytes tells these
    // apart.
    if (buffer.mError || !buffer.mData || buffer.mSize <= 0) return std::string();
    return std::string(buffer.mData, static_cast<size_t>(buffer.mSize));
}

// With bytes null only the file's kind and size are checked, and kWhole then says no more than
// that. The size is given for a file that is too large as well.
LevelRead ReadLevelBytes(const String& path, std::string* bytes, long long* size) {
    if (bytes) bytes->clear();
    if (size) *size = 0;
    const std::string real = Host().FixPath(path.c());
    if (real.empty()) return LevelRead::kMissing;
    // Not blocking: a pipe or a device in a level's place is no level.
    const int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? LevelRead::kMissing : LevelRead::kUnreadable;
    struct stat st;
    LevelRead answer = LevelRead::kWhole;
    // Asks about the open descriptor, not the path, so the answer is about the very file that will
    // be read even if the path is replaced meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        answer = LevelRead::kUnreadable;
    } else {
        if (size) *size = static_cast<long long>(st.st_size);
        if (st.st_size > kMaxLevelFileBytes) answer = LevelRead::kTooLarge;
    }
    if (answer == LevelRead::kWhole && bytes) {
        // One byte more than the file should hold: a file that grew while it
        // was read, or shrank, is not taken.
        bytes->resize(static_cast<size_t>(st.st_size) + 1);
        size_t got = 0;
        while (got < bytes->size()) {
            const ssize_t n = read(fd, &(*bytes)[got], bytes->size() - got);
            if (n > 0) {
                got += static_cast<size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                if (n < 0) answer = LevelRead::kUnreadable;
                break;
            }
        }
        // For a file of 100 bytes the buffer holds 101: exactly 100 read is whole, 101 means it
        // grew, and 60 means it was cut short.
        if (got != static_cast<size_t>(st.st_size)) answer = LevelRead::kUnreadable;
        // A failed read leaves bytes empty, so a caller never gets part of a level.
        bytes->resize(answer == LevelRead::kWhole ? got : 0);
    }
    close(fd);
    return answer;
}

// Makes no check of what stands at path. Callers that must not replace a file use a guarded write
// instead.
bool CommitBytes(const String& path, const std::string& bytes) {
    const bool ok = WriteGameFile(path.c(), bytes.data(), bytes.size());
    if (!ok) gConsole.Out("Couldn't write %s", path.c());
    return ok;
}

bool LevelNameCanBeFile(const String& name) {
    if (name.IsNull() || name.c()[0] == 0) return false;
    if (name.c()[0] == '.') return false;
    if (std::strlen(name.c()) > static_cast<size_t>(kMaxLevelNameBytes)) return false;
    // Control characters are not tested here, so FreeLevelName asks LevelNameIsSafe as well.
    for (const char* bad : {"/", "\\", ":", "*", "?", "\"", "<", ">", "|"})
        if (name.FindI(bad) >= 0) return false;
    return true;
}

// The first test that fails gives the reason, worded to follow "because"; an empty string means
// the name is accepted. ".a/b" is refused for its slash, as the dot is tested last.
std::string LevelNameRefusal(const String& name) {
    const std::string text = name.IsNull() ? std::string() : name.c();
    if (text.empty()) return "it has no name";
    if (text.size() > static_cast<size_t>(kMaxLevelNameBytes))
        return "its name is " + std::to_string(text.size()) + " bytes long, and a level's name is at most " +
               std::to_string(kMaxLevelNameBytes) + " bytes";
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 32) return "its name holds a control character";
    // Goes by this list's order, not the name's: "a*b/c" is reported for '/'.
    for (const char c : std::string("/\\:*?\"<>|"))
        if (text.find(c) != std::string::npos) return std::string("its name holds the character ") + c;
    if (text[0] == '.') return "its name begins with a dot";
    return "";
}

// Lower case matters: these names are written into level files and later compared with the tags
// there letter for letter. Their indexes are the tag bits.
std::vector<std::string> TagListNames() {
    std::vector<std::string> names;
    std::string piece;
    // The end of the table is tested inside the loop, because the last tag has no '|' after it and
    // must be added before leaving.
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
