/*
 * Runs a creature rooted to the ground whose neck shoots up towards a robot above it and sinks
 * back slowly, with the window test, burst and death steps for critters. Update picks targetReach,
 * moves reach towards it, rebuilds box from reach and only then tests contact; Draw places the
 * head from that same box. Apart from animPhase and the death step, Update works only while the
 * creature is inside the window around the view.
 */
#include "game/entities/greenguy.h"

#include <algorithm>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/crmath.h"
#include "engine/math/kesp_math.h"
#include "engine/math/kesp_matrix.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/acid_burner.h"
#include "game/entities/anim.h"
#include "game/entities/counter_math.h"
#include "game/entities/robot.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {

float GreenguyU() { return gRand.GetFraction(); }

}  // namespace

// Taking off 40 and adding 400 grows the near view by 360 on each side: one spanning x 0 to 1000
// gives a window from -360 to 1360.
bool InEnemyWindow(KespPoint p) {
    World* w = gWorld;
    if (!w) return false;
    // The view is the near view less its 40-unit margin.
    KespRect view(w->activeView.x + 40.0f, w->activeView.y + 40.0f, w->activeView.w - 80.0f, w->activeView.h - 80.0f);
    KespRect window(view.x - 400.0f, view.y - 400.0f, view.w + 800.0f, view.h + 800.0f);
    return window.ContainsPoint(p);
}

void MakeCritterBurst(KespPoint at, float r, float g, float b) {
    World* w = gWorld;
    if (!w) return;
    Sprite* spark = gBundle_Play ? &gBundle_Play->mParticle : nullptr;
    for (int ring = 1; ring <= 2; ++ring) {
        for (int k = 0; k < 12; ++k) {
            float u1 = GreenguyU();
            Anim_Particle* p = new Anim_Particle(spark);
            // Twelve directions 30 degrees apart, each off by at most 4, so neighbours never swap
            // places.
            KespPoint dir = gMath.AngleToVector(8.0f * u1 - 4.0f + 30.0f * static_cast<float>(k));
            float u2 = GreenguyU();
            // The first ring flies at 6 to 10 and the second at 7 to 11, so the two overlap
            // without coinciding.
            float speed = 4.0f * u2 - 2.0f + (ring == 1 ? 8.0f : 9.0f);
            p->velocity = KespPoint(dir.x * speed, dir.y * speed);
            p->position = KespPoint(at.x + 3.0f * p->velocity.x, at.y + 3.0f * p->velocity.y);
            p->alpha = 1.5f;
            p->alphaStep = -0.1f;
            if (ring == 1) {
                p->color = Color{r, g, b, 1.0f};
                p->drag = KespPoint(0.75f, 0.75f);
            } else {
                p->drag = KespPoint(0.77f, 0.77f);
            }
            w->effectsFront.Add(p);
        }
    }
}

void CritterDies(Player& who, float r, float g, float b) {
    World* w = gWorld;
    // The kill comes before the World check, so it happens even when there is no World for the
    // bonus, sound and burst.
    who.Kill();
    if (!w) return;
    w->bonusTicks = WrapAdd(w->bonusTicks, 50);
    PlaySound("sounds://laserouch", 1.0f + 0.1f * GreenguyU() - 0.05f, 1.0f);
    MakeCritterBurst(who.position, r, g, b);
}

Greenguy::Greenguy() {
    kind = kKindGreenguy;
    health = 8;
    live = true;
    box = KespRect(-20.0f, -20.0f, 40.0f, 40.0f);
    animPhase = gRand.Get(360);
}

void Greenguy::Update() {
    World* w = gWorld;
    if (!w) return;
    // 1.
    animPhase = WrapAdd(animPhase, 1);
    // 2.
    if (InEnemyWindow(position)) {
        float u1 = GreenguyU();
        float u2 = GreenguyU();
        // One random slot gets a new offset each tick, at most 2 sideways and 1 up or down.
        int i = gRand.Get(kNeckPieces);
        int j = gRand.Get(2);
        wobble[i][j] = KespPoint(4.0f * u1 - 2.0f, 2.0f * u2 - 1.0f);
        // Runs through 0..5, which spaces the ground test below to every sixth tick in the window.
        tickCycle = static_cast<int8_t>(tickCycle + 1);
        if (tickCycle >= 6) tickCycle = 0;
        if (gRand.Get(30) == 3) eyeShift = GreenguyU();
        if (w->robot) {
            KespPoint robotAt = w->robot->position;
            facing = robotAt.x > position.x ? -1.0f : 1.0f;
            // Asks whether the robot is more than 5 above the present target. At y 200 with the
            // robot at 120 the target becomes 80, then 0 on the next tick because 120 is not above
            // 125, then 80 again; holdTicks keeps the neck out in between.
            if (position.y - targetReach > robotAt.y + 5.0f) {
                targetReach = std::min(120.0f, position.y - robotAt.y);
                if (targetReach > 0.0f) {
                    // Climbs in steps of 5 from 20 above the position, and the first blocked cell
                    // limits the reach, so the neck does not pass through ceilings.
                    for (float d = 0.0f; d < targetReach; d += 5.0f) {
                        IPoint c = World::WorldToGrid(position.x, position.y - d - 20.0f);
                        if (w->IsBlocked(c.x, c.y, true)) {
                            targetReach = d;
                            break;
                        }
                    }
                }
            } else {
                targetReach = 0.0f;
            }
        }
        // Stretches by 10 a tick but shrinks by 1, and only once the hold has run out. Both moves
        // stop exactly at the target.
        if (reach > targetReach && holdTicks <= 0) {
            reach = std::max(reach - 1.0f, targetReach);
        } else if (reach < targetReach) {
            reach = std::min(reach + 10.0f, targetReach);
        }
        if (reach <= targetReach) holdTicks = 80;
        // Only the top moves: a reach of 60 gives y -80 and height 100, so the bottom stays at 20.
        box = KespRect(-20.0f, -(reach + 20.0f), 40.0f, reach + 40.0f);
        holdTicks = holdTicks >= 2 ? holdTicks - 1 : 0;
        // Must follow the new box, so that the stretched neck is what hurts.
        HurtRobotOnContact(*this);
        if (tickCycle == 0) {
            IPoint c = World::WorldToGrid(position);
            IPoint under(c.x, WrapAdd(c.y, 1));
            // An empty cell beneath means the ground is gone. The doomed test further down then
            // kills it in this same tick.
            if (w->GetGrid(under.x, under.y) == 0) {
                health = -1;
                doomed = true;
            }
        }
    }
    // 3.
    if (doomed) {
        CritterDies(*this, 1.0f, 0.5f, 0.0f);
        w->flash = 0.5f;
    }
}

void Greenguy::Draw() {
    Graphics* g = CPU::G();
    if (!g || !gBundle_Play) return;
    Bundle_Play& play = *gBundle_Play;
    g->PushTranslate();
    g->Translate(position);
    g->PushClip();
    g->Clip(box.x - 100.0f, box.y, 200.0f, box.h);
    // Four degrees a tick make a sway of 90 ticks. The remainder keeps the float small and exact,
    // and 360000 ticks are whole turns, so the wrap does not show.
    float sway = 2.0f * cr_sinf(4.0f * static_cast<float>(animPhase % 360000) * 0.017453292f);
    g->Translate(5.0f * facing, sway);
    auto at = [this](float x, float y) {
        Matrix m;
        // Facing is 1 or -1, so this scale mirrors the sprite when the robot is on the right.
        m.Scale(facing, 1.0f, 1.0f);
        m.SetTranslate(x, y, 0.0f);
        return m;
    };
    if (box.y < -20.0f) {
        int step = 0;
        int piece = 0;
        for (float y = box.y + 35.0f; y > box.y + box.h + 8.0f && step < 1000; y -= 8.0f) {
            ++step;
            bool scale = step % 2 == 0;
            int n = piece % kNeckPieces;
            if (scale) {
                KespPoint wob = wobble[n][0];
                Matrix m = at((facing > 0.0f ? box.x + 10.0f : box.x + 30.0f) + wob.x, y - 5.0f + wob.y);
                play.mSprite47.Draw(m);
            }
            Matrix core = at(box.x + 20.0f, y);
            play.mSprite48.Draw(core);
            if (scale) {
                KespPoint wob = wobble[n][1];
                Matrix m = at(box.x + 20.0f + wob.x, y + wob.y);
                play.mSprite47.Draw(m);
                ++piece;
            }
        }
    }
    // The head hangs 35 below the top of the box and so rises with reach: at reach 60 it sits at
    // -45.
    Matrix head = at(box.x + 20.0f, box.y + 35.0f);
    play.mSprite51.Draw(head);
    float blink = 0.5f * cr_sinf(10.0f * static_cast<float>(animPhase % 36000) * 0.017453292f);
    Matrix eye = at(box.x + 20.0f - eyeShift, box.y + 35.0f + blink);
    play.mSprite49.Draw(eye);
    g->PopClip();
    g->PopTranslate();
    // Drawn last, outside the clip and the sway, so the base stands still over the moving parts.
    play.mSprite50.Center(position);
}

void Greenguy::Sync(SaveGame& save) {
    Player::Sync(save);
    if (!save.mSaving) kind = kKindGreenguy;
    save.StartChunk();
    save.Sync(&facing);
    save.Sync(&reach);
    save.Sync(&targetReach);
    save.Sync(&holdTicks);
    // Tests for exactly 2, so files of other physics values carry only the four fields above.
    if (gWorld && gWorld->physics == 2) {
        save.Sync(&doomed);
        save.Sync(&animPhase);
        // The counter passes through a char in both directions; when saving, the copy back leaves
        // it unchanged.
        char c = static_cast<char>(tickCycle);
        save.Sync(&c);
        tickCycle = static_cast<int8_t>(c);
        save.Sync(&eyeShift);
        for (int i = 0; i < kNeckPieces; ++i) {
            save.Sync(&wobble[i][0]);
            save.Sync(&wobble[i][1]);
        }
    }
    save.EndChunk();
}
