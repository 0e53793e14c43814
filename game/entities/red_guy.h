#pragma once
// RedGuy: a level object of kind RedGuy; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class RedGuy : public Player {
public:
    RedGuy();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    // ---- fields of the level format ----
    float facing = 0.0f;
    float stridePhase = 0.0f;
    float walkPhase = 0.0f;
    float walkRate = 0.0f;
    int32_t deathTimer = 0;
    bool hatched = false;
    int32_t reserved = 0;
    bool falling = false;
    float fallSpeed = 0.0f;
    int32_t stepCounter = 0;
    int32_t family = 0;
    bool killedWithFamily = false;
};
