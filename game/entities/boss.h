#pragma once
// Boss: a level object of kind Boss; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class Boss : public Player {
public:
    Boss();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    // ---- fields of the level format ----
    float direction = 0.0f;
    float pace = 0.0f;
    int32_t calmCountdown = 0;
    int32_t deathCountdown = 0;
    int32_t shotCountdown = 0;
    bool falling = false;
    float fallSpeed = 0.0f;
};
