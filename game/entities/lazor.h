#pragma once
// Lazor: a level object of kind Lazor; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class Lazor : public Player {
public:
    Lazor();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;
};
