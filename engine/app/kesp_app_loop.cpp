// The fixed-step frame loop: updates run at mUpdateRate a second whatever
// the drawing rate, each preceded by the event pump and the message drain;
// one frame is drawn in a pass that ran an update.

#include "engine/app/kesp_app.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_misc.h"
#include "engine/platform/os_core_threads.h"

namespace {

// Tick at the end of the last drawn frame, and how long that frame took.
uint32_t aLastDraw = 0;
uint32_t aLastDrawTime = 0;

// Update-only mode reads the platform's events once a frame (20 ms), not
// before every update: nobody plays, and each read is a system call.
constexpr uint32_t kUpdateOnlyEventMS = 20;
uint32_t aLastEvents = 0;
bool aEventsRead = false;

}  // namespace

void App::ResetTiming() {
    mBaseTick = Tick();
    mUpdatesDone = 0;
    mTimingReset = true;
    mUpdatesDue = 0.0f;
    mLastTimeSliceTick = -1;
    aEventsRead = false;
}

uint32_t App::RecoverTime() {
    ResetTiming();
    return mBaseTick;
}

int App::TickUpdates() { return static_cast<int>(static_cast<float>(Tick() / 1000) * mUpdateRate); }

void App::LoopPump() {
    GetAppPlatform().Pump();
    System_Process();
}

void App::LoopUpdate() {
    ++mUpdatesDone;
    ThrottleUpdate();
    mKeyboardChanged = false;
}

void App::Throttle() {
    MakeThrottleLock();
    OS_Core::ThreadLock(gThrottleThreadlock);
    FrameController();
    OS_Core::ThreadUnlock(gThrottleThreadlock);
    mKeyboardChanged = false;
    if (mBackgroundLoaded) {
        // Counted for the next save of the settings: a write now would
        // stall whatever starts with the game (a level named to it).
        ++mStartups;
        mSettings.StoreWithoutSaving(&mStartups);
        mLoaded = true;
        LoadBackgroundComplete();
        mBackgroundLoaded = false;
    }
}

void App::FrameController() {
    AppPlatform& platform = GetAppPlatform();

    // Update-only mode: one update per pass, nothing else.
    if (mLoaded && mUpdateOnly) {
        const uint32_t now = platform.Tick();
        if (!aEventsRead || now - aLastEvents >= kUpdateOnlyEventMS) {
            platform.Pump();
            aLastEvents = now;
            aEventsRead = true;
        }
        System_Process();
        if (!platform.WantShutdown()) LoopUpdate();
        return;
    }

    // Busy mode: updates back to back for up to 30 ms, then one frame.
    if (mLoaded && !mInBackground && mBusyCallback && mBusyCallback()) {
        const uint32_t t0 = platform.Tick();
        do {
            LoopPump();
            if (platform.WantShutdown()) return;
            LoopUpdate();
        } while (mBusyCallback && mBusyCallback() && platform.Tick() - t0 < 30u);
        ResetTiming();
        ThrottleDraw();
        return;
    }

    if (mInBackground) {
        if (!OS_Core::WillAppProcessInBackground()) {
            System_Process();
            platform.Sleep(20);
            return;
        }
        if (mPauseInBackground) {
            LoopPump();
            platform.Sleep(20);
            if (mDrawPending) {
                ThrottleDraw();
                mDrawPending = false;
            }
            return;
        }
    }

    // Updates due since the base tick.
    const uint32_t now = platform.Tick();
    const float elapsed = static_cast<float>(now - mBaseTick);
    mUpdatesDue = (elapsed / 10.0f) * (mUpdateRate / 100.0f);
    if (static_cast<float>(mUpdatesDone) > mUpdatesDue) {
        mBaseTick = now;
        mUpdatesDone = 0;
        mUpdatesDue = 0.0f;
        mLastTimeSliceTick = -1;
    }
    mTimingReset = false;
    const int due = static_cast<int>(mUpdatesDue);
    const uint32_t passStart = platform.Tick();

    if (mUpdatesDone < due) {
        int n = 0;
        for (;;) {
            LoopPump();
            if (platform.WantShutdown()) break;
            LoopUpdate();
            if (mUpdatesPerStep >= 2) {
                for (int i = 1; i < mUpdatesPerStep; ++i) LoopUpdate();
            } else {
                ++n;
                // Catch up at most a quarter second; after a stall start over.
                if (static_cast<float>(n) > mUpdateRate * 0.25f) {
                    ResetTiming();
                    break;
                }
            }
            platform.Sleep(0);
            if (mUpdatesDone >= static_cast<int>(mUpdatesDue) || mTimingReset) break;
        }
    } else if (mTimeSliceList.mCount == 0) {
        platform.Sleep(mSleepMS);
        return;
    }

    // Draw decision: while loading only every sixth opportunity draws.
    bool draw = true;
    if (mDrawSkip > 0) {
        --mDrawSkip;
        draw = false;
    } else if (mLoaded) {
        draw = Graphics_Core::IsTimeBeforeVSync(aLastDraw, aLastDrawTime);
    }
    if (draw) {
        const uint32_t t1 = platform.Tick();
        ThrottleDraw();
        aLastDraw = platform.Tick();
        aLastDrawTime = aLastDraw - t1;
        const uint32_t d = platform.Tick() - passStart;
        if (d != 0) mFPS = d < 17u ? 60 : static_cast<int32_t>(1000u / d);
        if (!mLoaded) mDrawSkip = 5;
    }
    platform.Sleep(mSleepMS);
}

void App::ThrottleUpdate() {
    Social_Core::Pump();
    mUpdateList.Update();
    if (mIsolated && !mIsolateKeepOthers)
        mIsolated->Update();
    else
        Core_Update();
    if (mIsolated && mIsolated->mCount == 0) {
        delete mIsolated;
        mIsolated = nullptr;
    }
}

void App::ThrottleDraw() {
    if (!(mFeatures & kDrawn)) return;
    ++mDrawCount;
    if (GetAppPlatform().WantShutdown()) return;
    if (mTimeSliceList.mCount > 0) {
        const uint32_t now = Tick();
        if (mLastTimeSliceTick == -1)
            mLastTimeSliceTick = static_cast<int32_t>(now - static_cast<uint32_t>((1.0f / mUpdateRate) * 1000.0f));
        const float f = (static_cast<float>(now - static_cast<uint32_t>(mLastTimeSliceTick)) / 1000.0f) * mUpdateRate;
        for (int i = 0; i < mTimeSliceList.mCount; ++i) {
            CPU* cpu = mTimeSliceList.At(i);
            if (!cpu || cpu->IsKilled()) continue;
            cpu->UpdateTimeslice(cpu->mNotYetDrawn ? 0.0f : f);
        }
        mLastTimeSliceTick = static_cast<int32_t>(now);
    }
    DrawFrame();
}

void App::Render() {
    Draw();
    if (mIsolated && !mIsolateKeepOthers)
        mIsolated->Draw();
    else if (mChildren)
        mChildren->Draw();
    DrawOverlay();
    if (mToolTipCPU) DrawToolTipOf(mToolTipCPU);
}
