#pragma once
// MyPauseOverlay: the game's pause screen over everything while the game is
// in the background; a checkerboard of translucent black cells. The pausing,
// the isolation and the touch that resumes are PauseOverlay's.

#include "engine/ui/kesp_pause_overlay.h"

class MyPauseOverlay : public PauseOverlay {
public:
    static constexpr int kColumns = 15;
    static constexpr int kRows = 12;

    MyPauseOverlay() = default;
    ~MyPauseOverlay() override;

    // 15 x 12 cells over the rectangle, alpha 0.48 and 0.5 alternating;
    // nothing for an empty rectangle. Leaves the colour opaque white.
    void Draw() override;
};
