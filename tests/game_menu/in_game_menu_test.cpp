// The pause menu over a text-grid World: its fades, input while fading, the
// touch areas and their shift, the pad focus, the choices and how each
// closing ends.

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature. The test is nested because a preprocessor without
// __has_feature could not parse the call if it stood in the same condition.
#define MENU_TEST_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC defines this macro instead. Should both branches apply, defining the same name with the same
// value again is allowed.
#define MENU_TEST_LSAN 1
#endif
#ifdef MENU_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include <string>
#include <vector>

#include "game/app/pad_navigation.h"
#include "game/app/settings_dialog.h"
#include "game/levels/game.h"
#include "tests/game_menu/menu_fixture.h"

namespace menu_test {
namespace {

// Updates a fade of step takes from start until it passes 1 or reaches 0,
// in float32 as the menu adds it.
int FadeUpdates(float start, float step) {
    float fade = start;
    int n = 0;
    // The body runs before the test because an opening fade starts at 0, where a leading test
    // would stop at once. The limit of 1000 ends the loop for a step that never reaches either
    // end.
    do {
        fade += step;
        ++n;
    } while (fade <= 1.0f && fade > 0.0f && n < 1000);
    return n;
}

TEST_F(MenuTest, FadeCountsFollowFromTheFloatSteps) {
    struct Case {
        float step;
        int stated;  // updates the menu is said to take
    } const closings[] = {{-0.1f, 10}, {-0.05f, 20}, {-1.0f, 1}};
    // Opening: 0.075 a step until above 1.
    ASSERT_EQ(FadeUpdates(0.0f, 0.075f), 14);
    InGameMenu& m = Open();
    int opening = 0;
    // The bound of 100 turns a fade that never ends into a failed check instead of a hang.
    while (m.mFadeStep != 0.0f && opening < 100) {
        Tick();
        ++opening;
    }
    EXPECT_EQ(opening, FadeUpdates(0.0f, 0.075f));
    // The last step overshoots to about 1.05, so an exact 1 means that the menu clamps the fade.
    EXPECT_EQ(m.mFade, 1.0f);
    for (const Case& c : closings) {
        // Checks the stated number against the float sums before the menu is held to it. Rounding
        // matters here: had ten steps of -0.1 left a tiny remainder above 0, an eleventh update
        // would be needed.
        ASSERT_EQ(FadeUpdates(1.0f, c.step), c.stated) << c.step;
        InGameMenu& shown = Shown();
        // Paused first, so that the check at the end of the case can see the fade resume the
        // World.
        world->Pause(true);
        shown.mFadeStep = c.step;
        const int n = RunToEnd();
        EXPECT_EQ(n, c.stated) << c.step;
        EXPECT_EQ(shown.mFade, 0.0f);
        EXPECT_EQ(shown.mFadeStep, 0.0f);
        // Resumed at the end of the fade.
        EXPECT_FALSE(world->paused) << c.step;
    }
}

TEST_F(MenuTest, KeysAndPadButtonsDoNothingWhileFadingIn) {
    UsePad();
    InGameMenu& m = Open();
    fake.pads[0].Hold(0);
    fake.pads[0].Hold(1);
    // Thirteen updates stay below 1; the fourteenth, after the loop, completes the fade.
    for (int i = 0; i < 13; ++i) {
        PressKey(AppLink::kMenu);
        TickToward(kPadLeft);
        EXPECT_GT(m.mFadeStep, 0.0f) << i;
        EXPECT_EQ(m.mChoice, 0) << i;
    }
    EXPECT_TRUE(services.Sounds().empty());
    // The update that completes the fade takes nothing either.
    PressKey(AppLink::kMenu);
    TickToward(kPadLeft);
    EXPECT_EQ(m.mFade, 1.0f);
    EXPECT_EQ(m.mFadeStep, 0.0f);
    EXPECT_TRUE(services.Sounds().empty());
    // Shown: a fresh press of pad button 1 closes.
    services.pressed.clear();
    fake.pads[0].Hold(0, false);
    fake.pads[0].Hold(1, false);
    // An update with both buttons up comes first, so that the next Hold is a fresh press and not
    // one carried over from the fade.
    Tick();
    EXPECT_TRUE(services.Sounds().empty());
    fake.pads[0].Hold(1);
    Tick();
    EXPECT_EQ(services.Sounds(), std::vector<std::string>{SoundLine("sounds://select", 1.25f)});
    EXPECT_EQ(m.mFadeStep, -0.1f);
    EXPECT_EQ(m.mCloseAction, InGameMenu::kResume);
}

TEST_F(MenuTest, TheMenuKeyClosesOnlyWhileThePadIsInUse) {
    // The pass without the pad has to come first, because nothing here undoes UsePad.
    for (bool pad : {false, true}) {
        if (pad) UsePad();
        InGameMenu& m = Shown();
        PressKey(AppLink::kMenu);
        Tick();
        EXPECT_EQ(m.mFadeStep, pad ? -0.1f : 0.0f) << pad;
    }
}

// The shift is the page width less 480 and the margin, cut to an int and then halved: 570 - 480 -
// 0.4 = 89.6 becomes 89 and then 44, where rounding to 90 would give 45. Integer division takes -3
// to -1; a right shift would give -2.
TEST_F(MenuTest, TouchShiftIsTruncatedThenHalvedTowardZero) {
    struct Case {
        int width;
        float marginX;
        int shift;
    } const cases[] = {
        {480, 0.0f, 0},   {569, 0.0f, 44},  // 89 / 2
        {570, 0.4f, 44},                    // 89.6 truncated, not rounded to 90
        {571, 0.0f, 45},                    // 91 / 2
        {569, 92.0f, -1},                   // -3 / 2 toward zero, not -2
    };
    for (const Case& c : cases) {
        gApp.mGraphics.mPageSize.width = c.width;
        gApp.mGraphics.mLetterbox = KespPoint(c.marginX, 0.0f);
        EXPECT_EQ(MenuTouchShift(), c.shift) << c.width << " " << c.marginX;
        // The resume area starts at 185 in the layout.
        InGameMenu& miss = Shown();
        // One unit left of the shifted area must miss and its first column must hit, which ties
        // the tested touch position to MenuTouchShift. The hit gets a freshly shown menu, so the
        // miss cannot influence it.
        miss.TouchStart(184 + c.shift, 150);
        EXPECT_EQ(miss.mFadeStep, 0.0f) << c.width;
        InGameMenu& hit = Shown();
        hit.TouchStart(185 + c.shift, 150);
        EXPECT_EQ(hit.mFadeStep, -0.1f) << c.width;
    }
}

// Each area is probed at its first and last point and just outside. Resume holds x from 185 to 294
// and y from 133 to 214, so 295 and 215 are already outside. The coordinates are the layout's own,
// so the page must have a shift of 0. Restart begins at -25, left of the page's edge.
TEST_F(MenuTest, TouchAreasAreHalfOpen) {
    struct Case {
        int x, y;
        const char* what;  // "" for no choice
    } const cases[] = {
        {185, 133, "resume"},  {294, 214, "resume"},  {295, 150, ""}, {185 + 110, 133, ""}, {294, 215, ""},
        {185, 33, "map"},      {294, 124, "map"},     {240, 125, ""}, {185, 227, "setup"},  {294, 318, "setup"},
        {-25, 109, "restart"}, {154, 218, "restart"}, {155, 150, ""}, {325, 109, "quit"},   {484, 218, "quit"},
        {324, 150, ""},        {240, 32, ""},         {240, 226, ""},
    };
    // With the window on, a restart would ask first and the fade checked below would not start.
    gApp.mRestartWindow = false;
    for (const Case& c : cases) {
        InGameMenu& m = Shown();
        m.TouchStart(c.x, c.y);
        const std::string what = c.what;
        // Nothing in this loop clears the sounds, so the check for silence relies on Shown()
        // starting with an empty log.
        const std::vector<std::string> sounds = services.Sounds();
        if (what.empty()) {
            EXPECT_TRUE(sounds.empty()) << c.x << "," << c.y;
            EXPECT_EQ(m.mFadeStep, 0.0f) << c.x << "," << c.y;
            EXPECT_FALSE(m.mMapMode);
        } else if (what == "resume") {
            EXPECT_EQ(sounds, std::vector<std::string>{SoundLine("sounds://select", 1.25f)}) << c.x << "," << c.y;
            EXPECT_EQ(m.mFadeStep, -0.1f);
        } else if (what == "map") {
            EXPECT_TRUE(m.mMapMode) << c.x << "," << c.y;
        } else if (what == "setup") {
            EXPECT_EQ(Steps(), std::vector<std::string>{"GoSettings"}) << c.x << "," << c.y;
        } else if (what == "restart") {
            EXPECT_FALSE(world->musicOn) << c.x << "," << c.y;
            EXPECT_EQ(m.mFadeStep, -0.1f);
        } else if (what == "quit") {
            EXPECT_EQ(m.mCloseAction, InGameMenu::kLeave) << c.x << "," << c.y;
            // Leaving fades at half the speed of resuming, 20 updates against 10.
            EXPECT_EQ(m.mFadeStep, -0.05f);
        }
        // Steps and the World outlive a case, so both are put back; otherwise music turned off by
        // one choice would satisfy the check of a later one.
        Steps().clear();
        world->musicOn = true;
    }
}

TEST_F(MenuTest, TouchesGoToTheMapInMapModeAndNowhereWhileSetupShows) {
    InGameMenu& m = Shown();
    m.mShowSetup = true;
    // This point lies inside the resume area, so it would close the menu if the setup panel did
    // not take precedence.
    m.TouchStart(240, 164);
    EXPECT_EQ(m.mFadeStep, 0.0f);
    EXPECT_TRUE(services.Sounds().empty());
    gScrolling = true;
    m.mShowSetup = false;
    m.TouchEnd(240, 164);
    EXPECT_FALSE(gScrolling);
}

// The focus numbers are the ones Choose takes: 0 resume, 1 map, 2 quit, 3 setup, 4 restart. Each
// direction leads to the choice whose touch area lies on that side of resume, so left gives 4 and
// up gives 1.
TEST_F(MenuTest, PadDirectionsMoveTheFocusAndTheOppositeBringsItBack) {
    UsePad();
    struct Case {
        int direction;
        int focus;
        int opposite;
    } const cases[] = {
        {kPadLeft, 4, kPadRight},
        {kPadRight, 2, kPadLeft},
        {kPadUp, 1, kPadDown},
        {kPadDown, 3, kPadUp},
    };
    const std::string click = SoundLine("sounds://click", 1.0f);
    for (const Case& c : cases) {
        InGameMenu& m = Shown();
        TickToward(c.direction);
        EXPECT_EQ(m.mChoice, c.focus) << c.direction;
        EXPECT_EQ(services.Sounds(), std::vector<std::string>{click});
        // The same direction again changes nothing and is silent.
        TickToward(c.direction);
        EXPECT_EQ(m.mChoice, c.focus);
        EXPECT_EQ(services.Sounds().size(), 1u);
        TickToward(c.opposite);
        EXPECT_EQ(m.mChoice, 0) << c.direction;
        EXPECT_EQ(services.Sounds(), (std::vector<std::string>{click, click}));
    }
    // From a side choice another direction moves straight to its own.
    InGameMenu& m = Shown();
    TickToward(kPadLeft);
    // Goes from 4 to 1 in one move, without stopping at 0 in between.
    TickToward(kPadUp);
    EXPECT_EQ(m.mChoice, 1);
    // Pad button 0 takes the focused choice: the map.
    fake.pads[0].Hold(0);
    Tick();
    EXPECT_TRUE(m.mMapMode);
    EXPECT_EQ(services.Sounds().back(), SoundLine("sounds://select", 1.5f));
}

TEST_F(MenuTest, ChoicesOutsideZeroToFourDoNothing) {
    InGameMenu& m = Shown();
    for (int choice : {5, -1, 100}) m.Choose(choice);
    // The whole service log must be empty, not only its sounds, so a number out of range has no
    // effect the services would notice.
    EXPECT_TRUE(services.log.empty());
    EXPECT_EQ(m.mFadeStep, 0.0f);
    EXPECT_FALSE(m.mMapMode);
    EXPECT_TRUE(Steps().empty());
}

TEST_F(MenuTest, MapChoiceSwitchesModeAndIgnoresTheTouchThatChoseIt) {
    InGameMenu& m = Shown();
    // Both scroll globals start from values the choice has to change, so the results below can
    // only come from Choose.
    gScrolling = true;
    gScrollAccum = 3.0f;
    m.Choose(1);
    EXPECT_TRUE(m.mMapMode);
    EXPECT_FALSE(gScrolling);
    EXPECT_EQ(gScrollAccum, 1000.0f);
    EXPECT_EQ(m.mFadeStep, 0.0f);
    EXPECT_EQ(services.Sounds(), std::vector<std::string>{SoundLine("sounds://select", 1.5f)});
}

// The pause key or Escape on a map goes back where the map came from: the
// menu's pause page, the menu pages' pause page (the level still paused
// under it), or, for a map the Map key opened during play, the level.
TEST_F(MenuTest, EscapeOnAMapGoesBackWhereItCameFrom) {
    enum From { kMenuPause, kPagesPause, kPlay };
    for (From from : {kMenuPause, kPagesPause, kPlay}) {
        SCOPED_TRACE(from);
        // Only the map opened during play starts in map mode; the other two begin on the pause
        // page and reach the map from there.
        InGameMenu& m = Shown(from == kPlay);
        if (from == kMenuPause) m.Choose(1);
        if (from == kPagesPause) {
            m.mMapMode = true;
            m.mMapFromPages = true;
        }
        ASSERT_TRUE(m.mMapMode);
        // The World passes the button on to the menu in inGameMenu, so a menu made by the test has
        // to be entered there by hand.
        m.HookTo(&world->inGameMenu);
        world->Pause(true);
        // Choose(1) has already played a select sound, which would spoil the exact comparison
        // below.
        services.ClearLog();
        world->Notify(&world->mapButton);
        EXPECT_EQ(services.Sounds(), std::vector<std::string>{SoundLine("sounds://select", 1.25f)});
        EXPECT_EQ(m.mMapMode, from != kMenuPause);
        // Going back to the pages ends this menu at once, without a fade, and leaves the World
        // paused for the page that takes over.
        EXPECT_EQ(m.IsKilled(), from == kPagesPause);
        const bool toPages = std::count(services.log.begin(), services.log.end(), "web pause from the map") == 1;
        EXPECT_EQ(toPages, from == kPagesPause);
        if (from == kMenuPause) {
            // The pause page, framed on Map, stays; a second press resumes.
            EXPECT_EQ(m.mFadeStep, 0.0f);
            EXPECT_EQ(m.mChoice, 1);
            world->Notify(&world->mapButton);
        }
        // By now both remaining origins are closing: the map from play after one press, the pause
        // page after its second.
        if (from != kPagesPause) {
            EXPECT_EQ(m.mFadeStep, -0.1f);
            EXPECT_EQ(m.mCloseAction, InGameMenu::kResume);
            RunToEnd();
        }
        EXPECT_EQ(world->paused, from == kPagesPause);
        // Drops the menu hooked to the World, so the next origin starts without one.
        menu.reset();
    }
}

TEST_F(MenuTest, SetupWithoutADialogDoesNothingMore) {
    InGameMenu& m = Shown();
    // A dialog is open already: the request closes it and gives none.
    GameSettingsDialog* open = gApp.GoSettings();
    ASSERT_NE(open, nullptr);
    // Forgets the test's own request, so that the single GoSettings expected below is the one made
    // by the menu.
    Steps().clear();
    // mChildren may be null while the application has no children; that counts as 0.
    const int children = gApp.mChildren ? gApp.mChildren->mCount : 0;
    m.Choose(3);
    EXPECT_TRUE(open->IsKilled());
    EXPECT_EQ(gApp.mChildren ? gApp.mChildren->mCount : 0, children);  // no transition
    EXPECT_EQ(Steps(), std::vector<std::string>{"GoSettings"});
    EXPECT_EQ(m.mFadeStep, 0.0f);
    EXPECT_FALSE(m.IsKilled());
    // The setup panel's notification hides it again; others are ignored.
    m.mShowSetup = true;
    services.ClearLog();
    // The sender's address decides: the World is ignored, and only the menu's own mSetupPanel
    // hides the panel.
    m.Notify(world.get());
    EXPECT_TRUE(m.mShowSetup);
    m.Notify(&m.mSetupPanel);
    EXPECT_FALSE(m.mShowSetup);
    EXPECT_EQ(services.Sounds(), std::vector<std::string>{SoundLine("sounds://select", 1.25f)});
}

TEST_F(MenuTest, QuitEndsAsTheReplayTheWebMenusOrNeither) {
    struct Case {
        bool replay;
        bool web;
        const char* step;  // the replay tool's step, "" for none
        bool shutdown;     // the leaving ends the program
    } const cases[] = {
        {true, true, "ReplayViewerLeave", false},
        // The web menus act on leaving only while a run is watched.
        {false, true, "", false},
        {false, false, "", false},
    };
    for (const Case& c : cases) {
        // Quitting marks the World as left and turns its music off, so each case gets a new one.
        world = test_world::MakeWorld({"R...", "####"});
        world->Pause(true);
        services.replayViewing = c.replay;
        services.webMenuOn = c.web;
        platform.shutdown = false;
        InGameMenu& m = Shown();
        m.Choose(2);
        EXPECT_FALSE(world->musicOn);
        EXPECT_TRUE(world->left);
        EXPECT_EQ(services.Count("fade in 0 1.000000"), 1);
        EXPECT_EQ(m.mCloseAction, InGameMenu::kLeave);
        // Cleared between the choice and the fade, so Steps holds only what the end of the fade
        // does.
        Steps().clear();
        // The leaving step is -0.05, hence 20 updates.
        EXPECT_EQ(RunToEnd(), 20);
        // An empty step name stands for an empty list, not for a list holding one empty string.
        const std::vector<std::string> expected =
            std::string(c.step).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.step};
        EXPECT_EQ(Steps(), expected) << c.replay << c.web;
        EXPECT_EQ(platform.shutdown, c.shutdown) << c.replay << c.web;
        // The level stays paused for whoever leads next.
        EXPECT_EQ(world->IsKilled(), c.shutdown);
        EXPECT_TRUE(world->paused);
        // Points the global at the World this test owns again, whatever the end of the fade did
        // with it.
        gWorld = world.get();
    }
}

// A Game whose level file is missing: restarting makes a fresh World.
class RestartTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        game = new Game();
        game->mLevelPath = String("sandbox://NOLEVEL.nubbo");
        // Set after the Game is made, so that gWorld names the fixture's World whatever the
        // construction did to it.
        gWorld = world.get();
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the Game goes before the base class takes down
        // what it was built on.
        delete game;
        MenuTest::TearDown();
    }
    Game* game = nullptr;
};

TEST_F(RestartTest, AnswerYesInAnyCaseRestartsWithTheMusicKept) {
    for (const char* yes : {"YES", "yes", "YeS"}) {
        world = test_world::MakeWorld({"R...", "####"});
        // A restart marks the old World as killed and moves gWorld on, but the fixture's pointer
        // still owns the object. That is why old can be read until world.reset() below.
        World* old = world.get();
        InGameMenu& m = Shown();
        m.mChoice = 4;
        m.AnswerRestart(String(yes));
        EXPECT_TRUE(old->IsKilled()) << yes;
        EXPECT_NE(gWorld, old) << yes;
        // Cleared on the old World before it went, not on the new one.
        EXPECT_FALSE(old->musicOn) << yes;
        EXPECT_EQ(m.mFadeStep, -0.1f);
        EXPECT_EQ(m.mCloseAction, InGameMenu::kResume);
        services.ClearLog();
        // Destroying the old World must not log a fade of the sounds, since that would silence the
        // music the new level keeps. The log is cleared just before, so only the destruction is
        // counted.
        world.reset();
        EXPECT_EQ(services.Count("fade all except -1 1.000000"), 0) << yes;
    }
}

TEST_F(RestartTest, AnyOtherAnswerKeepsTheMenuAndItsFocus) {
    // The answer has to match as a whole, apart from case: one letter too many, an abbreviation or
    // a leading space all count as no.
    for (const char* answer : {"NO", "", "YESS", "Y", " YES"}) {
        InGameMenu& m = Shown();
        m.mChoice = 4;
        m.AnswerRestart(String(answer));
        EXPECT_FALSE(world->IsKilled()) << answer;
        EXPECT_EQ(gWorld, world.get());
        EXPECT_TRUE(world->musicOn);
        EXPECT_EQ(m.mFadeStep, 0.0f);
        EXPECT_EQ(m.mChoice, 4);
    }
}

// The test does not set mRestartWindow itself, so it relies on the window being on after SetUp.
TEST_F(RestartTest, TheRestartWindowAsksFirst) {
    InGameMenu& m = Shown();
    {
#ifdef MENU_TEST_LSAN
        // The message box belongs to the application once it is shown.
        __lsan::ScopedDisabler boxOwnedByTheApplication;
#endif
        // Choosing only opens the question, so the World, its music and the fade stay untouched.
        // The block around it keeps the leak checker off for this one call, so leaks elsewhere are
        // still reported.
        m.Choose(4);
    }
    EXPECT_EQ(services.Sounds(), std::vector<std::string>{SoundLine("sounds://select", 1.5f)});
    EXPECT_FALSE(world->IsKilled());
    EXPECT_TRUE(world->musicOn);
    EXPECT_EQ(m.mFadeStep, 0.0f);
}

TEST_F(RestartTest, WithoutTheWindowItRestartsAtOnce) {
    gApp.mRestartWindow = false;
    InGameMenu& m = Shown();
    m.Choose(4);
    // The World is killed within Choose itself, before any update of the fade has run.
    EXPECT_TRUE(world->IsKilled());
    EXPECT_FALSE(world->musicOn);
    EXPECT_EQ(m.mFadeStep, -0.1f);
}

TEST_F(RestartTest, AWatchedReplayRestartsItself) {
    services.replayViewing = true;
    InGameMenu& m = Shown();
    // Watching a replay takes precedence over the usual restart: the replay tool is told to
    // restart, the menu does not kill the World, and it closes as if resuming.
    m.Choose(4);
    EXPECT_EQ(Steps(), std::vector<std::string>{"ReplayViewerRestart"});
    EXPECT_FALSE(world->IsKilled());
    EXPECT_EQ(m.mFadeStep, -0.1f);
    EXPECT_EQ(m.mCloseAction, InGameMenu::kResume);
}

TEST_F(MenuTest, TheMapKeyClosesTheMapOnlyWithTouchControlsOff) {
    struct Case {
        bool touch;
        bool mapMode;
        bool closes;
    } const cases[] = {
        {false, true, true},
        {true, true, false},
        {false, false, false},
    };
    for (const Case& c : cases) {
        // Touch controls are off while the menu is made and take the case's value only afterwards,
        // so a case differs in what the update sees, not in how the menu was set up.
        gApp.mTouchControls = false;
        InGameMenu& m = Shown(c.mapMode);
        gApp.mTouchControls = c.touch;
        PressKey(AppLink::kMap);
        Tick();
        EXPECT_EQ(m.mFadeStep, c.closes ? -1.0f : 0.0f) << c.touch << c.mapMode;
        EXPECT_EQ(services.Sounds().size(), c.closes ? 1u : 0u);
        if (c.closes) {
            EXPECT_EQ(services.Sounds()[0], SoundLine("sounds://select", 1.0f));
            // A step of -1 takes the fade from 1 to 0 in a single update.
            EXPECT_EQ(RunToEnd(), 1);
        }
    }
}

// On the pause page button 0 takes the focused choice and button 1 resumes over 10 updates. On the
// map these two, button 9 and the menu key all do the same: one sound and a close in one update.
TEST_F(MenuTest, PadButtonsAndTheMenuKeyCloseTheMapAtOnce) {
    UsePad();
    struct Case {
        int button;  // -1: the menu key
    } const cases[] = {{0}, {1}, {9}, {-1}};
    for (const Case& c : cases) {
        InGameMenu& m = Shown(true);
        if (c.button >= 0)
            fake.pads[0].Hold(c.button);
        else
            PressKey(AppLink::kMenu);
        Tick();
        EXPECT_EQ(m.mFadeStep, -1.0f) << c.button;
        EXPECT_EQ(services.Sounds(), std::vector<std::string>{SoundLine("sounds://select", 1.0f)}) << c.button;
        // The pad and the key list outlive the case. Releasing them and running one more update
        // makes the next case's press a fresh one.
        if (c.button >= 0) fake.pads[0].Hold(c.button, false);
        services.pressed.clear();
        Tick();
    }
}

TEST_F(MenuTest, TheMenuNamesItselfAndZeroesTheOffsets) {
    world->robot->maxHealth = 3;
    InGameMenu& first = Open();
    EXPECT_EQ(gInGameMenu, &first);
    EXPECT_EQ(gAdOffset_Keys, 0.0f);
    EXPECT_EQ(gAdOffset_Resume, 0.0f);
    EXPECT_EQ(first.mHeldItems.mCount, 1);
    // A single entry is centred, so it starts at half of a page 480 wide.
    EXPECT_EQ(first.mItemsStartX, 240.0f);
    // The second menu takes over gInGameMenu while the first still exists. Destroying the first
    // must then leave the pointer alone, and only the end of the menu it names clears it.
    InGameMenu* second = new InGameMenu();
    menu.reset();
    EXPECT_EQ(gInGameMenu, second);
    delete second;
    EXPECT_EQ(gInGameMenu, nullptr);
    // Without a robot the row is empty.
    world = test_world::MakeWorld({"....", "####"});
    EXPECT_EQ(Open().mHeldItems.mCount, 0);
}

TEST_F(MenuTest, ThePauseButtonOpensTheMenuAndClosesItAgain) {
    World& w = *world;
    w.Pause(false);
    // With no menu open the button makes one and pauses the World; the same notification later
    // closes it.
    w.Notify(&w.mapButton);
    ASSERT_NE(w.inGameMenu, nullptr);
    InGameMenu* made = dynamic_cast<InGameMenu*>(w.inGameMenu);
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->mMapMode);
    EXPECT_TRUE(w.paused);
    // Opening takes 14 updates, so 20 are sure to reach the fully shown state.
    for (int i = 0; i < 20; ++i) made->Update();
    // Set to the other ending on purpose, so that kResume below shows that the button overwrites
    // the action.
    made->mCloseAction = InGameMenu::kLeave;
    services.ClearLog();
    w.Notify(&w.mapButton);
    EXPECT_EQ(services.Sounds(), std::vector<std::string>{SoundLine("sounds://select", 1.25f)});
    EXPECT_EQ(made->mFadeStep, -0.1f);
    EXPECT_EQ(made->mCloseAction, InGameMenu::kResume);
    // Ten updates of -0.1 finish the fade, after which the menu is killed and the World runs
    // again.
    for (int i = 0; i < 10; ++i) made->Update();
    EXPECT_TRUE(made->IsKilled());
    EXPECT_FALSE(w.paused);
    // The map opens in map mode.
    w.OpenMap();
    InGameMenu* map = dynamic_cast<InGameMenu*>(w.inGameMenu);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->mMapMode);
    // A CPU that is no menu is left alone.
    CPU other;
    // There is nothing to expect afterwards: both calls pass by returning, which needs a check of
    // the object's type and of null before it is used as a menu.
    gAppServices.CloseInGameMenu(&other);
    gAppServices.CloseInGameMenu(nullptr);
}

}  // namespace
}  // namespace menu_test
