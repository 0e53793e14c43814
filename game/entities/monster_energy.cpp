#include "game/entities/monster_energy.h"

MonsterEnergy::MonsterEnergy() { kind = kKindMonsterEnergy; }
