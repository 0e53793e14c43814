#include "game/entities/computron.h"

#include "game/levels/savegame.h"

Computron::Computron() { kind = kKindComputron; }

void Computron::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.Sync(&active);
    save.EndChunk();
}
