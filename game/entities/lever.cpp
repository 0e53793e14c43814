#include "game/entities/lever.h"

#include "game/levels/savegame.h"

Lever::Lever() { kind = kKindLever; }

void Lever::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.EndChunk();
}
