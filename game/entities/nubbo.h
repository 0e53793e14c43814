#pragma once
// Nubbo: a level object of kind Nubbo; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class Nubbo : public Player {
public:
    Nubbo();

    // Nothing while inactive.
    void Update() override;
    bool CanDraw() override;

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    bool inactive = false;  // neither updated nor drawn while set
};
