#pragma once
// Computron: a level object of kind Computron; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class Computron : public Player {
public:
    Computron();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    bool active = false;  // the current respawn point
    // The robot stood within reach last tick (not saved).
    bool robotInside = false;
};
