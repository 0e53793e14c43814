#pragma once
// Telepad: a level object of kind Telepad; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class Telepad : public Player {
public:
    Telepad();
    bool CanDraw() override { return false; }

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    int32_t state = 0;   // the map uses the low two bits
    int32_t facing = 0;  // 0 below, 1 above, 2 right, 3 left
    bool enabled = false;
    IPoint hubCell;

    // ---- fields of the level format ----
    float charge = 0.0f;
    int32_t arrivalCooldown = 0;
};
