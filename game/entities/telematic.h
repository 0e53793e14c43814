#pragma once
// Telematic: a level object of kind Telematic; its behaviour comes later.

#include <cstdint>
#include "engine/math/kesp_point.h"

#include "engine/foundation/containers.h"
#include "game/entities/player.h"

class Telepad;

class Telematic : public Player {
public:
    Telematic();

    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;
    // Adds n crystals; switches the hub on once it holds the crystals it needs.
    void AddCrystal(int n);
    // Orders the pads by their angle about the hub, the first appended again.
    void SortTelepads();

    int32_t neededCrystals = 0;
    int32_t crystalCount = 0;
    bool on = false;
    bool broken = false;
    int32_t padOrder = 0;        // 1: pads taken clockwise
    PointerList<Telepad*> pads;  // may hold a pad twice
    float barLevels[6] = {};
    float barTargets[6] = {};
    float glow = 0.0f;  // white flash when the hub comes on

    // ---- fields of the level format ----
    IPoint departureCell;  // the last departure
};
