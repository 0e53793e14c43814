/*
 * Lets a robot that carries the right app hack the computer by coming close, then triggers a door
 * or key through the World after a delay. The flag hacked latches on the first success, and
 * fireCountdown carries the delay from kFireTicks down to 0. Draw derives the screen's colour,
 * height, bob and flash from those same fields.
 */
#include "game/entities/computer.h"

#include <algorithm>
#include <cmath>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/crmath.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/robot.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {
constexpr float kComputerDegrees = 0.017453292f;
}  // namespace

Computer::Computer() {
    kind = kKindComputer;
    phase = gRand.GetFraction() * 360.0f;
}

void Computer::Update() {
    World* w = gWorld;
    if (!w) return;
    phase += 1.0f;
    if (phase >= 360.0f) phase -= 360.0f;
    glow = std::max(0.0f, glow - 0.1f);
    // Raising blink to at least 1 before subtracting stops it at 0: 10 becomes 9, and 0 stays 0.
    blink = std::max(blink, 1) - 1;
    if (blink == 0 && fireCountdown == 0 && gRand.Get(150) == 1) blink = 10;
    Robot* robot = w->robot;
    if (robot && robot->HasApp(kAppHaxxor) && !hacked && w->activeView.ContainsPoint(position)) {
        float dx = robot->position.x - position.x;
        float dy = robot->position.y - position.y;
        if ((dx == 0.0f && dy == 0.0f) || std::sqrt(dx * dx + dy * dy) < 60.0f) {
            hacked = true;
            PlaySound("sounds://happycomputer", 1.0f, 1.0f);
            glow = 1.0f;
            fireCountdown = kFireTicks;
            // Leaving here saves the first decrement for the next update, so firing comes a full
            // 49 updates after the hack.
            return;
        }
    }
    if (fireCountdown > 0) {
        fireCountdown -= 1;
        // Sitting inside the test for a running countdown, this is true just on the step from 1 to
        // 0, so a computer resting at 0 does not fire again.
        if (fireCountdown == 0) {
            IPoint at = World::WorldToGrid(position);
            // A key of 0 means none was assigned, and the computer door is opened instead.
            if (key != 0)
                w->Activate(key, at);
            else
                w->OpenComputerDoor(at);
        }
    }
}

void Computer::Draw() {
    Graphics* g = CPU::G();
    if (!gBundle_Play) return;
    Bundle_Play& b = *gBundle_Play;
    float x = position.x + 5.0f;
    float bob = 0.5f * cr_sinf(phase * kComputerDegrees);
    b.mComputerBase.Center(x, position.y - 8.0f);
    if (g) {
        if (hacked) {
            // The colour swaps every 7 ticks of the countdown: 49 / 7 = 7 is odd and picks the
            // lighter green, 48 / 7 = 6 picks the other. At 0 it settles on the latter, apart from
            // blinks.
            bool second = blink > 0 || ((fireCountdown / 7) & 1) != 0;
            g->SetColor(second ? Color{0.6f, 1.0f, 0.6f, 1.0f} : Color{0.3f, 1.0f, 0.4f, 1.0f});
            b.mComputerScreen.Center(x, position.y - 11.0f + bob);
        } else {
            g->SetColor(blink > 0 ? Color{0.5f, 0.5f, 0.6f, 1.0f} : Color{1.0f, 0.4f, 0.4f, 1.0f});
            b.mComputerScreen.Center(x, position.y - 8.0f + bob);
        }
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        if (glow != 0.0f) {
            g->RenderWhite(true);
            g->SetColor(1.0f, 1.0f, 1.0f, glow);
            b.mComputerBase.Center(x, position.y - 8.0f);
            g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
            g->RenderWhite(false);
        }
    }
}

void Computer::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.Sync(&hacked);
    save.Sync(&blink);
    save.Sync(&phase);
    save.Sync(&glow);
    // Saving the countdown along with hacked lets a game saved during the delay still fire after
    // loading, since a hacked computer cannot be hacked again.
    save.Sync(&fireCountdown);
    save.EndChunk();
}
