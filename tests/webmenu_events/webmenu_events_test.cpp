#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/app/kesp_app.h"
#include "game/app/app_seams.h"
#include "game/app/app_services.h"
#include "game/entities/robot.h"
#include "game/ui/gc_popup.h"
#include "game/webmenu/webmenu_bridge.h"
#include "tests/support/menu_bridge_fakes.h"
#include "tests/support/world_text.h"

namespace {

class MenuWonEvents : public ::testing::Test {
protected:
    void SetUp() override {
        world = test_world::MakeWorld({"R...", "####"});
        gWebMenuBridge = &bridge;
    }
    void TearDown() override {
        gWebMenuBridge = nullptr;
        gWebMenuBuiltin = -1;
    }
    Robot& robot() { return *world->robot; }

    test_world::RecordingServices services;
    ScopedGameServices scope{&services};
    menu_bridge_fakes::Installed fakes;
    WebMenuBridge bridge;
    std::unique_ptr<World> world;
};

TEST_F(MenuWonEvents, AppsInTheirRowOrderWithCountsAboveZero) {
    robot().maxHealth = 0;
    EXPECT_EQ(WebMenuWonApps(world.get()), "");
    robot().apps[kAppJump] = true;
    world->coins = 3;
    EXPECT_EQ(WebMenuWonApps(world.get()), "jump:1,bitcoins:3");
    robot().apps[kAppTracks] = true;
    robot().apps[kAppDefenseAddon] = true;
    robot().lazorPower = 2;
    robot().goldKeys = 4;
    robot().crystals = 5;
    robot().maxHealth = 2;
    robot().apps[kAppGreenKey] = true;
    EXPECT_EQ(WebMenuWonApps(world.get()),
              "jump:1,annihilate:1,gun_control:2,tracks:1,green_keycard:1,gold_keycards:4,crystals:5,hearts:2,"
              "bitcoins:3");
    // Without a robot only the coins count.
    world->robot = nullptr;
    EXPECT_EQ(WebMenuWonApps(world.get()), "bitcoins:3");
}

TEST_F(MenuWonEvents, ACommunityWinStoresTheEventAndWaits) {
    robot().maxHealth = 0;
    gWebMenuState = kWebMenuPlaying;
    bridge.updateCount = 7;
    world->ticksPlayed = 1500;
    world->deathTicks = 2000;
    world->bonusTicks = 500;
    world->robotDied = true;
    gAppServices.WebMenuLevelWon(world.get());
    EXPECT_EQ(gWebMenuState, kWebMenuWonPending);
    EXPECT_EQ(bridge.updateCount, 0);
    EXPECT_EQ(bridge.wonEvent, "{ev:'won',timer:3000,died:true,deaths:2,apps:{},level:-1,highscore:\"\",bannerBand:0}");
    EXPECT_TRUE(fakes.host.calls.empty());
}

// A built-in level won by a play that went on from a save the game can't
// tell it made: the event says why its time is no best time, and the page
// keeps none.
TEST_F(MenuWonEvents, AWinOfAPlayNotRecordedWholeSaysWhyItIsNoBestTime) {
    class NotWhole : public test_world::RecordingServices {
    public:
        std::string PlayNotWhole() override { return "save 1 isn't byte for byte the one recording run.qvxrec made"; }
    } notWhole;
    ScopedGameServices scoped{&notWhole};
    robot().maxHealth = 0;
    gWebMenuState = kWebMenuPlaying;
    gWebMenuBuiltin = 0;
    gAppServices.WebMenuLevelWon(world.get());
    EXPECT_NE(bridge.wonEvent.find(",bestWhy:\"save 1 isn't byte for byte the one recording run.qvxrec made\","),
              std::string::npos)
        << bridge.wonEvent;
    // A community level's win keeps no best time of its own on the page.
    gWebMenuBuiltin = -1;
    gWebMenuState = kWebMenuPlaying;
    gAppServices.WebMenuLevelWon(world.get());
    EXPECT_EQ(bridge.wonEvent.find("bestWhy"), std::string::npos) << bridge.wonEvent;
}

// An achievement's banner on its way: the event tells the page the band from
// the window's top that the banner may cover, in thousandths of its height.
TEST_F(MenuWonEvents, TheWonEventTellsTheBandABannerMayCover) {
    robot().maxHealth = 0;
    gWebMenuState = kWebMenuPlaying;
    ASSERT_EQ(LivePopupCount(), 0);
    {
        GCPopup banner(String("ACHIEVEMENT"), String("SIX LEVELS WON"));
        if (gAppPtr) gAppPtr->RemoveCPU(&banner);
        gAppServices.WebMenuLevelWon(world.get());
        // 72 of the page's least 320 units: 225 thousandths.
        EXPECT_EQ(PopupBandPerMille(), 225);
        EXPECT_NE(bridge.wonEvent.find(",bannerBand:225}"), std::string::npos) << bridge.wonEvent;
    }
    HoldPopupsUntil(0);
    gWebMenuState = kWebMenuPlaying;
    gAppServices.WebMenuLevelWon(world.get());
    EXPECT_NE(bridge.wonEvent.find(",bannerBand:0}"), std::string::npos) << bridge.wonEvent;
}

}  // namespace
