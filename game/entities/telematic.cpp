#include "game/entities/telematic.h"

#include <bit>
#include <vector>

#include "engine/foundation/kesp_random.h"
#include "engine/foundation/kesp_utils_geom.h"
#include "engine/math/crmath.h"
#include "game/entities/telepad.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {
// The engine's pi, one ulp below the float nearest to pi.
constexpr float kEnginePi = std::bit_cast<float>(0x40490FDAu);
}  // namespace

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

void Telematic::AddCrystal(int n) {
    crystalCount += n;
    if (broken || crystalCount < neededCrystals) return;
    on = true;
    for (int i = 0; i < 6; ++i) {
        barLevels[i] = 0.0f;
        barTargets[i] = static_cast<float>(2 + gRand.Get(2));
    }
    if (neededCrystals > 0) {
        PlaySound("sounds://telematicon", 1.0f, 1.0f);
        glow = 1.0f;
    }
    if (!gWorld) return;
    IPoint mine = World::WorldToGrid(position);
    for (int i = 0; i < gWorld->objects.mCount; ++i) {
        Player* object = static_cast<Player*>(gWorld->objects[i]);
        if (!object || object->kind != kKindTelepad) continue;
        Telepad* pad = static_cast<Telepad*>(object);
        if (pad->hubCell == mine) pad->enabled = true;
    }
}

void Telematic::SortTelepads() {
    if (pads.mCount == 0) return;
    // Degrees from the hub: 0 straight up, growing clockwise on the screen.
    struct Keyed {
        float key;
        Telepad* pad;
    };
    std::vector<Keyed> keyed(static_cast<size_t>(pads.mCount));
    PointerList<void*> order;
    for (int i = 0; i < pads.mCount; ++i) {
        Telepad* pad = pads[i];
        float angle = 0.0f;
        if (pad) {
            float dx = pad->position.x - position.x;
            float dy = pad->position.y - position.y;
            angle = (cr_atan2f(dx, -dy) * 180.0f) / kEnginePi;
            if (angle < 0.0f) angle += 360.0f;
        }
        if (padOrder == 0) angle = -angle;
        keyed[static_cast<size_t>(i)] = Keyed{angle, pad};
        order.Add(&keyed[static_cast<size_t>(i)]);
    }
    Utils::SortListByZ(order, &keyed[0], &keyed[0].key);
    pads.Clear();
    for (int i = 0; i < order.mCount; ++i) pads.Add(static_cast<Keyed*>(order[i])->pad);
    if (pads.mCount > 0) pads.Add(pads[0]);
}
