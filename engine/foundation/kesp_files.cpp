// Files, folders and paths above the platform, and the cloud keys of files.

#include "engine/foundation/kesp_files.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/text_match.h"

namespace {

// Adds to the platform's file calls what they leave to the caller: listings with full paths,
// copies and deletes of whole trees, path text, and the keys under which files live in the cloud.
// Path text is edited as std::string, with Text and Make converting at either end. Listings start
// from PlatformListing, where a folder's name begins with "::"; EnumDirectoryFilesAndFolders turns
// that mark into a trailing '/', which the recursive functions test. RemoveFile, RenameFile and
// DeleteDirectory ask IsAutoCloudLocation whether a cloud copy must follow. FilenameToCloudKey
// builds keys from one table shared by all threads under a lock.
inline bool FilesIsSeparator(char c) { return c == '/' || c == '\\'; }

// Both conversions pass through a C string, so the text ends at its first zero character and a
// flag such as mCaseSensitive does not come along.
std::string Text(const String& s) { return std::string(s.c()); }
String Make(const std::string& s) { return String(s.c_str()); }

// The last '/' or '\\' at index 1 or later; -1 when there is none.
int LastSeparator(const std::string& s) {
    // Index 0 is not tested, so "/a" has no separator here while "a/b" answers 1. The signed index
    // starts at -1 for an empty text, which ends the loop at once.
    for (int i = static_cast<int>(s.size()) - 1; i >= 1; --i)
        if (FilesIsSeparator(s[i])) return i;
    return -1;
}

// Unlike LastSeparator, this accepts a separator at index 0, so "/" alone counts.
bool FilesEndsWithSeparator(const std::string& s) { return !s.empty() && FilesIsSeparator(s.back()); }

void RemoveFirstIgnoringCase(std::string& s, const std::string& word) {
    // The word is removed wherever it first occurs, not only at the start.
    size_t at = Utils::FindIgnoringCase(s, word);
    if (at != std::string::npos) s.erase(at, word.size());
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // word is not replaced again and the loop ends.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// The cloud key conversion table (null until first set).
struct CloudConversions {
    // Guards the table pointer as well as the pairs behind it.
    std::mutex lock;
    std::unique_ptr<std::vector<std::pair<String, String>>> table;
};

CloudConversions& Conversions() {
    // Leaked on purpose of lifetime: no destructor runs at exit, so keys can still be made while
    // other static objects are being destroyed.
    static CloudConversions* conversions = new CloudConversions;
    return *conversions;
}

// The caller holds the lock. It is not recursive, so taking it here again would deadlock.
void SetConversionsLocked(const String& conversions) {
    auto table = std::make_unique<std::vector<std::pair<String, String>>>();
    std::string text = Text(conversions);
    if (text.empty()) {
        table->emplace_back(String("sandbox://"), String("/"));
    } else {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find(';', start);
            std::string token = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // An empty token ends the parsing instead of being skipped: "a->b;;c->d" keeps only
            // the first pair.
            if (token.empty()) break;
            size_t arrow = token.find("->");
            // A token without an arrow maps to itself. When the comparison ignores case, this
            // still rewrites a matching prefix in the table's spelling.
            if (arrow == std::string::npos)
                table->emplace_back(Make(token), Make(token));
            else
                table->emplace_back(Make(token.substr(0, arrow)), Make(token.substr(arrow + 2)));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    // The new table replaces the old one only once it is complete.
    Conversions().table = std::move(table);
}

std::vector<std::string> PlatformListing(const String& folder, bool withFolders) {
    std::vector<std::string> names;
    Host().EnumDirectory(folder.c(), names, withFolders);
    return names;
}

bool IsFolderMark(const std::string& name) { return name.size() >= 2 && name[0] == ':' && name[1] == ':'; }

}  // namespace

// ---------------------------------------------------------------------------
// Cloud keys
// ---------------------------------------------------------------------------

void SetCloudConversions(const String& conversions) {
    std::lock_guard<std::mutex> guard(Conversions().lock);
    SetConversionsLocked(conversions);
}

String FilenameToCloudKey(const String& path) {
    std::lock_guard<std::mutex> guard(Conversions().lock);
    // Null means that no table was ever set. A table that was set but holds no pairs is left as it
    // is, and then nothing is converted.
    if (!Conversions().table) SetConversionsLocked(String());
    std::string key = Host().GetStorageLocation(path.c());
    // Done before the comparison, so the prefixes in the table must be written with '/' to match.
    std::replace(key.begin(), key.end(), '\\', '/');
    // There is no break after a match: each pair works on the result of the pairs before it, so
    // their order counts. With "a/->b/;b/->c/" the key "a/x" becomes "b/x" and then "c/x".
    for (const auto& pair : *Conversions().table) {
        std::string from = Text(pair.first);
        // Case matters only when both the path and the pair ask for it; otherwise the prefix
        // matches in any case.
        bool exact = path.mCaseSensitive && pair.first.mCaseSensitive;
        if (exact ? Utils::StartsWith(key, from) : Utils::StartsWithIgnoringCase(key, from))
            key = Text(pair.second) + key.substr(from.size(), 2048);
    }
    String result = Make(key);
    result.RemoveRedundantFilenameCharacters();
    return result;
}

std::vector<std::pair<String, String>> GetCloudConversions() {
    std::lock_guard<std::mutex> guard(Conversions().lock);
    if (!Conversions().table) SetConversionsLocked(String());
    std::vector<std::pair<String, String>> copy;
    // Fresh strings are built from the text, so the caller's list does not depend on the table
    // once the lock is released.
    for (const auto& pair : *Conversions().table) copy.emplace_back(Make(Text(pair.first)), Make(Text(pair.second)));
    return copy;
}

// ---------------------------------------------------------------------------
// Single operations
// ---------------------------------------------------------------------------

bool DoesFileExist(const String& path) { return Host().DoesFileExist(path.c()); }

bool DoesFileExist(const String& name, const String& ext) {
    if (!Host().DoesFileExist(name.c())) return false;
    return Host().DoesFileExist((Text(name) + "." + Text(ext)).c_str());
}

bool IsDirectory(const String& path) { return Host().IsDirectory(path.c()); }

int MakeDirectory(const String& path) { return Host().MakeDirectory(path.c()) ? 1 : 0; }

void RemoveFile(const String& path) {
    Host().DeleteFile(path.c());
    // The result of the local delete is not consulted, so the cloud copy goes even when the local
    // file was already missing.
    if (IsAutoCloudLocation(path.c())) Host().DeleteCloud(FilenameToCloudKey(path).c());
}

void RemoveFileFromCloud(const String& path) { Host().DeleteCloud(FilenameToCloudKey(path).c()); }

bool CopyFile(const String& from, const String& to) {
    if (!Host().DoesFileExist(from.c())) return false;
    IOBuffer buffer;
    buffer.SetFileSource(from.c());
    // An unreadable source is never written over the target as an empty file.
    if (buffer.mError) return false;
    return buffer.CommitFile(to.c());
}

bool RenameFile(const String& from, const String& to) {
    if (IsAutoCloudLocation(from.c())) {
        // The source goes only once its copy is written and flushed.
        if (!CopyFile(from, to)) return false;
        // RemoveFile also deletes the cloud copy under the old key, which a platform rename would
        // leave behind.
        RemoveFile(from);
        return true;
    }
    return Host().RenameFile(from.c(), to.c());
}

int Execute(const String& text) { return Host().Execute(text.c()); }

int OpenURL(const String& url) { return Host().Execute(url.c()); }

String GetTruePath(const String& path) {
    std::string real = Host().FixPath(path.c());
    if (real.size() > 2047) real.resize(2047);
    return Make(real);
}

// ---------------------------------------------------------------------------
// Listings
// ---------------------------------------------------------------------------

void AppendNames(Array<String>& out, const std::vector<std::string>& names) {
    if (names.empty()) return;
    // New names go behind what the list already holds: with 3 entries and 2 names the wanted size
    // is 5, and indices 3 and 4 are filled.
    const int base = out.mSize;
    out.GuaranteeSize(base + static_cast<int>(names.size()), false);
    // The size shows whether the growth worked; if it did not, the names are added one at a time.
    if (out.mSize != base + static_cast<int>(names.size())) {
        for (const std::string& name : names) out.Add(Make(name));
        return;
    }
    for (size_t i = 0; i < names.size(); ++i) out[base + static_cast<int>(i)] = Make(names[i]);
}

void EnumDirectory_Legacy(const String& folder, Array<String>& out, bool withFolders) {
    AppendNames(out, PlatformListing(folder, withFolders));
}

void EnumDirectoryFilesAndFolders(const String& folder, Array<String>& out) {
    for (const std::string& name : PlatformListing(folder, true)) {
        if (IsFolderMark(name))
            out.Add(Make(name.substr(2) + "/"));
        else
            out.Add(Make(name));
    }
}

void EnumDirectory(const String& folder, Array<String>& out, bool recurse) {
    Array<String> entries;
    // Gathered in a list of their own, because out may already hold other names and grows during
    // the recursion.
    EnumDirectoryFilesAndFolders(folder, entries);
    std::string base = Text(folder);
    for (int i = 0; i < entries.mSize; ++i) {
        std::string name = Text(entries[i]);
        if (FilesEndsWithSeparator(name)) {
            // The name keeps its trailing '/', so the next level gets a folder that ends with a
            // separator as it needs: "data/" and "sub/" give "data/sub/", then "data/sub/a.txt".
            if (recurse) EnumDirectory(Make(base + name), out, true);
        } else {
            out.Add(Make(base + name));
        }
    }
}

void EnumDirectoryFiles(const String& folder, Array<String>& out) {
    std::vector<std::string> files;
    for (std::string& name : PlatformListing(folder, false))
        if (!IsFolderMark(name)) files.push_back(std::move(name));
    AppendNames(out, files);
}

void EnumDirectoryFolders(const String& folder, Array<String>& out) {
    std::vector<std::string> folders;
    for (const std::string& name : PlatformListing(folder, true))
        if (IsFolderMark(name)) folders.push_back(name.substr(2));
    AppendNames(out, folders);
}

void EnumFiles(const String& folder, Array<String>& out) {
    // A backslash is put between the parts here, so folder comes without a trailing separator,
    // unlike in EnumDirectory.
    std::string base = Text(folder);
    for (const std::string& name : PlatformListing(folder, true)) {
        if (!name.empty() && name[0] == ':') {
            std::string sub = name.size() > 2 ? name.substr(2, 2048) : std::string();
            EnumFiles(Make(base + "\\" + sub), out);
        } else {
            out.Add(Make(base + "\\" + name));
        }
    }
}

// ---------------------------------------------------------------------------
// Trees
// ---------------------------------------------------------------------------

void DeleteCacheFiles(const String& folder) {
    Array<String> files;
    EnumDirectory(folder, files, false);
    // The search covers the whole path and minds case, so a folder whose own name contains the
    // word makes all its files match.
    for (int i = 0; i < files.mSize; ++i)
        if (std::strstr(files[i].c(), "._cache")) RemoveFile(files[i]);
}

void ClearTemp(const String& sub) { DeleteDirectory(Make("temp://" + Text(sub))); }

int DeleteDirectory(const String& folder) {
    if (IsAutoCloudLocation(folder.c())) {
        // Must come before the platform's delete: the local listing is what tells which cloud
        // copies exist, and it is gone once the tree is removed.
        DeleteDirectoryContents(folder);
        Host().DeleteCloud(FilenameToCloudKey(folder).c());
    }
    return Host().DeleteDirectory(folder.c());
}

void DeleteDirectoryContents(const String& folder) {
    Array<String> entries;
    EnumDirectoryFilesAndFolders(folder, entries);
    std::string base = Text(folder);
    for (int i = 0; i < entries.mSize; ++i) {
        std::string name = Text(entries[i]);
        // A folder's name keeps its '/', so deeper paths contain a slash followed by a backslash.
        // FilenameToCloudKey collapses such pairs, so they do not alter the key.
        String path = Make(base + "\\" + name);
        if (FilesEndsWithSeparator(name)) {
            // The contents go before the folder. On an auto-cloud path DeleteDirectory lists the
            // sub-folder once more and then also deletes the folder's own key.
            DeleteDirectoryContents(path);
            DeleteDirectory(path);
        } else {
            RemoveFile(path);
        }
    }
}

bool CopyDirectory(const String& from, const String& to, float* progress,
                   const std::function<void(float)>& onProgress) {
    auto report = [&](float value) {
        if (progress) *progress = value;
        if (onProgress) onProgress(value);
    };
    Array<String> files;
    EnumDirectory(from, files, true);
    std::string target = Text(to);
    if (!FilesEndsWithSeparator(target)) target += "/";
    report(0.0f);
    // Every listed path begins with from exactly as given, so cutting that many characters leaves
    // the relative path: from "a/" to "b", "a/sub/x.txt" becomes "sub/x.txt" and then
    // "b/sub/x.txt".
    size_t skip = std::strlen(from.c());
    int n = files.mSize;
    bool written = true;
    for (int i = 0; i < n; ++i) {
        std::string file = Text(files[i]);
        std::string relative = file.size() > skip ? file.substr(skip, 9999) : std::string();
        // MakeDirectory creates folders only up to the last '/', so it can be handed the full file
        // path.
        std::string destination = target + relative;
        // A file that cannot be read or written makes the whole copy fail;
        // the others are still copied.
        if (!Host().MakeDirectory(destination.c_str()) || !CopyFile(files[i], Make(destination))) written = false;
        // Four files report 0, 0.25, 0.5 and 0.75 here. With no files the division is never
        // reached, and the copy reports 0 and 1 and succeeds.
        report(static_cast<float>(i) / static_cast<float>(n));
    }
    report(1.0f);
    return written;
}

// ---------------------------------------------------------------------------
// Path text
// ---------------------------------------------------------------------------

String GetFilenameFromPath(const String& path) {
    std::string s = Text(path);
    // A path without a separator is returned whole, while "data/" gives an empty name.
    int at = LastSeparator(s);
    return Make(at < 0 ? s : s.substr(at + 1));
}

String GetPathFromPath(const String& path) {
    std::string s = Text(path);
    // The separator stays with the folder part, so this result followed by GetFilenameFromPath's
    // gives the path again.
    int at = LastSeparator(s);
    return Make(at < 0 ? std::string() : s.substr(0, at + 1));
}

String InsertFilePrefix(const String& path, const String& prefix) {
    std::string s = Text(path);
    int at = LastSeparator(s);
    // Without a separator the index is -1 + 1 = 0, so the prefix goes to the front; "data/a.txt"
    // with "x_" becomes "data/x_a.txt".
    s.insert(static_cast<size_t>(at + 1), Text(prefix));
    return Make(s);
}

String GetLastFolderFromPath(const String& path) {
    std::string s = Text(path);
    // Drops the last name and the separators before it, then takes the last name of the rest:
    // "a/b/c.txt" is cut to "a/b" and answers "b". "a/b/" loses only its separator and answers "b"
    // too.
    bool passedSeparator = false;
    while (s.size() > 1) {
        char c = s.back();
        if (passedSeparator && !FilesIsSeparator(c)) break;
        if (FilesIsSeparator(c)) passedSeparator = true;
        s.pop_back();
    }
    return GetFilenameFromPath(Make(s));
}

String GetUpPathFromPath(const String& path) {
    std::string s = Text(path);
    int start = static_cast<int>(s.size()) - 1;
    // One trailing separator is passed over, so "a/b/" and "a/b" both answer "a"; the result
    // carries no separator at its end.
    if (start >= 0 && FilesIsSeparator(s[start])) --start;
    for (int i = start; i >= 1; --i)
        if (FilesIsSeparator(s[i])) return Make(s.substr(0, i));
    return Make(std::string());
}

String URLToFN(const String& url) {
    std::string s = Text(url);
    RemoveFirstIgnoringCase(s, "http://");
    RemoveFirstIgnoringCase(s, "https://");
    // Has to precede the character loop, which would turn the slashes into underscores so that
    // this prefix no longer matched.
    ReplaceAll(s, "pz://", "plazaro_");
    // For example "a.b/c?d=1" becomes "a_b_c_d_1". The test against 0 is there because strchr also
    // finds the terminating zero.
    for (char& c : s)
        if (std::strchr("./\\?&=\"+% ", c) && c != 0) c = '_';
    return Make(s);
}

String URLtoWebCache(const String& url, const String& ext) {
    std::string s = "cache://" + Text(URLToFN(url));
    std::string e = Text(ext);
    if (!e.empty()) s += "." + e;
    return Make(s);
}
