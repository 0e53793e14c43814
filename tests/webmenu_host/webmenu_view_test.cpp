// The menu view's messages, page calls, snapshots, reloads and settings, with
// a real WebKitGTK view over the hidden game window.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/webmenu/webmenu.h"
#include "tests/support/scoped_env.h"
#include "tests/support/webmenu_session.h"

namespace {

// Each test gets a fresh session that is not opened yet, so a test can set variables or queue
// calls before the view starts.
class WebMenuView : public ::testing::Test {
protected:
    WebMenuSession session{ZTP_WEBMENU_PAGES};
};

TEST_F(WebMenuView, PageMessagesComeOutInOrderAndOnlyAsText) {
    std::string out = "untouched";
    EXPECT_FALSE(WebMenu_Poll(&out));
    EXPECT_EQ(out, "untouched");
    ASSERT_TRUE(session.OpenAndLoad());
    EXPECT_EQ(session.messages.front(), "hello");
    session.messages.clear();
    // The whole list is compared, so anything that arrives beside the two texts fails the test.
    // The short pump after "two" gives a late extra message time to come in.
    WebMenu_Call("qvxNumberThenTwo", "", false);
    ASSERT_TRUE(session.WaitFor("two"));
    session.PumpFor(0.2);
    EXPECT_EQ(session.messages, (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(WebMenu_Poll(&out));
    EXPECT_EQ(out, "untouched");
}

TEST_F(WebMenuView, ARepliedCallReachesThePage) {
    ASSERT_TRUE(session.OpenAndLoad());
    // The argument is script source rather than JSON: the key id is unquoted here, and comes back
    // quoted in the page's text.
    WebMenu_Call("qvxReply", "{id:1,result:true}", false);
    ASSERT_TRUE(session.WaitFor("reply:{\"id\":1,\"result\":true}"));
}

TEST_F(WebMenuView, EarlyCallsRunAfterTheLoadInOrder) {
    // One call is made before the open and one after it but before the page has loaded. Both must
    // wait for the load and keep their order behind the page's own "hello".
    WebMenu_Call("qvxEcho", "'first'", false);
    WebMenu_Open();
    ASSERT_TRUE(WebMenu_IsStarted());
    WebMenu_Call("qvxEcho", "'second'", false);
    ASSERT_TRUE(session.WaitFor("echo:second"));
    const std::vector<std::string> expected = {"hello", "echo:first", "echo:second"};
    EXPECT_EQ(session.messages, expected);
}

TEST_F(WebMenuView, TheViewShowsOnlyAfterTheCallThatShowsIt) {
    WebMenu_Show(false);
    WebMenu_Call("qvxSlow", "800", false);
    WebMenu_Call("qvxThrow", "", false);
    WebMenu_Call("qvxEcho", "'b'", true);
    WebMenu_Open();
    ASSERT_TRUE(session.PumpUntil([] { return WebMenu_LoadCount() >= 1; }));
    // The calls wait for each other in the page; nothing shows meanwhile.
    bool shownEarly = false;
    // The predicate returns false each time, so this pumps for the full 0.4 seconds and samples
    // the shown state on each check. The slow call is still holding up the others when it ends, as
    // the missing "echo:b" confirms.
    session.PumpUntil(
        [&] {
            shownEarly = shownEarly || WebMenu_IsShown();
            return false;
        },
        0.4);
    EXPECT_FALSE(shownEarly);
    EXPECT_FALSE(session.Has("echo:b"));
    ASSERT_TRUE(session.PumpUntil([] { return WebMenu_IsShown(); }));
    EXPECT_TRUE(session.WaitFor("echo:b"));
    // The throwing call was queued between the slow one and the echo, so its error must not stop
    // the calls behind it.
    EXPECT_TRUE(session.Has("slow done"));
    // A failing script still carries out its show request.
    WebMenu_Show(false);
    WebMenu_Call("qvxThrow", "", true);
    EXPECT_TRUE(session.PumpUntil([] { return WebMenu_IsShown(); }));
}

TEST_F(WebMenuView, OversizedMessagesAreDropped) {
    ASSERT_TRUE(session.OpenAndLoad());
    // The first call asks for one more than the limit and must be dropped; the second asks for
    // 1048576 and must arrive whole. Waiting for two "after big" texts makes sure both calls have
    // run before anything is counted.
    WebMenu_Call("qvxBig", std::to_string(kWebMenuMessageMax + 1), false);
    WebMenu_Call("qvxBig", "1048576", false);
    ASSERT_TRUE(session.PumpUntil([&] { return session.Count("after big") == 2; }, 45.0));
    int big = 0;
    for (const std::string& message : session.messages)
        if (message.size() > 1000) {
            // The 1000-byte bound separates the big payload from short texts such as "after big".
            // Had the oversized one come through, the count would be 2 and its size would fail
            // too.
            ++big;
            EXPECT_EQ(message.size(), 1048576u);
        }
    EXPECT_EQ(big, 1);
}

TEST_F(WebMenuView, ScriptTextWithBrokenUtf8StillRuns) {
    ASSERT_TRUE(session.OpenAndLoad());
    WebMenu_Call("qvxEcho",
                 "'x\xff"
                 "y'",
                 false);
    // The byte FF cannot occur in UTF-8. It comes back as EF BF BD, the encoding of the
    // replacement character U+FFFD, with the x and y around it kept.
    EXPECT_TRUE(session.WaitFor("echo:x\xef\xbf\xbdy"));
}

TEST_F(WebMenuView, SnapshotIsThePageWithItsAlpha) {
    std::string early = "unset";
    // With no view yet the callback gets an empty string at once. Once the view is open the
    // picture comes later, so the second request is pumped until its flag is set.
    WebMenu_Snapshot([&](const std::string& png) { early = png; });
    EXPECT_EQ(early, "");
    ASSERT_TRUE(session.OpenAndLoad());
    bool done = false;
    std::string png;
    WebMenu_Snapshot([&](const std::string& bytes) {
        png = bytes;
        done = true;
    });
    ASSERT_TRUE(session.PumpUntil([&] { return done; }));
    // A PNG file opens with an eight-byte signature whose second to fourth bytes spell "PNG", so a
    // longer result is required before looking inside.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(Graphics_Core::LoadImageMem_PNG(png.data(), static_cast<int>(png.size()), &pixels, &w, &h));
    int vw = 0, vh = 0;
    WebMenu_ViewSize(&vw, &vh);
    EXPECT_EQ(w, vw);
    EXPECT_EQ(h, vh);
    // Pixels are four bytes each, row after row. In a view 800 wide, the alpha at (200, 150) would
    // be byte (150 * 800 + 200) * 4 + 3 = 480803.
    auto at = [&](int x, int y, int c) { return static_cast<int>(pixels[(static_cast<size_t>(y) * w + x) * 4 + c]); };
    // Inside the half-transparent red box, straight alpha.
    EXPECT_NEAR(at(200, 150, 0), 255, 1);
    EXPECT_NEAR(at(200, 150, 1), 0, 1);
    EXPECT_NEAR(at(200, 150, 2), 0, 1);
    // Alpha 128 beside a red of 255 is what proves straight alpha: premultiplied colour would give
    // a red near 128.
    EXPECT_NEAR(at(200, 150, 3), 128, 1);
    EXPECT_EQ(at(50, 50, 3), 0);
    EXPECT_EQ(at(700, 550, 3), 0);
    // The loader hands over an array that the caller must free. The checks since it was loaded are
    // EXPECTs, so a failed one does not skip this.
    delete[] pixels;
}

TEST_F(WebMenuView, DeveloperToolsAreOffByDefault) {
    ScopedEnv env;
    env.Set("QVX_WEBMENU_DEVTOOLS", nullptr);
    ASSERT_TRUE(session.OpenAndLoad());
    EXPECT_FALSE(WebMenu_DeveloperExtras());
}

TEST_F(WebMenuView, DeveloperToolsWithTheVariable) {
    ScopedEnv env;
    // Being set is enough: an empty value still turns the tools on. It is set before the open so
    // that the view starts with it.
    env.Set("QVX_WEBMENU_DEVTOOLS", "");
    ASSERT_TRUE(session.OpenAndLoad());
    EXPECT_TRUE(WebMenu_DeveloperExtras());
}

TEST_F(WebMenuView, AFailedPageProcessReloads) {
    ASSERT_TRUE(session.OpenAndLoad());
    EXPECT_EQ(WebMenu_LoadCount(), 1);
    WebMenu_TerminateWebProcess();
    // Messages are not cleared after the first load, so the reloaded page's "hello" is the second.
    // Both the page's greeting and the host's load count must show the reload.
    ASSERT_TRUE(session.PumpUntil([&] { return session.Count("hello") == 2 && WebMenu_LoadCount() == 2; }));
    // Calls after the reload meet the new page.
    WebMenu_Call("qvxEcho", "'again'", false);
    EXPECT_TRUE(session.WaitFor("echo:again"));
}

TEST_F(WebMenuView, ReloadsStopAfterThreeFailuresAMinute) {
    ASSERT_TRUE(session.OpenAndLoad());
    // The count starts at 2 because the first load is number 1. Three ended processes bring loads
    // 2, 3 and 4; the fourth, after the loop, must bring none.
    for (int i = 2; i <= 4; ++i) {
        WebMenu_TerminateWebProcess();
        ASSERT_TRUE(session.PumpUntil([&] { return session.Count("hello") == i && WebMenu_LoadCount() == i; })) << i;
    }
    WebMenu_TerminateWebProcess();
    // A reload that must not happen cannot be waited for, so a fixed time passes before the counts
    // are checked.
    session.PumpFor(2.0);
    EXPECT_EQ(session.Count("hello"), 4);
    EXPECT_EQ(WebMenu_LoadCount(), 4);
}

// A page process that ends while the game quits (a logout's signals reach
// the whole process group) is not started again: the quit is saving.
TEST_F(WebMenuView, AQuittingGameStartsNoPageProcessAgain) {
    ASSERT_TRUE(session.OpenAndLoad());
    OS_Core::gWantShutdown = true;
    WebMenu_TerminateWebProcess();
    // The engine's own loop turns (a quitting game's pump leaves them out).
    for (int i = 0; i < 20; ++i) {
        WebMenu_PumpFor(100);
        session.Pump();
    }
    // The flag is global and would reach later tests. It is reset before the checks, and nothing
    // between setting and resetting it can leave the test early.
    OS_Core::gWantShutdown = false;
    EXPECT_EQ(session.Count("hello"), 1);
    EXPECT_EQ(WebMenu_LoadCount(), 1);
}

TEST_F(WebMenuView, TheProcessKeepsItsNumberFormat) {
    ScopedEnv env;
    env.Set("LC_ALL", "de_DE.UTF-8");
    ASSERT_TRUE(session.OpenAndLoad());
    char text[32];
    // The decimal sign of %f follows the process locale, which GTK by default takes from the
    // environment when it starts. Under the German one this would print "0,750000".
    std::snprintf(text, sizeof text, "%f", 0.75);
    EXPECT_STREQ(text, "0.750000");
}

TEST_F(WebMenuView, TheStartAddressCarriesTheVariables) {
    ScopedEnv env;
    env.Set("QVX_WEBMENU_TOUR", "1");
    env.Set("QVX_WEBMENU_STILL", "x");
    ASSERT_TRUE(session.OpenAndLoad());
    // Only the presence of a variable reaches the address: the values "1" and "x" both end up as
    // empty parameters.
    EXPECT_EQ(WebMenu_CurrentAddress(), "qvx://app/index.html?tour=&still=");
}

}  // namespace
