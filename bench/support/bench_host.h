#pragma once
// A host for benchmarks that read the build's files.

#include <string>

#include "engine/foundation/host.h"

// Files under the given root; the update count the benchmark sets.
class BenchHost : public HostServices {
public:
    explicit BenchHost(const std::string& root) { mRoot = root; }
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
    int AppUpdateCount() override { return updates; }
    int updates = 0;
};
