#pragma once
// EnergyBolt: a level object of kind EnergyBolt; its behaviour comes later.

#include <cstdint>
#include "engine/math/kesp_point.h"

#include "game/entities/player.h"

class EnergyBolt : public Player {
public:
    EnergyBolt();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    // ---- fields of the level format ----
    KespPoint velocity;
};
