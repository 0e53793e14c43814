#include "engine/foundation/host.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace {

HostServices gDefaultHost;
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

}  // namespace

HostServices& Host() {
    HostServices* h = gHost.load(std::memory_order_acquire);
    return h ? *h : gDefaultHost;
}

void SetHost(HostServices* services) { gHost.store(services, std::memory_order_release); }

ScopedHost::ScopedHost(HostServices* services) : mPrevious(gHost.load()) { SetHost(services); }
ScopedHost::~ScopedHost() { SetHost(mPrevious); }

const char* _TT(const char* text) { return Host().Translate(text); }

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
    return mRoot + "/" + scheme + "/" + (sep + 3);
}

char* HostServices::ReadFile(const char* path, int* count) {
    if (count) *count = 0;
    std::string real = FixPath(path);
    FILE* f = std::fopen(real.c_str(), "rb");
    if (!f) return nullptr;
    std::vector<char> data;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        data.insert(data.end(), chunk, chunk + n);
        if (data.size() > 0x7FFFFFF0u) break;
    }
    std::fclose(f);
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
        std::printf("unable to read file %s\n", real.c_str());
        return nullptr;
    }
    if (count < 0) count = 0;
    char* out = new char[count + 1]();
    size_t got = std::fread(out, 1, count, f);
    (void)got;
    std::fclose(f);
    return out;
}

bool HostServices::WriteFile(const char* path, const char* bytes, int count) {
    MakeDirectory(path);
    std::string real = FixPath(path);
    // Write beside the target, then rename over it, so an interrupted write
    // never leaves a half-written file where a good one was.
    std::string tmp = real + ".tmp~";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        std::printf("unable to open file %s\n", real.c_str());
        return false;
    }
    bool ok = count <= 0 || std::fwrite(bytes, 1, static_cast<size_t>(count), f) == static_cast<size_t>(count);
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    std::fclose(f);
    if (!ok || std::rename(tmp.c_str(), real.c_str()) != 0) {
        std::printf("unable to create file %s with error %d\n", real.c_str(), errno);
        std::remove(tmp.c_str());
        return true;
    }
    return true;
}

bool HostServices::DoesFileExist(const char* path) {
    struct stat st;
    return stat(FixPath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool HostServices::IsDirectory(const char* path) {
    struct stat st;
    return stat(FixPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void HostServices::MakeDirectory(const char* path) {
    std::string real = FixPath(path);
    size_t slash = real.rfind('/');
    if (slash == std::string::npos) {
        if (mkdir(real.c_str(), 0755) != 0 && errno != EEXIST) std::printf("failed to make dir %s\n", real.c_str());
        return;
    }
    for (size_t i = 1; i <= slash; ++i) {
        if (real[i] != '/' && i != slash) continue;
        std::string part = real.substr(0, i == slash ? slash : i);
        if (part.empty()) continue;
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) std::printf("failed to make dir %s\n", part.c_str());
    }
}

int HostServices::DeleteFile(const char* path) { return std::remove(FixPath(path).c_str()); }

bool HostServices::RenameFile(const char* from, const char* to) {
    return std::rename(FixPath(from).c_str(), FixPath(to).c_str()) == 0;
}

static void RemoveTree(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        std::string child = dir + "/" + e->d_name;
        struct stat st;
        if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            RemoveTree(child);
        else
            unlink(child.c_str());
    }
    closedir(d);
    rmdir(dir.c_str());
}

void HostServices::DeleteDirectory(const char* path) {
    std::string real = FixPath(path);
    if (IsRootLike(real) || real == "/" || real == "HOME" || real == "HOME/") return;
    RemoveTree(real);
}

void HostServices::EnumDirectory(const char* path, std::vector<std::string>& names, bool withFolders) {
    std::string real = FixPath(path);
    if (IsRootLike(real) || real == "/") return;
    DIR* d = opendir(real.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        struct stat st;
        bool isDir = stat((real + "/" + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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

bool HostServices::Upload(const char* url, char** body, int* bodyCount, float* progress, char** reply, int* replyCount) {
    if (reply) *reply = nullptr;
    if (replyCount) *replyCount = 0;
    return false;
}

void HostServices::StartThread(std::function<void()> fn) { std::thread(std::move(fn)).detach(); }

void HostServices::ConsoleLine(const char* text) {
    std::fputs(text ? text : "", stdout);
    std::fputc('\n', stdout);
}
