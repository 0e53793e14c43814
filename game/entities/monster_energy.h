#pragma once
// MonsterEnergy: a level object of kind MonsterEnergy; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class MonsterEnergy : public Player {
public:
    MonsterEnergy();
};
