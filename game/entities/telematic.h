#pragma once
// Telematic: a teleporter hub. It comes on once it holds the crystals it
// needs and then sends the robot from each of its pads to the next one, the
// pads taken in the order of their angle around the hub.

#include <cstdint>
#include "engine/math/kesp_point.h"

#include "engine/foundation/containers.h"
#include "game/entities/player.h"

class Telepad;

class Telematic : public Player {
public:
    Telematic();

    void Update() override;
    void Draw() override;
    using Player::Sync;
    // The base chunk, then a chunk of its own fields (not the bars, the pad
    // list or the switched-off flag).
    void Sync(SaveGame& save) override;
    // Adds n crystals; switches the hub on once it holds the crystals it needs.
    void AddCrystal(int n);
    // Orders the pads by their angle about the hub, the first appended again.
    void SortTelepads();
    // Sends the robot from the pad to the next one of the list.
    void Teleport(Telepad* from);

    int32_t neededCrystals = 0;
    int32_t crystalCount = 0;
    bool on = false;
    bool broken = false;         // switched off: never comes on
    int32_t padOrder = 0;        // the turning direction; 1: pads taken clockwise
    PointerList<Telepad*> pads;  // may hold a pad twice
    float scroll = 0.0f;
    float scrollSpeed = 1.0f;
    int32_t scrollPause = 0;
    int32_t pattern = 0;
    int32_t patternCountdown = 0;
    int32_t blink = 0;
    int32_t flickerCountdown = 100;
    float barLevels[6] = {};
    float barTargets[6] = {};
    float lightTime = 0.0f;
    float glow = 0.0f;  // white flash when the hub comes on
    IPoint lastDepartureCell;
};
