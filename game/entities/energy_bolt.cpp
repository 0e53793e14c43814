/*
 * Flies a spinning shot under gravity until it hits a wall or crate or falls out of view, and
 * kills a robot whose enlarged box holds its centre. Update moves first and then tests the new
 * place; velocity is the caller's to set and is saved with the spin.
 */
#include "game/entities/energy_bolt.h"

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/anim.h"
#include "game/entities/robot.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

EnergyBolt::EnergyBolt() {
    // Older physics leaves the kind at 0.
    if (gWorld && gWorld->physics >= 2) kind = kKindEnergyBolt;
    spin = gRand.GetFraction() * 360.0f;
    animPhase = gRand.GetFraction() * 2.0f;
}

void EnergyBolt::Update() {
    World* w = gWorld;
    if (!w) return;
    // 1.
    spin += 10.0f;
    animPhase += 0.25f;
    if (animPhase >= 2.0f) animPhase -= 2.0f;
    // 2.
    position.x += velocity.x * 0.8f;
    // Only 0.8 of the velocity is travelled: 10 moves the bolt 8 units. Gravity is added
    // afterwards and so counts from the next tick.
    position.y += velocity.y * 0.8f;
    velocity.y += 0.2f;
    // 3.
    IPoint c = World::WorldToGrid(position);
    if (w->IsBlockedDir(c.x, c.y, velocity.x, true) || (!w->crates.empty() && w->CrateAt(position))) {
        w->effectsFront.Add(new Anim_ExplodePop(position));
        Kill();
    }
    // 4.
    if (velocity.y > 10.0f && !w->activeView.ContainsPoint(position)) Kill();
    // 5.
    Robot* robot = w->robot;
    // No return follows Kill, so a bolt that bursts this tick can still hit. A robot box of 20 by
    // 40 is tested as 35 by 35.
    if (robot) {
        KespRect r(robot->position.x + robot->box.x - 7.5f, robot->position.y + robot->box.y + 2.5f,
                   robot->box.w + 15.0f, robot->box.h - 5.0f);
        if (r.ContainsPoint(position)) robot->Die(false, false);
    }
}

void EnergyBolt::Draw() {
    Graphics* g = CPU::G();
    if (!g || !gBundle_Play) return;
    g->SetColor(1.0f, 0.75f + 0.25f * gRand.GetFraction(), 1.0f, 1.0f);
    gBundle_Play->mBoltGlow.DrawScaled(position.x, position.y, 0.25f + 0.25f * gRand.GetFraction());
    // Back to plain white, so the glow's random tint does not colour the bolt.
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    gBundle_Play->mEnergyBolt.DrawRotatedScaled(position.x, position.y, spin, 0.75f);
}

void EnergyBolt::Sync(SaveGame& save) {
    Player::Sync(save);
    // The class decides the kind, whatever a damaged file says.
    if (!save.mSaving) kind = gWorld && gWorld->physics >= 2 ? kKindEnergyBolt : kKindPlayer;
    save.StartChunk();
    save.Sync(&spin);
    save.Sync(&animPhase);
    save.Sync(&velocity);
    save.EndChunk();
}
