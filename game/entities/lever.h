#pragma once
// Lever: a level object of kind Lever; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class Lever : public Player {
public:
    Lever();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    // ---- fields of the level format ----
    bool on = false;
    bool touched = false;
};
