#pragma once
// A World from a text grid, a host whose update count the test sets, and a
// service table that keeps every sound played, for the effect tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_random.h"
#include "engine/math/kesp_math.h"
#include "game/entities/anim.h"
#include "tests/support/world_text.h"

namespace anim_test {

struct PlayedSound {
    std::string name;
    float pitch = 0.0f;
    float volume = 0.0f;
};

class SoundServices : public test_world::RecordingServices {
public:
    std::vector<PlayedSound> sounds;
    void PlaySound(const char* name, float pitch, float volume) override {
        sounds.push_back({name, pitch, volume});
        RecordingServices::PlaySound(name, pitch, volume);
    }
};

struct CountingHost : HostServices {
    int updateCount = 100;
    int AppUpdateCount() override { return updateCount; }
};

class AnimTest : public ::testing::Test {
protected:
    void SetUp() override {
        gMath.Go();
        gRand.Seed(20261213);
        gXDir = 1.0f;
        gWakeSound = -1;
        ASSERT_EQ(gParticleCount, 0) << "a previous test left particles in the table";
    }
    void TearDown() override { world.reset(); }

    // A World of the rows; gWorld points to it.
    World& Make(const std::vector<std::string>& rows) {
        world.reset();
        world = test_world::MakeWorld(rows);
        return *world;
    }

    SoundServices fake;
    ScopedGameServices scopedServices{&fake};
    CountingHost host;
    ScopedHost scopedHost{&host};
    std::unique_ptr<World> world;
};

// Updates the effect until it is killed; the number of updates that took
// (limit + 1 when it was still alive after limit updates).
template <class T>
int UpdatesToKill(T& effect, int limit = 10000) {
    for (int n = 1; n <= limit; ++n) {
        effect.Update();
        if (effect.IsKilled()) return n;
    }
    return limit + 1;
}

}  // namespace anim_test
