// The level's visual effects. Every random choice draws from gRand; nothing
// here reads or writes simulation state.
#include "game/entities/anim.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/crmath.h"
#include "engine/math/kesp_math.h"
#include "engine/math/kesp_matrix.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/levels/float_to_int.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"

// The table does not own its particles: the constructor of Anim_Particle enters them, the
// destructor takes them out, and nothing here deletes through it.
Anim_Particle* gParticles[Anim_Particle::kMaxParticles] = {};
int32_t gParticleCount = 0;
// The Anim_BouncyBit constructor flips this between 1 and -1, so successive bits fly to opposite
// sides.
float gXDir = 1.0f;
// Starting from -1, the first wake sound can play once the update count reaches 5.
int32_t gWakeSound = -1;

namespace {

// One cosmetic fraction, 0 to 1 inclusive.
float AnimU() { return gRand.GetFraction(); }

Graphics* Gfx() { return CPU::G(); }

void SetColor(float r, float g, float b, float a) {
    if (Graphics* gfx = Gfx()) gfx->SetColor(r, g, b, a);
}

// The colour stays set on the Graphics, so each Draw that tints ends with this. Anim_Glob and
// Anim_Wake set no colour and draw with the current one.
void SetWhite() { SetColor(1.0f, 1.0f, 1.0f, 1.0f); }

void RenderWhite(bool on) {
    if (Graphics* gfx = Gfx()) gfx->RenderWhite(on);
}

// The tile code of the cell holding a world point; 0 outside the grid or
// without a World.
int CodeAt(float x, float y) {
    if (!gWorld) return 0;
    IPoint cell = World::WorldToGrid(x, y);
    return gWorld->GetGrid(cell.x, cell.y);
}

float VolumeAt(KespPoint p) { return gWorld ? gWorld->GetVolume(p) : 1.0f; }

// Element index of an animation strip, as the array's flags say (wrapped, or
// grown); null when the index cannot be reached (negative, or past the end
// of a locked array).
Sprite* StripFrame(Array<Sprite>& strip, int index) {
    if ((strip.mFlags & kArrayWrap) && strip.mSize > 0) return strip.Element(index);
    // INT_MAX is refused because holding it would take a size of index + 1, which overflows an
    // int.
    if (index < 0 || index == INT_MAX) return nullptr;
    if (index >= strip.mSize && (strip.mFlags & kArrayLocked)) return nullptr;
    return strip.Element(index);
}

// Null without the bundle; DrawAt skips a null sprite, so callers need no test of their own.
Sprite* PopGlow() { return gBundle_Play ? &gBundle_Play->mPopSmall : nullptr; }
Sprite* PopRing() { return gBundle_Play ? &gBundle_Play->mPopLarge : nullptr; }

// The sprite centred on (x, y): scaled (unless by 1), rotated (unless by 0).
void DrawAt(Sprite* sprite, float x, float y, float degrees, float scale) {
    if (!sprite) return;
    Matrix m;
    if (scale != 1.0f) m.Scale(scale, scale, scale);
    if (degrees != 0.0f) m.RotateZ(degrees);
    // The move is added to the translation row after scaling and turning, so neither of them
    // changes x and y.
    m.mData.m[3][0] += x;
    m.mData.m[3][1] += y;
    sprite->Draw(m);
}

}  // namespace

// ---- Anim ----

bool Anim::CanDraw() { return gWorld && gWorld->InDrawView(position, 300.0f); }

// ---- Anim_Sprite ----

Anim_Sprite::Anim_Sprite(Sprite* s) : sprite(s) {}

// The sprite moves by the old velocity first, then the velocity changes. With velocity 10, drag
// 0.5, acceleration 1 and damping 1, it moves 10 now and 6 next time.
void Anim_Sprite::Update() {
    rotation += spin;
    position.x += velocity.x;
    position.y += velocity.y;
    velocity.x = damping.x * (drag.x * velocity.x + acceleration.x);
    velocity.y = damping.y * (drag.y * velocity.y + acceleration.y);
    scale += scaleStep;
    // The step comes before the factor: alpha 1, step -0.1 and factor 0.5 give 0.45.
    alpha = (alpha + alphaStep) * alphaFactor;
    if (alpha <= 0.0f) Kill();
    if (fadeColor) {
        color.r = std::clamp(color.r + colorStep.r, 0.0f, 1.0f);
        color.g = std::clamp(color.g + colorStep.g, 0.0f, 1.0f);
        color.b = std::clamp(color.b + colorStep.b, 0.0f, 1.0f);
        color.a = std::clamp(color.a + colorStep.a, 0.0f, 1.0f);
    }
    // A life of 3 ends in the third update. The test keeps a life of 0 from counting down.
    if (life > 0) {
        --life;
        if (life == 0) Kill();
    }
}

void Anim_Sprite::Draw() {
    Graphics* gfx = Gfx();
    if (gfx && additive) gfx->RenderAdditive();
    // Opacity comes from alpha, not color.a. Alpha may start above 1 to hold full opacity for a
    // while: 1.5 with a step of -0.025 stays opaque for about 20 updates.
    SetColor(color.r, color.g, color.b, std::clamp(alpha, 0.0f, 1.0f));
    if (renderWhite) RenderWhite(true);
    DrawAt(sprite, position.x, position.y, rotation, scale);
    if (renderWhite) RenderWhite(false);
    SetWhite();
    if (gfx && additive) gfx->RenderNormal();
}

bool Anim_Sprite::CanDraw() {
    if (!gWorld) return false;
    // The margin is the longer side, enlarged by scale but never reduced: a 64 by 32 sprite gets
    // 128 at scale 2 and 64 at scale 0.5.
    float size = sprite ? static_cast<float>(std::max(sprite->mWidth, sprite->mHeight)) : 0.0f;
    return gWorld->InDrawView(position, size * std::max(scale, 1.0f));
}

// ---- Anim_Particle ----

Anim_Particle::Anim_Particle(Sprite* s) : Anim_Sprite(s) {
    if (gParticleCount < kMaxParticles) {
        slot = gParticleCount++;
    } else {
        // With the table full, the newcomer takes over a random slot and the particle there is
        // killed.
        slot = gRand.Get(kMaxParticles);
        Anim_Particle* evicted = gParticles[slot];
        if (evicted) {
            // Clearing the slot first makes the evicted particle's destructor leave the table
            // alone; otherwise it would remove the newcomer's entry.
            evicted->slot = -1;
            evicted->Kill();
        }
    }
    gParticles[slot] = this;
}

Anim_Particle::~Anim_Particle() {
    if (slot < 0 || gParticleCount <= 0) return;
    // The last entry fills the gap, so the used part stays unbroken. With 5 particles and slot 1
    // leaving, entry 4 moves to 1, learns its new slot, and entry 4 is cleared.
    --gParticleCount;
    Anim_Particle* last = gParticles[gParticleCount];
    gParticles[slot] = last;
    if (last) last->slot = slot;
    if (slot != gParticleCount) gParticles[gParticleCount] = nullptr;
    slot = -1;
}

int Anim_Particle::Count() { return gParticleCount; }

// ---- Anim_SpriteStrip ----

Anim_SpriteStrip::Anim_SpriteStrip(Array<Sprite>* f) : Anim_Sprite(nullptr), frames(f) {
    if (!frames) return;
    // An empty strip that does not wrap is given one element before its first picture and its size
    // are read.
    if (!(frames->mFlags & kArrayWrap) && frames->mSize == 0) frames->GuaranteeSize(1, false);
    sprite = StripFrame(*frames, 0);
    frameCount = static_cast<float>(frames->mSize);
}

void Anim_SpriteStrip::Update() {
    Anim_Sprite::Update();
    frame += frameStep;
    // The default step of 0.5 shows each picture for two updates. Looping keeps the fraction: with
    // 8 frames, 8.25 becomes 0.25. One subtraction is enough while frameStep is not above
    // frameCount.
    if (frame >= frameCount) {
        if (loop)
            frame -= frameCount;
        else
            Kill();
    }
}

void Anim_SpriteStrip::Draw() {
    // The picture is looked up at draw time; until then CanDraw measures the one from the previous
    // Draw.
    if (frames) sprite = StripFrame(*frames, FloatToInt(frame));
    Anim_Sprite::Draw();
}

// ---- Anim_ExplodePop ----

Anim_ExplodePop::Anim_ExplodePop(KespPoint point) {
    KespPoint d = gMath.AngleToVector(&gRand);
    float distance = AnimU() * 10.0f;
    position.x = point.x + d.x * distance;
    position.y = point.y + d.y * distance;
    glowAlpha = 1.0f;
    ringAlpha = 1.0f;
    flash = 1.0f;
    rotation = AnimU() * 360.0f;
    spin = AnimU() * 4.0f + 4.0f;
    growth = 1.0f;
    size = AnimU() * 0.25f + 1.0f;
}

void Anim_ExplodePop::Update() {
    rotation += spin;
    growth += 0.01f;
    // The flash lasts about 5 updates, the glow 10 and the ring 20, so the ring decides when the
    // effect ends.
    flash = std::max(0.0f, flash - 0.2f);
    glowAlpha = std::max(0.0f, glowAlpha - 0.1f);
    ringAlpha = std::max(0.0f, ringAlpha - 0.05f);
    if (ringAlpha <= 0.0f) Kill();
}

void Anim_ExplodePop::Draw() {
    Sprite* glow = PopGlow();
    Sprite* ring = PopRing();
    SetColor(1.0f, 1.0f, 1.0f, glowAlpha);
    DrawAt(glow, position.x, position.y, 0.0f, size);
    SetColor(1.0f, 1.0f, 1.0f, ringAlpha);
    DrawAt(ring, position.x, position.y, rotation, growth * size);
    if (flash > 0.0f) {
        RenderWhite(true);
        SetColor(1.0f, 1.0f, 1.0f, flash * glowAlpha);
        DrawAt(glow, position.x, position.y, 0.0f, size);
        // Doubling keeps the white ring strong at first: flash 0.8 and ring 0.95 give 1.52, cut to
        // 1, while 0.2 and 0.8 give 0.32.
        SetColor(1.0f, 1.0f, 1.0f, std::min(1.0f, 2.0f * flash * ringAlpha));
        DrawAt(ring, position.x, position.y, rotation, growth * size);
        RenderWhite(false);
    }
    SetWhite();
}

// ---- Anim_Glob ----

Anim_Glob::Anim_Glob(KespPoint point, Sprite* s) : sprite(s) {
    position = point;
    // The delay is 10 to 29. Update counts before testing, so a delay of 10 starts the flattening
    // in the tenth update, which then takes 40 to 100 updates.
    delay = gRand.Get(20) + 10;
    size = AnimU() * 0.65f + 0.5f;
    squash = 1.0f;
    squashRate = AnimU() * 0.015f + 0.01f;
}

void Anim_Glob::Update() {
    delay -= 1;
    if (delay > 0) return;
    squash -= squashRate;
    if (squash <= 0.0f) Kill();
}

void Anim_Glob::Draw() {
    if (!sprite) return;
    Matrix m;
    // Only the height shrinks with squash; the width keeps its size.
    m.Scale(size, size * squash, size);
    m.mData.m[3][0] += position.x;
    m.mData.m[3][1] += position.y;
    sprite->Draw(m);
}

// ---- Anim_Bubble ----

Anim_Bubble::Anim_Bubble(KespPoint point) {
    position = KespPoint(point.x, point.y + 15.0f);
    size = AnimU() * 0.5f + 0.75f;
    // Larger bubbles spread less to the sides: size 0.75 gives about 13.3 either way, size 1.25
    // gives 8.
    float r = 10.0f / size;
    position.x += AnimU() * (2.0f * r) - r;
    riseSpeed = (AnimU() * 2.0f + 1.0f) * 0.5f;
    alpha = 0.0f;
    picture = 0;
    popDepth = 0.0f;
}

void Anim_Bubble::Update() {
    position.y -= riseSpeed;
    riseSpeed += 0.025f;
    // A larger popDepth puts the probe lower, so the bubble rises farther before it leaves the
    // goo: 5 moves the probe from 3 above the centre to 2 below.
    IPoint cell = World::WorldToGrid(position.x, position.y - 3.0f + popDepth);
    uint32_t* word = gWorld ? gWorld->GetGridPtr(cell.x, cell.y) : nullptr;
    // Outside the grid, or without a World, the bubble ends silently; only leaving goo for another
    // tile makes the sound.
    if (!word) {
        Kill();
    } else if ((*word & kCellCodeMask) != static_cast<uint32_t>(kTileGoo)) {
        const char* name = gRand.Get(2) == 0 ? "sounds://bubble/bubble1" : "sounds://bubble/bubble2";
        float pitch = AnimU() * 0.25f + 1.0f;
        PlaySound(name, pitch, VolumeAt(position));
        Kill();
    }
    alpha = std::min(1.0f, alpha + 0.025f);
}

void Anim_Bubble::Draw() {
    if (!gBundle_Play) return;
    Sprite* s = StripFrame(gBundle_Play->mBubbleAnim, picture);
    SetColor(1.0f, 1.0f, 1.0f, alpha);
    DrawAt(s, position.x, position.y, 0.0f, size);
    SetWhite();
}

// ---- Anim_Evaporate ----

Anim_Evaporate::Anim_Evaporate(Sprite* s, KespPoint point) : whiteness(0.0f), alpha(1.0f), sprite(s) {
    position = point;
}

void Anim_Evaporate::Update() {
    whiteness = std::min(1.0f, whiteness + 0.05f);
    // Fading starts once the silhouette is fully white, after about 20 updates, and takes about 67
    // more.
    if (whiteness >= 1.0f) {
        alpha -= 0.015f;
        if (alpha <= 0.0f) Kill();
    }
}

void Anim_Evaporate::Draw() {
    if (!sprite) return;
    // The plain picture lies under the growing white only until the white is full. Drawn any
    // longer, it would show through the fading silhouette.
    if (whiteness < 1.0f) sprite->Center(position);
    RenderWhite(true);
    SetColor(1.0f, 1.0f, 1.0f, whiteness * alpha);
    sprite->Center(position);
    SetWhite();
    RenderWhite(false);
}

// ---- Anim_BouncyBit ----

Anim_BouncyBit::Anim_BouncyBit(Sprite* s, KespPoint point) : sprite(s) {
    position = point;
    rotation = AnimU() * 360.0f;
    float dir = gXDir;
    gXDir = -gXDir;
    spin = (AnimU() * 25.0f + 0.5f) * dir;
    velocity.x = (AnimU() * 3.5f + 0.5f) * dir * 2.0f;
    // The upward speed, 1.75 to 3.5, is kept so that each floor bounce starts with it again and
    // loses no height speed.
    bounceSpeed = (AnimU() * 5.0f + 5.0f) * -0.35f;
    velocity.y = bounceSpeed;
    // At 0.15 per update this gives 80 to 107 updates.
    life = AnimU() * 4.0f + 12.0f;
    scale = 1.0f;
}

void Anim_BouncyBit::Update() {
    position.x += velocity.x;
    position.y += velocity.y;
    velocity.y += 0.2f;
    rotation += spin;
    bool bounced = false;
    if (CodeAt(position.x, position.y + 7.0f) != kTileEmpty) {
        velocity.x *= 0.75f;
        velocity.y = bounceSpeed;
        bounced = true;
    }
    if (CodeAt(position.x + 7.0f, position.y) != kTileEmpty) {
        // The absolute value sends the bit away from the wall whatever its direction, so a bit
        // still touching in the next update is not turned back into it.
        velocity.x = -std::fabs(velocity.x) * 0.5f;
        bounced = true;
    }
    if (CodeAt(position.x - 7.0f, position.y) != kTileEmpty) {
        velocity.x = std::fabs(velocity.x) * 0.5f;
        bounced = true;
    }
    if (CodeAt(position.x, position.y - 7.0f) != kTileEmpty) {
        velocity.y = std::fabs(velocity.y);
        bounced = true;
    }
    // Hits on several sides in one update share a single sound.
    if (bounced) {
        float pitch = AnimU() * 0.1f + 1.0f;
        PlaySound("sounds://Plink", pitch, VolumeAt(position));
    }
    life -= 0.15f;
    if (life <= 0.0f) Kill();
}

void Anim_BouncyBit::Draw() {
    // Life doubles as opacity and drops below 1 only in about the last 7 updates.
    SetColor(1.0f, 1.0f, 1.0f, life);
    DrawAt(sprite, position.x, position.y, rotation, scale);
    SetWhite();
}

// ---- Anim_Wake ----

Anim_Wake::Anim_Wake(int picture, KespPoint point) {
    position = point;
    if (gBundle_Play) sprite = StripFrame(gBundle_Play->mWake, picture);
    height = 0.0f;
    phase = 0.0f;
    int now = Host().AppUpdateCount();
    // All wakes share one sound, at least 6 updates apart. The 64-bit sum cannot overflow when the
    // stored count is near the int limit.
    if (static_cast<int64_t>(now) > static_cast<int64_t>(gWakeSound) + 5) {
        float pitch = AnimU() * 0.5f + 1.0f;
        PlaySound("sounds://wake", pitch, 1.0f);
        gWakeSound = now;
    }
    heightScale = 1.0f - AnimU() * 0.5f;
}

void Anim_Wake::Update() {
    float p = phase + 20.0f;
    // The phase goes 20, 40, 60, 80, 90, then by 10 up to 180: the wake rises in 5 updates and
    // sinks in 9.
    phase = p > 90.0f ? p - 10.0f : p;
    height = cr_sinf((gMath.mPi * phase) / 180.0f);
    if (phase >= 180.0f) Kill();
}

void Anim_Wake::Draw() {
    if (!sprite) return;
    Matrix m;
    m.Scale(1.0f, height * heightScale, 1.0f);
    m.mData.m[3][0] += position.x;
    m.mData.m[3][1] += position.y;
    sprite->Draw(m);
}
