#pragma once
// Pickup: a collectible that gives the robot an app, a keycard, a crystal,
// a heart or a timesaver, or takes an app away again. It shows its message,
// records the change in the robot's app order and fades out.

#include <cstdint>

#include "game/entities/player.h"

class Robot;

// Lets the World's map read pickups' types and telepads' states.
void InstallMapMarkerFacts();

class Pickup : public Player {
public:
    static constexpr int kTypeCount = 36;

    Pickup();

    void Update() override;
    void Draw() override;
    using Player::Sync;
    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    // The number by which the game names the app of a pickup type.
    static int PowerupID(int type);
    // Applies a type's effect on the robot: fields, touch buttons, message
    // and app order.
    static void Apply(int type, Robot& robot);

    int32_t type = 0;  // 0 to 35
    float spin = 0.0f;
    bool taken = false;
    float fade = 1.0f;
};
