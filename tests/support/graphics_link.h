#pragma once
// The application pieces a CPU under test reaches without an application.

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/host.h"
#include "engine/graphics/graphics_backend.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"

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

// Starts the maths tables, hands g to the link's CPUs and begins rendering a
// w x h page into the backend.
inline void BeginLinkedRender(Graphics& g, GraphicsLink& link, GraphicsBackend& backend, int w, int h) {
    gMath.Go();
    link.graphics = &g;
    g.SetBackend(&backend);
    g.mPageSize.width = w;
    g.mPageSize.height = h;
    g.BeginRender();
}
