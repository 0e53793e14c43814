// The particle table: at most 1000 slots, random eviction of a full table,
// the last entry moving into a freed slot.

#include <cstring>
#include <vector>

#include "tests/levels_anim/anim_fixture.h"

namespace {

using anim_test::AnimTest;

class ParticleTableTest : public AnimTest {
protected:
    // Fills the table with heap particles held by the front effects.
    std::vector<Anim_Particle*> Fill(World& w) {
        std::vector<Anim_Particle*> made;
        for (int i = 0; i < Anim_Particle::kMaxParticles; ++i) {
            auto* p = new Anim_Particle(nullptr);
            w.effectsFront.Add(p);
            made.push_back(p);
        }
        return made;
    }
    std::vector<Anim_Particle*> Table() const {
        return std::vector<Anim_Particle*>(gParticles, gParticles + gParticleCount);
    }
    // Every used entry names its own slot.
    void ExpectConsistent() const {
        for (int i = 0; i < gParticleCount; ++i) {
            ASSERT_NE(gParticles[i], nullptr) << i;
            EXPECT_EQ(gParticles[i]->slot, i);
        }
    }
};

TEST_F(ParticleTableTest, SlotsAreTakenInOrder) {
    World& w = Make({"..."});
    std::vector<Anim_Particle*> made = Fill(w);
    EXPECT_EQ(Anim_Particle::Count(), 1000);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(made[static_cast<size_t>(i)]->slot, i);
    }
    ExpectConsistent();
}

TEST_F(ParticleTableTest, TheThousandAndFirstEvictsARandomSlot) {
    World& w = Make({"..."});
    Fill(w);
    KespRandom next = gRandom;
    const int evictedSlot = next.Get(1000);
    Anim_Particle* evicted = gParticles[evictedSlot];

    auto* newcomer = new Anim_Particle(nullptr);
    w.effectsFront.Add(newcomer);
    EXPECT_EQ(Anim_Particle::Count(), 1000);
    EXPECT_EQ(newcomer->slot, evictedSlot);
    EXPECT_EQ(gParticles[evictedSlot], newcomer);
    EXPECT_EQ(evicted->slot, -1);
    EXPECT_TRUE(evicted->IsKilled());
    ExpectConsistent();

    // Every later newcomer evicts the slot its own draw names.
    std::vector<Anim_Particle*> evictedLater;
    for (int i = 0; i < 200; ++i) {
        KespRandom peek = gRandom;
        const int slot = peek.Get(1000);
        evictedLater.push_back(gParticles[slot]);
        auto* p = new Anim_Particle(nullptr);
        w.effectsFront.Add(p);
        ASSERT_EQ(p->slot, slot) << i;
        ASSERT_EQ(evictedLater.back()->slot, -1) << i;
        ASSERT_TRUE(evictedLater.back()->IsKilled()) << i;
    }
    EXPECT_EQ(Anim_Particle::Count(), 1000);
    ExpectConsistent();

    // The next update of its manager takes the evicted particle out; the one
    // after destroys it, which leaves the table alone.
    const std::vector<Anim_Particle*> before = Table();
    w.effectsFront.Update();
    EXPECT_EQ(w.effectsFront.Find(evicted), -1);
    for (Anim_Particle* gone : evictedLater) {
        EXPECT_EQ(w.effectsFront.Find(gone), -1);
    }
    EXPECT_EQ(w.effectsFront.mCount, 1000);
    w.effectsFront.Update();
    EXPECT_EQ(w.effectsFront.mKillList[0].mCount + w.effectsFront.mKillList[1].mCount, 0);
    EXPECT_EQ(Anim_Particle::Count(), 1000);
    EXPECT_EQ(Table(), before);
    ExpectConsistent();
}

TEST_F(ParticleTableTest, DestroyingMovesTheLastEntryIntoTheHole) {
    Make({"..."});
    std::vector<Anim_Particle*> made;
    for (int i = 0; i < 5; ++i) made.push_back(new Anim_Particle(nullptr));
    delete made[1];
    EXPECT_EQ(Anim_Particle::Count(), 4);
    EXPECT_EQ(gParticles[1], made[4]);
    EXPECT_EQ(made[4]->slot, 1);
    ExpectConsistent();
    // The particle in the last used slot moves onto itself.
    Anim_Particle* last = gParticles[3];
    delete last;
    EXPECT_EQ(Anim_Particle::Count(), 3);
    EXPECT_EQ(Table(), (std::vector<Anim_Particle*>{made[0], made[4], made[2]}));
    ExpectConsistent();
    delete made[0];
    delete made[2];
    delete made[4];
    EXPECT_EQ(Anim_Particle::Count(), 0);
}

TEST_F(ParticleTableTest, AKilledParticleKeepsItsSlotUntilDestroyed) {
    World& w = Make({"..."});
    auto* p = new Anim_Particle(nullptr);
    p->alphaStep = -1.0f;
    w.effectsFront.Add(p);
    w.effectsFront.Update();
    EXPECT_TRUE(p->IsKilled());
    EXPECT_EQ(Anim_Particle::Count(), 1);
    w.effectsFront.Update();  // out of the list
    w.effectsFront.Update();  // destroyed
    EXPECT_EQ(Anim_Particle::Count(), 0);
}

TEST_F(ParticleTableTest, TheWorldsEndEmptiesTheTable) {
    World& w = Make({"..."});
    Fill(w);
    w.effectsBehindObjects.Add(new Anim_Particle(nullptr));  // evicts one
    world.reset();
    EXPECT_EQ(Anim_Particle::Count(), 0);
}

}  // namespace
