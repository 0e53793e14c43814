#pragma once
// BlueGuy: a level object of kind BlueGuy; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class BlueGuy : public Player {
public:
    BlueGuy();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    // ---- fields of the level format ----
    float verticalSpeed = 0.0f;
    int32_t deathTimer = 0;
};
