#pragma once
// GunTarget: a level object of kind GunTarget; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class GunTarget : public Player {
public:
    GunTarget();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;
    // A shot hit the target.
    void Hit();

    bool armed = true;      // until shot
    int32_t countdown = 0;  // ticks until the key fires
};
