// The replay viewer in the whole game started in-process (hidden window, no
// audio device, fresh per-user folders; under Xvfb when there is no display):
// runs downloaded from the fixture service, local runs, the play bar's keys,
// touches, speeds and seeks, and leaving. One start per process.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/platform/os_core.h"
#include "engine/platform/sound_core.h"
#include "engine/webmenu/webmenu.h"
#include "game/app/app_seams.h"
#include "game/app/app_services.h"
#include "game/app/msg_box.h"
#include "game/app/my_app.h"
#include "game/app/replay_viewer.h"
#include "game/levels/game.h"
#include "game/replay/replay.h"
#include "game/webmenu/webmenu_services.h"
#include "game/world/world.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/blank_replay.h"
#include "tests/support/game_home.h"
#include "tests/support/scoped_env.h"
#include "tests/support/screen_golden.h"

namespace {

const char kRunId[] = "0f8e7d6c-5b4a-4321-8fed-cba987654321";
const std::string kFixtures = std::string(ZTP_SOURCE_DIR) + "/tests/fixtures/recordings/";

// The viewer's working files, named for this process (alone in its home).
std::string ViewerLevel() { return "sandbox://replayview_" + std::to_string(getpid()) + ".nubbo"; }
std::string ViewerSave(int n) {
    return "sandbox://replayview_" + std::to_string(getpid()) + "_" + std::to_string(n) + ".sav";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The level copy that lies beside a stored recording.
std::string LevelOf(const std::string& recording) {
    ReplayReset();
    const bool ok = ReplayFromBytes(recording, recording);
    std::string hash = ok ? HeldReplay()->Header("level_hash") : std::string();
    ReplayReset();
    return ReadFile(kFixtures + "levels/" + hash + ".nubbo");
}

// A menu page host that keeps the calls made to the page.
class PageCalls : public WebMenuHost {
public:
    void Open() override {}
    void Show(bool show) override {}
    void Call(const std::string& fn, const std::string& arg, bool show) override { calls.push_back(fn + " " + arg); }
    bool Poll(std::string* out) override { return false; }
    void Snapshot(std::function<void(const std::string&)> done) override { done(std::string()); }
    std::vector<std::string> calls;
};

// App::Tick of a clock the test sets; everything else as the platform does.
class FakeClock : public AppPlatform {
public:
    uint32_t Tick() override { return now; }
    uint32_t now = 100000;
};

// Runs the drawing into a render target of the visible page in the next
// drawn frame and keeps the pixels.
class Capture : public CPU {
public:
    void Draw() override {
        Graphics* g = G();
        if (mDone || !g) return;
        mDone = true;
        mPixels = CaptureFrame(*g, mWidth, mHeight, mDraw, Color(0.3f, 0.25f, 0.35f, 1.0f));
    }
    std::function<void()> mDraw;
    int mWidth = 0;
    int mHeight = 0;
    bool mDone = false;
    std::vector<unsigned char> mPixels;
};

// A w x h PNG file's RGBA pixels; empty when it cannot be read or has
// another size.
std::vector<unsigned char> Picture(const std::string& path, int w, int h) {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    if (!Graphics_Core::LoadImage_PNG(path.c_str(), &pixels, &width, &height)) return {};
    std::vector<unsigned char> out;
    if (width == w && height == h) out.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    delete[] pixels;
    return out;
}

class ViewerRun : public ::testing::Test {
protected:
    void SetUp() override {
        static bool started = false;
        if (started) GTEST_SKIP() << "the application starts once per process";
        started = true;
        char folder[] = "/tmp/ztp-viewer-run-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        home = folder;
        for (const char* sub : {"/data", "/config", "/cache", "/tmp"}) ASSERT_EQ(mkdir((home + sub).c_str(), 0700), 0);
        UseGameHome(home);
        setenv("TMPDIR", (home + "/tmp").c_str(), 1);
        for (const char* name : {"ZTP_FAST", "QVX_NOTCH", "QVX_WEBMENU_TOUR", "ZTP_REPLAY", "QVX_RUN",
                                 "QVX_VIEWER_CHECK", "QVX_API_URL", "QVX_RECORDINGS"})
            unsetenv(name);
    }

    void TearDown() override {
        SetAppPlatform(nullptr);
        if (!running) return;
        gApp.Quit();
        gApp.Stop();
        OS_Core::Shutdown();
        running = false;
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    // Serves a run under kRunId: its record, recording and level.
    void Serve(const std::string& recording, const std::string& level) {
        service = std::make_unique<backend_fixture::BackendFixture>(home + "/service");
        ASSERT_TRUE(service->Ready());
        service->Put(std::string("runs/") + kRunId + ".json", R"({"player":"Zed","level":{"id":42}})");
        service->Put(std::string("runs/") + kRunId + ".qvxrec", recording);
        service->Put(std::string("runs/") + kRunId + ".level", level);
        setenv("QVX_API_URL", service->Base().c_str(), 1);
    }

    void Start(const std::string& commandLine) {
        OS_Core::Startup();
        std::snprintf(OS_Core::gBundlePath, sizeof(OS_Core::gBundlePath), "%s/", ZTP_BIN_ROOT);
        OS_Core::SetCommandLine(commandLine.c_str());
        OS_Core::SetAppName(gApp.mAppName.c());
        OS_Core::SetPublisher(gApp.mPublisher.c());
        IOBuffer buffer;
        buffer.WriteLine("Controls.Pick=false");
        ASSERT_TRUE(buffer.CommitFile("sandbox://settings.txt"));
        running = true;
        gApp.Go(false);
    }

    bool RunUntil(const std::function<bool()>& done, int seconds = 60) {
        const uint32_t start = OS_Core::Tick();
        while (!done()) {
            if (static_cast<uint32_t>(OS_Core::Tick() - start) > static_cast<uint32_t>(seconds) * 1000u) return false;
            gApp.Throttle();
        }
        return true;
    }

    // The text of the message box shown (its line breaks as blanks), or ""
    // for none.
    static std::string MessageShown() {
        for (int i = 0; i < gMsgBoxList.mCount; ++i) {
            if (!gMsgBoxList.mItems[i]) continue;
            std::string text = gMsgBoxList.mItems[i]->mText.c();
            for (char& c : text)
                if (c == '\n') c = ' ';
            return text;
        }
        return std::string();
    }

    static bool Playing() { return gViewerDriver && gViewerDriver->mStarted && gWorld && gWorld->tick > 0; }

    // One press of the key in the next BarUpdate.
    static void Press(int key) {
        Input& input = gApp.mInput;
        input.keys[input.current][key] = 1;
        input.keys[1 - input.current][key] = 0;
    }
    static void Release(int key) {
        Input& input = gApp.mInput;
        input.keys[0][key] = 0;
        input.keys[1][key] = 0;
    }

    static bool FileThere(const std::string& path) { return DoesFileExist(String(path.c_str())); }

    std::string home;
    bool running = false;
    std::unique_ptr<backend_fixture::BackendFixture> service;
};

TEST_F(ViewerRun, ServedRunPlaysAndTheBarDrivesIt) {
    const std::string recording = ReadFile(kFixtures + "NOVICELEVEL.qvxrec");
    Serve(recording, LevelOf(recording));
    // The command line wins over QVX_RUN; "run=" is found in any case.
    setenv("QVX_RUN", "11111111-2222-3333-4444-555555555555", 1);
    Start(std::string("ztp --x RUN=") + kRunId + " more");
    ASSERT_TRUE(RunUntil([] { return Playing() && gWorld->tick > 60; }));
    EXPECT_EQ(gViewerDriver->mRunId, kRunId);
    EXPECT_TRUE(gAppServices.ReplayViewing());
    EXPECT_STREQ(gAppServices.ReplayViewerPlayer().c(), "Zed");
    EXPECT_EQ(gViewerDriver->mDownload, nullptr);
    EXPECT_EQ(ViewerLevelFile(), ViewerLevel());
    EXPECT_TRUE(FileThere(ViewerLevel()));
    EXPECT_EQ(gApp.mBusyCallback, &ViewerBursting);
    EXPECT_NE(gPlazaro, nullptr);
    ReplayViewer* viewer = gViewerDriver;
    // A second watch does nothing; the start-up still answers true.
    WatchRun("22222222-2222-3333-4444-555555555555");
    EXPECT_EQ(gViewerDriver, viewer);
    EXPECT_TRUE(StartReplayViewer());
    EXPECT_EQ(gViewerDriver, viewer);

    // The bar's fade on a fake clock.
    FakeClock clock;
    SetAppPlatform(&clock);
    viewer->mPaused = false;
    viewer->mBarShownUntil = clock.now;
    struct Fade {
        uint32_t after;
        float alpha;
    };
    for (const Fade& f : {Fade{0, 1.0f}, Fade{150, 0.5f}, Fade{300, 0.0f}, Fade{900, 0.0f}}) {
        clock.now = viewer->mBarShownUntil + f.after;
        EXPECT_FLOAT_EQ(viewer->BarAlpha(), f.alpha) << f.after;
    }
    // A touch on the faded bar only brings it back.
    const KespRect bar = viewer->BarRect();
    clock.now = viewer->mBarShownUntil + 3300;
    gApp.mTouchPos = IPoint(static_cast<int>(bar.x + 67.0f), static_cast<int>(bar.y + 30.0f));
    EXPECT_TRUE(viewer->TouchStart());
    EXPECT_FALSE(viewer->mPaused);
    EXPECT_EQ(viewer->mBarShownUntil, clock.now + 3000);
    EXPECT_TRUE(viewer->TouchEnd());
    // Paused, it stays up whatever the clock says.
    EXPECT_TRUE(viewer->TouchStart());
    EXPECT_TRUE(viewer->mPaused);
    EXPECT_TRUE(viewer->TouchEnd());
    clock.now += 100000;
    EXPECT_FLOAT_EQ(viewer->BarAlpha(), 1.0f);
    // A touch outside the bar is not taken.
    gApp.mTouchPos = IPoint(static_cast<int>(bar.x + 67.0f), static_cast<int>(bar.y - 5.0f));
    EXPECT_FALSE(viewer->TouchStart());
    SetAppPlatform(nullptr);

    // Paused, the World holds still.
    EXPECT_TRUE(gAppServices.ReplayViewerHeld());
    const int heldAt = gWorld->tick;
    ASSERT_FALSE(RunUntil([] { return false; }, 1));
    EXPECT_EQ(gWorld->tick, heldAt);

    // The speed button cycles the rates; leaving restores 50.
    const float rates[4] = {25.0f, 50.0f, 100.0f, 200.0f};
    gApp.mTouchPos = IPoint(static_cast<int>(bar.x + bar.w - 20.0f), static_cast<int>(bar.y + 30.0f));
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(viewer->TouchStart());
        viewer->TouchEnd();
        EXPECT_EQ(viewer->mSpeedIndex, (2 + i) % 4);
        EXPECT_EQ(gApp.mUpdateRate, rates[(2 + i) % 4]);
    }
    // Keys: Up and Down change the speed within 0..3, Jump or Space toggles.
    struct KeyCase {
        int key;
        int speed;
        bool paused;
    };
    const int up = gApp.mKeyBindings[4];
    const int down = gApp.mKeyBindings[5];
    const int jump = gApp.mKeyBindings[6];
    viewer->mSpeedIndex = 2;
    viewer->ApplySpeed();
    const KeyCase keys[] = {{up, 3, true}, {up, 3, true},   {down, 2, true}, {jump, 2, false},
                            {44, 2, true}, {down, 1, true}, {down, 0, true}, {down, 0, true}};
    for (const KeyCase& k : keys) {
        Press(k.key);
        viewer->BarUpdate();
        Release(k.key);
        EXPECT_EQ(viewer->mSpeedIndex, k.speed) << k.key;
        EXPECT_EQ(gApp.mUpdateRate, rates[k.speed]) << k.key;
        EXPECT_EQ(viewer->mPaused, k.paused) << k.key;
    }
    viewer->mSpeedIndex = 1;
    viewer->ApplySpeed();

    // Scrubbing on the track holds the World; letting go seeks there with
    // the sound effects muted until it lands.
    const int length = ReplayViewerLength();
    const int from = ReplayViewerPosition();
    const float x = bar.x + 14.0f + (bar.w - 28.0f) * 0.8f;
    gApp.mTouchPos = IPoint(static_cast<int>(x), static_cast<int>(bar.y + 10.0f));
    ASSERT_TRUE(viewer->TouchStart());
    EXPECT_TRUE(viewer->mScrubbing);
    EXPECT_TRUE(gAppServices.ReplayViewerHeld());
    const int target = viewer->PositionAt(static_cast<float>(gApp.mTouchPos.x));
    EXPECT_EQ(viewer->mScrubPosition, target);
    ASSERT_GT(target, from);
    EXPECT_FALSE(gApp.mAudio.mMute);
    EXPECT_TRUE(viewer->TouchEnd());
    EXPECT_FALSE(viewer->mPaused);
    EXPECT_EQ(viewer->mSeekTarget, target);
    EXPECT_TRUE(gApp.mAudio.mMute);
    EXPECT_TRUE(ViewerBursting());
    ASSERT_TRUE(RunUntil([&] { return viewer->mSeekTarget < 0; }));
    // It lands on the target and plays on from there.
    EXPECT_EQ(viewer->mJumpLanding, target);
    EXPECT_GE(ReplayViewerPosition(), target);
    EXPECT_FALSE(gApp.mAudio.mMute);
    EXPECT_FALSE(ViewerBursting());

    // "-10" jumps back by a restart and a seek forward from the start.
    viewer->mPaused = true;
    gApp.mTouchPos = IPoint(static_cast<int>(bar.x + 20.0f), static_cast<int>(bar.y + 30.0f));
    const int before = ReplayViewerPosition();
    ASSERT_TRUE(viewer->TouchStart());
    viewer->TouchEnd();
    EXPECT_EQ(viewer->mSeekTarget, before - 500);
    EXPECT_LT(ReplayViewerPosition(), before - 500);
    ASSERT_TRUE(RunUntil([&] { return viewer->mSeekTarget < 0; }));
    EXPECT_EQ(ReplayViewerPosition(), before - 500);
    // "+10" near the end jumps to the length; a jump to where it is does nothing.
    gApp.mTouchPos = IPoint(static_cast<int>(bar.x + 100.0f), static_cast<int>(bar.y + 30.0f));
    ASSERT_TRUE(viewer->TouchStart());
    viewer->TouchEnd();
    EXPECT_EQ(viewer->mSeekTarget, std::min(length, before));
    ASSERT_TRUE(RunUntil([&] { return viewer->mSeekTarget < 0; }));
    viewer->JumpTo(ReplayViewerPosition());
    EXPECT_EQ(viewer->mSeekTarget, -1);

    // Leaving mid-seek switches the sound back on, restores the rate and
    // removes the viewer's files.
    viewer->mSpeedIndex = 3;
    viewer->ApplySpeed();
    viewer->JumpTo(length);
    ASSERT_TRUE(gApp.mAudio.mMute);
    gAppServices.ReplayViewerLeave();
    EXPECT_FALSE(gApp.mAudio.mMute);
    EXPECT_EQ(gApp.mUpdateRate, 50.0f);
    EXPECT_EQ(gApp.mBusyCallback, nullptr);
    EXPECT_FALSE(gAppServices.ReplayViewerHeld());
    ASSERT_TRUE(RunUntil([] { return gViewerDriver == nullptr; }));
    EXPECT_EQ(gWorld, nullptr);
    EXPECT_EQ(gGame, nullptr);
    EXPECT_FALSE(gAppServices.ReplayViewing());
    EXPECT_FALSE(FileThere(ViewerLevel()));
}

TEST_F(ViewerRun, SavesOfTheRunAreRemovedOnLeaving) {
    const std::string recording = ReadFile(kFixtures + "NOVICELEVEL_RESUMED.qvxrec");
    Serve(recording, LevelOf(recording));
    Start(std::string("ztp run=") + kRunId);
    ASSERT_TRUE(RunUntil([] {
        return Playing() && gViewerDriver->mSavesNamed.count(ViewerSave(1)) != 0 && ReplayNow()->segments >= 2;
    }));
    // Loaded by the restore, the save is gone at once.
    EXPECT_FALSE(FileThere(ViewerSave(1)));
    // The in-game menu's restart reaches the viewer.
    ReplayViewer* viewer = gViewerDriver;
    const int before = ReplayViewerPosition();
    ASSERT_GT(before, 300);
    ReplayViewerRestart();
    EXPECT_EQ(ReplayViewerPosition(), 0);
    ASSERT_TRUE(RunUntil([] { return gWorld && gWorld->tick > 20; }));
    EXPECT_EQ(gViewerDriver, viewer);
    ReplayViewerLeave();
    ASSERT_TRUE(RunUntil([] { return gViewerDriver == nullptr; }));
    EXPECT_FALSE(FileThere(ViewerSave(1)));
    EXPECT_FALSE(FileThere(ViewerLevel()));
}

TEST_F(ViewerRun, MissingRunIsToldInAMessageBox) {
    Serve(ReadFile(kFixtures + "NOVICELEVEL.qvxrec"), "level");
    Start("ztp run=aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
    ASSERT_TRUE(RunUntil([] { return !MessageShown().empty(); }));
    EXPECT_EQ(MessageShown(), "THIS REPLAY ISN'T THERE (ANY MORE).");
    ASSERT_TRUE(RunUntil([] { return gViewerDriver == nullptr; }));
    EXPECT_EQ(gGame, nullptr);
}

TEST_F(ViewerRun, RunOfAnotherPhysicsIsRefused) {
    const std::string recording = ReadFile(kFixtures + "NOVICELEVEL.qvxrec");
    // A second header message with physics version 2.
    Serve(recording + std::string("\x12\x02\x10\x02", 4), LevelOf(recording));
    Start(std::string("ztp run=") + kRunId);
    ASSERT_TRUE(RunUntil([] { return !MessageShown().empty(); }));
    EXPECT_EQ(MessageShown(), "THIS REPLAY CAN'T BE PLAYED IN THIS VERSION OF THE GAME.");
    EXPECT_EQ(gGame, nullptr);
}

// A local run whose level is nowhere (another level hash, no copy beside
// it) says so, not that the version can't play it.
TEST_F(ViewerRun, RunWhoseLevelCannotBeFoundSaysSo) {
    const std::string run = home + "/tmp/run.qvxrec";
    std::ofstream(run, std::ios::binary) << ReadFile(kFixtures + "NOVICELEVEL.qvxrec") +
                                                std::string("\x12\x05\x1d\xef\xbe\xad\xde", 7);
    Start("ztp run=" + run);
    ASSERT_TRUE(RunUntil([] { return !MessageShown().empty(); }));
    EXPECT_EQ(MessageShown(), "THIS REPLAY'S LEVEL CAN'T BE FOUND.");
    EXPECT_EQ(gGame, nullptr);
}

// A run whose copy of its level can't be written (a folder stands at its
// name) says why, in the box and in a line on the error stream (the game
// log may be in a folder that can't be written either).
TEST_F(ViewerRun, ARunWhoseLevelCopyCannotBeWrittenSaysWhy) {
    const std::string copy =
        home + "/data/QuorletVantorium/_sandbox/replayview_" + std::to_string(static_cast<long>(getpid())) + ".nubbo";
    ASSERT_TRUE(std::filesystem::create_directories(copy + "/in the way"));
    const std::string run = kFixtures + "NOVICELEVEL.qvxrec";
    testing::internal::CaptureStderr();
    Start("ztp run=" + run);
    const bool told = RunUntil([] { return !MessageShown().empty(); });
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(told);
    EXPECT_EQ(MessageShown(),
              "THIS REPLAY CAN'T BE WATCHED: THE GAME'S FOLDER CAN'T KEEP ITS FILES (A FOLDER STANDS IN ITS PLACE).");
    EXPECT_NE(err.find("The run " + run +
                       " can't be watched: its level's copy can't be written: a folder stands in its place\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(gGame, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(copy + "/in the way"));
}

// With the menus in use the watcher is told through the page, and no
// message box opens.
TEST_F(ViewerRun, MenusHearWhyARunCannotBeWatched) {
    Serve(ReadFile(kFixtures + "NOVICELEVEL.qvxrec"), "level");
    Start("ztp");
    ASSERT_TRUE(RunUntil([] { return gApp.mLoaded; }));
    PageCalls page;
    WebMenuBridge_SetHost(&page);
    unsetenv("ZTP_HIDDEN");
    gWebMenuState = kWebMenuWatching;
    WatchRun("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
    EXPECT_TRUE(ReplayViewerBusy());
    const bool told = RunUntil([&] { return !page.calls.empty() && gViewerDriver == nullptr; });
    setenv("ZTP_HIDDEN", "1", 1);
    WebMenuBridge_SetHost(nullptr);
    ASSERT_TRUE(told);
    EXPECT_EQ(page.calls.front(), "qvxEvent {ev:'watchFailed',text:\"THIS REPLAY ISN'T THERE (ANY MORE).\"}");
    EXPECT_EQ(gWebMenuState, kWebMenuShown);
    EXPECT_EQ(MessageShown(), "");
}

TEST_F(ViewerRun, LocalRecordingPlaysWithoutABackend) {
    Start("ztp run=" + kFixtures + "NOVICELEVEL.qvxrec");
    ASSERT_TRUE(RunUntil([] { return Playing() && gWorld->tick > 30; }));
    EXPECT_STREQ(gAppServices.ReplayViewerPlayer().c(), "");
    EXPECT_EQ(ReplayViewerLength(), 636);
}

// A play that was left (resumed once, saved and left at the end) plays to
// its recording's end and stops there: no out-of-step message, no win
// banner, the World held; play starts it again from the start.
TEST_F(ViewerRun, ALeftRunStopsWhereItsRecordingEnds) {
    Start("ztp run=" + kFixtures + "NOVICELEVEL_RESUMED_LEFT.qvxrec");
    ASSERT_TRUE(RunUntil([] { return Playing(); }));
    ReplayViewer* viewer = gViewerDriver;
    const int length = ReplayViewerLength();
    EXPECT_EQ(length, 550);
    viewer->JumpTo(length);
    ASSERT_TRUE(RunUntil([&] { return ReplayViewerDone() && viewer->mSeekTarget < 0; }));
    EXPECT_EQ(ReplayViewerStopped(), "");
    EXPECT_EQ(ReplayViewerPosition(), length);
    EXPECT_FALSE(ReplayViewerWon());
    EXPECT_FALSE(viewer->BannerShown());
    EXPECT_FLOAT_EQ(viewer->BarAlpha(), 1.0f);
    EXPECT_TRUE(gAppServices.ReplayViewerHeld());
    ASSERT_NE(gWorld, nullptr);
    const int endTick = gWorld->tick;
    EXPECT_EQ(endTick, 550);
    // The save the play was left with is made again, but not written:
    // nothing on the path loads it.
    EXPECT_FALSE(FileThere(ViewerSave(2)));
    ASSERT_FALSE(RunUntil([] { return !ReplayViewerStopped().empty() || !MessageShown().empty(); }, 1));
    ASSERT_NE(gWorld, nullptr);
    EXPECT_EQ(gWorld->tick, endTick);
    viewer->TogglePlay();
    EXPECT_FALSE(ReplayViewerDone());
    EXPECT_FALSE(gAppServices.ReplayViewerHeld());
    ASSERT_TRUE(RunUntil([] { return gWorld && gWorld->tick > 10; }));
    EXPECT_EQ(ReplayViewerStopped(), "");
    ReplayViewerLeave();
    ASSERT_TRUE(RunUntil([] { return gViewerDriver == nullptr; }));
    EXPECT_FALSE(FileThere(ViewerSave(1)));
    EXPECT_FALSE(FileThere(ViewerSave(2)));
}

// The bar paused mid-run, and the win banner over the bar at the end,
// against their stored pictures (ZTP_UPDATE_GOLDEN=1 replaces them; every
// run writes the frames into the build folder for a look), also through
// ImageMagick's compare.
TEST_F(ViewerRun, BarAndBannerPictures) {
    Start("ztp run=" + kFixtures + "NOVICELEVEL.qvxrec");
    ASSERT_TRUE(RunUntil([] { return Playing(); }));
    ReplayViewer* viewer = gViewerDriver;
    viewer->mPaused = true;
    viewer->JumpTo(300);
    ASSERT_TRUE(RunUntil([&] { return viewer->mSeekTarget < 0; }));
    ASSERT_EQ(ReplayViewerPosition(), 300);
    int pageWidth = 0, pageHeight = 0;
    float marginX = 0.0f, marginY = 0.0f;
    gApp.PageAndLetterbox(pageWidth, pageHeight, marginX, marginY);
    const int width = pageWidth - static_cast<int>(marginX);
    const int height = pageHeight - static_cast<int>(marginY);
    auto capture = [&](const char* name) {
        auto* c = new Capture();
        c->mWidth = width;
        c->mHeight = height;
        c->mDraw = [viewer] { viewer->BarDraw(); };
        gApp.AddCPU(c);
        ASSERT_TRUE(RunUntil([&] { return c->mDone; }));
        CompareWithStoredPicture(c->mPixels, width, height, ZTP_GOLDEN_DIR, ZTP_GOLDEN_OUT, name,
                                 GoldenTolerance{8, c->mPixels.size() / 500}, GoldenLook::kAlways);
        c->Kill();
    };
    capture("viewer_bar_paused.png");
    viewer->mPaused = false;
    viewer->JumpTo(ReplayViewerLength());
    ASSERT_TRUE(RunUntil([&] { return ReplayViewerDone() && viewer->mSeekTarget < 0; }));
    capture("viewer_win_banner.png");

    // ImageMagick's count of differing pixels (compare -metric AE -fuzz 3%)
    // agrees with the comparison above: both take each frame for its stored
    // picture, and neither takes the paused bar for the banner.
    const size_t limit = static_cast<size_t>(width) * height * 4 / 500;
    const std::string stored = ZTP_GOLDEN_DIR;
    const std::string shot = ZTP_GOLDEN_OUT;
    struct Pair {
        std::string a;
        std::string b;
        bool same;
    };
    const Pair pairs[] = {
        {stored + "/viewer_bar_paused.png", shot + "/viewer_bar_paused.png", true},
        {stored + "/viewer_win_banner.png", shot + "/viewer_win_banner.png", true},
        {stored + "/viewer_bar_paused.png", stored + "/viewer_win_banner.png", false},
    };
    for (const Pair& pair : pairs) {
        const std::vector<unsigned char> a = Picture(pair.a, width, height);
        const std::vector<unsigned char> b = Picture(pair.b, width, height);
        ASSERT_FALSE(a.empty()) << pair.a;
        ASSERT_FALSE(b.empty()) << pair.b;
        const size_t ours = CountDifferingChannels(a, b, 8);
        const long theirs = MagickDifferingPixels(pair.a, pair.b);
        ASSERT_GE(theirs, 0) << pair.a << " " << pair.b;
        EXPECT_EQ(ours <= limit, pair.same) << ours << " channel values differ: " << pair.a << " " << pair.b;
        EXPECT_EQ(static_cast<size_t>(theirs) <= limit, pair.same)
            << theirs << " pixels differ for ImageMagick: " << pair.a << " " << pair.b;
    }
}

// The sound effects through the real mixer, started without a device and
// mixed by the test, the music at volume 0: the stored run is heard from
// update 306 on; a seek over that stretch is silent, and where it lands the
// sound effects are heard again.
TEST_F(ViewerRun, SeekIsSilentInTheMixer) {
    ScopedEnv env;
    env.Set("ZTP_NOAUDIO", nullptr);
    Sound_Core::Shutdown();
    ASSERT_TRUE(Sound_Core::StartupOffline(48000, 1));
    Start("ztp run=" + kFixtures + "NOVICELEVEL.qvxrec");
    ASSERT_TRUE(RunUntil([] { return Playing(); }));
    gApp.mAudio.SetMusicVolume(0.0f);
    ReplayViewer* viewer = gViewerDriver;
    viewer->mPaused = true;
    // The loudest sample of the output since the last look (a fiftieth of a
    // second at a time).
    std::vector<float> out(960);
    auto peak = [&out] {
        float loudest = 0.0f;
        for (int pass = 0; pass < 10; ++pass) {
            Sound_Core::MixFrames(out.data(), static_cast<unsigned>(out.size()));
            for (float v : out) loudest = std::max(loudest, std::fabs(v));
        }
        return loudest;
    };
    ASSERT_EQ(Sound_Core::GetChannels(), 1u);
    const int from = ReplayViewerPosition();
    ASSERT_LT(from, 300);
    EXPECT_EQ(peak(), 0.0f);
    viewer->JumpTo(380);
    ASSERT_EQ(viewer->mSeekTarget, 380);
    float loudest = 0.0f;
    bool muted = true;
    ASSERT_TRUE(RunUntil([&] {
        loudest = std::max(loudest, peak());
        if (viewer->mSeekTarget >= 0) muted = muted && gApp.mAudio.mMute;
        return viewer->mSeekTarget < 0;
    }));
    EXPECT_TRUE(muted);
    EXPECT_EQ(loudest, 0.0f) << "the seek from " << from << " to 380 was heard";
    EXPECT_EQ(viewer->mJumpLanding, 380);
    EXPECT_FALSE(gApp.mAudio.mMute);
    // Played on from there, the run is heard before update 400.
    viewer->mPaused = false;
    loudest = 0.0f;
    ASSERT_TRUE(RunUntil([&] {
        loudest = std::max(loudest, peak());
        return loudest > 0.0f || ReplayViewerPosition() >= 400;
    }));
    EXPECT_GT(loudest, 0.0f) << "nothing heard from 380 to " << ReplayViewerPosition();
}

// A service that answers slowly: after the patience (1 s here) the watcher
// is told so, with the bytes of the step under way, and the run plays once
// it has come; the notice goes.
TEST_F(ViewerRun, ASlowServiceIsToldWhileTheRunStillComes) {
    const std::string recording = ReadFile(kFixtures + "NOVICELEVEL.qvxrec");
    Serve(recording, LevelOf(recording));
    service->Faults(std::string("{\"/api/v1/runs/") + kRunId +
                    "/recording\":{\"trickle\":" + std::to_string(recording.size() / 3 + 1) + "}}");
    setenv("QVX_API_PATIENCE", "1", 1);
    Start(std::string("ztp run=") + kRunId);
    // From its first byte on, the loading screen shows the download: the
    // recording is its second third, its bytes under the bar.
    float progress = 0.0f;
    std::string caption;
    ASSERT_TRUE(RunUntil([&] {
        return ViewerDownloadShown(&progress, &caption) && caption.rfind("THE REPLAY'S RECORDING: ", 0) == 0;
    })) << caption;
    EXPECT_GT(progress, 1.0f / 3.0f);
    EXPECT_LT(progress, 2.0f / 3.0f);
    EXPECT_NE(caption.find(" OF " + std::to_string(recording.size()) + " BYTES"), std::string::npos) << caption;
    ASSERT_TRUE(RunUntil([] { return MessageShown().find("SO FAR.") != std::string::npos; }));
    // Told once the patience had passed, while the bytes still came.
    ASSERT_NE(gViewerDriver, nullptr);
    EXPECT_GE(gApp.Tick() - gViewerDriver->mWaitStart, 1000u);
    EXPECT_FALSE(gViewerDriver->mStarted);
    const std::string told = MessageShown();
    EXPECT_EQ(told.rfind("THE LEVEL-SHARING SERVICE IS SLOW. THE REPLAY'S RECORDING: ", 0), 0u) << told;
    EXPECT_NE(told.find(" OF " + std::to_string(recording.size()) + " BYTES SO FAR. PRESS OK TO STOP WAITING."),
              std::string::npos)
        << told;
    ASSERT_TRUE(RunUntil([] { return Playing(); }));
    EXPECT_EQ(MessageShown(), "");
    EXPECT_FALSE(ViewerDownloadShown(&progress, &caption));
    unsetenv("QVX_API_PATIENCE");
}

// A service that takes the request and never answers: the watcher hears it
// within the patience, then that it isn't answering; never that the run
// isn't there. The notice's button stops the waiting at once.
TEST_F(ViewerRun, AStuckServiceIsToldWithinItsPatienceAndNeverAsAMissingRun) {
    const std::string recording = ReadFile(kFixtures + "NOVICELEVEL.qvxrec");
    Serve(recording, LevelOf(recording));
    service->Faults(std::string("{\"/api/v1/runs/") + kRunId + "\":{\"hang\":true}}");
    setenv("QVX_API_PATIENCE", "1", 1);
    Start(std::string("ztp run=") + kRunId);
    ASSERT_TRUE(RunUntil([] { return !MessageShown().empty(); }));
    // Told in the first update past the patience.
    ASSERT_NE(gViewerDriver, nullptr);
    const uint32_t waited = gApp.Tick() - gViewerDriver->mWaitStart;
    EXPECT_GE(waited, 1000u);
    EXPECT_LT(waited, 1500u);
    EXPECT_EQ(MessageShown(),
              "THE LEVEL-SHARING SERVICE HASN'T ANSWERED YET. STILL WAITING FOR THE REPLAY. PRESS OK TO STOP WAITING.");
    ASSERT_TRUE(RunUntil([] { return MessageShown() == "THE LEVEL-SHARING SERVICE ISN'T ANSWERING."; }, 10));
    ASSERT_TRUE(RunUntil([] { return gViewerDriver == nullptr; }));
    EXPECT_EQ(gGame, nullptr);

    // Watched again from the menus, the watcher stops waiting: the page
    // hears it, and nothing else is shown.
    gMsgBoxList.mItems[0]->Click(String("YES"));
    ASSERT_TRUE(RunUntil([] { return MessageShown().empty(); }));
    PageCalls page;
    WebMenuBridge_SetHost(&page);
    unsetenv("ZTP_HIDDEN");
    gWebMenuState = kWebMenuWatching;
    WatchRun(kRunId);
    const bool waiting = RunUntil([] { return !MessageShown().empty(); });
    if (waiting) gMsgBoxList.mItems[0]->Click(String("YES"));
    const bool gone = waiting && RunUntil([] { return gViewerDriver == nullptr; });
    setenv("ZTP_HIDDEN", "1", 1);
    WebMenuBridge_SetHost(nullptr);
    unsetenv("QVX_API_PATIENCE");
    ASSERT_TRUE(gone);
    ASSERT_FALSE(page.calls.empty());
    EXPECT_EQ(page.calls.back(),
              "qvxEvent {ev:'watchFailed',text:\"YOU STOPPED WAITING FOR THE LEVEL-SHARING SERVICE.\"}");
    EXPECT_EQ(gWebMenuState, kWebMenuShown);
    EXPECT_EQ(MessageShown(), "");
}

TEST_F(ViewerRun, EmptyRunIdStartsNothing) {
    setenv("QVX_RUN", "", 1);
    Start("ztp");
    ASSERT_TRUE(RunUntil([] { return gApp.mLoaded; }));
    ASSERT_FALSE(RunUntil([] { return false; }, 1));
    EXPECT_EQ(gViewerDriver, nullptr);
    EXPECT_FALSE(StartReplayViewer());
}

}  // namespace
