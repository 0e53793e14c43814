#pragma once
// Crate: a pushable 40 x 40 box (kind 28). It appends itself to the World's
// crate list when made and takes itself out when destroyed; the World's
// collision tests treat every live crate as solid.

#include "game/entities/player.h"

class Crate : public Player {
public:
    Crate();
    ~Crate() override;
};
