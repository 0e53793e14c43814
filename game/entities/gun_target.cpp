/*
 * A switch worked by shots: Hit disarms the target, lights a green flash and starts a countdown,
 * which Update runs down before acting on the World. The action therefore depends on Update being
 * called after the hit. The wobble fields feed only Draw.
 */
#include "game/entities/gun_target.h"

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_random.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/anim.h"
#include "game/entities/counter_math.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

GunTarget::GunTarget() {
    kind = kKindGunTarget;
    health = 3000;
    live = false;
    box = KespRect(-20.0f, -20.0f, 40.0f, 40.0f);
    wobbleFlip = gRand.Get(10) < 5 ? 1.0f : -1.0f;
}

void GunTarget::Hit() {
    // Disarming makes the hit count once: a later shot finds armed false and returns, so the
    // countdown is not restarted.
    if (!armed || outsideCount > 0) return;
    armed = false;
    PlaySound("sounds://explodecrate", 1.25f, 1.0f);
    PlaySound("sounds://happycomputer", 1.25f, 1.0f);
    World* w = gWorld;
    if (w) {
        w->flash = 1.0f;
        if (gBundle_Play) {
            Anim_SpriteStrip* strip = new Anim_SpriteStrip(&gBundle_Play->mLaserHit);
            strip->position = position;
            strip->frameStep = 0.75f;
            strip->velocity = KespPoint(0.0f, -1.0f);
            strip->color = Color{0.2f, 1.0f, 0.2f, 1.0f};
            strip->scale = 1.5f;
            strip->additive = true;
            w->effectsFront.Add(strip);
        }
    }
    countdown = 50;
}

void GunTarget::Update() {
    wobbleCountdown = WrapAdd(wobbleCountdown, -1);
    if (wobbleCountdown <= 0) {
        wobbleCountdown = 15;
        wobbleScale = 1.0f - 0.2f * gRand.GetFraction();
        wobbleFlip = gRand.Get(10) < 5 ? 1.0f : -1.0f;
    }
    // Hit sets 50, so the fiftieth Update after it reaches 0 and acts; from then on the outer test
    // fails and nothing fires twice.
    if (countdown > 0) {
        countdown -= 1;
        if (countdown == 0 && gWorld) {
            if (key != 0)
                gWorld->Activate(key, cell);
            else
                gWorld->OpenVirusDoor(cell);
        }
    }
}

void GunTarget::Draw() {
    if (!gBundle_Play) return;
    gBundle_Play->mGunTargetBase.Center(position);
    // The bit of value 8 is clear for 8 updates and set for the next 8, which blinks the light
    // until the target is shot.
    if (armed && (Host().AppUpdateCount() & 8) == 0)
        gBundle_Play->mGunTargetLight.DrawScaled(position.x - 1.0f, position.y,
                                                 KespPoint(wobbleFlip * wobbleScale, wobbleScale));
}

void GunTarget::Sync(SaveGame& save) {
    Player::Sync(save);
    // The class decides the kind, whatever a damaged file says.
    if (!save.mSaving) kind = kKindGunTarget;
    save.StartChunk();
    save.Sync(&armed);
    save.Sync(&wobbleCountdown);
    save.Sync(&wobbleScale);
    save.Sync(&wobbleFlip);
    save.Sync(&countdown);
    save.EndChunk();
}
