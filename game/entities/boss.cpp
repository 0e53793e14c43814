/*
 * Runs a large walking boss, with the pieces that need no Boss kept as free functions. Update goes
 * through the base update, the timers, the eyes, a walk or fall step, and then the glob and shot
 * countdowns, which run faster as pace grows. Ouch raises pace and sets doomed when health runs
 * out; Update then only counts down to Die, which tells the World and makes the burst. Drawing
 * needs a sprite set, chosen on first use and again by Energize.
 */
#include "game/entities/boss.h"

#include <algorithm>
#include <cmath>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/crmath.h"
#include "engine/math/kesp_math.h"
#include "engine/math/kesp_matrix.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/anim.h"
#include "game/entities/counter_math.h"
#include "game/entities/energy_bolt.h"
#include "game/entities/robot.h"
#include "game/levels/float_to_int.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

// DrawGuy adds these to 5, so the walk goes through elements 5, 6 and 7 of the sprite set and
// back, holding 7 for three steps.
const int32_t gBossFrame[7] = {0, 1, 2, 2, 2, 1, 0};

namespace {

float BossR() { return gRand.GetFraction(); }

// BossFileFrame i of a set, or null without one.
Sprite* BossFileFrame(Array<Sprite>* set, int i) { return set ? &(*set)[i] : nullptr; }

}  // namespace

Boss::Boss() {
    kind = kKindBoss;
    live = true;
    box = KespRect(-60.0f, -60.0f, 120.0f, 80.0f);
    health = 40;
    doomed = false;
    for (float& a : eyeAngle) a = BossR() * 360.0f;
    breathAngle = BossR() * 360.0f;
}

// The direction follows from the position alone, without a random draw. At (100, 50), t is 5001, t
// >> 11 is 2, and the lowest bit of their xor is 1, giving 1. The result is never 0, so the loop
// in Update runs at most once.
float Boss::DirectionFor(float x, float y) {
    int32_t t = WrapAdd(FloatToInt(x * y), 1);
    uint32_t u = static_cast<uint32_t>(t) ^ (static_cast<uint32_t>(t) >> 11);
    return (u & 1u) ? 1.0f : -1.0f;
}

Array<Sprite>* Boss::SpriteSetFor(int level) {
    if (!gBundle_Play) return nullptr;
    Bundle_Play& b = *gBundle_Play;
    return BossSetFor(level, b.mBoss1, b.mBoss2, b.mBoss3, b.mBoss4);
}

Array<Sprite>* BossSetFor(int level, Array<Sprite>& one, Array<Sprite>& two, Array<Sprite>& three,
                          Array<Sprite>& four) {
    switch (level) {
        case 1:
            return &two;
        case 2:
            return &three;
        case 3:
            return &four;
        // Level 0 and levels out of range use the first set.
        default:
            return &one;
    }
}

void Boss::FixBossGraphic() {
    spriteSet = SpriteSetFor(energyLevel);
    spriteSetChosen = true;
}

void Boss::Update() {
    World* w = gWorld;
    if (!w) return;
    // 1.
    while (direction == 0.0f) direction = DirectionFor(position.x, position.y);
    // 2.
    if (!spriteSetChosen) FixBossGraphic();
    // 3.
    Player::Update();
    // 4.
    glow = std::max(0.0f, glow - 0.1f);
    // 5.
    calmCountdown = WrapAdd(calmCountdown, -1);
    // Each hit holds the raised pace for about 1000 updates; after that the 0.1 it added wears off
    // in about 40. The counter stops at 0 instead of running on downwards.
    if (calmCountdown <= 0) {
        calmCountdown = 0;
        pace = std::max(1.0f, pace - 0.0025f);
    }
    // 6.
    if (doomed) {
        deathCountdown = WrapAdd(deathCountdown, -1);
        // While the boss is dying, the steps below are skipped: it neither walks, blinks nor
        // shoots.
        if (deathCountdown > 0) return;
        Die();
        return;
    }
    // 7.
    animFrame += 0.2f;
    // A loaded value too large to step down by 7 would never end.
    if (animFrame >= 1000.0f) animFrame = std::fmod(animFrame, 7.0f);
    while (animFrame >= 7.0f) animFrame -= 7.0f;
    // 8.
    breathAngle += 10.0f;
    // 9.
    for (int i = 0; i < kEyes; ++i) {
        // A count of 10 keeps the eye closed for nine more updates, then drops from 1 to 0 and may
        // at once start a new blink. The new angle is chosen as the eye closes, so the jump does
        // not show.
        if (blinkTicks[i] >= 2) {
            blinkTicks[i] -= 1;
            continue;
        }
        blinkTicks[i] = 0;
        if (gRand.Get(150) == 1) {
            blinkTicks[i] = 10;
            eyeAngle[i] = BossR() * 360.0f;
        }
    }
    // 10.
    if (falling)
        FallStep();
    else
        WalkStep();
    // 11.
    globCountdown = WrapSub(globCountdown, FloatToInt(pace));
    // Once the count has run out, each update has an even chance of a drop, so the spacing varies.
    if (globCountdown <= 0 && gRand.Get(2) == 1) {
        KespPoint at(position.x - 60.0f * direction, position.y + 20.0f);
        Anim_Glob* glob = new Anim_Glob(at, BossFileFrame(spriteSet, 4));
        w->effectsBehindObjects.Add(glob);
        // A larger glob delays the next one: size 1 gives 27, which lasts 27 updates at pace 1.
        globCountdown = FloatToInt(27.0f * glob->size);
    }
    // 12.
    shotCountdown = WrapSub(shotCountdown, FloatToInt(pace * pace));
    if (shotCountdown <= 0) Shoot();
}

void Boss::Shoot() {
    World* w = gWorld;
    glow = 0.5f;
    PlaySound("sounds://bossshoot", 1.0f + 0.1f * BossR(), w->GetVolume(position));
    shotCountdown = 165;
    // One bolt goes to each side. With a direction of 1 or -1, multiplying by it only swaps which
    // of the pair is made first.
    for (float side : {-1.0f, 1.0f}) {
        EnergyBolt* bolt = new EnergyBolt();
        bolt->position = KespPoint(position.x + side * 40.0f * direction, position.y - 40.0f);
        bolt->velocity = KespPoint(side * 4.5f * direction, -6.0f);
        w->objects.Add(bolt);
        Anim_Sprite* flash = new Anim_Sprite(gBundle_Play ? &gBundle_Play->mBoltGlow : nullptr);
        flash->position = bolt->position;
        flash->alpha = 1.0f;
        flash->alphaStep = -0.1f;
        flash->scale = 1.0f + 0.5f * BossR();
        w->effectsFront.Add(flash);
    }
}

void Boss::WalkStep() {
    World* w = gWorld;
    // 1.
    position.x += pace * direction;
    // 2. Ledge.
    KespPoint a(position.x + 70.0f * direction, position.y + 41.0f);
    IPoint ca = World::WorldToGrid(a);
    // Turns back when neither a blocked cell nor a crate lies below a point 70 ahead.
    if (!w->IsBlockedDir(ca.x, ca.y, direction, false) && !(!w->crates.empty() && w->CrateAt(a)))
        direction = -direction;
    // 3. Wall.
    KespPoint b(position.x + 70.0f * direction, position.y);
    IPoint cb = World::WorldToGrid(b);
    if (w->IsBlockedDir(cb.x, cb.y, direction, false) || (!w->crates.empty() && w->CrateAt(b))) direction = -direction;
    // 4. Touch.
    Robot* robot = w->robot;
    if (robot) {
        // The robot's box grows by 2.5 at each side and shrinks by 2.5 at top and bottom, so a
        // sideways touch kills more readily than one from above or below.
        KespRect r(robot->position.x + robot->box.x - 2.5f, robot->position.y + robot->box.y + 2.5f,
                   robot->box.w + 5.0f, robot->box.h - 5.0f);
        if (r.Intersects(WorldBox())) robot->Die(false, false);
    }
    // 5. Floor.
    KespPoint p = position;
    position = KespPoint(p.x, p.y + 20.0f);
    // This is a trial move from the bottom of the box, 20 below position. Its distance shows
    // whether there is a floor; the position it leaves is thrown away when p is put back.
    KespPoint moved = Move(KespPoint(0.0f, 1.0f), 5.0f, w->physics <= 1);
    if (std::sqrt(moved.x * moved.x + moved.y * moved.y) >= 2.0f) {
        falling = true;
        fallSpeed = 0.0f;
        // Without a floor the boss starts 5 lower, and FallStep takes over from the next update.
        p.y += 5.0f;
    }
    position = p;
}

void Boss::FallStep() {
    World* w = gWorld;
    IPoint c = World::WorldToGrid(position);
    int code = w->GetGrid(c.x, c.y);
    float accel = 0.5f;
    float top = 20.0f;
    if (code == kTileSlowLiquid) {
        // The lower top speed also brakes a boss already falling faster: 20 is cut to 1.5 in one
        // update.
        accel = 0.1f;
        top = 1.5f;
    } else if (code == kTileSpikes || code == kTileHelmetSpikes || (code == kTileGoo && w->physics >= 2)) {
        // With health at 0, Ouch(0) takes it to -1 and so dooms the boss whatever it had left. Goo
        // does this only from physics 2 on.
        health = 0;
        Ouch(0);
    }
    fallSpeed = std::min(fallSpeed + accel, top);
    KespPoint moved = Move(KespPoint(0.0f, 1.0f), fallSpeed, w->physics <= 1);
    // No movement at all means that the boss has landed.
    if (moved.x * moved.x + moved.y * moved.y <= 0.0f) {
        falling = false;
        fallSpeed = 0.0f;
    }
}

void Boss::Die() {
    World* w = gWorld;
    Kill();
    AppLink::GetAchievement(String("DavidBotVsGoliathoid"));
    BossDeathSteps(w, position, key);
    Burst();
}

// The World must not be null; on the way through Boss::Die, Update has already tested it.
void BossDeathSteps(World* w, KespPoint at, int key) {
    PlaySound("sounds://laserouch", 0.95f + 0.1f * BossR(), 1.0f);
    PlaySound("sounds://killboss", 1.0f, 1.0f);
    w->flash = 1.0f;
    w->shake = 20.0f;
    w->KilledBoss(World::WorldToGrid(at), key);
}

void Boss::Burst() {
    BossBurst look;
    look.chunk = BossFileFrame(spriteSet, 3);
    MakeBossBurst(position, look);
}

// An index past the end gives null, but a negative one is not tested and must not be passed.
Sprite* BossFrame(Array<Sprite>* set, int i) { return set && i < set->mSize ? &(*set)[i] : nullptr; }

void MakeBossBurst(KespPoint at, const BossBurst& look) {
    World* w = gWorld;
    if (!w) return;
    Sprite* ring = gBundle_Play ? &gBundle_Play->mParticle : nullptr;
    // Blue, then white ring.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 36; ++i) {
            // The 36 particles stand 10 degrees apart with a shift of up to 4 either way, so
            // neighbours keep at least 2 degrees between them.
            float angle = static_cast<float>(i * 10) + (BossR() * 8.0f - 4.0f);
            Anim_Particle* p = new Anim_Particle(ring);
            p->scale = 1.0f + 0.5f * BossR();
            float speed = BossR() * (pass == 0 ? 16.0f : 20.0f);
            KespPoint v = gMath.AngleToVector(angle);
            v = KespPoint(v.x * speed, v.y * speed);
            float start = 3.0f + 5.0f * BossR();
            p->velocity = v;
            // Each particle starts 3 to 8 steps along its own path, so faster ones begin farther
            // out and the ring opens at once.
            p->position = KespPoint(at.x + v.x * start, at.y + v.y * start);
            float drag = pass == 0 ? 0.85f : 0.87f;
            p->drag = KespPoint(drag, drag);
            p->color = pass == 0 ? look.blueRing : Color{1.0f, 1.0f, 1.0f, 1.0f};
            p->alpha = 1.5f;
            p->alphaStep = -0.025f;
            w->effectsFront.Add(p);
        }
    }
    // Flash, behind the tiles.
    Anim_Sprite* flash = new Anim_Sprite(gBundle_Play ? &gBundle_Play->mPuff : nullptr);
    flash->position = at;
    flash->spin = gRand.Get(10) < 5 ? 5.0f : -5.0f;
    flash->color = look.flash;
    flash->alphaStep = -0.1f;
    flash->scale = 3.0f;
    w->effectsBehindTiles.Add(flash);
    // Chunks.
    for (int i = 0; i < 36; ++i) {
        // The chunks fan out over about half a circle, from -90 to 85 degrees, each shifted by up
        // to 10.
        float base = static_cast<float>(-90 + 5 * i);
        Anim_Particle* p = new Anim_Particle(look.chunk);
        p->scale = 0.75f + 0.25f * BossR();
        float angle = base - 10.0f + 20.0f * BossR();
        float speed = 3.0f + 2.0f * BossR();
        KespPoint v = gMath.AngleToVector(angle);
        v = KespPoint(v.x * speed * 1.5f, v.y * speed * 1.5f);
        float factor = 1.0f + 0.2f * BossR();
        // The vertical part is stretched more than the horizontal one, and about half of the
        // chunks are then slowed to half speed, which gives the burst two depths.
        v = KespPoint(v.x * factor * 1.5f, v.y * factor * 2.0f);
        if (gRand.Get(2) == 1) v = KespPoint(v.x * 0.5f, v.y * 0.5f);
        float start = 8.0f + 8.0f * BossR();
        p->velocity = v;
        p->position = KespPoint(at.x + v.x * start, at.y + v.y * start);
        p->acceleration = KespPoint(0.0f, 0.5f);
        p->alpha = 2.0f;
        p->alphaStep = -(0.05f + 0.025f * BossR());
        w->effectsFront.Add(p);
    }
    // Rain over the near view; bounded by the particle table.
    KespRect view = w->activeView;
    // One chunk falls for each 20 of view width: a view 640 wide gets 32.
    for (int i = 0; i < Anim_Particle::kMaxParticles && 20.0f * static_cast<float>(i) < view.w; ++i) {
        float column = view.x + 20.0f * static_cast<float>(i);
        Anim_Particle* p = new Anim_Particle(look.chunk);
        p->scale = 0.75f + 0.75f * BossR();
        p->velocity = KespPoint(0.0f, 5.0f + 15.0f * BossR());
        float x = column - 10.0f + 20.0f * BossR();
        // Starting 500 to 900 above the view spreads out the arrival of the chunks.
        float y = view.y - 500.0f - 400.0f * BossR();
        p->position = KespPoint(x, y);
        p->acceleration = KespPoint(0.0f, 0.5f);
        p->alpha = 2.0f;
        p->alphaStep = -0.02f;
        w->effectsFront.Add(p);
    }
}

void Boss::Ouch(int n) {
    glow = 1.0f;
    // One more than n is taken, so Ouch(0) costs one point.
    health = WrapSub(health, WrapAdd(n, 1));
    pace += 0.1f;
    calmCountdown = 1000;
    if (health <= 0) {
        // Testing doomed before setting it keeps later hits from repeating the scream.
        if (!doomed) PlaySound("sounds://critterscreech", 1.0f, 1.0f);
        doomed = true;
    }
}

void Boss::CheckMyFeet() {
    // The result tells whether the middle probe lies in goo, which dooms the boss whatever its
    // health.
    if (RideBossBelts(*this, 62.0f)) {
        if (!doomed) PlaySound("sounds://critterscreech", 1.0f, 1.0f);
        doomed = true;
    }
}

bool RideBossBelts(Player& p, float reach) {
    World* w = gWorld;
    if (!w) return false;
    const KespPoint position = p.position;
    const KespPoint probes[3] = {KespPoint(position.x, position.y + 22.0f),
                                 KespPoint(position.x - reach, position.y + 22.0f),
                                 KespPoint(position.x + reach, position.y + 22.0f)};
    float sum = 0.0f;
    World::BeltFeel feel;
    bool inGoo = false;
    for (int i = 0; i < 3; ++i) {
        IPoint c = World::WorldToGrid(probes[i]);
        uint32_t* word = w->GetGridPtr(c.x, c.y);
        if (!word) continue;
        int code = static_cast<int>(*word & kCellCodeMask);
        if (i == 0 && code == kTileGoo) inGoo = true;
        // Belts count only in active cells; the goo test above does not look at that bit.
        if ((*word & kCellActive) == 0) continue;
        if (code == kTileBeltLeft) {
            sum -= 1.0f;
            feel.Add(c, -1);
        } else if (code == kTileBeltRight) {
            sum += 1.0f;
            feel.Add(c, 1);
        }
    }
    // Opposite belts cancel: two to the right and one to the left leave 1, so the move is to the
    // right. The sum gives only the direction here; feel supplies the speed.
    if (sum != 0.0f) p.Move(KespPoint(sum > 0.0f ? 1.0f : -1.0f, 0.0f), feel.Speed(sum), true);
    return inGoo;
}

void Boss::EatEnergy() { EatBossEnergy(*this); }

void EatBossEnergy(Player& p) {
    if (p.energyLevel > 2) return;
    // A cell read from a file may lie at the int range's edge: step with
    // wrapping (such cells are outside every grid).
    const IPoint& cell = p.cell;
    const int left = WrapAdd(cell.x, -1), right = WrapAdd(cell.x, 1), up = WrapAdd(cell.y, -1);
    // Energy is taken from both sides and the three cells above, not from below.
    p.EatEnergyAt(left, cell.y);
    p.EatEnergyAt(right, cell.y);
    p.EatEnergyAt(left, up);
    p.EatEnergyAt(cell.x, up);
    p.EatEnergyAt(right, up);
}

void Boss::Energize() {
    EnergizeBoss(*this);
    // The graphic is chosen after the level has risen; before, it would show the old level's set.
    FixBossGraphic();
}

void EnergizeBoss(Player& p) {
    // Doubling is done unsigned because signed overflow is undefined; the usual 40 becomes 80.
    p.health = static_cast<int32_t>(static_cast<uint32_t>(p.health) * 2u);
    p.energyLevel = static_cast<int8_t>(std::min<int>(p.energyLevel, 2) + 1);
}

void Boss::Draw() {
    Graphics* g = CPU::G();
    if (!spriteSetChosen) FixBossGraphic();
    if (!g || !spriteSet || !gBundle_Play) return;
    g->Translate(0.0f, -17.0f);
    DrawBossGlowing(g, doomed, deathCountdown, glow, [this] { DrawGuy(); });
    // Undoes the shift above, which would otherwise move everything drawn later.
    g->Translate(0.0f, 17.0f);
}

void DrawBossGlowing(Graphics* g, bool doomed, int32_t deathCountdown, float glow,
                     const std::function<void()>& drawGuy) {
    // The callback runs once, and again in white for a glow, so it must draw the same picture each
    // time. For a doomed boss the white grows as the count falls from 40: 30 left gives 0.25.
    drawGuy();
    float alpha = 0.0f;
    if (doomed)
        alpha = 1.0f - static_cast<float>(deathCountdown) / 40.0f;
    else if (glow != 0.0f)
        alpha = glow;
    if (doomed || glow != 0.0f) {
        g->SetColor(1.0f, 1.0f, 1.0f, alpha);
        g->RenderWhite(true);
        drawGuy();
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        g->RenderWhite(false);
    }
}

void Boss::DrawGuy() {
    Graphics* g = CPU::G();
    if (!g || !spriteSet || !gBundle_Play) return;
    // The factor is pi / 180. At 10 degrees per update a breath takes 36 updates and changes the
    // height by 1 percent either way.
    float s = cr_sinf(breathAngle * 0.017453292f);
    Matrix m;
    m.Scale(1.0f, 1.0f + 0.01f * s, 1.0f);
    m.SetTranslate(position.x, position.y, 0.0f);
    g->Translate(0.0f, 36.0f);
    (*spriteSet)[0].Draw(m);
    g->Translate(0.0f, -36.0f);
    int whole = FloatToInt(animFrame);
    // A loaded animFrame can be out of range until the next update; it then shows the first step.
    int step = whole >= 0 && whole < 7 ? gBossFrame[whole] : 0;
    (*spriteSet)[5 + step].Draw(m);
    float wobble = 1.0f + 0.025f * s;
    Array<KespPoint>& eyes = gBundle_Play->mBossBody.mPoints;
    // An eye is drawn only where mBossBody has a point for it.
    for (int i = 0; i < kEyes && i < eyes.mSize; ++i) {
        KespPoint e = eyes[i];
        // A doomed boss shows its eyes open even in mid-blink. The first three eyes are drawn
        // smaller and move half as far as the others.
        if (blinkTicks[i] == 0 || doomed) {
            float reach = i < 3 ? 2.0f : 4.0f;
            KespPoint look = gMath.AngleToVector(eyeAngle[i]);
            float x = position.x + e.x - 1.0f + look.x * reach;
            float y = position.y + e.y * wobble - 1.0f + look.y * reach;
            if (i < 3)
                gBundle_Play->mBossPod.DrawScaled(x, y, 0.7f);
            else
                gBundle_Play->mBossPod.Center(x, y);
        } else {
            (*spriteSet)[i < 3 ? 2 : 1].Center(position.x + e.x, position.y + e.y * wobble + 0.5f);
        }
    }
}

void Boss::Sync(SaveGame& save) {
    Player::Sync(save);
    // Loading the base chunk may overwrite kind, so it is set again.
    if (!save.mSaving) kind = kKindBoss;
    save.StartChunk();
    save.Sync(&pace);
    save.Sync(&direction);
    save.Sync(&glow);
    save.Sync(&doomed);
    save.Sync(&deathCountdown);
    save.Sync(&globCountdown);
    save.Sync(&shotCountdown);
    // The fields below are stored only from physics 2 on, so the World's physics must be on the
    // same side of 2 when loading as when saving, or the chunk is read with the wrong layout.
    if (gWorld && gWorld->physics >= 2) {
        save.Sync(&calmCountdown);
        save.Sync(&falling);
        save.Sync(&fallSpeed);
        save.Sync(&breathAngle);
        save.Sync(&animFrame);
        for (int i = 0; i < kEyes; ++i) {
            save.Sync(&blinkTicks[i]);
            save.Sync(&eyeAngle[i]);
        }
    }
    save.EndChunk();
}
