#include "game/entities/coin.h"

#include "game/levels/savegame.h"

Coin::Coin() { kind = kKindCoin; }

void Coin::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.EndChunk();
}
