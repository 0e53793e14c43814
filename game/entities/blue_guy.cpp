/*
 * Runs a floating enemy that moves vertically, turns back at blocked cells and crates, and moves
 * its eye at random. Ouch lowers health and sets doomed when none is left; Update then skips the
 * movement, shakes the eye and counts deathTimer down to the burst. Draw paints the figure with
 * DrawGuy and passes the same method to WhiteOverlay for the white flash.
 */
#include "game/entities/blue_guy.h"

#include <algorithm>

#include "engine/foundation/kesp_random.h"
#include "engine/math/kesp_math.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/counter_math.h"
#include "game/entities/enemy_common.h"
#include "game/entities/robot.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

BlueGuy::BlueGuy() {
    kind = kKindBlueGuy;
    health = 1;
    live = true;
    box = KespRect(-15.0f, -25.0f, 30.0f, 45.0f);
    bodyPhase = 4.0f * gRand.GetFraction();
    direction = gRand.Get(10) < 5 ? 1.0f : -1.0f;
    eyeAngle = gRand.GetFraction() * 360.0f;
    eyeTargetAngle = eyeAngle;
}

void BlueGuy::Update() {
    World* w = gWorld;
    if (!w) return;
    Player::Update();
    hurtFlash = std::max(0.0f, hurtFlash - 0.1f);
    bodyPhase += 0.15f * direction;
    // The phase may run either way, so both ends wrap to keep it within four body frames.
    if (bodyPhase >= 4.0f) bodyPhase -= 4.0f;
    if (bodyPhase < 0.0f) bodyPhase += 4.0f;
    if (doomed) {
        blink = 0;
        deathTimer = WrapAdd(deathTimer, -1);
        eyeAngle = gRand.GetFraction() * 360.0f;
        eyeTargetAngle = eyeAngle;
        eyeDistance = gRand.GetFraction() * 4.0f;
        eyeTargetDistance = eyeDistance;
        if (deathTimer > 0) return;
        w->bonusTicks = WrapAdd(w->bonusTicks, 50);
        enemy::DieBurst(*this, Color{0.3f, 0.5f, 1.0f, 1.0f});
        return;
    }
    enemy::TouchRobot(*this);
    position.y += verticalSpeed;
    // The probe leads in the direction of travel: 17 above at speed -1, 23 below at speed 1.
    KespPoint probe(position.x, position.y + 20.0f * verticalSpeed + 3.0f);
    IPoint c = World::WorldToGrid(probe);
    if (w->IsBlocked(c.x, c.y, true) || (!w->crates.empty() && w->CrateAt(probe))) verticalSpeed = -verticalSpeed;
    // Counts down and stops at 0; a negative loaded value also becomes 0.
    blink = std::max(blink, 1) - 1;
    if (blink == 0 && gRand.Get(100) == 1) {
        blink = 10;
        eyeAngle = gRand.GetFraction() * 360.0f;
        eyeTargetAngle = eyeAngle;
        eyeDistance = 4.0f;
        eyeTargetDistance = 4.0f;
    }
    if (gRand.Get(200) == 5) {
        eyeTargetAngle = gRand.GetFraction() * 360.0f;
        eyeTargetDistance = gRand.GetFraction() * 4.0f;
    }
    eyeAngle += 2.0f * Math::GetBestRotation(eyeAngle, eyeTargetAngle);
    eyeDistance += (eyeTargetDistance - eyeDistance) * 0.1f;
}

void BlueGuy::Ouch(int damage) {
    hurtFlash = 1.0f;
    // One more than the damage is taken, so Ouch(0) already uses up the starting health of 1.
    health = WrapSub(health, WrapAdd(damage, 1));
    if (gHelmetOuch) {
        health = -1;
        // A negative timer makes the next update burst at once instead of after the usual count of
        // 20.
        deathTimer = -1;
    }
    if (health > 0) return;
    if (!doomed) PlaySound("sounds://critterscreech", 1.0f, 1.0f);
    doomed = true;
}

void BlueGuy::Energize() {
    health = WrapAdd(health, health);
    energyLevel = static_cast<int8_t>(std::min<int>(energyLevel, 2) + 1);
}

void BlueGuy::Draw() {
    DrawGuy();
    // The white grows as the timer runs down: 15 left gives 0.25, 0 left gives 1.
    float alpha = doomed ? 1.0f - static_cast<float>(deathTimer) / 20.0f : hurtFlash;
    enemy::WhiteOverlay(
        alpha, [](Player& p) { static_cast<BlueGuy&>(p).DrawGuy(); }, *this);
}

void BlueGuy::DrawGuy() {
    if (!gBundle_Play) return;
    Bundle_Play& b = *gBundle_Play;
    KespPoint at = position;
    if (doomed) {
        KespPoint u = gMath.AngleToVector(gRand.GetFraction() * 360.0f);
        at += u * (6.0f * gRand.GetFraction());
    }
    Array<Sprite>* bodies[4] = {&b.mBlueGuy1, &b.mBlueGuy2, &b.mBlueGuy3, &b.mBlueGuy4};
    int level = enemy::Level(energyLevel);
    // Adding 4 to a tiny negative phase can round to exactly 4, so the range is tested before the
    // cast.
    int frame = bodyPhase >= 0.0f && bodyPhase < 4.0f ? static_cast<int>(bodyPhase) : 0;
    if (Sprite* s = enemy::Frame(*bodies[level], frame)) s->Center(at);
    if (blink > 0) {
        if (Sprite* s = enemy::Frame(b.mBlueGuy5, level)) s->Center(at);
    } else {
        b.mGreenguyEye.Center(at + gMath.AngleToVector(eyeAngle) * eyeDistance);
    }
}

void BlueGuy::Sync(SaveGame& save) {
    Player::Sync(save);
    // The order of these calls is the layout of the chunk; changing it breaks existing saves.
    save.StartChunk();
    save.Sync(&bodyPhase);
    save.Sync(&direction);
    save.Sync(&hurtFlash);
    save.Sync(&doomed);
    save.Sync(&deathTimer);
    save.Sync(&verticalSpeed);
    save.Sync(&blink);
    save.Sync(&eyeAngle);
    save.Sync(&eyeTargetAngle);
    save.Sync(&eyeDistance);
    save.Sync(&eyeTargetDistance);
    save.EndChunk();
}
