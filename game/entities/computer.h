#pragma once
// Computer: a level object of kind Computer; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class Computer : public Player {
public:
    Computer();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    // ---- fields of the level format ----
    bool hacked = false;
    int32_t fireCountdown = 0;
};
