/*
 * Moves a falling drop, tests it against the grid, crates and robot, and turns it into a splash.
 * Update moves first and tests afterwards, and the world's physics number decides whether the drop
 * survives touching the robot. Plop makes the splash effects and ends with Kill, so it is the
 * drop's last act. The effects are handed to the world's lists and do not depend on the drop
 * afterwards.
 */
#include "game/entities/acid.h"

#include "engine/foundation/kesp_random.h"
#include "engine/math/crmath.h"
#include "engine/math/kesp_math.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/anim.h"
#include "game/entities/robot.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {

constexpr float kAcidDegrees = 0.017453292f;

Sprite* TrailSprite() { return gBundle_Play ? &gBundle_Play->mParticle : nullptr; }

}  // namespace

Acid::Acid() {
    kind = kKindAcid;
    spin = gRand.GetFraction() * 360.0f;
}

void Acid::StepDrop(DropState& state) { Drip::FallStep(state); }

void Acid::Update() {
    World* w = gWorld;
    if (!w) return;
    Player::Update();
    // This is the cell before the fall: it sets the speed and is the one tested for blocking,
    // while the crate test uses the new position.
    IPoint c = World::WorldToGrid(position);
    spin += 30.0f;
    // Slow liquid cuts the default 5 units per update to 1.
    position.y += speed * (w->GetGrid(c.x, c.y) == kTileSlowLiquid ? 0.2f : 1.0f);
    if (w->IsBlocked(c.x, c.y, true) || (!w->crates.empty() && w->CrateAt(position))) {
        Plop();
    } else if (gRand.Get(2) == 1) {
        // The random numbers are drawn before the sprite is checked, so the same count is used up
        // with or without the play sheet.
        float f1 = gRand.GetFraction();
        KespPoint u = gMath.AngleToVector(gRand.GetFraction() * 360.0f);
        float f2 = gRand.GetFraction();
        float f3 = gRand.GetFraction();
        if (Sprite* s = TrailSprite()) {
            Anim_Sprite* trail = new Anim_Sprite(s);
            trail->scale = 0.75f + 0.5f * f1;
            trail->position = position + u * (8.0f * f2);
            trail->alpha = 1.0f;
            trail->alphaStep = -(0.1f + 0.05f * f3);
            w->effectsFront.Add(trail);
        }
    }
    Robot* robot = w->robot;
    KespRect r;
    // The robot's box grows by 7.5 on each side and loses 2.5 at top and bottom. Without a robot
    // the rectangle is unused, as both tests below check the pointer first.
    if (robot)
        r = KespRect(robot->position.x + robot->box.x - 7.5f, robot->position.y + robot->box.y + 2.5f,
                     robot->box.w + 15.0f, robot->box.h - 5.0f);
    auto hit = [&]() {
        if (robot->HasApp(kAppHelmet))
            PlaySound("sounds://driphelm", 1.0f, 1.0f);
        else
            robot->Die(false, false);
    };
    // From physics 2 on, the drop falls on through the robot, with hitRobot limiting it to one
    // hit, and ends two cells (80 units) below the grid. Earlier physics splashes it on the robot
    // and drops it outside the wake view.
    if (w->physics >= 2) {
        if (position.y > static_cast<float>(w->gridHeight) * 40.0f + 80.0f) Kill();
        if (robot && !hitRobot && r.ContainsPoint(position)) {
            hitRobot = true;
            hit();
        }
    } else {
        if (robot && r.ContainsPoint(position)) {
            hit();
            Plop();
        }
        if (!w->wakeView.ContainsPoint(position)) Kill();
    }
}

void Acid::Plop() {
    World* w = gWorld;
    if (!w) return;
    PlaySound("sounds://plop", 1.0f, w->GetVolume(position));
    float turn = gRand.Get(10) < 5 ? 5.0f : -5.0f;
    if (gBundle_Play) {
        Anim_Sprite* splash = new Anim_Sprite(&gBundle_Play->mAcidSplash);
        splash->position = position;
        splash->color = Color{0.5f, 1.0f, 0.5f, 1.0f};
        splash->alphaStep = -0.1f;
        splash->rotation = 0.0f;
        splash->spin = turn;
        w->effectsBehindTiles.Add(splash);
    }
    // Eighteen droplets from -90 to 80 degrees, each turned by up to 5 degrees either way, spread
    // over about half a circle.
    for (int a = -90; a <= 80; a += 10) {
        float f1 = gRand.GetFraction();
        float f2 = gRand.GetFraction();
        float f3 = gRand.GetFraction();
        float f4 = gRand.GetFraction();
        Sprite* s = TrailSprite();
        if (!s) continue;
        KespPoint dir = gMath.AngleToVector(static_cast<float>(a) - 5.0f + 10.0f * f2);
        Anim_Sprite* drop = new Anim_Sprite(s);
        drop->scale = 1.25f + 0.75f * f1;
        drop->velocity = dir * (3.0f + 2.0f * f3);
        // Starts one velocity step out, so the droplets do not all begin at a single point.
        drop->position = position + drop->velocity;
        drop->acceleration = KespPoint(0.0f, 0.5f);
        drop->alpha = 1.0f;
        drop->alphaStep = -(0.1f + 0.05f * f4);
        w->effectsFront.Add(drop);
    }
    Kill();
}

void Acid::Energize() {
    energyLevel = static_cast<int8_t>(energyLevel + 1);
    // Energy is passed up to the drip while its level is 2 or less; from 3 on, only the drop's own
    // level rises.
    if (drip && drip->energyLevel <= 2) drip->Energize();
}

void Acid::Draw() {
    if (!gBundle_Play) return;
    // The angle swings between -10 and 10. Update adds 30 degrees to spin, so one swing takes 12
    // updates.
    gBundle_Play->mAcidDrop.DrawRotated(position.x, position.y, 10.0f * cr_sinf(spin * kAcidDegrees));
}

void Acid::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.Sync(&spin);
    save.Sync(&speed);
    save.EndChunk();
}
