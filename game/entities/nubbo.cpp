/*
 * Runs the creature that ends the level, by a win when the robot is near or by a loss when it
 * dies. Update settles it once, lets CheckMyFeet probe the ground, and then moves it if it is
 * falling. CheckMyFeet starts a fall and Update ends it, with falling and fallSpeed as the shared
 * state. Deaths on the ground or on spikes go through DieNubbo, while a drop out of the level is
 * handled in Update.
 */
#include "game/entities/nubbo.h"

#include <algorithm>

#include "engine/foundation/kesp_random.h"
#include "engine/math/kesp_math.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/anim.h"
#include "game/entities/anim_goosink.h"
#include "game/entities/robot.h"
#include "game/levels/float_to_int.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {}  // namespace

const int32_t Nubbo::mTailFrame[6] = {0, 1, 2, 1, 0, 0};

Nubbo::Nubbo() {
    kind = kKindNubbo;
    box = KespRect(-10.0f, -12.0f, 20.0f, 36.0f);
}

bool Nubbo::CanDraw() { return !gone && Player::CanDraw(); }

void Nubbo::Update() {
    World* w = gWorld;
    if (gone || !w) return;
    if (settlePending) {
        FixPosition(true);
        settlePending = false;
    }
    // Runs before the fall below, so ground that has opened starts the drop in the same tick.
    CheckMyFeet();
    if (falling) {
        // The cap acts at once: a Nubbo entering slow liquid at speed 12 goes straight to 1.5. In
        // other cells it gains 0.25 a tick and needs 80 ticks to reach 20.
        IPoint c = World::WorldToGrid(position);
        if (w->GetGrid(c.x, c.y) == kTileSlowLiquid)
            fallSpeed = std::min(fallSpeed + 0.05f, 1.5f);
        else
            fallSpeed = std::min(fallSpeed + 0.25f, 20.0f);
        KespPoint moved = Move(KespPoint(0.0f, fallSpeed), 1.0f, true);
        // A step cut short by more than a tenth counts as landing: at speed 10 a move of 8 lands,
        // while 9.5 goes on falling. The height is then set from the cell, so the resting place
        // does not depend on the speed of the fall.
        if (moved.y < 0.9f * fallSpeed) {
            falling = false;
            fallSpeed = 0.0f;
            IPoint now = World::WorldToGrid(position);
            position.y = w->GridToWorld(now.x, now.y).y - 5.0f;
        }
        cell = World::WorldToGrid(position);
        // Both conditions are needed, so a Nubbo below the grid keeps falling while it can still
        // be seen.
        if (cell.y > w->gridHeight && !w->activeView.ContainsPoint(position)) {
            w->nubboLost = true;
            if (w->nubbo == this) w->nubbo = nullptr;
            Kill();
            return;
        }
    }
    tailPhase += 0.1f;
    if (tailPhase >= 6.0f) tailPhase -= 6.0f;
    // The max holds the counter at 0 and also brings a negative value from a file back to 0.
    blinkTicks = std::max(blinkTicks, 1) - 1;
    if (blinkTicks == 0 && gRand.Get(50) == 1) blinkTicks = 10;
    if (w->robot) {
        float dx = w->robot->position.x - position.x;
        float dy = w->robot->position.y - position.y;
        // 1225 is 35 squared, which saves a root. An offset of 21 and 28 gives exactly 1225 and
        // does not win yet.
        if (dx * dx + dy * dy < 1225.0f) w->Win();
    }
}

void Nubbo::CheckMyFeet() {
    World* w = gWorld;
    if (!w) return;
    if (falling) {
        IPoint c = World::WorldToGrid(position);
        uint32_t* p = w->GetGridPtr(c.x, c.y);
        // Clearing the lowest bit folds two neighbouring codes into one, so a single comparison
        // covers the pair.
        if (p && (static_cast<int>(*p & kCellCodeMask) & ~1) == kTileSpikes) DieNubbo(2, c);
        return;
    }
    const KespPoint probes[3] = {KespPoint(position.x, position.y + 25.0f),
                                 KespPoint(position.x - 15.0f, position.y + 25.0f),
                                 KespPoint(position.x + 15.0f, position.y + 25.0f)};
    World::BeltFeel feel;
    float sum = 0.0f;
    int open = 0;
    bool goo = false;
    IPoint gooCell;
    for (int i = 0; i < 3; ++i) {
        IPoint c = World::WorldToGrid(probes[i]);
        uint32_t* p = w->GetGridPtr(c.x, c.y);
        // A probe without a cell is not counted as open, so a fall needs all three probes over
        // open cells.
        if (!p) continue;
        int code = static_cast<int>(*p & kCellCodeMask);
        if ((code == kTileEmpty || code == kTileSlowLiquid) && (w->crates.empty() || !w->CrateAt(probes[i]))) open += 1;
        // Only the middle probe can kill: a side probe over goo or spikes does no harm.
        if (i == 0) {
            if (code == kTileGoo) {
                goo = true;
                gooCell = c;
            } else if ((code & ~1) == kTileSpikes) {
                DieNubbo(2, c);
            }
        }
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
    // Opposite belts cancel: one left and one right give 0 and no move, while two right and one
    // left give 1 and a move right.
    if (sum != 0.0f) Move(KespPoint(sum > 0.0f ? 1.0f : -1.0f, 0.0f), feel.Speed(sum), true);
    if (open >= 3) {
        falling = true;
        fallSpeed = 0.0f;
    }
    // Left until after the loop and the belt move, so the sinking animation starts from the final
    // position.
    if (goo) DieNubbo(0, gooCell);
}

void Nubbo::DieNubbo(int how, IPoint gooCell) {
    World* w = gWorld;
    if (!w) return;
    w->nubboLost = true;
    // The World's pointer is cleared before Kill, and only if it refers to this Nubbo, so it does
    // not go on naming a dead one.
    if (w->nubbo == this) w->nubbo = nullptr;
    Kill();
    if (how == 2) {
        PlaySound("sounds://laserouch", 1.0f, 1.0f);
        for (int ring = 0; ring < 2; ++ring) {
            for (int a = 0; a < 360; a += 30) {
                float f1 = gRand.GetFraction();
                float f2 = gRand.GetFraction();
                float angle = static_cast<float>(a) - 4.0f + 8.0f * f1;
                float speed = (ring == 0 ? 6.0f : 7.0f) + 4.0f * f2;
                // The random numbers are drawn before this test, so gRand advances equally with
                // and without the sheets.
                if (!gBundle_Play) continue;
                KespPoint v = gMath.AngleToVector(angle) * speed;
                Anim_Particle* particle = new Anim_Particle(&gBundle_Play->mRobotSpark);
                particle->velocity = v;
                particle->position = position + v * 3.0f;
                if (ring == 0) {
                    particle->color = Color{1.0f, 0.0f, 0.0f, 1.0f};
                    particle->drag = KespPoint(0.75f, 0.75f);
                } else {
                    particle->drag = KespPoint(0.77f, 0.77f);
                }
                particle->alpha = 1.5f;
                particle->alphaStep = -0.1f;
                w->effectsFront.Add(particle);
            }
        }
    } else if (how == 0) {
        PlaySound("sounds://gooped", 1.0f, 1.0f);
        w->effectsBehindTiles.Add(new Anim_GooSinkNubbo(KespPoint(position.x, position.y + 2.0f), gooCell));
    }
}

void Nubbo::Draw() {
    if (gone || !gBundle_Play) return;
    Bundle_Play& b = *gBundle_Play;
    b.mQuorletBody.Center(position);
    Array<Sprite>& tail = b.mQuorlet;
    int whole = FloatToInt(tailPhase);
    // The phase may come from a file, so the index is held to 0..5, and the frame below to what
    // the sheet has.
    int frame = mTailFrame[whole < 0 ? 0 : (whole > 5 ? 5 : whole)];
    if (tail.mSize > 0) tail[std::min(frame, tail.mSize - 1)].Center(position);
    if (blinkTicks != 0) b.mQuorletShine.Center(position);
}

void Nubbo::Sync(SaveGame& save) {
    Player::Sync(save);
    // The class decides the kind, whatever a damaged file says.
    if (!save.mSaving) kind = kKindNubbo;
    save.StartChunk();
    save.Sync(&tailPhase);
    save.Sync(&blinkTicks);
    // Loading the stored false replaces the constructor's true, so a Nubbo that has settled is not
    // moved by FixPosition again.
    save.Sync(&settlePending);
    save.Sync(&falling);
    save.Sync(&fallSpeed);
    save.Sync(&gone);
    save.EndChunk();
}
