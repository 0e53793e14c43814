#pragma once
// Computron: a respawn point. The robot switches it on by standing at it;
// an active Computron refills the robot's health and animates its screen.

#include <cstdint>

#include "game/entities/player.h"

class Computron : public Player {
public:
    Computron();

    void Update() override;
    void Draw() override;
    using Player::Sync;
    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    // Whether the robot stands within 80/3 units.
    bool RobotInside() const;

    bool active = false;  // the current respawn point
    // The robot stood within reach last tick (not saved).
    bool robotInside = false;
    float scroll = 0.0f;
    float scrollSpeed = 1.0f;
    int32_t scrollPause = 0;
    int32_t pattern = 0;
    int32_t patternCountdown = 0;
    int32_t blink = 0;
    int32_t flickerCountdown = 100;
    float glow = 0.0f;

private:
    void Animate();
};
