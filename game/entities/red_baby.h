#pragma once
// RedBaby: a balled-up red guy laid by a red boss. It flies in an arc,
// bounces twice and hatches into a red guy on its third landing; it sinks
// in goo and hurts the robot by touch.

#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/math/kesp_point.h"
#include "game/entities/player.h"

class Sprite;

class RedBaby : public Player {
public:
    // Flies from near `at`, towards the robot unless the draw says otherwise.
    explicit RedBaby(KespPoint at);

    void Update() override;
    void Draw() override;
    // Lowers the health the hatched red guy takes.
    void Ouch(int n) override;
    using Player::Sync;
    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;
    void Energize() override;

    float fallAcceleration = 0.0f;
    KespPoint velocity;
    float hurtFlash = 1.0f;
    float rotation = 0.0f;  // degrees
    int32_t bounces = 0;
    int32_t family = 0;
    Array<Sprite>* spriteSet = nullptr;  // not owned

private:
    bool Blocked(KespPoint q);
    void Hatch();
};
