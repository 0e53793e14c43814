#pragma once
// Shared set-up of the online tests: a host over a temporary folder, the
// console's lines, no proxies, an empty client, and waiting for callbacks.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/app/kesp_console.h"
#include "engine/foundation/host.h"
#include "engine/platform/network_core.h"
#include "game/levels/community_levels.h"
#include "game/levels/level_sha256.h"
#include "game/online/backend.h"
#include "game/online/highscores.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/run_verdicts.h"
#include "tests/support/scoped_env.h"

namespace online_support {

inline std::mutex& LinesLock() {
    static std::mutex lock;
    return lock;
}
inline std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}
inline void Collect(const char* text) {
    std::lock_guard<std::mutex> guard(LinesLock());
    Lines().push_back(text);
}

class TestHost : public HostServices {
public:
    int AppUpdateCount() override { return updates; }
    bool AddToUpdateList(Object* object) override {
        added.push_back(object);
        return true;
    }
    int updates = 0;
    std::vector<Object*> added;
};

// A latch for one callback.
template <class T>
class Latch {
public:
    void Set(T value) {
        std::lock_guard<std::mutex> guard(mLock);
        mValues.push_back(std::move(value));
        mReady.notify_all();
    }
    // The first value, waiting at most seconds.
    bool Wait(T& out, int seconds = 20) {
        std::unique_lock<std::mutex> guard(mLock);
        if (!mReady.wait_for(guard, std::chrono::seconds(seconds), [&] { return !mValues.empty(); })) return false;
        out = mValues.front();
        return true;
    }
    size_t Count() {
        std::lock_guard<std::mutex> guard(mLock);
        return mValues.size();
    }

private:
    std::mutex mLock;
    std::condition_variable mReady;
    std::vector<T> mValues;
};

// A check that decides after some polls. As the game's check does, its
// verdict names the SHA-256s of the recording and of the level file it read
// (when the verdict given names none) and whether the recording names its
// level by SHA-256 (namedBySha256).
class FakeCheck : public RunCheck {
public:
    FakeCheck(std::string bytes, RunVerdict verdict, int polls, const std::string& level = std::string(),
              bool namedBySha256 = true)
        : RunCheck(std::move(bytes)), mVerdict(std::move(verdict)), mPolls(polls) {
        if (mVerdict.recordingSha256.empty()) mVerdict.recordingSha256 = LevelSha256(Bytes());
        if (mVerdict.levelSha256.empty() && !level.empty())
            mVerdict.levelSha256 = LevelFileSha256(String(level.c_str()));
        mVerdict.levelNamedBySha256 = namedBySha256;
        // A community level's play names its id, as the game's recording of
        // it does, unless the verdict given names ids of its own.
        int id = 0;
        if (mVerdict.levelId == 0 && mVerdict.sharingId == 0 && CommunityLevelOf(level, &id, nullptr))
            mVerdict.sharingId = id;
    }
    bool Poll(RunVerdict* verdict) override {
        if (mPolls-- > 0) return false;
        *verdict = OfBytes(mVerdict, Bytes());
        return true;
    }

private:
    RunVerdict mVerdict;
    int mPolls;
};

class OnlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ztp-online-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        mHost.mRoot = mRoot + "/root";
        std::filesystem::create_directories(mHost.mRoot + "/sandbox");
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy",
                                 "QVX_API_URL", "QVX_API_USER", "QVX_API_PASSWORD", "ZTP_HIDDEN"})
            mEnv.Set(name, nullptr);
        Network_Core::Startup();
        {
            std::lock_guard<std::mutex> guard(LinesLock());
            Lines().clear();
        }
        mSavedSink = gConsoleSink;
        gConsoleSink = &Collect;
        ResetBackendForTests();
        ResetHighscoresForTests();
        SetBackendPatience(kBackendPatience);
        OnlineHooks hooks;
        hooks.gameLog = [this](const std::string& line) { mLog.push_back(line); };
        hooks.sessionToken = [this] { return mToken; };
        hooks.userName = [this] { return mUser; };
        hooks.webMenuTell = [this](const std::string& text) { mTold.push_back(text); };
        hooks.rec3Folder = [this] { return mFolder; };
        hooks.rec3OpenName = [this] { return mOpen; };
        hooks.rec3LastFinished = [this] { return mFinished; };
        hooks.recordingWriteFailure = [this](const std::string& name) {
            return name == mOpen ? mWriteFailure : std::string();
        };
        hooks.recordingBeingWritten = [this](const std::string& name) {
            return name == mOpen && name != mFinished && mWriteFailure.empty();
        };
        hooks.recordingLevel = [this](const std::string& bytes, uint32_t* level) {
            *level = mRecordedLevel;
            return !bytes.empty();
        };
        hooks.keepLevelCopy = [this](const std::string& path, uint32_t level) {
            mKept.push_back(path);
            return true;
        };
        hooks.keptLevelCopy = [this](uint32_t level) { return level == mKeptLevel ? mLevelCopy : std::string(); };
        hooks.startRunCheck = [this](std::string bytes, const std::string& name, const std::string& level) {
            mChecked.push_back(name + " on " + level);
            return mCheckStarts
                       ? std::make_unique<FakeCheck>(std::move(bytes), mVerdict, mCheckPolls, level, mNamedBySha256)
                       : std::unique_ptr<RunCheck>();
        };
        SetOnlineHooks(hooks);
    }
    void TearDown() override {
        SetOnlineHooks(OnlineHooks());
        ResetBackendForTests();
        ResetHighscoresForTests();
        SetBackendPatience(kBackendPatience);
        gConsoleSink = mSavedSink;
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }
    std::vector<std::string> Said() {
        std::lock_guard<std::mutex> guard(LinesLock());
        return Lines();
    }
    bool SaidLine(const std::string& line) {
        auto lines = Said();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    bool Logged(const std::string& line) const { return std::find(mLog.begin(), mLog.end(), line) != mLog.end(); }
    std::string Sandbox(const std::string& name) const { return mHost.mRoot + "/sandbox/" + name; }
    void WriteSandbox(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(Sandbox(name)).parent_path());
        std::ofstream(Sandbox(name), std::ios::binary) << bytes;
    }
    std::string ReadSandbox(const std::string& name) const {
        std::ifstream in(Sandbox(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The client pointed at an address (as the start-up would).
    void UseBackend(const std::string& url, const char* user = nullptr, const char* password = nullptr) {
        mEnv.Set("QVX_API_URL", url.c_str());
        mEnv.Set("QVX_API_USER", user);
        mEnv.Set("QVX_API_PASSWORD", password);
        StartBackendPlazaro();
    }

    std::string mRoot;
    TestHost mHost;
    ScopedHost mScopedHost{&mHost};
    ScopedEnv mEnv;
    void (*mSavedSink)(const char*) = nullptr;
    std::vector<std::string> mLog;
    std::vector<std::string> mTold;
    std::string mToken, mUser, mFolder, mOpen, mFinished;
    // The recorder's answers: the open recording's failed write, the level
    // every recording names and the one whose copy is kept (where).
    std::string mWriteFailure;
    uint32_t mRecordedLevel = 0x2c164df2;
    uint32_t mKeptLevel = 0x2c164df2;
    std::string mLevelCopy = "recordings/levels/2c164df2.nubbo";
    std::vector<std::string> mKept;
    // The checks started, whether one starts, what it decides and after how
    // many polls.
    std::vector<std::string> mChecked;
    bool mCheckStarts = true;
    RunVerdict mVerdict = PassedWin(0);
    int mCheckPolls = 0;
    bool mNamedBySha256 = true;
};

}  // namespace online_support
