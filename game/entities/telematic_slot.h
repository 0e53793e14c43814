#pragma once
// Telematic_Slot: a level object of kind TelematicSlot; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class Telematic_Slot : public Player {
public:
    Telematic_Slot();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    IPoint hubCell;

    // ---- fields of the level format ----
    bool filled = false;
    bool robotNear = false;
};
