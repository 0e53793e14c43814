// The game started in-process as main starts it, under a display (Xvfb when
// there is none): hidden window, no audio, per-user folders in a fresh temp
// folder. One start per process: ctest runs every test in its own.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "game/app/app_seams.h"
#include "game/app/in_game_menu.h"
#include "game/app/level_flow.h"
#include "game/app/my_app.h"
#include "game/app/pick_controls.h"
#include "game/entities/robot.h"
#include "game/levels/game.h"
#include "game/world/world.h"
#include "tests/support/fake_pads.h"
#include "tests/support/game_home.h"
#include "tests/support/game_setting_names.h"
#include "tests/support/sdl_mouse_events.h"
#include "tests/support/temp_files.h"

namespace {

std::vector<std::string> gSteps;
void RecordStep(const char* step) { gSteps.push_back(step); }

class GameAppRun : public ::testing::Test {
protected:
    void SetUp() override {
        static bool started = false;
        if (started) GTEST_SKIP() << "the application starts once per process";
        started = true;
        char folder[] = "/tmp/ztp-app-run-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        RemoveAtExit(folder);
        home = folder;
        for (const char* sub : {"/data", "/config", "/cache", "/tmp"}) ASSERT_EQ(mkdir((home + sub).c_str(), 0700), 0);
        UseGameHome(home);
        setenv("TMPDIR", (home + "/tmp").c_str(), 1);
        for (const char* name : {"ZTP_FAST", "QVX_NOTCH", "QVX_WEBMENU_TOUR", "ZTP_REPLAY", "QVX_RUN"}) unsetenv(name);
        gAppStepHook = RecordStep;
    }

    void TearDown() override {
        gAppStepHook = nullptr;
        if (!running) return;
        gApp.Quit();
        gApp.Stop();
        OS_Core::Shutdown();
        running = false;
    }

    // Starts the application with that command line, the settings file
    // seeded with the lines when given.
    void Start(const char* commandLine, const char* settings) {
        OS_Core::Startup();
        std::snprintf(OS_Core::gBundlePath, sizeof(OS_Core::gBundlePath), "%s/", ZTP_BIN_ROOT);
        OS_Core::SetCommandLine(commandLine);
        if (settings) {
            OS_Core::SetAppName(gApp.mAppName.c());
            OS_Core::SetPublisher(gApp.mPublisher.c());
            IOBuffer buffer;
            buffer.WriteLine(settings);
            ASSERT_TRUE(buffer.CommitFile("sandbox://settings.txt"));
        }
        running = true;
        goTick = OS_Core::Tick();
        gApp.Go(false);
    }

    // Runs frames until done answers true; false once the game has run that
    // many seconds without it. The seconds count as the frame loop counts
    // them, at most a quarter second a pass: a machine that keeps the
    // process waiting (its other work, a stall) slows the game down, and
    // does not use up the game's time.
    bool RunUntil(const std::function<bool()>& done, int seconds = 30) {
        uint32_t ran = 0;
        uint32_t last = OS_Core::Tick();
        while (!done()) {
            if (ran > static_cast<uint32_t>(seconds) * 1000u) return false;
            gApp.Throttle();
            const uint32_t now = OS_Core::Tick();
            ran += std::min(static_cast<uint32_t>(now - last), kMostOfAPass);
            last = now;
        }
        return true;
    }
    // The frame loop catches up at most this many milliseconds a pass.
    static constexpr uint32_t kMostOfAPass = 250;

    bool Loaded() const {
        for (const std::string& s : gSteps)
            if (s == "FirstScreen") return true;
        return false;
    }

    PickControls* Chooser() const {
        if (!gApp.mChildren) return nullptr;
        for (int i = 0; i < gApp.mChildren->mCount; ++i)
            if (auto* p = dynamic_cast<PickControls*>(gApp.mChildren->At(i)); p && !p->IsKilled()) return p;
        return nullptr;
    }

    std::string SettingsFile() const {
        std::ifstream in(ResolvePath(String("sandbox://settings.txt")).c());
        std::stringstream text;
        text << in.rdbuf();
        std::string lines = text.str();
        lines.erase(std::remove(lines.begin(), lines.end(), '\r'), lines.end());
        return lines;
    }

    static bool Holds(const std::string& text, const std::string& line) {
        return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
    }

    std::string home;
    bool running = false;
    uint32_t goTick = 0;
};

TEST_F(GameAppRun, StartUpRunsItsStepsInOrder) {
    Start("ztp", "Controls.Pick=false");
    ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
    const std::vector<std::string> want = {
        // Initialize
        "SetWindowName", "StartGameLog", "StartBackendPlazaro", "FastMode", "HighscoresStart", "StartReplay",
        "StartGlitchTest", "StartTouchTest", "StartPreview", "SizePage414", "ReservedEdges", "BackButton",
        // Load
        "SizePage414", "QueueSheets", "QueueSounds",
        // LoadComplete
        "GlyphWidths", "AmbientLoops", "RegisterSettings", "InjectHook", "FitPage", "LoadGameData", "FillMusicSlots",
        "FirstScreen"};
    ASSERT_GE(gSteps.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(gSteps.begin(), gSteps.begin() + want.size()), want);
    // The constructor's settings of the framework.
    EXPECT_STREQ(gApp.mAppName.c(), "QuorletVantorium");
    EXPECT_STREQ(gApp.mAppVersion.c(), "Alpha 0");
    EXPECT_EQ(gApp.mUpdateRate, 50.0f);
    EXPECT_FALSE(gApp.mPauseInBackground);
    EXPECT_FALSE(gApp.mUpdateOnly);
    // The page is fitted 320 high once loaded; "." is set in four fonts.
    EXPECT_EQ(gApp.mGraphics.mPageSize.height - static_cast<int>(gApp.mGraphics.mLetterbox.y), 320);
    EXPECT_EQ(gApp.mPlaySheet.mFont6.GetCharacterPtr('.', true)->mAdvance, 12.0f);
    EXPECT_EQ(gApp.mPlaySheet.mFont9.GetCharacterPtr('.', true)->mAdvance, 12.0f);
    EXPECT_EQ(gApp.mPlaySheet.mFont3.GetCharacterPtr('.', true)->mAdvance, 4.0f);
    EXPECT_EQ(gApp.mPlaySheet.mFont7.GetCharacterPtr('.', true)->mAdvance, 4.0f);
    EXPECT_EQ(gApp.mHissLoop.mLoop, &gApp.mSoundTable.mHiss__LOOP);
    EXPECT_EQ(gApp.mThrobLoop.mLoop, &gApp.mSoundTable.mThrob__LOOP);
    // With "Controls.Pick" off and the menus hidden, the replay viewer is
    // asked at once.
    EXPECT_EQ(gSteps.back(), "StartReplayViewer");
    // The game's settings are registered in their order; the framework's own
    // come first.
    const std::vector<std::string>& rows = GameSettingNames();
    ASSERT_EQ(rows.size(), 29u);
    const int total = gApp.mSettings.mRegisteredVariables.mCount;
    ASSERT_GE(total, 29);
    for (int i = 0; i < 29; ++i)
        EXPECT_STREQ(gApp.mSettings.mRegisteredVariables.mItems[total - 29 + i]->mName.c(), rows[i].c_str()) << i;
}

TEST_F(GameAppRun, LevelSwitchPlaysNoviceLevelByKeyboard) {
    Start("ztp --level NOVICELEVEL", "Controls.Pick=false");
    ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
    EXPECT_EQ(Chooser(), nullptr);
    ASSERT_NE(gGame, nullptr);
    EXPECT_STREQ(gGame->mLevelPath.c(), "data://NOVICELEVEL.nubbo");
    EXPECT_STREQ(gTempSaveName.c(), "RESUME_NOVICELEVEL.sav");
    EXPECT_EQ(gApp.mCurrentLevel, 0);
    // Starting the level counted a play, kept for the next save of the
    // settings.
    EXPECT_EQ(gApp.mPlayCount, 1);
    EXPECT_EQ(gApp.mSettings.GetInt("Game.PlayCount", 0), 1);
    const int drawn = gApp.mDrawCount;
    ASSERT_TRUE(RunUntil([&] { return gWorld && gWorld->robot && gApp.mDrawCount > drawn + 1; }));
    RecordProperty("ms_to_first_level_frame", static_cast<int>(OS_Core::Tick() - goTick));
    // The robot settles, then the Right binding is held over 50 updates.
    const int right = gApp.mKeyBindings[3];
    EXPECT_EQ(right, SDL_SCANCODE_RIGHT);
    int settle = gApp.mUpdateCount + 25;
    ASSERT_TRUE(RunUntil([&] { return gApp.mUpdateCount >= settle; }));
    const float before = gWorld->robot->position.x;
    SDL_Event down;
    SDL_zero(down);
    down.type = SDL_KEYDOWN;
    down.key.keysym.scancode = static_cast<SDL_Scancode>(right);
    down.key.state = SDL_PRESSED;
    SDL_PushEvent(&down);
    // A hidden window never has the keyboard focus, so the key is also held
    // in SDL's keyboard state, which the input polls.
    auto* keys = const_cast<Uint8*>(SDL_GetKeyboardState(nullptr));
    const int end = gApp.mUpdateCount + 50;
    ASSERT_TRUE(RunUntil([&] {
        keys[right] = 1;
        return gApp.mUpdateCount >= end;
    }));
    keys[right] = 0;
    EXPECT_GT(gWorld->robot->position.x, before);
}

// Files written whole (renamed into place) in the folders while fn runs,
// in order, each as "FOLDER/NAME" with FOLDER's last part.
std::vector<std::string> WrittenIn(const std::vector<std::string>& folders, const std::function<void()>& fn) {
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    std::map<int, std::string> names;
    for (const std::string& folder : folders) {
        mkdir(folder.c_str(), 0700);
        const int at = inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO);
        EXPECT_GE(at, 0) << folder;
        names[at] = folder.substr(folder.find_last_of('/', folder.size() - 2) + 1);
        if (!names[at].empty() && names[at].back() == '/') names[at].pop_back();
    }
    std::vector<std::string> written;
    alignas(inotify_event) char buffer[65536];
    const auto drain = [&] {
        for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // A write's own temporary files are no files it writes.
                if (event->len > 0 && !OS_Core::IsWriteTemporaryName(event->name, nullptr))
                    written.push_back(names[event->wd] + "/" + event->name);
                at += sizeof(inotify_event) + event->len;
            }
    };
    fn();
    drain();
    close(watch);
    return written;
}

// On slow storage every write stalls the game: a level's start writes no
// settings, and the game's end writes the play's recording and resume save
// first, then the settings once.
TEST_F(GameAppRun, ALevelStartWritesNothingAndTheEndSavesThePlayFirst) {
    Start("ztp --level NOVICELEVEL", "Controls.Pick=false");
    const std::string sandbox = ResolvePath(String("sandbox://")).c();
    const std::string recordings = sandbox + "recordings/";
    ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
    std::vector<std::string> started = WrittenIn({sandbox, recordings}, [&] {
        const int end = gApp.mUpdateCount + 200;
        ASSERT_TRUE(RunUntil([&] { return gWorld && gWorld->robot && gApp.mUpdateCount >= end; }));
    });
    EXPECT_EQ(std::count(started.begin(), started.end(), "_sandbox/settings.txt"), 0)
        << ::testing::PrintToString(started);
    gApp.mSettings.SetInt("Test.Changed", 1);
    const std::vector<std::string> ended = WrittenIn({sandbox, recordings}, [&] {
        gApp.Quit();
        gApp.Stop();
        OS_Core::Shutdown();
        running = false;
    });
    // The recording, the save, then the settings, each once.
    ASSERT_EQ(ended.size(), 3u) << ::testing::PrintToString(ended);
    EXPECT_EQ(ended[0].rfind("recordings/", 0), 0u) << ended[0];
    EXPECT_EQ(ended[1], "_sandbox/RESUME_NOVICELEVEL.sav");
    EXPECT_EQ(ended[2], "_sandbox/settings.txt");
    EXPECT_TRUE(Holds(SettingsFile(), "Game.PlayCount=1"));
    EXPECT_TRUE(Holds(SettingsFile(), "Game.Startups=1"));
    EXPECT_TRUE(Holds(SettingsFile(), "Test.Changed=1"));
}

// A press and its release pushed between two updates, SDL's keyboard state
// untouched, as a tap shorter than one update arrives.
void TapKey(int scancode) {
    for (bool down : {true, false}) {
        SDL_Event e;
        SDL_zero(e);
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
        e.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
        SDL_PushEvent(&e);
    }
}

InGameMenu* OpenMenu() {
    auto* menu = dynamic_cast<InGameMenu*>(gInGameMenu);
    return menu && !menu->IsKilled() ? menu : nullptr;
}

TEST_F(GameAppRun, KeyTapsShorterThanAnUpdateOpenAndCloseTheMapAndTheMenu) {
    Start("ztp --level NOVICELEVEL", "Controls.Pick=false");
    ASSERT_TRUE(RunUntil([&] { return Loaded() && gWorld && gWorld->robot; }));
    int settle = gApp.mUpdateCount + 25;
    ASSERT_TRUE(RunUntil([&] { return gApp.mUpdateCount >= settle; }));
    const int map = Services().KeyBinding(AppLink::kMap);
    const int menu = Services().KeyBinding(AppLink::kMenu);
    ASSERT_EQ(map, SDL_SCANCODE_TAB);
    ASSERT_EQ(menu, SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(OpenMenu(), nullptr);

    // The world's map key opens the map.
    TapKey(map);
    ASSERT_TRUE(RunUntil([&] { return OpenMenu() != nullptr; }, 5));
    EXPECT_TRUE(OpenMenu()->mMapMode);
    // Once faded in, the map's own key closes it.
    ASSERT_TRUE(RunUntil([&] { return OpenMenu() && OpenMenu()->mFade >= 1.0f; }, 5));
    TapKey(map);
    ASSERT_TRUE(RunUntil([&] { return OpenMenu() == nullptr; }, 5));
    ASSERT_TRUE(RunUntil([&] { return gWorld && !gWorld->paused; }, 5));

    // The menu key opens the in-game menu, and closes it again.
    settle = gApp.mUpdateCount + 5;
    ASSERT_TRUE(RunUntil([&] { return gApp.mUpdateCount >= settle; }));
    TapKey(menu);
    ASSERT_TRUE(RunUntil([&] { return OpenMenu() != nullptr; }, 5));
    EXPECT_FALSE(OpenMenu()->mMapMode);
    ASSERT_TRUE(RunUntil([&] { return OpenMenu() && OpenMenu()->mFade >= 1.0f; }, 5));
    TapKey(menu);
    EXPECT_TRUE(RunUntil([&] { return OpenMenu() == nullptr; }, 5));
}

// A left press and its release pushed between two updates at a point of the
// window, as a touchpad's tap-to-click arrives.
void TapMouse(int windowX, int windowY) {
    for (bool down : {true, false}) {
        SDL_Event e = sdl_mouse::LeftButton(Graphics_Core::gWindow ? SDL_GetWindowID(Graphics_Core::gWindow) : 0, down,
                                            windowX, windowY);
        SDL_PushEvent(&e);
    }
}

TEST_F(GameAppRun, ClickShorterThanAnUpdatePicksOnTheChooser) {
    Start("ztp", nullptr);
    ASSERT_TRUE(RunUntil([&] { return Loaded() && Chooser() != nullptr; }));
    int settle = gApp.mUpdateCount + 10;
    ASSERT_TRUE(RunUntil([&] { return gApp.mUpdateCount >= settle; }));
    int ww = 0, wh = 0;
    SDL_GetWindowSize(Graphics_Core::gWindow, &ww, &wh);
    TapMouse(ww * 3 / 4, wh / 2);
    EXPECT_TRUE(RunUntil([&] { return Chooser() == nullptr; }, 5));
    EXPECT_EQ(gApp.mKeyBindings[2], 4);
}

TEST_F(GameAppRun, UnknownLevelNameIsRefused) {
    testing::internal::CaptureStdout();
    Start("ztp --level nosuch", "Controls.Pick=false");
    const bool loaded = RunUntil([&] { return Loaded(); });
    // With the chooser up (the pick comes from the settings), a pick first.
    if (Chooser()) PickArrowKeys();
    RunUntil([&] { return false; }, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    EXPECT_NE(out.find("--level: no built-in level named nosuch\n"), std::string::npos) << out;
    EXPECT_EQ(gGame, nullptr);
    EXPECT_STREQ(gTempSaveName.c(), "");
    // The program ends with the misuse status instead of an empty window.
    EXPECT_TRUE(OS_Core::WantShutdown());
    EXPECT_EQ(gApp.mExitStatus, 2);
}

TEST_F(GameAppRun, ALevelSwitchWithoutANameEndsTheProgram) {
    testing::internal::CaptureStdout();
    Start("ztp --level", "Controls.Pick=false");
    const bool loaded = RunUntil([&] { return Loaded(); });
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    EXPECT_NE(out.find("--level: no built-in level named \n"), std::string::npos) << out;
    EXPECT_EQ(gGame, nullptr);
    // The quit asked for arrives with the next pump.
    EXPECT_TRUE(RunUntil([&] { return OS_Core::WantShutdown(); }, 5));
    EXPECT_EQ(gApp.mExitStatus, 2);
}

TEST_F(GameAppRun, ClosingTheWindowUnderTheChooserStartsNoLevel) {
    Start("ztp --level NOVICELEVEL", nullptr);
    ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
    ASSERT_NE(Chooser(), nullptr);
    const std::string resume = ResolvePath(String("sandbox://RESUME_NOVICELEVEL.sav")).c();
    // The window's close button.
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    ASSERT_TRUE(RunUntil([&] { return OS_Core::WantShutdown(); }, 5));
    // The shutdown destroys the chooser, whose completion then runs.
    gApp.Stop();
    OS_Core::Shutdown();
    running = false;
    EXPECT_EQ(std::find(gSteps.begin(), gSteps.end(), "StartBuiltinLevel"), gSteps.end());
    EXPECT_EQ(gGame, nullptr);
    EXPECT_NE(access(resume.c_str(), F_OK), 0) << resume;
}

// Saves killed before their rename left their temporary files; the start-up
// removes those of writers no longer running, in every folder the game writes.
TEST_F(GameAppRun, StartUpRemovesOrphanedSaveFiles) {
    pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    const std::string gone = std::to_string(child);
    const std::string sandbox = home + "/data/QuorletVantorium/_sandbox/";
    const std::string orphans[] = {sandbox + "RESUME_NOVICELEVEL.sav.~" + gone + ".0",
                                   sandbox + "settings.txt.~" + gone + ".3",
                                   sandbox + "EXTRALEVELS64/mine.quorlet.~" + gone + ".12"};
    const std::string kept = sandbox + "RESUME_EXPERTLEVEL.sav.~" + std::to_string(getpid()) + ".0";
    ASSERT_EQ(std::system(("mkdir -p '" + sandbox + "EXTRALEVELS64'").c_str()), 0);
    for (const std::string& path : orphans) std::ofstream(path) << "half a save";
    std::ofstream(kept) << "a save in progress";
    // Its writer holds it, as every writer does until its rename.
    const int writing = open(kept.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writing, 0);
    ASSERT_EQ(HoldWriteTemporary(writing, kept), TemporaryHold::kHeld);
    Start("ztp", "Controls.Pick=false");
    for (const std::string& path : orphans) EXPECT_NE(access(path.c_str(), F_OK), 0) << path;
    EXPECT_EQ(access(kept.c_str(), F_OK), 0);
    close(writing);
}

TEST_F(GameAppRun, ChooserOnTheMiddlePicksTheArrowKeys) {
    Start("ztp", nullptr);
    ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
    PickControls* chooser = Chooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(gBundle_Controls, &chooser->mSheet);
    EXPECT_GT(chooser->w, 0.0f);
    chooser->TouchStart(static_cast<int>(chooser->w / 2.0f), 10);
    const int32_t want[12] = {75, 78, 80, 79, 82, 81, 44, 27, 6, 25, 41, 43};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(gApp.mKeyBindings[i], want[i]) << i;
    EXPECT_FALSE(gApp.mPickControls);
    EXPECT_EQ(Chooser(), nullptr);
    // The completion opened the first screen.
    EXPECT_EQ(gSteps.back(), "StartReplayViewer");
    const std::string file = SettingsFile();
    EXPECT_TRUE(Holds(file, "Controls.Pick=false")) << file;
    EXPECT_TRUE(Holds(file, "Controls.Left=80")) << file;
    EXPECT_TRUE(Holds(file, "Controls.Shoot=27")) << file;
}

TEST_F(GameAppRun, ChooserOnTheRightHalfWritesTheLetterKeysAtOnce) {
    Start("ztp", nullptr);
    ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
    PickControls* chooser = Chooser();
    ASSERT_NE(chooser, nullptr);
    chooser->TouchStart(static_cast<int>(chooser->w / 2.0f) + 1, 200);
    const std::string file = SettingsFile();
    for (const char* line :
         {"Controls.Left=4", "Controls.Right=7", "Controls.Up=26", "Controls.Down=22", "Controls.Shoot=13",
          "Controls.Rocket=15", "Controls.RocketUp=12", "Controls.Jump=44", "Controls.ZoomIn=75", "Controls.ZoomOut=78",
          "Controls.Menu=41", "Controls.Map=43", "Controls.Pick=false"})
        EXPECT_TRUE(Holds(file, line)) << line << "\n" << file;
    const int32_t want[12] = {75, 78, 4, 7, 26, 22, 44, 13, 15, 12, 41, 43};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(gApp.mKeyBindings[i], want[i]) << i;
}

// A key of a layout picks it without a touch, and the first screen follows;
// the pad's confirm button picks the arrow keys.
TEST_F(GameAppRun, AKeyAtTheChooserPicksItsLayout) {
    Start("ztp", nullptr);
    ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
    ASSERT_NE(Chooser(), nullptr);
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = SDLK_d;
        event.key.keysym.scancode = SDL_SCANCODE_D;
        SDL_PushEvent(&event);
    }
    ASSERT_TRUE(RunUntil([&] { return Chooser() == nullptr; }, 10));
    const int32_t want[12] = {75, 78, 4, 7, 26, 22, 44, 13, 15, 12, 41, 43};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(gApp.mKeyBindings[i], want[i]) << i;
    EXPECT_EQ(gSteps.back(), "StartReplayViewer");
    const std::string file = SettingsFile();
    EXPECT_TRUE(Holds(file, "Controls.Pick=false")) << file;
    EXPECT_TRUE(Holds(file, "Controls.Left=4")) << file;
}

TEST_F(GameAppRun, ThePadsConfirmButtonAtTheChooserPicksTheArrowKeys) {
    FakePads pads;
    pads.pads.emplace_back();
    Start("ztp", nullptr);
    ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
    ASSERT_NE(Chooser(), nullptr);
    // Up for a few updates, then down: a press.
    const int up = gApp.mUpdateCount + 3;
    ASSERT_TRUE(RunUntil([&] { return gApp.mUpdateCount >= up; }));
    ASSERT_NE(Chooser(), nullptr);
    pads.pads[0].Hold(0);
    ASSERT_TRUE(RunUntil([&] { return Chooser() == nullptr; }, 10));
    const int32_t want[12] = {75, 78, 80, 79, 82, 81, 44, 27, 6, 25, 41, 43};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(gApp.mKeyBindings[i], want[i]) << i;
    EXPECT_FALSE(gApp.mPickControls);
    EXPECT_TRUE(Holds(SettingsFile(), "Controls.Pick=false")) << SettingsFile();
    pads.pads[0].Hold(0, false);
}

TEST_F(GameAppRun, PickArrowKeysActsOnlyOnALiveChooser) {
    Start("ztp", nullptr);
    ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
    ASSERT_NE(Chooser(), nullptr);
    gApp.mKeyBindings[2] = 4;
    PickArrowKeys();
    EXPECT_EQ(gApp.mKeyBindings[2], 80);
    EXPECT_EQ(Chooser(), nullptr);
    // Without a chooser nothing changes.
    gApp.mKeyBindings[2] = 4;
    gApp.mPickControls = true;
    const size_t steps = gSteps.size();
    PickArrowKeys();
    EXPECT_EQ(gApp.mKeyBindings[2], 4);
    EXPECT_TRUE(gApp.mPickControls);
    EXPECT_EQ(gSteps.size(), steps);
    gApp.mKeyBindings[2] = 80;
}

TEST_F(GameAppRun, GoingToTheBackgroundSavesTheSettings) {
    Start("ztp", "Controls.Pick=false");
    ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
    gApp.mSettings.SetInt(String("Test.Marker"), 5);
    gApp.Multitasking(true);
    EXPECT_FALSE(Holds(SettingsFile(), "Test.Marker=5"));
    gApp.Multitasking(false);
    EXPECT_TRUE(Holds(SettingsFile(), "Test.Marker=5")) << SettingsFile();
}

}  // namespace
