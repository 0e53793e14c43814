#pragma once
// AcidBurner: the acid a deadly shot leaves in a meltable block. It warms
// up, dissolves the block, eats down through up to three more, sets off
// explosive blocks and hurts the robot while it glows; spent, it leaves a
// scorch mark that waits for its cell to empty.

#include <cstdint>
#include "engine/math/kesp_point.h"

#include "game/entities/player.h"

class AcidBurner : public Player {
public:
    AcidBurner();

    void Update() override;
    void Draw() override;
    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    // Hurts the robot when its box touches the burner's.
    void HitRobot();
    // Dissolves meltCell and decides the next step from the cell below.
    void MeltDown();

    float fade = 0.0f;
    bool dropping = false;
    int8_t stage = 1;  // 1 warming up, 0 working, below 0 cooling
    IPoint startCell;
    IPoint meltCell;
    int32_t countdown = 0;
    int32_t state = 0;  // 0 melting, 1 fading, 2 dropping, 3 exploding
    float fallSpeed = 1.0f;
    int32_t blocksLeft = 3;
    bool waiting = false;
    int32_t endCountdown = 0;
};

// The contact test the small enemies share: the robot's box, 2.5 wider on
// each side and 2.5 shorter at top and bottom, against the object's box.
void HurtRobotOnContact(const Player& object);
