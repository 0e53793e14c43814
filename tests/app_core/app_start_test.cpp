// Start-up, the application's settings keys, shutdown and reboot.

#include <gtest/gtest.h>

#include <vector>

#include <filesystem>

#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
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

using AppStart = AppTest;

TEST_F(AppStart, AQuitInTheFirstPassEndsTheLoopAfterTenPassesAndStopsOnce) {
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

TEST_F(AppStart, GoWithoutRunReturnsAfterStartingUp) {
    gOrder.clear();
    OS_Core::SetCommandLine("ztp -portable");
    OrderedApp app;
    app.mAppName = "AppCoreTest";
    app.Go(false);
    EXPECT_EQ(app.mStops, 0);
    EXPECT_EQ(app.mPasses, 0);
    EXPECT_STREQ(app.mCommandLine.c(), "ztp -portable");
    EXPECT_EQ(gOrder, (std::vector<std::string>{"initialize", "load"}));
    EXPECT_TRUE(app.mTimingReset);
    EXPECT_EQ(app.mBaseTick, mPlatform.mNow);
    // Sized to the page.
    EXPECT_EQ(app.x, 0.0f);
    EXPECT_EQ(app.w, static_cast<float>(Graphics_Core::GetPageWidth()));
}

TEST_F(AppStart, StopSavesThenShutsTheTreeDownInOrder) {
    OrderedApp app;
    app.Go(false);
    app.AddCPU(new OrderedChild);
    gOrder.clear();
    app.Stop();
    EXPECT_EQ(gOrder, (std::vector<std::string>{"save", "shutdown", "app B", "child B", "child destroyed"}));
    EXPECT_TRUE(app.IsQuit());
    EXPECT_EQ(app.mUpdateList.mCount, 0);
    EXPECT_TRUE(app.mStopped);
    EXPECT_TRUE(std::filesystem::exists(Real("sandbox://settings.txt")));
}

TEST_F(AppStart, ASettingsFileWithoutTheApplicationsKeysLeavesTheDefaults) {
    WriteText(Real("sandbox://settings.txt"), "Other=1\r\n");
    TestApp app;
    app.LoadSettings();
    EXPECT_EQ(app.mStartups, 0);
    EXPECT_EQ(app.mPlayCount, 0);
    EXPECT_EQ(app.mToolVersion, 0);
    EXPECT_STREQ(app.mUserName.c(), "");
    EXPECT_STREQ(app.mSessionToken.c(), "");
    EXPECT_FALSE(app.mAutoCloud);
    EXPECT_STREQ(app.mSettings.GetString("Game.OS", "").c(), "linux");
    EXPECT_FALSE(app.mSettings.mChanged);
}

TEST_F(AppStart, TheApplicationsKeysAreBoundToItsFields) {
    WriteText(Real("sandbox://settings.txt"),
              "Game.Username=ann\r\nGame.Startups=4\r\nGame.Token=t0k\r\nAutoCloud=true\r\nAskedAutoCloud=yes\r\n"
              "Game.PlayCount=12\r\nGame.ToolVersion=3\r\n");
    TestApp app;
    app.LoadSettings();
    EXPECT_STREQ(app.mUserName.c(), "ann");
    EXPECT_EQ(app.mStartups, 4);
    EXPECT_STREQ(app.mSessionToken.c(), "t0k");
    EXPECT_TRUE(app.mAutoCloud);
    EXPECT_TRUE(app.mAskedAutoCloud);
    EXPECT_EQ(app.mPlayCount, 12);
    EXPECT_EQ(app.mToolVersion, 3);
    // A changed field reaches the file.
    app.mPlayCount = 13;
    app.SetUserName("bob");
    ASSERT_TRUE(app.mSettings.Save(String()));
    std::string text = ReadText(Real("sandbox://settings.txt"));
    EXPECT_NE(text.find("Game.Username=bob\r\n"), std::string::npos);
    EXPECT_NE(text.find("Game.PlayCount=13\r\n"), std::string::npos);
}

TEST_F(AppStart, ThePasswordIsNeverWrittenToTheSettingsFile) {
    WriteText(Real("sandbox://settings.txt"), "Game.Userpassword=hunter2\r\n");
    TestApp app;
    app.LoadSettings();
    EXPECT_STREQ(app.mUserPassword.c(), "hunter2");
    // The stored one is scrubbed at the next save.
    EXPECT_TRUE(app.mSettings.mChanged);
    app.SetUserPassword("s3cret");
    ASSERT_TRUE(app.mSettings.Save(String()));
    std::string text = ReadText(Real("sandbox://settings.txt"));
    EXPECT_NE(text.find("Game.Userpassword=\r\n"), std::string::npos);
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    EXPECT_STREQ(app.mUserPassword.c(), "s3cret");
}

TEST_F(AppStart, SettingsAndTheSandboxAreOwnerOnly) {
    TestApp app;
    app.Go(false);
    app.Stop();
    EXPECT_EQ(Mode(Real("sandbox://")), 0700);
    EXPECT_EQ(Mode(Real("sandbox://settings.txt")), 0600);
}

TEST_F(AppStart, RebootSavesKillsTheChildrenAndStartsLoadingAgain) {
    OrderedApp app;
    app.Go(false);
    auto* child = new OrderedChild;
    app.AddCPU(child);
    app.mLoaded = true;
    app.mDrawCount = 9;
    gOrder.clear();
    app.Reboot();
    EXPECT_TRUE(child->IsKilled());
    EXPECT_FALSE(app.mLoaded);
    EXPECT_EQ(app.mDrawCount, 0);
    EXPECT_EQ(gOrder, (std::vector<std::string>{"load"}));
    EXPECT_TRUE(std::filesystem::exists(Real("sandbox://settings.txt")));
    app.Stop();
}

TEST_F(AppStart, IsQuitWithoutAnApplication) {
    TestApp app;
    EXPECT_FALSE(app.IsQuit());
    gAppPtr = nullptr;
    EXPECT_TRUE(app.IsQuit());
    gAppPtr = &app;
}

TEST_F(AppStart, TheDestructorClearsTheApplicationPointer) {
    {
        TestApp app;
        EXPECT_EQ(gAppPtr, &app);
        EXPECT_TRUE(Host().HasApp());
    }
    EXPECT_EQ(gAppPtr, nullptr);
    EXPECT_FALSE(Host().HasApp());
}

TEST_F(AppStart, ClickOrTouchWording) {
    struct Case {
        const char* text;
        bool touch;
        const char* touchWord;
        const char* tapWord;
    };
    for (const Case& c :
         {Case{"[Cl] here", false, "Click here", "Click here"}, Case{"[Cl] here", true, "Touch here", "Tap here"},
          Case{"[cl] [CL]", true, "touch TOUCH", "tap TAP"}, Case{"[cl] [CL]", false, "click CLICK", "click CLICK"}}) {
        EXPECT_STREQ(ClickOrTouch(c.text, c.touch).c(), c.touchWord) << c.text;
        EXPECT_STREQ(ClickOrTap(c.text, c.touch).c(), c.tapWord) << c.text;
    }
}

TEST_F(AppStart, CallSoonObjectCallsOnceAndGoesAway) {
    TestApp app;
    int calls = 0;
    auto* soon = new CallSoonObject([](void* p) { ++*static_cast<int*>(p); }, &calls);
    app.mUpdateList.Add(soon);
    mPlatform.mNow += 100;
    app.Throttle();
    EXPECT_EQ(calls, 1);
}

}  // namespace
