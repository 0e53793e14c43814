#pragma once
// RedGuy: a level object of kind RedGuy; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class RedGuy : public Player {
public:
    RedGuy();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;
};
