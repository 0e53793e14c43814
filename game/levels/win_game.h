#pragma once
// WinGame: the native win screen in its smallest form, a CPU the size of the
// page that the application owns once it is added. Its dialog comes with the
// game's screens.

#include "engine/app/kesp_cpu.h"

class WinGame : public CPU {
public:
    WinGame();
    ~WinGame() override = default;
};
