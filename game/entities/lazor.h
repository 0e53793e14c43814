#pragma once
// Lazor: a shot of the robot's gun. It flies along x until it hits a wall,
// a crate or a live object; a deadly shot blasts what lies around the hit.

#include <cstdint>

#include "game/entities/player.h"

class Lazor : public Player {
public:
    Lazor();

    void Update() override;
    void Draw() override;
    using Player::Sync;
    // Blows up the explosive and meltable blocks around a deadly hit.
    void ExplodeBlocks();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    float spin = 0.0f;  // degrees of the spinning glow
    float direction = 0.0f;
    float speedFactor = 1.0f;
    int32_t hitCountdown = 0;
    int32_t damage = 0;
    bool deadly = false;
};
