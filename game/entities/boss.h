#pragma once
// Boss: a level object of kind Boss; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class Boss : public Player {
public:
    Boss();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;
};
