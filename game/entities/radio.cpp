#include "game/entities/radio.h"

#include "game/levels/savegame.h"

Radio::Radio() { kind = kKindRadio; }

void Radio::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.EndChunk();
}
