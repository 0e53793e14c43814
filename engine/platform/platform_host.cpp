/*
 * Gives the foundation its platform services by forwarding calls to OS_Core, Network_Core and the
 * path helpers. Its own work is mostly a change of ownership: C strings and arrays from below
 * become std::string and vectors and are freed here, and malloc'd transfer blocks become new[]
 * arrays. InstallPlatformHost registers the single static host; console lines go to the writer set
 * with SetConsoleLineWriter, or to stdout when there is none.
 */
#include "engine/platform/platform_host.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/platform/cloud_store.h"
#include "engine/platform/network_core.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "engine/platform/os_core_misc.h"
#include "engine/platform/os_core_threads.h"

namespace {

// Atomic, so the writer can be changed while another thread writes a line.
std::atomic<ConsoleLineWriter> gLineWriter{nullptr};

bool IsRealFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The transfers hand out malloc'd blocks; the foundation owns new[] storage.
char* ToNewArray(char* block, int count) {
    if (!block) return nullptr;
    // One byte more than count is copied, so a block must hold it: a reply of 5 bytes takes 6.
    char* out = new char[count + 1];
    std::memcpy(out, block, static_cast<size_t>(count) + 1);
    std::free(block);
    return out;
}

void RunFunction(void* fn) {
    // Takes ownership of the function StartThread allocated and frees it when the call is over.
    std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(fn));
    (*run)();
}

}  // namespace

int PlatformHost::Tick() { return static_cast<int>(OS_Core::Tick()); }

std::string PlatformHost::FixPath(const char* path) { return Common::FixPath(path); }

char* PlatformHost::ReadFile(const char* path, int* count) { return OS_Core::ReadFile(path, count); }

char* PlatformHost::ReadPartialFile(const char* path, int count) { return OS_Core::ReadPartialFile(path, count); }

bool PlatformHost::WriteFile(const char* path, const char* bytes, int count) {
    return OS_Core::WriteFile(path, bytes, count);
}

bool PlatformHost::DoesFileExist(const char* path) { return OS_Core::DoesFileExist(path); }

bool PlatformHost::IsDirectory(const char* path) { return OS_Core::IsDirectory(path); }

bool PlatformHost::MakeDirectory(const char* path) {
    int made = OS_Core::MakeDirectory(path);
    std::string real = Common::FixPath(path);
    if (real.empty()) return false;
    // For a path with a slash the answer tells whether the parent folder exists, not whether this
    // call made the folder: /a/b/c asks about /a/b, and /a is true because its parent is the root.
    // A bare name must have been made now or be a folder already.
    size_t slash = real.rfind('/');
    if (slash == std::string::npos) return made == 0 || IsRealFolder(real);
    return slash == 0 || IsRealFolder(real.substr(0, slash));
}

int PlatformHost::DeleteFile(const char* path) { return OS_Core::DeleteFile(path); }

std::vector<std::string> PlatformHost::PlayersFolders() { return OS_Core::PlayersFolders(); }

bool PlatformHost::RenameFile(const char* from, const char* to) { return OS_Core::RenameFile(from, to); }

int PlatformHost::DeleteDirectory(const char* path) { return OS_Core::DeleteDirectory(path); }

void PlatformHost::EnumDirectory(const char* path, std::vector<std::string>& names, bool withFolders) {
    Array<char*> found;
    OS_Core::EnumDirectory(path, found, withFolders);
    for (int i = 0; i < found.mSize; ++i) {
        // names is added to, not cleared. Each found entry is a new[] string that has to be freed
        // here after the copy.
        names.emplace_back(found.mData[i]);
        delete[] found.mData[i];
    }
}

// OS_Core::Execute is true when nothing was opened, so 0 is the value for success.
int PlatformHost::Execute(const char* text) { return OS_Core::Execute(text) ? 1 : 0; }

bool PlatformHost::Download(const char* url, char** bytes, int* count, float* progress) {
    char* block = nullptr;
    int size = 0;
    bool ok = Network_Core::Download(url, &block, &size, progress);
    if (bytes)
        *bytes = ToNewArray(block, size);
    else
        std::free(block);
    if (count) *count = size;
    return ok;
}

bool PlatformHost::Upload(const char* url, char** body, int* bodyCount, float* progress, char** reply,
                          int* replyCount) {
    char* block = nullptr;
    int size = 0;
    bool ok = Network_Core::Upload(url, body, bodyCount, progress, &block, &size);
    if (reply)
        *reply = ToNewArray(block, size);
    else
        std::free(block);
    if (replyCount) *replyCount = block ? size : 0;
    return ok;
}

void PlatformHost::StartThread(std::function<void()> fn) {
    auto* run = new std::function<void()>(std::move(fn));
    // RunFunction frees run, but it never runs when no thread started, so run is freed here and
    // the work is dropped without telling the caller.
    if (OS_Core::Thread(RunFunction, run) != 0) delete run;
}

bool PlatformHost::HasCloud() { return OS_Core::HasCloud(); }

bool PlatformHost::GetCloud(const char* key, std::vector<char>& bytes) {
    bytes.clear();
    char* data = nullptr;
    int length = 0;
    if (!OS_Core::GetCloud(key, &data, &length)) return false;
    bytes.assign(data, data + length);
    delete[] data;
    return true;
}

bool PlatformHost::PutCloud(const char* key, const void* bytes, int count) {
    return OS_Core::PutCloud(key, bytes, count, false);
}

void PlatformHost::DeleteCloud(const char* key) { OS_Core::DeleteCloud(key); }

void PlatformHost::EnumCloud(std::vector<std::string>& keys) {
    Array<char*> found;
    OS_Core::EnumCloud(found);
    for (int i = 0; i < found.mSize; ++i) {
        keys.emplace_back(found.mData[i] ? found.mData[i] : "");
        delete[] found.mData[i];
    }
}

void PlatformHost::ConsoleLine(const char* text) {
    // One load serves both the test and the call, so a writer reset to null meanwhile is not
    // called as null. The writer gets the text without the line end that stdout gets.
    if (ConsoleLineWriter writer = gLineWriter.load()) {
        writer(text ? text : "");
        return;
    }
    std::string line = text ? text : "";
    line += '\n';
    OS_Core::Output(line.c_str());
}

void InstallPlatformHost() { SetHost(&GetPlatformHost()); }

PlatformHost& GetPlatformHost() {
    // A static object, so the pointer handed to SetHost stays valid until static objects are
    // destroyed at exit.
    static PlatformHost host;
    return host;
}

// A null writer sends later lines to stdout again.
void SetConsoleLineWriter(ConsoleLineWriter writer) { gLineWriter.store(writer); }
