#pragma once
// What the service table makes for the World when no application replaces
// it (tests and tools): a pause menu that only fades in and out and a
// page-sized win screen. The application makes its own screens.

#include <cstdint>

#include "engine/app/kesp_cpu.h"

// Fades by its step each update; a negative step fades it out and at 0 it
// kills itself. Destroyed with the close action "resume" (0), it resumes the
// World that hooked it.
class PauseMenuStandIn : public CPUPlus {
public:
    enum CloseAction : int32_t { kResume = 0, kQuit = 1 };

    PauseMenuStandIn() = default;
    ~PauseMenuStandIn() override;

    void Update() override;

    bool mMapMode = false;
    float mFade = 0.0f;
    float mFadeStep = 0.1f;
    int32_t mCloseAction = kResume;
};

class WinScreenStandIn : public CPU {
public:
    WinScreenStandIn() { Size(); }
};
