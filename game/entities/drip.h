#pragma once
// Drip: a level object of kind Drip; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

// A cell of column x changed: the drip sources of that column look again.
void DripColumnChanged(int x, int y);

class Drip : public Player {
public:
    Drip();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;
};
