#pragma once
// AcidBurner: a level object of kind AcidBurner; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class AcidBurner : public Player {
public:
    AcidBurner();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;
};
