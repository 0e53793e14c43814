// Starting the menu host: without a display, with another host installed, and
// with a missing menu folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/webmenu/webmenu.h"
#include "tests/support/mapped_library.h"
#include "tests/support/scoped_env.h"
#include "tests/support/webmenu_session.h"

namespace {

// Both variables are cleared because GTK can start on X11 or on Wayland. The failed open must
// leave an error text behind, and the other calls must still return with defined results.
TEST(WebMenuStart, WithoutADisplayTheMenusCannotStart) {
    ScopedEnv env;
    env.Set("DISPLAY", nullptr);
    env.Set("WAYLAND_DISPLAY", nullptr);
    WebMenu_Call("qvxEcho", "'never'", true);
    WebMenu_Open();
    EXPECT_FALSE(WebMenu_IsStarted());
    EXPECT_FALSE(WebMenu_StartError().empty());
    // The preset text shows that a poll with nothing to give returns false and leaves its argument
    // alone.
    std::string out = "untouched";
    EXPECT_FALSE(WebMenu_Poll(&out));
    EXPECT_EQ(out, "untouched");
    // The callback must run before the snapshot call returns, since nothing is pumped before the
    // check. Starting from "unset" tells an empty result from no result.
    bool called = false;
    std::string png = "unset";
    WebMenu_Snapshot([&](const std::string& bytes) {
        called = true;
        png = bytes;
    });
    EXPECT_TRUE(called);
    EXPECT_EQ(png, "");
    WebMenu_PumpOnce();
    // A second open tries nothing more.
    WebMenu_Open();
    EXPECT_FALSE(WebMenu_IsStarted());
}

// Records what reaches it.
class RecordingHost : public WebMenuHost {
public:
    void Open() override { log.push_back("open"); }
    void Show(bool show) override { log.push_back(show ? "show" : "hide"); }
    void Call(const std::string& fn, const std::string& arg, bool show) override {
        log.push_back("call " + fn + " " + arg + (show ? " show" : ""));
    }
    bool Poll(std::string* out) override {
        // This poll has a message each time, so a loop that polls until false would never end on
        // it; the test polls once.
        log.push_back("poll");
        *out = "message";
        return true;
    }
    void Snapshot(std::function<void(const std::string&)> done) override {
        log.push_back("snapshot");
        done("png");
    }
    std::vector<std::string> log;
};

TEST(WebMenuStart, AnInstalledHostTakesEveryCall) {
    RecordingHost host;
    WebMenu_SetHost(&host);
    WebMenu_Open();
    WebMenu_Show(false);
    WebMenu_Call("qvxEvent", "{ev:'left'}", true);
    std::string out;
    EXPECT_TRUE(WebMenu_Poll(&out));
    EXPECT_EQ(out, "message");
    std::string png;
    WebMenu_Snapshot([&](const std::string& bytes) { png = bytes; });
    EXPECT_EQ(png, "png");
    // The host is a local of this test, so it is taken out before it goes out of scope. The checks
    // above are EXPECTs, which carry on after a failure, so this line is still reached.
    WebMenu_SetHost(nullptr);
    EXPECT_EQ(host.log,
              (std::vector<std::string>{"open", "hide", "call qvxEvent {ev:'left'} show", "poll", "snapshot"}));
    // The WebKit host is back and was never started.
    EXPECT_FALSE(WebMenu_IsStarted());
    EXPECT_NE(&WebMenu_GetHost(), &host);
}

TEST(WebMenuStart, TheWebEngineLoadsOnlyWhenTheMenusOpen) {
    // The checks below need a process that has not mapped the view's library yet, so the case is
    // skipped when an earlier one has.
    if (LibraryMapped("libztp_webmenu_gtk")) GTEST_SKIP() << "an earlier case of this process loaded the view";
    WebMenuSession session{ZTP_WEBMENU_PAGES};
    WebMenu_Show(false);
    std::string out = "untouched";
    EXPECT_FALSE(WebMenu_Poll(&out));
    EXPECT_EQ(out, "untouched");
    WebMenu_PumpOnce();
    EXPECT_FALSE(WebMenu_IsShown());
    EXPECT_FALSE(WebMenu_IsStarted());
    EXPECT_EQ(WebMenu_Texture(), -1);
    EXPECT_EQ(WebMenu_CurrentAddress(), "");
    EXPECT_FALSE(LibraryMapped("libztp_webmenu_gtk"));
    EXPECT_FALSE(LibraryMapped("libwebkit2gtk"));
    WebMenu_Open();
    EXPECT_TRUE(LibraryMapped("libztp_webmenu_gtk"));
    EXPECT_TRUE(LibraryMapped("libwebkit2gtk"));
    ASSERT_TRUE(WebMenu_IsStarted()) << WebMenu_StartError();
    // The hide asked before the view existed holds.
    EXPECT_FALSE(WebMenu_IsShown());
}

TEST(WebMenuStart, AMissingFolderIsNamedOnceAndServesNothing) {
    WebMenuSession session("/tmp/webmenu_no_such_folder/");
    testing::internal::CaptureStderr();
    WebMenu_Open();
    ASSERT_TRUE(WebMenu_IsStarted());
    // The result is asserted only after the capture ends, so a timeout here does not leave the
    // test with stderr still captured.
    const bool loaded = session.PumpUntil([] { return WebMenu_LoadCount() >= 1; });
    WebMenu_Call("qvxEcho", "'x'", false);
    session.PumpFor(1.0);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded);
    const std::string line = "WebMenu: no menu folder /tmp/webmenu_no_such_folder/";
    const size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    // Searching from one past the first match finds a second copy. If there was no first match,
    // npos + 1 wraps to 0 and the whole log is searched again, so only the check above fails.
    EXPECT_EQ(log.find(line, first + 1), std::string::npos);
    EXPECT_TRUE(session.messages.empty());
}

}  // namespace
