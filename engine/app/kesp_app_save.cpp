// Staged saving: sandbox:// and cloud:// point at scratch folders while
// everything is written, then the scratch folders are copied over the real
// ones (every sub-folder, each file through a temporary file renamed over
// its target) and removed. Also portable mode and the path helpers.

#include <cstring>
#include <string>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_cloudqueue.h"
#include "engine/app/kesp_console.h"
#include "engine/foundation/file_stamp.h"
#include "engine/foundation/kesp_files.h"
#include "engine/platform/cloud_store.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "engine/platform/os_core_misc.h"

namespace {

struct PortableAlias {
    const char* scheme;
    const char* target;
};

// In this order.
constexpr PortableAlias kPortableAliases[] = {
    {"sandbox://", "local://userdata/_sandbox/"},
    {"cloud://", "local://userdata/_cloud/"},
    {"cache://", "local://userdata/_cache/"},
    {"temp://", "local://userdata/_cache/temp/"},
    {"social://", "local://userdata/_sandbox/_social/"},
    {"scratch://", "local://userdata/_cache/_scratch/"},
};

constexpr const char* kStagedSandbox = "scratch://__sandbox/";
constexpr const char* kStagedCloud = "scratch://__cloud/";
constexpr const char* kSecureLogFile = "sandbox://securelog.txt";

}  // namespace

void gApp_SaveEverything() {
    if (OS_Core::Query("core:outofbattery", nullptr) != 0) {
        gConsole.Out("Not saving, out of battery, too risky!");
        return;
    }
    App* app = gAppPtr;
    if (!app) return;
    // Staging only in a folder nobody else can reach; otherwise every file
    // is written in place (each through a temporary file and a rename).
    std::string why;
    if (!OS_Core::PrepareStagingFolder(&why)) {
        gConsole.Out("!Saving without staging: %s is not a private folder (%s)", ResolvePath("scratch://").c(),
                     why.c_str());
        app->SaveEverything();
        app->SaveSettings();
        CloudQueue::Dispatch(false);
        return;
    }
    // The settings go straight to their file (through a temporary file and
    // a rename, as every file): staged, they would be written twice however
    // little changed, and a save that changes nothing writes nothing.
    app->SaveSettings();
    OS_Core::LocationAlias("sandbox://", kStagedSandbox);
    OS_Core::LocationAlias("cloud://", kStagedCloud);
    app->SaveEverything();
    if (app->mPortable) {
        OS_Core::LocationAlias("sandbox://", kPortableAliases[0].target);
        OS_Core::LocationAlias("cloud://", kPortableAliases[1].target);
    } else {
        OS_Core::LocationAlias("sandbox://", "");
        OS_Core::LocationAlias("cloud://", "");
    }
    GetAppPlatform().Sleep(100);
    // Each staged file goes over its real one through the door of the
    // player's files.
    const bool sandboxCopied = PlaceStagedFiles(ResolvePath(String(kStagedSandbox)).c(), "sandbox://");
    const bool cloudCopied = PlaceStagedFiles(ResolvePath(String(kStagedCloud)).c(), "cloud://");
    // A staged file that could not be copied stays for the next save.
    if (sandboxCopied && cloudCopied)
        DeleteDirectory(String("scratch://"));
    else
        gConsole.Out("!Saving: staged files kept in scratch:// for the next save");
    // Whatever waits for the cloud store is written now, on this thread.
    CloudQueue::Dispatch(false);
}

void gApp_PreClean() {}

bool App::SaveSettings() {
    mAudio.Save();
    return mSettings.Save(String()) || !mSettings.Writes();
}

void App::SetPortableApp(bool on) {
    if (!on && mPortable)
        for (const PortableAlias& alias : kPortableAliases) OS_Core::LocationAlias(alias.scheme, "");
    mPortable = on;
    if (on)
        for (const PortableAlias& alias : kPortableAliases) OS_Core::LocationAlias(alias.scheme, alias.target);
}

bool App::HasCloud() { return Host().HasCloud(); }

bool App::DoesCloudDataExist() { return !OS_Core::IsCloudEmpty(); }

namespace Common {

void GetCustomPath(const char* path, char* output) {
    if (!gAppPtr || !output) return;
    String answer = gAppPtr->GetStorageLocation(String(path ? path : ""));
    const char* text = answer.c();
    size_t n = strnlen(text, static_cast<size_t>(kPathSize) - 1);
    std::memcpy(output, text, n);
    output[n] = 0;
}

}  // namespace Common

String ResolvePath(String path) {
    char buffer[Common::kPathSize] = {};
    Common::FixPath(path.c(), buffer);
    return String(buffer);
}

String PeekPath(String path) { return ResolvePath(path); }

String RestoreLegacyFiles(bool) { return String(); }

void SecureLogLine(const String& line) {
    // The sandbox may not exist yet on a first run.
    MakePlayersFolders(kSecureLogFile);
    OS_Core::SecureLog(kSecureLogFile, line.c());
}
