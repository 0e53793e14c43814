/*
 * Darkens the page under a pause by covering the overlay's own size, w by h, with translucent
 * black cells through the application's graphics; without an application it draws nothing.
 */
#include "game/app/my_pause_overlay.h"

#include "engine/app/kesp_app.h"
#include "engine/graphics/kesp_graphics.h"

void DrawPauseCheckerboard(Graphics& graphics, float width, float height) {
    if (width <= 0.0f || height <= 0.0f) return;
    // An area of 600 x 480 gives cells of 40 x 40.
    const float cellWidth = width / 15.0f;
    const float cellHeight = height / 12.0f;
    for (int row = 0; row < 12; ++row) {
        for (int column = 0; column < 15; ++column) {
            graphics.SetColor(0.0f, 0.0f, 0.0f, ((row + column) & 1) ? 0.5f : 0.48f);
            graphics.FillRect(static_cast<float>(column) * cellWidth, static_cast<float>(row) * cellHeight, cellWidth,
                              cellHeight);
        }
    }
    graphics.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void MyPauseOverlay::Draw() {
    if (gAppPtr) DrawPauseCheckerboard(gAppPtr->mGraphics, w, h);
}
