// Making crates and breaking them: a flash and eighteen splinters, all drawn
// from the cosmetic generator.
#include "engine/foundation/kesp_random.h"
#include "engine/math/kesp_math.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/anim.h"
#include "game/entities/crate.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"

namespace {

// Creates crates and plays out their destruction. BreakCrateIn picks the crates whose box meets a
// rectangle and hands each to BreakCrate, which marks it killed and adds the effects to
// effectsFront. Nothing here deletes a crate or takes it out of a list itself.
constexpr float kCrateHalf = 20.0f;
constexpr Color kCrateTint{0.8f, 0.55f, 0.3f, 1.0f};

KespRect WorldCratesCrateBox(const Crate* crate) {
    return KespRect(crate->position.x - kCrateHalf, crate->position.y - kCrateHalf, 2.0f * kCrateHalf,
                    2.0f * kCrateHalf);
}

}  // namespace

Crate* World::AddCrate(KespPoint p) {
    Crate* crate = new Crate();
    crate->position = p;
    crate->cell = WorldToGrid(p);
    // The crate joins objects only; crates, the list BreakCrateIn walks, is not filled here.
    objects.Add(crate);
    return crate;
}

void World::BreakCrate(Crate* crate) {
    if (!crate) return;
    // There is no test for a crate already killed, so a second call would repeat the sound and
    // splinters; callers check IsKilled first. The crate must outlive Kill, as its position is
    // read below.
    crate->Kill();
    PlaySound("sounds://crumble", 1.0f, 1.0f);
    const KespPoint at = crate->position;

    Anim_Sprite* flash = new Anim_Sprite(gBundle_Play ? &gBundle_Play->mPuff : nullptr);
    flash->position = at;
    flash->color = kCrateTint;
    flash->scale = 2.0f;
    flash->alpha = 2.0f;
    flash->alphaStep = -0.1f;
    effectsFront.Add(flash);

    for (int a = 0; a < 360; a += 20) {
        KespPoint d = gMath.AngleToVector(a);
        // The draws stand in separate statements to fix their order, which C++ would leave open
        // among the arguments of one call.
        float r1 = gRand.GetFraction();
        KespPoint e = gMath.AngleToVector(&gRand);
        float r2 = gRand.GetFraction();
        float reach = 6.0f * r1 + 17.0f;
        float jitter = 5.0f * r2;
        KespPoint p(at.x + d.x * reach + e.x * jitter, at.y + d.y * reach + e.y * jitter);

        Anim_Sprite* splinter = new Anim_Sprite(gBundle_Play ? &gBundle_Play->mCrateSplinter : nullptr);
        splinter->color = kCrateTint;
        splinter->position = p;
        splinter->velocity = KespPoint((p.x - at.x) * 0.5f, (p.y - at.y) * 0.25f);
        splinter->acceleration = KespPoint(0.0f, 0.5f);
        // From 1.5 in steps of 0.1, alpha needs 15 steps to reach zero, the first five of them at
        // 1 or above.
        splinter->alpha = 1.5f;
        splinter->alphaStep = -0.1f;
        splinter->scale = 0.5f + 0.5f * gRand.GetFraction();
        splinter->rotation = 360.0f * gRand.GetFraction();
        effectsFront.Add(splinter);
    }
}

void World::BreakCrateIn(const KespRect& r) {
    // BreakCrate may make crates leave or join the list: read its length at
    // every step.
    for (size_t i = 0; i < crates.size(); ++i) {
        Crate* crate = crates[i];
        if (crate && !crate->IsKilled() && WorldCratesCrateBox(crate).Intersects(r)) BreakCrate(crate);
    }
}
