#pragma once
// Anim: the short-lived visual effects of a level (dust, sparks, debris,
// flashes, bubbles, wakes). They live in one of the World's three effect
// managers and never touch the simulation: every random choice draws from
// gRand, never from gPhysicsRand.

#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/foundation/object.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_point.h"

class Sprite;

class Anim : public Object {
public:
    Anim() = default;
    ~Anim() override = default;
    // Inside the drawn view grown by 300.
    bool CanDraw() override;

    KespPoint position;
};

class Anim_Sprite : public Anim {
public:
    explicit Anim_Sprite(Sprite* sprite);
    ~Anim_Sprite() override = default;
    void Update() override;
    void Draw() override;
    bool CanDraw() override;

    Sprite* sprite = nullptr;  // not owned
    KespPoint velocity;
    KespPoint drag{1.0f, 1.0f};
    KespPoint acceleration;
    KespPoint damping{1.0f, 1.0f};
    float alpha = 1.0f;
    float alphaStep = 0.0f;
    float alphaFactor = 1.0f;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    Color colorStep{0.0f, 0.0f, 0.0f, 0.0f};
    bool fadeColor = false;
    bool renderWhite = false;
    float rotation = 0.0f;  // degrees
    float spin = 0.0f;
    float scale = 1.0f;
    float scaleStep = 0.0f;
    int32_t life = 0;  // updates left; 0: no limit
    bool additive = false;
};

// A sprite effect in the table of at most kMaxParticles live particles.
class Anim_Particle : public Anim_Sprite {
public:
    static constexpr int kMaxParticles = 1000;

    explicit Anim_Particle(Sprite* sprite);
    ~Anim_Particle() override;
    // A copy would hold the same slot: the table would lose an entry.
    Anim_Particle(const Anim_Particle&) = delete;
    Anim_Particle& operator=(const Anim_Particle&) = delete;
    // Slots in use.
    static int Count();

    int32_t slot = -1;
};

class Anim_SpriteStrip : public Anim_Sprite {
public:
    explicit Anim_SpriteStrip(Array<Sprite>* frames);
    ~Anim_SpriteStrip() override = default;
    void Update() override;
    void Draw() override;

    Array<Sprite>* frames = nullptr;  // not owned
    float frameCount = 0.0f;
    float frame = 0.0f;
    float frameStep = 0.5f;
    bool loop = false;
};

class Anim_ExplodePop : public Anim {
public:
    explicit Anim_ExplodePop(KespPoint point);
    ~Anim_ExplodePop() override = default;
    void Update() override;
    void Draw() override;

    float glowAlpha = 0.0f;
    float ringAlpha = 0.0f;
    float growth = 0.0f;
    float size = 0.0f;
    float rotation = 0.0f;
    float spin = 0.0f;
    float flash = 0.0f;
};

class Anim_Glob : public Anim {
public:
    Anim_Glob(KespPoint point, Sprite* sprite);
    ~Anim_Glob() override = default;
    void Update() override;
    void Draw() override;

    int32_t delay = 0;
    float size = 0.0f;
    float squash = 0.0f;
    float squashRate = 0.0f;
    Sprite* sprite = nullptr;
};

class Anim_Bubble : public Anim {
public:
    explicit Anim_Bubble(KespPoint point);
    ~Anim_Bubble() override = default;
    void Update() override;
    void Draw() override;

    float size = 0.0f;
    float riseSpeed = 0.0f;
    float alpha = 0.0f;
    int32_t picture = 0;
    float popDepth = 0.0f;
};

// A picture turning into a white silhouette, then fading.
class Anim_Evaporate : public Anim {
public:
    Anim_Evaporate(Sprite* sprite, KespPoint point);
    ~Anim_Evaporate() override = default;
    void Update() override;
    void Draw() override;

    float whiteness = 0.0f;
    float alpha = 0.0f;
    Sprite* sprite = nullptr;
};

class Anim_BouncyBit : public Anim {
public:
    Anim_BouncyBit(Sprite* sprite, KespPoint point);
    ~Anim_BouncyBit() override = default;
    void Update() override;
    void Draw() override;

    Sprite* sprite = nullptr;
    KespPoint velocity;
    float bounceSpeed = 0.0f;
    float life = 0.0f;
    float rotation = 0.0f;
    float spin = 0.0f;
    float scale = 0.0f;
};

class Anim_Wake : public Anim {
public:
    Anim_Wake(int picture, KespPoint point);
    ~Anim_Wake() override = default;
    void Update() override;
    void Draw() override;

    Sprite* sprite = nullptr;
    float height = 0.0f;
    float heightScale = 0.0f;
    float phase = 0.0f;  // degrees
};

// The particle table: entries 0 .. gParticleCount - 1 are in use.
extern Anim_Particle* gParticles[Anim_Particle::kMaxParticles];
extern int32_t gParticleCount;
// The direction of the next bouncy bit.
extern float gXDir;
// The application update count at which the wake sound last played.
extern int32_t gWakeSound;
