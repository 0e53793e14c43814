#pragma once
// CrateButton: a floor button that activates its key when a crate comes to
// rest in its cell. The World draws it (physics 2 only).

#include <cstdint>

#include "game/entities/player.h"

class CrateButton : public Player {
public:
    CrateButton();

    void Update() override;
    void Draw() override;
    bool CanDraw() override { return false; }
    using Player::Sync;
    // The base chunk only.
    void Sync(SaveGame& save) override;

    // Whether a resting crate stands in the button's cell.
    bool Pressed();

    bool pressed = false;
};
