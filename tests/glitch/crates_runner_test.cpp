// The crates test's runner in-process, on a text-grid world of its own with a
// scenario list of the test's own: the held bits, the release, the deaths,
// Arena, the continued scenarios and a failing check's dump.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/app/my_app.h"
#include "game/entities/crate.h"
#include "game/entities/nubbo.h"
#include "game/entities/red_guy.h"
#include "game/entities/robot.h"
#include "game/glitchtests/crates_test.h"
#include "game/glitchtests/glitch_driver.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"
#include "tests/support/world_text.h"

namespace {

// The arena reaches 14 columns to each side, 10 rows up and 4 rows down from this cell. In the 40
// by 20 grid that is columns 6 to 34 and rows 2 to 16, so it fits with room to look outside it.
constexpr int kBaseX = 20;
constexpr int kBaseY = 12;

// Drives a CratesTest by calling Update directly; the world itself does not tick, so objects
// change only through the test's code. The update that starts a scenario runs its set-up, the next
// ones are its counted updates, and the one after those runs the check and starts the following
// scenario. This is why the tests below run 1 + n + 1 updates.
class CratesRunner : public ::testing::Test {
protected:
    void SetUp() override {
        // These globals outlive the test, so their values are kept here and put back in TearDown.
        savedLoaded = gApp.mLoaded;
        savedFailures = gGlitchFailures;
        gApp.mLoaded = true;
        gGlitchFailures = 0;
        gGlitchActions = 0;
        std::vector<std::string> rows(20, std::string(40, '.'));
        // The floor, one row below the base cell. The objects placed next stand on it.
        rows[kBaseY + 1] = std::string(40, '#');
        rows[kBaseY][kBaseX] = 'R';
        rows[kBaseY][kBaseX + 3] = 'E';  // inside the arena
        rows[kBaseY][2] = 'E';           // outside it
        // The nubbo stands inside the arena, at column 16, to show that clearing the arena spares
        // it.
        rows[kBaseY][kBaseX - 4] = 'N';
        rows[kBaseY][kBaseX + 1] = 'C';
        world = test_world::MakeWorld(rows, 2);
        test = std::make_unique<CratesTest>();
        // With the counter at 59 the first Update already starts the first scenario, which the
        // update counts in the tests rely on.
        test->ticks = 59;
        test->base = IPoint(kBaseX, kBaseY);
    }
    void TearDown() override {
        gApp.mLoaded = savedLoaded;
        gGlitchFailures = savedFailures;
        gGlitchActions = 0;
    }
    // Runs n updates of the test.
    void Run(int n) {
        for (int i = 0; i < n; ++i) test->Update();
    }
    // A last scenario that never ends, so that the list never runs out.
    void AddTail() {
        test->Add(
            "tail", [] {}, 100000, 0, [] {}, -1);
    }
    // Finds a red guy by grid column alone, whatever its row, and returns null if there is none.
    // The cast comes before the test of the kind, so it counts on the object list holding nothing
    // but Players.
    RedGuy* Guy(int column) {
        for (int i = 0; i < world->objects.mCount; ++i) {
            auto* p = static_cast<Player*>(world->objects[i]);
            if (p->kind == kKindRedGuy && World::WorldToGrid(p->position).x == column) return static_cast<RedGuy*>(p);
        }
        return nullptr;
    }

    bool savedLoaded = false;
    int savedFailures = 0;
    // The order of these members matters. scoped takes the address of fake, and members are
    // destroyed from the last to the first, so test and world go while the services still exist.
    test_world::RecordingServices fake;
    ScopedGameServices scoped{&fake};
    std::unique_ptr<World> world;
    std::unique_ptr<CratesTest> test;
};

TEST_F(CratesRunner, ShootingFiresEveryTenUpdatesAndDropsTheOtherBits) {
    std::vector<uint32_t> seen;
    int checkedAt = -1;
    // The arguments of Add are the name, the set-up, the number of updates, the held bits, the
    // check and the update at which the bits are released; -1 means no release.
    test->Add(
        "shoot", [&] { test->watch = [&] { seen.push_back(gGlitchActions); }; }, 25, 8 | 2 | 1,
        [&] { checkedAt = test->tick; }, -1);
    AddTail();
    ::testing::internal::CaptureStdout();
    // One update for the start and 25 counted ones. The check has not run yet, so checkedAt still
    // holds its -1.
    Run(1 + 25);
    EXPECT_EQ(checkedAt, -1);
    Run(1);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(seen.size(), 25u);
    // Bit 8 is given on updates 0, 10 and 20 and nothing on the others. Bits 2 and 1 were asked
    // for too, but do not appear while 8 is among the held bits.
    for (size_t n = 0; n < seen.size(); ++n) EXPECT_EQ(seen[n], n % 10 == 0 ? 8u : 0u) << "update " << n;
    EXPECT_EQ(checkedAt, 25);
    EXPECT_EQ(gGlitchActions, 0u);
    EXPECT_EQ(out, "GLITCHTEST   ..   shoot\nGLITCHTEST   ..   tail\n");
}

TEST_F(CratesRunner, ReleaseStopsTheHeldBits) {
    std::vector<uint32_t> seen;
    // The release at 30 falls inside the 35 updates: bit 2 is held on updates 0 to 29 and gone on
    // 30 to 34.
    test->Add(
        "walk", [&] { test->watch = [&] { seen.push_back(gGlitchActions); }; }, 35, 2, [] {}, 30);
    AddTail();
    ::testing::internal::CaptureStdout();
    Run(1 + 35);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(seen.size(), 35u);
    for (size_t n = 0; n < seen.size(); ++n) EXPECT_EQ(seen[n], n < 30 ? 2u : 0u) << "update " << n;
}

TEST_F(CratesRunner, DeathsCountUpdatesWithTheCountdownAt30) {
    int deaths = -1;
    // The count is copied inside the check because the tail starts in the same update, and its
    // arena sets deaths back to 0.
    test->Add(
        "die", [] {}, 6, 0, [&] { deaths = test->deaths; }, -1);
    AddTail();
    ::testing::internal::CaptureStdout();
    // The scenario has to start first, since its arena sets the countdown to 0.
    Run(1);
    // Of these six values three equal 30, which gives three deaths. Two updates in a row at 30
    // count as two; 29 and 31 do not count.
    for (int value : {30, 29, 30, 30, 0, 31}) {
        world->robot->respawnTicks = value;
        Run(1);
    }
    Run(1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(deaths, 3);
}

// Sets everything Arena should reset to a value different from the reset one, calls it once and
// looks at the objects, the grid, the robot, the test's own fields and the belt. A second call
// then checks the belt again.
TEST_F(CratesRunner, ArenaClearsTheRectangleAndResetsTheRobot) {
    Robot* robot = world->robot;
    RedGuy* inside = Guy(kBaseX + 3);
    RedGuy* outside = Guy(2);
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(outside, nullptr);
    ASSERT_EQ(world->crates.size(), 1u);
    Crate* crate = world->crates[0];
    // Flags of a belt in a cell of the arena: cleared; the painted bit stays.
    *world->GetGridPtr(kBaseX + 5, kBaseY - 2) = 59u | 0x7F0000u | 0x800000u;
    robot->respawnTicks = 5;
    robot->pushedCrate = crate;
    robot->invulnerableTicks = 0;
    robot->stunTicks = 7;
    robot->maxHealth = 3;
    robot->health = 1;
    robot->rocketTicks = 9;
    robot->upRocketTicks = 9;
    robot->apps[kAppTracks] = false;
    robot->speed = 2.0f;
    robot->facing = -1.0f;
    robot->lookDir = -1.0f;
    robot->vy = 4.0f;
    world->beltSpeed = 0.3f;
    world->beltTarget = 0.8f;
    test->deaths = 4;
    test->watch = [] {};
    // mark, mark2 and keys are the fields that outlast an arena; the ones set after them must go
    // back to zero.
    test->mark = 1.5f;
    test->mark2 = 2.5f;
    test->keys = 3;
    test->lastX = test->maxGap = 1.0f;
    test->steps = test->others = test->watched = 2;
    test->flag = test->flag2 = true;
    test->Arena();

    EXPECT_TRUE(crate->IsKilled());
    EXPECT_TRUE(inside->IsKilled());
    EXPECT_FALSE(outside->IsKilled());
    EXPECT_FALSE(world->nubbo->IsKilled());
    EXPECT_FALSE(robot->IsKilled());
    // The cleared box is 29 columns by 15 rows. Its outer columns are solid, and so are the two
    // floor rows at dy 1 and 2. There is no ceiling, and the two rows under the floor are empty.
    for (int dy = -10; dy <= 4; ++dy) {
        for (int dx = -14; dx <= 14; ++dx) {
            const int expected = (dx == -14 || dx == 14 || dy == 1 || dy == 2) ? 1 : 0;
            ASSERT_EQ(world->GetGrid(kBaseX + dx, kBaseY + dy), expected) << dx << "," << dy;
            // The mask covers bits 16 to 22. Bit 23, the painted one, is left out because it may
            // stay.
            ASSERT_EQ(*world->GetGridPtr(kBaseX + dx, kBaseY + dy) & 0x7F0000u, 0u) << dx << "," << dy;
        }
    }
    // The cell held code 59, the belt flags and bit 23. Only bit 23 is left.
    EXPECT_EQ(*world->GetGridPtr(kBaseX + 5, kBaseY - 2), 0x800000u);
    // Outside the arena nothing changes: the floor row stays solid.
    EXPECT_EQ(world->GetGrid(kBaseX - 15, kBaseY + 1), 1);
    EXPECT_EQ(world->GetGrid(kBaseX - 15, kBaseY), 0);

    EXPECT_EQ(robot->respawnTicks, 0);
    EXPECT_EQ(robot->pushedCrate, nullptr);
    EXPECT_EQ(robot->invulnerableTicks, 1000);
    EXPECT_EQ(robot->stunTicks, 0);
    // Health went in as 1 and comes back as maxHealth, which was set to 3.
    EXPECT_EQ(robot->health, 3);
    EXPECT_EQ(robot->rocketTicks, 0);
    EXPECT_EQ(robot->upRocketTicks, 0);
    EXPECT_TRUE(robot->apps[kAppTracks]);
    // The robot starts 12 columns left of the base, two cells in from the arena's left wall, and 3
    // units above the cell's centre.
    const KespPoint stand = world->GridToWorld(kBaseX - 12, kBaseY);
    EXPECT_EQ(robot->position.x, stand.x);
    EXPECT_EQ(robot->position.y, stand.y - 3.0f);
    EXPECT_EQ(robot->speed, 0.0f);
    EXPECT_EQ(robot->facing, 1.0f);
    EXPECT_EQ(robot->lookDir, 1.0f);
    EXPECT_EQ(robot->vy, 0.0f);

    EXPECT_EQ(test->deaths, 0);
    EXPECT_FALSE(test->watch);
    EXPECT_EQ(test->mark, 1.5f);
    EXPECT_EQ(test->mark2, 2.5f);
    EXPECT_EQ(test->keys, 3);
    EXPECT_EQ(test->lastX, 0.0f);
    EXPECT_EQ(test->maxGap, 0.0f);
    EXPECT_EQ(test->steps + test->others + test->watched, 0);
    EXPECT_FALSE(test->flag || test->flag2);

    // The level's belt speed is taken once; every later arena goes back to it.
    EXPECT_EQ(test->savedBelt, 0.3f);
    EXPECT_EQ(world->beltSpeed, 0.3f);
    EXPECT_EQ(world->beltTarget, 0.3f);
    // Both values are changed again to show that the second arena does not take 0.9 as the level's
    // speed.
    world->beltSpeed = 0.9f;
    world->beltTarget = 0.7f;
    test->Arena();
    EXPECT_EQ(test->savedBelt, 0.3f);
    EXPECT_EQ(world->beltSpeed, 0.3f);
    EXPECT_EQ(world->beltTarget, 0.3f);
}

TEST_F(CratesRunner, MadeObjectsGoWithTheNextArenaUnlessTheWorldDroppedThem) {
    ::testing::internal::CaptureStdout();
    test->Arena();
    Player* kept = test->Make(kKindRedGuy, 3, 0);
    Player* dropped = test->Make(kKindRedGuy, 5, 0);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(kept->position.x, world->GridToWorld(kBaseX + 3, kBaseY).x);
    ASSERT_EQ(test->made.size(), 2u);
    // The world lets one go: the test must not touch it again.
    world->objects.Remove(dropped);
    // The test's list still holds an entry for this object, whose memory is now gone. GoneOrDying
    // and the next Arena have to find that out from the world's list, not by reading the object.
    delete dropped;
    EXPECT_TRUE(test->GoneOrDying(test->made[1]));
    EXPECT_TRUE(test->Well(kept));
    test->Arena();
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(kept->IsKilled());
    EXPECT_TRUE(test->made.empty());
}

// The second scenario's name begins with "  ...", and it starts without an arena: the first one's
// crate and watcher are still there.
TEST_F(CratesRunner, AContinuedScenarioKeepsTheWorldAndTheWatcher) {
    int watched = 0;
    size_t cratesAtSecond = 0;
    test->Add(
        "first",
        [&] {
            test->CrateAt(2, 0);
            test->watch = [&] { ++watched; };
        },
        3, 0, [] {}, -1);
    test->Add(
        "  ...second", [&] { cratesAtSecond = test->Live().size(); }, 4, 0, [] {}, -1);
    AddTail();
    ::testing::internal::CaptureStdout();
    // First's start, its 3 updates, second's start, its 4 updates and the tail's start. The
    // watcher runs on the counted updates only, so it is called 3 + 4 = 7 times.
    Run(1 + 3 + 1 + 4 + 1);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(cratesAtSecond, 1u);
    EXPECT_EQ(watched, 7);
    EXPECT_EQ(out, "GLITCHTEST   ..   first\nGLITCHTEST   ..     ...second\nGLITCHTEST   ..   tail\n");
    // The tail's arena emptied the watcher.
    EXPECT_FALSE(test->watch);
}

TEST_F(CratesRunner, AFailingCheckIsFollowedByOneDumpAndTheNextScenario) {
    test->Add(
        "fails",
        [&] {
            test->CrateAt(1, 0);
            // The third argument shifts the crate sideways in world units. A cell is 40 units
            // wide, so 10 units are a quarter of a cell and the dump shows column -2 as -1.750.
            test->CrateAt(-2, -3, 10.0f);
        },
        1, 0,
        [] {
            Check(false, "broken %d", 5);
            Check(true, "fine");
        },
        -1);
    test->Add(
        "passes", [] {}, 1, 0, [] { Check(true, "fine"); }, -1);
    AddTail();
    ::testing::internal::CaptureStdout();
    Run(1 + 1);
    // Nothing has moved the crates: the world has not ticked.
    Run(1 + 1 + 1);
    // The dump comes once, after all checks of the scenario, even though the last of them passed.
    // Positions are in cells from the base: the robot's 3 units of lift appear as -0.08. "passes"
    // has no failure and so no dump.
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "GLITCHTEST   ..   fails\n"
              "GLITCHTEST   FAIL broken 5\n"
              "GLITCHTEST   ok   fine\n"
              "GLITCHTEST   ..      crate(1.000,0.000 push 0 fall 0 sunk 0 belt 0)"
              " crate(-1.750,-3.000 push 0 fall 0 sunk 0 belt 0) robot(-12.00,-0.08 kill 0)\n"
              "GLITCHTEST   ..   passes\n"
              "GLITCHTEST   ok   fine\n"
              "GLITCHTEST   ..   tail\n");
    EXPECT_EQ(gGlitchFailures, 1);
}

// Goes through the questions a scenario's check can ask, first with no crate and then with three.
// One property of a crate is changed at a time to see which answers depend on it.
TEST_F(CratesRunner, TheWordsOfTheChecks) {
    ::testing::internal::CaptureStdout();
    test->Arena();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(test->First(), nullptr);
    // With no live crate there is no offset to give, and -999 stands for that.
    EXPECT_EQ(test->XOff(0), -999.0f);
    EXPECT_FALSE(test->At(0, 0));
    Crate* a = test->CrateAt(0, 0);
    Crate* b = test->CrateAt(3, 0, 0.005f);
    Crate* c = test->CrateAt(5, 0, 0.02f);
    EXPECT_EQ(test->First(), a);
    EXPECT_TRUE(test->At(0, 0));
    EXPECT_TRUE(test->At(3, 0));  // within 0.01
    EXPECT_FALSE(test->At(5, 0));
    // Being off the cell's centre is not moving: b and c are shifted, yet the count is 0.
    EXPECT_EQ(test->Moving(), 0);
    EXPECT_NEAR(test->OffCell(c, 5), 0.02f, 1e-3f);
    // A crate counts as moving if it is falling, has sunk, is on a belt or is being pushed. Each
    // is tried alone, so the count is 1 each time. The falling or sunken crate is also no longer
    // at its cell.
    b->falling = true;
    EXPECT_FALSE(test->At(3, 0));
    EXPECT_EQ(test->Moving(), 1);
    b->falling = false;
    b->sinkDepth = 0.5f;
    EXPECT_FALSE(test->At(3, 0));
    EXPECT_EQ(test->Moving(), 1);
    b->sinkDepth = 0.0f;
    b->beltCode = 59;
    EXPECT_EQ(test->Moving(), 1);
    b->beltCode = 0;
    c->pushSpeed = -1.0f;
    EXPECT_EQ(test->Moving(), 1);
    // A killed crate drops out of At, First and Live at once, without the world having to tick.
    a->Kill();
    EXPECT_FALSE(test->At(0, 0));
    EXPECT_EQ(test->First(), b);
    EXPECT_EQ(test->Live().size(), 2u);
    // Put cell keeps bit 23 and clears the flags; put belt sets bit 16.
    *world->GetGridPtr(kBaseX + 1, kBaseY - 1) = 0xFF0000u;
    // Of 0xFF0000 only bit 23 (0x800000) survives, and with code 3 the cell reads 0x800003. The
    // belt then replaces the code with 60 (0x3C) and adds bit 16 (0x10000), giving 0x81003C.
    test->PutCell(1, -1, 3);
    EXPECT_EQ(*world->GetGridPtr(kBaseX + 1, kBaseY - 1), 0x800003u);
    test->PutBelt(1, -1, 60);
    EXPECT_EQ(*world->GetGridPtr(kBaseX + 1, kBaseY - 1), 0x81003Cu);
}

}  // namespace
