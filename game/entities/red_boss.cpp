/*
 * Runs a boss that paces, falls, lays babies when hurt and takes its children along when it dies.
 * Each Update follows one branch: doomed counts down to Die, a running layCountdown ends in Lay,
 * and otherwise the boss falls or walks. Ouch starts the laying, and the layCooldown set by Lay,
 * which runs down in WalkStep, spaces the broods. With physics 2 a family number passes from boss
 * to baby to hatched guy, so KillFamily finds its own children. State such as facing, falling and
 * deathTimer lives in RedGuy, but Update replaces that class's own steps.
 */
#include "game/entities/red_boss.h"

#include <algorithm>
#include <cmath>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/crmath.h"
#include "engine/math/kesp_math.h"
#include "engine/math/kesp_matrix.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/anim.h"
#include "game/entities/boss.h"
#include "game/entities/counter_math.h"
#include "game/entities/red_baby.h"
#include "game/entities/robot.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {

constexpr float kRedBossDegrees = 0.017453292f;

float RedBossR() { return gRand.GetFraction(); }

// The cell of p blocks travel towards dx (goo solid), or a crate covers p.
bool BlocksTravel(World& w, KespPoint p, float dx) {
    IPoint c = World::WorldToGrid(p);
    return w.IsBlockedDir(c.x, c.y, dx, true) || (!w.crates.empty() && w.CrateAt(p));
}

// The overshoot is kept: 355 plus 10 with a limit of 360 gives 5. One subtraction is enough while
// the step is no larger than the limit.
void AddPhase(float& phase, float step, float limit) {
    phase += step;
    if (phase >= limit) phase -= limit;
}

// An energy level's doubling of a baby's health: once per level.
void DoubleHealth(RedBaby* baby, int level) {
    // A baby starts with 3 health, so level 2 gives 12 and level 0 leaves it at 3.
    for (int i = 0; i < level; ++i) baby->health = WrapAdd(baby->health, baby->health);
}

}  // namespace

Array<Sprite>* FixRedBossGraphic(int level) {
    if (!gBundle_Play) return nullptr;
    Bundle_Play& b = *gBundle_Play;
    return BossSetFor(level, b.mRedBoss1, b.mRedBoss2, b.mRedBoss3, b.mRedBoss4);
}

Array<Sprite>* RedBoss::SpriteSetFor(int level) { return FixRedBossGraphic(level); }

RedBoss::RedBoss() {
    kind = kKindRedBoss;
    health = 40;
    box = KespRect(-48.0f, -65.0f, 96.0f, 88.0f);
    // Zero means that no direction has been chosen; the first Update with a world asks
    // Boss::DirectionFor.
    facing = 0.0f;
}

// The base destructor runs after this and cannot push the count below zero.
RedBoss::~RedBoss() { gRedChildren = 0; }

void RedBoss::FixBossGraphic() { spriteSet = SpriteSetFor(energyLevel); }

// Calls Player::Update rather than RedGuy::Update, which would walk, fall and count deathTimer a
// second time.
void RedBoss::Update() {
    World* w = gWorld;
    if (!w) return;
    // 1.
    while (facing == 0.0f) facing = Boss::DirectionFor(position.x, position.y);
    // 2.
    if (w->physics >= 2) {
        // Zero stands for no family, so the loop steps over it should the serial wrap round to 0.
        while (family == 0) {
            w->redBossSerial = WrapAdd(w->redBossSerial, 1);
            family = w->redBossSerial;
        }
    }
    // 3.
    if (!spriteSet) FixBossGraphic();
    // 4.
    Player::Update();
    // 5.
    hurtFlash = std::max(0.0f, hurtFlash - 0.1f);
    // 6.
    stepCounter = stepCounter < 5 ? stepCounter + 1 : 0;
    // 7.
    if (doomed) {
        // From the default of 20 the boss shakes for 19 updates and dies in the twentieth.
        deathTimer = WrapAdd(deathTimer, -1);
        if (deathTimer > 0) return;
        Die();
        return;
    }
    // Laying comes before falling and walking, so the boss stays where it is until the countdown
    // ends. A negative countdown is lifted to 1 first and lays at once.
    if (layCountdown != 0) {
        // 8.
        layCountdown = std::max(layCountdown, 1) - 1;
        if (layCountdown == 0) Lay();
    } else if (falling) {
        // 9.
        FallStep();
    } else {
        // 10.
        WalkStep();
    }
    // 11.
    if (!doomed) TouchTest();
}

void RedBoss::TouchTest() {
    World* w = gWorld;
    Robot* robot = w->robot;
    if (!robot) return;
    // The robot's box loses 5 units at the top and 5 at the bottom, so a graze there does not
    // kill.
    KespRect r(robot->position.x + robot->box.x, robot->position.y + robot->box.y + 5.0f, robot->box.w,
               robot->box.h - 10.0f);
    if (r.Intersects(WorldBox())) robot->Die(false, false);
}

void RedBoss::WalkStep() {
    World* w = gWorld;
    // 1.
    layCooldown = std::max(layCooldown, 1) - 1;
    // 2.
    AddPhase(walkPhase, walkRate, 360.0f);
    AddPhase(stridePhase, 15.0f, 3600.0f);
    // 3.
    float px = position.x - 60.0f * facing;
    // The boss walks towards -facing; the probes lie 60 units that way, 12 beyond the edge of its
    // box.
    float travel = -facing;
    // Wall, ledge and head tests form one chain, so at most one of them turns the boss. Two turns
    // in the same update would cancel out.
    if (BlocksTravel(*w, KespPoint(px, position.y), travel)) {
        // 4. Wall.
        facing = -facing;
    } else {
        // 5. Ledge.
        KespPoint below(px, position.y + 23.0f);
        IPoint c = World::WorldToGrid(below);
        // Goo is not solid in this test, so the boss treats a goo pool as a ledge and turns back.
        if (!w->IsBlocked(c.x, c.y, false) && !(!w->crates.empty() && w->CrateAt(below))) {
            facing = -facing;
        } else if (BlocksTravel(*w, KespPoint(px, position.y - 60.0f), travel)) {
            // 6. Head.
            facing = -facing;
        }
    }
    // 7.
    position.x += -1.125f * facing;
    // 8.
    if (stepCounter == 0) {
        // One update in six tries a drop of 5 units. Moving 2 or more means the floor is gone, but
        // the position is put back either way, and FallStep does the real falling.
        KespPoint kept = position;
        KespPoint moved = Move(KespPoint(0.0f, 1.0f), 5.0f, true);
        if (std::sqrt(moved.x * moved.x + moved.y * moved.y) >= 2.0f) {
            falling = true;
            fallSpeed = 0.0f;
        }
        position = kept;
    }
}

void RedBoss::FallStep() {
    World* w = gWorld;
    // 1.
    IPoint c = World::WorldToGrid(position);
    int code = w->GetGrid(c.x, c.y);
    float accel = 0.5f;
    float top = 20.0f;
    if (code == kTileSlowLiquid) {
        accel = 0.1f;
        top = 1.5f;
    } else if (code == kTileSpikes || code == kTileHelmetSpikes) {
        // Ouch(0) takes one more point, which leaves -1 and dooms the boss whatever health it had.
        health = 0;
        Ouch(0);
    }
    // 2.
    fallSpeed = std::min(fallSpeed + accel, top);
    // The cap also brakes: a boss that enters slow liquid at speed 12 is down to 1.5 in the same
    // update.
    KespPoint moved = Move(KespPoint(0.0f, 1.0f), fallSpeed, true);
    // 3.
    if (moved.x == 0.0f && moved.y == 0.0f) {
        // Only a move of exactly nothing counts as landed, so a shortened last step leaves the
        // boss falling for one more update.
        position.y = w->GridToWorld(World::WorldToGrid(position)).y - 2.0f;
        falling = false;
    }
    // 4.
    AddPhase(walkPhase, walkRate, 360.0f);
    AddPhase(stridePhase, 22.5f, 3600.0f);
}

void RedBoss::Ouch(int n) {
    // 1.
    hurtFlash = 1.0f;
    health = WrapSub(health, WrapAdd(n, 1));
    // 2.
    if (health <= 0) {
        // Further hits on a dying boss must not repeat the scream.
        if (!doomed) PlaySound("sounds://critterscreech", 1.0f, 1.0f);
        doomed = true;
        return;
    }
    // 3.
    World* w = gWorld;
    // A robot on the left gives facing 1, which means walking left.
    if (w && w->robot) facing = position.x > w->robot->position.x ? 1.0f : -1.0f;
    // 4.
    if (layCooldown <= 0 && layCountdown == 0 && gRedChildren <= 24) {
        // The thresholds look at health after the hit: a boss at 30 struck by Ouch(0) has 29 and
        // lays after 18 updates instead of 25.
        if (health < 15)
            layCountdown = 10;
        else if (health < 30)
            layCountdown = 18;
        else
            layCountdown = 25;
    }
}

void RedBoss::Mother(RedBaby* baby) {
    baby->family = family;
    // Doubles health directly, since Energize would also raise the level that Lay has already
    // copied.
    DoubleHealth(baby, energyLevel);
}

void RedBoss::Lay() {
    World* w = gWorld;
    // 1.
    if (health < 20)
        layCooldown = 15;
    else if (health < 35)
        layCooldown = 40;
    else
        layCooldown = 100;
    // 2.
    hurtFlash = 1.0f;
    PlaySound("sounds://redpop", 1.0f + 0.25f * RedBossR(), w->GetVolume(position));
    // 3.
    RedBaby* one = new RedBaby(position);
    one->spriteSet = spriteSet;
    one->energyLevel = energyLevel;
    if (w->physics >= 2) Mother(one);
    w->objects.Insert(one, 0);
    // 4.
    if (health <= 24) {
        RedBaby* two = new RedBaby(position);
        if (w->physics >= 2) {
            two->spriteSet = spriteSet;
            two->energyLevel = energyLevel;
            Mother(two);
        } else {
            one->spriteSet = spriteSet;
            one->energyLevel = energyLevel;
        }
        // The constructor aims both babies at the robot's side, so reversing the second sends them
        // apart unless just one of the two draws flipped.
        two->velocity.x = -two->velocity.x;
        w->objects.Insert(two, 0);
    }
}

void RedBoss::KillFamily() {
    World* w = gWorld;
    if (!w) return;
    if (w->physics >= 2) {
        auto rule = [this, w](Player* p) {
            if (!p || p->IsKilled()) return;
            if (p->kind == kKindRedGuy) {
                RedGuy* guy = static_cast<RedGuy*>(p);
                if (!guy->hatched || guy->family != family) return;
                // A guy that is already dying keeps its own timer; the others get a drawn delay of
                // at least 30 so they do not all burst together.
                if (!guy->doomed) guy->deathTimer = gPhysicsRand.Get(30) + 30;
                guy->doomed = true;
                // RedGuy::Update gives no bonus for a hatched guy that carries this mark.
                guy->killedWithFamily = true;
            } else if (p->kind == kKindRedBaby) {
                RedBaby* baby = static_cast<RedBaby*>(p);
                if (baby->family != family) return;
                // Babies have no dying state, so they vanish at once behind a puff.
                baby->Kill();
                Anim_Sprite* puff = new Anim_Sprite(gBundle_Play ? &gBundle_Play->mPuff : nullptr);
                puff->position = baby->position;
                puff->alpha = 1.0f;
                puff->alphaStep = -0.1f;
                puff->scale = 1.5f;
                w->effectsBehindObjects.Add(puff);
            }
        };
        for (int i = 0; i < w->objects.mCount; ++i) rule(static_cast<Player*>(w->objects[i]));
        for (int i = 0; i < w->parked.mCount; ++i) rule(w->parked[i]);
        return;
    }
    // Before physics 2 there is no family to compare: every hatched guy in the object list is
    // doomed, while babies and parked guys are left alone.
    for (int i = 0; i < w->objects.mCount; ++i) {
        Player* p = static_cast<Player*>(w->objects[i]);
        if (!p || p->IsKilled() || p->kind != kKindRedGuy) continue;
        RedGuy* guy = static_cast<RedGuy*>(p);
        if (!guy->hatched) continue;
        guy->doomed = true;
        guy->deathTimer = gPhysicsRand.Get(30) + 30;
    }
}

void RedBoss::Die() {
    World* w = gWorld;
    // 1.-2.
    AppLink::GetAchievement(String("DavidBotVsGoliathoid"));
    // The steps below still read position, key and spriteSet, so the object has to outlive Kill.
    Kill();
    // 3.-5.
    BossDeathSteps(w, position, key);
    // 6.
    KillFamily();
    // 7.
    BossBurst look;
    look.blueRing = Color{1.0f, 0.25f, 0.25f, 1.0f};
    look.chunk = BossFrame(spriteSet, 6);
    MakeBossBurst(position, look);
}

void RedBoss::CheckMyFeet() {
    if (RideBossBelts(*this, 50.0f)) {
        if (!doomed) PlaySound("sounds://critterscreech", 1.0f, 1.0f);
        doomed = true;
    }
}

void RedBoss::EatEnergy() { EatBossEnergy(*this); }

void RedBoss::Energize() {
    EnergizeBoss(*this);
    // The cached frames belong to the old level and must be fetched again.
    FixBossGraphic();
}

void RedBoss::DrawGuy() {
    Graphics* g = CPU::G();
    // 1.
    if (!spriteSet) FixBossGraphic();
    if (!g || !spriteSet) return;
    g->Translate(0.0f, 18.0f);
    // 2.
    KespPoint s(0.0f, 0.0f);
    // Shakes by up to 6 units in a random direction while dying or about to lay.
    if (doomed || layCountdown != 0) {
        KespPoint dir = gMath.AngleToVector(&gRand);
        s = dir * (6.0f * RedBossR());
    }
    g->Translate(s);
    // 3.
    Matrix m;
    m.Scale(facing, 1.0f, 1.0f);
    m.SetTranslate(position.x, position.y, 0.0f);
    auto draw = [&](int frame, float dx, float dy) {
        Sprite* sprite = BossFrame(spriteSet, frame);
        if (!sprite) return;
        g->Translate(dx, dy);
        sprite->Draw(m);
        // Each part undoes its own shift, so the offsets do not add up from one part to the next.
        g->Translate(-dx, -dy);
    };
    // 4.
    KespPoint v = gMath.AngleToVector(-(stridePhase + 180.0f) * facing) * 4.0f;
    // The outer two legs share one angle and the middle one runs half a turn apart. The min keeps
    // a foot from dipping below the ground line, as y grows downwards.
    draw(4, -40.0f * facing + v.x, std::min(0.0f, v.y));
    // 5.
    float h = 4.0f * cr_sinf(20.0f * position.x * kRedBossDegrees);
    // The sway follows position.x and repeats every 18 units, so it rests when the boss stands
    // still.
    draw(3, 0.0f, h);
    // 6.
    draw(4, 25.0f * facing + v.x, std::min(0.0f, v.y));
    // 7.
    KespPoint wv = gMath.AngleToVector(-stridePhase * facing) * 4.0f;
    draw(4, wv.x, std::min(0.0f, wv.y));
    // 8.
    float k = std::fabs(5.0f * cr_sinf(walkPhase * kRedBossDegrees));
    draw(5, 0.0f, h - k);
    if (layCountdown != 0) draw(2, 0.0f, h - k);
    // 9.
    int n = Host().AppUpdateCount() % 20;
    // The remainder of a negative count is negative in C++, and the two windows below expect 0 to
    // 19.
    if (n < 0) n += 20;
    draw(0, 0.0f, h - k + (n <= 5 ? 3.0f : 0.0f));
    draw(1, 0.0f, h - k + (n >= 15 ? 3.0f : 0.0f));
    // 10.
    g->Translate(-s.x, -s.y);
    g->Translate(0.0f, -18.0f);
}

void RedBoss::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.Sync(&layCountdown);
    save.Sync(&layCooldown);
    // Player::Sync is called instead of RedGuy::Sync, so the inherited fields are saved here, and
    // only with physics 2. Reading must follow the same order.
    if (gWorld && gWorld->physics >= 2) {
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
        save.Sync(&stepCounter);
        save.Sync(&family);
        save.Sync(&killedWithFamily);
    }
    save.EndChunk();
}
