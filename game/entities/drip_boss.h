#pragma once
// DripBoss: a level object of kind DripBoss; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class DripBoss : public Player {
public:
    DripBoss();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;
};
