/*
 * Drives a creature that chases the robot while the robot looks away and coasts to a stop when
 * faced. Update sets up its traits on the first run, then works through a fixed order: the pause
 * after a catch, sleep, the chase, pushing apart from others, and the catch. The pause and sleep
 * return early, so nothing after them happens in those ticks. Awake phages find each other through
 * the global gPhageList, and inPhageList tracks whether this one is in it.
 */
#include "game/entities/phage.h"

#include <algorithm>
#include <cmath>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_random.h"
#include "engine/math/crmath.h"
#include "engine/math/kesp_math.h"
#include "engine/math/kesp_matrix.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/anim.h"
#include "game/entities/counter_math.h"
#include "game/entities/robot.h"
#include "game/levels/float_to_int.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {

// The width that scales the phages' sound volumes.
float UsableWidth(const World& w) {
    float width = w.CameraWidth();
    return width > 0.0f ? width : 569.0f;
}

// The direction from a to b in degrees, 0 up, 90 right, in 0..360.
float DirectionTo(KespPoint a, KespPoint b) {
    // The y difference is negated because y grows downward. A point straight to the right gives
    // 90, one below gives 180, and one to the left gives -90, which becomes 270.
    float t = cr_atan2f(b.x - a.x, -(b.y - a.y)) * 180.0f / gMath.mPi;
    if (t < 0.0f) t += 360.0f;
    return t;
}

}  // namespace

Phage::Phage() {
    kind = kKindRadio;
    if (gWorld && gWorld->physics >= 2) kind = kKindPhage;
    health = 1;
    live = true;
    box = KespRect(0.0f, 0.0f, 0.0f, 0.0f);
    pitch = gRand.Get(2) == 0 ? 1.25f : 1.0f;
    beat = static_cast<int8_t>(gPhysicsRand.Get(3));
    gPhageList.Add(this);
    inPhageList = true;
    home = gWorld;
}

Phage::~Phage() {
    gPhageList.Remove(this);
    inPhageList = false;
}

// A repeatable number from 0 to 0.999999: the same input gives the same result, without touching a
// random generator. The work is done in unsigned integers, where overflow wraps by definition.
// Adding 1 keeps an input of 0 from staying 0 through all the shifts.
float Phage::Hash(float v) {
    uint32_t n = static_cast<uint32_t>(FloatToInt(v)) + 1u;
    n ^= n << 21;
    // Arithmetic shift: the sign copied in.
    n ^= (n >> 11) | ((n & 0x80000000u) ? 0xFFE00000u : 0u);
    n ^= n << 4;
    uint32_t m = n * 174575567u;
    if (n & 0x80000000u) m = 0u - m;
    return static_cast<float>(static_cast<int32_t>((m & 0x3FFFFFFFu) % 1000000u)) / 1000000.0f;
}

// Derives the traits from the position, so a phage first updated at the same spot gets the same
// ones. Speed lies in 3.25..3.75, size in 0.8..1.02 and turnRate in 0.75..1.5. A hash of 0.5 for a
// gives heading 180, size 0.91 and a box 45.5 wide. topSpeed ends above 0, which keeps Update from
// calling this again.
void Phage::SetUp() {
    float p = position.x * position.y;
    topSpeed = 0.5f * Hash(p) + 3.25f;
    float a = Hash(p + p);
    heading = 360.0f * a;
    size = 0.22f * a + 0.8f;
    box = KespRect(-25.0f * size, -25.0f * size, 50.0f * size, 50.0f * size);
    turnRate = -0.75f * Hash(5.0f * p) + 1.5f;
}

void Phage::Update() {
    World* w = gWorld;
    if (!w) return;
    // 1.
    if (topSpeed == 0.0f) SetUp();
    // 2.
    beat = static_cast<int8_t>(beat - 1);
    // The beat runs 3, 2, 1, 0, so the picture changes on every fourth update.
    if (beat < 0) beat = 3;
    // 3.
    if (squash > 1.001f) {
        // A catch sets 1.25, which takes 17 updates to shrink back to 1. Until then the phage
        // neither moves nor catches again.
        squash = std::max(1.0f, squash - 0.015f);
        if (beat > 0) return;
        int was = frame;
        frame = WrapSub(1, frame);
        if (was == 1 && frame == 0) {
            PlaySound("sounds://PhageNibble", pitch, size);
            pitch = pitch == 1.0f ? 1.25f : 1.0f;
            // The chase resumes at full speed after the pause, without a new run-up.
            speed = topSpeed;
        }
        return;
    }
    // 4.
    awakeTicks = awakeTicks > 0 ? awakeTicks - 1 : 0;
    KespRect view(w->activeView.x + 40.0f, w->activeView.y + 40.0f, w->activeView.w - 80.0f, w->activeView.h - 80.0f);
    if (view.ContainsPoint(position)) {
        // Leaving the inner view does not stop it at once: it stays active for 399 more updates
        // and falls asleep on the 400th.
        awakeTicks = 400;
    } else if (awakeTicks == 0) {
        if (inPhageList) {
            inPhageList = false;
            gPhageList.Remove(this);
        }
        chasing = 0;
        return;
    }
    // 5.
    if (!inPhageList) {
        inPhageList = true;
        gPhageList.Add(this);
    }
    // 6.
    Robot* robot = w->robot;
    // Stays true without a robot, which is why the chase branch can use robot without a null test.
    bool watched = true;
    float l = 0.0f;
    if (robot) {
        watched = (robot->facing > 0.0f && position.x > robot->position.x) ||
                  (robot->facing < 0.0f && robot->position.x > position.x);
        float d = Math::Distance(position, robot->position);
        float width = UsableWidth(*w);
        // 0 up to half a view width away and 1 from one and a half widths on. With a width of 600,
        // a distance of 600 gives 0.5 and half the volume.
        l = std::clamp((d - 0.5f * width) / width, 0.0f, 1.0f);
    }
    if (watched) {
        // chasing still holds the last update's state, so the sound and puff come once, when the
        // chase breaks off.
        if (chasing == 1 && robot) {
            PlaySound("sounds://PhageStop", 1.0f, (1.0f - l) * size);
            Anim_Sprite* puff = new Anim_Sprite(gBundle_Play ? &gBundle_Play->mPuff : nullptr);
            puff->position = position;
            puff->scale = 1.25f;
            puff->scaleStep = 0.1f;
            puff->alpha = 1.0f;
            puff->alphaStep = -0.1f;
            w->effectsBehindObjects.Add(puff);
        }
        // Together the two lines keep about 90 percent of the speed. One merged factor could round
        // differently and shift the positions.
        speed = speed * 0.95f;
        speed = speed * 0.95f;
        frame = 0;
        KespPoint v = gMath.AngleToVector(heading);
        position.x += v.x * speed;
        position.y += v.y * speed;
        chasing = 0;
    } else {
        chasing = 1;
        speed = std::min(speed + 0.0135f, topSpeed);
        float t = DirectionTo(position, robot->position);
        heading += Math::GetBestRotation(heading, t) * turnRate;
        KespPoint v = gMath.AngleToVector(heading);
        position.x += v.x * speed;
        position.y += v.y * speed;
        if (beat == 0) {
            int was = frame;
            frame = WrapSub(1, frame);
            if (was == 1 && frame == 0) {
                PlaySound("sounds://PhageNibble", pitch, (1.0f - l) * size);
                pitch = pitch == 1.0f ? 1.25f : 1.0f;
            }
        }
    }
    // 7.
    for (int i = 0; i < gPhageList.mCount; ++i) {
        Phage* q = gPhageList[i];
        // The list is global, so phages that belong to another World are skipped.
        if (!q || q == this || q->home != home) continue;
        if (!Math::EllipseIntersect(q->position, KespPoint(20.0f * q->size, 20.0f * q->size), position,
                                    KespPoint(20.0f * size, 20.0f * size)))
            continue;
        KespPoint v = gMath.AngleToVector(DirectionTo(position, q->position));
        // Only this phage moves, away from the other. The next entries are tested against the
        // shifted position, so the list order affects the result.
        position.x += v.x * -0.75f;
        position.y += v.y * -0.75f;
    }
    // 8.
    if (robot) {
        // The robot's box is trimmed by 5 at the top and bottom, so a graze there is no catch.
        KespRect r(robot->position.x + robot->box.x, robot->position.y + robot->box.y + 5.0f, robot->box.w,
                   robot->box.h - 10.0f);
        if (r.Intersects(WorldBox())) {
            robot->Die(false, false);
            squash = 1.25f;
        }
    }
}

// The damage is ignored: a hit only pushes the phage 8 units along gOuchDir. The length test
// avoids a division by zero when no direction is set.
void Phage::Ouch(int) {
    float length = std::sqrt(gOuchDir.x * gOuchDir.x + gOuchDir.y * gOuchDir.y);
    if (!(length > 0.0f)) return;
    position.x += gOuchDir.x / length * 8.0f;
    position.y += gOuchDir.y / length * 8.0f;
}

void Phage::Draw() {
    if (!gBundle_Play || gBundle_Play->mPhage.mSize < 2) return;
    // A frame from a file may be anything: only the two that exist.
    int f = frame == 1 ? 1 : 0;
    Matrix m;
    m.RotateZ(heading);
    float s = size * squash;
    Matrix scale;
    scale.Scale(s, s, 1.0f);
    m.Multiply(&scale);
    m.SetTranslate(position.x, position.y, 0.0f);
    gBundle_Play->mPhage[f].Draw(m);
}

void Phage::Sync(SaveGame& save) {
    Player::Sync(save);
    // The kind follows the World's physics as in the constructor, not the value in the file.
    if (!save.mSaving) kind = gWorld && gWorld->physics >= 2 ? kKindPhage : kKindRadio;
    save.StartChunk();
    save.Sync(&heading);
    save.Sync(&speed);
    save.Sync(&topSpeed);
    save.Sync(&turnRate);
    save.Sync(&pitch);
    save.Sync(&size);
    save.Sync(&chasing);
    save.Sync(&frame);
    // Copied through a char in both directions: saving writes the beat back unchanged, and loading
    // takes the new value.
    char b = static_cast<char>(beat);
    save.Sync(&b);
    beat = static_cast<int8_t>(b);
    save.Sync(&squash);
    save.Sync(&awakeTicks);
    save.EndChunk();
}
