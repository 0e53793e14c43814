/*
 * Activates a key once each time a crate comes to rest in the button's cell. Update refreshes the
 * cell, asks Pressed and acts only on the change from up to down.
 */
#include "game/entities/crate_button.h"

#include <cmath>
#include <cstdint>

#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/crate.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

CrateButton::CrateButton() {
    kind = kKindCrateButton;
    health = 1;
    live = false;
}

void CrateButton::Sync(SaveGame& save) {
    Player::Sync(save);
    // The class decides the kind, whatever a damaged file says.
    if (!save.mSaving) kind = kKindCrateButton;
}

bool CrateButton::Pressed() {
    World* w = gWorld;
    // The INT32_MAX test keeps cell.y + 1 from overflowing. The cell below must be solid to
    // crates.
    if (!w || cell.y == INT32_MAX || !w->CrateSolid(cell.x, cell.y + 1, 0.0f)) return false;
    float floorY = static_cast<float>(cell.y + 1) * 40.0f;
    float left = static_cast<float>(cell.x) * 40.0f;
    for (Crate* crate : w->crates) {
        if (!crate || crate->IsKilled() || crate->sinkDepth > 0.0f) continue;
        // The crate's centre decides the column: cell 2 takes 80 up to, but not including, 120.
        if (std::fabs(crate->position.y + 20.0f - floorY) <= 0.01f && crate->position.x >= left &&
            crate->position.x < left + 40.0f)
            return true;
    }
    return false;
}

void CrateButton::Update() {
    World* w = gWorld;
    if (!w) return;
    // The button's cell is the one it stands in: nothing else keeps its
    // cell, since it does not run Player::Update.
    cell = World::WorldToGrid(position);
    bool was = pressed;
    pressed = Pressed();
    // A crate that stays put does not fire again; key 0 activates nothing.
    if (pressed && !was && key != 0) {
        PlaySound("sounds://plate_clack", 1.0f, w->GetVolume(position));
        w->Activate(key, cell);
    }
}

void CrateButton::Draw() {
    if (!gBundle_Play) return;
    Array<Sprite>& frames = gBundle_Play->mCrateButton;
    if (frames.mSize <= 0) return;
    int frame = pressed ? 1 : 0;
    // A sheet with a single frame shows it for both states.
    if (frame >= frames.mSize) frame = frames.mSize - 1;
    frames[frame].Center(position);
}
