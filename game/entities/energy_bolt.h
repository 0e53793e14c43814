#pragma once
// EnergyBolt: a boss's shot. It flies in an arc, bursts on walls and crates,
// and hits the robot it touches.

#include <cstdint>
#include "engine/math/kesp_point.h"

#include "game/entities/player.h"

class EnergyBolt : public Player {
public:
    EnergyBolt();

    void Update() override;
    void Draw() override;
    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    float spin = 0.0f;
    float animPhase = 0.0f;
    KespPoint velocity;
};
