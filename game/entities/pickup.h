#pragma once
// Pickup: a level object of kind Pickup; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class Pickup : public Player {
public:
    Pickup();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    int32_t type = 0;   // 0 to 18
    uint8_t taken = 0;  // 1 once collected
};
