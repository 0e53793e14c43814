/*
 * Holds the contact test, death burst, frame lookup and white flash that small enemies share. The
 * functions keep no state of their own: they act on the Player passed in and on the global World,
 * sheets and graphics.
 */
#include "game/entities/enemy_common.h"

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/anim.h"
#include "game/entities/robot.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"

namespace enemy {

void TouchRobot(Player& self) {
    World* w = gWorld;
    if (!w || !w->robot) return;
    Robot& r = *w->robot;
    KespRect mine(self.box.x + self.position.x, self.box.y + self.position.y, self.box.w, self.box.h);
    // Wider by 2.5 on each side, but shorter by 2.5 at top and bottom: a robot box of 20 by 40 is
    // tested as 25 by 35.
    KespRect robot(r.position.x + r.box.x - 2.5f, r.position.y + r.box.y + 2.5f, r.box.w + 5.0f, r.box.h - 5.0f);
    if (mine.Intersects(robot)) r.Die(false, false);
}

void DieBurst(Player& self, Color tint) {
    World* w = gWorld;
    self.Kill();
    PlaySound("sounds://laserouch", 0.95f + 0.1f * gRand.GetFraction(), 1.0f);
    for (int ring = 0; ring < 2; ++ring) {
        for (int a = 0; a < 360; a += 30) {
            // Both fractions are drawn before the check that may skip the particle, so gRand
            // advances equally with or without the sheet.
            float f1 = gRand.GetFraction();
            float f2 = gRand.GetFraction();
            float angle = static_cast<float>(a) - 4.0f + 8.0f * f1;
            float speed = (ring == 0 ? 6.0f : 7.0f) + 4.0f * f2;
            if (!gBundle_Play || !w) continue;
            KespPoint v = gMath.AngleToVector(angle) * speed;
            Anim_Particle* particle = new Anim_Particle(&gBundle_Play->mRobotSpark);
            particle->velocity = v;
            // Starts three velocities out, so the ring opens at a distance from the centre.
            particle->position = self.position + v * 3.0f;
            if (ring == 0) {
                particle->color = tint;
                particle->drag = KespPoint(0.75f, 0.75f);
            } else {
                particle->drag = KespPoint(0.77f, 0.77f);
            }
            particle->alpha = 1.5f;
            particle->alphaStep = -0.1f;
            w->effectsFront.Add(particle);
        }
    }
}

Sprite* Frame(Array<Sprite>& anim, int frame) {
    if (anim.mSize <= 0) return nullptr;
    // Clamps instead of wrapping: with 3 frames, 7 gives frame 2 and -1 gives frame 0.
    if (frame < 0) frame = 0;
    if (frame >= anim.mSize) frame = anim.mSize - 1;
    return &anim[frame];
}

void WhiteOverlay(float alpha, void (*drawGuy)(Player&), Player& self) {
    Graphics* g = CPU::G();
    if (alpha == 0.0f || !g) return;
    g->RenderWhite(true);
    g->SetColor(1.0f, 1.0f, 1.0f, alpha);
    drawGuy(self);
    // Colour and white mode are put back, or whatever is drawn next would come out white as well.
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    g->RenderWhite(false);
}

}  // namespace enemy
