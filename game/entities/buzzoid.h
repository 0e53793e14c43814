#pragma once
// Buzzoid: a flying enemy that patrols left and right at one height,
// turning at walls and crates and speeding up after each turn.

#include <cstdint>

#include "game/entities/player.h"

class Buzzoid : public Player {
public:
    Buzzoid();

    void Update() override;
    void Draw() override;
    void Ouch(int damage) override;
    // Belts do not carry it.
    void CheckMyFeet() override {}
    // The base chunk, then a chunk of its own fields (direction twice, as
    // the format has it).
    void Sync(SaveGame& save) override;
    void Energize() override;

    // Whether a point stops a buzzoid flying in direction d.
    static bool Blocked(KespPoint p, float d);

    float direction = 0.0f;
    int32_t turnTicks = 0;
    float speed = 1.0f;
    float wingPhase = 0.0f;
    int32_t dieTicks = 10;
    float hurtFlash = 0.0f;
    bool firstUpdate = true;
};
