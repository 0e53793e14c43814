/*
 * Sends text queries to the platform layer and checks the answer, then looks for the effect in
 * SDL's own state, in the engine's globals or in captured output. The fixture opens the window
 * before each test and closes it afterwards, so a test body can rely on OS_Core::gWindow. Globals
 * outlive that cycle, which is why some tests set them back by hand. Tests about the pointer, the
 * cursor and real window sizes use a variant of the fixture that shows its window.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "tests/platform_window/platform_test_support.h"

namespace {

using PlatformQuery = PlatformWindowTest;

// Upper case returns the window pointer as an integer; lower case fills a record and returns 1.
// Mixed case or an extra letter gets 0, unlike the table rows tested below.
TEST_F(PlatformQuery, OnlyTheTwoExactFormsOfWindowAnswer) {
    EXPECT_EQ(OS_Core::Query("WINDOW"), reinterpret_cast<intptr_t>(OS_Core::gWindow));
    // Filled with -1 so that the 0 expected in the third slot proves it was written.
    int record[3] = {-1, -1, -1};
    // Above the 569 by 320 minimum that start-up sets, so SDL takes the size unchanged.
    SDL_SetWindowSize(OS_Core::gWindow, 700, 500);
    EXPECT_EQ(OS_Core::Query("window", record), 1);
    EXPECT_EQ(record[0], 700);
    EXPECT_EQ(record[1], 500);
    EXPECT_EQ(record[2], 0);
    for (const char* other : {"Window", "wINDOW", "WINDOw", "windows"}) EXPECT_EQ(OS_Core::Query(other, record), 0);
    EXPECT_EQ(OS_Core::Query(nullptr), 0);
}

// The upper-case query in the middle must leave the window full screen; only the exact lower-case
// form ends it.
TEST_F(PlatformQuery, FullscreenQueriesCompareExactly) {
    EXPECT_EQ(OS_Core::Query("fullscreen:on"), 0);
    // SDL's desktop full-screen flag contains this bit too, so the check holds for either kind of
    // full screen.
    EXPECT_TRUE(SDL_GetWindowFlags(OS_Core::gWindow) & SDL_WINDOW_FULLSCREEN);
    OS_Core::Query("FULLSCREEN:OFF");
    EXPECT_TRUE(SDL_GetWindowFlags(OS_Core::gWindow) & SDL_WINDOW_FULLSCREEN);
    OS_Core::Query("fullscreen:off");
    EXPECT_FALSE(SDL_GetWindowFlags(OS_Core::gWindow) & SDL_WINDOW_FULLSCREEN);
}

// Each row gives a query, its answer and the exact text it prints. An empty text means that the
// query must print nothing, and unknown queries answer 0 in silence.
TEST_F(PlatformQuery, TableRowsIgnoreCase) {
    struct Row {
        const char* query;
        intptr_t answer;
        const char* printed;
    };
    // Two different values, so that an answer with top and bottom exchanged would fail.
    OS_Core::gReserveTopScreen = 44;
    OS_Core::gReserveBottomScreen = 34;
    const Row rows[] = {
        {"rate:now", 0, "Request Rating...\n"},
        {"RATE:", 0, "Request Rating...\n"},
        {"glrecover:?", 1, ""},
        {"GLRecover:on", 0, "GLRECOVER is on...\n"},
        {"glrecover:OFF", 0, "GLRECOVER is off...\n"},
        {"reservescreen_top", 44, ""},
        {"RESERVESCREEN_BOTTOM", 34, ""},
        {"fakephone:iPhone", 0, ""},
        {"FAKEWEB:x", 0, ""},
        {"ENABLE_MULTITOUCH", 0, ""},
        {"FINISH_MULTITASKING", 0, ""},
        {"core:outofbattery", 0, ""},
        {"playservices:signout", 0, ""},
        {"no such query", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.query);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(OS_Core::Query(row.query), row.answer);
        // The capture works on the file descriptor, so text still held in the stdio buffer has to
        // be flushed to count.
        std::fflush(stdout);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), row.printed);
    }
    OS_Core::gReserveTopScreen = 0;
    OS_Core::gReserveBottomScreen = 0;
}

TEST_F(PlatformQuery, SwitchesSetTheirGlobals) {
    OS_Core::gLegacySandbox = false;
    // The answer follows gLegacySandbox: 0 while it is false, 1 once the legacysandbox query has
    // set it.
    EXPECT_EQ(OS_Core::Query("CLOUD_IN_SANDBOX"), 0);
    EXPECT_EQ(OS_Core::Query("legacysandbox"), 0);
    EXPECT_TRUE(OS_Core::gLegacySandbox);
    EXPECT_EQ(OS_Core::Query("cloud_in_sandbox"), 1);
    OS_Core::gLegacySandbox = false;

    EXPECT_EQ(OS_Core::Query("backbutton_override"), 0);
    EXPECT_TRUE(OS_Core::gBackButtonOverride);
    OS_Core::Query("BACKBUTTON_NORMAL");
    EXPECT_FALSE(OS_Core::gBackButtonOverride);

    // Two up and two down, in mixed case. The count has to be 0 again before tear-down, because
    // Shutdown waits for open critical sections.
    OS_Core::Query("CRITICAL++");
    OS_Core::Query("CRITICAL++");
    EXPECT_EQ(OS_Core::gCriticalThreadCount.load(), 2);
    OS_Core::Query("critical--");
    OS_Core::Query("CRITICAL--");
    EXPECT_EQ(OS_Core::gCriticalThreadCount.load(), 0);
}

// Case is ignored but the whole name must match: one letter more, or a null name, gives a null
// pointer.
TEST_F(PlatformQuery, QueryStringAnswersOnlyTheVersion) {
    EXPECT_STREQ(OS_Core::QueryString("core:version"), "Linux Version");
    EXPECT_STREQ(OS_Core::QueryString("CORE:Version"), "Linux Version");
    EXPECT_EQ(OS_Core::QueryString("core:versions"), nullptr);
    EXPECT_EQ(OS_Core::QueryString(nullptr), nullptr);
    EXPECT_TRUE(OS_Core::WillAppProcessInBackground());
}

TEST_F(PlatformQuery, GraphicsQueries) {
    EXPECT_EQ(Graphics_Core::Query("kludgergba"), 1);
    EXPECT_EQ(Graphics_Core::Query("NoShaders"), 0);
    Graphics_Core::Query("RecoverTextures:yes");
    EXPECT_TRUE(Graphics_Core::gRecoverGL);
    Graphics_Core::Query("recovertextures:NO");
    EXPECT_FALSE(Graphics_Core::gRecoverGL);
    // A page of 800 by 450 on a resolution of 1600 by 900 gives a factor of 2. Touch 401, 451
    // halves to 200.5, 225.5 and loses the fraction; page 10, 10 becomes 20, 20.
    Graphics_Core::Query(0LL, 800, 450, 1600, 900);
    int x = 401, y = 451;
    Graphics_Core::ConvertTouchResolutionToPage(&x, &y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 225);
    x = 10, y = 10;
    Graphics_Core::ConvertPageToResolution(&x, &y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 20);
    // Equal sizes make the conversion one to one again.
    Graphics_Core::Query(0LL, 800, 600, 800, 600);
}

// Hidden() is asked in the fixture's SetUp before Startup runs, so returning false here clears
// ZTP_HIDDEN in time for the window to be shown.
class PlatformMouse : public PlatformWindowTest {
protected:
    bool Hidden() const override { return false; }
};

// Full screen on and off, also without a window manager (the tests' plain
// X server): the window's real size is the one SDL reports throughout, the
// display's while full screen, and the windowed size comes back after.
TEST_F(PlatformMouse, FullscreenOnAndOffKeepTheRealSizeAndTheReportedOneTogether) {
    // Differs from the 800 by 600 of start-up, so a return to the default size would not pass for
    // a return to the earlier one.
    SDL_SetWindowSize(OS_Core::gWindow, 700, 500);
    DropPendingMessages();
    int real[2] = {0, 0}, said[2] = {0, 0};
    // Pumps events for about 200 ms (20 rounds of 10 ms) so that the display server's resize can
    // arrive before both sizes are read. A failed ASSERT_TRUE leaves only this lambda, not the
    // test.
    auto measure = [&] {
        for (int i = 0; i < 20; ++i) {
            DropPendingMessages();
            SDL_Delay(10);
        }
        ASSERT_TRUE(RealWindowSize(OS_Core::gWindow, &real[0], &real[1]));
        SDL_GetWindowSize(OS_Core::gWindow, &said[0], &said[1]);
    };
    SDL_Rect display;
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(OS_Core::gWindow), &display), 0);
    OS_Core::Query("fullscreen:on");
    measure();
    EXPECT_EQ(said[0], display.w);
    EXPECT_EQ(said[1], display.h);
    EXPECT_EQ(real[0], said[0]);
    EXPECT_EQ(real[1], said[1]);
    OS_Core::Query("fullscreen:off");
    measure();
    EXPECT_EQ(said[0], 700);
    EXPECT_EQ(said[1], 500);
    EXPECT_EQ(real[0], said[0]);
    EXPECT_EQ(real[1], said[1]);
}

TEST_F(PlatformMouse, LockMouseNeverKeepsTheMouseFree) {
    // The grab request; SDL confines the pointer while the window has the focus.
    auto grabbed = [] { return (SDL_GetWindowFlags(OS_Core::gWindow) & SDL_WINDOW_MOUSE_GRABBED) != 0; };
    OS_Core::Query("lockmouse:on");
    EXPECT_TRUE(grabbed());
    OS_Core::Query("LOCKMOUSE:OFF");
    EXPECT_FALSE(grabbed());
    OS_Core::Query("lockmouse:on");
    EXPECT_TRUE(grabbed());
    // This releases the grab held at the moment and also disarms later requests, as the last
    // lockmouse:on shows.
    OS_Core::Query("lockmouse:never");
    EXPECT_FALSE(grabbed());
    OS_Core::Query("lockmouse:on");
    EXPECT_FALSE(grabbed());
}

TEST_F(PlatformMouse, CursorTableAndSelection) {
    for (int i = 0; i < OS_Core::kCursorCount; ++i) {
        // Entry 5 is the one gap in the table; each other index must hold a cursor.
        if (i == 5)
            EXPECT_EQ(OS_Core::gCursor[i], nullptr);
        else
            EXPECT_NE(OS_Core::gCursor[i], nullptr) << i;
    }
    // No index is selected after start-up, so the first selection counts as a change.
    EXPECT_EQ(OS_Core::gCurrentCursor, -1);
    OS_Core::SetCursor(2);
    EXPECT_EQ(OS_Core::gCurrentCursor, 2);
    EXPECT_EQ(SDL_GetCursor(), OS_Core::gCursor[2]);
    // The same index again does not reach SDL.
    SDL_SetCursor(OS_Core::gCursor[0]);
    OS_Core::SetCursor(2);
    EXPECT_EQ(SDL_GetCursor(), OS_Core::gCursor[0]);
    // The empty entry keeps the cursor that is shown.
    OS_Core::SetCursor(5);
    EXPECT_EQ(OS_Core::gCurrentCursor, 5);
    EXPECT_EQ(SDL_GetCursor(), OS_Core::gCursor[0]);
    // Neither 9 nor -1 is accepted: the selection stays at 5.
    OS_Core::SetCursor(9);
    OS_Core::SetCursor(-1);
    EXPECT_EQ(OS_Core::gCurrentCursor, 5);
    OS_Core::SetCursor(7);
    EXPECT_EQ(SDL_GetCursor(), OS_Core::gCursor[7]);
}

TEST_F(PlatformMouse, ShowCursorActsOnChangesOnly) {
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    OS_Core::ShowCursor(false);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // SDL is switched directly, behind the engine's back. The repeated ShowCursor(false) matches
    // the state the engine remembers, so the cursor stays visible; the second half does the same
    // with true.
    SDL_ShowCursor(SDL_ENABLE);
    OS_Core::ShowCursor(false);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    OS_Core::ShowCursor(true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    SDL_ShowCursor(SDL_DISABLE);
    OS_Core::ShowCursor(true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

TEST_F(PlatformMouse, SetCursorPosWarpsInTheWindowWithTheWarpHint) {
    // The pointer is shared with tests running beside this one: try a few times.
    int wx = 0, wy = 0, gx = 0, gy = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        OS_Core::SetCursorPos(123, 45);
        // Read anew on each attempt, since the expected global position is the window's origin
        // plus 123, 45.
        SDL_GetWindowPosition(OS_Core::gWindow, &wx, &wy);
        SDL_GetGlobalMouseState(&gx, &gy);
        if (gx == wx + 123 && gy == wy + 45) break;
    }
    EXPECT_EQ(gx, wx + 123);
    EXPECT_EQ(gy, wy + 45);
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_MOUSE_RELATIVE_WARP_MOTION), "1");
}

}  // namespace
