/*
 * Runs a teleporter hub that counts crystals, animates its front while it is on, and moves the
 * robot between its pads. A slot that takes a crystal calls AddCrystal; once the count reaches the
 * need, the hub goes on and enables the pads in the world whose hubCell is its own grid cell. An
 * enabled pad charges in its own Update and then calls Teleport, which picks the entry after that
 * pad in the list. SortTelepads has to arrange the list beforehand, since Teleport follows it as
 * it stands.
 */
#include "game/entities/telematic.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_random.h"
#include "engine/foundation/kesp_utils_geom.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/crmath.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/counter_math.h"
#include "game/entities/robot.h"
#include "game/entities/telepad.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {
// The engine's pi, one ulp below the float nearest to pi.
constexpr float kEnginePi = std::bit_cast<float>(0x40490FDAu);
}  // namespace

Telematic::Telematic() {
    kind = kKindTelematic;
    // SortTelepads adds the first pad a second time at the end, which a list that refuses
    // duplicates would drop.
    pads.mUnique = false;
    scrollSpeed = gRand.Get(10) < 5 ? 1.0f : -1.0f;
}

void Telematic::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.Sync(&neededCrystals);
    save.Sync(&crystalCount);
    save.Sync(&on);
    save.Sync(&scroll);
    save.Sync(&scrollSpeed);
    save.Sync(&scrollPause);
    save.Sync(&pattern);
    save.Sync(&patternCountdown);
    save.Sync(&blink);
    save.Sync(&flickerCountdown);
    save.Sync(&lightTime);
    save.Sync(&glow);
    save.Sync(&lastDepartureCell);
    // The direction is stored as a bool, so any nonzero padOrder comes out as 1.
    bool clockwise = padOrder != 0;
    save.Sync(&clockwise);
    padOrder = clockwise ? 1 : 0;
    save.EndChunk();
}

void Telematic::Update() {
    glow = std::max(0.0f, glow - 0.1f);
    if (on) {
        blink = std::max(blink, 1) - 1;
        patternCountdown = WrapAdd(patternCountdown, -1);
        if (patternCountdown <= 0) {
            pattern = gRand.Get(10000);
            patternCountdown = 5 + gRand.Get(5);
        }
        // The pause runs out at 1, not 0: a pause of 15 holds the core still for 14 updates and
        // the 15th already moves it.
        if (scrollPause >= 2) {
            scrollPause -= 1;
        } else {
            scrollPause = 0;
            scroll += scrollSpeed * 0.25f;
            if (scroll > 15.0f) {
                scroll = 15.0f;
                scrollSpeed = -1.0f;
                scrollPause = 15 + gRand.Get(50);
            } else if (scroll < -15.0f) {
                scroll = -15.0f;
                scrollSpeed = 1.0f;
                scrollPause = 15 + gRand.Get(50);
            }
        }
        flickerCountdown = WrapAdd(flickerCountdown, -1);
        if (flickerCountdown <= 0) {
            blink = 10 + gRand.Get(10);
            flickerCountdown = 50 + gRand.Get(100);
            if (gRand.Get(10) == 3) flickerCountdown = 5 + gRand.Get(10);
        }
        for (int i = 0; i < 6; ++i) {
            // The tests leave a gap just above the target where a bar rests instead of shaking:
            // with target 2, a level of 1.95 rises to 2.05 and stays there.
            if (barLevels[i] >= barTargets[i] + 0.1f)
                barLevels[i] -= 0.1f;
            else if (barLevels[i] < barTargets[i])
                barLevels[i] += 0.1f;
            if (gRand.Get(25) == 3) barTargets[i] = static_cast<float>(gRand.Get(4));
        }
    }
    lightTime += 0.05f;
}

void Telematic::Teleport(Telepad* from) {
    World* w = gWorld;
    StopSound("sounds://telesizzle");
    if (!w) return;
    w->flash = 1.5f;
    int at = pads.Find(from);
    if (at < 0) return;
    // With pads A, B, C, A the robot leaving C arrives at the closing A. The fallback to entry 0
    // covers a pad found in the last place.
    Telepad* target = at + 1 < pads.mCount ? pads[at + 1] : pads[0];
    if (!target) return;
    if (Robot* robot = w->robot) {
        robot->position = target->position;
        // Lifts the robot out of whatever the pad sits in, one unit at a time, until its box is
        // free with one unit to spare below. After 299 steps it stays where it got to.
        for (int i = 0; i < 299; ++i) {
            KespRect r(robot->position.x + robot->box.x, robot->position.y + robot->box.y, robot->box.w,
                       robot->box.h + 1.0f);
            if (!w->Collide(r)) break;
            robot->position.y -= 1.0f;
        }
    }
    // The target pad will not charge while this is nonzero, so the robot is not sent on at once.
    target->arrivalCooldown = 10;
    PlaySound("sounds://teleport", 1.0f, 1.0f);
    w->shake = 20.0f;
    lastDepartureCell = World::WorldToGrid(from->position);
}

void Telematic::Draw() {
    Graphics* g = CPU::G();
    if (!gBundle_Play || !g) return;
    Bundle_Play& b = *gBundle_Play;
    b.mTelematicBody.Center(position);
    if (!on) {
        b.mTeleLightOff.Center(position);
        return;
    }
    g->SetColor(1.0f, 1.0f, 1.0f, blink > 0 ? 0.6f : 1.0f);
    b.mTelematicCore.Center(position.x + scroll, position.y - 1.0f);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    static const float kBarX[6] = {-20.0f, -13.0f, -6.0f, 5.0f, 12.0f, 19.0f};
    for (int i = 0; i < 6; ++i) {
        float level = barLevels[i];
        if (!(level > 0.0f)) continue;
        int segments = 1;
        // Rounds the level up to whole segments, at most 8: a level of 2.3 shows 3, and 0.1 shows
        // 1.
        for (float k = 1.0f; level > k && segments < 8; k += 1.0f) ++segments;
        for (int s = 0; s < segments; ++s)
            b.mFillSprite.DrawScaled(position.x + kBarX[i], position.y + 15.0f - 4.5f * static_cast<float>(s), 0.1f);
    }
    static const Color kPrimaries[4] = {
        {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f}};
    static const float kLightX[5] = {-3.0f, -10.0f, -17.0f, 11.0f, 18.0f};
    // The range check keeps the conversion to int defined and the colour index below from going
    // negative. At 0.05 an update the colours move on one lamp every 20 updates.
    int whole = lightTime >= 0.0f && lightTime < 1e9f ? static_cast<int>(lightTime) : 0;
    for (int k = 0; k < 5; ++k) {
        g->SetColor(kPrimaries[(whole + k) % 4].Pastel(0.27f));
        b.mTeleLightOn.Center(position.x + kLightX[k], position.y - 24.0f);
        g->SetColor(1.0f, 1.0f, 1.0f, 0.5f + 0.5f * gRand.GetFraction());
        b.mParticle.DrawScaled(position.x + kLightX[k], position.y - 25.0f, 0.1f);
    }
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (glow != 0.0f) {
        g->RenderWhite(true);
        g->SetColor(1.0f, 1.0f, 1.0f, glow);
        b.mTelematicBody.Center(position);
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        g->RenderWhite(false);
    }
}

void Telematic::AddCrystal(int n) {
    crystalCount = WrapAdd(crystalCount, n);
    // A broken hub still counts its crystals but stays off.
    if (broken || crystalCount < neededCrystals) return;
    on = true;
    for (int i = 0; i < 6; ++i) {
        barLevels[i] = 0.0f;
        barTargets[i] = static_cast<float>(2 + gRand.Get(2));
    }
    // A hub that needs no crystals can be switched on with AddCrystal(0), and then does so without
    // sound or flash.
    if (neededCrystals > 0) {
        PlaySound("sounds://telematicon", 1.0f, 1.0f);
        glow = 1.0f;
    }
    if (!gWorld) return;
    IPoint mine = World::WorldToGrid(position);
    for (int i = 0; i < gWorld->objects.mCount; ++i) {
        Player* object = static_cast<Player*>(gWorld->objects[i]);
        if (!object || object->kind != kKindTelepad) continue;
        Telepad* pad = static_cast<Telepad*>(object);
        if (pad->hubCell == mine) pad->enabled = true;
    }
}

void Telematic::SortTelepads() {
    // Leaves before &keyed[0] is taken, which an empty vector does not allow. The list should not
    // yet hold its closing duplicate, or that would be sorted in as a pad of its own.
    if (pads.mCount == 0) return;
    // Degrees from the hub: 0 straight up, growing clockwise on the screen.
    struct Keyed {
        float key;
        Telepad* pad;
    };
    // Sized once up front because order keeps pointers into it, which growth would invalidate.
    std::vector<Keyed> keyed(static_cast<size_t>(pads.mCount));
    PointerList<void*> order;
    for (int i = 0; i < pads.mCount; ++i) {
        Telepad* pad = pads[i];
        float angle = 0.0f;
        if (pad) {
            float dx = pad->position.x - position.x;
            float dy = pad->position.y - position.y;
            // Screen y grows downward, hence -dy. A pad straight to the right gives 90; one to the
            // left gives -90, which becomes 270.
            angle = (cr_atan2f(dx, -dy) * 180.0f) / kEnginePi;
            if (angle < 0.0f) angle += 360.0f;
        }
        // Negating the angles reverses the turning direction without a second sort.
        if (padOrder == 0) angle = -angle;
        keyed[static_cast<size_t>(i)] = Keyed{angle, pad};
        order.Add(&keyed[static_cast<size_t>(i)]);
    }
    Utils::SortListByZ(order, &keyed[0], &keyed[0].key);
    pads.Clear();
    for (int i = 0; i < order.mCount; ++i) pads.Add(static_cast<Keyed*>(order[i])->pad);
    if (pads.mCount > 0) pads.Add(pads[0]);
}
