// The bridge's collection of the editor's test win: tried every update while
// one is pending, "tested" sent once when it has been taken.
#include <gtest/gtest.h>

#include "tests/support/menu_bridge_fakes.h"

namespace {

// A pending test win that the recorder finishes after `busy` harvests.
class HarvestServices : public menu_bridge_fakes::RecordingServices {
public:
    bool TestWinPending() override { return pending; }
    // With busy at 2, the first two calls only count it down to 0 and the third clears pending, so
    // a win is taken on harvest busy + 1.
    void HarvestTestWin() override {
        ++harvests;
        if (busy > 0)
            --busy;
        else
            pending = false;
    }
    // The swap leaves failure empty, so a reason is handed out once and a second call returns an
    // empty string.
    std::string TakeTestWinFailure() override {
        std::string taken;
        taken.swap(failure);
        return taken;
    }
    bool pending = false;
    int busy = 0, harvests = 0;
    std::string failure;
};

class MenuTestWinHarvest : public ::testing::Test {
protected:
    void SetUp() override {
        WebMenuBridge_SetHost(&host);
        WebMenu_SetAppServices(&services);
        gWebMenuState = kWebMenuShown;
    }
    // Both globals point at members of this fixture, so they are cleared before those members are
    // destroyed.
    void TearDown() override {
        WebMenuBridge_SetHost(nullptr);
        WebMenu_SetAppServices(nullptr);
    }
    int Tested() const {
        int n = 0;
        // The whole text must match, so an event that also carries a failed field is not counted
        // here.
        for (const std::string& e : host.Args("qvxEvent")) n += e == "{ev:'tested'}";
        return n;
    }
    menu_bridge_fakes::RecordingHost host;
    HarvestServices services;
};

TEST_F(MenuTestWinHarvest, TriedEachUpdateUntilTakenThenTestedOnce) {
    WebMenuBridge bridge;
    bridge.Update();
    EXPECT_EQ(services.harvests, 0);
    services.pending = true;
    services.busy = 2;
    bridge.Update();
    bridge.Update();
    EXPECT_EQ(services.harvests, 2);
    EXPECT_EQ(Tested(), 0);
    bridge.Update();
    EXPECT_EQ(services.harvests, 3);
    EXPECT_EQ(Tested(), 1);
    // The event is looked up among the raw call records because Args gives only the argument
    // texts, and the show flag matters too.
    for (const menu_bridge_fakes::CallRecord& c : host.calls)
        if (c.arg == "{ev:'tested'}") {
            EXPECT_FALSE(c.show);
        }
    // Nothing is pending any more, so a further update must neither harvest nor send the event
    // again.
    bridge.Update();
    EXPECT_EQ(services.harvests, 3);
    EXPECT_EQ(Tested(), 1);
}

TEST_F(MenuTestWinHarvest, RunsInEveryMenuState) {
    WebMenuBridge bridge;
    for (int state : {kWebMenuStarting, kWebMenuPlaying, kWebMenuPaused, kWebMenuWonPending, kWebMenuWatching}) {
        gWebMenuState = state;
        services.pending = true;
        // The host's record keeps growing through the loop, so each state is measured against the
        // count just before its own update.
        const int before = Tested();
        bridge.Update();
        EXPECT_EQ(Tested(), before + 1) << state;
    }
}

// A test win that can't count: the page hears why, once, with the event.
TEST_F(MenuTestWinHarvest, AWinThatCantCountIsToldWithTheEvent) {
    WebMenuBridge bridge;
    services.pending = true;
    services.failure = "the level changed since that play";
    bridge.Update();
    // The second update shows that the failure event is not repeated.
    bridge.Update();
    EXPECT_EQ(host.Args("qvxEvent"),
              std::vector<std::string>{"{ev:'tested',failed:\"the level changed since that play\"}"});
    EXPECT_EQ(Tested(), 0);
}

}  // namespace
