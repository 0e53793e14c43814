#pragma once
// The real game started in the test's own process and its frames run, for
// tests that drive it through its window (under Xvfb). The test defines
// ZTP_BIN_ROOT, the build's bin folder.

#include <SDL.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/platform/os_core.h"
#include "game/app/game_log.h"
#include "game/app/my_app.h"

// Makes a home of the game's own under /tmp (its data, config, cache and
// tmp folders) and points this process at it, with the window shown, sound
// on SDL's dummy driver and no tool mode's switch left set; "" when it can't
// be made.
inline std::string MakeShownGameHome(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
    if (!mkdtemp(pattern.data())) return std::string();
    for (const char* sub : {"/data", "/config", "/cache", "/tmp"})
        if (mkdir((pattern + sub).c_str(), 0700) != 0) return std::string();
    setenv("HOME", pattern.c_str(), 1);
    setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (pattern + "/cache").c_str(), 1);
    setenv("TMPDIR", (pattern + "/tmp").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const char* name : {"ZTP_HIDDEN", "ZTP_NOAUDIO", "ZTP_FAST", "QVX_NOTCH", "QVX_WEBMENU_TOUR", "ZTP_REPLAY",
                             "QVX_RUN", "QVX_WEBMENU_STILL", "QVX_WEBMENU_CHECK"})
        unsetenv(name);
    return pattern;
}

// Starts the platform for the game run as commandLine from the build's
// bundle; with settings, the controls chooser passed over and these lines
// besides. False when the settings can't be written. gApp.Go starts it.
inline bool PrepareGameHere(const char* commandLine, bool withSettings = true,
                            const std::vector<std::string>& moreSettings = {}) {
    // Cases running side by side share the display, so the window may lack
    // the focus that SDL wants before it passes pad presses on.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    OS_Core::Startup();
    std::snprintf(OS_Core::gBundlePath, sizeof(OS_Core::gBundlePath), "%s/", ZTP_BIN_ROOT);
    OS_Core::SetCommandLine(commandLine);
    OS_Core::SetAppName(gApp.mAppName.c());
    OS_Core::SetPublisher(gApp.mPublisher.c());
    if (!withSettings) return true;
    IOBuffer buffer;
    buffer.WriteLine("Controls.Pick=false");
    for (const std::string& line : moreSettings) buffer.WriteLine(line.c_str());
    return buffer.CommitFile("sandbox://settings.txt");
}

// Runs frames until done answers true; false after seconds.
inline bool RunUntil(const std::function<bool()>& done, int seconds = 60) {
    const uint32_t start = OS_Core::Tick();
    while (!done()) {
        if (static_cast<uint32_t>(OS_Core::Tick() - start) > static_cast<uint32_t>(seconds) * 1000u) return false;
        gApp.Throttle();
    }
    return true;
}

// Whether the menu pages wrote the text to the game log ("Web menus: ").
inline bool PageSaid(const std::string& text) {
    return GameLogTail(1 << 20).find("Web menus: " + text) != std::string::npos;
}

// Runs frames for the milliseconds.
inline void RunFor(int milliseconds) {
    const uint32_t start = OS_Core::Tick();
    RunUntil([&] { return static_cast<uint32_t>(OS_Core::Tick() - start) > static_cast<uint32_t>(milliseconds); });
}

class World;

// The inputs a test plays the running level with (RecorderSetBot's), one
// mask an update: QueuedMove takes the next, 0 once they are gone;
// NoWinHook does nothing at a win.
inline std::deque<uint32_t>& QueuedMoves() {
    static std::deque<uint32_t> moves;
    return moves;
}
inline uint32_t QueuedMove(World*) {
    if (QueuedMoves().empty()) return 0;
    const uint32_t mask = QueuedMoves().front();
    QueuedMoves().pop_front();
    return mask;
}
inline void NoWinHook(World*) {}
