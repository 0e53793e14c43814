#pragma once
// Telematic_Slot: a crystal slot of one hub. The robot standing at it with a
// quantum crystal puts the crystal in and the hub gains one.

#include <cstdint>

#include "game/entities/player.h"

class Telematic_Slot : public Player {
public:
    Telematic_Slot();

    void Update() override;
    void Draw() override;
    using Player::Sync;
    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    bool filled = false;
    float spin = 0.0f;
    IPoint hubCell;
    bool robotNear = false;
};
