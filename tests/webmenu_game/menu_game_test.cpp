// The game started in-process as main starts it, with its HTML menus on,
// under a display (Xvfb when there is none): per-user folders in a fresh
// temporary folder, the mixer on SDL's dummy driver, the built pages. Only
// SDL key events and an SDL virtual pad drive it; the page's messages are
// read from the game log. One start per process: ctest runs every test in
// its own.
#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/audio/kesp_sound.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/ui/kesp_input.h"
#include "engine/webmenu/webmenu.h"
#include "game/app/app_seams.h"
#include "game/app/app_services.h"
#include "game/app/game_log.h"
#include "game/app/my_app.h"
#include "game/app/pad_navigation.h"
#include "game/app/pick_controls.h"
#include "game/app/settings_dialog.h"
#include "game/levels/game.h"
#include "game/replay/replay.h"
#include "game/ui/dialog.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/dialog_slider.h"
#include "game/ui/gc_popup.h"
#include "game/webmenu/webmenu_bridge.h"
#include "game/webmenu/webmenu_services.h"
#include "game/world/world.h"
#include "tests/support/running_game.h"
#include "tests/support/sdl_mouse_events.h"
#include "tests/support/temp_files.h"
#include "tests/support/virtual_pad.h"
#include "tests/support/window_readback.h"

namespace {

// The real host, with the events that go to the page counted on the way.
class CountingHost : public WebMenuHost {
public:
    explicit CountingHost(WebMenuHost& real) : mReal(real) {}
    void Open() override { mReal.Open(); }
    void Show(bool show) override { mReal.Show(show); }
    void Call(const std::string& fn, const std::string& arg, bool show) override {
        if (fn == "qvxEvent") events.push_back(arg);
        if (fn == "qvxReply") replies.push_back(arg);
        mReal.Call(fn, arg, show);
    }
    bool Poll(std::string* out) override {
        if (!mReal.Poll(out)) return false;
        polled.push_back(*out);
        return true;
    }
    void Snapshot(std::function<void(const std::string&)> done) override { mReal.Snapshot(std::move(done)); }
    int Count(const std::string& event) const {
        int n = 0;
        for (const std::string& e : events) n += e == event;
        return n;
    }
    // Whether the page sent a command of this name.
    bool Sent(const std::string& cmd) const {
        for (const std::string& m : polled)
            if (m.find("\"cmd\":\"" + cmd + "\"") != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> events, replies, polled;

private:
    WebMenuHost& mReal;
};

// The frame read back before it is shown, after the host's overlay.
void (*gHostOverlay)(Graphics&) = nullptr;
bool gWantCapture = false;
std::vector<unsigned char> gCapture;
int gCaptureWidth = 0, gCaptureHeight = 0;
void CaptureOverlay(Graphics& graphics) {
    if (gHostOverlay) gHostOverlay(graphics);
    if (!gWantCapture || !OS_Core::gWindow) return;
    gWantCapture = false;
    ReadWindowBackBuffer(gCapture, gCaptureWidth, gCaptureHeight);
}

// The standard output and error streams of the process go to a file while
// it lives.
class CapturedOutput {
public:
    explicit CapturedOutput(const std::string& file) : mFile(file) {
        std::fflush(stdout);
        std::fflush(stderr);
        mOut = dup(1);
        mErr = dup(2);
        FILE* f = std::fopen(file.c_str(), "w");
        if (!f) return;
        dup2(fileno(f), 1);
        dup2(fileno(f), 2);
        std::fclose(f);
    }
    ~CapturedOutput() { Restore(); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    // The streams back; what went to the file.
    std::string Restore() {
        if (mOut >= 0) {
            std::fflush(stdout);
            std::fflush(stderr);
            dup2(mOut, 1);
            dup2(mErr, 2);
            close(mOut);
            close(mErr);
            mOut = mErr = -1;
        }
        std::ifstream in(mFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string mFile;
    int mOut = -1, mErr = -1;
};

int gVerdict = -1;
void KeepVerdict(int status) { gVerdict = status; }

class MenuGameRun : public ::testing::Test {
protected:
    void SetUp() override {
        static bool started = false;
        if (started) GTEST_SKIP() << "the application starts once per process";
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under Xvfb";
        started = true;
        home = MakeShownGameHome("ztp-menu-run-");
        ASSERT_FALSE(home.empty());
    }

    void TearDown() override {
        RecorderSetBot(nullptr, nullptr);
        if (gHostOverlay && Graphics::gOverlay == CaptureOverlay) Graphics::gOverlay = gHostOverlay;
        if (!running) return;
        gApp.Quit();
        gApp.Stop();
        OS_Core::Shutdown();
        running = false;
        // The frames stay for a look when a case failed, or with
        // ZTP_KEEP_FRAMES set.
        if (!HasFailure() && !std::getenv("ZTP_KEEP_FRAMES")) {
            std::error_code ignored;
            std::filesystem::remove_all(home, ignored);
            // The page engine's own processes may write into the cache
            // folder until they end, after the process.
            RemoveAtExitAndAfterChildren(home);
        }
    }

    void Start(const char* commandLine, bool withSettings = true, const std::vector<std::string>& moreSettings = {}) {
        ASSERT_TRUE(PrepareGameHere(commandLine, withSettings, moreSettings));
        running = true;
        gApp.Go(false);
    }

    // A key pressed and released as SDL events, a few frames apart, with
    // the modifier keys held.
    void Key(SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event event;
            SDL_zero(event);
            event.type = type;
            event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.sym = key;
            event.key.keysym.mod = modifiers;
            event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
            event.key.windowID = OS_Core::gWindow ? SDL_GetWindowID(OS_Core::gWindow) : 0;
            SDL_PushEvent(&event);
            // The game polls its keys too: held for the frames in between,
            // or until a quit the key asked for stops the updates.
            auto* keys = const_cast<Uint8*>(SDL_GetKeyboardState(nullptr));
            const int until = gApp.mUpdateCount + 3;
            RunUntil([&] {
                keys[event.key.keysym.scancode] = type == SDL_KEYDOWN;
                return gApp.mUpdateCount >= until || OS_Core::WantShutdown();
            });
            keys[event.key.keysym.scancode] = 0;
        }
    }

    // Space as SDL gives it: the key, and the text it types.
    void Space() {
        SDL_Event text;
        SDL_zero(text);
        text.type = SDL_TEXTINPUT;
        text.text.windowID = OS_Core::gWindow ? SDL_GetWindowID(OS_Core::gWindow) : 0;
        text.text.text[0] = ' ';
        SDL_PushEvent(&text);
        Key(SDLK_SPACE);
    }

    // A left click at a window point as SDL events.
    void Click(int x, int y) {
        const Uint32 window = OS_Core::gWindow ? SDL_GetWindowID(OS_Core::gWindow) : 0;
        SDL_Event motion = sdl_mouse::Motion(window, x, y, false);
        SDL_PushEvent(&motion);
        RunFor(100);
        for (bool down : {true, false}) {
            SDL_Event event = sdl_mouse::LeftButton(window, down, x, y);
            SDL_PushEvent(&event);
            RunFor(100);
        }
    }

    // The pointer moved to a window point, no button pressed.
    void PointAt(int x, int y) {
        SDL_Event motion;
        SDL_zero(motion);
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = OS_Core::gWindow ? SDL_GetWindowID(OS_Core::gWindow) : 0;
        motion.motion.x = x;
        motion.motion.y = y;
        SDL_PushEvent(&motion);
        RunFor(300);
    }

    // The value of a script expression in the page, as text, through the
    // page's log; "(no answer)" when none comes.
    std::string PageAnswer(const std::string& expression) {
        static int asked = 0;
        const std::string tag = "answer " + std::to_string(++asked) + ": ";
        WebMenu_GetHost().Call("(function(){qvxSend('log',{text:'" + tag + "'+(" + expression + ")});})", "", false);
        if (!RunUntil([&] { return PageSaid(tag); }, 20)) return "(no answer)";
        const std::string log = GameLogTail(1 << 20);
        const size_t from = log.rfind("Web menus: " + tag) + 11 + tag.size();
        return log.substr(from, log.find('\n', from) - from);
    }

    // Whether the page shows this screen within ten seconds.
    bool Showing(const char* screen) {
        return RunUntil([&] { return PageAnswer("qvxMenu.current()") == screen; }, 10);
    }

    // A control's centre in window pixels.
    void ControlAt(const std::string& id, int* x, int* y) { ElementAt("document.getElementById('" + id + "')", x, y); }
    // Points at the control with this id until the page has the pointer over
    // it (a page just shown may still be moving, and the web engine takes the
    // motion in its own time); whether that came within seconds.
    bool HoverOver(const std::string& id, int seconds = 10) {
        return RunUntil(
            [&] {
                int x = 0, y = 0;
                ControlAt(id, &x, &y);
                PointAt(x, y);
                return PageAnswer("document.querySelector('#" + id + ":hover')?'over':'not over'") == "over";
            },
            seconds);
    }
    // The centre of the element a page expression gives, in window pixels.
    void ElementAt(const std::string& element, int* x, int* y) {
        std::istringstream said(PageAnswer("(function(){var r=(" + element +
                                           ").getBoundingClientRect();return Math.round(r.left+r.width/2)+' '+"
                                           "Math.round(r.top+r.height/2)+' '+innerWidth+' '+innerHeight;})()"));
        int px = 0, py = 0, pageWidth = 1, pageHeight = 1;
        said >> px >> py >> pageWidth >> pageHeight;
        int width = 0, height = 0;
        SDL_GetWindowSize(OS_Core::gWindow, &width, &height);
        *x = px * width / std::max(pageWidth, 1);
        *y = py * height / std::max(pageHeight, 1);
    }

    // Waits for the title page: "ready" logged, then a moment to settle.
    void WaitForTitle() {
        ASSERT_TRUE(RunUntil([] { return PageSaid("ready"); })) << GameLogTail(4096);
        ASSERT_NE(gWebMenuBridge, nullptr);
        RunFor(800);
    }

    // The next frame as drawn, the menu view composited over it: RGBA rows,
    // top first, also written to the home folder as NAME.png for a look.
    std::vector<unsigned char> Screen(int* width, int* height) {
        gCapture.clear();
        gWantCapture = true;
        // The menus put their overlay in place as they start: the capture
        // goes in front of it again.
        RunUntil(
            [] {
                if (Graphics::gOverlay != CaptureOverlay) {
                    gHostOverlay = Graphics::gOverlay;
                    Graphics::gOverlay = CaptureOverlay;
                }
                return !gWantCapture;
            },
            10);
        *width = gCaptureWidth;
        *height = gCaptureHeight;
        if (!gCapture.empty())
            Graphics_Core::SaveImage_PNG((home + "/frame-" + std::to_string(++shots) + ".png").c_str(), gCapture.data(),
                                         *width, *height);
        return gCapture;
    }

    // Whether, within 20 seconds, a frame shows at least these shares of
    // the two inks.
    struct Ink {
        int r, g, b;
        double share;
    };
    bool ScreenShows(Ink a, Ink b) {
        const uint32_t start = OS_Core::Tick();
        while (static_cast<uint32_t>(OS_Core::Tick() - start) < 20000u) {
            int w = 0, h = 0;
            const std::vector<unsigned char> screen = Screen(&w, &h);
            size_t hitsA = 0, hitsB = 0;
            for (size_t i = 0; i + 3 < screen.size(); i += 4) {
                hitsA += screen[i] == a.r && screen[i + 1] == a.g && screen[i + 2] == a.b;
                hitsB += screen[i] == b.r && screen[i + 1] == b.g && screen[i + 2] == b.b;
            }
            const double area = static_cast<double>(w) * h;
            lastShares = {hitsA / area, hitsB / area};
            if (w > 0 && hitsA / area >= a.share && hitsB / area >= b.share) return true;
            RunFor(300);
        }
        return false;
    }
    std::pair<double, double> lastShares;

    std::string Sandbox(const char* name) const {
        std::ifstream in(ResolvePath(String((std::string("sandbox://") + name).c_str())).c(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static void LoadMoves(const std::string& level) {
        QueuedMoves().clear();
        std::ifstream in(std::string(ZTP_SOURCE_ROOT) + "/data/levels/" + level + ".moves");
        long count = 0;
        unsigned long mask = 0;
        while (in >> count >> mask)
            for (long i = 0; i < count; ++i) QueuedMoves().push_back(static_cast<uint32_t>(mask));
    }

    // The direction the live fader of the stream moves: 1 in, -1 out, 0 none.
    static int Fading(SoundStream* stream) {
        ObjectManager& list = gApp.mAudio.mUpdateList;
        int direction = 0;
        for (int i = 0; i < list.mCount; ++i) {
            Object* object = list[i];
            if (object->mID != kSoundStreamFaderID || object->IsKilled()) continue;
            auto* fader = static_cast<SoundStreamFader*>(object);
            if (fader->mStream == stream) direction = fader->mStep > 0.0f ? 1 : -1;
        }
        return direction;
    }

    std::string home;
    bool running = false;
    int shots = 0;
};

TEST_F(MenuGameRun, TitleThenEnterPlaysAndStoredMovesWinNoviceLevel) {
    Start("ztp");
    WaitForTitle();
    EXPECT_EQ(gWebMenuState, kWebMenuShown);
    EXPECT_EQ(gGame, nullptr);
    // The title's night-dark ground and its gold-light name.
    EXPECT_TRUE(ScreenShows({0x16, 0x1a, 0x2a, 0.2}, {0xff, 0xec, 0x96, 0.005}))
        << lastShares.first << " " << lastShares.second;

    // Enter on the first row: NOVICELEVEL starts; its stored input wins it.
    LoadMoves("NOVICELEVEL");
    ASSERT_GT(QueuedMoves().size(), 100u);
    RecorderSetBot(QueuedMove, NoWinHook);
    Key(SDLK_RETURN);
    ASSERT_TRUE(RunUntil([] { return gWebMenuState == kWebMenuPlaying; }, 30)) << gWebMenuState;
    EXPECT_EQ(gWebMenuBuiltin, 0);
    ASSERT_NE(gGame, nullptr);
    EXPECT_STREQ(gGame->mLevelPath.c(), "data://NOVICELEVEL.nubbo");
    ASSERT_TRUE(RunUntil([] { return gWebMenuState == kWebMenuOverWin; }, 120)) << gWebMenuState;
    RecorderSetBot(nullptr, nullptr);
    EXPECT_TRUE(gApp.mWon[0]);
    // The report's picture of the win is the level as the player saw it win,
    // not the white of the win's flash.
    ASSERT_EQ(gLevelShot.size(), static_cast<size_t>(gLevelShotWidth) * 320u * 4u);
    size_t whitish = 0;
    for (size_t at = 0; at + 3 < gLevelShot.size(); at += 4) {
        const auto* p = reinterpret_cast<const unsigned char*>(&gLevelShot[at]);
        if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++whitish;
    }
    EXPECT_LT(whitish, gLevelShot.size() / 4 / 10) << "of " << gLevelShot.size() / 4 << " pixels";
    // The win screen over the level (its pictures a moment later): its
    // gold-light heading and timer, its night-light buttons; and the page
    // stored the win.
    RunFor(1500);
    EXPECT_TRUE(ScreenShows({0xff, 0xec, 0x96, 0.003}, {0x2a, 0x32, 0x4c, 0.01}))
        << lastShares.first << " " << lastShares.second;
    ASSERT_TRUE(RunUntil([&] { return Sandbox("wins.json").find("NOVICELEVEL") != std::string::npos; }, 10))
        << Sandbox("wins.json");

    // "Levels" (focused) goes back to the title.
    Key(SDLK_RETURN);
    ASSERT_TRUE(RunUntil([] { return gWebMenuState == kWebMenuShown && gGame == nullptr; }, 20)) << gWebMenuState;
    EXPECT_EQ(gWebMenuBuiltin, -1);
    EXPECT_TRUE(ScreenShows({0x16, 0x1a, 0x2a, 0.2}, {0xff, 0xec, 0x96, 0.005}))
        << lastShares.first << " " << lastShares.second;
    RunFor(1000);
    int w = 0, h = 0;
    Screen(&w, &h);
    // The level list now marks row 0 won (an id the page never used, so
    // the page ignores the answer).
    CountingHost counting(WebMenu_GetHost());
    WebMenuBridge_SetHost(&counting);
    gWebMenuBridge->Handle(R"({"cmd":"builtin.list","id":999999})");
    WebMenuBridge_SetHost(&WebMenu_GetHost());
    ASSERT_EQ(counting.replies.size(), 1u);
    EXPECT_EQ(counting.replies[0].rfind("{id:999999,result:[{won:true,resume:false,times:[", 0), 0u)
        << counting.replies[0];
}

// A win whose wins.json can't be written (a folder in its place): the win
// page says so instead of a best time, and so does the title after it, by
// the mouse; the folder stays.
TEST_F(MenuGameRun, AWinWhoseTimeCannotBeSavedIsToldOnTheWinPageAndTheTitle) {
    Start("ztp");
    WaitForTitle();
    const std::string wins = ResolvePath(String("sandbox://wins.json")).c();
    ASSERT_TRUE(std::filesystem::create_directories(wins + "/in the way"));
    LoadMoves("NOVICELEVEL");
    RecorderSetBot(QueuedMove, NoWinHook);
    Key(SDLK_RETURN);
    ASSERT_TRUE(RunUntil([] { return gWebMenuState == kWebMenuOverWin; }, 150)) << gWebMenuState;
    RecorderSetBot(nullptr, nullptr);
    const std::string told = "This win's time couldn't be saved: a folder stands in its place.";
    ASSERT_TRUE(RunUntil([&] { return PageAnswer("document.getElementById('won-best').textContent") == told; }, 20))
        << PageAnswer("document.getElementById('won-best').textContent");
    int w = 0, h = 0;
    RunFor(1000);
    Screen(&w, &h);
    int x = 0, y = 0;
    ControlAt("won-levels", &x, &y);
    Click(x, y);
    ASSERT_TRUE(RunUntil([&] { return PageAnswer("qvxMenu.current()") == "title"; }, 20));
    EXPECT_EQ(PageAnswer("document.getElementById('status-message').textContent"), told);
    RunFor(800);
    Screen(&w, &h);
    EXPECT_TRUE(std::filesystem::is_directory(wins + "/in the way"));
}

// Winning NOVICELEVEL with five other built-in levels won earns "six levels
// won": its banner waits for the win page and starts three seconds after the
// page's first frame over the game, so the page's heading is read first.
TEST_F(MenuGameRun, AWinsAchievementBannerWaitsThreeSecondsAfterTheWinPageShows) {
    Start("ztp", true, {"WIN_1=true", "WIN_2=true", "WIN_3=true", "WIN_4=true", "WIN_5=true"});
    WaitForTitle();
    LoadMoves("NOVICELEVEL");
    RecorderSetBot(QueuedMove, NoWinHook);
    Key(SDLK_RETURN);
    ASSERT_TRUE(RunUntil([] { return gWebMenuState == kWebMenuPlaying; }, 30)) << gWebMenuState;
    ASSERT_TRUE(RunUntil([] { return gWebMenuState == kWebMenuOverWin; }, 120)) << gWebMenuState;
    RecorderSetBot(nullptr, nullptr);
    auto started = [] { return gShowingPopup != nullptr && gShowingPopup->mY > -45.0f; };
    const int asked = WebMenu_CompositeCount();
    ASSERT_TRUE(RunUntil([&] { return WebMenu_CompositeCount() > asked || started(); }, 30));
    ASSERT_FALSE(started()) << "the banner came before the win page";
    const int32_t shownAt = gApp.mUpdateCount;
    ASSERT_TRUE(RunUntil(started, 30));
    const int32_t startedAt = gApp.mUpdateCount;
    EXPECT_GE(startedAt - shownAt, kPopupHeadingUpdates - 1);
    EXPECT_LE(startedAt - shownAt, kPopupHeadingUpdates + 25);
    EXPECT_TRUE(gApp.mWon[0]);
}

TEST_F(MenuGameRun, EscapePausesResumeAndQuitThenThePadStartsTheNextRow) {
    Start("ztp");
    WaitForTitle();
    Key(SDLK_RETURN);
    ASSERT_TRUE(RunUntil([] { return gWebMenuState == kWebMenuPlaying && gWorld != nullptr; }, 30));
    RunFor(500);
    // Escape: the level pauses under the overlay.
    Key(SDLK_ESCAPE);
    ASSERT_TRUE(RunUntil([] { return gWebMenuState == kWebMenuPaused; }, 10)) << gWebMenuState;
    ASSERT_NE(gWorld, nullptr);
    EXPECT_TRUE(gWorld->paused);
    // The paused level was shot for the page: the visible page's width (at
    // least 480) by 320, not all black.
    ASSERT_TRUE(RunUntil([] { return gLevelShotWidth >= 480; }, 5));
    EXPECT_EQ(gLevelShot.size(), static_cast<size_t>(gLevelShotWidth) * 320u * 4u);
    size_t lit = 0;
    for (size_t i = 0; i + 3 < gLevelShot.size(); i += 4)
        lit += gLevelShot[i] != 0 || gLevelShot[i + 1] != 0 || gLevelShot[i + 2] != 0;
    EXPECT_GT(lit, gLevelShot.size() / 16);
    // The overlay over the paused level: its gold-light heading and timer,
    // its night-light buttons.
    EXPECT_TRUE(ScreenShows({0xff, 0xec, 0x96, 0.003}, {0x2a, 0x32, 0x4c, 0.01}))
        << lastShares.first << " " << lastShares.second;
    RunFor(1500);
    // Resume is focused (its gold frame): a mouse click on it plays on.
    int w = 0, h = 0;
    const std::vector<unsigned char> frame = Screen(&w, &h);
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &frame[(static_cast<size_t>(y) * w + x) * 4];
            if (p[0] != 0xf2 || p[1] != 0xc0 || p[2] != 0x3a) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    ASSERT_GT(right - left, 40) << "no focus frame";
    ASSERT_GT(bottom - top, 10) << "no focus frame";
    Click((left + right) / 2, (top + bottom) / 2);
    ASSERT_TRUE(RunUntil([] { return gWebMenuState == kWebMenuPlaying; }, 10)) << gWebMenuState;
    ASSERT_TRUE(RunUntil([] { return gWorld && !gWorld->paused; }, 5));
    RunFor(300);
    Key(SDLK_ESCAPE);
    ASSERT_TRUE(RunUntil([] { return gWebMenuState == kWebMenuPaused; }, 10)) << gWebMenuState;
    RunFor(500);
    // Down to Quit (resume, restart, map, quit) and Enter: the title and its
    // music.
    for (int i = 0; i < 3; ++i) Key(SDLK_DOWN);
    Key(SDLK_RETURN);
    ASSERT_TRUE(RunUntil([] { return gWebMenuState == kWebMenuShown; }, 10)) << gWebMenuState;
    EXPECT_EQ(Fading(&gApp.mSoundTable.mMusic_title__STREAM), 1);
    ASSERT_TRUE(RunUntil([] { return gGame == nullptr; }, 10));
    RunFor(1000);

    // The pad: down, then confirm, starts the row below the first.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    const int index = AttachVirtualPad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, SDL_CONTROLLER_BUTTON_MAX, 0, "ztp pad");
    ASSERT_GE(index, 0) << SDL_GetError();
    RunFor(500);
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr);
    // Each press is held until the bridge has sent its pad event.
    CountingHost counting(WebMenu_GetHost());
    WebMenuBridge_SetHost(&counting);
    auto press = [&](SDL_GameControllerButton button, const std::string& event) {
        const int before = counting.Count(event);
        SDL_JoystickSetVirtualButton(pad, button, 1);
        const bool sent = RunUntil([&] { return counting.Count(event) > before; }, 5);
        SDL_JoystickSetVirtualButton(pad, button, 0);
        RunFor(400);
        return sent;
    };
    ASSERT_TRUE(PadUIActive()) << gInputPtr->GetJoystickCount() << " " << gApp.mUseController << " "
                               << gApp.mTouchControls;
    ASSERT_TRUE(press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, "{ev:'pad',button:'down'}"));
    EXPECT_EQ(counting.Count("{ev:'pad',button:'down'}"), 1);
    ASSERT_TRUE(press(SDL_CONTROLLER_BUTTON_A, "{ev:'pad',button:'confirm'}"));
    ASSERT_TRUE(RunUntil([] { return gWebMenuState == kWebMenuPlaying; }, 30)) << gWebMenuState;
    EXPECT_EQ(gWebMenuBuiltin, 2);
    // Nothing goes to the page from the pad while the level plays.
    EXPECT_FALSE(press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, "{ev:'pad',button:'down'}"));
    WebMenuBridge_SetHost(&WebMenu_GetHost());
    SDL_JoystickClose(pad);
}

// A mouse click, forwarded by the game to the page, on the middle of a row
// of My levels opens that level's page.
TEST_F(MenuGameRun, AClickOnARowOfMyLevelsOpensTheLevel) {
    Start("ztp");
    WaitForTitle();
    CountingHost counting(WebMenu_GetHost());
    WebMenuBridge_SetHost(&counting);
    gWebMenuBridge->Handle(R"({"cmd":"mine.create","args":{"name":"Row Click"},"id":999001})");
    counting.Call("qvxShowMine", "", true);
    // The page tells where the row is, once the list shows it.
    const char* where =
        "(function(){var b=document.querySelector('#mine-list button');"
        "if(!b||qvxMenu.current()!=='mine')return;var r=b.getBoundingClientRect();"
        "qvxSend('log',{text:'row at '+Math.round(r.left+r.width/2)+' '+Math.round(r.top+r.height/2)+' '+"
        "innerWidth+' '+innerHeight});})";
    ASSERT_TRUE(RunUntil(
        [&] {
            counting.Call(where, "", false);
            RunFor(300);
            return PageSaid("row at ");
        },
        30))
        << GameLogTail(4096);
    const std::string log = GameLogTail(1 << 20);
    std::istringstream said(log.substr(log.find("Web menus: row at ") + 18));
    int x = 0, y = 0, pageWidth = 0, pageHeight = 0;
    said >> x >> y >> pageWidth >> pageHeight;
    ASSERT_GT(pageWidth, 0);
    ASSERT_GT(pageHeight, 0);
    int width = 0, height = 0;
    SDL_GetWindowSize(OS_Core::gWindow, &width, &height);
    RunFor(500);
    Click(x * width / pageWidth, y * height / pageHeight);
    EXPECT_TRUE(RunUntil([&] { return counting.Sent("mine.info"); }, 10))
        << "the row at " << x << "," << y << " of " << pageWidth << "x" << pageHeight << " took no click";
    WebMenuBridge_SetHost(&WebMenu_GetHost());
}

// One gold frame shows where Enter acts: the pointer lightens the control
// it is over without framing it, and the arrows take the frame with them.
// On the title Escape asks to quit, and Space on the framed Quit ends the
// game as closing its window does.
TEST_F(MenuGameRun, OneFrameShowsWhereEnterActsAndSpaceQuitsFromTheTitle) {
    Start("ztp");
    WaitForTitle();
    // The controls drawn with the gold frame, by id.
    const std::string framedControls =
        "qvxMenu.controls().filter(function(e){var s=getComputedStyle(e);"
        "return s.outlineStyle!=='none'&&parseFloat(s.outlineWidth)>0;}).map(function(e){return e.id;}).join()";
    Key(SDLK_ESCAPE);
    ASSERT_TRUE(RunUntil([&] { return PageAnswer("qvxMenu.current()") == "quit"; }, 10));
    EXPECT_EQ(PageAnswer("document.activeElement.id"), "quit-yes");
    EXPECT_TRUE(HoverOver("quit-no"));
    EXPECT_EQ(PageAnswer(framedControls), "quit-yes");
    Key(SDLK_DOWN);
    EXPECT_EQ(PageAnswer(framedControls), "quit-no");
    Key(SDLK_UP);
    EXPECT_EQ(PageAnswer(framedControls), "quit-yes");
    EXPECT_FALSE(OS_Core::WantShutdown());
    gWebMenuBridge->Handle(R"({"cmd":"settings.set","args":{"music":"0.35"}})");
    Space();
    EXPECT_TRUE(RunUntil([] { return OS_Core::WantShutdown(); }, 10));
    EXPECT_EQ(gWebMenuState, kWebMenuShown);
    // The game ends as its window's close does, its settings saved.
    gApp.Stop();
    OS_Core::Shutdown();
    running = false;
    const std::string settings = Sandbox("settings.txt");
    EXPECT_NE(settings.find("Audio.MusicVolume=0.350000\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("DevConsole::Size="), std::string::npos) << settings;
}

// The mouse alone. On Community without a service, Previous and More cannot
// act: they look it, and the pointer over them changes nothing. The title's
// Quit asks "Quit the game?", and a click on Quit ends the game.
TEST_F(MenuGameRun, TheMouseAloneLeavesFromTheTitleAndPassesOverDisabledButtons) {
    Start("ztp");
    WaitForTitle();
    int x = 0, y = 0;
    ControlAt("go-community", &x, &y);
    Click(x, y);
    ASSERT_TRUE(Showing("community"));
    auto look = [&](const char* id) {
        return PageAnswer(std::string("(function(){var s=getComputedStyle(document.getElementById('") + id +
                          "'));return s.color+' '+s.borderTopColor+' '+s.backgroundColor+' '+s.cursor;})()");
    };
    ASSERT_EQ(PageAnswer("document.getElementById('com-next').disabled"), "true");
    const std::string dim = look("com-next");
    EXPECT_NE(dim, look("com-runs")) << "a disabled button looks as an enabled one";
    ASSERT_TRUE(HoverOver("com-next"));
    EXPECT_EQ(look("com-next"), dim) << "the pointer lightened a disabled button";
    ControlAt("com-back", &x, &y);
    Click(x, y);
    ASSERT_TRUE(Showing("title"));
    ControlAt("go-quit", &x, &y);
    Click(x, y);
    ASSERT_TRUE(Showing("quit"));
    EXPECT_FALSE(OS_Core::WantShutdown());
    ControlAt("quit-yes", &x, &y);
    Click(x, y);
    EXPECT_TRUE(RunUntil([] { return OS_Core::WantShutdown(); }, 10));
}

// A level left by the mouse alone: its pause button shows in the level's
// top-left corner, a click there brings the pause page and a click on its
// Quit the title. A settings file that can't be written while the level
// plays is told by the pages' toast once they show (the pause page), not
// by a banner over the level. On a page a click where no control is leaves
// the frame where it was, and Ctrl+A with a button framed selects nothing.
TEST_F(MenuGameRun, TheMouseLeavesALevelAndThePagesKeepTheirFrameAndNotices) {
    Start("ztp");
    WaitForTitle();
    int x = 0, y = 0;
    ElementAt("document.querySelector('#levels button')", &x, &y);
    Click(x, y);
    ASSERT_TRUE(RunUntil([] { return gWebMenuState == kWebMenuPlaying && gWorld != nullptr; }, 30)) << gWebMenuState;
    RunFor(500);
    // The pause button: two light bars in its 32-unit square at the top left.
    int pageWidth = 0, pageHeight = 0;
    float marginX = 0.0f, marginY = 0.0f;
    gApp.PageAndLetterbox(pageWidth, pageHeight, marginX, marginY);
    auto window = [&](float pageX, float pageY, int* wx, int* wy) {
        *wx = static_cast<int>(pageX + marginX * 0.5f);
        *wy = static_cast<int>(pageY + marginY * 0.5f);
        Graphics_Core::ConvertPageToResolution(wx, wy);
    };
    int left = 0, top = 0, right = 0, bottom = 0;
    window(gWorld->mapButton.x, gWorld->mapButton.y, &left, &top);
    window(gWorld->mapButton.x + gWorld->mapButton.w, gWorld->mapButton.y + gWorld->mapButton.h, &right, &bottom);
    int w = 0, h = 0;
    const std::vector<unsigned char> level = Screen(&w, &h);
    ASSERT_FALSE(level.empty());
    int light = 0;
    for (int py = std::max(top, 0); py < std::min(bottom, h); ++py)
        for (int px = std::max(left, 0); px < std::min(right, w); ++px) {
            const unsigned char* p = &level[(static_cast<size_t>(py) * w + px) * 4];
            light += p[0] > 220 && p[1] > 220 && p[2] > 220;
        }
    EXPECT_GT(light, (right - left) * (bottom - top) / 12)
        << "the pause button shows no bars in " << left << "," << top << " to " << right << "," << bottom;
    // Settings that can't be written now, while the level plays.
    const std::string settings = ResolvePath(String("sandbox://settings.txt")).c();
    std::filesystem::remove(settings);
    std::filesystem::create_directories(settings + "/in the way");
    CountingHost counting(WebMenu_GetHost());
    WebMenuBridge_SetHost(&counting);
    gWebMenuBridge->Handle(R"({"cmd":"settings.set","id":999997,"args":{"music":"0.5"}})");
    RunFor(200);
    WebMenuBridge_SetHost(&WebMenu_GetHost());
    const std::string told = "Your settings couldn't be saved: a folder stands in its place.";
    EXPECT_EQ(counting.Count("{ev:'tell',text:\"" + told + "\"}"), 1) << ::testing::PrintToString(counting.events);
    for (int i = 0; gApp.mChildren && i < gApp.mChildren->mCount; ++i)
        EXPECT_EQ(dynamic_cast<GCPopup*>(gApp.mChildren->At(i)), nullptr) << "a banner over the level";
    // The mouse on the pause button, then on the pause page's Quit.
    Click((left + right) / 2, (top + bottom) / 2);
    ASSERT_TRUE(RunUntil([] { return gWebMenuState == kWebMenuPaused; }, 10)) << gWebMenuState;
    ASSERT_TRUE(Showing("pause"));
    EXPECT_TRUE(RunUntil([&] { return PageAnswer("document.getElementById('toasts').textContent") == told; }, 10))
        << PageAnswer("document.getElementById('toasts').textContent");
    Screen(&w, &h);
    ControlAt("pause-quit", &x, &y);
    Click(x, y);
    ASSERT_TRUE(RunUntil([] { return gWebMenuState == kWebMenuShown && gGame == nullptr; }, 10)) << gWebMenuState;
    ASSERT_TRUE(Showing("title"));
    std::filesystem::remove_all(settings);

    // The editor: a button framed, a click beside every control, Ctrl+A.
    gWebMenuBridge->Handle(R"({"cmd":"mine.create","args":{"name":"Frame Check"},"id":999004})");
    PageAnswer("(qvxEditor.open('Frame Check'),1)");
    ASSERT_TRUE(Showing("editor"));
    RunFor(500);
    PageAnswer("(document.getElementById('ed-save').focus(),1)");
    ElementAt("document.getElementById('ed-facts')", &x, &y);
    Click(x, y);
    EXPECT_EQ(PageAnswer("document.activeElement.id"), "ed-save") << "a click beside the controls took the frame";
    Key(SDLK_a, KMOD_LCTRL);
    RunFor(300);
    Screen(&w, &h);
    // Else the number boxes' digits show selected, in gold.
    EXPECT_EQ(PageAnswer("getSelection().toString().length"), "0") << "Ctrl+A selected the page's texts";
    EXPECT_EQ(PageAnswer("document.activeElement.id"), "ed-save");
}

// The settings dialog that the menus open ("Keys and pad"): the mouse
// presses the sound volume's knob and drags it; the knob follows the
// pointer until the release.
TEST_F(MenuGameRun, TheSetupVolumeKnobFollowsThePointerWhileHeld) {
    Start("ztp");
    WaitForTitle();
    gWebMenuBridge->Handle(R"({"cmd":"controls","id":999003})");
    ASSERT_TRUE(RunUntil([] { return gApp.mSettingsDialog != nullptr; }, 10));
    RunFor(1500);
    DialogSlider* row = nullptr;
    DialogPanel* panel = static_cast<Dialog*>(gApp.mSettingsDialog)->mCurrentPanel;
    ASSERT_NE(panel, nullptr);
    for (int i = 0; i < panel->mWidgets.mCount; ++i)
        if (panel->mWidgets.mItems[i]->mLabel == "SOUND VOLUME")
            row = dynamic_cast<DialogSlider*>(panel->mWidgets.mItems[i]);
    ASSERT_NE(row, nullptr);
    Slider& slider = row->mSlider;
    const float before = slider.mInternalValue;
    const float travel = slider.w - 2.0f * slider.mBorder;
    // Page points to window pixels, as the pointer gives them.
    int pageWidth = 0, pageHeight = 0;
    float marginX = 0.0f, marginY = 0.0f;
    gApp.PageAndLetterbox(pageWidth, pageHeight, marginX, marginY);
    auto window = [&](KespPoint page, int* x, int* y) {
        *x = static_cast<int>(page.x + marginX * 0.5f);
        *y = static_cast<int>(page.y + marginY * 0.5f);
        Graphics_Core::ConvertPageToResolution(x, y);
    };
    const KespPoint knob = slider.mKnob.ConvertLocalToScreen(KespPoint(slider.mKnob.w / 2.0f, slider.mKnob.h / 2.0f));
    int x = 0, y = 0;
    window(knob, &x, &y);
    const Uint32 id = SDL_GetWindowID(OS_Core::gWindow);
    bool held = false;
    auto push = [&](Uint32 type, int px) {
        if (type != SDL_MOUSEMOTION) held = type == SDL_MOUSEBUTTONDOWN;
        SDL_Event event =
            type == SDL_MOUSEMOTION ? sdl_mouse::Motion(id, px, y, held) : sdl_mouse::LeftButton(id, held, px, y);
        SDL_PushEvent(&event);
        RunFor(100);
    };
    push(SDL_MOUSEMOTION, x);
    push(SDL_MOUSEBUTTONDOWN, x);
    // Half the knob's travel to the left, in steps, held all the way.
    int left = 0, top = 0;
    window(KespPoint(knob.x - travel / 2.0f, knob.y), &left, &top);
    for (int step = 1; step <= 5; ++step) push(SDL_MOUSEMOTION, x + (left - x) * step / 5);
    EXPECT_NEAR(slider.mInternalValue, before - 0.5f, 0.05f) << "while held";
    push(SDL_MOUSEBUTTONUP, left);
    EXPECT_NEAR(slider.mInternalValue, before - 0.5f, 0.05f);
    EXPECT_NEAR(gApp.mAudio.GetSoundVolume(), *slider.mValue, 0.01f);
}

TEST_F(MenuGameRun, LevelSwitchPlaysUnderTheMenusAndQuitReturnsToTheTitle) {
    Start("ztp --level TELEFORT");
    ASSERT_TRUE(RunUntil([] { return gWebMenuState == kWebMenuPlaying && gWorld != nullptr; }, 60)) << gWebMenuState;
    EXPECT_EQ(gWebMenuBuiltin, 9);
    ASSERT_NE(gGame, nullptr);
    EXPECT_STREQ(gGame->mLevelPath.c(), "data://TELEFORT.nubbo");
    ASSERT_TRUE(RunUntil([] { return PageSaid("ready"); }, 60));
    RunFor(500);
    Key(SDLK_ESCAPE);
    ASSERT_TRUE(RunUntil([] { return gWebMenuState == kWebMenuPaused; }, 10)) << gWebMenuState;
    RunFor(500);
    for (int i = 0; i < 3; ++i) Key(SDLK_DOWN);
    Key(SDLK_RETURN);
    ASSERT_TRUE(RunUntil([] { return gWebMenuState == kWebMenuShown && gGame == nullptr; }, 10)) << gWebMenuState;
}

TEST_F(MenuGameRun, ALevelFileOnTheCommandLineIsQueued) {
    const std::string file = home + "/tmp/My Level.QUORLET";
    std::ofstream(file) << "QVXL level bytes";
    // A path that isn't there is queued to be told; a folder is not.
    std::filesystem::create_directory(home + "/tmp/folder.nubbo");
    std::string line = "ztp " + home + "/tmp/My{::SPACE::}Level.QUORLET " + home + "/tmp/missing.quorlet " + home +
                       "/tmp/folder.nubbo";
    Start(line.c_str());
    ASSERT_TRUE(RunUntil([] { return gWebMenuBridge != nullptr; }, 60));
    ASSERT_EQ(gOpenedLevels.size(), 2u);
    EXPECT_EQ(gOpenedLevels[0].fileName, "My Level.QUORLET");
    EXPECT_EQ(gOpenedLevels[0].name, "My Level");
    EXPECT_EQ(gOpenedLevels[0].bytes, "QVXL level bytes");
    EXPECT_FALSE(gOpenedLevels[0].missing);
    EXPECT_EQ(gOpenedLevels[1].fileName, "missing.quorlet");
    EXPECT_TRUE(gOpenedLevels[1].missing);
}

// A settings file that is not settings text is set aside, and the player
// is told where it is on the controls chooser (shown again for want of it)
// and under the title, once.
TEST_F(MenuGameRun, ASettingsFileSetAsideIsToldOnTheChooserAndTheTitle) {
    const std::string folder = home + "/data/QuorletVantorium/_sandbox";
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    std::string junk(4096, '\0');
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    std::ofstream(folder + "/settings.txt", std::ios::binary) << junk;
    Start("ztp", false);
    const std::string note =
        "Your old settings couldn't be read (it is not settings text): kept as " + folder + "/settings.txt.unreadable.";
    auto chooser = []() -> PickControls* {
        for (int i = 0; gApp.mChildren && i < gApp.mChildren->mCount; ++i)
            if (auto* p = dynamic_cast<PickControls*>(gApp.mChildren->At(i)); p && !p->IsKilled()) return p;
        return nullptr;
    };
    ASSERT_TRUE(RunUntil([&] { return chooser() != nullptr; }));
    EXPECT_EQ(gApp.mSettingsNote, note);
    int w = 0, h = 0;
    RunFor(500);
    Screen(&w, &h);
    PickArrowKeys();
    // The pick shows at once ("Arrow keys chosen: the game is starting...")
    // and stays until the menus' first screen covers it: every frame until
    // then is the chooser's night ground or the title's, never an empty one.
    ASSERT_NE(chooser(), nullptr) << "the chooser went before the menus came";
    EXPECT_EQ(chooser()->mPicked, kPickArrows);
    EXPECT_NE(Sandbox("settings.txt").find("Controls.Pick=false"), std::string::npos);
    int frames = 0;
    while (chooser() && frames < 400) {
        const std::vector<unsigned char> frame = Screen(&w, &h);
        size_t night = 0;
        for (size_t i = 0; i + 3 < frame.size(); i += 4)
            night += frame[i] == 0x16 && frame[i + 1] == 0x1a && frame[i + 2] == 0x2a;
        ASSERT_GT(night * 3, frame.size() / 4) << "frame " << frames << " after the pick shows no screen";
        ++frames;
    }
    ASSERT_EQ(chooser(), nullptr) << "the chooser stayed over the menus";
    EXPECT_TRUE(gWebMenuBridge && gWebMenuBridge->ShowsReadyPage());
    WaitForTitle();
    EXPECT_EQ(PageAnswer("document.getElementById('status-message').textContent"), note);
    EXPECT_EQ(gApp.mSettingsNote, "");
    Screen(&w, &h);
    std::ifstream kept(folder + "/settings.txt.unreadable", std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()) == junk);

    // Settings that can't be written now (a folder in their place) are told
    // in a toast over the page shown, once.
    std::filesystem::remove(folder + "/settings.txt");
    std::filesystem::create_directories(folder + "/settings.txt/in the way");
    CountingHost counting(WebMenu_GetHost());
    WebMenuBridge_SetHost(&counting);
    for (int i = 0; i < 2; ++i) gWebMenuBridge->Handle(R"({"cmd":"settings.set","id":999998,"args":{"music":"0.5"}})");
    RunFor(300);
    WebMenuBridge_SetHost(&WebMenu_GetHost());
    const std::string told = "{ev:'tell',text:\"Your settings couldn't be saved: a folder stands in its place.\"}";
    EXPECT_EQ(counting.Count(told), 1) << ::testing::PrintToString(counting.events);
    EXPECT_EQ(PageAnswer("document.getElementById('toasts').textContent"),
              "Your settings couldn't be saved: a folder stands in its place.");
    Screen(&w, &h);
}

// A file where the per-user folder goes, so that no write there succeeds,
// for root neither: one line says so, the title tells the player, and the
// levels still play (the page's check suite plays one).
TEST_F(MenuGameRun, AFolderThatCannotBeWrittenIsToldOnceAndTheLevelsPlay) {
    const std::string folder = home + "/data/QuorletVantorium";
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    std::ofstream(folder + "/_sandbox") << "in the way";
    setenv("QVX_WEBMENU_CHECK", "notSaved", 1);
    WebMenu_SetEnd(KeepVerdict);
    CapturedOutput output(home + "/output.txt");
    Start("ztp", false);
    // A fresh home: the controls chooser first.
    const bool ended = RunUntil(
        [] {
            PickArrowKeys();
            return gVerdict >= 0;
        },
        150);
    const std::string said = output.Restore();
    unsetenv("QVX_WEBMENU_CHECK");
    ASSERT_TRUE(ended) << said;
    EXPECT_EQ(gVerdict, 0) << said;
    std::vector<std::string> lines;
    std::istringstream in(said);
    for (std::string line; std::getline(in, line);)
        if (line.find(folder) != std::string::npos) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << said;
    EXPECT_EQ(
        lines[0].rfind("Progress can't be saved: the per-user folder " + folder + "/_sandbox/ can't be written", 0), 0u)
        << lines[0];
    std::ifstream kept(folder + "/_sandbox");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "in the way");
}

}  // namespace
