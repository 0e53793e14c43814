// The pause report's event over text-grid Worlds, and a built-in level's win
// carried through the bridge's twenty updates, with the real application's
// won flags and sandbox files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/foundation/host.h"
#include "game/app/app_services.h"
#include "game/app/builtin_levels.h"
#include "game/app/level_shot.h"
#include "game/app/my_app.h"
#include "game/entities/robot.h"
#include "game/levels/game.h"
#include "game/webmenu/webmenu_bridge.h"
#include "tests/support/app_sandbox.h"
#include "tests/support/menu_bridge_fakes.h"
#include "tests/support/world_text.h"

namespace {

// Counts (and kills) the level shots waiting among the app's children.
int TakeShots() {
    int shots = 0;
    // The child list may be null, and then there is nothing to count.
    if (!gApp.mChildren) return 0;
    for (int i = 0; i < gApp.mChildren->mCount; ++i)
        if (auto* shot = dynamic_cast<LevelShot*>(gApp.mChildren->At(i)); shot && !shot->IsKilled()) {
            // A killed shot can still sit in the list, so the IsKilled test keeps it from being
            // counted twice: a second call straight after the first returns 0.
            ++shots;
            shot->Kill();
        }
    return shots;
}

// Each test starts in the playing state with a one-robot World. WebMenuPause takes no argument, so
// the World reaches it through gWorld, and the event comes back through the fake host's recorded
// calls.
class MenuPausedEvent : public ::testing::Test {
protected:
    void SetUp() override {
        world = test_world::MakeWorld({"R...", "####"});
        gWorld = world.get();
        gWebMenuBridge = &bridge;
        gWebMenuState = kWebMenuPlaying;
        // A maxHealth of 1 adds no entry to the pause event's apps, so a bare robot reports
        // apps:[]. The "order" case below raises it to 3 and gets an entry with count 2.
        robot().maxHealth = 1;
        // gApp outlives the test, so shots left by an earlier one are cleared before anything is
        // counted.
        TakeShots();
    }
    void TearDown() override {
        TakeShots();
        // TearDown runs before the fixture's members are destroyed, so the globals let go of the
        // World and the bridge while both still exist.
        gWorld = nullptr;
        gWebMenuBridge = nullptr;
    }
    Robot& robot() { return *world->robot; }
    // The pause report's one event.
    std::string Pause() {
        // Calls from an earlier pause are dropped, so calls[0] is the event of this one.
        fakes.host.calls.clear();
        gAppServices.WebMenuPause();
        EXPECT_EQ(fakes.host.calls.size(), 1u);
        // The size check above doesn't stop the function, and ASSERT can't be used in one that
        // returns a value. This return keeps calls[0] from being read in an empty list.
        if (fakes.host.calls.empty()) return std::string();
        EXPECT_EQ(fakes.host.calls[0].fn, "qvxEvent");
        EXPECT_TRUE(fakes.host.calls[0].show);
        return fakes.host.calls[0].arg;
    }

    // services stands before scope because scope is built with its address. Members are destroyed
    // in reverse order, so scope goes first.
    test_world::RecordingServices services;
    ScopedGameServices scope{&services};
    menu_bridge_fakes::Installed fakes;
    WebMenuBridge bridge;
    std::unique_ptr<World> world;
};

TEST_F(MenuPausedEvent, PausesTheWorldAndAsksForALevelShot) {
    world->ticksPlayed = 250;
    world->deathTicks = 1000;
    world->bonusTicks = 100;
    // The timer is ticksPlayed plus deathTicks less bonusTicks: 250 + 1000 - 100 = 1150.
    EXPECT_EQ(Pause(), "{ev:'paused',timer:1150,halted:false,goldKeys:0,apps:[]}");
    EXPECT_TRUE(world->paused);
    EXPECT_EQ(gWebMenuState, kWebMenuPaused);
    EXPECT_EQ(TakeShots(), 1);
}

TEST_F(MenuPausedEvent, EntriesAreRenumberedBeforeTheirExtras) {
    const struct {
        const char* what;
        std::function<void(World&, Robot&)> give;
        const char* apps;
    } cases[] = {
        {"lazor",
         [](World&, Robot& r) {
             r.apps[kAppDefense] = true;
             r.lazorPower = 3;
             // The robot's own number 35 goes out as id 72, and the extra lazor field follows the
             // new number.
             r.appOrder = {35};
         },
         "{id:72,count:1,step:40,lazor:3}"},
        {"velcro",
         [](World&, Robot& r) {
             r.apps[kAppVelcro] = true;
             r.appOrder = {34};
         },
         "{id:65,count:1,step:40}"},
        {"tracks",
         [](World&, Robot& r) {
             r.apps[kAppTracks] = true;
             // This entry's id is a quoted word, where the others send a number.
             r.appOrder = {36};
         },
         "{id:'tracks',count:1,step:40}"},
        {"coins",
         [](World& w, Robot&) {
             // Coins need no place in appOrder: the entry appears with count 0 and carries its
             // numbers in coins and maxCoins.
             w.coins = 3;
             w.coinsTotal = 12;
         },
         "{id:57,count:0,step:40,coins:3,maxCoins:12}"},
        {"order",
         [](World&, Robot& r) {
             r.apps[kAppZoom] = true;
             r.apps[kAppJump] = true;
             // Entries follow appOrder, not the size of their ids, so 7 comes before 4. What isn't
             // in appOrder comes after them.
             r.appOrder = {7, 4};
             r.maxHealth = 3;
             r.crystals = 2;
             r.apps[kAppBlueKey] = true;
         },
         "{id:7,count:1,step:40},{id:4,count:1,step:40},{id:42,count:2,step:40},{id:28,count:2,step:35},"
         "{id:13,count:0,step:20}"},
    };
    for (const auto& c : cases) {
        // A new World for each case keeps one case's apps out of the next. The assignment destroys
        // the old World, so gWorld must be pointed at the new one before the pause.
        world = test_world::MakeWorld({"R...", "####"});
        gWorld = world.get();
        robot().maxHealth = 1;
        c.give(*world, robot());
        // The pause of the case before left the state at kWebMenuPaused.
        gWebMenuState = kWebMenuPlaying;
        EXPECT_EQ(Pause(), std::string("{ev:'paused',timer:0,halted:false,goldKeys:0,apps:[") + c.apps + "]}")
            << c.what;
    }
}

TEST_F(MenuPausedEvent, HeldTimerAndGoldKeys) {
    // Catch-up time still owed turns halted to true but adds nothing to the timer, which stays 0.
    world->timerCatchUp = 40;
    robot().goldKeys = 2;
    EXPECT_EQ(Pause(), "{ev:'paused',timer:0,halted:true,goldKeys:2,apps:[]}");
}

// A won built-in level: flags and files first, the event twenty updates on.
class MenuBuiltinWin : public app_sandbox::AppSandbox {
protected:
    void SetUp() override {
        // The sandbox is set up before the rest and torn down last, so it is there for everything
        // the fixture does.
        AppSandbox::SetUp();
        world = test_world::MakeWorld({"R...", "####"});
        // The won event lists hearts for a maxHealth above zero, unlike the pause event, so 0 is
        // what keeps them out here.
        world->robot->maxHealth = 0;
        gWorld = world.get();
        gWebMenuBridge = &bridge;
        for (bool& won : gApp.mWon) won = false;
        TakeShots();
    }
    void TearDown() override {
        TakeShots();
        gWorld = nullptr;
        gWebMenuBridge = nullptr;
        gWebMenuBuiltin = -1;
        for (bool& won : gApp.mWon) won = false;
        AppSandbox::TearDown();
    }
    // A resume save of that built-in row in the sandbox.
    std::string ResumeSave(int row) {
        const std::string path = std::string("sandbox://RESUME_") + kBuiltinLevels[row].name + ".sav";
        const std::filesystem::path real = Real(path.c_str());
        // An ofstream creates the file but not the folders above it.
        std::filesystem::create_directories(real.parent_path());
        // The unnamed stream closes at the end of this statement, so the file is written before
        // its existence is checked.
        std::ofstream(real) << "save";
        EXPECT_TRUE(std::filesystem::exists(real));
        return path;
    }
    std::vector<std::string> Events() const { return fakes.host.Args("qvxEvent"); }

    test_world::RecordingServices services;
    ScopedGameServices scope{&services};
    menu_bridge_fakes::Installed fakes;
    WebMenuBridge bridge;
    std::unique_ptr<World> world;
};

TEST_F(MenuBuiltinWin, MarksSavesAndDeletesBeforeTheEventComes) {
    const int row = 2;  // SHORTBOSSY, level number 4
    const std::string save = ResumeSave(row);
    // A second level's save must survive, which shows that only the won level's file is deleted.
    const std::string other = ResumeSave(0);
    gWebMenuBuiltin = row;
    // Row and level number differ: row 2 has number 4. The won flag and the WIN_4 setting go by
    // the number, the save's name by the row's name.
    gApp.mCurrentLevel = kBuiltinLevels[row].number;
    gWebMenuState = kWebMenuPlaying;
    // The level's running Game, with its save, as in the game.
    Game game;
    game.mSaveName = String((std::string("RESUME_") + kBuiltinLevels[row].name + ".sav").c_str());
    world->ticksPlayed = 777;
    world->coins = 3;
    world->robot->apps[kAppJump] = true;
    gAppServices.WebMenuLevelWon(world.get());
    // Before any event: won, saved, the save gone, a shot asked for.
    EXPECT_TRUE(gApp.mWon[4]);
    EXPECT_TRUE(gApp.mSettings.GetBool(String("WIN_4"), false));
    EXPECT_FALSE(std::filesystem::exists(Real(save.c_str())));
    EXPECT_TRUE(std::filesystem::exists(Real(other.c_str())));
    EXPECT_EQ(TakeShots(), 1);
    EXPECT_TRUE(Events().empty());
    // The bridge holds it nineteen updates, then brings the win screen.
    for (int i = 0; i < 19; ++i) {
        // Nineteen updates leave the win pending. The twentieth, after the loop, changes the state
        // to kWebMenuOverWin and sends the event.
        bridge.Update();
        ASSERT_EQ(gWebMenuState, kWebMenuWonPending) << i;
    }
    EXPECT_TRUE(Events().empty());
    bridge.Update();
    EXPECT_EQ(gWebMenuState, kWebMenuOverWin);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0],
              "{ev:'won',timer:777,died:false,deaths:0,apps:{jump:1,bitcoins:3},level:-1,highscore:\"\","
              "bannerBand:0}");
    EXPECT_EQ(fakes.services.pauses, 1);
    EXPECT_EQ(fakes.services.sounds, std::vector<std::string>{"sounds://win@1.000000@1.000000"});
    // The event stays in place; more updates send nothing more.
    bridge.Update();
    EXPECT_EQ(Events().size(), 1u);
}

TEST_F(MenuBuiltinWin, ACommunityWinLeavesTheBuiltinFlagsAlone) {
    const std::string save = ResumeSave(2);
    gWebMenuBuiltin = -1;
    // Level 4 is also the number of row 2, whose save was just made. With gWebMenuBuiltin at -1
    // neither the flag nor the save may be touched, although the number matches.
    gApp.mCurrentLevel = 4;
    gWebMenuState = kWebMenuPlaying;
    gAppServices.WebMenuLevelWon(world.get());
    for (bool won : gApp.mWon) EXPECT_FALSE(won);
    EXPECT_TRUE(std::filesystem::exists(Real(save.c_str())));
    EXPECT_EQ(gWebMenuState, kWebMenuWonPending);
}

TEST_F(MenuBuiltinWin, QuitWhileTheEventWaitsNeverSendsIt) {
    gWebMenuBuiltin = 0;
    gApp.mCurrentLevel = 0;
    gWebMenuState = kWebMenuPlaying;
    gAppServices.WebMenuLevelWon(world.get());
    bridge.Update();
    bridge.Handle(R"({"cmd":"quit","id":1})");
    EXPECT_EQ(gWebMenuState, kWebMenuShown);
    // Thirty updates go well past the twenty that a waiting event needs, so a win that was merely
    // delayed would show up here.
    for (int i = 0; i < 30; ++i) bridge.Update();
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(fakes.services.leaves, 1);
}

}  // namespace
