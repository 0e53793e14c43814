#pragma once
// CrateButton: a level object of kind CrateButton; its behaviour comes later.

#include <cstdint>

#include "game/entities/player.h"

class CrateButton : public Player {
public:
    CrateButton();
    bool CanDraw() override { return false; }
};
