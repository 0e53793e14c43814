#pragma once
// MonsterEnergy: a pulsing energy token that enemies eat. It keeps the base
// update and the base chunk.

#include <cstdint>

#include "game/entities/player.h"

class MonsterEnergy : public Player {
public:
    MonsterEnergy();

    void Draw() override;

    // The drawn scale at an application update count.
    static float PulseScale(int updateCount);
};
