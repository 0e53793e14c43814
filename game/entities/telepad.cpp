/*
 * Charges an enabled pad while the robot stands on it and then has the hub at hubCell carry the
 * robot off. The hub sets enabled when it comes on, and sets arrivalCooldown on the pad where it
 * drops the robot. Update builds up the light, the pulse phase and the charge, and Draw turns them
 * into opacities.
 */
#include "game/entities/telepad.h"

#include <cmath>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/crmath.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/enemy_common.h"
#include "game/entities/robot.h"
#include "game/entities/telematic.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {
constexpr float kTelepadDegrees = 0.017453292f;
}  // namespace

Telepad::Telepad() {
    kind = kKindTelepad;
    spin = gRand.GetFraction() * 360.0f;
}

bool Telepad::RobotOn() const {
    World* w = gWorld;
    if (!w || !w->robot || !w->activeView.ContainsPoint(position)) return false;
    // Pads facing right or left accept the robot from twice as far to the side; the vertical reach
    // stays at 10.
    float reach = facing == 2 || facing == 3 ? 20.0f : 10.0f;
    float dx = std::fabs(w->robot->position.x - position.x);
    float dy = std::fabs(w->robot->position.y - position.y);
    return dx < reach && dy < 10.0f;
}

void Telepad::Update() {
    World* w = gWorld;
    if (!w || !enabled) return;
    light = light + 0.05f > 1.0f ? 1.0f : light + 0.1f;
    spin += 25.0f;
    if (spin >= 360.0f) spin -= 360.0f;
    if (RobotOn()) {
        // The cooldown does not run down while the robot stays on the pad. It has to be off for
        // ten updates after arriving before the pad will charge again.
        if (arrivalCooldown != 0) return;
        // A charge of exactly 0 marks the first update of a stay, so the sound starts once per
        // charge.
        if (charge == 0.0f) PlaySound("sounds://telesizzle", 1.0f, 1.0f);
        charge += 0.03f;
        // 33 steps of 0.03 give about 0.99, so the 34th one fires.
        if (charge >= 1.0f) {
            if (Telematic* hub = w->GetTelematic(hubCell)) hub->Teleport(this);
            charge = 0.0f;
        }
        return;
    }
    if (charge != 0.0f) StopSound("sounds://telesizzle");
    // Stepping off loses the whole charge; the next stay starts from 0.
    charge = 0.0f;
    arrivalCooldown = std::max(arrivalCooldown, 1) - 1;
}

void Telepad::Draw() {
    Graphics* g = CPU::G();
    World* w = gWorld;
    if (!gBundle_Play || !g) return;
    Bundle_Play& b = *gBundle_Play;
    // File values outside 0..3 draw as facing 0.
    int turn = enemy::Level(facing);
    static const float kTurn[4] = {0.0f, 180.0f, -90.0f, 90.0f};
    if (charge != 0.0f) {
        if (w && w->robot) {
            g->RenderWhite(true);
            g->SetColor(1.0f, 1.0f, 1.0f, charge);
            w->robot->Draw();
            g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
            g->RenderWhite(false);
        }
        g->SetColor(1.0f, 1.0f, 1.0f, charge);
        b.mLaserBeam.DrawRotated(position.x, position.y, kTurn[turn]);
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (Sprite* s = enemy::Frame(b.mTelepadA, turn)) s->Center(position);
    if (enabled) {
        // An idle pad pulses between half and full strength, a charging one holds full.
        // Multiplying by light fades the glow in after the pad is enabled.
        float pulse = charge == 0.0f ? 0.75f + 0.25f * cr_sinf(spin * kTelepadDegrees) : 1.0f;
        g->SetColor(1.0f, 1.0f, 1.0f, light * pulse);
        if (Sprite* s = enemy::Frame(b.mTelepadB, turn)) s->Center(position);
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

void Telepad::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.Sync(&facing);
    save.Sync(&enabled);
    save.Sync(&hubCell);
    save.Sync(&light);
    save.Sync(&spin);
    save.Sync(&charge);
    save.Sync(&arrivalCooldown);
    save.EndChunk();
}
