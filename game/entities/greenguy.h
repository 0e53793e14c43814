#pragma once
// Greenguy: a level object of kind Greenguy; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class Greenguy : public Player {
public:
    Greenguy();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    // ---- fields of the level format ----
    float reach = 0.0f;
    float targetReach = 0.0f;
    int32_t holdTicks = 0;
    int8_t tickCycle = 0;
};
