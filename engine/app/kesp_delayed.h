#pragma once
// Deferred calls and the step processor: small CPUs that act later on the
// main thread. DelayedEXE calls a plain function with a user pointer,
// DelayedHOOK a function object, each after a number of application updates
// or after the next drawn frame; they sit on the application's update list
// and kill themselves after their call. StepProcessor works through a list
// of text steps, one every fifth update and never twice without a drawn
// frame in between, so that long jobs keep the screen alive.

#include <cstdint>
#include <functional>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"

class DelayedEXE : public CPU {
public:
    DelayedEXE(int countdown, bool waitForDraw);
    DelayedEXE(void (*callback)(void*), int countdown, bool waitForDraw, void* userData);
    ~DelayedEXE() override;

    void Update() override;
    // Called after the callback; empty here, for subclasses.
    virtual void EXE() {}

    int32_t mCountdown;
    int32_t mDrawMark;
    bool mWaitForDraw;
    bool mFired = false;
    void (*mCallback)(void*) = nullptr;
    void* mUserData = nullptr;
};

class DelayedHOOK : public CPU {
public:
    DelayedHOOK(std::function<void()> hook, int countdown, bool waitForDraw);
    ~DelayedHOOK() override;

    void Update() override;

    int32_t mCountdown;
    int32_t mDrawMark;
    bool mWaitForDraw;
    bool mFired = false;
    std::function<void()> mHook;
};

// n >= 1 calls in the n-th update of the update list after this call, 0 or
// less in the first. Answers the object (owned by the update list; null
// without an application, when nothing is made).
DelayedEXE* RunAfterUpdates(int updates, void (*callback)(void*), void* userData);
DelayedHOOK* RunAfterUpdates(int updates, std::function<void()> hook);
// Calls in the first update that follows a drawn frame.
DelayedEXE* RunAfterNextDraw(void (*callback)(void*), void* userData);
DelayedHOOK* RunAfterNextDraw(std::function<void()> hook);

class StepProcessor : public CPU {
public:
    StepProcessor() = default;
    ~StepProcessor() override;

    void Initialize() override {}
    void Update() override;
    // Records the update count of the drawn frame; draws nothing.
    void Draw() override;
    // One step: writes "Process: <step>" and sleeps 100 ms. For subclasses.
    virtual void Process(String step);

    Array<String> mSteps;
    int32_t mStep = 0;
    String mCaption;
    float mProgress = 0.0f;
    int32_t mLastDrawUpdate = 999999999;
    // Added to the application when the steps are done.
    CPU* mThenAdd = nullptr;
    // Called with the processor when the steps are done.
    CPU::Callback mOnDone;
    // When set, called with the processor for each step instead of Process;
    // it may append steps.
    CPU::Callback mOnStep;
};

// The counter behind StepProcessor's every-fifth-update rule, shared by every
// processor (tests).
int32_t& StepProcessorSlowly();
