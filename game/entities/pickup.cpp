#include "game/entities/pickup.h"

#include "game/levels/savegame.h"

Pickup::Pickup() { kind = kKindPickup; }

void Pickup::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.Sync(&type);
    save.Sync(&taken, 1);
    save.EndChunk();
}
