#include "game/entities/boss.h"

#include "game/levels/savegame.h"

Boss::Boss() { kind = kKindBoss; }

void Boss::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.EndChunk();
}
