#include "game/entities/lazor.h"

#include "game/levels/savegame.h"

Lazor::Lazor() { kind = kKindLazor; }

void Lazor::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.EndChunk();
}
