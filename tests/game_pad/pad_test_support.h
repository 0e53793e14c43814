#pragma once
// Shared helpers of the pad tests: an application update count the test
// advances, and the gamepad log of the test process.

#include <string>
#include <vector>

#include "engine/foundation/host.h"

struct CountingApp : HostServices {
    bool HasApp() override { return true; }
    int AppUpdateCount() override { return updates; }
    int updates = 0;
};

// The gamepad log file of this test process (on in every test).
std::string PadLogPath();
// Its lines, each without the tick and update-count prefix.
std::vector<std::string> PadLogMessages();
