#pragma once
// BlueGuy: floats up and down between solid cells looking around with one
// eye; touching it kills the robot.

#include <cstdint>

#include "game/entities/player.h"

class BlueGuy : public Player {
public:
    BlueGuy();

    void Update() override;
    void Draw() override;
    void Ouch(int damage) override;
    void CheckMyFeet() override {}
    using Player::Sync;
    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;
    void Energize() override;
    void DrawGuy();

    float bodyPhase = 0.0f;
    float direction = 1.0f;
    float hurtFlash = 0.0f;
    int32_t deathTimer = 20;
    float verticalSpeed = -1.0f;
    int32_t blink = 0;
    float eyeAngle = 0.0f;
    float eyeTargetAngle = 0.0f;
    float eyeDistance = 4.0f;
    float eyeTargetDistance = 4.0f;
};
