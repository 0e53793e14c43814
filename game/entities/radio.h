#pragma once
// Radio: a level object of kind Radio; its behaviour comes later.

#include <cstdint>
#include "engine/foundation/kesp_string.h"

#include "game/entities/player.h"

class Radio : public Player {
public:
    Radio();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    // ---- fields of the level format ----
    String text;
};
