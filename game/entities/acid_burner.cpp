#include "game/entities/acid_burner.h"

#include "game/levels/savegame.h"

AcidBurner::AcidBurner() { kind = kKindAcidBurner; }

void AcidBurner::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.EndChunk();
}
