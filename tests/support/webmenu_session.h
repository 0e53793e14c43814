#pragma once
// A real menu view in the test process: the hidden game window, a private
// cache folder, the test pages, and pumping until the page answers.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/os_core.h"
#include "engine/webmenu/webmenu.h"
#include "tests/support/screen_golden.h"
#include "tests/support/temp_files.h"

class WebMenuSession {
public:
    // The hidden display, a fresh cache folder and the pages of `folder`.
    explicit WebMenuSession(const std::string& folder) {
        // The view's own processes may write to the folder until they end,
        // after the process: it goes then.
        const std::string cache = MakeTempFolder("webmenu_cache_");
        RemoveAtExitAndAfterChildren(cache);
        if (!cache.empty()) setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        StartHiddenDisplayOnce();
        WebMenu_SetFolder(folder);
    }

    // One pump of the platform (and with it the view), taking page messages.
    void Pump() {
        OS_Core::Pump();
        std::string message;
        while (WebMenu_Poll(&message)) messages.push_back(message);
    }

    // Pumps until done answers true or the time is up.
    bool PumpUntil(const std::function<bool()>& done, double seconds = 30.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            Pump();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    void PumpFor(double seconds) {
        PumpUntil([] { return false; }, seconds);
    }

    bool Has(const std::string& message) const {
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }

    int Count(const std::string& message) const {
        return static_cast<int>(std::count(messages.begin(), messages.end(), message));
    }

    bool WaitFor(const std::string& message, double seconds = 30.0) {
        return PumpUntil([&] { return Has(message); }, seconds);
    }

    // Opens the view and waits for the page's "hello" and its first paint.
    bool OpenAndLoad() {
        WebMenu_Open();
        if (!WebMenu_IsStarted()) return false;
        if (!WaitFor("hello")) return false;
        PumpFor(0.3);
        return true;
    }

    std::vector<std::string> messages;
};
