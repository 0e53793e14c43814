#pragma once
// SetupController: the setup panel the in-game menu holds (volumes, about
// page, touch-control page). Interim declaration: its owner completes it.

#include "engine/app/kesp_cpu.h"

class SetupController : public CPUPlus {
public:
    SetupController();
    ~SetupController() override;

    void Draw() override;
    void Notify(void* sender) override;
    void Go();
    void CheckDefaulty();

    int mPage = 0;
    CPU* mParent = nullptr;
    float mOffsetY = 0.0f;
};

extern int gCanDefault;
