#include "game/entities/nubbo.h"

#include "game/levels/savegame.h"

Nubbo::Nubbo() { kind = kKindNubbo; }

void Nubbo::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.Sync(&inactive);
    save.EndChunk();
}
