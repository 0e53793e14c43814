/*
 * Takes one crystal from a robot that comes close and passes it to the hub at hubCell through
 * AddCrystal. Once filled, a slot stays so and its Update only turns the phase that Draw uses for
 * the crystal's shimmer. Until then each Update works out afresh whether the robot is near, and
 * compares that with the previous result to show its hint once per approach.
 */
#include "game/entities/telematic_slot.h"

#include <cmath>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/crmath.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/counter_math.h"
#include "game/entities/robot.h"
#include "game/entities/telematic.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {
constexpr float kTelematicSlotDegrees = 0.017453292f;
}  // namespace

Telematic_Slot::Telematic_Slot() {
    kind = kKindTelematicSlot;
    spin = gRand.GetFraction() * 360.0f;
}

void Telematic_Slot::Update() {
    World* w = gWorld;
    if (!w) return;
    if (filled) {
        spin += 10.0f;
        if (spin >= 360.0f) spin -= 360.0f;
        return;
    }
    bool wasNear = robotNear;
    robotNear = false;
    Robot* robot = w->robot;
    if (!robot || !w->activeView.ContainsPoint(position)) return;
    float dx = robot->position.x - position.x;
    float dy = robot->position.y - position.y;
    // The limit is strict: an offset of 30 and 40 is a distance of exactly 50 and does not count
    // as near.
    if (!((dx == 0.0f && dy == 0.0f) || std::sqrt(dx * dx + dy * dy) < 50.0f)) return;
    robotNear = true;
    if (robot->crystals != 0) {
        filled = true;
        // The slot is filled and the crystal spent before the hub is looked up, so both happen
        // even when no hub is found.
        robot->crystals = WrapAdd(robot->crystals, -1);
        PlaySound("sounds://crystal", 1.0f, 1.0f);
        if (Telematic* hub = w->GetTelematic(hubCell)) hub->AddCrystal(1);
    } else if (!wasNear) {
        w->AddMessage(String("NEEDS A CRYSTAL TO TELEPORT!"), String("DISABLED TELEMATIC"), 0.0f);
    }
}

void Telematic_Slot::Draw() {
    Graphics* g = CPU::G();
    if (!gBundle_Play) return;
    gBundle_Play->mTelematicSlot.Center(position);
    if (!filled || !g) return;
    Sprite* crystal =
        gBundle_Tiles && gBundle_Tiles->mPickupTiles.mSize > 28 ? &gBundle_Tiles->mPickupTiles[28] : nullptr;
    if (!crystal) return;
    crystal->Center(position);
    g->RenderWhite(true);
    // The white copy over the plain crystal swings between 0.25 and 0.75 opacity, one cycle every
    // 36 updates.
    g->SetColor(1.0f, 1.0f, 1.0f, 0.5f + 0.25f * cr_sinf(spin * kTelematicSlotDegrees));
    crystal->Center(position);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    g->RenderWhite(false);
}

void Telematic_Slot::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.Sync(&filled);
    save.Sync(&spin);
    save.Sync(&hubCell);
    save.Sync(&robotNear);
    save.EndChunk();
}
