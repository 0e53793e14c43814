#include "game/entities/telepad.h"

#include "game/levels/savegame.h"

Telepad::Telepad() { kind = kKindTelepad; }

void Telepad::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.Sync(&state);
    save.Sync(&facing);
    save.Sync(&enabled);
    save.Sync(&hubCell);
    save.EndChunk();
}
