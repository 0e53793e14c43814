/*
 * Moves a shot along x and settles what it strikes. Each Update steps the position, then tests
 * walls and crates, the range around the view, and last the live objects. A hit kills the shot and
 * leaves an effect one step back; a deadly hit also runs the blast, which hurts nearby objects and
 * calls ExplodeBlocks. Kill does not leave Update, so the later tests must allow for a shot that
 * is already dead.
 */
#include "game/entities/lazor.h"

#include <cmath>

#include "engine/foundation/kesp_random.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/anim.h"
#include "game/entities/counter_math.h"
#include "game/entities/gun_target.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {

constexpr int kTileExplosive = 29;
constexpr int kTileMeltable = 47;

// The blast within 45 units of a deadly hit.
constexpr float kBlastReachSq = 45.0f * 45.0f;

}  // namespace

Lazor::Lazor() {
    kind = kKindLazor;
    spin = 360.0f * gRand.GetFraction();
}

void Lazor::Update() {
    World* w = gWorld;
    if (!w) return;
    float step = direction * 7.0f * speedFactor;
    // 1.
    position.x += step;
    spin += 4.0f;
    // The place before this step. Effects go here, so that they show in front of the struck wall
    // and not inside it.
    KespPoint back(position.x - step, position.y);
    // Shared by the wall hit and the object hit. It takes the pop already handed to effectsFront
    // and doubles its size there, then calls Ouch(0) on each live object whose position is less
    // than 45 units away.
    auto blast = [&](Anim_ExplodePop* pop) {
        PlaySound("sounds://boom", 1.0f, w->GetVolume(position));
        if (gBundle_Play) {
            Anim_SpriteStrip* strip = new Anim_SpriteStrip(&gBundle_Play->mLaserHit);
            strip->position = back;
            strip->frameStep = 0.55f;
            strip->velocity = KespPoint(0.0f, -1.0f);
            strip->scale = 1.5f;
            strip->additive = true;
            w->effectsFront.Add(strip);
        }
        pop->size *= 2.0f;
        for (int i = 0; i < w->objects.mCount; ++i) {
            Player* p = static_cast<Player*>(w->objects[i]);
            if (!p->live) continue;
            float dx = p->position.x - position.x;
            float dy = p->position.y - position.y;
            if (!(dx * dx + dy * dy < kBlastReachSq)) continue;
            PlaySound("sounds://alienhit", 1.0f, 1.0f);
            Kill();
            p->Ouch(0);
        }
        ExplodeBlocks();
    };
    // 2. Walls and crates.
    IPoint c = World::WorldToGrid(position);
    if (w->IsBlockedDir(c.x, c.y, direction, true) || (!w->crates.empty() && w->CrateAt(position))) {
        PlaySound("sounds://laserhit", 1.0f, w->GetVolume(position));
        Kill();
        for (int i = 0; i < w->objects.mCount; ++i) {
            Player* p = static_cast<Player*>(w->objects[i]);
            // A GunTarget is built with live false, so the object test in step 4 passes over it.
            // It is reached here, when a shot stops at a wall or crate beside it.
            if (p->kind != kKindGunTarget) continue;
            KespRect area(p->position.x - 25.0f, p->position.y - 20.0f, 50.0f, 40.0f);
            // The area spans 25 units to each side of the target; a deadly shot widens that to 65,
            // with the height unchanged.
            if (deadly) {
                area.x -= 40.0f;
                area.w += 80.0f;
            }
            if (area.ContainsPoint(position)) static_cast<GunTarget*>(p)->Hit();
        }
        Anim_ExplodePop* pop = new Anim_ExplodePop(back);
        w->effectsFront.Add(pop);
        if (deadly) blast(pop);
    }
    // 3. Range.
    KespRect range = w->activeView;
    range = KespRect(range.x - 400.0f, range.y - 400.0f, range.w + 800.0f, range.h + 800.0f);
    if (!range.ContainsPoint(position)) Kill();
    // 4. Objects.
    hitCountdown = WrapAdd(hitCountdown, -1);
    // Objects are tested on every second update: from 0 the counter drops to -1, the test runs and
    // sets 2, the next update sees 1 and returns, the one after sees 0 and tests again. IsKilled
    // keeps a shot stopped in step 2 or 3 from striking an object as well.
    if (hitCountdown > 0 || IsKilled()) return;
    hitCountdown = 2;
    for (int i = 0; i < w->objects.mCount; ++i) {
        Player* p = static_cast<Player*>(w->objects[i]);
        if (!p->live || p->doomed || !p->WorldBox().ContainsPoint(position)) continue;
        PlaySound("sounds://alienhit", 1.0f, 1.0f);
        PlaySound("sounds://laserhit", 1.0f, 1.0f);
        Anim_ExplodePop* pop = new Anim_ExplodePop(back);
        w->effectsFront.Add(pop);
        Kill();
        // Must be set before Ouch: Phage::Ouch reads it for the direction of its push.
        gOuchDir = KespPoint(direction, 0.0f);
        p->Ouch(damage);
        if (deadly) blast(pop);
        break;
    }
}

void Lazor::ExplodeBlocks() {
    World* w = gWorld;
    if (!w) return;
    IPoint c = World::WorldToGrid(position);
    if (!w->crates.empty()) w->BreakCrateIn(KespRect(position.x - 25.0f, position.y - 25.0f, 50.0f, 50.0f));
    int code = w->GetGrid(c.x, c.y);
    if (code == kTileMeltable)
        w->Melt(c.x, c.y);
    else if (code == kTileExplosive)
        w->Explode(c.x, c.y, 0);
    static const int kNeighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (const auto& n : kNeighbours) {
        int x = c.x + n[0];
        int y = c.y + n[1];
        // The tile is read at its turn, so a cell changed by an earlier Explode in this loop is
        // judged by its new code.
        if (w->GetGrid(x, y) != kTileExplosive) continue;
        KespRect cellRect = World::GridToWorldRect(x, y);
        // Clamping gives the point of the cell nearest to the shot, and 625 is 25 squared. A cell
        // 10 across and 20 down gives 500 and explodes; one 20 and 20 away gives 800 and stays.
        float nx = std::fmin(std::fmax(position.x, cellRect.x), cellRect.x + cellRect.w);
        float ny = std::fmin(std::fmax(position.y, cellRect.y), cellRect.y + cellRect.h);
        float dx = nx - position.x;
        float dy = ny - position.y;
        if (dx * dx + dy * dy <= 625.0f) w->Explode(x, y, 0);
    }
}

void Lazor::Draw() {
    if (!gBundle_Play) return;
    float scale = deadly ? 1.5f : 1.0f;
    gBundle_Play->mLaserBeam.DrawScaled(position.x, position.y, KespPoint(-direction * scale, scale));
    gBundle_Play->mBoltGlow.DrawRotated(position.x, position.y, spin);
}

void Lazor::Sync(SaveGame& save) {
    Player::Sync(save);
    // The class decides the kind, whatever a damaged file says.
    if (!save.mSaving) kind = kKindLazor;
    save.StartChunk();
    save.Sync(&spin);
    save.Sync(&direction);
    save.Sync(&speedFactor);
    save.Sync(&hitCountdown);
    save.Sync(&deadly);
    save.Sync(&damage);
    // The chunk's content depends on physics, so gWorld must already hold the right value when a
    // shot is loaded.
    if (gWorld && gWorld->physics >= 2) save.Sync(&doomed);
    save.EndChunk();
}
