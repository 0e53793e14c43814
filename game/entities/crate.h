#pragma once
// Crate: a pushable 40 x 40 box (kind 28). It appends itself to the World's
// crate list when made and takes itself out when destroyed; the World's
// collision tests treat every live crate as solid.

#include <cstdint>

#include "game/entities/player.h"

class Crate : public Player {
public:
    Crate();
    ~Crate() override;

    // How far the crate could move horizontally toward dx: 0 to |dx|.
    float Room(float dx);
    // Ends the robot's push of this crate.
    void EndPush();

    float pushSpeed = 0.0f;  // the robot's push: -1, 0 or 1
    bool falling = false;
    float fallSpeed = 0.0f;
    float fallDistance = 0.0f;
    float sinkDepth = 0.0f;  // above 0: sinking into goo
    int32_t beltCode = 0;    // the belt ridden (0, 59 or 60)
};
