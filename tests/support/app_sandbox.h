#pragma once
// A headless engine App over per-test folders (home, data, cache, temp),
// so settings and sandbox files are real files that the test can read, and
// a capture of the console lines. The App is not started (no window).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_console.h"
#include "engine/graphics/graphics_backend.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "tests/support/scoped_env.h"

namespace app_sandbox {

inline std::vector<std::string>*& Lines() {
    static std::vector<std::string>* lines = nullptr;
    return lines;
}
inline void Collect(const char* text) {
    if (Lines()) Lines()->push_back(text);
}

class AppSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ztp-game-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR", "HOME", "XDG_CONFIG_HOME"}) {
            std::string folder = mRoot + "/" + name;
            std::filesystem::create_directories(folder);
            mEnv.Set(name, folder.c_str());
        }
        // No session bus: the Secret Service is out of reach.
        mEnv.Set("DBUS_SESSION_BUS_ADDRESS", nullptr);
        mEnv.Set("XDG_RUNTIME_DIR", nullptr);
        gNoSecretServiceSaid = false;
        OS_Core::SetAppName("GameSandboxTest");
        OS_Core::ResetFolderCache();
        Lines() = &mLines;
        mSavedSink = gConsoleSink;
        gConsoleSink = &Collect;
    }
    void TearDown() override {
        mApp.reset();
        gConsoleSink = mSavedSink;
        Lines() = nullptr;
        OS_Core::ResetFolderCache();
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }

    // A fresh application (the previous one goes first) that has read
    // "sandbox://settings.txt".
    App& StartApp() {
        mApp.reset();
        mApp = std::make_unique<App>();
        mApp->mAppName = "GameSandboxTest";
        static GraphicsBackend nothing;
        mApp->mGraphics.SetBackend(&nothing);
        mApp->LoadSettings();
        return *mApp;
    }
    // n updates of the application's update list.
    void Pump(int n = 1) {
        for (int i = 0; i < n; ++i) mApp->mUpdateList.Update();
    }

    static std::string Real(const char* path) { return Common::FixPath(path); }
    static std::string Read(const char* path) {
        std::ifstream in(Real(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Write(const char* path, const std::string& text) {
        std::string real = Real(path);
        std::filesystem::create_directories(std::filesystem::path(real).parent_path());
        std::ofstream(real, std::ios::binary) << text;
    }
    bool Said(const std::string& line) const { return std::find(mLines.begin(), mLines.end(), line) != mLines.end(); }
    int CountSaid(const std::string& line) const {
        return static_cast<int>(std::count(mLines.begin(), mLines.end(), line));
    }

    std::string mRoot;
    ScopedEnv mEnv;
    std::vector<std::string> mLines;
    void (*mSavedSink)(const char*) = nullptr;
    std::unique_ptr<App> mApp;
};

}  // namespace app_sandbox
