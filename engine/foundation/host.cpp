#include "engine/foundation/host.h"

#include "engine/foundation/door_pass.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace {

// Made on first use: the application object is a static that asks for the
// host while static objects are still being constructed.
HostServices& DefaultHost() {
    static HostServices host;
    return host;
}
std::atomic<HostServices*> gHost{nullptr};

std::mutex gCloudLock;
std::map<std::string, std::vector<char>>& CloudStore() {
    static std::map<std::string, std::vector<char>> store;
    return store;
}

bool IsRootLike(const std::string& p) {
    if (p.size() < 2 || p[0] == '.') return true;
    return false;
}

// A drive root such as "C:" or "C:/".
bool IsDriveRoot(const std::string& p) { return p.size() <= 3 && p.size() >= 2 && p[1] == ':'; }

std::string RealPath(const std::string& p) {
    char buffer[PATH_MAX];
    return realpath(p.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The canonical path of p with its last component left unresolved (a link
// there stays the link); empty when the parent does not resolve or the last
// component is "." or "..".
std::string CanonicalKeepingLast(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    size_t slash = p.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::string();
    std::string parent = RealPath(dir);
    if (parent.empty()) return std::string();
    return parent == "/" ? "/" + name : parent + "/" + name;
}

bool HostIsInside(const std::string& path, const std::string& folder) {
    std::string prefix = folder == "/" ? folder : folder + "/";
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

// The permissions a new file gets from open: 0666 less the process umask,
// read from /proc so that no other thread ever sees the umask changed.
mode_t NewFileMode() {
    unsigned mask = 022;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
        std::fclose(f);
    }
    return static_cast<mode_t>(0666 & ~mask);
}

thread_local int tRemoveFailures = 0;

int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
    int rc = (type == FTW_DP || type == FTW_DNR) ? rmdir(path) : unlink(path);
    if (rc != 0) ++tRemoveFailures;
    return 0;
}

}  // namespace

HostServices& Host() {
    HostServices* h = gHost.load(std::memory_order_acquire);
    return h ? *h : DefaultHost();
}

void SetHost(HostServices* services) { gHost.store(services, std::memory_order_release); }

ScopedHost::ScopedHost(HostServices* services) : mPrevious(gHost.load()) { SetHost(services); }
ScopedHost::~ScopedHost() { SetHost(mPrevious); }

namespace {

struct FileFailures {
    std::mutex lock;
    bool taken = false;
    std::string first;
};

// Made on first use and never destroyed: files are still written while the
// statics are destroyed at exit.
FileFailures& TheFileFailures() {
    static FileFailures* const failures = new FileFailures;
    return *failures;
}

}  // namespace

void TakeFileFailureLines() {
    FileFailures& failures = TheFileFailures();
    std::lock_guard<std::mutex> guard(failures.lock);
    failures.taken = true;
    failures.first.clear();
}

std::string FirstFileFailureLine() {
    FileFailures& failures = TheFileFailures();
    std::lock_guard<std::mutex> guard(failures.lock);
    return failures.first;
}

void FileFailureLine(const char* format, ...) {
    // Room for two paths of the system's longest (4,096 bytes) and the words.
    char line[8448];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    FileFailures& failures = TheFileFailures();
    {
        std::lock_guard<std::mutex> guard(failures.lock);
        if (failures.taken) {
            if (failures.first.empty()) failures.first = line;
            return;
        }
    }
    std::printf("%s\n", line);
    std::fflush(stdout);
}

namespace {
thread_local int tLastWriteError = 0;
}  // namespace

int LastWriteError() { return tLastWriteError; }

void SetLastWriteError(int error) { tLastWriteError = error; }

std::string OwnWriteTemporaryTarget(const std::string& real) {
    const size_t slash = real.rfind('/');
    const size_t mark = real.rfind(".~");
    if (mark == std::string::npos || (slash != std::string::npos && mark <= slash + 1)) return std::string();
    const std::string own = ".~" + std::to_string(getpid()) + ".";
    if (real.compare(mark, own.size(), own) != 0 || mark + own.size() == real.size()) return std::string();
    for (size_t i = mark + own.size(); i < real.size(); ++i)
        if (real[i] < '0' || real[i] > '9') return std::string();
    return real.substr(0, mark);
}

int WriteAllBytes(int fd, const void* bytes, size_t count) {
    const char* data = static_cast<const char*>(bytes);
    for (size_t done = 0; done < count;) {
        const ssize_t wrote = write(fd, data + done, count - done);
        if (wrote > 0)
            done += static_cast<size_t>(wrote);
        else if (wrote == 0)
            return EIO;
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

TemporaryHold HoldWriteTemporary(int fd, const std::string& path) {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;
    range.l_pid = 0;  // open file description locks want 0 here
    while (fcntl(fd, F_OFD_SETLKW, &range) != 0)
        if (errno != EINTR) return TemporaryHold::kUnheld;
    struct stat held {};
    struct stat named {};
    if (fstat(fd, &held) != 0 || lstat(path.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino)
        return TemporaryHold::kGone;
    return TemporaryHold::kHeld;
}

const char* _TT(const char* text) { return Host().Translate(text); }

namespace {

thread_local int tDoorDepth = 0;
std::atomic<int> gRefusedChanges{0};

struct RefusalsTold {
    std::mutex lock;
    std::vector<std::string> paths;
};
RefusalsTold& Refusals() {
    static RefusalsTold* told = new RefusalsTold;
    return *told;
}

}  // namespace

DoorPass::DoorPass() { ++tDoorDepth; }
DoorPass::~DoorPass() { --tDoorDepth; }

bool InFolders(const std::vector<std::string>& folders, const std::string& real) {
    for (const std::string& folder : folders)
        if (!folder.empty() && real.size() > folder.size() && real.compare(0, folder.size(), folder) == 0) return true;
    return false;
}

namespace {

bool Refuse(const std::string& real, const char* what) {
    gRefusedChanges.fetch_add(1);
    SetLastWriteError(EPERM);
    bool first = false;
    {
        RefusalsTold& told = Refusals();
        std::lock_guard<std::mutex> guard(told.lock);
        if (told.paths.size() < 256 && std::find(told.paths.begin(), told.paths.end(), real) == told.paths.end()) {
            told.paths.push_back(real);
            first = true;
        }
    }
    if (first)
        Host().ConsoleLine((std::string("!Files: refused: ") + (what ? what : "a change") + " of " + real +
                            " outside the rule of the player's files")
                               .c_str());
    errno = EPERM;
    return false;
}

}  // namespace

bool MayChangeAt(const std::vector<std::string>& folders, const std::string& real, const char* what) {
    if (tDoorDepth > 0 || !InFolders(folders, real)) return true;
    return Refuse(real, what);
}

bool MayRemoveFolderAt(const std::vector<std::string>& folders, const std::string& real) {
    std::string bare = real;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    if (tDoorDepth > 0) return true;
    if (InFolders(folders, bare)) return Refuse(bare, "a removal of a folder");
    // A player's folder itself, or a folder holding one.
    for (const std::string& folder : folders)
        if (folder.compare(0, bare.size() + 1, bare + "/") == 0) return Refuse(bare, "a removal of a folder");
    return true;
}

bool MayChange(const std::string& real, const char* what) { return MayChangeAt(Host().PlayersFolders(), real, what); }

int RefusedChanges() { return gRefusedChanges.load(); }

unsigned WriteSerialStart() {
    static const unsigned start = [] {
        std::random_device device;
        return static_cast<unsigned>(device()) % 1000000000u;
    }();
    return start;
}

int HostServices::Tick() {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<int>(static_cast<uint32_t>(ms));
}

std::string HostServices::FixPath(const char* path) {
    if (!path) return std::string();
    const char* sep = std::strstr(path, "://");
    if (!sep) return path;
    std::string scheme(path, sep - path);
    std::string rest = sep + 3;
    for (char& c : rest)
        if (c == '\\') c = '/';
    return mRoot + "/" + scheme + "/" + rest;
}

char* HostServices::ReadFile(const char* path, int* count) {
    if (count) *count = 0;
    std::string real = FixPath(path);
    FILE* f = std::fopen(real.c_str(), "rb");
    if (!f) return nullptr;
    // The count is an int: a file larger than that is refused, not cut short.
    constexpr size_t kLargest = 0x7FFFFFF0u;
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && st.st_size > static_cast<off_t>(kLargest)) {
        std::fclose(f);
        return nullptr;
    }
    std::vector<char> data;
    char chunk[65536];
    size_t n;
    bool tooLarge = false;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (data.size() + n > kLargest) {
            tooLarge = true;
            break;
        }
        data.insert(data.end(), chunk, chunk + n);
    }
    bool failed = tooLarge || std::ferror(f) != 0;
    std::fclose(f);
    // A folder, a file that cannot be read to its end, or one that grew past
    // the largest count, is unreadable.
    if (failed) return nullptr;
    char* out = new char[data.size() + 1];
    if (!data.empty()) std::memcpy(out, data.data(), data.size());
    out[data.size()] = 0;
    if (count) *count = static_cast<int>(data.size());
    return out;
}

char* HostServices::ReadPartialFile(const char* path, int count) {
    std::string real = FixPath(path);
    FILE* f = std::fopen(real.c_str(), "rb");
    if (!f) {
        FileFailureLine("unable to read file %s", real.c_str());
        return nullptr;
    }
    if (count < 0) count = 0;
    char* out = new char[count + 1]();
    size_t got = std::fread(out, 1, count, f);
    (void)got;
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        FileFailureLine("unable to read file %s", real.c_str());
        delete[] out;
        return nullptr;
    }
    return out;
}

std::string WriteTargetOf(const std::string& real) {
    std::string path = real;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) return path;
        std::string next(target, static_cast<size_t>(n));
        if (next[0] != '/') {
            const size_t slash = path.rfind('/');
            next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
        }
        path = next;
    }
    // A loop of links: the write fails on it as on any unusable name.
    return real;
}

int LinkedFileMode(const std::string& real) {
    struct stat st;
    if (lstat(real.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
    if (stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

bool HostServices::WriteFile(const char* path, const char* bytes, int count) {
    const int linkedMode = LinkedFileMode(FixPath(path));
    std::string real = WriteTargetOf(FixPath(path));
    if (!MayChangeAt(PlayersFolders(), FixPath(path), "a write") || !MayChangeAt(PlayersFolders(), real, "a write"))
        return false;
    // Only the folders above the file: a bare name has none to make.
    if (real.find('/') != std::string::npos) MakeDirectory(path);
    // Write a temporary file of its own beside the target, then rename it
    // over the target: an interrupted write never leaves a half-written file
    // where a good one was, and two writers of one file never share one. The
    // name, "<target>.~<pid>.<serial>", is the one the start-up sweep knows.
    // From a start of this run's own: a process of the same id before it
    // (the same PID in a container at every start) may have left its
    // temporary files under the first numbers.
    static std::atomic<unsigned> serial{WriteSerialStart()};
    // The door's own temporary file is made in place, new.
    const std::string target = OwnWriteTemporaryTarget(real);
    const std::string& shown = target.empty() ? real : target;
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        tmp =
            !target.empty() ? real : real + ".~" + std::to_string(getpid()) + "." + std::to_string(serial.fetch_add(1));
        fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && (errno != EEXIST || !target.empty())) break;
        if (fd >= 0 && HoldWriteTemporary(fd, tmp) == TemporaryHold::kGone) {
            close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        SetLastWriteError(errno);
        FileFailureLine("unable to open file %s", shown.c_str());
        return false;
    }
    // Held until the rename: the lock goes with the last descriptor.
    const int hold = dup(fd);
    // Made private while written; a file system without modes keeps its own.
    fchmod(fd, linkedMode >= 0 ? static_cast<mode_t>(linkedMode) : NewFileMode());
    int error = WriteAllBytes(fd, bytes, count > 0 ? static_cast<size_t>(count) : 0);
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && tmp != real && std::rename(tmp.c_str(), real.c_str()) != 0) error = errno;
    SetLastWriteError(error);
    if (error != 0) {
        FileFailureLine("unable to create file %s with error %d", shown.c_str(), error);
        unlink(tmp.c_str());
    }
    if (hold >= 0) close(hold);
    return error == 0;
}

bool HostServices::DoesFileExist(const char* path) {
    struct stat st;
    return stat(FixPath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool HostServices::IsDirectory(const char* path) {
    struct stat st;
    return stat(FixPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir that also fails when a file stands at the name.
static bool MakeOneFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) == 0) return true;
    struct stat st;
    return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HostServices::MakeDirectory(const char* path) {
    std::string real = FixPath(path);
    {
        // Only folders that are missing are made: those in the player's
        // folders need the door.
        const size_t last = real.rfind('/');
        std::string deepest = last == std::string::npos ? real : real.substr(0, last);
        struct stat st;
        if (!deepest.empty() && stat(deepest.c_str(), &st) != 0 &&
            !MayChangeAt(PlayersFolders(), deepest, "a new folder"))
            return false;
    }
    size_t slash = real.rfind('/');
    if (slash == std::string::npos) {
        if (!MakeOneFolder(real)) {
            FileFailureLine("failed to make dir %s", real.c_str());
            return false;
        }
        return true;
    }
    bool ok = true;
    for (size_t i = 1; i <= slash; ++i) {
        if (real[i] != '/' && i != slash) continue;
        std::string part = real.substr(0, i == slash ? slash : i);
        if (part.empty()) continue;
        if (!MakeOneFolder(part)) {
            FileFailureLine("failed to make dir %s", part.c_str());
            ok = false;
        }
    }
    return ok;
}

int HostServices::DeleteFile(const char* path) {
    if (!MayChangeAt(PlayersFolders(), FixPath(path), "a removal")) return -1;
    return std::remove(FixPath(path).c_str());
}

bool HostServices::RenameFile(const char* from, const char* to) {
    if (!MayChangeAt(PlayersFolders(), FixPath(from), "a rename") ||
        !MayChangeAt(PlayersFolders(), FixPath(to), "a rename"))
        return false;
    return std::rename(FixPath(from).c_str(), FixPath(to).c_str()) == 0;
}

int HostServices::DeleteDirectory(const char* path) {
    std::string real = FixPath(path);
    if (!MayRemoveFolderAt(PlayersFolders(), real)) return -1;
    if (IsRootLike(real) || IsDriveRoot(real) || real == "HOME" || real == "HOME/") return -1;
    // Only below the program's own root, never "/" or the home folder (nor
    // a folder holding it), and never through a link.
    std::string target = CanonicalKeepingLast(real);
    std::string root = RealPath(mRoot);
    if (target.empty() || root.empty() || target == "/" || !HostIsInside(target, root)) return -1;
    const char* home = std::getenv("HOME");
    std::string realHome = home ? RealPath(home) : std::string();
    if (!realHome.empty() && (target == realHome || HostIsInside(realHome, target))) return -1;
    struct stat st;
    if (lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : -1;
    if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) return -1;
    tRemoveFailures = 0;
    if (nftw(target.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT) != 0) return -1;
    return tRemoveFailures == 0 ? 0 : -1;
}

void HostServices::EnumDirectory(const char* path, std::vector<std::string>& names, bool withFolders) {
    std::string real = FixPath(path);
    if (IsRootLike(real) || real == "/") return;
    DIR* d = opendir(real.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        // A link is never listed as a folder, so no walk follows one.
        struct stat st;
        bool isDir = lstat((real + "/" + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (isDir) {
            if (withFolders && e->d_name[0] != '.') names.push_back(std::string("::") + e->d_name);
        } else {
            names.push_back(e->d_name);
        }
    }
    closedir(d);
}

int HostServices::Execute(const char* text) { return 0; }

bool HostServices::HasCloud() { return true; }

bool HostServices::GetCloud(const char* key, std::vector<char>& bytes) {
    std::lock_guard<std::mutex> lock(gCloudLock);
    bytes.clear();
    auto it = CloudStore().find(key ? key : "");
    if (it == CloudStore().end() || it->second.empty()) return false;
    bytes = it->second;
    return true;
}

bool HostServices::PutCloud(const char* key, const void* bytes, int count) {
    std::lock_guard<std::mutex> lock(gCloudLock);
    const char* b = static_cast<const char*>(bytes);
    CloudStore()[key ? key : ""] = std::vector<char>(b, b + (count > 0 ? count : 0));
    return true;
}

void HostServices::DeleteCloud(const char* key) {
    std::lock_guard<std::mutex> lock(gCloudLock);
    if (key && !std::strcmp(key, "*.*"))
        CloudStore().clear();
    else
        CloudStore().erase(key ? key : "");
}

void HostServices::EnumCloud(std::vector<std::string>& keys) {
    std::lock_guard<std::mutex> lock(gCloudLock);
    for (auto& kv : CloudStore()) keys.push_back(kv.first);
}

bool HostServices::Download(const char* url, char** bytes, int* count, float* progress) { return false; }

bool HostServices::Upload(const char* url, char** body, int* bodyCount, float* progress, char** reply,
                          int* replyCount) {
    if (reply) *reply = nullptr;
    if (replyCount) *replyCount = 0;
    return false;
}

void HostServices::StartThread(std::function<void()> fn) { std::thread(std::move(fn)).detach(); }

void HostServices::ConsoleLine(const char* text) {
    std::fputs(text ? text : "", stdout);
    std::fputc('\n', stdout);
}
