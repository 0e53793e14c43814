#pragma once
// Acid: a drop from a drip. It falls, eats energy on its way, kills the robot
// it touches (unless the robot wears its helmet app) and splashes on the
// first solid cell or crate.

#include <cstdint>

#include "game/entities/drip.h"
#include "game/entities/player.h"

class Acid : public Player {
public:
    Acid();

    void Update() override;
    void Draw() override;
    void CheckMyFeet() override {}
    using Player::Sync;
    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;
    void Energize() override;
    // The splash: sound, effects, and the drop is killed.
    void Plop();
    // One fall step of a drop state.
    void StepDrop(DropState& state);

    float spin = 0.0f;
    float speed = 5.0f;
    Drip* drip = nullptr;  // the drip that dropped it, or none
    bool hitRobot = false;
};
