#include "game/app/my_pause_overlay.h"

#include "engine/graphics/kesp_graphics.h"
#include "game/app/my_app.h"

MyPauseOverlay::~MyPauseOverlay() = default;

void MyPauseOverlay::Draw() {
    Graphics* g = G();
    if (!g || w <= 0.0f || h <= 0.0f) return;
    const float cellWidth = w / static_cast<float>(kColumns);
    const float cellHeight = h / static_cast<float>(kRows);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            g->SetColor(0.0f, 0.0f, 0.0f, ((row + column) & 1) == 0 ? 0.48f : 0.5f);
            g->FillRect(static_cast<float>(column) * cellWidth, static_cast<float>(row) * cellHeight, cellWidth,
                        cellHeight);
        }
    }
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void MyApp::ShowPauseOverlay() {
    MyPauseOverlay* overlay = new MyPauseOverlay;
    // Made while the application was already paused, it killed itself and
    // joined nothing: no manager would ever free it.
    if (overlay->IsKilled() && !overlay->mParent) delete overlay;
}
