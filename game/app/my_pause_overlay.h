#pragma once
// The game's picture of the pause overlay: a dark checkerboard over the
// overlay's rectangle.

#include "engine/app/kesp_cpu.h"

class Graphics;

// Fills a width x height rectangle at the origin with 15 x 12 cells of black
// at alpha 0.48 and 0.5, alternating along rows and columns; nothing when
// either size is 0 or less. The colour ends opaque white.
void DrawPauseCheckerboard(Graphics& graphics, float width, float height);

class MyPauseOverlay : public CPU {
public:
    MyPauseOverlay() = default;
    ~MyPauseOverlay() override = default;
    void Draw() override;
};
