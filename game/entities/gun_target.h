#pragma once
// GunTarget: a target a shot can hit once; 50 ticks later it fires its key
// or opens the nearest virus door.

#include <cstdint>

#include "game/entities/player.h"

class GunTarget : public Player {
public:
    GunTarget();

    void Update() override;
    void Draw() override;
    using Player::Sync;

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;
    // A shot hit the target.
    void Hit();

    bool armed = true;  // until shot
    int32_t wobbleCountdown = 0;
    float wobbleScale = 1.0f;
    float wobbleFlip = 1.0f;
    int32_t countdown = 0;  // ticks until the hit target fires
};
