#pragma once
// RedBaby: a level object of kind RedBaby; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class RedBaby : public Player {
public:
    explicit RedBaby(KespPoint at);

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;
};
