#pragma once
// Coin: a level object of kind Coin; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class Coin : public Player {
public:
    Coin();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    // ---- fields of the level format ----
    float rise = 0.0f;  // below 0 once taken
};
