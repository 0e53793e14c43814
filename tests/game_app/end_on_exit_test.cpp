// An exit() that a library calls during a run: the level is saved only when
// it comes on the main thread with a level running; the process ends with
// the status exit() was given.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "game/app/my_app.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"

namespace {

// The running level's end reaches the recorder: said on standard error, or,
// where nothing of the game may be touched, ends the process with 99.
class EndWatch : public GameServices {
public:
    explicit EndWatch(bool allowed) : mAllowed(allowed) {}
    void RecorderLevelEnded(World*) override {
        if (!mAllowed) std::_Exit(99);
        std::fputs("level ended\n", stderr);
    }
    bool mAllowed;
};

// In the dying child: the handler as main installs it, then exit(status)
// from the main thread or from another one, with or without a level.
void ExitDuringRun(bool level, bool otherThread, bool allowed, int status) {
    EndWatch watch(allowed);
    SetGameServices(&watch);
    World* world = level ? new World() : nullptr;
    ASSERT_EQ(gWorld, world);
    InstallEndOnExit();
    if (otherThread) {
        std::thread([status] { std::exit(status); }).join();
    } else {
        std::exit(status);
    }
}

TEST(EndOnExitDeathTest, TheMainThreadSavesTheRunningLevel) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(ExitDuringRun(true, false, true, 7), ::testing::ExitedWithCode(7), "level ended");
}

TEST(EndOnExitDeathTest, AnotherThreadTouchesNothing) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(ExitDuringRun(true, true, false, 5), ::testing::ExitedWithCode(5), "");
}

TEST(EndOnExitDeathTest, WithoutALevelTheStatusIsKept) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(ExitDuringRun(false, false, false, 4), ::testing::ExitedWithCode(4), "");
    EXPECT_EXIT(ExitDuringRun(false, false, false, 0), ::testing::ExitedWithCode(0), "");
}

}  // namespace
