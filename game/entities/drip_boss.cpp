#include "game/entities/drip_boss.h"

#include "game/levels/savegame.h"

DripBoss::DripBoss() { kind = kKindDripBoss; }

void DripBoss::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.EndChunk();
}
