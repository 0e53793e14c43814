#include "game/entities/telematic.h"

#include "game/levels/savegame.h"

Telematic::Telematic() {
    kind = kKindTelematic;
    pads.mUnique = false;
}

void Telematic::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.Sync(&neededCrystals);
    save.Sync(&crystalCount);
    save.Sync(&on);
    save.Sync(&broken);
    save.Sync(&padOrder);
    save.EndChunk();
}

void Telematic::AddCrystal(int) {}

void Telematic::SortTelepads() {}
