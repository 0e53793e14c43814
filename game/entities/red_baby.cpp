/*
 * Flies a thrown ball in an arc, lets it bounce twice and turns it into a RedGuy where it lands
 * the third time. Update carries all of this: it integrates velocity, looks 15 units below for goo
 * or ground, and uses bounces to choose between another hop and Hatch, which adds the guy to the
 * world's objects and kills the ball. Hits in between change health without ending the flight, and
 * Hatch hands the result on. The constructor draws the path from gPhysicsRand and the looks from
 * gRand.
 */
#include "game/entities/red_baby.h"

#include <algorithm>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/anim.h"
#include "game/entities/counter_math.h"
#include "game/entities/red_boss.h"
#include "game/entities/red_guy.h"
#include "game/entities/robot.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {

constexpr int kBallFrame = 7;

// Null when the set is missing or too short to hold frame 7; Draw then shows nothing.
Sprite* Ball(Array<Sprite>* set) { return set && set->mSize > kBallFrame ? &(*set)[kBallFrame] : nullptr; }

// +1, -1 or 0 by the sign of v.
float Sense(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

}  // namespace

RedBaby::RedBaby(KespPoint at) {
    World* w = gWorld;
    // 1.
    kind = kKindRedBaby;
    health = 3;
    live = true;
    box = KespRect(-10.0f, -10.0f, 20.0f, 20.0f);
    // 2.
    float s = 1.0f;
    // The ball goes left when the robot stands left of `at`, and right when there is no world or
    // robot; the draw below can still reverse it.
    if (w && w->robot && at.x > w->robot->position.x) s = -1.0f;
    // 3.
    if (gPhysicsRand.Get(6) == 2) s = -s;
    // 4.
    float speed = 5.0f + 3.0f * gPhysicsRand.GetFraction();
    // With a speed of 6, vx0 is 6 or -6: the ball starts 30 units to that side and 60 above `at`,
    // moving 3.375 sideways and 4.5 up per update.
    float vx0 = s * speed;
    // 5.
    rotation = -45.0f + 90.0f * gRand.GetFraction();
    // 6.
    position = KespPoint(at.x + 5.0f * vx0, at.y - 60.0f);
    velocity = KespPoint(0.5625f * vx0, -4.5f);
    // 7.
    Anim_Sprite* puff = new Anim_Sprite(gBundle_Play ? &gBundle_Play->mExploderSpark : nullptr);
    puff->position = position;
    puff->alpha = 1.0f;
    puff->scale = 1.5f;
    puff->rotation = gRand.GetFraction() * 360.0f;
    puff->alphaStep = -0.1f;
    if (w)
        w->effectsBehindObjects.Add(puff);
    else
        delete puff;
}

// Reads gWorld without a null test, so it may run only after a check such as the one in Update.
bool RedBaby::Blocked(KespPoint q) {
    World* w = gWorld;
    IPoint c = World::WorldToGrid(q);
    return w->IsBlockedDir(c.x, c.y, velocity.x, true) || (!w->crates.empty() && w->CrateAt(q));
}

void RedBaby::Update() {
    World* w = gWorld;
    if (!w) return;
    // 1.
    if (!spriteSet) spriteSet = FixRedBossGraphic(energyLevel);
    // 2.
    hurtFlash = std::max(0.0f, hurtFlash - 0.1f);
    // 3.
    position += velocity;
    // The acceleration itself grows, so from zero velocity.y gains 0, 0.05, 0.1 and so on in
    // successive updates; after the first bounce the growth is 0.075.
    velocity.y += fallAcceleration;
    float sense = Sense(velocity.x);
    rotation += sense;
    // 4.
    fallAcceleration += 0.05f;
    if (bounces != 0) {
        fallAcceleration += 0.025f;
        rotation += 10.0f * sense;
    }
    // 5.
    KespPoint q(position.x, position.y + 15.0f);
    IPoint qc = World::WorldToGrid(q);
    // Goo has to be tested before Blocked, which counts goo as solid and would make the ball
    // bounce on it.
    if (w->GetGrid(qc.x, qc.y) == kTileGoo) {
        Kill();
        Anim_Sprite* sink = new Anim_Sprite(Ball(spriteSet));
        sink->position = position;
        sink->rotation = rotation;
        sink->velocity = KespPoint(0.0f, 1.0f);
        sink->life = 40;
        w->effectsBehindTiles.Add(sink);
        return;
    }
    if (Blocked(q)) {
        if (bounces >= 2) {
            Hatch();
        } else {
            // Out of the ground; a position too large to move by 2 stays.
            for (;;) {
                if (!Blocked(KespPoint(position.x, position.y + 15.0f))) break;
                float up = position.y - 2.0f;
                if (up == position.y) break;
                position.y = up;
            }
            // A sideways speed of 4 becomes 3 on the first landing and 1.6875 on the second, which
            // also throws the ball up half as fast.
            if (bounces == 1) {
                velocity.y = -2.0f;
                velocity.x *= 0.75f;
                velocity.x *= 0.75f;
            } else {
                velocity.x *= 0.75f;
                velocity.y = -4.0f;
            }
            // Without this reset the acceleration built up in the fall would soon swallow the new
            // upward speed.
            fallAcceleration = 0.0f;
            bounces = WrapAdd(bounces, 1);
        }
    }
    // 6.
    if (Robot* robot = w->robot) {
        KespRect r(robot->position.x + robot->box.x - 2.5f, robot->position.y + robot->box.y + 2.5f,
                   robot->box.w + 5.0f, robot->box.h - 5.0f);
        if (r.Intersects(WorldBox())) robot->Die(false, false);
    }
    // 7.
    KespRect side = WorldBox();
    side.x += 10.0f * Sense(velocity.x);
    // The box is tested 10 units ahead in the direction of travel, so the ball turns back before
    // it is inside the wall.
    if (w->CollideDir(side, velocity.x)) velocity.x = -velocity.x;
}

void RedBaby::Hatch() {
    World* w = gWorld;
    // 1.
    RedGuy* guy = new RedGuy();
    guy->position = position;
    guy->energyLevel = energyLevel;
    guy->hurtFlash = 1.0f;
    guy->FixPosition(true);
    // A RedGuy walks towards -facing, so the opposite sign keeps the ball's direction; at zero the
    // default stays.
    if (velocity.x > 0.0f)
        guy->facing = -1.0f;
    else if (velocity.x < 0.0f)
        guy->facing = 1.0f;
    // Hits may have taken the ball's health to zero or below, and the guy must not start out dead.
    guy->health = std::max(health, 1);
    // Pairs with the count raised below: the guy's destructor lowers gRedChildren only when this
    // is set.
    guy->hatched = true;
    guy->family = family;
    // 2.
    gRedChildren = WrapAdd(gRedChildren, 1);
    w->objects.Add(guy);
    // 3.
    PlaySound("sounds://redpop_emerge", 0.9f + 0.2f * gRand.GetFraction(), w->GetVolume(position));
    // 4.
    for (int i = 0; i < 2; ++i) {
        Anim_Sprite* puff = new Anim_Sprite(gBundle_Play ? &gBundle_Play->mPuff : nullptr);
        puff->position = guy->position;
        puff->alpha = 1.0f;
        puff->scale = 1.5f;
        puff->spin = gRand.Get(10) < 5 ? 10.0f : -10.0f;
        puff->rotation = gRand.GetFraction() * 360.0f;
        puff->alphaStep = -0.1f;
        w->effectsBehindObjects.Add(puff);
    }
    // 5.
    Kill();
}

void RedBaby::Ouch(int n) {
    hurtFlash = 1.0f;
    health = WrapSub(health, WrapAdd(n, 1));
}

void RedBaby::Energize() {
    health = WrapAdd(health, health);
    // The level stops at 3, but health doubles on every call.
    energyLevel = static_cast<int8_t>(std::min<int>(energyLevel, 2) + 1);
}

void RedBaby::Draw() {
    if (!spriteSet) spriteSet = FixRedBossGraphic(energyLevel);
    Sprite* ball = Ball(spriteSet);
    if (!ball) return;
    ball->DrawRotated(position.x, position.y, rotation);
    if (hurtFlash == 0.0f) return;
    Graphics* g = CPU::G();
    if (!g) return;
    g->RenderWhite(true);
    g->SetColor(1.0f, 1.0f, 1.0f, hurtFlash);
    ball->DrawRotated(position.x, position.y, rotation);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    g->RenderWhite(false);
}

void RedBaby::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.Sync(&fallAcceleration);
    save.Sync(&velocity);
    save.Sync(&hurtFlash);
    save.Sync(&rotation);
    save.Sync(&bounces);
    // Call order is the saved layout; family has a place in it only with physics 2.
    if (gWorld && gWorld->physics >= 2) save.Sync(&family);
    save.EndChunk();
}
