#include "game/entities/blue_guy.h"

#include "game/levels/savegame.h"

BlueGuy::BlueGuy() { kind = kKindBlueGuy; }

void BlueGuy::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.EndChunk();
}
