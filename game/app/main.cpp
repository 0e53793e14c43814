#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include <string>

#include "engine/app/settings_hold.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/platform/file_lock.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/message_box.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "engine/platform/os_core_x11.h"
#include "engine/platform/render_gl.h"
#include "game/app/app_entry.h"
#include "game/app/command_line.h"
#include "game/app/game_log.h"
#include "game/app/kept_files.h"
#include "game/app/my_app.h"
#include "game/app/one_game.h"
#include "game/app/replay_driver.h"
#include "game/app/version.h"
#include "game/replay/replay.h"

namespace {

// ZTP_WINDOWTEST=ms: opens the window, prints every platform message for that
// long (2000 ms when the value is no number) or until the window is closed,
// and shuts down.
int WindowTest(int argc, char** argv, const char* value) {
    int duration = TextToInt(value);
    if (duration <= 0) duration = 2000;
    const std::string line = JoinCommandLine(argc, argv);
    OS_Core::Startup();
    OS_Core::SetCommandLine(line.c_str());
    OS_Core::SetWindowName("ztp " ZTP_VERSION);
    std::printf("command line %s\n", OS_Core::GetCommandLine());
    const uint32_t start = OS_Core::Tick();
    while (!OS_Core::WantShutdown() &&
           static_cast<uint32_t>(OS_Core::Tick() - start) < static_cast<uint32_t>(duration)) {
        OS_Core::Pump();
        OS_Core::OS_MessageData m;
        for (bool more = OS_Core::GetFirstOSMessage(&m); more; more = OS_Core::GetNextOSMessage(&m)) {
            char* text = static_cast<char*>(m.data);
            std::printf("message %d id=%d x=%d y=%d z=%d%s%s\n", m.type, m.id, m.x, m.y, m.z, text ? " " : "",
                        text ? text : "");
            delete[] text;
        }
        std::fflush(stdout);
        OS_Core::Sleep(5);
    }
    OS_Core::Shutdown();
    return 0;
}

// A start that cannot begin says why on standard error and, unless hidden, in
// a message box (possible before SDL starts), and ends with status 1, also
// when a quit signal ends the box.
int StartFailed(const std::string& reason) {
    const std::string text = "The game couldn't start: " + reason;
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", text.c_str());
    if (!std::getenv("ZTP_HIDDEN")) {
        // The game the player was in gets its keys back afterwards.
        const OS_Core::KeptInputFocus focus;
        OS_Core::ShowFailureBox("Quorlet Vantorium", text);
    }
    return 1;
}

// SIGTERM, SIGINT and SIGHUP end a game saved (a check fails with its
// report). Until the platform has taken the signals over (its handlers turn
// them into a quit), they wait: the default action would end the game, or
// the check, without a word. A start that fails before then ends with its
// own status (its message box answers them).
class HeldQuitSignals {
public:
    HeldQuitSignals() {
        sigemptyset(&mSignals);
        sigaddset(&mSignals, SIGTERM);
        sigaddset(&mSignals, SIGINT);
        sigaddset(&mSignals, SIGHUP);
        mHeld = pthread_sigmask(SIG_BLOCK, &mSignals, nullptr) == 0;
    }
    // The signals that came meanwhile reach the platform's handlers now.
    void Release() {
        if (mHeld) pthread_sigmask(SIG_UNBLOCK, &mSignals, nullptr);
        mHeld = false;
    }

private:
    sigset_t mSignals{};
    bool mHeld = false;
};

}  // namespace

int main(int argc, char** argv) {
    HeldQuitSignals quitSignals;
    std::printf("ztp %s\n", ZTP_VERSION);
    std::fflush(stdout);
    // A tool mode ends without the application's exit-time saving.
    if (const char* windowTest = std::getenv("ZTP_WINDOWTEST")) {
        quitSignals.Release();
        const int status = WindowTest(argc, argv, windowTest);
        std::fflush(stdout);
        std::_Exit(status);
    }
    const std::string line = JoinCommandLine(argc, argv);
    // A check reads and writes nothing of the player's.
    PrepareCheckStart();
    Render::gDrawless = ReplayCheckDrawsNothing();
    // Every picture the game draws is a PNG: without their decoder the levels
    // would play blank.
    if (!Render::gDrawless) {
        const std::string missing = Graphics_Core::PictureLibraryError();
        if (!missing.empty()) return StartFailed("the picture library " + missing);
    }
    // Portable folders must be in place before the per-user folder is named
    // and the settings are read; in portable mode they lie beside the
    // program.
    OS_Core::FindBundlePath();
    // The self-tests keep their files under a name of their own, in the
    // per-user folders also in portable mode: the player's files, folder
    // lock, web storage and stored secrets are never theirs to change.
    if (IsSelfTestRun()) {
        gApp.mAppName = kSelfTestAppName;
        UseSelfTestRecordings();
    } else if (HasPortableSwitch(argc, argv))
        gApp.SetPortableApp(true);
    // The check and the previews only read the player's settings, also a
    // settings file they cannot read, and the self-tests their own: a tool
    // run leaves them as it found them.
    if (IsToolRun()) HoldSettingsWrites(true);
    // One game per per-user folder: a second one would play on the same
    // saves and recordings from its own memory. Claimed before the platform
    // starts, so that a start that is refused opens no window.
    if (!IsToolRun()) {
        OS_Core::SetAppName(gApp.mAppName.c());
        const std::string folder = Common::FixPath("sandbox://");
        // Held until the process ends.
        static FolderLocks* const aFolderLocks = new FolderLocks;
        ClaimNotes notes;
        const FolderClaim claim = ClaimFolder(folder, *aFolderLocks, &notes);
        if (claim == FolderClaim::kHeld)
            return StartFailed("another game is already running with the per-user folder " + folder);
        if (claim == FolderClaim::kTaken) WatchFolderClaim(folder, aFolderLocks);
        for (const std::string& note : notes.log) GameLog("One game: %s", note.c_str());
        if (claim == FolderClaim::kUnlocked && !folder.empty()) {
            const std::string text = UnlockedFolderText(folder, notes.trouble);
            std::fprintf(stderr, "%s\n", text.c_str());
            std::fflush(stderr);
            GameLog("%s", text.c_str());
            SetUnlockedFolderNotice(
                "A second game started with this folder wouldn't be stopped: the game can't lock it (" + notes.trouble +
                ").");
        }
    }
    // What the game keeps in its per-user folder: a folder too long for some
    // of it is told at start, naming those.
    OS_Core::SetKeptFileKinds(GameKeptFileKinds());
    OS_Core::Startup();
    quitSignals.Release();
    // A lost display ends the game at once, saved while everything is alive.
    OS_Core::SetDisplayLostFunction([] { gApp.SaveUnstopped(); }, [] { return gApp.SomethingToSave(); });
    // So does an exit() mid-run (Xlib's answer to a protocol error).
    InstallEndOnExit();
    OS_Core::SetCommandLine(line.c_str());
    gApp.Go(true);
    const int status = gApp.ExitStatus();
    // A viewer's quit removes its working files here (a check ended by a
    // quit reported it and ended already).
    ReplayRemoveWorkingFiles();
    RemoveCheckHome();
    OS_Core::Shutdown();
    return status;
}
