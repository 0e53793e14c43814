#pragma once
// Nubbo: the level's goal. It settles onto the ground, rides belts, falls
// when the ground opens, dies in goo or on spikes, and wins the level when
// the robot comes within 35 units.

#include <cstdint>

#include "game/entities/player.h"

class Nubbo : public Player {
public:
    // The tail frame for each whole tail phase.
    static const int32_t mTailFrame[6];

    Nubbo();

    void Update() override;
    void Draw() override;
    // Drawn only while not gone.
    bool CanDraw() override;
    // The ground test: spikes, goo, belts and open ground below.
    void CheckMyFeet() override;
    using Player::Sync;
    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    // Ends the Nubbo: how 0 in goo at cell, 2 on spikes, else removed.
    void DieNubbo(int how, IPoint cell);

    float tailPhase = 0.0f;
    int32_t blinkTicks = 0;
    bool settlePending = true;
    bool falling = false;
    float fallSpeed = 0.0f;
    bool gone = false;  // neither updated nor drawn
};
