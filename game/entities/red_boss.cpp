#include "game/entities/red_boss.h"

#include "game/levels/savegame.h"

RedBoss::RedBoss() { kind = kKindRedBoss; }

void RedBoss::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.EndChunk();
}
