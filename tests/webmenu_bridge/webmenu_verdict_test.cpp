// How the self-test and tour runs end: the page's verdict line in "log".
#include <gtest/gtest.h>

#include <memory>

#include "game/webmenu/webmenu_bridge.h"
#include "tests/support/app_sandbox.h"
#include "tests/support/menu_bridge_fakes.h"
#include "tests/support/scoped_env.h"

namespace {

// WebMenuVerdict maps a log line to an exit status: 0 for passed, 1 for failed, -1 when the line
// ends nothing. A verdict counts only for its own kind of run, so a CHECK line during a tour gives
// -1.
TEST(MenuVerdictLines, OnlyTheirRunEndsOnThem) {
    struct Case {
        // check and tour hold the values of the two run settings, with nullptr for one that is not
        // set.
        const char* line;
        const char* check;
        const char* tour;
        int status;
    };
    // Text may follow "CHECK PASSED", but "TOUR DONE" has to be the whole line. Lower case or a
    // leading blank makes a line ordinary log text.
    const Case cases[] = {
        {"CHECK PASSED 12 steps", "all", nullptr, 0},
        {"CHECK FAILED fail: on purpose", "fail", nullptr, 1},
        {"CHECK PASSED 12 steps", nullptr, nullptr, -1},
        {"CHECK PASSED 12 steps", nullptr, "1", -1},
        {" CHECK PASSED", "all", nullptr, -1},
        {"check passed", "all", nullptr, -1},
        {"TOUR DONE", nullptr, "1", 0},
        {"TOUR DONE", "all", nullptr, -1},
        {"TOUR DONE later", nullptr, "1", -1},
        {"ready", "all", "1", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(WebMenuVerdict(c.line, c.check, c.tour), c.status) << c.line;
}

std::vector<int> gEnded;
// Records the status and returns instead of ending the process, so one test can see several ends.
// It is a plain function without a context argument, hence the global vector.
void RecordEnd(int status) { gEnded.push_back(status); }

class MenuVerdictRun : public app_sandbox::AppSandbox {
protected:
    void SetUp() override {
        AppSandbox::SetUp();
        StartApp();
        fakes = std::make_unique<menu_bridge_fakes::Installed>();
        gEnded.clear();
        WebMenu_SetEnd(RecordEnd);
    }
    void TearDown() override {
        // Takes the recorder out so that it does not stay installed for later tests in this
        // process.
        WebMenu_SetEnd(nullptr);
        fakes.reset();
        AppSandbox::TearDown();
    }
    std::unique_ptr<menu_bridge_fakes::Installed> fakes;
};

TEST_F(MenuVerdictRun, LogLinesEndTheCheckRunWithTheirStatus) {
    ScopedEnv check;
    // Set before the bridge is built; as check is declared first, it also outlives the bridge.
    check.Set("QVX_WEBMENU_CHECK", "all");
    WebMenuBridge bridge;
    bridge.Handle(R"({"cmd":"log","args":{"text":"ready"}})");
    EXPECT_TRUE(gEnded.empty());
    bridge.Handle(R"({"cmd":"log","args":{"text":"CHECK FAILED fail: on purpose"}})");
    bridge.Handle(R"({"cmd":"log","args":{"text":"CHECK PASSED 3 steps"}})");
    // "ready" added nothing, and the two verdicts came through in order, the failure as 1 and the
    // pass as 0.
    EXPECT_EQ(gEnded, (std::vector<int>{1, 0}));
}

TEST_F(MenuVerdictRun, WatchdogFailsACheckWithoutVerdict) {
    ScopedEnv check;
    check.Set("QVX_WEBMENU_CHECK", "all");
    WebMenuBridge bridge;
    bridge.Update();
    EXPECT_TRUE(gEnded.empty());
    // Moves the time the page was last heard from into the past, which stands for a silence one
    // second over the limit without waiting for it.
    bridge.heardMs -= (kWebMenuCheckSeconds + 1) * 1000LL;
    testing::internal::CaptureStderr();
    bridge.Update();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gEnded, std::vector<int>{1});
    EXPECT_NE(err.find("WEBMENU CHECK FAILED no verdict"), std::string::npos) << err;
}

// A run that keeps going, its page heard from as the suites go on, takes
// the time it needs: on a busy machine the suites outlast the watchdog's
// time, and only a page that stopped fails.
TEST_F(MenuVerdictRun, ACheckThatKeepsGoingTakesTheTimeItNeeds) {
    ScopedEnv check;
    check.Set("QVX_WEBMENU_CHECK", "all");
    WebMenuBridge bridge;
    for (int i = 0; i < 3; ++i) {
        // Each round is one second short of the limit. The log line then has to renew heardMs, or
        // the second round would add up to about twice the limit and end the run.
        bridge.heardMs -= (kWebMenuCheckSeconds - 1) * 1000LL;
        bridge.Handle(R"({"cmd":"log","args":{"text":"check protocol passed"}})");
        bridge.Update();
    }
    EXPECT_TRUE(gEnded.empty());
    // No log line follows this time, so the silence counts in full and the next Update fails the
    // run.
    bridge.heardMs -= (kWebMenuCheckSeconds + 1) * 1000LL;
    testing::internal::CaptureStderr();
    bridge.Update();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("WEBMENU CHECK FAILED no verdict"), std::string::npos);
    EXPECT_EQ(gEnded, std::vector<int>{1});
}

TEST_F(MenuVerdictRun, NoWatchdogOutsideACheck) {
    ScopedEnv check;
    // With no check asked for, neither a long silence nor a verdict line may end the game.
    check.Set("QVX_WEBMENU_CHECK", nullptr);
    WebMenuBridge bridge;
    bridge.heardMs -= (kWebMenuCheckSeconds + 1) * 1000LL;
    bridge.Update();
    bridge.Handle(R"({"cmd":"log","args":{"text":"CHECK PASSED 3 steps"}})");
    EXPECT_TRUE(gEnded.empty());
}

}  // namespace
