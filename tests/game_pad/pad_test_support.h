#pragma once
// Shared helpers of the pad tests and benchmarks: an application update
// count the test advances, the default bindings with the controller on, and
// the gamepad log of the test process.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "game/app/my_app.h"

struct CountingApp : HostServices {
    bool HasApp() override { return true; }
    int AppUpdateCount() override { return updates; }
    int updates = 0;
};

// The default key and pad bindings, the controller on and touch controls off.
inline void UseDefaultPadBindings() {
    const int32_t keyDefaults[12] = {75, 78, 80, 79, 82, 81, 44, 27, 6, 25, 41, 43};
    const int32_t padDefaults[9] = {0, 2, 1, 3, 10, 9, 4, 21, 6};
    std::copy(keyDefaults, keyDefaults + 12, gApp.mKeyBindings);
    std::copy(padDefaults, padDefaults + 9, gApp.mPadBindings);
    gApp.mUseController = true;
    gApp.mTouchControls = false;
}

// The gamepad log file (defined by the tests only) of this test process (on in every test).
std::string PadLogPath();
// Its lines, each without the tick and update-count prefix.
std::vector<std::string> PadLogMessages();
