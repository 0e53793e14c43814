#pragma once
// Robot: the player's avatar, the one object the action mask steers. The
// World calls the control entry points (GoLeft ... StopRocketUp) before its
// object pass; Update then runs the robot's own tick: timers, walking,
// gravity, goo and spikes, the feet on belts and bouncers. Only cosmetic
// draws from gRand happen here; nothing draws from gPhysicsRand.

#include <cstdint>
#include <vector>

#include "engine/foundation/object.h"
#include "game/entities/player.h"

class Crate;

// The apps the robot can hold, in their save order.
enum RobotApp : int {
    kAppJump = 0,
    kAppJumpAddon = 1,
    kAppDefense = 2,
    kAppDefenseAddon = 3,
    kAppZoom = 4,
    kAppLaunch = 5,
    kAppHelmet = 6,
    kAppRedKey = 7,
    kAppGreenKey = 8,
    kAppBlueKey = 9,
    kAppExplozor = 10,
    kAppHaxxor = 11,
    kAppVelcro = 12,
    kAppTracks = 13,
    kAppCount = 14,
};

// Set while the up rocket's helmet hurts an object through its Ouch.
extern bool gHelmetOuch;

class Robot : public Player {
public:
    static constexpr int kRocketTicks = 120;
    static constexpr int kRespawnTicks = 30;
    static constexpr int kProtectTicks = 100;
    static constexpr int kStunTicks = 25;

    Robot();
    ~Robot() override;
    Robot(const Robot&) = delete;
    Robot& operator=(const Robot&) = delete;

    void Update() override;
    void Draw() override;
    bool CanDraw() override { return true; }
    void CheckMyFeet() override;
    using Player::Sync;
    // The base chunk, then a chunk of the robot's own fields.
    void Sync(SaveGame& save) override;

    // ---- movement, feet and gravity ----
    // Collision stepping: goo is solid vertically; the side rocket carries
    // the robot over spikes.
    KespPoint Move(KespPoint dir, float dist);
    // The throw of a bouncer column of height cells.
    void Zoing(int height, IPoint bouncer);
    void UpdateGravity();
    void CheckVelcro(float reach);
    // Physics 2: spikes pull a robot resting in them down.
    void SpikePull(float fall);
    // Kills a robot at the edge of a goo pool.
    void LavaDoubleCheck(int depth);

    // ---- controls ----
    void GoLeft();
    void GoRight();
    void Jump();
    void Shoot();
    void Rocket();
    void StopRocket();
    void RocketUp();
    void StopRocketUp();
    void UpdateControls();
    // Physics 2: starts pushing the crate ahead; whether a push started.
    bool PushCrate();

    // ---- damage and life ----
    void Die(bool inGoo, bool instant);
    void Respawn();
    void DrawBot();
    void DrawBoltGlow(KespPoint at, int index);

    // Whether the robot still holds what a powerup id names.
    bool KeepsPowerup(int id) const;
    bool HasApp(int app) const { return app >= 0 && app < kAppCount && apps[app]; }
    bool RocketRunning() const { return rocketTicks != 0; }
    bool UpRocketRunning() const { return upRocketTicks != 0; }
    // Whether the box one unit lower collides: the robot stands.
    bool Standing();

    // ---- fields, in declaration order ----
    float speed = 0.0f;
    float facing = 1.0f;
    float lookDir = 1.0f;
    float vy = 0.0f;
    float gravityScale = 1.0f;
    float bob = 0.0f;
    float bobSpeed = 0.0f;
    bool walking = false;
    float wheelPhase = 0.0f;
    bool fellFast = false;
    bool jumped = false;
    int32_t airJumps = 0;
    int32_t onGround = 0;
    float jumpPitch = 1.0f;
    bool wantLeft = false;
    bool wantRight = false;
    int32_t graceTicks = 0;
    bool inThrob = false;
    bool wasInThrob = false;
    KespPoint tickStart;
    KespPoint prevTickStart;
    Crate* pushedCrate = nullptr;
    int32_t gunGlow = 0;
    int32_t shotDelay = 0;
    bool shootHeld = false;
    float flashSpin[2] = {0.0f, 0.0f};
    int32_t rocketTicks = 0;
    bool rocketSpent = false;
    int32_t upRocketTicks = 0;
    bool upRocketSpent = false;
    float redTint = 0.0f;
    int32_t fastFallTicks = 0;
    float burn = 0.0f;
    bool zoinged = false;
    int32_t spare = 0;
    bool apps[kAppCount] = {};
    int32_t crystals = 0;
    int32_t goldKeys = 0;
    int32_t lazorPower = 0;
    std::vector<int32_t> appOrder;
    IPoint deathCell;
    int8_t velcroSide = 0;
    ObjectManager effects;
    int32_t invulnerableTicks = 0;
    int32_t stunTicks = 10;
    int32_t maxHealth = 1;
    int32_t respawnTicks = 0;

private:
    // End the crate push as Crate::EndPush does.
    void EndPush();
    void Exhaust(int count, bool up);
    void HelmetBump();
};
