#pragma once
// Acid: a level object of kind Acid; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class Acid : public Player {
public:
    Acid();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    Drip* drip = nullptr;  // the drip that dropped it, or none

    // ---- fields of the level format ----
    float speed = 0.0f;
    bool hitRobot = false;
};
