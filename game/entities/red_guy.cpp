/*
 * Walks a guy to and fro between walls and ledges until something dooms it. Update has three
 * branches: a doomed guy counts deathTimer down to its burst, a falling one moves down until a
 * move is blocked, and a walking one turns, steps and now and then tests the floor. Ouch and
 * CheckMyFeet mark the guy as doomed and leave the ending to Update. RedBoss and RedBaby fill in
 * hatched, family and killedWithFamily, which decide the bonus and the shared count gRedChildren.
 */
#include "game/entities/red_guy.h"

#include <algorithm>
#include <cmath>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/crmath.h"
#include "engine/math/kesp_math.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/counter_math.h"
#include "game/entities/enemy_common.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {

constexpr float kRedGuyDegrees = 0.017453292f;

void AdvancePhases(RedGuy& g) {
    g.walkPhase += g.walkRate;
    if (g.walkPhase >= 360.0f) g.walkPhase -= 360.0f;
    g.stridePhase += 22.5f;
    if (g.stridePhase >= 3600.0f) g.stridePhase -= 3600.0f;
}

// The walk asks twice with different rules: ahead, goo is solid and direction matters; below, goo
// is no floor, so the guy turns at a pool as at a ledge.
bool SolidOrCrate(World& w, KespPoint p, bool gooSolid, float dir, bool useDir) {
    IPoint c = World::WorldToGrid(p);
    bool blocked = useDir ? w.IsBlockedDir(c.x, c.y, dir, gooSolid) : w.IsBlocked(c.x, c.y, gooSolid);
    return blocked || (!w.crates.empty() && w.CrateAt(p));
}

}  // namespace

RedGuy::RedGuy() {
    kind = kKindRedGuy;
    health = 3;
    live = true;
    box = KespRect(-15.0f, -25.0f, 30.0f, 45.0f);
    walkPhase = gRand.GetFraction() * 360.0f;
    walkRate = 6.0f + 10.0f * gRand.GetFraction();
}

RedGuy::~RedGuy() {
    // Only hatched guys were counted. The clamp matters because a boss's destructor may have set
    // the count to zero before its children go.
    if (hatched) gRedChildren = std::max(gRedChildren, 1) - 1;
}

void RedGuy::Update() {
    World* w = gWorld;
    if (!w) return;
    Player::Update();
    hurtFlash = std::max(0.0f, hurtFlash - 0.1f);
    stepCounter = stepCounter < 4 ? stepCounter + 1 : 0;
    if (doomed) {
        deathTimer = WrapAdd(deathTimer, -1);
        if (deathTimer > 0) return;
        // A guy that did not hatch pays the bonus. A hatched one pays it only with physics 2, and
        // then only if it was not taken along by its boss's death.
        if (!hatched || (w->physics >= 2 && !killedWithFamily)) w->bonusTicks = WrapAdd(w->bonusTicks, 50);
        enemy::DieBurst(*this, Color{1.0f, 0.0f, 0.0f, 1.0f});
        return;
    }
    enemy::TouchRobot(*this);
    if (falling) {
        IPoint c = World::WorldToGrid(position);
        int code = w->GetGrid(c.x, c.y);
        float limit = 20.0f;
        float accel = 0.5f;
        if (code == kTileSlowLiquid) {
            limit = 1.5f;
            accel = 0.1f;
        } else if (code == 68 || code == 69) {
            // Costs one point in each falling update spent in such a cell, so 3 health last for
            // three.
            Ouch(0);
        }
        fallSpeed = std::min(fallSpeed + accel, limit);
        KespPoint moved = Move(KespPoint(0.0f, 1.0f), fallSpeed, true);
        // A shortened move still counts as falling; the landing is noticed when nothing moves at
        // all.
        if (moved.x == 0.0f && moved.y == 0.0f) falling = false;
        AdvancePhases(*this);
        return;
    }
    AdvancePhases(*this);
    // Both turn tests work from the facing at the start of the step. The second assigns -before
    // instead of flipping again, so a wall and a ledge together still turn the guy once.
    float before = facing;
    KespPoint ahead(position.x - 13.0f * facing, position.y);
    if (SolidOrCrate(*w, ahead, true, -facing, true)) facing = -facing;
    KespPoint below(position.x - 13.0f * before, position.y + 23.0f);
    if (!SolidOrCrate(*w, below, false, 0.0f, false)) facing = -before;
    position.x += facing * -1.125f;
    if (stepCounter == 0) {
        // Every fifth update tries a drop from 20 units lower. If it gets 2 units or more the guy
        // starts to fall, only 5 below where it stood; otherwise it is put back.
        KespPoint stood = position;
        position.y += 20.0f;
        KespPoint moved = Move(KespPoint(0.0f, 1.0f), 5.0f, true);
        if (std::fabs(moved.x) + std::fabs(moved.y) >= 2.0f) {
            falling = true;
            fallSpeed = 0.0f;
            position = KespPoint(stood.x, stood.y + 5.0f);
        } else {
            position = stood;
        }
    }
}

void RedGuy::CheckMyFeet() {
    World* w = gWorld;
    if (!w || doomed) return;
    // The middle probe comes first because it alone counts for goo; all three count for belts, and
    // opposite belts cancel out.
    const KespPoint probes[3] = {KespPoint(position.x, position.y + 22.0f),
                                 KespPoint(position.x - 15.0f, position.y + 22.0f),
                                 KespPoint(position.x + 15.0f, position.y + 22.0f)};
    World::BeltFeel feel;
    float sum = 0.0f;
    bool goo = false;
    for (int i = 0; i < 3; ++i) {
        IPoint c = World::WorldToGrid(probes[i]);
        uint32_t* p = w->GetGridPtr(c.x, c.y);
        if (!p) continue;
        int code = static_cast<int>(*p & kCellCodeMask);
        if (i == 0 && code == kTileGoo) goo = true;
        if (*p & kCellActive) {
            if (code == kTileBeltLeft) {
                sum -= 1.0f;
                feel.Add(c, -1);
            } else if (code == kTileBeltRight) {
                sum += 1.0f;
                feel.Add(c, 1);
            }
        }
    }
    if (sum != 0.0f) {
        KespRect saved = box;
        // For the belt ride the top of the box drops from -25 to -19 while the bottom stays at 20,
        // so low ceilings catch less. The saved box must come back afterwards.
        if (w->physics >= 2) box = KespRect(box.x, -19.0f, box.w, 39.0f);
        Move(KespPoint(sum > 0.0f ? 1.0f : -1.0f, 0.0f), feel.Speed(sum), true);
        box = saved;
    }
    if (goo) {
        PlaySound("sounds://critterscreech", 1.0f, 1.0f);
        doomed = true;
    }
}

void RedGuy::Ouch(int damage) {
    hurtFlash = 1.0f;
    health = WrapSub(health, WrapAdd(damage, 1));
    if (health > 0) {
        // A hit that does not kill turns the guy round.
        facing = -facing;
        return;
    }
    if (!doomed) PlaySound("sounds://critterscreech", 1.0f, 1.0f);
    doomed = true;
}

void RedGuy::Energize() {
    health = WrapAdd(health, health);
    // Levels end at 3, while health goes on doubling.
    energyLevel = static_cast<int8_t>(std::min<int>(energyLevel, 2) + 1);
}

void RedGuy::Draw() {
    DrawGuy();
    // While dying, the white grows as the timer falls: 20 gives 0, 10 gives 0.5. Since DrawGuy is
    // virtual, this also serves the boss.
    float alpha = doomed ? 1.0f - static_cast<float>(deathTimer) / 20.0f : hurtFlash;
    enemy::WhiteOverlay(
        alpha, [](Player& p) { static_cast<RedGuy&>(p).DrawGuy(); }, *this);
}

void RedGuy::DrawGuy() {
    if (!gBundle_Play) return;
    Bundle_Play& b = *gBundle_Play;
    Array<Sprite>* anims[4] = {&b.mRedGuy1, &b.mRedGuy2, &b.mRedGuy3, &b.mRedGuy4};
    Array<Sprite>& anim = *anims[enemy::Level(energyLevel)];
    KespPoint at = position;
    if (doomed) {
        KespPoint u = gMath.AngleToVector(gRand.GetFraction() * 360.0f);
        at += u * (6.0f * gRand.GetFraction());
    }
    KespPoint mirror(facing, 1.0f);
    auto draw = [&](int frame, float dx, float dy) {
        if (Sprite* s = enemy::Frame(anim, frame)) s->DrawScaled(at.x + dx * facing, at.y + dy, mirror);
    };
    KespPoint u = gMath.AngleToVector(-stridePhase * facing);
    draw(2, 4.0f * u.x, std::min(0.0f, 4.0f * u.y));
    draw(3, 0.0f, 0.0f);
    // Half a turn away from the first foot, so one lifts while the other is down.
    KespPoint v = gMath.AngleToVector(180.0f - stridePhase * facing);
    draw(4, 3.0f * v.x, std::min(0.0f, 4.0f * v.y));
    float body = -std::fabs(5.0f * cr_sinf(walkPhase * kRedGuyDegrees));
    draw(5, 0.0f, body);
    int t = Host().AppUpdateCount() % 30;
    if (t < 0) t += 30;
    // The two parts dip by 2 units in turn, at counts 0 to 5 and 15 to 20 of each 30.
    draw(0, 0.0f, t >= 0 && t <= 5 ? body + 2.0f : body);
    draw(1, 0.0f, t >= 15 && t <= 20 ? body + 2.0f : body);
}

void RedGuy::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.Sync(&walkPhase);
    save.Sync(&stridePhase);
    save.Sync(&facing);
    save.Sync(&walkRate);
    save.Sync(&hurtFlash);
    save.Sync(&doomed);
    save.Sync(&deathTimer);
    save.Sync(&hatched);
    save.Sync(&reserved);
    save.Sync(&falling);
    save.Sync(&fallSpeed);
    // Reader and writer must agree on the physics number, as these three fields are there only
    // from 2 on.
    if (gWorld && gWorld->physics >= 2) {
        save.Sync(&stepCounter);
        save.Sync(&family);
        save.Sync(&killedWithFamily);
    }
    save.EndChunk();
}
