#include "game/entities/energy_bolt.h"

#include "game/levels/savegame.h"

EnergyBolt::EnergyBolt() { kind = kKindEnergyBolt; }

void EnergyBolt::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.EndChunk();
}
