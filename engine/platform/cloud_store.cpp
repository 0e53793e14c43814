/*
 * Keeps a key-value store as plain files in one folder below the desktop folder, one file per key.
 * Reads, writes and deletes turn the key into a flat file name, with separators written as tildes,
 * and then touch that file; listing walks the folder and turns names back into keys. Nothing is
 * held in memory but the answer to whether the store is empty, which stays as first found until
 * ResetCloudEmpty is called.
 */
#include "engine/platform/cloud_store.h"

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "engine/platform/os_core_files.h"

namespace {

// Room for the ".~pid.serial" of the temporary file a write puts beside it.
constexpr size_t kLongestName = 200;

// 0: not asked yet, 1: empty, 2: held files.
std::atomic<int> aCloudEmpty{0};

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The folder, created owner-only (or narrowed to that when it exists).
std::string MakeStoreFolder() {
    std::string folder = OS_Core::CloudStoreFolder();
    OS_Core::MakeDirectory(folder.c_str());
    // The trailing slash is dropped only for chmod; the returned folder keeps it, because callers
    // append the file name directly.
    std::string bare = folder;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    chmod(bare.c_str(), 0700);
    return folder;
}

// A temporary file of a write in progress: "<name>.~<digits>.<digits>".
bool IsTemporaryName(const std::string& name) {
    // "save.~12.3" matches: ".~" is at 4 and only digits and dots follow. "save.~" and "save.~b"
    // do not match and count as stored files.
    size_t at = name.rfind(".~");
    if (at == std::string::npos || at + 2 >= name.size()) return false;
    return name.find_first_not_of("0123456789.", at + 2) == std::string::npos;
}

std::vector<std::string> StoredFiles() {
    std::vector<std::string> names;
    Array<char*> found;
    OS_Core::EnumDirectory(OS_Core::CloudStoreFolder().c_str(), found, false);
    for (int i = 0; i < found.mSize; ++i) {
        std::string name = found.mData[i] ? found.mData[i] : "";
        // The name was copied above, so the listing's string can be freed here, even for entries
        // that are then filtered out.
        delete[] found.mData[i];
        // A backslash never comes from a key: such a file is not the store's.
        if (!name.empty() && !IsTemporaryName(name) && name.find('\\') == std::string::npos) names.push_back(name);
    }
    return names;
}

}  // namespace

namespace OS_Core {

std::string CloudStoreFolder() {
    char desktop[Common::kPathSize] = {};
    GetDesktopFolder(desktop);
    std::string folder = desktop;
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + "FakeCloud/";
}

// A run of one separator gives one tilde, and each change of separator adds another: "a//b"
// becomes "a~b", "a/\b" becomes "a~~b". On false, name still holds the converted text, which
// DeleteCloud relies on.
bool CloudKeyToFileName(const char* key, std::string& name) {
    name.clear();
    char previous = 0;
    for (const char* p = key ? key : ""; *p; ++p) {
        if (IsSeparator(*p)) {
            if (*p != previous) name += '~';
        } else {
            name += *p;
        }
        previous = *p;
    }
    return !name.empty() && name != "." && name != ".." && name.size() <= kLongestName;
}

std::string CloudFileNameToKey(const char* name) {
    std::string key;
    char last = 0;
    for (const char* p = name ? name : ""; *p; ++p) {
        if (*p != '~') {
            key += *p;
            last = 0;
            continue;
        }
        // Keys keep the "//" of a scheme ("cloud://a" is cloud:~a); a run of
        // tildes came from separators that changed at each step.
        if (last == 0 && p > name && p[-1] == ':') {
            key += "//";
            last = '/';
        } else {
            // The first tilde of a run gives '/', the next '\', and so on, so "a~~b" becomes
            // "a/\b". A lone backslash therefore comes back as a slash.
            last = last == '/' ? '\\' : '/';
            key += last;
        }
    }
    return key;
}

bool PutCloud(const char* key, const void* data, int length, bool) {
    std::string name;
    if (!CloudKeyToFileName(key, name)) return false;
    std::string path = MakeStoreFolder() + name;
    if (!WriteFile(path.c_str(), data, length)) return false;
    chmod(path.c_str(), 0600);
    return true;
}

// On success the caller owns the buffer and frees it with delete[]. On failure the outputs are
// null and 0; an empty file counts as a failure.
bool GetCloud(const char* key, char** data, int* length) {
    if (data) *data = nullptr;
    if (length) *length = 0;
    std::string name;
    if (!CloudKeyToFileName(key, name)) return false;
    std::string path = MakeStoreFolder() + name;
    int size = 0;
    char* bytes = ReadFile(path.c_str(), &size);
    if (!bytes || size < 1) {
        delete[] bytes;
        return false;
    }
    if (data)
        *data = bytes;
    else
        delete[] bytes;
    if (length) *length = size;
    return true;
}

void DeleteCloud(const char* key) {
    std::string folder = CloudStoreFolder();
    const char* k = key ? key : "";
    if (std::strcmp(k, "*.*") == 0) {
        DeleteDirectory(folder.c_str());
        return;
    }
    std::string name;
    // The result is ignored because false also covers dot names and overlong ones; only an empty
    // name may remove the whole folder.
    CloudKeyToFileName(k, name);
    // An empty key names the folder itself.
    if (name.empty()) {
        DeleteDirectory(folder.c_str());
        return;
    }
    // PutCloud refuses these names, so no stored file can match them.
    if (name == "." || name == ".." || name.size() > kLongestName) return;
    DeleteFile((folder + name).c_str());
}

void EnumCloud(Array<char*>& keys) {
    std::vector<std::string> names = StoredFiles();
    for (size_t i = 0; i < names.size(); ++i) {
        std::string key = CloudFileNameToKey(names[i].c_str());
        keys[static_cast<int>(i)] = QuickString(key.c_str());
    }
}

bool IsCloudEmpty() {
    int known = aCloudEmpty.load();
    if (known == 0) {
        known = StoredFiles().empty() ? 1 : 2;
        aCloudEmpty.store(known);
    }
    return known == 1;
}

void ResetCloudEmpty() { aCloudEmpty.store(0); }

bool HasCloud() { return true; }

bool GetCloudStatus() { return true; }

// Returns the key unchanged and ignores the second argument; the conversion for the disk happens
// in CloudKeyToFileName.
String CloudKeyEncode(const char* key, char) { return String(key ? key : ""); }

String CloudKeyUnencode(const char* key, char) { return String(key ? key : ""); }

}  // namespace OS_Core
