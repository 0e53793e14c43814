/*
 * Runs one crowded scene twice with different cosmetic seeds and requires the same state hash
 * after every tick. Scenario seeds both generators, builds the level with a boss, phages, a burner
 * and smaller objects, steers the robot back and forth and collects the hashes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/entities/boss.h"
#include "game/entities/buzzoid.h"
#include "game/entities/coin.h"
#include "game/entities/greenguy.h"
#include "game/entities/phage.h"
#include "game/entities/radio.h"
#include "game/replay/rec3_state.h"
#include "tests/entities_critters/critter_fixture.h"

namespace {

using critter_test::CritterWorld;

// A scenario of this area's objects: its state hashes, tick by tick, with the
// cosmetic generator seeded as given. The hash takes gPhysicsRand and the
// objects' positions, so cosmetic draws must not steer anything.
class SeedTest : public CritterWorld {
public:
    std::vector<uint32_t> Scenario(int cosmeticSeed) {
        gRand.Seed(cosmeticSeed);
        // The physics seed is the same for both runs and has to be set before the phages are
        // built, since each one draws from it in its constructor.
        gPhysicsRand.Seed(99);
        std::vector<std::string> rows = critter_test::Floor(60, 8);
        rows[3][30] = 'm';
        rows[4][30] = '%';
        rows[2][45] = '#';
        Make(rows);
        world->coinsTotal = 2;
        Boss* boss = new Boss();
        boss->position = KespPoint(900.0f, 100.0f);
        world->objects.Add(boss);
        for (int i = 0; i < 6; ++i) {
            Phage* phage = new Phage();
            phage->position = KespPoint(300.0f + 37.0f * static_cast<float>(i), 40.0f + 11.0f * static_cast<float>(i));
            world->objects.Add(phage);
        }
        Add<Buzzoid>(40, 1);
        Add<Greenguy>(20, 2);
        Add<Coin>(5, 2);
        Add<Radio>(8, 2);
        world->Melt(30, 3);
        std::vector<uint32_t> hashes;
        for (int t = 0; t < 400; ++t) {
            // The robot walks right for 45 ticks and left for 45, over and over, so that it keeps
            // moving among the objects.
            Tick(t % 90 < 45 ? World::kActRight : World::kActLeft);
            hashes.push_back(Rec3StateHash(world.get()));
        }
        return hashes;
    }
};

TEST_F(SeedTest, TheCosmeticSeedDoesNotChangeTheRun) {
    std::vector<uint32_t> a = Scenario(1);
    std::vector<uint32_t> b = Scenario(2);
    ASSERT_EQ(a.size(), b.size());
    // Comparing tick by tick names the first tick at which the runs part.
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "tick " << i + 1;
}

}  // namespace
