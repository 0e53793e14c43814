/*
 * A switch that flips once per contact: Update compares this tick's touch with the stored one and
 * acts only when it changes from untouched to touched.
 */
#include "game/entities/lever.h"

#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/coin.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

Lever::Lever() {
    kind = kKindLever;
    health = 1;
    live = false;
    box = KespRect(0.0f, 0.0f, 0.0f, 0.0f);
}

void Lever::Update() {
    World* w = gWorld;
    if (!w) return;
    bool before = touched;
    if (RobotTouches(*this, 32.5f)) {
        touched = true;
        // A robot that stays within reach keeps touched set, so the lever flips again only after
        // the robot has left and come back.
        if (!before) {
            PlaySound("sounds://click", 1.0f, 1.0f);
            on = !on;
            if (key != 0)
                w->Activate(key, World::WorldToGrid(position));
            else
                w->beltTarget = -w->beltTarget;
            PlaySound("sounds://switch", 1.0f, 1.0f);
        }
    } else {
        touched = false;
    }
}

void Lever::Draw() {
    if (!gBundle_Play || gBundle_Play->mLever.mSize < 2) return;
    gBundle_Play->mLever[on ? 1 : 0].Center(position.x + 4.0f, position.y + 4.0f);
}

void Lever::Sync(SaveGame& save) {
    Player::Sync(save);
    if (!save.mSaving) kind = kKindLever;
    save.StartChunk();
    save.Sync(&on);
    // Saved so that loading a game with the robot already at the lever does not count as a new
    // touch.
    save.Sync(&touched);
    save.EndChunk();
}
