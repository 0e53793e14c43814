#include "game/entities/drip.h"

#include "game/levels/savegame.h"

Drip::Drip() { kind = kKindDrip; }

void Drip::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.EndChunk();
}

void DripColumnChanged(int, int) {}
