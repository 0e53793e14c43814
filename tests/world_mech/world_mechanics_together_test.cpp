// The mechanics acting on each other: explosions break crates, a keyless
// boss's death takes the nearest boss-block region after the delay, and a
// keyed door's sliding pieces end with their life.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/entities/anim.h"
#include "game/entities/crate.h"
#include "tests/support/world_text.h"

using test_world::MakeWorld;
using test_world::RecordingServices;

namespace {

class TogetherTest : public ::testing::Test {
protected:
    void SetUp() override { gPhysicsRand.Seed(4242); }
    RecordingServices fake;
    ScopedGameServices scoped{&fake};
};

Crate* CrateAtCell(World& w, int x, int y) {
    for (Crate* crate : w.crates)
        if (crate->cell.x == x && crate->cell.y == y) return crate;
    return nullptr;
}

TEST_F(TogetherTest, AnExplosionBreaksTheCratesItsAreaOverlaps) {
    // The area is the 3 x 3 cells around the exploder; a crate whose box only
    // touches its edge stays.
    auto w = MakeWorld({".....", "..*CC", "....."});
    Crate* inside = CrateAtCell(*w, 3, 1);
    Crate* touching = CrateAtCell(*w, 4, 1);
    ASSERT_TRUE(inside && touching);
    w->Explode(2, 1, 1);
    for (int t = 0; t < 20 && w->exploders.mCount > 0; ++t) w->UpdateExploders();
    ASSERT_EQ(w->exploders.mCount, 0);
    EXPECT_TRUE(inside->IsKilled());
    EXPECT_FALSE(touching->IsKilled());
    EXPECT_EQ(w->GetGrid(2, 1), 0);
}

TEST_F(TogetherTest, AKeylessBossDeathTakesTheNearestRegionAfterTheDelay) {
    auto w = MakeWorld({"BB......B", "........B"});
    const std::string evaporate = "sound sounds://evaporate " + std::to_string(1.0f) + " " + std::to_string(1.0f);
    w->KilledBoss(IPoint(6, 1), 0);
    for (int t = 1; t < 75; ++t) w->UpdateAmbient();
    EXPECT_EQ(w->GetGrid(8, 0), 0x25);
    EXPECT_EQ(fake.Count(evaporate), 0);
    w->UpdateAmbient();
    EXPECT_EQ(w->GetGrid(8, 0), 0);
    EXPECT_EQ(w->GetGrid(8, 1), 0);
    EXPECT_EQ(w->GetGrid(0, 0), 0x25);
    EXPECT_EQ(w->GetGrid(1, 0), 0x25);
    EXPECT_EQ(fake.Count(evaporate), 1);
    EXPECT_EQ(w->bossBlocks.mCount, 2);
}

TEST_F(TogetherTest, KeyedDoorPiecesEndWithTheirLife) {
    auto w = MakeWorld({"....", ".rs."});
    w->keyLayer.assign(8, 0);
    w->keyLayer[1 * 4 + 1] = 5;
    w->keyLayer[1 * 4 + 2] = 5;
    w->Activate(5, IPoint(0, 0));
    ASSERT_EQ(w->effectsBehindTiles.mCount, 2);
    auto* up = static_cast<Anim_Sprite*>(w->effectsBehindTiles[0]);
    KespPoint start = up->position;
    for (int t = 1; t < 20; ++t) w->effectsBehindTiles.Update();
    EXPECT_FALSE(up->IsKilled());
    EXPECT_EQ(up->position.y, start.y + 19.0f * up->velocity.y);
    w->effectsBehindTiles.Update();
    EXPECT_TRUE(up->IsKilled());
    w->effectsBehindTiles.Update();
    EXPECT_EQ(w->effectsBehindTiles.mCount, 0);
}

}  // namespace
