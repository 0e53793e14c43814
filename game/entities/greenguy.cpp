#include "game/entities/greenguy.h"

#include "game/levels/savegame.h"

Greenguy::Greenguy() { kind = kKindGreenguy; }

void Greenguy::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.EndChunk();
}
