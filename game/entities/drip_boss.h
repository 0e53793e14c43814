#pragma once
// DripBoss: a floating boss with seven wobbling eyes. It flies diagonally,
// bouncing off walls, floors and ceilings, and every so often weeps a volley
// of acid drops from a random half of its eyes. Touching it hurts the robot;
// hits make it dash and weep more often. Monster energy doubles its health.
// At the end of its death countdown it bursts and tells the World.

#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/math/kesp_point.h"
#include "game/entities/player.h"

class Sprite;

class DripBoss : public Player {
public:
    static constexpr int kEyes = 7;

    DripBoss();

    void Update() override;
    void Draw() override;
    // A hit worth n + 1 points.
    void Ouch(int n) override;
    // No belts, no goo test.
    void CheckMyFeet() override {}
    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;
    // The nine cells around and including its own, while energyLevel is at
    // most 2.
    void EatEnergy() override;
    void Energize() override;

    void DrawGuy();
    void FixBossGraphic();

    // The diagonal of flight a position picks: each part +1 or -1.
    static KespPoint DirectionFor(float x, float y);
    // The frames of an energy level (null without the play sheet).
    static Array<Sprite>* SpriteSetFor(int level);
    // Where eye i sits, relative to the boss's position.
    static KespPoint EyePoint(int i);

    Array<Sprite>* spriteSet = nullptr;  // not owned
    float glow = 0.0f;
    int32_t blinkTicks = 0;
    int32_t blinkPause = 0;
    // Per eye: (wobble angle, turning rate), degrees.
    KespPoint wobble[kEyes];

    // ---- fields of the level format ----
    KespPoint direction;
    float speed = 1.0f;
    float speedDecay = 0.1f;
    KespPoint axisFactors{1.0f, 1.0f};
    KespPoint sparePoint;
    int32_t stuckCount = 0;
    int32_t acidCountdown = 100;
    int32_t acidPeriod = 100;
    int32_t deathCountdown = 40;

    // Set once the sprite set has been chosen (it may still be null).
    bool spriteSetChosen = false;

private:
    void FlightStep();
    void VolleyStep();
    void Die();
};
