#pragma once
// Shared set-up of the KComm tests: a headless application (its host does
// real transfers), a host that counts transfers, the module's settable state
// reset, and waiting for a query.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/app/app_host.h"
#include "engine/comm/kesp_comm.h"
#include "engine/platform/network_core.h"
#include "tests/support/headless_app.h"
#include "tests/support/scoped_env.h"

namespace kcomm_support {

// The application's host, counting every transfer and worker thread; with
// mFake set a blocking GET answers mFakeReply at once without a network.
class CountingHost : public AppHost {
public:
    bool Download(const char* url, char** bytes, int* count, float* progress) override {
        ++mDownloads;
        mLastURL = url ? url : "";
        if (mFake) {
            *bytes = new char[mFakeReply.size() + 1];
            std::copy(mFakeReply.begin(), mFakeReply.end(), *bytes);
            *count = static_cast<int>(mFakeReply.size());
            return true;
        }
        return AppHost::Download(url, bytes, count, progress);
    }
    bool Upload(const char* url, char** body, int* bodyCount, float* progress, char** reply, int* replyCount) override {
        ++mUploads;
        return AppHost::Upload(url, body, bodyCount, progress, reply, replyCount);
    }
    void StartThread(std::function<void()> fn) override {
        ++mThreads;
        AppHost::StartThread(std::move(fn));
    }
    int Transfers() const { return mDownloads + mUploads; }

    std::atomic<int> mDownloads{0};
    std::atomic<int> mUploads{0};
    std::atomic<int> mThreads{0};
    bool mFake = false;
    std::string mFakeReply;
    std::string mLastURL;
};

inline void ResetModule() {
    KComm::SetURL("");
    KComm::SetLocalServer(nullptr);
    KComm::SetRemoteServer(nullptr);
    KComm::SetIgnoreFilter(0);
}

inline std::string Reply(const KComm::QueryRef& q) {
    const IOBuffer& r = q->mResult;
    return r.mData && r.mSize > 0 ? std::string(r.mData, static_cast<size_t>(r.mSize)) : std::string();
}

// Waits (bounded) for the query's done flag.
inline bool WaitDone(const KComm::QueryRef& q, int seconds = 20) {
    for (int i = 0; i < seconds * 200; ++i) {
        if (q->mDone.load()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A headless application with a counting host, no proxies and the module
// reset; a scratch folder of its own.
class KCommTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ztp-kcomm-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            mEnv.Set(name, nullptr);
        Network_Core::Startup();
        mApp = std::make_unique<HeadlessApp>();
        mScopedHost = std::make_unique<ScopedHost>(&mHost);
        ResetModule();
    }
    void TearDown() override {
        ResetModule();
        mScopedHost.reset();
        mApp.reset();
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }

    std::string mRoot;
    ScopedEnv mEnv;
    std::unique_ptr<HeadlessApp> mApp;
    CountingHost mHost;
    std::unique_ptr<ScopedHost> mScopedHost;
};

}  // namespace kcomm_support
