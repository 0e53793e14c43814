#pragma once
// The platform's side of the foundation's host seam: virtual paths, files,
// folders, the clock, transfers, threads and console lines go to OS_Core,
// Network_Core and the console, the cloud calls to the local cloud store.
// The application's hooks keep their defaults; the application framework
// derives from this class for those.

#include "engine/foundation/host.h"

class PlatformHost : public HostServices {
public:
    int Tick() override;
    std::string FixPath(const char* path) override;
    char* ReadFile(const char* path, int* count) override;
    char* ReadPartialFile(const char* path, int count) override;
    bool WriteFile(const char* path, const char* bytes, int count) override;
    bool DoesFileExist(const char* path) override;
    bool IsDirectory(const char* path) override;
    bool MakeDirectory(const char* path) override;
    int DeleteFile(const char* path) override;
    bool RenameFile(const char* from, const char* to) override;
    int DeleteDirectory(const char* path) override;
    void EnumDirectory(const char* path, std::vector<std::string>& names, bool withFolders) override;
    // 0 when the URL opener was started, 1 otherwise.
    int Execute(const char* text) override;
    bool Download(const char* url, char** bytes, int* count, float* progress) override;
    bool Upload(const char* url, char** body, int* bodyCount, float* progress, char** reply, int* replyCount) override;
    void StartThread(std::function<void()> fn) override;
    // The cloud calls go to the local cloud store (cloud_store.h).
    bool HasCloud() override;
    bool GetCloud(const char* key, std::vector<char>& bytes) override;
    bool PutCloud(const char* key, const void* bytes, int count) override;
    void DeleteCloud(const char* key) override;
    void EnumCloud(std::vector<std::string>& keys) override;
    void ConsoleLine(const char* text) override;
    // OS_Core::PlayersFolders.
    std::vector<std::string> PlayersFolders() override;
};

// Makes the process's PlatformHost the host in force (platform start-up).
void InstallPlatformHost();
PlatformHost& GetPlatformHost();

// Where ConsoleLine sends finished lines. The console installs its own
// writer; without one a line goes to standard output with a line break.
using ConsoleLineWriter = void (*)(const char* text);
void SetConsoleLineWriter(ConsoleLineWriter writer);
