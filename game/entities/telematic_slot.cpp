#include "game/entities/telematic_slot.h"

#include "game/levels/savegame.h"

Telematic_Slot::Telematic_Slot() { kind = kKindTelematicSlot; }

void Telematic_Slot::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.Sync(&hubCell);
    save.EndChunk();
}
