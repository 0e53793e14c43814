/*
 * Moves a boss with seven eyes along the diagonals, lets acid fall from them and carries it
 * through blinking, glow and death. Update settles the direction and sprite set first, then either
 * counts down to Die or runs the blink, the wobble, FlightStep, VolleyStep and the touch test.
 * Ouch mostly sets numbers that later ticks act on: glow, speed, acidPeriod and doomed. Flight and
 * acid draw from gPhysicsRand, blinking and wobble from gRand, so cosmetic draws leave the physics
 * sequence alone.
 */
#include "game/entities/drip_boss.h"

#include <algorithm>
#include <cmath>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/acid.h"
#include "game/entities/anim.h"
#include "game/entities/boss.h"
#include "game/entities/counter_math.h"
#include "game/entities/robot.h"
#include "game/levels/float_to_int.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {

// The eye points of the play sheet, for a World running without it.
constexpr KespPoint kEyePoints[DripBoss::kEyes] = {{-2.3f, -61.8f}, {-45.9f, -42.6f}, {43.0f, -43.2f}, {50.2f, 4.6f},
                                                   {-57.2f, 4.6f},  {-38.3f, 39.7f},  {32.8f, 42.7f}};

// The diagonal tables: the first choice and a boxed-in boss's new one.
constexpr float kFirstX[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
constexpr float kFirstY[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
// The same four diagonals in another order, so an index belongs to its own pair of tables: 1 means
// (-1, 1) above and (1, 1) here.
constexpr float kNewX[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
constexpr float kNewY[4] = {-1.0f, 1.0f, -1.0f, 1.0f};

float DripBossR() { return gRand.GetFraction(); }

float DripBossSign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// One axis of the next tick's motion slowed by a tenth.
KespPoint DrawAxisFactors() {
    KespPoint f(1.0f, 1.0f);
    // The draw comes from gPhysicsRand, so one call more or less would shift each later physics
    // draw.
    if (gPhysicsRand.Get(10) < 5)
        f.x = 0.9f;
    else
        f.y = 0.9f;
    return f;
}

}  // namespace

DripBoss::DripBoss() {
    kind = kKindDripBoss;
    health = 40;
    live = true;
    doomed = false;
    box = KespRect(-40.5f, -38.5f, 79.0f, 79.0f);
    for (KespPoint& w : wobble) {
        w.x = DripBossR() * 360.0f;
        w.y = 5.0f + 5.0f * DripBossR();
        // About half the eyes circle backwards; the rate is 5 to 10 degrees a tick either way.
        if (!(gRand.Get(10) < 5)) w.y = -w.y;
    }
    axisFactors = DrawAxisFactors();
}

// Hashes the product of the coordinates, so the same position picks the same diagonal without a
// random draw. For x * y = 0, t starts at 1 and becomes 0x200001, 0x200401 and 0x2204411; the
// product's low two bits are 3, which gives (1, 1).
KespPoint DripBoss::DirectionFor(float x, float y) {
    uint32_t t = static_cast<uint32_t>(FloatToInt(x * y)) + 1u;
    t ^= t << 21;
    // Arithmetic shift: the sign copied in.
    t ^= (t >> 11) | ((t & 0x80000000u) ? 0xFFE00000u : 0u);
    t ^= t << 4;
    uint32_t m = t * 174575567u;
    if (t & 0x80000000u) m = 0u - m;
    int i = static_cast<int>(m & 3u);
    return KespPoint(kFirstX[i], kFirstY[i]);
}

Array<Sprite>* DripBoss::SpriteSetFor(int level) {
    if (!gBundle_Play) return nullptr;
    Bundle_Play& b = *gBundle_Play;
    return BossSetFor(level, b.mDripBoss1, b.mDripBoss2, b.mDripBoss3, b.mDripBoss4);
}

// The sheet's first point wins when there is one. The fallback table is indexed unchecked, so i
// must lie in 0..kEyes - 1.
KespPoint DripBoss::EyePoint(int i) {
    if (gBundle_Play && i < gBundle_Play->mDripBossArms.mSize) {
        Array<KespPoint>& points = gBundle_Play->mDripBossArms[i].mPoints;
        if (points.mSize > 0) return points[0];
    }
    return kEyePoints[i];
}

// The set depends on energyLevel, so Energize must call this again after the level may have
// changed.
void DripBoss::FixBossGraphic() {
    spriteSet = SpriteSetFor(energyLevel);
    spriteSetChosen = true;
}

void DripBoss::Update() {
    World* w = gWorld;
    if (!w) return;
    // 1.
    while (direction.x == 0.0f) direction = DirectionFor(position.x, position.y);
    // 2.
    if (!spriteSetChosen) FixBossGraphic();
    // 3.
    Player::Update();
    // 4.
    glow = std::max(0.0f, glow - 0.1f);
    // 5.
    if (doomed) {
        // From the default 40, the fortieth doomed tick calls Die. Returning here keeps a dying
        // boss from flying, weeping or touching the robot.
        deathCountdown = WrapAdd(deathCountdown, -1);
        if (deathCountdown > 0) return;
        Die();
        return;
    }
    // 6. Blinking.
    bool wasOpen = blinkTicks < 2;
    // Steps down but stops at 0. The pause runs only on ticks that began with the eyes open or on
    // the last closed tick, so a blink is not counted against it.
    blinkTicks = std::max(blinkTicks, 1) - 1;
    if (wasOpen) {
        blinkPause = WrapAdd(blinkPause, -1);
        if (blinkPause <= 0) {
            blinkTicks = 5 + gRand.Get(10);
            blinkPause = 50 + gRand.Get(100);
            if (gRand.Get(10) == 3) blinkPause = 5 + gRand.Get(10);
        }
    }
    // 7. Wobbles.
    for (KespPoint& wb : wobble) {
        // The eye's own rate plus noise of up to 3 degrees either way, which makes the circling
        // uneven.
        wb.x += wb.y - 3.0f + 6.0f * DripBossR();
        if (wb.x >= 360.0f) wb.x -= 360.0f;
    }
    // 8.
    FlightStep();
    // 9.
    VolleyStep();
    // 10. Touch.
    Robot* robot = w->robot;
    if (robot) {
        // The robot's box loses 5 units at the top and 5 at the bottom, so a slight vertical graze
        // does not count.
        KespRect r(robot->position.x + robot->box.x, robot->position.y + robot->box.y + 5.0f, robot->box.w,
                   robot->box.h - 10.0f);
        if (r.Intersects(WorldBox())) robot->Die(false, false);
    }
}

// Tries the full step first and looks for the blocking side only when that fails. It works on
// local copies of direction and speed, which are stored again near the end.
void DripBoss::FlightStep() {
    World* w = gWorld;
    KespPoint d = direction;
    KespPoint f = axisFactors;
    float s = speed;
    const float bw = box.w, bh = box.h;
    // 1.
    KespPoint v(d.x * f.x * s, d.y * f.y * s);
    float qx = position.x + box.x + v.x;
    float qy = position.y + box.y + v.y;
    // 2.
    f = DrawAxisFactors();
    axisFactors = f;
    // 3.
    bool held = false;
    // Looks 40 units ahead on both axes, about half the box, so the boss turns before it touches
    // the wall.
    if (!w->CollideDir(KespRect(qx + 40.0f * DripBossSign(d.x), qy + 40.0f * DripBossSign(d.y), bw, bh), d.x)) {
        stuckCount = 0;
        position = position + v;
    } else {
        // 4.
        qx = qx - 1.5f * s * (d.x * f.x);
        // Since the step was already added, taking off one and a half leaves the probe half a step
        // behind the present place: with a step of 1 it stands at -0.5.
        qy = qy - 1.5f * s * (d.y * f.y);
        float k = s;
        const float sOld = s;
        bool vertical = false;
        if (v.y < 0.0f) {
            // Floors and ceilings are tested before walls. A hit turns d.y and sets the speed to
            // 2, which also ends a dash, and the shorter k then serves the wall probes.
            vertical = w->Collide(KespRect(qx, qy - (k + 5.0f), bw, bh));
            if (vertical) {
                d.y = 1.0f;
                s = 2.0f;
                k = 2.0f;
                qy = qy - sOld + 2.0f;
            }
        } else if (v.y > 0.0f) {
            vertical = w->Collide(KespRect(qx, qy + (k + 5.0f), bw, bh));
            if (vertical) {
                d.y = -1.0f;
                s = 2.0f;
                k = 2.0f;
                qy = qy + sOld - 2.0f;
            }
        }
        if (v.x < 0.0f) {
            if (w->CollideDir(KespRect(qx - (k + 5.0f), qy, bw, bh), d.x)) d.x = 1.0f;
        } else if (v.x > 0.0f) {
            if (w->CollideDir(KespRect(qx + (k + 5.0f), qy, bw, bh), d.x)) d.x = -1.0f;
        }
        // 5.
        KespPoint v2(d.x * f.x * s, d.y * f.y * s);
        // Too late for v2, which is already computed; it only makes the stored speed fall to its
        // minimum of 1.
        if (stuckCount >= 21) s = 0.1f;
        // 6.
        if (vertical) {
            // Counts blocked ticks in a row with a floor or ceiling hit; other outcomes reset it.
            // With 20 already counted, physics 2 and up holds the boss in place, while older
            // physics still moves it.
            const int32_t before = stuckCount;
            stuckCount = WrapAdd(stuckCount, 1);
            if (w->physics >= 2 && before >= 20)
                held = true;
            else
                position = position + v2;
        } else {
            stuckCount = 0;
            position = position + v2;
        }
    }
    direction = d;
    // 7.
    speed = std::max(1.0f, s - speedDecay);
    // 8.
    if (!held && stuckCount >= 21) {
        // Reached only under older physics: from physics 2 on, the tick that brings the count to
        // 21 or more also sets held.
        int i = gPhysicsRand.Get(4);
        direction = KespPoint(kNewX[i], kNewY[i]);
    }
}

void DripBoss::VolleyStep() {
    World* w = gWorld;
    // 1.
    acidCountdown = WrapAdd(acidCountdown, -1);
    // The countdown restarts from acidPeriod, so a hit that shortens the period takes effect after
    // the current wait.
    if (acidCountdown > 0) return;
    // 2.
    acidCountdown = acidPeriod;
    blinkTicks = 10;
    // The closed eyes during a volley are an ordinary blink, so the pause is drawn anew to keep
    // the next one from following at once.
    blinkPause = 50 + gRand.Get(100);
    glow = 0.5f;
    PlaySound("sounds://drip", 1.0f, w->GetVolume(position));
    // 3.
    for (int i = 0; i < kEyes; ++i) {
        // Each eye decides for itself, so a volley may hold anything from no drops to seven. The
        // speed draw below happens only for chosen eyes, which makes the order of these calls part
        // of the physics sequence.
        if (gPhysicsRand.Get(10) >= 5) continue;
        Acid* acid = new Acid();
        acid->energyLevel = 99;
        acid->position = position + EyePoint(i) + KespPoint(0.0f, 20.0f);
        acid->speed += 2.0f * gPhysicsRand.GetFraction();
        w->objects.Add(acid);
    }
}

void DripBoss::Die() {
    World* w = gWorld;
    AppLink::GetAchievement(String("DavidBotVsGoliathoid"));
    Kill();
    BossDeathSteps(w, position, key);
    BossBurst look;
    look.blueRing = Color{216.0f / 255.0f, 147.0f / 255.0f, 40.0f / 255.0f, 1.0f};
    look.chunk = BossFrame(spriteSet, 2);
    MakeBossBurst(position, look);
}

void DripBoss::Ouch(int n) {
    // 1.
    glow = 1.0f;
    // Even n = 0 costs one point. Both steps wrap, so an extreme n cannot cause signed overflow.
    health = WrapSub(health, WrapAdd(n, 1));
    if (health > 0) {
        // 2.
        speed = 5.0f;
        // The period is raised to at least 16 before 1 or 2 is taken off, so it bottoms out at 14
        // or 15: 100 becomes 98 on even health, and 14 becomes 16, then 14 or 15.
        acidPeriod = WrapSub(std::max(acidPeriod, 16), (health % 2 == 0) ? 2 : 1);
    } else {
        // 3.
        if (!doomed) PlaySound("sounds://critterscreech", 1.0f, 1.0f);
        doomed = true;
    }
}

void DripBoss::EatEnergy() {
    if (energyLevel > 2) return;
    // A cell read from a file may lie at the int range's edge: step with
    // wrapping (such cells are outside every grid).
    const int left = WrapAdd(cell.x, -1), right = WrapAdd(cell.x, 1);
    const int up = WrapAdd(cell.y, -1), down = WrapAdd(cell.y, 1);
    // Cells are visited row by row from the top, left to right; the level is checked once, before
    // the first.
    for (int row : {up, cell.y, down}) {
        EatEnergyAt(left, row);
        EatEnergyAt(cell.x, row);
        EatEnergyAt(right, row);
    }
}

void DripBoss::Energize() {
    EnergizeBoss(*this);
    FixBossGraphic();
}

void DripBoss::Draw() {
    Graphics* g = CPU::G();
    if (!spriteSetChosen) FixBossGraphic();
    if (!g || !spriteSet || !gBundle_Play) return;
    // Restored from a copy: adding and taking away in float would drift.
    g->PushTranslate();
    g->Translate(0.0f, 5.0f);
    DrawBossGlowing(g, doomed, deathCountdown, glow, [this] { DrawGuy(); });
    g->PopTranslate();
}

void DripBoss::DrawGuy() {
    Graphics* g = CPU::G();
    if (!g || !spriteSet || !gBundle_Play) return;
    // Frame 0 is the body, 1 the shut eye, 2 the chunk of the death burst, and from 3 on there is
    // one part per eye.
    if (Sprite* body = BossFrame(spriteSet, 0)) body->Center(position);
    Robot* robot = gWorld ? gWorld->robot : nullptr;
    for (int i = 0; i < kEyes; ++i) {
        KespPoint shift = gMath.AngleToVector(wobble[i].x) * 2.0f;
        // Pushed and popped per eye, so one eye's shift does not add to the next.
        g->PushTranslate();
        g->Translate(shift);
        if (Sprite* part = BossFrame(spriteSet, i + 3)) part->Center(position);
        KespPoint eye = position + EyePoint(i);
        if (blinkTicks != 0) {
            if (Sprite* shut = BossFrame(spriteSet, 1)) shut->Center(eye);
        } else {
            KespPoint look;
            if (robot) {
                KespPoint to = robot->position - eye;
                float len = std::sqrt(to.x * to.x + to.y * to.y);
                // Moves the pupil 2 units towards the robot: an offset of (30, 40) has length 50
                // and gives (1.2, 1.6). At length 0 the division is skipped.
                if (len > 0.0f) look = to * (2.0f / len);
            }
            gBundle_Play->mDripBossPod.Center(eye + look);
        }
        g->PopTranslate();
    }
}

void DripBoss::Sync(SaveGame& save) {
    Player::Sync(save);
    if (!save.mSaving) kind = kKindDripBoss;
    save.StartChunk();
    // Reading and writing share these calls, so their order is the file layout; the physics 2
    // fields come last, inside the same chunk.
    save.Sync(&deathCountdown);
    save.Sync(&doomed);
    save.Sync(&glow);
    save.Sync(&blinkTicks);
    save.Sync(&blinkPause);
    save.Sync(&direction);
    save.Sync(&speed);
    save.Sync(&speedDecay);
    save.Sync(&acidCountdown);
    save.Sync(&acidPeriod);
    if (gWorld && gWorld->physics >= 2) {
        save.Sync(&axisFactors);
        save.Sync(&sparePoint);
        save.Sync(&stuckCount);
        for (KespPoint& w : wobble) save.Sync(&w);
    }
    save.EndChunk();
}
