#pragma once
// A fake clock and event pump for the frame loop, a test application that
// counts what the loop does to it, and a fixture that gives every test its
// own per-user folders.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "engine/app/kesp_app.h"
#include "engine/graphics/graphics_backend.h"
#include "tests/support/scoped_env.h"

// Time moves only when the loop sleeps or a test (or an update) moves it.
class FakePlatform : public AppPlatform {
public:
    uint32_t Tick() override { return mNow; }
    void Sleep(int ms) override {
        ++mSleeps;
        if (ms > 0) mNow += static_cast<uint32_t>(ms);
    }
    void Pump() override { ++mPumps; }
    bool WantShutdown() override { return mWantShutdown; }
    void RequestShutdown() override { mWantShutdown = true; }

    uint32_t mNow = 100000;
    int mSleeps = 0;
    int mPumps = 0;
    bool mWantShutdown = false;
};

class TestApp : public App {
public:
    // Headless: the Graphics draws into a back end that does nothing, so
    // frames can be drawn without a window.
    explicit TestApp(bool headless = true) {
        static GraphicsBackend nothing;
        if (headless) mGraphics.SetBackend(&nothing);
    }
    void Update() override {
        ++mUpdates;
        if (mOnUpdate) mOnUpdate();
    }
    void Draw() override { ++mDraws; }
    void Throttle() override {
        ++mPasses;
        App::Throttle();
    }
    void Stop() override {
        ++mStops;
        App::Stop();
    }
    void Shutdown() override { ++mShutdowns; }
    void Multitasking(bool foreground) override { mMultitasking += foreground ? "F" : "B"; }
    void SaveEverything() override {
        if (mOnSave) mOnSave();
    }
    void TouchMove(int x, int y) override { mLog += "move " + std::to_string(x) + "," + std::to_string(y) + ";"; }

    int mUpdates = 0;
    int mDraws = 0;
    int mPasses = 0;
    int mStops = 0;
    int mShutdowns = 0;
    std::string mMultitasking;
    std::string mLog;
    std::function<void()> mOnUpdate;
    std::function<void()> mOnSave;
};

// Per-test folders (home, config, data, cache and temp), the fake platform, clean
// message queue and touch globals.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Real path of a virtual one.
    static std::string Real(const char* path);
    static std::string ReadText(const std::string& real);
    static void WriteText(const std::string& real, const std::string& text);
    static int Mode(const std::string& real);
    // Drops every queued platform message.
    static void DrainMessages();

    std::string mRoot;
    FakePlatform mPlatform;
    // HOME and XDG_CONFIG_HOME inside the root, so the desktop (and the
    // cloud store on it) is the test's own.
    ScopedEnv mEnv;
};
