#pragma once
// WinGame: the native level-won screen. It fades the level to black, pops
// the win banner with the jingle and takes the level down, shows the status
// of the community highscore upload, and from the two-second mark lets a
// continue key or a touch leave the level.

#include <cstdint>

#include "engine/app/kesp_cpu.h"

class WinGame : public CPUPlus {
public:
    // Updates before a key or touch leaves (two seconds at 50 per second).
    static constexpr int32_t kAcceptAfter = 100;
    // The SDL scancodes that continue besides the bound keys: space,
    // escape, tab, return.
    static constexpr int kFixedContinueKeys[4] = {44, 41, 43, 40};

    WinGame();
    ~WinGame() override;

    void Update() override;
    void Draw() override;
    // Leaves the level; the position is ignored.
    void TouchStart(int x, int y) override;

    // Whether a continue key was newly pressed this update.
    static bool ContinuePressed();

    // Alpha of the black cover and the banner; drawn only above 0.
    float mFade = -2.0f;
    // Scale of the banner.
    float mScale = 1.0f;
    // Updates since the screen appeared.
    int32_t mUpdates = 0;
};
