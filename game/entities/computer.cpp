#include "game/entities/computer.h"

#include "game/levels/savegame.h"

Computer::Computer() { kind = kKindComputer; }

void Computer::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.EndChunk();
}
