#pragma once
// The application pieces a CPU under test reaches without an application.

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/host.h"
#include "engine/graphics/kesp_graphics.h"

// Hands CPUs the graphics the test sets.
struct GraphicsLink : CPUAppLink {
    Graphics* graphics = nullptr;
    Graphics* GetGraphics() override { return graphics; }
};

// A host whose update count the test sets.
struct ClockHost : HostServices {
    int updates = 0;
    int AppUpdateCount() override { return updates; }
};
