// app_demo [updates=N]: runs the application framework for N updates (250
// when not given; more when the background load is still running) over a
// tree of CPUs and quits. With ZTP_FAST set the
// updates run back to back once loaded (no drawing, no pacing).
//
// Prints "app_demo: updates U draws D cpus C ms T rate R", then
// "app_demo: passed" when every CPU was updated once per application update
// after its start and the settings file holds the run's count; exit 0 when
// passed, 1 when failed, 2 for a bad argument.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/app/kesp_app.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/platform/os_core.h"

namespace {

int gCounted = 0;

// A CPU that counts its updates and draws, with children of its own.
class Counter : public CPU {
public:
    void Update() override { ++mUpdates; }
    void Draw() override { ++mDraws; }
    int mUpdates = 0;
    int mDraws = 0;
};

class DemoApp : public App {
public:
    DemoApp() {
        mAppName = "ztp app demo";
        mPublisher = "ztp";
        mAppVersion = "1.0";
        mUpdateRate = 50.0f;
        mKeyboardGap = 10.0f;
        mPauseInBackground = false;
    }

    void Initialize() override {
        OS_Core::SetWindowName("app demo");
        mSettings.RegisterVariable(String("Demo.Runs"), mRuns, 0);
        const char* fast = std::getenv("ZTP_FAST");
        mUpdateOnly = fast && *fast;
        // Three levels: 4 screens, each with 3 widgets of 2 parts.
        for (int i = 0; i < 4; ++i) {
            auto* screen = MakeCounter();
            AddCPU(screen);
            for (int j = 0; j < 3; ++j) {
                auto* widget = MakeCounter();
                screen->AddCPU(widget);
                for (int k = 0; k < 2; ++k) widget->AddCPU(MakeCounter());
            }
        }
    }

    // Nothing is queued: the asset loader completes at its first update.
    void LoadComplete() override {
        mStartTick = Tick();
        mStartUpdates = mAppUpdates;
        mDrawsAtLoad = mAppDraws;
    }

    void Update() override {
        ++mAppUpdates;
        // The background load runs on its own thread: wait for it too, however
        // fast the updates ran.
        if (mAppUpdates >= mWanted && mStartups > 0 && !mDone) {
            mDone = true;
            mEndTick = Tick();
            ++mRuns;
            Quit();
        }
    }

    void Draw() override { ++mAppDraws; }

    // Called while stopping, before the tree is freed.
    void Shutdown() override { mTreeOk = TreeIsConsistent(); }

    Counter* MakeCounter() {
        auto* c = new Counter;
        c->Resize(0, 0, 10, 10);
        mCounters[gCounted++] = c;
        return c;
    }

    // Every CPU updates in every application update after the one that added
    // it, and the tree is drawn with the application.
    bool TreeIsConsistent() const {
        for (int i = 0; i < gCounted; ++i) {
            const Counter* c = mCounters[i];
            if (c->mUpdates < mAppUpdates - 1 || c->mUpdates > mAppUpdates) return false;
            if (c->mDraws != mAppDraws) return false;
        }
        return true;
    }

    int mWanted = 250;
    int mAppUpdates = 0;
    int mAppDraws = 0;
    bool mTreeOk = false;
    int mStartUpdates = 0;
    int mDrawsAtLoad = 0;
    int mRuns = 0;
    bool mDone = false;
    uint32_t mStartTick = 0, mEndTick = 0;
    Counter* mCounters[64] = {};
};

DemoApp gApp;

std::string JoinArguments(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) line += ' ';
        for (const char* c = argv[i]; *c; ++c) line += *c == ' ' ? std::string("{::SPACE::}") : std::string(1, *c);
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "updates=", 8) != 0) {
            std::fprintf(stderr, "app_demo: unknown argument %s\n", argv[i]);
            return 2;
        }
        char* end = nullptr;
        long n = std::strtol(argv[i] + 8, &end, 10);
        if (!end || *end || n < 2 || n > 100000000) {
            std::fprintf(stderr, "app_demo: updates must be a number from 2 to 100000000\n");
            return 2;
        }
        gApp.mWanted = static_cast<int>(n);
    }
    const std::string line = JoinArguments(argc, argv);
    OS_Core::Startup();
    OS_Core::SetCommandLine(line.c_str());
    gApp.Go(true);
    const int runs = gApp.mRuns;
    OS_Core::Shutdown();

    const uint32_t ms = gApp.mEndTick - gApp.mStartTick;
    const double rate = ms > 0 ? 1000.0 * (gApp.mAppUpdates - gApp.mStartUpdates) / ms : 0.0;
    std::printf("app_demo: updates %d draws %d cpus %d ms %u rate %.0f\n", gApp.mAppUpdates, gApp.mAppDraws, gCounted,
                ms, rate);
    IOBuffer saved;
    saved.SetFileSource("sandbox://settings.txt");
    std::string text(saved.mData ? reinterpret_cast<const char*>(saved.mData) : "", saved.mData ? saved.mSize : 0);
    const std::string runsLine = "Demo.Runs=" + std::to_string(runs) + "\r\n";
    bool ok = gApp.mAppUpdates >= gApp.mWanted && gApp.mStartups > 0 && gApp.mTreeOk && gApp.mStopped &&
              text.find(runsLine) != std::string::npos && text.find("Game.OS=linux\r\n") != std::string::npos;
    if (gApp.mUpdateOnly)
        ok = ok && gApp.mAppDraws - gApp.mDrawsAtLoad <= 1;  // the pass that completed loading
    else
        ok = ok && gApp.mAppDraws > 0;
    std::printf("app_demo: %s\n", ok ? "passed" : "failed");
    return ok ? 0 : 1;
}
