// The win screen against a fake service table: its timeline in float32,
// the pop that takes the level down, the keys and touches that leave, and
// the highscore line.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/host.h"
#include "game/app/app_services.h"
#include "game/app/level_flow.h"
#include "game/app/win_game.h"
#include "game/levels/game.h"
#include "game/ui/gc_popup.h"
#include "tests/game_win/win_services.h"
#include "tests/support/world_text.h"

namespace {

using win_test::BoundKey;
using win_test::WinServices;

// The timeline the screen's float32 steps give, computed here on its own:
// the first update that draws (fade above 0), the update in which the fade
// reaches 1 (the pop), and the first update after it with the banner back
// at scale 1.
struct Timeline {
    // Updates count from 1, so 0 in any of these fields means that the moment has not been found.
    int firstDrawn = 0;
    int pop = 0;
    int settled = 0;
};

Timeline DeriveTimeline() {
    Timeline t;
    // Volatile makes each step store and reload a real float32, so extra precision in a register
    // cannot shift the update at which a limit is crossed.
    volatile float fade = -2.0f;
    volatile float scale = 1.0f;
    // The search ends once the banner has settled; the limit of 200 ends it if that never happens.
    for (int update = 1; update <= 200 && t.settled == 0; ++update) {
        // The scale shrinks before the fade is stepped, so the 1.25 set by the pop survives its
        // own update and the first shrink comes one update later.
        float s = scale - 0.05f;
        scale = s < 1.0f ? 1.0f : s;
        const float before = fade;
        float f = fade + 0.1f;
        fade = f > 1.0f ? 1.0f : f;
        if (t.firstDrawn == 0 && fade > 0.0f) t.firstDrawn = update;
        // Comparing with the fade before the step makes this true once, at the crossing; later
        // updates start from 1 and stay there.
        if (before < 1.0f && fade == 1.0f) {
            t.pop = update;
            scale = 1.25f;
        } else if (t.pop != 0 && scale == 1.0f) {
            // Being in the else branch, this cannot take the pop's own update for the settled one.
            t.settled = update;
        }
    }
    return t;
}

// No drawing state: the screen's drawing reaches only the service table.
struct NoGraphicsLink : CPUAppLink {};

class WinGameTest : public ::testing::Test {
protected:
    void TearDown() override {
        gPlazaro = nullptr;
        gWin = nullptr;
        HoldPopupsUntil(0);
    }
    // Runs updates until the screen has had `count` of them.
    void RunTo(WinGame& screen, int count) {
        while (screen.mUpdates < count) screen.Update();
    }
    // Matches the whole logged text, arguments included, so a call with another volume or value is
    // not counted.
    int Count(const std::string& call) const {
        return static_cast<int>(std::count(services.calls.begin(), services.calls.end(), call));
    }

    NoGraphicsLink link;
    ScopedCPULinks links{&link, nullptr};
    WinServices services;
    ScopedGameServices scope{&services};
};

// These numbers depend on float32 rounding. Exactly, -2 + 20 x 0.1 is 0 and not above it, but the
// rounded sum ends slightly positive, so update 20 already draws. Likewise 1.25 - 5 x 0.05 ends
// just above 1 at update 35, and the clamp at update 36 brings it to 1.
TEST_F(WinGameTest, DerivedTimelineIsTheOneTheScreenStates) {
    const Timeline t = DeriveTimeline();
    // Updates 1 to 19 draw nothing, 30 pops, 31 to 36 shrink the banner.
    EXPECT_EQ(t.firstDrawn, 20);
    EXPECT_EQ(t.pop, 30);
    EXPECT_EQ(t.settled, 36);
}

TEST_F(WinGameTest, StartsHiddenAndFollowsTheTimeline) {
    WinGame screen;
    EXPECT_EQ(screen.mFade, -2.0f);
    EXPECT_EQ(screen.mScale, 1.0f);
    EXPECT_EQ(screen.mUpdates, 0);
    const Timeline t = DeriveTimeline();
    for (int update = 1; update <= 40; ++update) {
        screen.Update();
        // Compares two conditions for equality, so the test fails both when the screen shows too
        // early and when it shows too late.
        EXPECT_EQ(screen.mFade > 0.0f, update >= t.firstDrawn) << update;
        EXPECT_EQ(screen.mFade == 1.0f, update >= t.pop) << update;
        if (update == t.pop) {
            EXPECT_EQ(screen.mScale, 1.25f);
        }
        // Strict bounds on both sides: the shrink must have begun in the update after the pop and
        // must not have finished before the settled one.
        if (update > t.pop && update < t.settled) {
            EXPECT_GT(screen.mScale, 1.0f) << update;
            EXPECT_LT(screen.mScale, 1.25f) << update;
        }
        if (update < t.pop || update >= t.settled) {
            EXPECT_EQ(screen.mScale, 1.0f) << update;
        }
    }
}

// Sixty updates go well past the first drawn one at 20, so the banner is checked while the heading
// is already on show and not just while the screen is hidden.
TEST_F(WinGameTest, AnAchievementBannerWaitsWhileTheHeadingIsRead) {
    gShowingPopup = nullptr;
    // Made by the level's win in the same update as the screen.
    WinGame screen;
    GCPopup banner(String("ACHIEVEMENT"), String("SIX LEVELS WON"));
    for (int update = 1; update <= 60; ++update) {
        screen.Update();
        banner.Update();
    }
    // Still above the page: it covers nothing while the heading is fresh.
    EXPECT_EQ(banner.mY, -45.0f);
    EXPECT_FALSE(banner.mArrived);
    // The banner joined the program's app: it leaves before it goes.
    if (gAppPtr) gAppPtr->RemoveCPU(&banner);
    gShowingPopup = nullptr;
}

// The application's update count, set by the test.
struct UpdateCountHost : HostServices {
    // The hold on popups is measured against this count, so the test can move time forward one
    // update at a time.
    int AppUpdateCount() override { return updates; }
    int updates = 0;
};

// The three seconds count from the screen's first drawn update, not from the
// win that made it.
TEST_F(WinGameTest, AnAchievementBannerStartsThreeSecondsAfterTheScreenFirstShows) {
    UpdateCountHost host;
    ScopedHost hostScope(&host);
    gShowingPopup = nullptr;
    WinGame screen;
    GCPopup banner(String("ACHIEVEMENT"), String("SIX LEVELS WON"));
    int startedAt = 0;
    for (int update = 1; update <= 400 && startedAt == 0; ++update) {
        // Set before both updates, so the screen and the banner see the same count within one
        // step.
        host.updates = update;
        screen.Update();
        banner.Update();
        // The banner rests at -45 while it waits, so the first larger value marks the start of its
        // slide. If it never moves, startedAt stays 0 and the check below fails.
        if (banner.mY > -45.0f) startedAt = update;
    }
    EXPECT_EQ(startedAt, DeriveTimeline().firstDrawn + kPopupHeadingUpdates);
    if (gAppPtr) gAppPtr->RemoveCPU(&banner);
    gShowingPopup = nullptr;
}

TEST_F(WinGameTest, PopPlaysTheJingleAndRemovesTheLevelLeavingTheMusicAlone) {
    const Timeline t = DeriveTimeline();
    auto world = test_world::MakeWorld({"#####", "#R.N#", "#####"});
    ASSERT_EQ(gWorld, world.get());
    ASSERT_TRUE(world->musicOn);
    Game* game = new Game();
    ASSERT_EQ(gGame, game);

    WinGame screen;
    // Stops one update short of the pop, at 29, to show that sound, music and level are untouched
    // until then.
    RunTo(screen, t.pop - 1);
    EXPECT_TRUE(services.calls.empty());
    EXPECT_FALSE(game->IsKilled());
    EXPECT_TRUE(world->musicOn);

    screen.Update();
    const std::vector<std::string> expected = {"PlaySound sounds://win 1.000000 1.000000", "FadeInMusic 0 1.000000"};
    EXPECT_EQ(services.calls, expected);
    // The pop only marks the level as killed; the object still exists, which is why the test
    // deletes it further down.
    EXPECT_TRUE(game->IsKilled());
    // With this flag cleared the World gives up the music, so its destruction later must not log
    // another fade.
    EXPECT_FALSE(world->musicOn);

    // Nothing more at the later updates.
    RunTo(screen, 99);
    EXPECT_EQ(services.calls, expected);

    delete game;
    EXPECT_EQ(gGame, nullptr);
    // The World no longer owns the music: going, it fades nothing out.
    world.reset();
    EXPECT_EQ(services.calls, expected);
}

TEST_F(WinGameTest, PopWithoutALevelStillPlaysTheJingle) {
    // The level and world are globals, so this makes sure that no earlier test left one behind and
    // the pop really runs without them.
    ASSERT_EQ(gGame, nullptr);
    ASSERT_EQ(gWorld, nullptr);
    WinGame screen;
    RunTo(screen, DeriveTimeline().pop);
    EXPECT_EQ(Count("PlaySound sounds://win 1.000000 1.000000"), 1);
    EXPECT_EQ(Count("FadeInMusic 0 1.000000"), 1);
}

TEST_F(WinGameTest, ContinueKeyLeavesFromTheHundredthUpdate) {
    // With the web menus on, leaving shows up as a WebMenuLeftLevel call; with them off and no
    // replay being watched it would log nothing.
    services.webMenuOn = true;
    WinGame screen;
    RunTo(screen, 98);
    // The key stays pressed over both updates: it is ignored at 99 and acts at 100, so an early
    // press that is still reported then does leave.
    services.pressed = {44};
    screen.Update();  // update 99
    EXPECT_EQ(Count("WebMenuLeftLevel"), 0);
    EXPECT_TRUE(screen.mFeatures & CPU::kHitTestable);
    screen.Update();  // update 100
    EXPECT_EQ(screen.mUpdates, 100);
    EXPECT_EQ(Count("WebMenuLeftLevel"), 1);
    // Leaving takes the screen out of hit testing, which keeps further touches from reaching it.
    EXPECT_FALSE(screen.mFeatures & CPU::kHitTestable);
}

TEST_F(WinGameTest, EveryContinueKeyAndNoOtherLeaves) {
    struct Case {
        int key;
        bool leaves;
    };
    const Case cases[] = {
        {BoundKey(AppLink::kLeft), true},
        {BoundKey(AppLink::kRight), true},
        {BoundKey(AppLink::kJump), true},
        {BoundKey(AppLink::kShoot), true},
        {BoundKey(AppLink::kRocket), true},
        {BoundKey(AppLink::kMenu), true},
        {BoundKey(AppLink::kRocketUp), true},
        {44, true},
        {41, true},
        {43, true},
        {40, true},
        {BoundKey(AppLink::kMap), false},
        {BoundKey(AppLink::kZoomIn), false},
        {BoundKey(AppLink::kZoomOut), false},
        {4, false},
        {88, false},
    };
    services.webMenuOn = true;
    for (const Case& c : cases) {
        // Calls and keys are shared by all the cases. Clearing them gives each count a fresh start
        // and keeps the previous key from acting during the next run-up.
        services.calls.clear();
        services.pressed.clear();
        WinGame screen;
        // The key is set only after update 99, so the single update that follows is the first one
        // in which it can count.
        RunTo(screen, 99);
        services.pressed = {c.key};
        screen.Update();
        EXPECT_EQ(Count("WebMenuLeftLevel"), c.leaves ? 1 : 0) << c.key;
    }
}

TEST_F(WinGameTest, WithTouchControlsOnlyATouchLeaves) {
    services.webMenuOn = true;
    services.touchControls = true;
    // All these keys leave when touch controls are off; here they stay pressed through 150
    // updates, 51 of them from the hundredth on, without effect.
    services.pressed = {44, 41, 43, 40, BoundKey(AppLink::kJump)};
    WinGame screen;
    RunTo(screen, 150);
    EXPECT_EQ(Count("WebMenuLeftLevel"), 0);
    screen.TouchStart(200, 100);
    EXPECT_EQ(Count("WebMenuLeftLevel"), 1);
}

TEST_F(WinGameTest, TouchBeforeTheHundredthUpdateDoesNothing) {
    services.webMenuOn = true;
    WinGame screen;
    RunTo(screen, 99);
    const uint16_t features = screen.mFeatures;
    screen.TouchStart(10, 10);
    // Both calls come from the pop at update 30, so a third would mean that the early touch had
    // done something.
    EXPECT_EQ(services.calls.size(), 2u);  // the pop's jingle and music only
    // An ignored touch must also leave the hit flags alone, or the valid touch after update 100
    // could no longer reach the screen.
    EXPECT_EQ(screen.mFeatures, features);
    screen.Update();
    screen.TouchStart(10, 10);
    EXPECT_EQ(Count("WebMenuLeftLevel"), 1);
}

TEST_F(WinGameTest, LeavingGoesToTheViewerOrTheWebMenus) {
    struct Case {
        bool viewing;
        bool webMenuOn;
        int viewerLeaves;
        int webLeaves;
    };
    // The second row settles the priority: when a replay is being watched and the web menus are
    // on, only the viewer is told. The last row has neither, and leaving then makes no call.
    const Case cases[] = {{true, false, 1, 0}, {true, true, 1, 0}, {false, true, 0, 1}, {false, false, 0, 0}};
    for (const Case& c : cases) {
        services.calls.clear();
        services.viewing = c.viewing;
        services.webMenuOn = c.webMenuOn;
        WinGame screen;
        RunTo(screen, 100);
        screen.TouchStart(0, 0);
        EXPECT_EQ(Count("ReplayViewerLeave"), c.viewerLeaves) << c.viewing << c.webMenuOn;
        EXPECT_EQ(Count("WebMenuLeftLevel"), c.webLeaves) << c.viewing << c.webMenuOn;
        // Only the hit flags go. The screen is still drawn, updated and alive, so it stays visible
        // until something else removes it.
        EXPECT_FALSE(screen.mFeatures & (CPU::kHitTestable | CPU::kHitsOutside));
        EXPECT_TRUE(screen.mFeatures & CPU::kDrawn);
        EXPECT_TRUE(screen.mFeatures & CPU::kUpdated);
        EXPECT_FALSE(screen.IsKilled());
    }
}

TEST_F(WinGameTest, SecondTouchDoesNotReachIt) {
    services.webMenuOn = true;
    CPU page;
    page.x = 0.0f;
    page.y = 0.0f;
    page.w = 569.0f;
    page.h = 320.0f;
    WinGame* screen = new WinGame();
    screen->x = 0.0f;
    screen->y = 0.0f;
    screen->w = 569.0f;
    screen->h = 320.0f;
    page.AddCPU(screen);
    screen->mObjectFlags &= static_cast<uint8_t>(~Object::kNotInitialized);
    RunTo(*screen, 100);
    ASSERT_EQ(page.HitTest(300.0f, 200.0f), screen);
    screen->TouchStart(300, 200);
    // The same point now finds the page behind, because the screen no longer takes part in hit
    // testing.
    EXPECT_EQ(page.HitTest(300.0f, 200.0f), &page);
    EXPECT_EQ(Count("WebMenuLeftLevel"), 1);
}

TEST_F(WinGameTest, KeyAfterLeavingCallsTheLeaveAgain) {
    WinGame screen;
    RunTo(screen, 100);
    // Neither the viewer nor the web menus are on yet, so this touch drops the hit flags without
    // logging a call; the one counted below comes from the key alone.
    screen.TouchStart(1, 1);
    services.webMenuOn = true;
    services.pressed = {40};
    // Keys are read in Update, which still runs after leaving, so losing the hit flags does not
    // block them.
    screen.Update();
    EXPECT_EQ(Count("WebMenuLeftLevel"), 1);
}

TEST_F(WinGameTest, SetsAndClearsItsGlobal) {
    auto first = std::make_unique<WinGame>();
    EXPECT_EQ(gWin, first.get());
    first.reset();
    EXPECT_EQ(gWin, nullptr);
    auto older = std::make_unique<WinGame>();
    auto newer = std::make_unique<WinGame>();
    EXPECT_EQ(gWin, newer.get());
    // The older screen goes while the global points to the newer one, so its destructor may clear
    // the global only if it still points to itself.
    older.reset();
    EXPECT_EQ(gWin, newer.get());
}

TEST_F(WinGameTest, TheApplicationMakesTheWinScreenForTheWorld) {
    // Uses the application's own table and not the fake one, so this checks that the entry there
    // really makes a win screen.
    CPU* made = gAppServices.MakeWinGame();
    ASSERT_NE(dynamic_cast<WinGame*>(made), nullptr);
    EXPECT_EQ(gWin, made);
    // Deleted through the base pointer; the global becoming null shows that WinGame's own
    // destructor ran.
    delete made;
    EXPECT_EQ(gWin, nullptr);
}

class HighscoreLine : public WinGameTest {
protected:
    void SetUp() override {
        // An id unlike any other number here, so the level passed to the service can be recognised
        // as this one.
        plazaro.mCurrentLevelId = 4711;
        gPlazaro = &plazaro;
        // Margins that differ from each other and from 0, so that leaving one out or swapping them
        // changes the expected position.
        services.marginX = 20.0f;
        services.marginY = 10.0f;
        services.message = "HIGHSCORE SENT";
    }
    Plazaro plazaro;
};

TEST_F(HighscoreLine, DrawnBelowTheBannerWhileShown) {
    WinGame screen;
    // Update 19 is the last hidden one: Draw must neither ask for the message nor draw it, and one
    // update later it does both.
    RunTo(screen, 19);
    screen.Draw();
    EXPECT_TRUE(services.askedLevels.empty());
    EXPECT_TRUE(services.drawn.empty());
    RunTo(screen, 20);
    screen.Draw();
    ASSERT_EQ(services.drawn.size(), 1u);
    EXPECT_EQ(services.askedLevels, std::vector<int>{4711});
    EXPECT_EQ(services.drawn[0].text, "HIGHSCORE SENT");
    // Centred in the page less its margin: (569 - 20) x 0.5 = 274.5. The height below comes to 320
    // - 10 - 28 = 282 and the wrapping width to 569 - 20 - 40 = 509.
    EXPECT_EQ(services.drawn[0].x, (569.0f - 20.0f) * 0.5f);
    EXPECT_EQ(services.drawn[0].y, 320.0f - 10.0f - 28.0f);
    EXPECT_EQ(services.drawn[0].width, 569.0f - 20.0f - 40.0f);
}

TEST_F(HighscoreLine, NoneWhileAReplayIsWatchedOrWithoutText) {
    WinGame screen;
    RunTo(screen, 40);
    // Three reasons for no line are tried in turn on one fully shown screen, each with the
    // previous one undone, so every empty result has a single cause.
    services.viewing = true;
    screen.Draw();
    EXPECT_TRUE(services.drawn.empty());
    services.viewing = false;
    services.message = "";
    screen.Draw();
    EXPECT_TRUE(services.drawn.empty());
    gPlazaro = nullptr;
    services.message = "HIGHSCORE SENT";
    services.askedLevels.clear();
    screen.Draw();
    EXPECT_TRUE(services.drawn.empty());
    // Without gPlazaro there is no level id to ask with, so the service must not be called at all;
    // the list was emptied just before to show this.
    EXPECT_TRUE(services.askedLevels.empty());
}

}  // namespace
