#include "game/entities/gun_target.h"

#include "game/levels/savegame.h"

GunTarget::GunTarget() { kind = kKindGunTarget; }

void GunTarget::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.Sync(&armed);
    save.Sync(&countdown);
    save.EndChunk();
}

void GunTarget::Hit() {}
