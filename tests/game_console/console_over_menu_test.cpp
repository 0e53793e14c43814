// The developer console and the achievement banner over the HTML menus: the
// game started in-process with its menus on, under a display (Xvfb when there
// is none); the frame is read back just before it is presented, after the
// menu page has been composited over it.
#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/ui/kesp_dev_console.h"
#include "engine/webmenu/webmenu.h"
#include "game/app/app_seams.h"
#include "game/app/app_services.h"
#include "game/app/my_app.h"
#include "game/levels/game.h"
#include "game/ui/gc_popup.h"
#include "game/webmenu/webmenu_services.h"
#include "tests/support/running_game.h"
#include "tests/support/sdl_mouse_events.h"
#include "tests/support/temp_files.h"
#include "tests/support/window_readback.h"

namespace {

// The frame after everything the application draws, before it is shown.
void (*gAppLayer)(Graphics&) = nullptr;
bool gWantFrame = false;
std::vector<unsigned char> gFrame;
int gFrameWidth = 0, gFrameHeight = 0;
void CaptureAfterEverything(Graphics& graphics) {
    if (gAppLayer) gAppLayer(graphics);
    if (!gWantFrame || !OS_Core::gWindow) return;
    gWantFrame = false;
    ReadWindowBackBuffer(gFrame, gFrameWidth, gFrameHeight);
}

void RunUpdates(int n) {
    const int32_t until = gApp.mUpdateCount + n;
    RunUntil([&] { return gApp.mUpdateCount >= until; }, 30);
}

std::vector<unsigned char> Frame(const std::string& png) {
    gFrame.clear();
    gWantFrame = true;
    RunUntil([] { return !gWantFrame; }, 10);
    if (!gFrame.empty()) Graphics_Core::SaveImage_PNG(png.c_str(), gFrame.data(), gFrameWidth, gFrameHeight);
    return gFrame;
}

// A page rectangle in the frame's pixels.
struct PixelRect {
    int x0, y0, x1, y1;
};
PixelRect ToPixels(float x, float y, float w, float h) {
    const Graphics& g = gApp.mGraphics;
    const float sx = static_cast<float>(gFrameWidth) / static_cast<float>(g.mPageSize.width);
    const float sy = static_cast<float>(gFrameHeight) / static_cast<float>(g.mPageSize.height);
    const float ox = g.mLetterbox.x * 0.5f, oy = g.mLetterbox.y * 0.5f;
    PixelRect r{static_cast<int>((x + ox) * sx), static_cast<int>((y + oy) * sy), static_cast<int>((x + w + ox) * sx),
                static_cast<int>((y + h + oy) * sy)};
    if (r.x0 < 0) r.x0 = 0;
    if (r.y0 < 0) r.y0 = 0;
    if (r.x1 > gFrameWidth) r.x1 = gFrameWidth;
    if (r.y1 > gFrameHeight) r.y1 = gFrameHeight;
    return r;
}

const unsigned char* At(const std::vector<unsigned char>& frame, int x, int y) {
    return &frame[(static_cast<size_t>(y) * gFrameWidth + x) * 4];
}

#define CHECK_OR_FAIL(cond)                                                  \
    do {                                                                     \
        if (!(cond)) {                                                       \
            std::fprintf(stderr, "failed: %s (line %d)\n", #cond, __LINE__); \
            return false;                                                    \
        }                                                                    \
    } while (0)

bool ConsoleAndBannerOverTheMenu(const std::string& home) {
    CHECK_OR_FAIL(RunUntil([] { return PageSaid("ready"); }, 60));
    CHECK_OR_FAIL(gWebMenuState == kWebMenuShown);
    CHECK_OR_FAIL(gDevConsole != nullptr);
    RunFor(1000);
    gAppLayer = Graphics::gAboveOverlay;
    Graphics::gAboveOverlay = CaptureAfterEverything;
    const int before = WebMenu_CompositeCount();
    const std::vector<unsigned char> plain = Frame(home + "/plain.png");
    CHECK_OR_FAIL(!plain.empty());
    CHECK_OR_FAIL(WebMenu_CompositeCount() > before);

    // The console over the page's lower left, a banner arriving at the top.
    gDevConsole->Hide(false);
    gDevConsole->Resize(30.0f, 150.0f, 220.0f, 120.0f);
    gApp.GetAchievement(String("CatLady"));
    RunUpdates(40);
    CHECK_OR_FAIL(gShowingPopup != nullptr && gShowingPopup->mArrived);
    const std::vector<unsigned char> shown = Frame(home + "/shown.png");
    CHECK_OR_FAIL(shown.size() == plain.size());
    CHECK_OR_FAIL(WebMenu_CompositeCount() > before + 1);

    // The console's half-black ground darkens the page inside its frame
    // (its text lines aside).
    const PixelRect inside = ToPixels(30.0f + 12.0f, 150.0f + 20.0f, 220.0f - 24.0f, 120.0f - 30.0f);
    int halved = 0, lit = 0, total = 0;
    for (int y = inside.y0; y < inside.y1; ++y)
        for (int x = inside.x0; x < inside.x1; ++x) {
            const unsigned char* p = At(plain, x, y);
            const unsigned char* s = At(shown, x, y);
            ++total;
            lit += p[0] + p[1] + p[2] >= 24;
            bool half = true;
            for (int c = 0; c < 3; ++c) half = half && std::abs(s[c] - p[c] / 2) <= 3;
            halved += half;
        }
    std::fprintf(stderr, "console: %d of %d pixels halved, %d lit\n", halved, total, lit);

    // The banner's white title and text over the top of the page.
    int pw = 0, ph = 0;
    float mx = 0.0f, my = 0.0f;
    gApp.PageAndLetterbox(pw, ph, mx, my);
    const float cx = (static_cast<float>(pw) - mx) / 2.0f;
    const float half = gShowingPopup->mWidth / 2.0f;
    const PixelRect banner = ToPixels(cx - half, gShowingPopup->mY - 22.0f, 2.0f * half, 30.0f);
    int whiteBefore = 0, whiteAfter = 0;
    for (int y = banner.y0; y < banner.y1; ++y)
        for (int x = banner.x0; x < banner.x1; ++x) {
            const unsigned char* p = At(plain, x, y);
            const unsigned char* s = At(shown, x, y);
            whiteBefore += p[0] >= 0xF0 && p[1] >= 0xF0 && p[2] >= 0xF0;
            whiteAfter += s[0] >= 0xF0 && s[1] >= 0xF0 && s[2] >= 0xF0;
        }
    std::fprintf(stderr, "banner: %d white pixels before, %d after\n", whiteBefore, whiteAfter);
    Graphics::gAboveOverlay = gAppLayer;
    CHECK_OR_FAIL(total > 1000);
    // The page really lies under the console: halving must show.
    CHECK_OR_FAIL(lit * 10 >= total * 9);
    CHECK_OR_FAIL(halved * 2 >= total);
    CHECK_OR_FAIL(whiteAfter >= whiteBefore + 100);
    return true;
}

// A page point as the window's pixel point SDL's mouse events carry.
void PageToWindow(float x, float y, int* wx, int* wy) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(OS_Core::gWindow, &ww, &wh);
    const Graphics& g = gApp.mGraphics;
    *wx =
        static_cast<int>((x + g.mLetterbox.x * 0.5f) * static_cast<float>(ww) / static_cast<float>(g.mPageSize.width));
    *wy =
        static_cast<int>((y + g.mLetterbox.y * 0.5f) * static_cast<float>(wh) / static_cast<float>(g.mPageSize.height));
}

// The mouse events this test pushes carry this device number. The tests of
// one run share an X server, whose real pointer sends motion to a window
// mapped or unmapped under it: such motion in the middle of a drag would
// move the console by where the pointer happens to be.
constexpr Uint32 kTestMouse = 0x5EED;
int OnlyTheTestsMouse(void*, SDL_Event* e) {
    switch (e->type) {
        case SDL_MOUSEMOTION:
            return e->motion.which == kTestMouse;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return e->button.which == kTestMouse;
        case SDL_MOUSEWHEEL:
            return 0;
        default:
            return 1;
    }
}

// The left button pressed at one page point, moved in steps to another with
// the button held, and released there, as SDL events a few updates apart.
void Drag(float x0, float y0, float x1, float y1) {
    const Uint32 window = SDL_GetWindowID(OS_Core::gWindow);
    auto push = [&](Uint32 type, float x, float y) {
        int wx = 0, wy = 0;
        PageToWindow(x, y, &wx, &wy);
        SDL_Event e = type == SDL_MOUSEMOTION
                          ? sdl_mouse::Motion(window, wx, wy, true, kTestMouse)
                          : sdl_mouse::LeftButton(window, type == SDL_MOUSEBUTTONDOWN, wx, wy, kTestMouse);
        SDL_PushEvent(&e);
        RunUpdates(3);
    };
    push(SDL_MOUSEBUTTONDOWN, x0, y0);
    for (int i = 1; i <= 4; ++i)
        push(SDL_MOUSEMOTION, x0 + (x1 - x0) * static_cast<float>(i) / 4.0f,
             y0 + (y1 - y0) * static_cast<float>(i) / 4.0f);
    push(SDL_MOUSEBUTTONUP, x1, y1);
}

// The console shown over the title's level rows: a click on its log lines
// starts no level under it, its title bar drags it and its right edge
// resizes it, as in play.
bool ConsoleTakesThePointerOverTheMenu() {
    CHECK_OR_FAIL(RunUntil([] { return PageSaid("ready"); }, 60));
    CHECK_OR_FAIL(gWebMenuState == kWebMenuShown);
    CHECK_OR_FAIL(gDevConsole != nullptr);
    SDL_SetEventFilter(OnlyTheTestsMouse, nullptr);
    RunFor(1000);
    gDevConsole->Hide(false);
    gDevConsole->Resize(10.0f, 80.0f, 280.0f, 130.0f);
    RunUpdates(5);
    // The middle of its log lines, over the first column's rows.
    Drag(150.0f, 160.0f, 150.0f, 160.0f);
    RunFor(2000);
    std::fprintf(stderr, "after the click: state %d, game %s\n", gWebMenuState, gGame ? "running" : "none");
    CHECK_OR_FAIL(gWebMenuState == kWebMenuShown);
    CHECK_OR_FAIL(gGame == nullptr);
    // The title bar moves it; the right edge widens it.
    Drag(150.0f, 84.0f, 190.0f, 114.0f);
    std::fprintf(stderr, "after the move: %g,%g %gx%g\n", gDevConsole->x, gDevConsole->y, gDevConsole->w,
                 gDevConsole->h);
    CHECK_OR_FAIL(std::fabs(gDevConsole->x - 50.0f) <= 2.0f && std::fabs(gDevConsole->y - 110.0f) <= 2.0f);
    CHECK_OR_FAIL(gDevConsole->w == 280.0f && gDevConsole->h == 130.0f);
    const float right = gDevConsole->x + gDevConsole->w;
    Drag(right - 3.0f, 170.0f, right + 37.0f, 170.0f);
    std::fprintf(stderr, "after the resize: %g,%g %gx%g\n", gDevConsole->x, gDevConsole->y, gDevConsole->w,
                 gDevConsole->h);
    CHECK_OR_FAIL(std::fabs(gDevConsole->w - 320.0f) <= 2.0f);
    CHECK_OR_FAIL(gWebMenuState == kWebMenuShown && gGame == nullptr);
    return true;
}

// In the home MakeShownGameHome made and pointed this process at.
int RunChild(const std::string& home, bool (*check)(const std::string&)) {
    setenv("ZTP_NOAUDIO", "1", 1);
    if (!PrepareGameHere("ztp")) return 3;
    gApp.Go(false);
    const bool passed = check(home);
    gApp.Quit();
    gApp.Stop();
    OS_Core::Shutdown();
    return passed ? 0 : 1;
}

// Runs a check in a child that starts the game in a fresh home; the home
// stays for a look when it fails.
void RunInChild(bool (*check)(const std::string&)) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under Xvfb";
    const std::string home = MakeShownGameHome("ztp-console-menu-");
    ASSERT_FALSE(home.empty());
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) _exit(RunChild(home, check));
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << "; frames in " << home << " (plain.png, shown.png)";
    // The frames stay for a look when the case failed. The child's page
    // engine helpers may still write to its cache for a moment.
    if (!::testing::Test::HasFailure()) RemoveAtExitAndAfterChildren(home);
}

TEST(GameConsoleOverMenu, ConsoleAndBannerDrawOverTheCompositedPage) { RunInChild(ConsoleAndBannerOverTheMenu); }

TEST(GameConsoleOverMenu, ConsoleTakesThePointerOverThePage) {
    RunInChild([](const std::string&) { return ConsoleTakesThePointerOverTheMenu(); });
}

}  // namespace
