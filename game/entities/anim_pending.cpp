// Interim bodies of the effects; replaced by their real behaviour.
#include "game/entities/anim.h"

// These definitions share their names with those in anim.cpp, so a program can link one of the two
// files, not both. No constructor here enters a particle in the table.
Anim_Particle* gParticles[Anim_Particle::kMaxParticles] = {};
int32_t gParticleCount = 0;
float gXDir = 1.0f;
int32_t gWakeSound = -1;

bool Anim::CanDraw() { return false; }
Anim_Sprite::Anim_Sprite(Sprite* s) : sprite(s) {}
// An empty Update never calls Kill, so the effect does not end by itself.
void Anim_Sprite::Update() {}
void Anim_Sprite::Draw() {}
bool Anim_Sprite::CanDraw() { return false; }
Anim_Particle::Anim_Particle(Sprite* s) : Anim_Sprite(s) {}
// The constructor leaves slot at -1, so there is no table entry to give back.
Anim_Particle::~Anim_Particle() = default;
int Anim_Particle::Count() { return gParticleCount; }
Anim_SpriteStrip::Anim_SpriteStrip(Array<Sprite>* f) : Anim_Sprite(nullptr), frames(f) {}
void Anim_SpriteStrip::Update() {}
void Anim_SpriteStrip::Draw() {}
Anim_ExplodePop::Anim_ExplodePop(KespPoint point) { position = point; }
void Anim_ExplodePop::Update() {}
void Anim_ExplodePop::Draw() {}
Anim_Glob::Anim_Glob(KespPoint point, Sprite* s) : sprite(s) { position = point; }
void Anim_Glob::Update() {}
void Anim_Glob::Draw() {}
Anim_Bubble::Anim_Bubble(KespPoint point) { position = point; }
void Anim_Bubble::Update() {}
void Anim_Bubble::Draw() {}
Anim_Evaporate::Anim_Evaporate(Sprite* s, KespPoint point) : alpha(1.0f), sprite(s) { position = point; }
void Anim_Evaporate::Update() {}
void Anim_Evaporate::Draw() {}
Anim_BouncyBit::Anim_BouncyBit(Sprite* s, KespPoint point) : sprite(s) { position = point; }
void Anim_BouncyBit::Update() {}
void Anim_BouncyBit::Draw() {}
// The picture index is ignored and sprite stays null.
Anim_Wake::Anim_Wake(int, KespPoint point) { position = point; }
void Anim_Wake::Update() {}
void Anim_Wake::Draw() {}
