#pragma once
// Drip: a level object of kind Drip; its behaviour comes later.

#include <cstdint>
#include <vector>

#include "game/entities/player.h"

// A cell of column x changed: the drip sources of that column look again.
void DripColumnChanged(int x, int y);

class Drip : public Player {
public:
    Drip();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    // ---- fields of the level format ----
    struct VirtualDrop {
        int32_t tickFallen = 0;
        int32_t energyLevel = 0;
    };
    int32_t dropCountdown = 0;
    int32_t dropAnimation = 0;
    int32_t deathTimer = 0;
    int32_t tickCounter = 0;
    std::vector<VirtualDrop> drops;
};
