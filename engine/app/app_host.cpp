/*
 * Answers the host calls of the foundation from the application that gAppPtr names, and keeps the
 * player's files private on their way to PlatformHost. Paths are resolved by Common::FixPath
 * first, because the private roots are compared as real paths. A write then passes MayChange, gets
 * owner-only folders where they are missing, and goes on to the platform. The application queries
 * read gAppPtr at each call, so with no application they answer a fallback instead of failing.
 */
#include "engine/app/app_host.h"

#include <sys/stat.h>

#include <cstring>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_cloudqueue.h"
#include "engine/foundation/text_match.h"
#include "engine/platform/cloud_store.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core_files.h"

namespace {

std::string FolderText(void (*get)(char*)) {
    // Zeroed first, so a getter that writes nothing yields an empty string, which the callers take
    // as an unset folder.
    char buffer[Common::kPathSize] = {};
    get(buffer);
    return buffer;
}

// The real folders that hold per-user files, with their current aliases.
std::vector<std::string> PrivateRoots() {
    // Built anew at each call, so a folder that changes during the run is matched at its current
    // place. The same folder may appear twice, which does no harm to a prefix test.
    std::vector<std::string> roots;
    roots.push_back(FolderText(OS_Core::GetSandboxFolder));
    roots.push_back(FolderText(OS_Core::GetCloudFolder));
    for (const char* scheme : {"sandbox://", "cloud://", "social://", "scratch://"})
        roots.push_back(Common::FixPath(scheme));
    return roots;
}

// Creates every missing folder before the last '/' of the real path, owner-only.
void MakePrivateFolders(const std::string& real) {
    // Starting at index 1 skips the leading '/', so for "/home/a/b.txt" the folders tried are
    // "/home" and "/home/a". The part after the last '/' is not made.
    for (size_t slash = real.find('/', 1); slash != std::string::npos; slash = real.find('/', slash + 1)) {
        std::string part = real.substr(0, slash);
        struct stat st;
        if (stat(part.c_str(), &st) == 0) continue;
        // The umask can only take bits away from 0700, so group and others get nothing from the
        // moment the folder exists.
        mkdir(part.c_str(), 0700);
    }
}

}  // namespace

bool IsPrivatePath(const std::string& real) {
    if (real.empty()) return false;
    // An unset folder (empty) holds nothing.
    for (const std::string& root : PrivateRoots())
        if (!root.empty() && Utils::StartsWith(real, root)) return true;
    return false;
}

void SecurePrivateFolders() {
    // Before anything is written there: a folder that can't be written is
    // told once, not at each write.
    const std::string sandbox = FolderText(OS_Core::GetSandboxFolder);
    if (!sandbox.empty() && OS_Core::SandboxFolderProblem().empty()) {
        OS_Core::CheckWritableFolder(sandbox);
        OS_Core::TellUnkeptFiles();
    } else {
        OS_Core::TellUnusableSandbox();
    }
    // Missing folders are made owner-only; the modes of folders that are
    // there stay as their owner set them (a folder made read-only stays so).
    for (const std::string& root : {sandbox, FolderText(OS_Core::GetCloudFolder)})
        if (!root.empty()) MakePrivateFolders(root);
}

int RemoveOrphanedWrites() {
    int removed = 0;
    for (const char* scheme : {"sandbox://", "cloud://", "cache://", "scratch://"})
        removed += OS_Core::RemoveOrphanedWrites(Common::FixPath(scheme).c_str());
    // The cloud store is given as a real folder already, so it skips FixPath.
    removed += OS_Core::RemoveOrphanedWrites(OS_Core::CloudStoreFolder().c_str());
    return removed;
}

bool AppHost::WriteFile(const char* path, const char* bytes, int count) {
    std::string real = Common::FixPath(path);
    // Asked before any folder is made, so a refused write leaves nothing behind.
    if (!MayChange(real, "a write")) return false;
    bool secret = IsPrivatePath(real);
    // Made ahead of the write, so the folders it needs are already there with mode 0700.
    if (secret) MakePrivateFolders(real);
    // A file reached through the player's link keeps the mode they gave it.
    const bool linked = LinkedFileMode(real) >= 0;
    bool ok = PlatformHost::WriteFile(path, bytes, count);
    if (ok && secret && !linked) chmod(real.c_str(), 0600);
    return ok;
}

bool AppHost::MakeDirectory(const char* path) {
    std::string real = Common::FixPath(path);
    const size_t last = real.rfind('/');
    struct stat st;
    // MayChange is asked here when the parent is missing, because more than the named folder would
    // then be created.
    if (last != std::string::npos && stat(real.substr(0, last).c_str(), &st) != 0 &&
        !MayChange(real.substr(0, last), "a new folder"))
        return false;
    // Makes the parents; the last folder of the path is left to PlatformHost::MakeDirectory.
    if (IsPrivatePath(real)) MakePrivateFolders(real);
    return PlatformHost::MakeDirectory(path);
}

bool AppHost::HasApp() { return gAppPtr != nullptr; }

int AppHost::AppUpdateCount() { return gAppPtr ? gAppPtr->mUpdateCount : 0; }

// With no application the answer is true, so a loop that runs until quit ends.
bool AppHost::AppIsQuit() { return gAppPtr == nullptr || gAppPtr->IsQuit(); }

bool AppHost::AppAutoCloud() { return gAppPtr && gAppPtr->mAutoCloud; }

bool AppHost::AppStopped() { return gAppPtr && gAppPtr->mStopped; }

std::string AppHost::AppName() { return gAppPtr ? gAppPtr->mAppName.c() : "Unnamed App"; }

std::string AppHost::GetStorageLocation(const char* path) {
    if (!gAppPtr) return path ? path : "";
    return gAppPtr->GetStorageLocation(String(path ? path : "")).c();
}

bool AppHost::AddToUpdateList(Object* object) {
    if (!gAppPtr || !object) return false;
    gAppPtr->mUpdateList.Add(object);
    return true;
}

bool AppHost::RemoveFromUpdateList(Object* object) { return gAppPtr && gAppPtr->mUpdateList.Remove(object); }

std::string AppHost::AppUserName() { return gAppPtr ? gAppPtr->mUserName.c() : ""; }

int AppHost::AppMouseButtons() { return gAppPtr ? gAppPtr->mMouseButtons : 0; }

// The fallback is the same 100 that the App constructor puts in mUpdateRate.
float AppHost::AppUpdateRate() { return gAppPtr ? gAppPtr->mUpdateRate : 100.0f; }

float AppHost::AppSettingFloat(const char* name, float fallback) {
    return gAppPtr ? gAppPtr->mSettings.GetFloat(String(name), fallback) : fallback;
}

void AppHost::SetAppSettingFloat(const char* name, float value) {
    if (gAppPtr) gAppPtr->mSettings.SetFloat(String(name), value);
}

bool AppHost::CloudQueuePut(const char* key, const char* bytes, int count) {
    if (!CloudQueue::gEnabled.load() || !gAppPtr) return false;
    IOBuffer data;
    // Borrowed: the queue keeps a copy of its own.
    if (bytes && count > 0) data.SetMemoryPointerSource(const_cast<char*>(bytes), count, false);
    // A null pointer or a count of 0 still reaches Put, with a buffer that was given no bytes.
    CloudQueue::Put(String(key), &data);
    return true;
}

bool AppHost::GraphicsPageSize(int& width, int& height) {
    // Zeroed before the test, so the caller has defined values even when the answer is false.
    width = height = 0;
    if (!gAppPtr) return false;
    float x = 0.0f, y = 0.0f;
    gAppPtr->PageAndLetterbox(width, height, x, y);
    return true;
}

void AppHost::GraphicsLetterboxOffset(float& x, float& y) {
    x = y = 0.0f;
    // Drawing into a sprite has no letterbox around it, so the offset stays 0.
    if (!gAppPtr || gAppPtr->mGraphics.mRenderToSprite) return;
    int width = 0, height = 0;
    gAppPtr->PageAndLetterbox(width, height, x, y);
}

float AppHost::GraphicsZDepth() { return Graphics_Core::GetZDepth(); }

void AppHost::GraphicsFillRect(float x, float y, float w, float h) {
    if (gAppPtr) gAppPtr->mGraphics.FillRect(x, y, w, h);
}

void AppHost::GraphicsDrawLine(float ax, float ay, float bx, float by, float width) {
    if (gAppPtr) gAppPtr->mGraphics.DrawLine(KespPoint(ax, ay), KespPoint(bx, by), width);
}

void InstallAppHost() { SetHost(&GetAppHost()); }

AppHost& GetAppHost() {
    // Made on first use and kept at one address, which the App destructor relies on when it
    // compares &Host() with &GetAppHost().
    static AppHost host;
    return host;
}
