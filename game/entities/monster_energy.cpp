#include "game/entities/monster_energy.h"

#include "engine/foundation/host.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"

namespace {

// The energy icon among the tile sheet's pickup icons.
constexpr int kEnergyIcon = 10;

}  // namespace

MonsterEnergy::MonsterEnergy() {
    kind = kKindMonsterEnergy;
    health = 1;
    live = false;
    box = KespRect(0.0f, 0.0f, 60.0f, 60.0f);
}

float MonsterEnergy::PulseScale(int updateCount) {
    // In 64 bits: three times any count stays exact; the remainder is 0..24.
    int64_t step = (3 * static_cast<int64_t>(updateCount)) % 25;
    if (step < 0) step += 25;
    return 1.0f + 0.2f * static_cast<float>(step) / 25.0f;
}

void MonsterEnergy::Draw() {
    if (!gBundle_Tiles || gBundle_Tiles->mPickupTiles.mSize <= kEnergyIcon) return;
    gBundle_Tiles->mPickupTiles[kEnergyIcon].DrawScaled(position.x, position.y, PulseScale(Host().AppUpdateCount()));
}
