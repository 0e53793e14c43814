#pragma once
// Boss: the blue boss. It walks to and fro on its floor, turns at ledges,
// walls and crates, rides belts, falls, fires pairs of energy bolts and drops
// slime globs. Hits make it faster for a while; monster energy doubles its
// health. At the end of its death countdown it bursts and tells the World.

#include <cstdint>
#include <functional>

#include "engine/foundation/containers.h"
#include "engine/math/graphics_types.h"
#include "game/entities/player.h"

class Graphics;
class Sprite;
class World;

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

// The steps every boss's death shares, after Kill and the achievement: the
// hit and kill sounds, the World's flash and shake, and its note of the boss
// killed at `at`.
void BossDeathSteps(World* w, KespPoint at, int key);

// Rides the belts under three probes 22 below p: at its x and reach to either
// side. Answers whether the middle probe stands in goo.
bool RideBossBelts(Player& p, float reach);
// Eats the energy of the cells beside and above p's, while its energyLevel is
// at most 2.
void EatBossEnergy(Player& p);
// Doubles p's health (wrapping) and raises its energy level, at most to 3.
void EnergizeBoss(Player& p);
// The frames of energy level `level` out of a boss's four sets.
Array<Sprite>* BossSetFor(int level, Array<Sprite>& one, Array<Sprite>& two, Array<Sprite>& three, Array<Sprite>& four);
// Draws a boss, then once more in white while it is doomed (fading in over
// its 40-tick death countdown) or glowing.
void DrawBossGlowing(Graphics* g, bool doomed, int32_t deathCountdown, float glow,
                     const std::function<void()>& drawGuy);
// Frame i of a set, or null without the set or that frame.
Sprite* BossFrame(Array<Sprite>* set, int i);
