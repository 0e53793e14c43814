#pragma once
// Telepad: a pad of one hub. Once the hub is on, the robot standing on the
// pad for 34 ticks is sent to the next pad of the hub.

#include <cstdint>

#include "game/entities/player.h"

class Telepad : public Player {
public:
    Telepad();

    void Update() override;
    // Drawn by the World after the objects, never by the object list.
    void Draw() override;
    bool CanDraw() override { return false; }
    using Player::Sync;
    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;
    // The robot stands on the pad (the pad in the near view).
    bool RobotOn() const;

    int32_t state = 0;   // the map uses the low two bits
    int32_t facing = 0;  // 0 below, 1 above, 2 right, 3 left
    bool enabled = false;
    IPoint hubCell;
    float light = 0.0f;
    float spin = 0.0f;
    float charge = 0.0f;
    int32_t arrivalCooldown = 0;
};
