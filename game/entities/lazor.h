#pragma once
// Lazor: a level object of kind Lazor; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class Lazor : public Player {
public:
    Lazor();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    float spin = 0.0f;  // degrees of the spinning glow
    float direction = 0.0f;
    float speedFactor = 1.0f;
    int32_t hitCountdown = 0;
    int32_t damage = 0;
    bool deadly = false;
};
