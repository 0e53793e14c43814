#include "game/entities/buzzoid.h"

#include "game/levels/savegame.h"

Buzzoid::Buzzoid() { kind = kKindBuzzoid; }

void Buzzoid::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.EndChunk();
}
