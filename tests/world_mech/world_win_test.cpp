/*
 * Checks World::Win, which settles the timer and then takes one of several paths. The native path
 * shows the win screen, enters the score, sets the level's progress flags and saves; the replay
 * viewer, the web menus and the sharing client each leave it at an earlier point. The recording
 * services log the calls as text, so most tests compare that log, including its order. Which path
 * runs depends on the fake's switches and on the global gPlazaro.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/entities/computron.h"
#include "game/levels/menu_stand_ins.h"
#include "tests/support/world_text.h"

using test_world::MakeWorld;
using test_world::RecordingServices;

namespace {

class WinTest : public ::testing::Test {
protected:
    // A null gPlazaro selects the path without the sharing client. The list number starts at 0, so
    // a value written by Win can be told apart.
    void SetUp() override {
        gPlazaro = nullptr;
        gHighScoreListNumber = 0;
        fake.SetCurrentLevel(4);
    }
    // One test points gPlazaro at a local object, so the pointer must not outlive that test.
    void TearDown() override { gPlazaro = nullptr; }

    RecordingServices fake;
    ScopedGameServices scoped{&fake};
};

// Takes the first object of kind out of objects and parks it.
void Park(World& w, int kind) {
    for (int i = 0; i < w.objects.mCount; ++i) {
        auto* p = static_cast<Player*>(w.objects[i]);
        if (p->kind != kind) continue;
        // Removing shifts the list being walked, so the function returns right after the first
        // match. With no match, nothing changes.
        w.objects.Remove(p);
        w.parked.Add(p);
        return;
    }
}

// std::to_string prints six decimals, so the logged text ends in 0.500000.
const std::string kFadeOut = "fade all except -1 " + std::to_string(0.5f);

TEST_F(WinTest, TheNativePathInOrder) {
    auto w = MakeWorld({"R.N"});
    w->ticksPlayed = 1500;
    w->deathTicks = 2000;
    w->bonusTicks = 1000;
    w->timerCatchUp = 4;
    // The time is ticks played plus death ticks less bonus ticks: 1500 + 2000 - 1000 = 2500. It
    // becomes both the score and the shown time, and the catch-up still pending is dropped.
    w->Win();
    const std::vector<std::string> expected = {
        "event win",
        "fade all except -1 " + std::to_string(0.5f),
        "publishing won",
        "highscore won",
        "add score 4 ANNA 2500",
        "last highscore 2 4",
        "submit 4 MY*NAME 2500",
        "win level 4",
        "win no dying 4",
        "win got everything 4",
        "win kill everything 4",
        "save game data",
    };
    EXPECT_EQ(fake.log, expected);
    EXPECT_TRUE(w->won);
    EXPECT_EQ(w->flash, 1.0f);
    EXPECT_EQ(w->shownTime, 2500);
    EXPECT_EQ(w->timerCatchUp, 0);
    EXPECT_EQ(gHighScoreListNumber, 4);
    ASSERT_EQ(fake.app.size(), 1u);
    EXPECT_NE(dynamic_cast<WinScreenStandIn*>(fake.app[0]), nullptr);
    EXPECT_FALSE(w->IsFeature(CPU::kHitTestable));
    EXPECT_FALSE(w->IsFeature(CPU::kHitsOutside));
}

// The progress flags by what is left in the level.
TEST_F(WinTest, ProgressFlagsByWhatRemains) {
    struct Case {
        const char* row;
        int parkKind;  // -1: nothing parked
        bool died;
        bool noDying;
        bool gotEverything;
        bool killEverything;
    };
    const Case cases[] = {
        {"RN", -1, false, true, true, true},
        {"RN", -1, true, false, true, true},
        {"RNP", -1, false, true, false, true},
        {"RNP", kKindPickup, false, true, true, true},  // a parked pickup is not looked at
        {"RNE", -1, false, true, true, false},
        {"RNE", kKindRedGuy, false, true, true, false},  // a parked enemy counts
        {"RNG", -1, false, true, true, true},            // a green guy is no counted enemy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + std::to_string(c.parkKind) + " " + std::to_string(c.died));
        fake.log.clear();
        auto w = MakeWorld({c.row});
        if (c.parkKind >= 0) Park(*w, c.parkKind);
        w->robotDied = c.died;
        w->Win();
        EXPECT_EQ(fake.Count("win level 4"), 1);
        // The bool compares as 0 or 1, so these lines check both that a flag is set once and that
        // it is left out.
        EXPECT_EQ(fake.Count("win no dying 4"), c.noDying);
        EXPECT_EQ(fake.Count("win got everything 4"), c.gotEverything);
        EXPECT_EQ(fake.Count("win kill everything 4"), c.killEverything);
        // The save comes after the flags, so that they are part of what is saved.
        EXPECT_EQ(fake.log.back(), "save game data");
    }
}

TEST_F(WinTest, TheReplayViewerOnlySettlesTheTimer) {
    auto w = MakeWorld({"RN"});
    fake.replayViewing = true;
    w->ticksPlayed = 300;
    w->timerCatchUp = 9;
    w->Win();
    EXPECT_EQ(fake.log, std::vector<std::string>{"event win"});
    EXPECT_TRUE(w->won);
    EXPECT_EQ(w->flash, 1.0f);
    EXPECT_EQ(w->shownTime, 300);
    EXPECT_EQ(w->timerCatchUp, 0);
    EXPECT_TRUE(fake.app.empty());
}

TEST_F(WinTest, ASecondWinDoesNothing) {
    auto w = MakeWorld({"RN"});
    w->Win();
    size_t calls = fake.log.size();
    // Moved off the 1.0 that a win sets, so a second run of Win would show here.
    w->flash = 0.2f;
    w->Win();
    EXPECT_EQ(fake.log.size(), calls);
    EXPECT_EQ(w->flash, 0.2f);
    EXPECT_EQ(fake.app.size(), 1u);
}

TEST_F(WinTest, TheWinNeverLowersTheShownTime) {
    auto w = MakeWorld({"RN"});
    w->shownTime = 5000;
    w->ticksPlayed = 100;
    w->bonusTicks = 1000;  // a boss bonus still pending
    // The settled time would be 100 - 1000 = -900, so the larger time already shown is kept.
    w->Win();
    EXPECT_EQ(w->shownTime, 5000);
}

TEST_F(WinTest, TheWebMenusTakeTheWonEvent) {
    auto w = MakeWorld({"RN"});
    fake.webMenuPlaying = true;
    uint16_t features = w->mFeatures;
    w->Win();
    const std::vector<std::string> expected = {"event win", kFadeOut, "publishing won", "highscore won", "web won"};
    EXPECT_EQ(fake.log, expected);
    EXPECT_TRUE(fake.app.empty());
    // The native path turns off hit testing for its win screen; here the web page takes over and
    // the world's features stay as they were.
    EXPECT_EQ(w->mFeatures, features);
}

// With the sharing client the native path stops after the win screen; a
// community level's resume save goes only while a level runs.
TEST_F(WinTest, TheSharingClientStopsTheNativePath) {
    struct Case {
        int levelId;
        bool running;
        bool saved;
    };
    for (const Case& c : {Case{7, true, true}, Case{0, true, true}, Case{-1, true, false}, Case{7, false, false}}) {
        SCOPED_TRACE(c.levelId * 10 + c.running);
        fake.log.clear();
        // The screens left by the case before are deleted and the list emptied, so the count of
        // one below belongs to this case alone.
        for (CPU* cpu : fake.app) delete cpu;
        fake.app.clear();
        Plazaro plazaro;
        plazaro.mCurrentLevelId = c.levelId;
        gPlazaro = &plazaro;
        fake.gameRunning = c.running;
        auto w = MakeWorld({"RN"});
        w->Win();
        // Cleared while plazaro still exists, since the object ends with this pass of the loop.
        gPlazaro = nullptr;
        std::vector<std::string> expected = {"event win", kFadeOut, "publishing won", "highscore won"};
        // Ids 7 and 0 count as community levels and -1 does not. Neither scores nor progress flags
        // follow on this path.
        if (c.saved) expected.push_back("game save");
        EXPECT_EQ(fake.log, expected);
        EXPECT_EQ(fake.app.size(), 1u);
    }
}

TEST_F(WinTest, TheScoreListNumberFollowsTheLevelOrder) {
    int32_t saved[11];
    // gLevelOrder is global and is put back at the end. The checks in the loop are EXPECTs, which
    // do not return; an ASSERT that failed there would skip the restore.
    std::copy(gLevelOrder, gLevelOrder + 11, saved);
    const int32_t order[11] = {5, 9, 4, 9, 1, 2, 3, 6, 7, 8, 0};
    std::copy(order, order + 11, gLevelOrder);
    struct Case {
        int level;
        int listNumber;
    };
    // The list number is the level's first index in the order: 9 stands at 1 and again at 3, so it
    // gives 1. Level 42 is not in the order, so the 6 set beforehand stays.
    for (const Case& c : {Case{9, 1}, Case{0, 10}, Case{42, 6}}) {
        SCOPED_TRACE(c.level);
        fake.SetCurrentLevel(c.level);
        gHighScoreListNumber = 6;
        auto w = MakeWorld({"RN"});
        w->Win();
        EXPECT_EQ(gHighScoreListNumber, c.listNumber);
    }
    std::copy(saved, saved + 11, gLevelOrder);
}

TEST_F(WinTest, AScoreThatDoesNotQualifyIsKeptAsMinusOne) {
    fake.addScorePlace = -1;
    auto w = MakeWorld({"RN"});
    w->Win();
    EXPECT_EQ(fake.Count("last highscore -1 4"), 1);
}

TEST_F(WinTest, TurnOffComputronsLeavesParkedOnesOn) {
    auto w = MakeWorld({"KKK"});
    std::vector<Computron*> all;
    for (int i = 0; i < w->objects.mCount; ++i) {
        // The cast holds because the row makes nothing but computrons.
        auto* c = static_cast<Computron*>(w->objects[i]);
        c->active = true;
        all.push_back(c);
    }
    w->objects.Remove(all[1]);
    w->parked.Add(all[1]);
    w->TurnOffComputrons();
    EXPECT_FALSE(all[0]->active);
    EXPECT_TRUE(all[1]->active);
    EXPECT_FALSE(all[2]->active);
}

}  // namespace
