#pragma once
// RedBaby: a level object of kind RedBaby; its behaviour comes later.

#include <cstdint>
#include "engine/math/kesp_point.h"

#include "game/entities/player.h"

class RedBaby : public Player {
public:
    explicit RedBaby(KespPoint at);

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    // ---- fields of the level format ----
    KespPoint velocity;
    float fallAcceleration = 0.0f;
    int32_t bounces = 0;
    int32_t family = 0;
};
