#pragma once
// Computer: a sad wall computer guarding a door. The robot with the hacking
// app, in view and within 60 units, hacks it; 49 ticks later it fires its key
// or opens the nearest computer door.

#include <cstdint>

#include "game/entities/player.h"

class Computer : public Player {
public:
    static constexpr int kFireTicks = 49;

    Computer();

    // Does not run the base step: no energy, no parking.
    void Update() override;
    void Draw() override;
    using Player::Sync;
    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    bool hacked = false;
    int32_t blink = 0;
    float phase = 0.0f;
    float glow = 0.0f;
    int32_t fireCountdown = 0;
};
