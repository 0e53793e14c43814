#pragma once
// Buzzoid: a level object of kind Buzzoid; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class Buzzoid : public Player {
public:
    Buzzoid();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    // ---- fields of the level format ----
    float direction = 0.0f;
    float speed = 0.0f;
    int32_t turnTicks = 0;
    bool firstUpdate = false;
    int32_t dieTicks = 0;
};
