// Making crates and breaking them: the flash, the eighteen splinters and
// their cosmetic draws, and breaking every live crate in a rectangle.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/foundation/kesp_random.h"
#include "engine/math/kesp_math.h"
#include "game/entities/anim.h"
#include "tests/support/world_text.h"

using test_world::MakeWorld;
using test_world::RecordingServices;

namespace {

// SetUp readies the maths object and seeds gRand with a fixed value before each test. As the
// services are declared before the scope that points at them, they outlive it.
class CratesTest : public ::testing::Test {
protected:
    void SetUp() override {
        gMath.Go();
        gRand.Seed(4242);
    }
    RecordingServices fake;
    ScopedGameServices scoped{&fake};
};

TEST_F(CratesTest, AddCrateJoinsBothListsInItsCell) {
    auto world = MakeWorld({"...", "..."});
    Crate* a = world->AddCrate(KespPoint(60.0f, 20.0f));
    Crate* b = world->AddCrate(KespPoint(-10.0f, 79.5f));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->position, KespPoint(60.0f, 20.0f));
    // Cells are 40 units wide and round down, so x = -10 lands in column -1, not 0, and y = 79.5
    // is still in row 1.
    EXPECT_EQ(a->cell, IPoint(1, 0));
    EXPECT_EQ(b->cell, IPoint(-1, 1));
    EXPECT_EQ(world->crates, (std::vector<Crate*>{a, b}));
    EXPECT_EQ(world->objects.Find(a), 0);
    EXPECT_EQ(world->objects.Find(b), 1);
    // The crate's box reaches 20 units each way from its centre, so (41, 1) is just inside the
    // corner at (40, 0).
    EXPECT_TRUE(world->CrateAt(KespPoint(41.0f, 1.0f)));
}

TEST_F(CratesTest, BreakingACrateMakesNineteenEffectsAndOneSound) {
    auto world = MakeWorld({"...", "..."});
    Crate* crate = world->AddCrate(KespPoint(60.0f, 40.0f));
    gPhysicsRand.Seed(5);
    // Breaking a crate is cosmetic and must leave the physics generator alone, so its state is
    // kept for a byte comparison at the end.
    const KespRandom physics = gPhysicsRand;
    // Copied before the break, this generator yields the same draws that BreakCrate will take from
    // gRandom.
    KespRandom copy = gRandom;

    world->BreakCrate(crate);
    EXPECT_TRUE(crate->IsKilled());
    EXPECT_FALSE(world->CrateAt(KespPoint(60.0f, 40.0f)));
    EXPECT_EQ(fake.Count("sound sounds://crumble 1.000000 1.000000"), 1);
    EXPECT_EQ(fake.log.size(), 1u);
    // One flash and eighteen splinters, with the flash first in the list.
    ASSERT_EQ(world->effectsFront.mCount, 19);

    const Color tint(0.8f, 0.55f, 0.3f, 1.0f);
    auto* flash = dynamic_cast<Anim_Sprite*>(world->effectsFront.mItems[0]);
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->position, KespPoint(60.0f, 40.0f));
    EXPECT_EQ(flash->color, tint);
    EXPECT_EQ(flash->scale, 2.0f);
    EXPECT_EQ(flash->alpha, 2.0f);
    EXPECT_EQ(flash->alphaStep, -0.1f);
    EXPECT_EQ(flash->velocity, KespPoint());

    // r1, the random direction, r2, r3, r4 for each angle in turn.
    for (int i = 0; i < 18; ++i) {
        const KespPoint d = gMath.AngleToVector(20 * i);
        // Each draw has a statement of its own, because C++ does not fix the order of calls within
        // one expression and the draws must come in this order.
        const float r1 = copy.GetFraction();
        const KespPoint e = gMath.AngleToVector(copy.GetFraction() * 360.0f);
        const float r2 = copy.GetFraction();
        const float r3 = copy.GetFraction();
        const float r4 = copy.GetFraction();
        const KespPoint p(60.0f + d.x * (6.0f * r1 + 17.0f) + e.x * (5.0f * r2),
                          40.0f + d.y * (6.0f * r1 + 17.0f) + e.y * (5.0f * r2));
        auto* splinter = dynamic_cast<Anim_Sprite*>(world->effectsFront.mItems[i + 1]);
        ASSERT_NE(splinter, nullptr);
        EXPECT_EQ(splinter->position, p) << i;
        EXPECT_EQ(splinter->velocity, KespPoint((p.x - 60.0f) * 0.5f, (p.y - 40.0f) * 0.25f)) << i;
        EXPECT_EQ(splinter->acceleration, KespPoint(0.0f, 0.5f));
        EXPECT_EQ(splinter->color, tint);
        EXPECT_EQ(splinter->alpha, 1.5f);
        EXPECT_EQ(splinter->alphaStep, -0.1f);
        EXPECT_EQ(splinter->scale, 0.5f + 0.5f * r3) << i;
        EXPECT_EQ(splinter->rotation, 360.0f * r4) << i;
        // Thrown outwards: 17 to 23 units along its angle, give or take 5.
        const float out = (p.x - 60.0f) * d.x + (p.y - 40.0f) * d.y;
        // The radius is 17 + 6 * r1, so 17 to 23, and the extra offset is at most 5 in any
        // direction, which gives 12 to 28.
        EXPECT_GE(out, 12.0f) << i;
        EXPECT_LE(out, 28.0f) << i;
    }
    // Eighteen splinters take five draws each. Comparing the whole generator state also catches a
    // draw too many or too few.
    EXPECT_EQ(std::memcmp(&copy, &gRandom, sizeof copy), 0) << "90 draws in all";
    EXPECT_EQ(std::memcmp(&physics, &gPhysicsRand, sizeof physics), 0);
}

// The rectangle covers x 20 to 120 and y 10 to 50. The box of c starts at x = 120 and only touches
// it, while the box of gone, y 40 to 80, does overlap but is skipped because that crate is already
// killed.
TEST_F(CratesTest, BreakCrateInBreaksEveryLiveCrateTheRectangleOverlaps) {
    auto world = MakeWorld({".....", "....."});
    Crate* a = world->AddCrate(KespPoint(20.0f, 20.0f));
    Crate* b = world->AddCrate(KespPoint(60.0f, 20.0f));
    Crate* c = world->AddCrate(KespPoint(140.0f, 20.0f));
    Crate* gone = world->AddCrate(KespPoint(60.0f, 60.0f));
    gone->Kill();
    // From the middle of a to the right edge of b's box, where c's begins.
    world->BreakCrateIn(KespRect(20.0f, 10.0f, 100.0f, 40.0f));
    EXPECT_TRUE(a->IsKilled());
    EXPECT_TRUE(b->IsKilled());
    EXPECT_FALSE(c->IsKilled()) << "touching the box's edge is no overlap";
    EXPECT_EQ(fake.Count("sound sounds://crumble 1.000000 1.000000"), 2) << "the killed crate is not broken again";
    // Two crates broken, at nineteen effects each.
    EXPECT_EQ(world->effectsFront.mCount, 38);

    world->BreakCrateIn(KespRect(20.0f, 10.0f, 100.0f, 40.0f));
    EXPECT_EQ(fake.Count("sound sounds://crumble 1.000000 1.000000"), 2);
    EXPECT_EQ(world->crates.size(), 4u) << "killed crates stay listed until destroyed";
}

TEST_F(CratesTest, BrokenCratesLeaveTheListWhenDestroyed) {
    auto world = MakeWorld({"..."});
    Crate* a = world->AddCrate(KespPoint(20.0f, 20.0f));
    Crate* b = world->AddCrate(KespPoint(100.0f, 20.0f));
    world->BreakCrate(a);
    // Removal takes two passes: the first takes the killed crate out of objects and the second
    // destroys it. Only then does it leave world->crates.
    world->objects.Update();  // out of the list
    world->objects.Update();  // destroyed
    EXPECT_EQ(world->crates, std::vector<Crate*>{b});
    // The splinters fall and fade on their own.
    for (int n = 0; n < 40; ++n) world->effectsFront.Update();
    // Alpha falls by 0.1 an update, so the flash lasts about 20 updates from 2.0 and a splinter
    // about 15 from 1.5; 40 is ample.
    EXPECT_EQ(world->effectsFront.mCount, 0);
}

}  // namespace
