// The particle table: adding to a full table (each newcomer evicts a random
// slot), and a manager's updates of a full table of sparks that keeps
// turning over.
#include <benchmark/benchmark.h>

#include "game/entities/anim.h"
#include "tests/support/world_text.h"

namespace {

void BM_ParticleEviction(benchmark::State& state) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    auto world = test_world::MakeWorld({"..."});
    for (int i = 0; i < Anim_Particle::kMaxParticles; ++i) new Anim_Particle(nullptr);
    for (auto _ : state) {
        // The table alone: the newcomer evicts a random slot, and the evicted
        // particle is destroyed at once (outside any manager).
        KespRandom peek = gRandom;
        Anim_Particle* evicted = gParticles[peek.Get(Anim_Particle::kMaxParticles)];
        benchmark::DoNotOptimize(new Anim_Particle(nullptr));
        delete evicted;
    }
    while (gParticleCount > 0) delete gParticles[gParticleCount - 1];
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParticleEviction);

void BM_ParticleTurnover(benchmark::State& state) {
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    auto world = test_world::MakeWorld({"..."});
    int made = 0;
    for (auto _ : state) {
        // Sixty new sparks a tick, each opaque for ten updates and fading
        // over ten more: more than the table holds, so it stays full and evicts.
        for (int i = 0; i < 60; ++i) {
            auto* p = new Anim_Particle(nullptr);
            p->alpha = 2.0f;
            p->alphaStep = -0.1f;
            p->velocity = KespPoint(static_cast<float>(made % 7) - 3.0f, -2.0f);
            p->acceleration = KespPoint(0.0f, 0.2f);
            world->effectsFront.Add(p);
            ++made;
        }
        world->effectsFront.Update();
    }
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_ParticleTurnover);

}  // namespace
