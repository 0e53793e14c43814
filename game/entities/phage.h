#pragma once
// Phage: a level object of kind Phage; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class Phage : public Player {
public:
    Phage();
    ~Phage() override;

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    bool inPhageList = false;

    // ---- fields of the level format ----
    float heading = 0.0f;
    float speed = 0.0f;
    float topSpeed = 0.0f;
    float turnRate = 0.0f;
    int32_t chasing = 0;
    int32_t awakeTicks = 0;
    float size = 0.0f;
    int32_t frame = 0;
    int8_t beat = 0;
    float squash = 0.0f;
};
