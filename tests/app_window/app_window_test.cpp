// Start-up, shutdown and reboot of an application with its window.

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/kesp_assetloader.h"
#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"
#include "engine/foundation/image_seam.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "engine/sprites/sprite_graphics.h"
#include "tests/app_core/app_test_support.h"

namespace {

std::vector<std::string> gOrder;

class OrderedChild : public CPU {
public:
    ~OrderedChild() override { gOrder.push_back("child destroyed"); }
    void Multitasking(bool foreground) override { gOrder.push_back(foreground ? "child F" : "child B"); }
};

class OrderedApp : public TestApp {
public:
    OrderedApp() : TestApp(false) {}
    void Throttle() override {
        if (mPasses == 0 && mQuitInFirstPass) Quit();
        TestApp::Throttle();
    }
    void SaveEverything() override { gOrder.push_back("save"); }
    void Shutdown() override {
        TestApp::Shutdown();
        gOrder.push_back("shutdown");
    }
    void Multitasking(bool foreground) override { gOrder.push_back(foreground ? "app F" : "app B"); }
    void Initialize() override { gOrder.push_back("initialize"); }
    void Load() override { gOrder.push_back("load"); }

    bool mQuitInFirstPass = false;
};

// The window is opened once for the program; every test starts and stops
// the application in it.
class AppWindow : public AppTest {
protected:
    static void SetUpTestSuite() {
        setenv("ZTP_NOAUDIO", "1", 1);
        setenv("ZTP_HIDDEN", "1", 1);
        OS_Core::Startup();
    }
    static void TearDownTestSuite() { OS_Core::Shutdown(); }
};

TEST_F(AppWindow, AQuitInTheFirstPassEndsTheLoopAfterTenPassesAndStopsOnce) {
    gOrder.clear();
    OrderedApp app;
    app.mQuitInFirstPass = true;
    app.Go(true);
    EXPECT_EQ(app.mPasses, 10);
    EXPECT_EQ(app.mStops, 1);
    EXPECT_EQ(app.mShutdowns, 1);
    EXPECT_TRUE(app.mStopped);
    EXPECT_NE(ReadText(Real("sandbox://settings.txt")).find("Game.OS=linux\r\n"), std::string::npos);
}

TEST_F(AppWindow, GoWithoutRunReturnsAfterStartingUp) {
    gOrder.clear();
    OS_Core::SetCommandLine("ztp -portable");
    OrderedApp app;
    app.mAppName = "AppCoreTest";
    app.Go(false);
    EXPECT_EQ(app.mStops, 0);
    EXPECT_EQ(app.mPasses, 0);
    // The asset loader is the first child.
    ASSERT_NE(app.mAssetLoader, nullptr);
    ASSERT_NE(app.mChildren, nullptr);
    EXPECT_EQ(app.mChildren->mCount, 1);
    EXPECT_EQ(app.mChildren->At(0), app.mAssetLoader);
    EXPECT_FALSE(app.mLoaded);
    EXPECT_EQ(app.GetLoadComplete(), 0.0f);
    EXPECT_STREQ(app.mCommandLine.c(), "ztp -portable");
    EXPECT_EQ(gOrder, (std::vector<std::string>{"initialize", "load"}));
    EXPECT_TRUE(app.mTimingReset);
    EXPECT_EQ(app.mBaseTick, mPlatform.mNow);
    // Sized to the page.
    EXPECT_EQ(app.x, 0.0f);
    EXPECT_GT(app.mGraphics.mPageSize.width, 0);
    EXPECT_EQ(app.w, static_cast<float>(app.mGraphics.mPageSize.width - static_cast<int>(app.mGraphics.mLetterbox.x)));
    EXPECT_EQ(app.h, static_cast<float>(app.mGraphics.mPageSize.height - static_cast<int>(app.mGraphics.mLetterbox.y)));
    // Sprites draw through the application's graphics, and a texture it
    // loads has its page size there.
    ASSERT_EQ(&GetSpriteGraphics(), &app.mSpriteGraphics);
    Image page(4, 2);
    const int texture = GetSpriteGraphics().LoadTexture(page, 8888);
    ASSERT_GE(texture, 0);
    EXPECT_EQ(GetSpriteGraphics().GetTextureDimensions(texture), IPoint(4, 2));
    GetSpriteGraphics().UnloadTexture(texture);
}

// The tree saves its own on the way out (the game's play and recording)
// before the staged save writes the settings.
TEST_F(AppWindow, StopLetsTheTreeSaveBeforeTheStagedSaveThenShutsItDown) {
    OrderedApp app;
    app.Go(false);
    app.AddCPU(new OrderedChild);
    gOrder.clear();
    app.Stop();
    EXPECT_EQ(gOrder, (std::vector<std::string>{"shutdown", "app B", "child B", "save", "child destroyed"}));
    // Sprites no longer reach the stopped graphics.
    EXPECT_NE(&GetSpriteGraphics(), &app.mSpriteGraphics);
    EXPECT_TRUE(app.IsQuit());
    EXPECT_EQ(app.mUpdateList.mCount, 0);
    EXPECT_TRUE(app.mStopped);
    EXPECT_TRUE(std::filesystem::exists(Real("sandbox://settings.txt")));
}

// The file names renamed into the folder while fn runs, in order: each one
// is a whole write of that file.
std::vector<std::string> FilesWritten(const std::string& folder, const std::function<void()>& fn) {
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    EXPECT_GE(inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO), 0);
    fn();
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[65536];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // A write's own temporary files are no files it writes.
            if (event->len > 0 && !OS_Core::IsWriteTemporaryName(event->name, nullptr)) names.emplace_back(event->name);
            at += sizeof(inotify_event) + event->len;
        }
    close(watch);
    return names;
}

// An application whose tree saves its play (through the door of the
// player's files) and the settings when it goes to the background, as the
// game does.
class SavingApp : public TestApp {
public:
    void Multitasking(bool foreground) override {
        if (foreground) return;
        ASSERT_TRUE(WriteGameFile("sandbox://play.sav", "play", 4));
        SaveSettings();
    }
};

// A stop writes the play first, then the changed settings once.
TEST_F(AppWindow, StopWritesThePlayFirstAndChangedSettingsOnce) {
    SavingApp app;
    app.Go(false);
    app.mSettings.SetInt("Test.Value", 7);
    const std::vector<std::string> written = FilesWritten(Real("sandbox://"), [&] { app.Stop(); });
    EXPECT_EQ(written, (std::vector<std::string>{"play.sav", "settings.txt"}));
    EXPECT_NE(ReadText(Real("sandbox://settings.txt")).find("Test.Value=7\r\n"), std::string::npos);
}

TEST_F(AppWindow, SettingsAndTheSandboxAreOwnerOnly) {
    TestApp app(false);
    app.Go(false);
    app.Stop();
    EXPECT_EQ(Mode(Real("sandbox://")), 0700);
    EXPECT_EQ(Mode(Real("sandbox://settings.txt")), 0600);
}

TEST_F(AppWindow, RebootSavesKillsTheChildrenAndStartsLoadingAgain) {
    OrderedApp app;
    app.Go(false);
    auto* child = new OrderedChild;
    app.AddCPU(child);
    AssetLoader* first = app.mAssetLoader;
    app.mLoaded = true;
    app.mDrawCount = 9;
    gOrder.clear();
    app.Reboot();
    EXPECT_TRUE(child->IsKilled());
    EXPECT_TRUE(first->IsKilled());
    ASSERT_NE(app.mAssetLoader, first);
    EXPECT_FALSE(app.mAssetLoader->IsKilled());
    EXPECT_TRUE(app.mAssetLoader->mReload);
    EXPECT_EQ(app.mChildren->At(app.mChildren->mCount - 1), app.mAssetLoader);
    EXPECT_FALSE(app.mLoaded);
    EXPECT_EQ(app.mDrawCount, 0);
    EXPECT_EQ(gOrder, (std::vector<std::string>{"load"}));
    EXPECT_TRUE(std::filesystem::exists(Real("sandbox://settings.txt")));
    app.Stop();
}

TEST_F(AppWindow, ToggleFullscreenSwitchesTheWindowAndResetsTheTiming) {
    TestApp app(false);
    app.Go(false);
    const bool before = app.mGraphics.mFullscreen;
    mPlatform.mNow += 500;
    app.mTimingReset = false;
    OS_Core::PushOSMessageNoThread(OS_Core::kMsgToggleFullscreen, 0, 0, 0, 0, nullptr);
    app.System_Process();
    EXPECT_NE(app.mGraphics.mFullscreen, before);
    EXPECT_TRUE(app.mTimingReset);
    EXPECT_EQ(app.mBaseTick, mPlatform.mNow);
    app.Stop();
}

// Full screen on, then off, as the menus' switch asks the platform: the
// settings keep the windowed size throughout, the window and the page come
// back to it, and the next start opens at it.
TEST_F(AppWindow, AFullScreenTripKeepsTheWindowedSize) {
    auto settle = [](App& app) {
        for (int i = 0; i < 30; ++i) {
            OS_Core::Pump();
            app.System_Process();
            SDL_Delay(10);
        }
    };
    const IPoint windowed(736, 414);
    // SDL takes a hidden window to full screen only once it shows.
    SDL_ShowWindow(OS_Core::gWindow);
    {
        TestApp app(false);
        app.Go(false);
        app.mGraphics.SetResolution(windowed.x, windowed.y, false);
        settle(app);
        OS_Core::Query("fullscreen:on");
        settle(app);
        EXPECT_TRUE(app.mGraphics.mFullscreen);
        EXPECT_TRUE(app.mSettings.GetBool("Graphics.Fullscreen", false));
        EXPECT_EQ(app.mSettings.GetIPoint("Graphics.Resolution", IPoint()), windowed);
        OS_Core::Query("fullscreen:off");
        settle(app);
        EXPECT_FALSE(app.mGraphics.mFullscreen);
        EXPECT_FALSE(app.mSettings.GetBool("Graphics.Fullscreen", true));
        EXPECT_EQ(app.mSettings.GetIPoint("Graphics.Resolution", IPoint()), windowed);
        int w = 0, h = 0;
        SDL_GetWindowSize(OS_Core::gWindow, &w, &h);
        EXPECT_EQ(IPoint(w, h), windowed);
        EXPECT_EQ(IPoint(app.mGraphics.mResolution.width, app.mGraphics.mResolution.height), windowed);
        app.Stop();
    }
    TestApp again(false);
    again.Go(false);
    EXPECT_EQ(IPoint(again.mGraphics.mResolution.width, again.mGraphics.mResolution.height), windowed);
    again.Stop();
    SDL_HideWindow(OS_Core::gWindow);
}

TEST_F(AppWindow, LoadingCompletesThroughTheAssetLoader) {
    OrderedApp app;
    app.Go(false);
    // The loader's threads run on the real clock.
    // Generous bound: a loaded machine may starve the loader's threads.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!app.mLoaded && std::chrono::steady_clock::now() < deadline) {
        OS_Core::Sleep(1);
        mPlatform.mNow += 20;
        app.Throttle();
    }
    EXPECT_TRUE(app.mLoaded);
    EXPECT_EQ(app.GetLoadComplete(), 1.0f);
    // The background load is noticed after a later pass.
    while (app.mStartups == 0 && std::chrono::steady_clock::now() < deadline) {
        OS_Core::Sleep(1);
        mPlatform.mNow += 20;
        app.Throttle();
    }
    EXPECT_EQ(app.mStartups, 1);
    app.Stop();
}

}  // namespace
