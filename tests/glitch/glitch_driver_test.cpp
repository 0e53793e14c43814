// The glitch test driver in-process: the start-up's reading of the
// variables, PlaceRobotNear, Check, FindPlayer and the verdict.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "game/app/app_seams.h"
#include "game/app/my_app.h"
#include "game/entities/red_guy.h"
#include "game/entities/robot.h"
#include "game/glitchtests/glitch_driver.h"
#include "game/world/world.h"
#include "tests/support/scoped_env.h"
#include "tests/support/world_text.h"

namespace {

// Keeps the driver's globals as a test found them.
class GlitchGlobals : public ::testing::Test {
protected:
    // Both globals start from 0, so a test can compare them with plain numbers whatever ran before
    // it.
    void SetUp() override {
        savedOverride = gPhysicsVersionOverride;
        savedFailures = gGlitchFailures;
        gPhysicsVersionOverride = 0;
        gGlitchFailures = 0;
    }
    void TearDown() override {
        gPhysicsVersionOverride = savedOverride;
        gGlitchFailures = savedFailures;
    }
    int savedOverride = 0;
    int savedFailures = 0;
};

using GlitchStart = GlitchGlobals;

// Each case starts the driver with one pair of variables and looks at how many objects joined the
// update list and which physics version was forced. With no test named, the physics variable has
// no effect.
TEST_F(GlitchStart, ReadsThePhysicsOnlyForANamedTest) {
    struct Case {
        const char* name;
        const char* physics;
        int added;
        int override;
    };
    // A null stands for a variable that is not set. Text without a leading number forces nothing
    // (0). Otherwise the leading number is brought into the range 1 to 2: "7" gives 2, "-3" gives
    // 1 and "2x" gives 2.
    const Case cases[] = {
        {nullptr, "2", 0, 0},   {"", "2", 0, 0},         {"crates", "2", 1, 2}, {"crates", nullptr, 1, 0},
        {"crates", "", 1, 0},   {"crates", "abc", 1, 0}, {"crates", "1", 1, 1}, {"crates", "7", 1, 2},
        {"crates", "-3", 1, 1}, {"crates", "2x", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "(unset)") + " / " + (c.physics ? c.physics : "(unset)"));
        ScopedEnv env;
        env.Set("ZTP_GLITCHTEST", c.name);
        env.Set("ZTP_PHYSICS", c.physics);
        // Cleared for each case, since the case before may have left its own version here.
        gPhysicsVersionOverride = 0;
        const int before = gApp.mUpdateList.mCount;
        StartGlitchTest();
        EXPECT_EQ(gApp.mUpdateList.mCount - before, c.added);
        EXPECT_EQ(gPhysicsVersionOverride, c.override);
        // gApp is shared by all tests in the process, so whatever was added is taken off the end
        // of the list and deleted before the next case counts.
        while (gApp.mUpdateList.mCount > before) {
            Object* added = gApp.mUpdateList[gApp.mUpdateList.mCount - 1];
            gApp.mUpdateList.Remove(added);
            delete added;
        }
    }
}

// The names differ from real ones by a capital, a missing letter, a trailing space and an added
// digit, so neither a prefix nor a match that ignores case will do.
TEST_F(GlitchStart, NamesAreExactAndUnknownOnesEndWithCode2) {
    // Output goes to standard error in the child so that the matcher sees it.
    for (const char* name : {"Map", "crate", "crates ", "teleoff2"}) {
        SCOPED_TRACE(name);
        // The statement runs in a child process, so neither the changed variable nor the
        // redirected output reaches the following tests. The list of known names in the message
        // has to end with "scripts".
        EXPECT_EXIT(
            {
                dup2(2, 1);
                setenv("ZTP_GLITCHTEST", name, 1);
                StartGlitchTest();
            },
            ::testing::ExitedWithCode(2), "GLITCHTEST unknown test \".*\" \\(known: bossdoor, bosses2,.* scripts\\)");
    }
}

// Every name of the table, scriptbench too, starts its test on the update
// list and nothing else.
TEST_F(GlitchStart, EveryTableNameStartsItsTest) {
    ScopedEnv env;
    for (const char* name :
         {"bossdoor", "bosses2", "energy", "checkpoints", "virus", "dripcrash", "slamwall", "velcrospikes", "leftedge",
          "map", "keys", "goosense", "redbelts", "crates", "cancels", "teleoff", "scripts", "scriptbench"}) {
        SCOPED_TRACE(name);
        env.Set("ZTP_GLITCHTEST", name);
        env.Set("ZTP_PHYSICS", "2");
        const int before = gApp.mUpdateList.mCount;
        StartGlitchTest();
        // Stops the test here on a failure, because the next line takes the last object of the
        // list to be the one just added.
        ASSERT_EQ(gApp.mUpdateList.mCount - before, 1);
        Object* added = gApp.mUpdateList[gApp.mUpdateList.mCount - 1];
        // Whatever the name, the object put on the update list has to be a CPU.
        EXPECT_NE(dynamic_cast<CPU*>(added), nullptr);
        gApp.mUpdateList.Remove(added);
        delete added;
    }
}

// A grid of solid cells with the standing cells of a case carved out: a free
// cell, a free cell above it and the solid one below.
class GlitchPlaceRobot : public GlitchGlobals {
protected:
    // The target's cell. The cases carve up to 7 columns and 4 rows away from it, and one row more
    // above, which stays inside the 24 by 20 grid and clear of the robot's corner.
    static constexpr int kCx = 10;
    static constexpr int kCy = 8;

    // Builds a fresh world for each case. An offset (dx, dy) opens that cell and the one above it;
    // the cell below stays solid unless another offset opens it.
    void Build(const std::vector<std::pair<int, int>>& standing) {
        std::vector<std::string> rows(20, std::string(24, '#'));
        rows[1][1] = '.';
        // The robot's own cell, at column 1, is 9 columns from the target. That is farther than
        // PlaceRobotNear looks, so it is not taken for a place to stand.
        rows[2][1] = 'R';
        for (auto [dx, dy] : standing) {
            rows[kCy + dy][kCx + dx] = '.';
            rows[kCy + dy - 1][kCx + dx] = '.';
        }
        world = test_world::MakeWorld(rows, 2);
        // The target is not put into the world's object list; only its position is set.
        target.position = world->GridToWorld(kCx, kCy);
    }

    test_world::RecordingServices fake;
    ScopedGameServices scoped{&fake};
    std::unique_ptr<World> world;
    Player target;
};

TEST_F(GlitchPlaceRobot, TakesTheFirstStandingCellInItsOrder) {
    struct Case {
        std::vector<std::pair<int, int>> standing;
        bool moves;
        int dx;
        int dy;
    };
    // The places accepted are 2 to 6 columns to either side and at most 3 rows up or down.
    // Distance in columns decides first, then left before right, then the higher row. In the
    // second case (-2, 3) therefore wins over (2, -3), though it lies lower.
    const Case cases[] = {
        {{{2, 0}}, true, 2, 0},
        {{{2, -3}, {-2, 3}}, true, -2, 3},    // left before right
        {{{-3, 0}, {2, 1}}, true, 2, 1},      // nearer columns first
        {{{-2, 2}, {-2, -3}}, true, -2, -3},  // top down
        {{{6, 3}}, true, 6, 3},
        {{{-6, -3}}, true, -6, -3},
        {{{1, 0}, {-1, 0}, {0, 2}}, false, 0, 0},  // the object's own and next columns never
        {{{7, 0}, {-7, 0}}, false, 0, 0},
        {{{2, 4}, {2, -4}}, false, 0, 0},
        {{}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "expected " << c.dx << "," << c.dy);
        Build(c.standing);
        Robot* robot = world->robot;
        ASSERT_NE(robot, nullptr);
        const KespPoint before = robot->position;
        // A falling speed that tells the two outcomes apart: a move sets it to 0, while finding no
        // place leaves it at 4 along with the position.
        robot->vy = 4.0f;
        PlaceRobotNear(&target);
        if (!c.moves) {
            EXPECT_EQ(robot->position.x, before.x);
            EXPECT_EQ(robot->position.y, before.y);
            EXPECT_EQ(robot->vy, 4.0f);
            continue;
        }
        const KespPoint centre = world->GridToWorld(kCx + c.dx, kCy + c.dy);
        EXPECT_EQ(robot->position.x, centre.x);
        // The robot is put 3 units above the cell's centre, the same lift that the crates test's
        // arena gives it.
        EXPECT_EQ(robot->position.y, centre.y - 3.0f);
        EXPECT_EQ(robot->vy, 0.0f);
    }
}

using GlitchCheck = GlitchGlobals;

TEST_F(GlitchCheck, PrintsItsLineAndCountsFailures) {
    ::testing::internal::CaptureStdout();
    Check(true, "fine %d", 1);
    Check(false, "broken %s", "here");
    // An empty text still gives a full line, with the space after FAIL, and still counts as a
    // failure.
    Check(false, "%s", "");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "GLITCHTEST   ok   fine 1\nGLITCHTEST   FAIL broken here\nGLITCHTEST   FAIL \n");
    EXPECT_EQ(gGlitchFailures, 2);
}

// The limit applies to the formatted text alone: the prefix and the line end are still printed in
// full. The cut is not a failure.
TEST_F(GlitchCheck, CutsALongTextTo1023Characters) {
    const std::string text(1100, 'x');
    ::testing::internal::CaptureStdout();
    Check(true, "%s", text.c_str());
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "GLITCHTEST   ok   " + std::string(1023, 'x') + "\n");
    EXPECT_EQ(gGlitchFailures, 0);
}

// The exit code carries the result: 0 for passed, 1 for failed, 2 for a run that could not be made
// as set up. Each statement ends a child process, so the failures counted there do not add to this
// process's count.
TEST_F(GlitchCheck, TheVerdictEndsTheProcess) {
    EXPECT_EXIT(
        {
            dup2(2, 1);
            GlitchVerdict("crates");
        },
        ::testing::ExitedWithCode(0), "^GLITCHTEST crates PASSED\n$");
    // The failed Check before it is what turns this verdict into FAILED.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Check(false, "one");
            GlitchVerdict("map");
        },
        ::testing::ExitedWithCode(1), "GLITCHTEST   FAIL one\nGLITCHTEST map FAILED\n$");
    EXPECT_EXIT(
        {
            dup2(2, 1);
            GlitchNeedsPhysics2("keys");
        },
        ::testing::ExitedWithCode(2), "^GLITCHTEST keys needs ZTP_PHYSICS=2\n$");
    // A lost level prints its own failure line and then the usual verdict, so it ends with code 1
    // and not 2.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            GlitchLevelLost("crates");
        },
        ::testing::ExitedWithCode(1), "^GLITCHTEST   FAIL the level loaded\nGLITCHTEST crates FAILED\n$");
}

// Makes no world itself: one test builds its own, the other needs there to be none.
class GlitchFindPlayer : public GlitchGlobals {
protected:
    test_world::RecordingServices fake;
    ScopedGameServices scoped{&fake};
};

TEST_F(GlitchFindPlayer, ObjectsBeforeParkedAndKilledOnesCount) {
    std::unique_ptr<World> world = test_world::MakeWorld({"R.E.E", "#####"}, 2);
    // Collected in list order, so guys[0] is the one FindPlayer should meet first.
    std::vector<Player*> guys;
    for (int i = 0; i < world->objects.mCount; ++i) {
        auto* p = static_cast<Player*>(world->objects[i]);
        if (p->kind == kKindRedGuy) guys.push_back(p);
    }
    ASSERT_EQ(guys.size(), 2u);
    EXPECT_EQ(FindPlayer(kKindRedGuy), guys[0]);
    EXPECT_EQ(FindPlayer(kKindRobot), world->robot);
    EXPECT_EQ(FindPlayer(kKindBoss), nullptr);
    // A parked one is found only after the object list.
    auto* parked = new RedGuy();
    world->parked.Add(parked);
    EXPECT_EQ(FindPlayer(kKindRedGuy), guys[0]);
    // Killing does not hide an object from the search. It is found until it leaves the list.
    guys[0]->Kill();
    EXPECT_EQ(FindPlayer(kKindRedGuy), guys[0]);
    world->objects.Remove(guys[0]);
    world->objects.Remove(guys[1]);
    EXPECT_EQ(FindPlayer(kKindRedGuy), parked);
    // Taken off the world's list above, so the test deletes these two itself.
    delete guys[0];
    delete guys[1];
    // A RedGuy object given the boss's kind: the search goes by the kind field and not by the C++
    // type.
    auto* boss = new RedGuy();
    boss->kind = kKindBoss;
    world->parked.Add(boss);
    EXPECT_EQ(FindPlayer(kKindBoss), boss);
}

TEST_F(GlitchFindPlayer, NoWorldNoPlayer) {
    // The global is put back afterwards, as other tests in the process use it.
    World* saved = gWorld;
    gWorld = nullptr;
    EXPECT_EQ(FindPlayer(kKindRobot), nullptr);
    gWorld = saved;
}

}  // namespace

namespace {

// A step machine of the test's own on the shared skeleton.
class CountingTest : public GlitchTest {
public:
    // The name given here, "counting", is the one that appears in the verdict lines expected
    // below.
    CountingTest(bool physics2, bool invulnerable) : GlitchTest("counting", "SHORTBOSSY", physics2, invulnerable) {}
    // Notes which step ran. Step 0 asks for a wait of 3 updates, and each step moves mStep on
    // itself.
    void RunStep() override {
        steps.push_back(mStep);
        if (mStep == 0) mWait = 3;
        ++mStep;
    }
    std::vector<int> steps;
};

// Adds the app's loaded flag to the globals kept by the base fixture. SetUp and TearDown override
// the base's, so they have to call them by name or the physics version and the failure count would
// not be kept.
class GlitchSkeleton : public GlitchGlobals {
protected:
    void SetUp() override {
        GlitchGlobals::SetUp();
        savedLoaded = gApp.mLoaded;
        gApp.mLoaded = true;
    }
    void TearDown() override {
        gApp.mLoaded = savedLoaded;
        GlitchGlobals::TearDown();
    }
    bool savedLoaded = false;
    test_world::RecordingServices fake;
    ScopedGameServices scoped{&fake};
};

TEST_F(GlitchSkeleton, StepsRunOncePerUpdateAfterTheirWait) {
    std::unique_ptr<World> world = test_world::MakeWorld({"R...", "####"}, 2);
    CountingTest test(true, true);
    test.mUpdates = 59;  // past the idle and load updates
    world->robot->invulnerableTicks = 0;
    test.Update();
    EXPECT_EQ(test.steps, std::vector<int>({0}));
    EXPECT_EQ(world->robot->invulnerableTicks, 1000);
    // The wait of 3 takes up these three updates. The two after them run steps 1 and 2, one each.
    for (int i = 0; i < 3; ++i) test.Update();
    EXPECT_EQ(test.steps, std::vector<int>({0}));
    test.Update();
    test.Update();
    EXPECT_EQ(test.steps, std::vector<int>({0, 1, 2}));
    // 59 at the start, 1 update for step 0, 3 for the wait and 2 for the last steps make 65.
    // Waiting updates count too.
    EXPECT_EQ(test.mUpdates, 65);
}

TEST_F(GlitchSkeleton, NothingBeforeTheAppIsLoadedOrUpdate59) {
    std::unique_ptr<World> world = test_world::MakeWorld({"R...", "####"}, 2);
    CountingTest test(false, false);
    gApp.mLoaded = false;
    test.mUpdates = 59;
    test.Update();
    // While the app is not loaded, an update does not even move the counter.
    EXPECT_EQ(test.mUpdates, 59);
    gApp.mLoaded = true;
    test.mUpdates = 50;
    // Nine updates take the counter from 50 to 59 without a step; the tenth runs the first one.
    for (int i = 0; i < 9; ++i) test.Update();
    EXPECT_TRUE(test.steps.empty());
    world->robot->invulnerableTicks = 0;
    test.Update();
    EXPECT_EQ(test.steps.size(), 1u);
    // Built with invulnerable false, the test leaves the robot's ticks at 0, where the test before
    // saw 1000.
    EXPECT_EQ(world->robot->invulnerableTicks, 0);
}

// One update short of the limit the child is still running and prints its marker; the next update
// ends it. The marker in the expected output shows that it gave up neither sooner nor later.
TEST_F(GlitchSkeleton, WithoutAWorldItGivesUpAfter500Updates) {
    World* saved = gWorld;
    gWorld = nullptr;
    EXPECT_EXIT(
        {
            dup2(2, 1);
            CountingTest test(false, false);
            test.mUpdates = 59;
            for (int i = 0; i < kGlitchNoWorldLimit - 1; ++i) test.Update();
            std::fprintf(stdout, "still waiting\n");
            std::fflush(stdout);
            test.Update();
        },
        ::testing::ExitedWithCode(1),
        "^still waiting\nGLITCHTEST   FAIL the level loaded\nGLITCHTEST counting FAILED\n$");
    // The child has ended, but this process's own gWorld was set to null too and has to be put
    // back.
    gWorld = saved;
}

// The world is made with physics 1 while the test asks for 2. The first update that would run a
// step ends the process with code 2 instead.
TEST_F(GlitchSkeleton, APhysics2TestOnPhysics1EndsWithItsNeedsLine) {
    std::unique_ptr<World> world = test_world::MakeWorld({"R...", "####"}, 1);
    EXPECT_EXIT(
        {
            dup2(2, 1);
            CountingTest test(true, false);
            test.mUpdates = 59;
            test.Update();
        },
        ::testing::ExitedWithCode(2), "^GLITCHTEST counting needs ZTP_PHYSICS=2\n$");
}

}  // namespace
