#include "game/entities/red_baby.h"

#include "game/levels/savegame.h"

RedBaby::RedBaby(KespPoint at) {
    kind = kKindRedBaby;
    position = at;
}

void RedBaby::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.EndChunk();
}
