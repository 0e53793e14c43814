// The check's own folder, its secrets (none) and its files in memory.

#include "game/replay/check_home.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/platform/file_lock.h"
#include "engine/platform/secret_core.h"

namespace {

// Neither prefix begins with the other, so a folder named with the second never matches the
// sweep's test for the first.
constexpr const char kHomePrefix[] = "ztp-check-";
constexpr const char kNewHomePrefix[] = "ztp-new-check-";

// Empty means no folder is held: TakeCheckHome fills it only after the rename has worked, so a
// failed attempt can be repeated, and RemoveCheckHome empties it again.
std::string gCheckHome;

// Held while the check runs: a later check's start removes the folder of a
// check that ended without removing it (killed) once its lock is free.
OS_Core::FileLock& HomeLock() {
    // Allocated once and never deleted, so it isn't destroyed among the static objects at exit and
    // code running then can still reach it.
    static OS_Core::FileLock* const lock = new OS_Core::FileLock;
    return *lock;
}

// Removes the folders of ended checks in the temporary folder: this user's,
// whose lock no running check holds.
void SweepEndedHomes(const std::string& temp) {
    DIR* dir = opendir(temp.c_str());
    if (!dir) return;
    // Collected first and removed after closedir, so the temporary folder isn't changed by this
    // loop while readdir walks it.
    std::vector<std::string> ended;
    while (dirent* entry = readdir(dir)) {
        // sizeof counts the terminating zero, hence the minus one: 10 characters are compared for
        // "ztp-check-".
        if (std::strncmp(entry->d_name, kHomePrefix, sizeof kHomePrefix - 1) != 0) continue;
        const std::string path = temp + "/" + entry->d_name;
        struct stat info {};
        // lstat doesn't follow a symbolic link, so a link bearing the prefix fails the folder test
        // and what it points to is left alone.
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) continue;
        OS_Core::FileLock lock;
        if (lock.TakeFolder(path) == OS_Core::FileLock::Result::Taken) ended.push_back(path);
    }
    closedir(dir);
    for (const std::string& path : ended) {
        std::error_code ignored;
        // The error_code form reports a failure instead of throwing it, so a folder that can't be
        // removed doesn't keep the others from being tried.
        std::filesystem::remove_all(path, ignored);
    }
}

// Looks up nothing and keeps nothing: a check has no account.
class NoSecrets : public SecretBackend {
public:
    // The backend reports itself present although its other calls all return false; Lookup also
    // leaves the output string as it was.
    bool Available() override { return true; }
    bool Lookup(const std::string&, const std::string&, std::string&) override { return false; }
    bool Store(const std::string&, const std::string&, const std::string&) override { return false; }
    bool Clear(const std::string&, const std::string&) override { return false; }
};

// Not owned: it points at the host inside a CheckFilesInMemory and is null again once that object
// ends.
CheckMemoryHost* gMemoryHost = nullptr;

}  // namespace

// Sweeps, makes, locks, renames, then sets the environment. A call while a folder is held returns
// true at once and changes nothing.
bool TakeCheckHome(std::string* why) {
    if (!gCheckHome.empty()) return true;
    const char* tmp = std::getenv("TMPDIR");
    // A relative or empty TMPDIR is passed over, as a relative one would name another folder
    // whenever the working folder changed.
    const std::string temp = tmp && *tmp == '/' ? tmp : "/tmp";
    SweepEndedHomes(temp);
    // Made and locked under a name no sweep looks at, then named as a
    // check's: a sweep never meets a check's folder before its lock.
    std::string made = temp + "/" + kNewHomePrefix + "XXXXXX";
    // mkdtemp replaces the six X in place with characters that make the name unique, and creates
    // the folder with access for its owner only.
    if (!mkdtemp(made.data())) {
        if (why) *why = "the check's own folder couldn't be made in " + temp + ": " + std::strerror(errno);
        return false;
    }
    // Where locks are refused it can't be told from a running check's: a
    // killed check's then stays.
    HomeLock().TakeFolder(made);
    // The six unique characters carry over: "/tmp/ztp-new-check-a1B2c3" becomes
    // "/tmp/ztp-check-a1B2c3".
    const std::string folder = temp + "/" + kHomePrefix + made.substr(made.size() - 6);
    if (rename(made.c_str(), folder.c_str()) != 0) {
        // The message is built before the clean-up below, whose calls could overwrite errno.
        if (why) *why = "the check's own folder couldn't be named in " + temp + ": " + std::strerror(errno);
        HomeLock().Release();
        rmdir(made.c_str());
        return false;
    }
    gCheckHome = folder;
    // Every per-user folder of the game lies under these two.
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    return true;
}

const std::string& CheckHomeFolder() { return gCheckHome; }

// The folder goes while its lock is still held, so another check's sweep doesn't take it up half
// removed. A second call finds the name empty and does nothing.
void RemoveCheckHome() {
    if (gCheckHome.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(gCheckHome, ignored);
    HomeLock().Release();
    gCheckHome.clear();
}

void UseNoSecrets() {
    // Static because its address is handed on and has to stay valid after this function returns.
    static NoSecrets none;
    Secret_Core::SetBackend(&none);
}

bool CheckMemoryHost::Kept(const char* path) {
    static const char kPrefix[] = "sandbox://replay";
    if (!path || std::strncmp(path, kPrefix, sizeof kPrefix - 1) != 0) return false;
    return std::strpbrk(path + sizeof "sandbox://" - 1, "/\\") == nullptr;
}

std::map<std::string, std::string_view> CheckMemoryHost::Files() const {
    std::map<std::string, std::string_view> out;
    // The views point into mFiles or at shared bytes, so they hold only until the file is written,
    // shared anew, renamed or deleted.
    for (const auto& [path, file] : mFiles) out[path] = file.Bytes();
    return out;
}

void CheckMemoryHost::Share(const std::string& path, std::string_view bytes) {
    File& file = mFiles[path];
    file.owned.clear();
    file.shared = bytes;
    file.isShared = true;
}

// The caller gets a new[] buffer with a zero after the last byte, which the count leaves out. A
// missing file gives null and a count of 0, an empty one a buffer holding just the zero.
char* CheckMemoryHost::ReadFile(const char* path, int* count) {
    if (count) *count = 0;
    if (!Kept(path)) return mInner.ReadFile(path, count);
    const auto it = mFiles.find(path);
    if (it == mFiles.end()) return nullptr;
    const std::string_view bytes = it->second.Bytes();
    char* out = new char[bytes.size() + 1];
    std::memcpy(out, bytes.data(), bytes.size());
    out[bytes.size()] = '\0';
    if (count) *count = static_cast<int>(bytes.size());
    return out;
}

char* CheckMemoryHost::ReadPartialFile(const char* path, int count) {
    if (!Kept(path)) return mInner.ReadPartialFile(path, count);
    const auto it = mFiles.find(path);
    if (it == mFiles.end() || count < 0) return nullptr;
    const std::string_view bytes = it->second.Bytes();
    const size_t n = std::min(static_cast<size_t>(count), bytes.size());
    // Zero-filled to count + 1 bytes whatever the file's length: with 3 bytes kept and a count of
    // 8, the 3 are followed by 6 zeros.
    char* out = new char[static_cast<size_t>(count) + 1]();
    std::memcpy(out, bytes.data(), n);
    return out;
}

bool CheckMemoryHost::WriteFile(const char* path, const char* bytes, int count) {
    if (!Kept(path)) return mInner.WriteFile(path, bytes, count);
    File& file = mFiles[path];
    // Null bytes or a count of zero or less keep an empty file. Writing over a shared file drops
    // the view and leaves the bytes it pointed at untouched.
    file.owned.assign(bytes ? bytes : "", bytes && count > 0 ? static_cast<size_t>(count) : 0);
    file.shared = std::string_view();
    file.isShared = false;
    SetLastWriteError(0);
    return true;
}

bool CheckMemoryHost::DoesFileExist(const char* path) {
    return Kept(path) ? mFiles.count(path) != 0 : mInner.DoesFileExist(path);
}

bool CheckMemoryHost::IsDirectory(const char* path) { return !Kept(path) && mInner.IsDirectory(path); }

int CheckMemoryHost::DeleteFile(const char* path) {
    if (!Kept(path)) return mInner.DeleteFile(path);
    return mFiles.erase(path) != 0 ? 0 : -1;
}

bool CheckMemoryHost::RenameFile(const char* from, const char* to) {
    if (!Kept(from) && !Kept(to)) return mInner.RenameFile(from, to);
    // A rename between memory and the wrapped host is refused; no bytes are carried across.
    if (!Kept(from) || !Kept(to)) return false;
    const auto it = mFiles.find(from);
    if (it == mFiles.end()) return false;
    // Moved out before the erase, which destroys the entry. A file already kept under the new name
    // is replaced.
    File file = std::move(it->second);
    mFiles.erase(it);
    mFiles[to] = std::move(file);
    return true;
}

CheckFilesInMemory::CheckFilesInMemory() : mPrevious(&::Host()), mHost(std::make_unique<CheckMemoryHost>(::Host())) {
    SetHost(mHost.get());
    gMemoryHost = mHost.get();
}

CheckFilesInMemory::~CheckFilesInMemory() {
    // The earlier host returns only if this one is still in force; a host installed since stays.
    // This runs before mHost is destroyed, so the host in force isn't left pointing at freed
    // memory here.
    if (&::Host() == mHost.get()) SetHost(mPrevious);
    if (gMemoryHost == mHost.get()) gMemoryHost = nullptr;
}

bool ReplayWorkingFilesInMemory() { return gMemoryHost != nullptr && &::Host() == gMemoryHost; }
