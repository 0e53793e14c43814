#pragma once
// Lever: a switch the robot flips by walking into it. It fires its key or,
// without one, reverses the belts.

#include <cstdint>

#include "game/entities/player.h"

class Lever : public Player {
public:
    Lever();

    void Update() override;
    void Draw() override;
    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    bool on = false;
    bool touched = false;
};
