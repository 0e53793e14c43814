#include "game/entities/phage.h"

#include "game/levels/savegame.h"
#include "game/world/world.h"

Phage::Phage() {
    // Physics version 1 gave phages the radio's kind.
    kind = (gWorld && gWorld->physics <= 1) ? kKindRadio : kKindPhage;
    gPhageList.Add(this);
    inPhageList = true;
}

Phage::~Phage() {
    if (inPhageList) gPhageList.Remove(this);
    inPhageList = false;
}

void Phage::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.Sync(&inPhageList);
    save.EndChunk();
}
