#pragma once
// Greenguy: a creature rooted in its cell that stretches its neck up toward
// the robot and hurts it on contact; it dies when the cell under it opens
// or a crate lands on it.

#include <cstdint>

#include "game/entities/player.h"

class Greenguy : public Player {
public:
    static constexpr int kNeckPieces = 20;

    Greenguy();

    void Update() override;
    void Draw() override;
    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    int32_t animPhase = 0;
    float facing = -1.0f;
    float reach = 0.0f;
    float targetReach = 0.0f;
    int32_t holdTicks = 0;
    float eyeShift = 0.0f;
    KespPoint wobble[kNeckPieces][2];
    int8_t tickCycle = 0;
};

// Whether a point lies in the World's view grown by 400 on every side.
bool InEnemyWindow(KespPoint p);
// The death burst of the small enemies: two rings of 12 sparks, the first
// tinted.
void MakeCritterBurst(KespPoint at, float r, float g, float b);
// An enemy's death: timer bonus and sound, then the burst.
void CritterDies(Player& who, float r, float g, float b);
