#pragma once
// RedBoss: a giant red guy. It walks, turns, rides belts and falls like a red
// guy; a hit turns it towards the robot and, after a moment of shaking, it
// lays one or two babies. Its death takes its family of hatched red guys
// with it.

#include <cstdint>

#include "engine/foundation/containers.h"
#include "game/entities/red_guy.h"

class RedBaby;
class Sprite;

class RedBoss : public RedGuy {
public:
    RedBoss();
    ~RedBoss() override;

    void Update() override;
    // A hit worth n + 1 points.
    void Ouch(int n) override;
    // Belts and goo under the three probes.
    void CheckMyFeet() override;
    using RedGuy::Sync;
    // The base chunk, then a chunk of its own fields (physics 2 adds a tail).
    void Sync(SaveGame& save) override;
    // The cells beside and above its own, while energyLevel is at most 2.
    void EatEnergy() override;
    void Energize() override;
    void DrawGuy() override;

    // Gives a baby this boss's family and doubles its health once per level.
    void Mother(RedBaby* baby);
    // Applies the family rule to the object list and the parked list.
    void KillFamily();
    void FixBossGraphic();

    // The frames of an energy level (null without the play sheet).
    static Array<Sprite>* SpriteSetFor(int level);

    Array<Sprite>* spriteSet = nullptr;  // not owned
    int32_t layCountdown = 0;
    int32_t layCooldown = 0;

private:
    void WalkStep();
    void FallStep();
    void Lay();
    void Die();
    void TouchTest();
};

// The red boss's frames of a level (null without the play sheet).
Array<Sprite>* FixRedBossGraphic(int level);
