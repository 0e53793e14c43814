// What the menu view may load and open: only the game's own pages load, web
// and mail addresses chosen by the player open in the system's browser, and
// no frame posts messages.

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/webmenu/webmenu.h"
#include "tests/support/scoped_env.h"
#include "tests/support/sdl_mouse_events.h"
#include "tests/support/temp_files.h"
#include "tests/support/webmenu_session.h"

namespace {

void Click(int x, int y) {
    for (bool down : {true, false}) {
        SDL_Event event = sdl_mouse::LeftButton(0, down, x, y);
        SDL_PushEvent(&event);
    }
}

// A fake xdg-open first on PATH that records each address it is given.
class WebMenuPolicy : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/webmenu_open_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        RemoveAtExit(pattern);
        folder = pattern;
        log = folder + "/opened.txt";
        const std::string script = folder + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log << "'\n";
        chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        env.Set("PATH", (folder + ":" + (path ? path : "/usr/bin:/bin")).c_str());
        ASSERT_TRUE(session.OpenAndLoad());
    }

    std::vector<std::string> Opened() {
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    ScopedEnv env;
    std::string folder, log;
    WebMenuSession session{ZTP_WEBMENU_PAGES};
};

TEST_F(WebMenuPolicy, WebLinksOpenOutsideOnce) {
    Click(50, 315);
    ASSERT_TRUE(session.PumpUntil([&] { return Opened().size() >= 1; }, 15.0));
    Click(130, 315);
    ASSERT_TRUE(session.PumpUntil([&] { return Opened().size() >= 2; }, 15.0));
    session.PumpFor(1.0);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"https://example.org/page", "https://example.org/blank"}));
    EXPECT_EQ(WebMenu_CurrentAddress(), "qvx://app/index.html");
    EXPECT_EQ(WebMenu_LoadCount(), 1);
}

TEST_F(WebMenuPolicy, OtherLinksOpenAndLoadNothing) {
    // ftp, "QVX://app/x", javascript: and qvx://other/.
    for (int x : {210, 290, 370, 450}) Click(x, 315);
    session.PumpFor(2.0);
    WebMenu_Call("qvxOpen", "", false);
    ASSERT_TRUE(session.WaitFor("opened:no"));
    session.PumpFor(1.0);
    EXPECT_TRUE(Opened().empty());
    EXPECT_EQ(WebMenu_CurrentAddress(), "qvx://app/index.html");
    EXPECT_EQ(WebMenu_LoadCount(), 1);
    EXPECT_FALSE(session.Has("js"));
    EXPECT_EQ(session.Count("hello"), 1);
}

TEST_F(WebMenuPolicy, FramesPostNothing) {
    WebMenu_Call("qvxFrames", "", false);
    ASSERT_TRUE(session.WaitFor("frames done"));
    session.PumpFor(0.5);
    EXPECT_FALSE(session.Has("sub"));
    EXPECT_FALSE(session.Has("data"));
    EXPECT_FALSE(session.Has("srcdoc"));
    // Not even loaded: a loaded frame would call its parent.
    EXPECT_FALSE(session.Has("echo:sub loaded"));
    EXPECT_FALSE(session.Has("echo:srcdoc loaded"));
    EXPECT_EQ(WebMenu_CurrentAddress(), "qvx://app/index.html");
}

}  // namespace
