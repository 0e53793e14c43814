#pragma once
// DripBoss: a level object of kind DripBoss; its behaviour comes later.

#include <cstdint>
#include "engine/math/kesp_point.h"

#include "game/entities/player.h"

class DripBoss : public Player {
public:
    DripBoss();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    // ---- fields of the level format ----
    KespPoint direction;
    float speed = 0.0f;
    float speedDecay = 0.0f;
    KespPoint axisFactors;
    KespPoint sparePoint;
    int32_t stuckCount = 0;
    int32_t acidCountdown = 0;
    int32_t acidPeriod = 0;
    int32_t deathCountdown = 0;
};
