#pragma once
// AcidBurner: a level object of kind AcidBurner; its behaviour comes later.

#include <cstdint>
#include "engine/math/kesp_point.h"

#include "game/entities/player.h"

class AcidBurner : public Player {
public:
    AcidBurner();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    // ---- fields of the level format ----
    IPoint startCell;
    bool dropping = false;
    int32_t countdown = 0;
    int32_t state = 0;
    float fallSpeed = 0.0f;
    int32_t blocksLeft = 0;
    int32_t endCountdown = 0;
    float fade = 0.0f;
    int8_t stage = 1;
    IPoint meltCell;
    bool waiting = false;
};
