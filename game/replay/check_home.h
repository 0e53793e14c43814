#pragma once
// Where a headless check lives: nothing of the player's. Its per-user
// folders are a folder it makes itself (owner-only, in the temporary
// folder) and removes when it ends, so it reads no settings, key bindings,
// waiting wins or achievements and writes nothing among the player's files;
// it looks up no secret; and the files it works on (its level copy, its
// saves) are kept in memory, where no other process can change them.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/foundation/host.h"

// Makes the check's own folder and points the per-user folders there (before
// anything names them); false with why when it can't be made.
bool TakeCheckHome(std::string* why);
// The folder made ("" before, or when none was).
const std::string& CheckHomeFolder();
// Removes it and all in it.
void RemoveCheckHome();
// The secrets a check looks up: none.
void UseNoSecrets();

// The host of a check: every file the replay works on ("sandbox://replay..."
// right in the per-user folder) is kept in memory; everything else goes to
// the host it wraps.
class CheckMemoryHost : public HostServices {
public:
    explicit CheckMemoryHost(HostServices& inner) : mInner(inner) {}
    // Whether path is one of the files kept in memory.
    static bool Kept(const char* path);
    // The files kept (tests).
    std::map<std::string, std::string_view> Files() const;
    // Keeps path as bytes held elsewhere (the level copy in the check's
    // input), which must outlive the host: no copy of them is made.
    void Share(const std::string& path, std::string_view bytes);

    int Tick() override { return mInner.Tick(); }
    // A file kept in memory has no real path.
    std::string FixPath(const char* path) override { return Kept(path) ? std::string() : mInner.FixPath(path); }
    char* ReadFile(const char* path, int* count) override;
    char* ReadPartialFile(const char* path, int count) override;
    bool WriteFile(const char* path, const char* bytes, int count) override;
    bool DoesFileExist(const char* path) override;
    bool IsDirectory(const char* path) override;
    bool MakeDirectory(const char* path) override { return Kept(path) || mInner.MakeDirectory(path); }
    int DeleteFile(const char* path) override;
    bool RenameFile(const char* from, const char* to) override;
    int DeleteDirectory(const char* path) override { return mInner.DeleteDirectory(path); }
    void EnumDirectory(const char* path, std::vector<std::string>& names, bool withFolders) override {
        mInner.EnumDirectory(path, names, withFolders);
    }
    int Execute(const char* text) override { return mInner.Execute(text); }
    bool HasCloud() override { return false; }
    bool GetCloud(const char* key, std::vector<char>& bytes) override { return false; }
    bool PutCloud(const char* key, const void* bytes, int count) override { return false; }
    void DeleteCloud(const char* key) override {}
    void EnumCloud(std::vector<std::string>& keys) override {}
    // A check downloads and uploads nothing.
    bool Download(const char* url, char** bytes, int* count, float* progress) override { return false; }
    bool Upload(const char* url, char** body, int* bodyCount, float* progress, char** reply, int* replyCount) override {
        return false;
    }
    void StartThread(std::function<void()> fn) override { mInner.StartThread(std::move(fn)); }
    bool HasApp() override { return mInner.HasApp(); }
    int AppUpdateCount() override { return mInner.AppUpdateCount(); }
    bool AppIsQuit() override { return mInner.AppIsQuit(); }
    bool AppAutoCloud() override { return false; }
    bool AppStopped() override { return mInner.AppStopped(); }
    std::string AppName() override { return mInner.AppName(); }
    std::string GetStorageLocation(const char* path) override { return mInner.GetStorageLocation(path); }
    bool AddToUpdateList(Object* object) override { return mInner.AddToUpdateList(object); }
    bool RemoveFromUpdateList(Object* object) override { return mInner.RemoveFromUpdateList(object); }
    std::string AppUserName() override { return mInner.AppUserName(); }
    int AppMouseButtons() override { return mInner.AppMouseButtons(); }
    float AppUpdateRate() override { return mInner.AppUpdateRate(); }
    float AppSettingFloat(const char* name, float fallback) override { return mInner.AppSettingFloat(name, fallback); }
    void SetAppSettingFloat(const char* name, float value) override { mInner.SetAppSettingFloat(name, value); }
    bool CloudQueuePut(const char* key, const char* bytes, int count) override { return false; }
    void ConsoleLine(const char* text) override { mInner.ConsoleLine(text); }
    const char* Translate(const char* text) override { return mInner.Translate(text); }
    bool GraphicsPageSize(int& width, int& height) override { return mInner.GraphicsPageSize(width, height); }
    void GraphicsLetterboxOffset(float& x, float& y) override { mInner.GraphicsLetterboxOffset(x, y); }
    float GraphicsZDepth() override { return mInner.GraphicsZDepth(); }
    void GraphicsFillRect(float x, float y, float w, float h) override { mInner.GraphicsFillRect(x, y, w, h); }
    void GraphicsDrawLine(float ax, float ay, float bx, float by, float width) override {
        mInner.GraphicsDrawLine(ax, ay, bx, by, width);
    }

private:
    // A file kept: its own bytes, or bytes shared from elsewhere.
    struct File {
        std::string owned;
        std::string_view shared;
        bool isShared = false;
        std::string_view Bytes() const { return isShared ? shared : std::string_view(owned); }
    };
    HostServices& mInner;
    std::map<std::string, File> mFiles;
};

// Installs a CheckMemoryHost over the host in force for the scope of the
// object (the check's driver holds one); the working files of the replay go
// to memory meanwhile.
class CheckFilesInMemory {
public:
    CheckFilesInMemory();
    ~CheckFilesInMemory();
    CheckFilesInMemory(const CheckFilesInMemory&) = delete;
    CheckFilesInMemory& operator=(const CheckFilesInMemory&) = delete;
    CheckMemoryHost& Host() { return *mHost; }

private:
    HostServices* mPrevious;
    std::unique_ptr<CheckMemoryHost> mHost;
};

// Whether the replay's working files are kept in memory now.
bool ReplayWorkingFilesInMemory();
