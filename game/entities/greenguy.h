#pragma once
// Greenguy: a level object of kind Greenguy; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class Greenguy : public Player {
public:
    Greenguy();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;
};
