// What the glitch tests rely on in the four levels they load.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "game/entities/nubbo.h"
#include "game/entities/robot.h"
#include "game/entities/telematic.h"
#include "game/entities/telepad.h"
#include "tests/levels_builtin/builtin_support.h"

namespace {

using builtin::CellOf;
using builtin::Load;
using builtin::OfKind;

class GlitchLevels : public ::testing::Test {
protected:
    levels_test::LevelServices fake;
    ScopedGameServices scoped{&fake};
};

constexpr int kBossBlock = 37;

bool Free(World& w, int x, int y) { return w.InGrid(x, y) && !w.IsBlocked(x, y, true); }
bool Standing(World& w, int x, int y) { return Free(w, x, y) && Free(w, x, y - 1) && w.IsBlocked(x, y + 1, true); }

// A cell 2 to 6 columns beside the boss and within 3 rows where the robot
// can stand.
bool HasStandingCellNear(World& w, IPoint boss) {
    for (int dy = -3; dy <= 3; ++dy)
        for (int d = 2; d <= 6; ++d)
            for (int side : {-1, 1})
                if (Standing(w, boss.x + side * d, boss.y + dy)) return true;
    return false;
}

TEST_F(GlitchLevels, ShortBossy) {
    for (int physics : {1, 2}) {
        SCOPED_TRACE(physics);
        auto world = Load("SHORTBOSSY", physics);
        World& w = *world;
        ASSERT_GE(w.gridWidth, 33);
        ASSERT_GE(w.gridHeight, 46);

        std::vector<Player*> bosses = OfKind(w, kKindBoss);
        std::vector<Player*> dripBosses = OfKind(w, kKindDripBoss);
        ASSERT_EQ(bosses.size(), 1u);
        ASSERT_EQ(dripBosses.size(), 1u);
        IPoint boss = CellOf(w, bosses[0]);
        IPoint drip = CellOf(w, dripBosses[0]);

        std::set<std::pair<int, int>> blocks;
        for (int y = 0; y < w.gridHeight; ++y)
            for (int x = 0; x < w.gridWidth; ++x)
                if (w.GetGrid(x, y) == kBossBlock) blocks.insert({x, y});
        const std::set<std::pair<int, int>> expected = {{30, 45}, {31, 45}, {32, 45}, {27, 11}, {27, 12}, {27, 13}};
        EXPECT_EQ(blocks, expected);
        EXPECT_EQ(w.bossBlocks.mCount, static_cast<int>(2 * expected.size())) << "two passes, each lists them";

        // Each boss is nearest its own door; the blue boss's door is the one
        // nearest (0, 0).
        auto distanceSq = [](IPoint a, int x, int y) { return (a.x - x) * (a.x - x) + (a.y - y) * (a.y - y); };
        EXPECT_LT(distanceSq(boss, 27, 12), distanceSq(boss, 31, 45));
        EXPECT_LT(distanceSq(drip, 31, 45), distanceSq(drip, 27, 12));
        EXPECT_LT(distanceSq(IPoint(0, 0), 27, 11), distanceSq(IPoint(0, 0), 30, 45));

        // The keys test's cell beside the blue boss's door.
        EXPECT_EQ(w.GetGrid(26, 12), 0);
        for (int i = 0; i < w.objects.mCount; ++i)
            EXPECT_NE(CellOf(w, static_cast<Player*>(w.objects[i])), IPoint(26, 12));

        EXPECT_TRUE(HasStandingCellNear(w, boss));
        EXPECT_TRUE(HasStandingCellNear(w, drip));
        EXPECT_GE(drip.x, 4);
        EXPECT_GE(drip.y, 4);
        EXPECT_LT(drip.x, w.gridWidth - 4);
        EXPECT_LT(drip.y, w.gridHeight - 4);
        EXPECT_TRUE(w.IsBlocked(boss.x, boss.y + 1, true)) << "the blue boss stands on a floor";
        EXPECT_TRUE(Free(w, boss.x, boss.y));

        // The robot's start and the box the tests build their arenas in.
        ASSERT_NE(w.robot, nullptr);
        const IPoint start = builtin::StartCell("SHORTBOSSY");
        EXPECT_EQ(CellOf(w, w.robot).x, start.x);
        EXPECT_TRUE(w.IsBlocked(start.x, start.y + 1, true)) << "the robot starts on ground";
        // The cancels test starts from a robot with one heart and no apps.
        EXPECT_EQ(w.robot->maxHealth, 1);
        for (int app = 0; app < kAppCount; ++app) EXPECT_FALSE(w.robot->apps[app]) << "app " << app;
        EXPECT_EQ(w.robot->goldKeys, 0);
        EXPECT_EQ(w.robot->lazorPower, 0);
        EXPECT_GE(start.x, 14);
        EXPECT_LE(start.x, w.gridWidth - 15);
        EXPECT_GE(start.y, 11);
        EXPECT_LE(start.y, w.gridHeight - 7);
        EXPECT_TRUE(start.x + 30 < w.gridWidth - 2 || start.x >= 30);
        for (int i = 0; i < w.objects.mCount; ++i) {
            Player* p = static_cast<Player*>(w.objects[i]);
            if (p == w.robot) continue;
            IPoint c = CellOf(w, p);
            bool inBox = c.x >= start.x - 14 && c.x <= start.x + 14 && c.y >= start.y - 11 && c.y <= start.y + 6;
            EXPECT_FALSE(inBox) << "kind " << p->kind << " at " << c.x << ", " << c.y;
        }
        for (const auto& [x, y] : blocks)
            EXPECT_FALSE(x >= start.x - 14 && x <= start.x + 14 && y >= start.y - 11 && y <= start.y + 6);
        // The crates test's arenas run at the level's own belt speed: the
        // unkeyed belts' 0.5 per tick, with no ramp under way.
        EXPECT_EQ(w.beltSpeed, 0.5f);
        EXPECT_EQ(w.beltTarget, 0.5f);
        // The bosses' halls are closed off from that box.
        EXPECT_TRUE(boss.x < start.x - 14 || boss.y > start.y + 6);
        EXPECT_TRUE(drip.x < start.x - 14 || drip.y - 4 > start.y + 6);
    }
}

// Relinks the first linked telepad to the first other hub, as the glitch
// test does, and counts the hubs switched off.
int RelinkAndSwitchOff(World& w) {
    Telepad* pad = nullptr;
    for (Player* p : OfKind(w, kKindTelepad)) {
        Telepad* t = static_cast<Telepad*>(p);
        if (t->hubCell.x != 0 || t->hubCell.y != 0) {
            pad = t;
            break;
        }
    }
    EXPECT_NE(pad, nullptr);
    if (!pad) return -1;
    IPoint a = pad->hubCell;
    Telematic* hubA = nullptr;
    Telematic* hubB = nullptr;
    for (Player* p : OfKind(w, kKindTelematic)) {
        IPoint c = CellOf(w, p);
        if (c == a && !hubA) hubA = static_cast<Telematic*>(p);
        if (c != a && !hubB) hubB = static_cast<Telematic*>(p);
    }
    EXPECT_NE(hubA, nullptr);
    EXPECT_NE(hubB, nullptr);
    if (!hubA || !hubB) return -1;
    pad->hubCell = CellOf(w, hubB);
    while (hubA->pads.Find(pad) >= 0) hubA->pads.Remove(pad);
    hubB->pads.Add(pad);
    int off = w.SwitchOffBrokenTeleporters();
    EXPECT_TRUE(hubA->broken);
    EXPECT_TRUE(hubB->broken);
    EXPECT_FALSE(pad->enabled);
    return off;
}

TEST_F(GlitchLevels, Telefort) {
    for (int physics : {1, 2}) {
        SCOPED_TRACE(physics);
        auto world = Load("TELEFORT", physics);
        World& w = *world;
        std::vector<Player*> hubs = OfKind(w, kKindTelematic);
        ASSERT_GE(hubs.size(), 3u) << "a third hub shows that the others stay on";
        std::set<std::pair<int, int>> hubCells;
        for (Player* hub : hubs) {
            IPoint c = CellOf(w, hub);
            EXPECT_NE(c, IPoint(0, 0));
            hubCells.insert({c.x, c.y});
        }
        EXPECT_EQ(hubCells.size(), hubs.size()) << "one hub per cell after both passes";
        // Every pad and slot routed to a hub, every hub with pads and slots.
        for (Player* p : OfKind(w, kKindTelepad)) {
            IPoint c = static_cast<Telepad*>(p)->hubCell;
            EXPECT_TRUE(hubCells.count({c.x, c.y})) << "a pad without its hub";
        }
        for (Player* hub : hubs) {
            Telematic* t = static_cast<Telematic*>(hub);
            EXPECT_GE(t->pads.mCount, 2);
            EXPECT_GE(t->neededCrystals, 1);
        }
        ASSERT_NE(w.tubeMarks, nullptr);
        EXPECT_EQ(w.SwitchOffBrokenTeleporters(), 0) << "as laid, every network works";
        for (Player* hub : hubs) {
            EXPECT_FALSE(static_cast<Telematic*>(hub)->broken);
        }
        if (physics == 1) continue;
        EXPECT_EQ(RelinkAndSwitchOff(w), 2);
        int stillOn = 0;
        for (Player* hub : hubs) stillOn += static_cast<Telematic*>(hub)->broken ? 0 : 1;
        EXPECT_EQ(stillOn, static_cast<int>(hubs.size()) - 2);
    }
}

TEST_F(GlitchLevels, Girderland) {
    auto world = Load("GIRDERLAND", 1);
    EXPECT_GE(static_cast<long>(world->gridWidth) * world->gridHeight, 10000L);
    ASSERT_NE(world->robot, nullptr);
    EXPECT_EQ(OfKind(*world, kKindRobot).size(), 1u);
}

TEST_F(GlitchLevels, NoviceLevel) {
    auto world = Load("NOVICELEVEL", 1);
    World& w = *world;
    ASSERT_NE(w.robot, nullptr);
    const IPoint start = builtin::StartCell("NOVICELEVEL");
    EXPECT_EQ(CellOf(w, w.robot).x, start.x);
    // Twenty cells of free, level floor to the right of the start, and
    // nothing on them but air.
    for (int x = start.x; x <= start.x + 20; ++x) {
        EXPECT_TRUE(Free(w, x, start.y)) << x;
        EXPECT_TRUE(Free(w, x, start.y - 1)) << x;
        EXPECT_TRUE(w.IsBlocked(x, start.y + 1, true)) << x;
        EXPECT_EQ(w.GetGrid(x, start.y + 1), 1) << "plain floor at " << x;
    }
    for (int i = 0; i < w.objects.mCount; ++i) {
        Player* p = static_cast<Player*>(w.objects[i]);
        if (p == w.robot) continue;
        IPoint c = CellOf(w, p);
        bool onStretch = c.x >= start.x && c.x <= start.x + 20 && c.y >= start.y - 3 && c.y <= start.y + 1;
        EXPECT_FALSE(onStretch) << "kind " << p->kind << " at " << c.x << ", " << c.y;
    }
}

}  // namespace
