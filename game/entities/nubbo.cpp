#include "game/entities/nubbo.h"

#include "game/levels/savegame.h"

Nubbo::Nubbo() { kind = kKindNubbo; }

void Nubbo::Update() {
    if (inactive) return;
    Player::Update();
}

bool Nubbo::CanDraw() { return !inactive && Player::CanDraw(); }

void Nubbo::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.Sync(&inactive);
    save.EndChunk();
}
