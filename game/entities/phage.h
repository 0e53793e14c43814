#pragma once
// Phage: a level object of kind Phage; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class Phage : public Player {
public:
    Phage();
    ~Phage() override;

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    bool inPhageList = false;
};
