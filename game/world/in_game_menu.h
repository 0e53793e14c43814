#pragma once
// InGameMenu: the smallest form of the pause menu. It fades by its fade step
// each update; a negative step fades it out and at 0 it kills itself. When it
// is destroyed with the close action "resume" (0) it resumes the World.

#include <cstdint>

#include "engine/app/kesp_cpu.h"

class InGameMenu : public CPUPlus {
public:
    enum CloseAction : int32_t { kResume = 0, kQuit = 1 };

    InGameMenu();
    ~InGameMenu() override;

    void Update() override;

    bool mMapMode = false;
    float mFade = 0.0f;
    float mFadeStep = 0.1f;
    int32_t mCloseAction = kResume;
};
