#pragma once
// Boss: the blue boss. It walks to and fro on its floor, turns at ledges,
// walls and crates, rides belts, falls, fires pairs of energy bolts and drops
// slime globs. Hits make it faster for a while; monster energy doubles its
// health. At the end of its death countdown it bursts and tells the World.

#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/math/graphics_types.h"
#include "game/entities/player.h"

class Sprite;

// The walk-cycle frame (added to 5) for each whole anim frame.
extern const int32_t gBossFrame[7];

class Boss : public Player {
public:
    static constexpr int kEyes = 11;

    Boss();

    void Update() override;
    void Draw() override;
    // A hit worth n + 1 points.
    void Ouch(int n) override;
    // Belts and goo under the three probes.
    void CheckMyFeet() override;
    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;
    // The cells beside and above its own, while energyLevel is at most 2.
    void EatEnergy() override;
    void Energize() override;

    void DrawGuy();
    void FixBossGraphic();

    // The walking direction a position picks: +1 or -1.
    static float DirectionFor(float x, float y);
    // The frames of an energy level (null without the play sheet).
    static Array<Sprite>* SpriteSetFor(int level);

    Array<Sprite>* spriteSet = nullptr;  // not owned
    float animFrame = 0.0f;
    int32_t blinkTicks[kEyes] = {};
    float eyeAngle[kEyes] = {};
    float breathAngle = 0.0f;
    float pace = 1.0f;
    float direction = 0.0f;
    float glow = 0.0f;
    int32_t deathCountdown = 40;
    int32_t globCountdown = 0;
    int32_t shotCountdown = 10;
    int32_t calmCountdown = 500;
    bool falling = false;
    float fallSpeed = 0.0f;

    // Set once the sprite set has been chosen (it may still be null).
    bool spriteSetChosen = false;

private:
    void WalkStep();
    void FallStep();
    void Die();
    void Burst();
    void Shoot();
};

// The burst of a dying boss: two rings, a flash, chunks and a rain of debris,
// all cosmetic. The tints and sprites differ by boss.
struct BossBurst {
    Color blueRing{0.3f, 0.5f, 1.0f, 1.0f};
    Color flash{0.5f, 1.0f, 0.5f, 1.0f};
    Sprite* chunk = nullptr;
};
void MakeBossBurst(KespPoint at, const BossBurst& look);
