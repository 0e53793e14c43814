#include "game/entities/red_guy.h"

#include "game/levels/savegame.h"

RedGuy::RedGuy() { kind = kKindRedGuy; }

void RedGuy::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.EndChunk();
}
