/*
 * Runs work later from the application's update list. The RunAfter functions make a one-shot
 * object and put it on that list; at each Update the shared Due test decides whether its call is
 * made, after which it kills itself. StepProcessor takes its steps in order, paced by a counter
 * common to all processors and by the update count its Draw records, and on a later due update
 * finishes by adding mThenAdd and calling mOnDone.
 */
#include "engine/app/kesp_delayed.h"

#include <utility>

#include "engine/app/kesp_app.h"
#include "engine/platform/os_core.h"

namespace {

int32_t aSlowly = 0;

int32_t DrawCount() { return gAppPtr ? gAppPtr->mDrawCount : 0; }

// The shared start of DelayedEXE and DelayedHOOK: true when the call is due
// now.
template <class T>
bool Due(T& self) {
    if (!gAppPtr || gAppPtr->IsQuit() || self.mFired) return false;
    // mDrawMark holds the draw count at construction, so a higher count means a frame was drawn
    // since.
    if (gAppPtr->mDrawCount > self.mDrawMark) self.mWaitForDraw = false;
    // Counts down even while a draw is awaited: 3 is due in the third update, 0 becomes -1 and is
    // due in the first.
    if (--self.mCountdown > 0) return false;
    if (self.mWaitForDraw) return false;
    // Set before the call is made, so an Update reached from inside the callback does not call it
    // again.
    self.mFired = true;
    return true;
}

template <class T>
T* OnUpdateList(T* object) {
    if (!gAppPtr) {
        delete object;
        return nullptr;
    }
    gAppPtr->mUpdateList.Add(object);
    return object;
}

}  // namespace

// ---------------------------------------------------------------------------
// DelayedEXE, DelayedHOOK

DelayedEXE::DelayedEXE(int countdown, bool waitForDraw)
    : mCountdown(countdown), mDrawMark(DrawCount()), mWaitForDraw(waitForDraw) {}

DelayedEXE::DelayedEXE(void (*callback)(void*), int countdown, bool waitForDraw, void* userData)
    : mCountdown(countdown),
      mDrawMark(DrawCount()),
      mWaitForDraw(waitForDraw),
      mCallback(callback),
      mUserData(userData) {}

DelayedEXE::~DelayedEXE() = default;

void DelayedEXE::Update() {
    if (!Due(*this)) return;
    if (mCallback) mCallback(mUserData);
    EXE();
    Kill();
}

DelayedHOOK::DelayedHOOK(std::function<void()> hook, int countdown, bool waitForDraw)
    : mCountdown(countdown), mDrawMark(DrawCount()), mWaitForDraw(waitForDraw), mHook(std::move(hook)) {}

DelayedHOOK::~DelayedHOOK() = default;

void DelayedHOOK::Update() {
    if (!Due(*this)) return;
    if (mHook) mHook();
    Kill();
}

DelayedEXE* RunAfterUpdates(int updates, void (*callback)(void*), void* userData) {
    return OnUpdateList(new DelayedEXE(callback, updates, false, userData));
}

DelayedHOOK* RunAfterUpdates(int updates, std::function<void()> hook) {
    return OnUpdateList(new DelayedHOOK(std::move(hook), updates, false));
}

DelayedEXE* RunAfterNextDraw(void (*callback)(void*), void* userData) {
    return OnUpdateList(new DelayedEXE(callback, 0, true, userData));
}

DelayedHOOK* RunAfterNextDraw(std::function<void()> hook) {
    return OnUpdateList(new DelayedHOOK(std::move(hook), 0, true));
}

// ---------------------------------------------------------------------------
// StepProcessor

StepProcessor::~StepProcessor() = default;

void StepProcessor::Update() {
    if (++aSlowly % 5 != 0) return;
    const int32_t now = gAppPtr ? gAppPtr->mUpdateCount : 0;
    // The large start value of mLastDrawUpdate holds the first step back until Draw has recorded a
    // count.
    if (mLastDrawUpdate >= now) return;
    // Re-read each time: a step may append steps.
    const int count = mSteps.mSize;
    if (mStep < count) {
        if (mOnStep)
            mOnStep(this);
        else
            Process(String(mSteps.mData[mStep]));
        ++mStep;
        mProgress = static_cast<float>(mStep) / static_cast<float>(mSteps.mSize);
        if (gAppPtr) gAppPtr->RecoverTime();
        return;
    }
    if (IsKilled()) return;
    Kill();
    if (mThenAdd && gAppPtr) {
        gAppPtr->AddCPU(mThenAdd);
        mThenAdd = nullptr;
    }
    if (mOnDone) mOnDone(this);
}

void StepProcessor::Draw() { mLastDrawUpdate = gAppPtr ? gAppPtr->mUpdateCount : 0; }

void StepProcessor::Process(String step) {
    OS_Core::Printf("Process: %s", step.c());
    OS_Core::Sleep(100);
}

int32_t& StepProcessorSlowly() { return aSlowly; }
