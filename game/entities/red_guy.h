#pragma once
// RedGuy: walks along floors, turns at walls and ledges, rides belts, falls,
// dies in goo and is hurt by spikes; touching it kills the robot.

#include <cstdint>

#include "game/entities/player.h"

class RedGuy : public Player {
public:
    RedGuy();
    ~RedGuy() override;

    void Update() override;
    void Draw() override;
    void Ouch(int damage) override;
    // Goo and belts under the feet.
    void CheckMyFeet() override;
    using Player::Sync;
    // The base chunk, then a chunk of its own fields (physics 2 adds a tail).
    void Sync(SaveGame& save) override;
    void Energize() override;
    // The guy's sprites without any white overlay.
    virtual void DrawGuy();

    float walkPhase = 0.0f;
    float stridePhase = 0.0f;
    float facing = 1.0f;  // walks towards -facing
    float walkRate = 6.0f;
    float hurtFlash = 0.0f;
    int32_t deathTimer = 20;
    bool hatched = false;
    int32_t family = 0;
    bool killedWithFamily = false;
    int32_t reserved = 0;
    bool falling = false;
    float fallSpeed = 0.0f;
    int32_t stepCounter = 0;
};
