/*
 * Stores or restores the base fields as one chunk, where the order of calls is the layout.
 */
#include "game/entities/player.h"

#include "game/levels/savegame.h"

void Player::Sync(SaveGame& save) {
    save.StartChunk();
    save.Sync(&kind);
    save.Sync(&position);
    save.Sync(&health);
    save.Sync(&live);
    save.Sync(&cell);
    save.Sync(&box);
    save.Sync(&outsideCount);
    save.Sync(reinterpret_cast<char*>(&energyLevel));
    save.EndChunk();
}
