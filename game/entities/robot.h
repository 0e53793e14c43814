#pragma once
// Robot: a level object of kind Robot; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class Crate;

class Robot : public Player {
public:
    Robot();

    // The effects of the action mask bits for one tick.
    void GoLeft();
    void GoRight();
    void Jump();
    void Shoot();
    void Rocket();
    void StopRocket();
    void RocketUp();
    void StopRocketUp();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    float verticalSpeed = 0.0f;  // positive downwards
    int32_t heartCapacity = 3;
    uint8_t jumpApp = 0;  // the apps: 1 while held
    uint8_t gunApp = 0;
    uint8_t rocketApp = 0;
    uint8_t skywardApp = 0;
    Crate* pushedCrate = nullptr;  // the crate being pushed
    bool redKeycard = false;
    bool greenKeycard = false;
    bool blueKeycard = false;
    int32_t goldKeycards = 0;
};
