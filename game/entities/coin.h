#pragma once
// Coin: a spinning collectible. The robot takes it by touching it; the
// World counts the coins and opens the coin gates after the last one.

#include <cstdint>

#include "game/entities/player.h"

class Coin : public Player {
public:
    Coin();

    void Update() override;
    void Draw() override;
    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    // Frames of the coin animation (the sheet's, or its known count).
    static int FrameCount();

    float frame = 0.0f;
    float rise = 0.0f;
    float white = 0.0f;
};

// The touch test of coins, levers and radios: the robot's box widened by
// margin left and right and 7.5 at top and bottom strictly overlaps the
// object's box. False without a robot.
bool RobotTouches(const Player& object, float margin);
