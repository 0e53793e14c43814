/*
 * Checks how blocks are destroyed: exploders with fuses that set off their neighbours, bricks that
 * crack and then smash, and cells that melt through a burner object. Explode puts a fuse in the
 * exploder list and UpdateExploders counts it down, then acts on the eight cells around it by
 * their code. Fuse lengths come from gPhysicsRand and effects from gRandom, so the tests copy a
 * generator beforehand and repeat its draws to get the expected values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/entities/acid_burner.h"
#include "tests/support/world_text.h"

using test_world::MakeWorld;
using test_world::RecordingServices;

namespace {

class BlocksTest : public ::testing::Test {
protected:
    // A fixed seed gives each test the same fuse draws whichever tests ran before it.
    void SetUp() override {
        gPhysicsRand.Seed(777);
        gNoFixing = false;
    }
    // gNoFixing is global, so it is put back here and one test's setting does not reach the next.
    void TearDown() override { gNoFixing = false; }

    RecordingServices fake;
    // Keeps the address of fake, so it is declared after it: members are destroyed in reverse
    // order, and this scope ends while fake still exists.
    ScopedGameServices scoped{&fake};
};

// Compares the whole state byte by byte. A copy stays equal to its source as long as both have
// made the same draws, so a match also shows that no extra draw was made.
bool SameGenerator(const KespRandom& a, const KespRandom& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

KespPoint BlockCentre(int x, int y) {
    return KespPoint(static_cast<float>(x * 40 + 20), static_cast<float>(y * 40 + 20));
}

// Copies the exploders by value, so the result stays usable when the world's list changes
// afterwards.
std::vector<World::Exploder> Exploders(World& w) {
    std::vector<World::Exploder> out;
    for (int i = 0; i < w.exploders.mCount; ++i) out.push_back(*w.exploders[i]);
    return out;
}

int Burners(World& w, int x, int y) {
    int n = 0;
    for (int i = 0; i < w.objects.mCount; ++i) {
        auto* p = static_cast<Player*>(w.objects[i]);
        if (p->kind == kKindAcidBurner && p->cell.x == x && p->cell.y == y) ++n;
    }
    return n;
}

TEST_F(BlocksTest, ASecondExplodeForTheSameCellKeepsTheFirstFuse) {
    auto w = MakeWorld({"***"});
    w->Explode(1, 0, 7);
    w->Explode(1, 0, 3);
    w->Explode(1, 0, -1);
    ASSERT_EQ(w->exploders.mCount, 1);
    // The longer first fuse stays; neither a shorter one nor an unset one (-1) replaces it.
    EXPECT_EQ(w->exploders[0]->ticksLeft, 7);
}

TEST_F(BlocksTest, AnUnsetFuseDrawsTenToFourteenFromThePhysicsGenerator) {
    auto w = MakeWorld({"***"});
    // Copied before the calls, because each unset fuse takes one draw at the moment Explode is
    // called.
    KespRandom expected = gPhysicsRand;
    w->Explode(0, 0, -1);
    w->Explode(2, 0, -1);
    int first = 10 + expected.Get(5);
    int second = 10 + expected.Get(5);
    EXPECT_TRUE(SameGenerator(expected, gPhysicsRand));
    auto list = Exploders(*w);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].ticksLeft, first);
    EXPECT_EQ(list[1].ticksLeft, second);
    EXPECT_GE(first, 10);
    EXPECT_LE(first, 14);
}

TEST_F(BlocksTest, AFuseOfOneGoesOffAtTheNextTick) {
    auto w = MakeWorld({"...", ".*.", "..."});
    w->camera = BlockCentre(1, 1);
    KespRandom cosmetic = gRandom;
    // The sound's pitch is the first cosmetic draw of the explosion, so it must be taken from the
    // copy before anything else. It lies between 0.75 and 1.5.
    float r = cosmetic.GetFraction();
    w->Explode(1, 1, 1);
    w->UpdateExploders();
    EXPECT_EQ(w->GetGrid(1, 1), 0);
    EXPECT_EQ(w->exploders.mCount, 0);
    EXPECT_EQ(w->flash, 0.75f);
    EXPECT_EQ(w->shake, 20.0f);
    std::string sound = "sound sounds://explodecrate " + std::to_string(0.75f + 0.75f * r) + " " + std::to_string(1.0f);
    EXPECT_EQ(fake.Count(sound), 1);
    // A puff, four chunks and twelve sparks.
    EXPECT_EQ(w->effectsFront.mCount, 17);
}

TEST_F(BlocksTest, TheExplosionIsQuieterFarFromTheCamera) {
    auto w = MakeWorld({"*........................"});
    w->camera = BlockCentre(24, 0);  // 960 units away
    w->Explode(0, 0, 1);
    w->UpdateExploders();
    ASSERT_FALSE(fake.log.empty());
    EXPECT_NE(fake.log.back().find(" " + std::to_string(0.0f)), std::string::npos);
}

// Each neighbour code of an explosion, and what becomes of it.
TEST_F(BlocksTest, AnExplosionActsOnItsNeighboursByCode) {
    struct Case {
        char cell;
        int codeAfter;
        int exploders;
        int burners;
    };
    const Case cases[] = {
        {'*', 0x1D, 1, 0}, {'x', 0x1E, 1, 0}, {'%', 0, 0, 0}, {'m', 0x2F, 0, 1},
        {'#', 1, 0, 0},    {'~', 2, 0, 0},    {'.', 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.cell));
        std::string row = std::string(".") + c.cell;
        auto w = MakeWorld({row});
        // The exploder sits on an empty cell and is gone after the update, so an exploder counted
        // below belongs to the neighbour.
        w->Explode(0, 0, 1);
        w->UpdateExploders();
        EXPECT_EQ(w->GetGrid(1, 0), c.codeAfter);
        EXPECT_EQ(w->exploders.mCount, c.exploders);
        EXPECT_EQ(Burners(*w, 1, 0), c.burners);
    }
}

TEST_F(BlocksTest, ChainedFusesDrawInNeighbourOrderAndCountDownInTheSamePass) {
    auto w = MakeWorld({"***", "*.*", "***"});
    w->Explode(1, 1, 1);
    // The centre's fuse was given and drew nothing, so the eight neighbours' draws start from this
    // state.
    KespRandom expected = gPhysicsRand;
    w->UpdateExploders();
    const IPoint order[8] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    auto list = Exploders(*w);
    ASSERT_EQ(list.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].cell.x, order[i].x);
        EXPECT_EQ(list[i].cell.y, order[i].y);
        // New exploders join the list being walked and lose a tick in the same pass: a drawn fuse
        // of 10 already stands at 9 here.
        EXPECT_EQ(list[i].ticksLeft, 10 + expected.Get(5) - 1);
    }
    EXPECT_TRUE(SameGenerator(expected, gPhysicsRand));
}

TEST_F(BlocksTest, AnEmptiedExploderCellStillExplodesAndChains) {
    auto w = MakeWorld({"**"});
    w->Explode(0, 0, 3);
    *w->GetGridPtr(0, 0) = 0;
    w->UpdateExploders();
    w->UpdateExploders();
    EXPECT_EQ(w->exploders.mCount, 1);
    w->UpdateExploders();
    EXPECT_EQ(w->flash, 0.75f);
    auto list = Exploders(*w);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].cell.x, 1);
}

TEST_F(BlocksTest, AnExplosiveBlockTwoCellsAwayIsLeftAlone) {
    auto w = MakeWorld({"*.*"});
    w->Explode(0, 0, 1);
    // Thirty passes outlast the longest drawn fuse of 14, so a chained explosion would have shown
    // by now.
    for (int i = 0; i < 30; ++i) w->UpdateExploders();
    EXPECT_EQ(w->GetGrid(2, 0), 0x1D);
}

// The row goes off one block after another, 9 to 13 ticks apart, through the
// World's tick, and identically in a second run.
std::vector<int> RowExplosionTicks() {
    // Seeded again on each call, which is what makes two runs comparable within one test.
    gPhysicsRand.Seed(31337);
    auto w = MakeWorld({"R.........", "##########", "*******..."});
    w->Explode(0, 2, 1);
    std::vector<int> when(7, -1);
    for (int t = 1; t <= 200; ++t) {
        w->Update();
        for (int x = 0; x < 7; ++x)
            if (when[x] < 0 && w->GetGrid(x, 2) == 0) when[x] = t;
    }
    return when;
}

TEST_F(BlocksTest, ARowOfExplosiveBlocksGoesOffNineToThirteenTicksApart) {
    std::vector<int> first = RowExplosionTicks();
    std::vector<int> second = RowExplosionTicks();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first[0], 1);
    for (int x = 1; x < 7; ++x) {
        SCOPED_TRACE(x);
        // A fuse of 10 to 14 loses its first tick in the pass that lights it, so the next block
        // follows 9 to 13 ticks later. The last of the seven goes by tick 1 + 6 * 13 = 79, well
        // within the 200 ticks run.
        int gap = first[x] - first[x - 1];
        EXPECT_GE(gap, 9);
        EXPECT_LE(gap, 13);
    }
}

TEST_F(BlocksTest, CrackTwiceShowsTwoPicturesAndTheThirdSmashes) {
    auto w = MakeWorld({"%#"});
    KespPoint p = BlockCentre(0, 0);
    w->Crack(p);
    ASSERT_EQ(w->cracks.mCount, 1);
    EXPECT_EQ(w->cracks[0]->hits, 0);
    EXPECT_EQ(w->cracks[0]->cell.x, 0);
    w->Crack(KespPoint(p.x + 15.0f, p.y - 15.0f));  // anywhere in the cell
    ASSERT_EQ(w->cracks.mCount, 1);
    EXPECT_EQ(w->cracks[0]->hits, 1);
    EXPECT_EQ(w->GetGrid(0, 0), 3);
    w->Crack(p);
    EXPECT_EQ(w->GetGrid(0, 0), 0);
    EXPECT_EQ(w->cracks.mCount, 0);
    EXPECT_EQ(fake.Count("sound sounds://crumble " + std::to_string(1.0f) + " " + std::to_string(1.0f)), 1);
}

TEST_F(BlocksTest, CrackAndSmashIgnoreOtherCodesAndOutsideTheGrid) {
    auto w = MakeWorld({"#*m."});
    for (int x = -1; x <= 4; ++x) {
        w->Crack(BlockCentre(x, 0));
        w->Smash(BlockCentre(x, 0));
    }
    w->Crack(KespPoint(20.0f, -5.0f));
    EXPECT_EQ(w->cracks.mCount, 0);
    EXPECT_EQ(w->GetGrid(0, 0), 1);
    EXPECT_EQ(w->GetGrid(1, 0), 0x1D);
    EXPECT_EQ(w->GetGrid(2, 0), 0x2F);
    EXPECT_TRUE(fake.log.empty());
    EXPECT_EQ(w->effectsFront.mCount, 0);
}

TEST_F(BlocksTest, ABrickBesideAnExplosionIsSmashedWithItsCracks) {
    auto w = MakeWorld({"*%%"});
    w->Crack(BlockCentre(1, 0));
    w->Crack(BlockCentre(2, 0));
    w->Explode(0, 0, 1);
    w->UpdateExploders();
    EXPECT_EQ(w->GetGrid(1, 0), 0);
    EXPECT_EQ(w->GetGrid(2, 0), 3);
    ASSERT_EQ(w->cracks.mCount, 1);
    EXPECT_EQ(w->cracks[0]->cell.x, 2);
}

// Smashing keeps the cell's other bits; physics 1 maps the cell as empty.
TEST_F(BlocksTest, SmashClearsTheCodeAndMapsTheCellByPhysics) {
    struct Case {
        int physics;
        bool noFixing;
        uint8_t map;
    };
    for (const Case& c : {Case{1, false, 99}, Case{1, true, 0}, Case{2, false, 7}}) {
        SCOPED_TRACE(c.physics * 10 + c.noFixing);
        auto w = MakeWorld({"%"}, c.physics);
        *w->GetGridPtr(0, 0) |= 0x00832380u;  // paint, active, pad mark, painted
        *w->GetMapPtr(0, 0) = 7;
        gNoFixing = c.noFixing;
        w->Smash(BlockCentre(0, 0));
        gNoFixing = false;
        // The brick's code 3 in the low seven bits is cleared and the rest stays: 0x00832383
        // becomes 0x00832380.
        EXPECT_EQ(*w->GetGridPtr(0, 0), 0x00832380u);
        EXPECT_EQ(*w->GetMapPtr(0, 0), c.map);
    }
}

TEST_F(BlocksTest, EffectsDrawOnlyFromTheCosmeticGenerator) {
    auto w = MakeWorld({"%.*"});
    KespRandom physics = gPhysicsRand;
    KespRandom cosmetic = gRandom;
    w->Smash(BlockCentre(0, 0));
    EXPECT_EQ(w->effectsFront.mCount, 20);  // two flashes, 18 pieces
    // The fuse is given and no explosive block is next to this one, so nothing here has a reason
    // to draw from the physics generator.
    w->Explode(2, 0, 1);
    w->UpdateExploders();
    EXPECT_TRUE(SameGenerator(physics, gPhysicsRand));
    EXPECT_FALSE(SameGenerator(cosmetic, gRandom));
}

TEST_F(BlocksTest, MeltStartsOneBurnerPerCellAtItsCentre) {
    auto w = MakeWorld({"mm", "mm"});
    w->Melt(1, 1);
    w->Melt(1, 1);
    w->Melt(0, 1);
    EXPECT_EQ(Burners(*w, 1, 1), 1);
    EXPECT_EQ(Burners(*w, 0, 1), 1);
    for (int i = 0; i < w->objects.mCount; ++i) {
        auto* p = static_cast<Player*>(w->objects[i]);
        if (p->cell.x == 1 && p->cell.y == 1) {
            EXPECT_EQ(p->position.x, 60.0f);
            EXPECT_EQ(p->position.y, 60.0f);
        }
    }
    // An explosion beside a busy cell starts no second burner.
    w->Explode(0, 0, 1);
    w->UpdateExploders();
    EXPECT_EQ(Burners(*w, 1, 1), 1);
    EXPECT_EQ(Burners(*w, 0, 1), 1);
    // The blast at (0, 0) reaches three cells. Two already have burners, so (1, 0) is the one that
    // gains a new one.
    EXPECT_EQ(Burners(*w, 1, 0), 1);
}

}  // namespace
