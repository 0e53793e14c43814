#include "game/entities/acid.h"

#include "game/levels/savegame.h"

Acid::Acid() { kind = kKindAcid; }

void Acid::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.EndChunk();
}
