/*
 * Flies an enemy back and forth at one height and ends it after a short doomed phase. Update ages
 * the hurt flash, runs the base step, then either counts down the death or probes ahead, turns,
 * moves and flaps, in that order. Ouch marks the buzzoid doomed and leaves the ending to Update,
 * which hands it to CritterDies, while Draw reads the same fields for the flash, shake and fade.
 */
#include "game/entities/buzzoid.h"

#include <algorithm>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"
#include "engine/math/kesp_matrix.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/acid_burner.h"
#include "game/entities/boss.h"
#include "game/entities/counter_math.h"
#include "game/entities/greenguy.h"
#include "game/levels/float_to_int.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

Buzzoid::Buzzoid() {
    kind = kKindBuzzoid;
    health = 2;
    live = true;
    box = KespRect(-20.0f, -20.0f, 40.0f, 40.0f);
    wingPhase = 2.0f * gRand.GetFraction();
}

bool Buzzoid::Blocked(KespPoint p, float d) {
    World* w = gWorld;
    if (!w) return false;
    IPoint c = World::WorldToGrid(p);
    return w->IsBlockedDir(c.x, c.y, d, true) || (!w->crates.empty() && w->CrateAt(p));
}

void Buzzoid::Update() {
    World* w = gWorld;
    if (!w) return;
    // 1. The blue boss's position rule.
    if (direction == 0.0f) direction = Boss::DirectionFor(position.x, position.y);
    // 2.
    hurtFlash = std::max(0.0f, hurtFlash - 0.1f);
    // 3.
    Player::Update();
    // 4.
    if (doomed) {
        // From the initial 10, nine doomed updates return early and the tenth reaches 0 and calls
        // CritterDies. The returns also keep a doomed buzzoid from flying on or hurting the robot
        // in the steps below.
        dieTicks = WrapAdd(dieTicks, -1);
        if (dieTicks > 0) return;
        CritterDies(*this, 1.0f, 0.0f, 1.0f);
        return;
    }
    // 5.
    if (w->physics <= 1 && !InEnemyWindow(position)) return;
    // 6.
    if (firstUpdate) {
        // The starting direction ignores walls, so the first active tick probes 40 units to both
        // sides and points it away from a blocked one. With both sides blocked the second test
        // wins and it faces right.
        if (Blocked(KespPoint(position.x + 40.0f, position.y), 1.0f)) direction = -1.0f;
        if (Blocked(KespPoint(position.x - 40.0f, position.y), -1.0f)) direction = 1.0f;
        firstUpdate = false;
    }
    // 7.
    if (Blocked(KespPoint(position.x + 20.0f * direction, position.y), direction)) {
        direction = -direction;
        turnTicks = 45;
        speed = 0.0f;
        wingPhase = 0.0f;
        KespPoint centre = w->GridToWorld(World::WorldToGrid(position));
        position.y = centre.y;
        // The snap uses the new direction: flying right into a wall gives direction -1, so x
        // becomes the cell centre plus 4, still a little towards that wall.
        position.x = centre.x - 4.0f * direction;
    }
    // 8.
    position.x += direction * speed * 2.0f;
    // 9.
    turnTicks = WrapAdd(turnTicks, -1);
    // The buzzoid hovers while turnTicks runs down from 45, then gains 0.1 a tick, needing about
    // 35 ticks from rest to reach 3.5, which moves it 7 units a tick.
    if (turnTicks <= 0) {
        speed = std::min(speed + 0.1f, 3.5f);
        turnTicks = 0;
    }
    // 10.
    wingPhase += 0.4f * speed;
    // At top speed the phase grows by 1.4, less than 2, so one subtraction is enough.
    if (wingPhase >= 2.0f) wingPhase -= 2.0f;
    // 11.
    HurtRobotOnContact(*this);
}

void Buzzoid::Ouch(int damage) {
    hurtFlash = 1.0f;
    // A hit costs damage + 1: with the starting health of 2, Ouch(0) leaves 1 and Ouch(1) dooms it
    // at once.
    health = WrapSub(health, WrapAdd(damage, 1));
    if (health <= 0) {
        // Tested before doomed is set, so further hits on a dying buzzoid do not repeat the
        // screech.
        if (!doomed) PlaySound("sounds://critterscreech", 1.0f, 1.0f);
        doomed = true;
    }
}

void Buzzoid::Energize() {
    // Doubling in unsigned arithmetic makes an overflow wrap instead of being undefined. Health
    // still doubles once the level has reached its cap of 3.
    health = static_cast<int32_t>(static_cast<uint32_t>(health) * 2u);
    energyLevel = static_cast<int8_t>(std::min<int>(energyLevel, 2) + 1);
}

void Buzzoid::Draw() {
    Graphics* g = CPU::G();
    if (!g || !gBundle_Play) return;
    // Levels and frames from a file may be anything: only existing ones.
    int level = energyLevel >= 0 && energyLevel <= 3 ? energyLevel : 0;
    Array<Sprite>* wings[4] = {&gBundle_Play->mAnim12, &gBundle_Play->mAnim13, &gBundle_Play->mAnim14,
                               &gBundle_Play->mAnim15};
    Array<Sprite>& set = *wings[level];
    if (set.mSize <= 0) return;
    int frame = FloatToInt(wingPhase);
    if (frame < 0 || frame >= set.mSize) frame = 0;
    g->Translate(0.0f, 4.0f);
    KespPoint shake;
    if (doomed) {
        KespPoint dir = gMath.AngleToVector(&gRand);
        float len = 10.0f * gRand.GetFraction();
        shake = KespPoint(dir.x * len, dir.y * len);
        g->Translate(shake);
    }
    Matrix m;
    m.Scale(direction < 0.0f ? -1.0f : 1.0f, 1.0f, 1.0f);
    m.SetTranslate(position.x, position.y, 0.0f);
    set[frame].Draw(m);
    if (hurtFlash > 0.0f) {
        g->RenderWhite(true);
        g->SetColor(1.0f, 1.0f, 1.0f, hurtFlash);
        set[frame].Draw(m);
        g->RenderWhite(false);
    }
    if (doomed) {
        g->RenderWhite(true);
        // The white starts at half strength, since 10 ticks left give 1 - 10/20 = 0.5, and reaches
        // 0.95 with 1 left.
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f - static_cast<float>(dieTicks) / 20.0f);
        set[frame].Draw(m);
        g->RenderWhite(false);
    }
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The same random offset is taken back, so the shake does not leak into whatever is drawn
    // next.
    if (doomed) g->Translate(-shake.x, -shake.y);
    g->Translate(0.0f, -4.0f);
}

void Buzzoid::Sync(SaveGame& save) {
    Player::Sync(save);
    if (!save.mSaving) kind = kKindBuzzoid;
    save.StartChunk();
    save.Sync(&direction);
    // On load this second value is the one kept. Dropping either call would shift the fields after
    // it.
    save.Sync(&direction);
    save.Sync(&turnTicks);
    save.Sync(&speed);
    save.Sync(&dieTicks);
    save.Sync(&hurtFlash);
    save.Sync(&firstUpdate);
    // The physics value must be the same when saving and loading, or the chunk's fields will not
    // match.
    if (gWorld && gWorld->physics == 2) {
        save.Sync(&doomed);
        save.Sync(&wingPhase);
    }
    save.EndChunk();
}
