#pragma once
// The application's side of the foundation's host seam: the platform's
// services plus the application's update count, quit state, update list,
// storage hook and page. The application installs it when it is made.
//
// Per-user files are private: every folder created under the sandbox, the
// cloud folder or the scratch folder gets mode 0700 and every file written
// there mode 0600.

#include <string>

#include "engine/platform/platform_host.h"

class AppHost : public PlatformHost {
public:
    bool WriteFile(const char* path, const char* bytes, int count) override;
    bool MakeDirectory(const char* path) override;

    bool HasApp() override;
    int AppUpdateCount() override;
    bool AppIsQuit() override;
    bool AppAutoCloud() override;
    bool AppStopped() override;
    std::string AppName() override;
    std::string GetStorageLocation(const char* path) override;
    bool AddToUpdateList(Object* object) override;
    bool RemoveFromUpdateList(Object* object) override;
    std::string AppUserName() override;
    int AppMouseButtons() override;
    float AppUpdateRate() override;
    float AppSettingFloat(const char* name, float fallback) override;
    void SetAppSettingFloat(const char* name, float value) override;
    // Hands the bytes to the cloud queue; false while it is disabled or
    // without an application.
    bool CloudQueuePut(const char* key, const char* bytes, int count) override;
    bool GraphicsPageSize(int& width, int& height) override;
    void GraphicsLetterboxOffset(float& x, float& y) override;
    float GraphicsZDepth() override;
    void GraphicsFillRect(float x, float y, float w, float h) override;
    void GraphicsDrawLine(float ax, float ay, float bx, float by, float width) override;
};

// Makes the process's AppHost the host in force.
void InstallAppHost();
AppHost& GetAppHost();

// True when the real path lies in one of the application's private folders.
bool IsPrivatePath(const std::string& real);
// Creates the missing sandbox and cloud folders owner-only (0700); folders
// that are there keep their modes.
void SecurePrivateFolders();
// Removes what writes killed before their rename left behind (the files
// "<target>.~<pid>.<serial>" of processes no longer running) from every folder
// the application writes: the sandbox, cloud, cache and staging folders and
// the cloud store. Answers how many files went.
int RemoveOrphanedWrites();
