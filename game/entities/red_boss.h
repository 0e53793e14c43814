#pragma once
// RedBoss: a level object of kind RedBoss; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class RedBoss : public Player {
public:
    RedBoss();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;
};
