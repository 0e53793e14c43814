/*
 * Lets CPU tests run without a real application by answering what a CPU asks of one and recording
 * what it does. Building a FakeApp installs it as host and application link, and its DrawRecorder
 * as draw link, so CPUs made while it lives report to its public fields. Tests write those fields,
 * call a Core_ method or Press, Move and Release, then read the fields or the log that Probe's
 * handlers fill. A FakeApp therefore has to exist before the first CPU and outlast the last one.
 */
#pragma once
// A stand-in application for CPU tests: host services that report an
// application (its update count is the root CPU's), a CPU link that keeps
// the application's touch and focus state in plain fields, and a draw link
// that records the calls Core_Draw makes.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/host.h"

// Records what happens to it in a shared log.
class Probe : public CPU {
public:
    Probe(std::vector<std::string>* log, std::string name) : mLog(log), mName(std::move(name)) {}
    // The flag lives outside the probe so that a test can read it once the probe is gone, and it
    // has to outlive the probe. The base destructor runs after this body, when virtual calls no
    // longer reach Probe, so "~" is the last line a probe writes.
    ~Probe() override {
        if (mDestroyed) *mDestroyed = true;
        Say("~");
    }

    void Initialize() override { Say("init"); }
    // The line is logged first, so it precedes whatever the callback causes. A callback that
    // clears mOnUpdate has to do so as its last step, because that destroys the captures it is
    // using.
    void Update() override {
        Say("update");
        if (mOnUpdate) mOnUpdate(this);
    }
    void Draw() override { Say("draw"); }
    void DrawOverlay() override { Say("overlay"); }
    // Keeps the pointer itself, null included, so a test can count deliveries and compare
    // addresses.
    void Notify(void* payload) override {
        mNotified.push_back(payload);
        Say("notify");
    }
    void Multitasking(bool background) override { Say(background ? "bg" : "fg"); }
    void SystemNotify(String text) override { Say(std::string("sys:") + text.c()); }
    void TouchStart(int x, int y) override { Touch("start", x, y); }
    void TouchMove(int x, int y) override { Touch("move", x, y); }
    void TouchEnd(int x, int y) override { Touch("end", x, y); }
    void DragStart(int x, int y) override { Touch("dragstart", x, y); }
    void Drag(int x, int y) override { Touch("drag", x, y); }
    void DragEnd(int x, int y) override { Touch("dragend", x, y); }
    void KeyDown(int key) override { Say("key" + std::to_string(key)); }
    void GotKeyboardFocus() override { Say("gotkb"); }
    void LostKeyboardFocus() override { Say("lostkb"); }
    void LostUserFocus() override { Say("lostuser"); }
    void Enter() override { Say("enter"); }
    void Leave() override { Say("leave"); }

    // A null log makes the probe silent, for tests that look at its fields alone.
    void Say(const std::string& what) {
        if (mLog) mLog->push_back(mName + ":" + what);
    }
    void Touch(const char* what, int x, int y) {
        Say(std::string(what) + "(" + std::to_string(x) + "," + std::to_string(y) + ")");
    }

    std::vector<std::string>* mLog;
    std::string mName;
    std::function<void(Probe*)> mOnUpdate;
    std::vector<void*> mNotified;
    bool* mDestroyed = nullptr;
};

// Records the drawing-state calls of Core_Draw.
class DrawRecorder : public CPUDrawLink {
public:
    explicit DrawRecorder(std::vector<std::string>* out) : mOut(out) {}
    void PushClip() override { mOut->push_back("pushclip"); }
    void Clip(float x, float y, float w, float h) override {
        mOut->push_back("clip " + Num(x) + " " + Num(y) + " " + Num(w) + " " + Num(h));
    }
    void PopClip() override { mOut->push_back("popclip"); }
    void PushTranslate() override { mOut->push_back("pushtranslate"); }
    void Translate(float dx, float dy) override {
        mTx += dx;
        mTy += dy;
        mOut->push_back("translate " + Num(dx) + " " + Num(dy));
    }
    void PopTranslate() override { mOut->push_back("poptranslate"); }
    void PushColor() override { mOut->push_back("pushcolor"); }
    void PopColor() override { mOut->push_back("popcolor"); }

    // %g drops trailing zeros, so 10.0f is written as 10 and 30.5f as 30.5, the form that expected
    // lines use.
    static std::string Num(float v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
        return text;
    }

    std::vector<std::string>* mOut;
    float mTx = 0.0f;
    float mTy = 0.0f;
};

class FakeApp : public HostServices, public CPUAppLink {
public:
    // Members are built in the order they are declared, so mDraw and mRecorder exist before mLinks
    // passes the recorder on.
    FakeApp() : mRecorder(&mDraw), mHost(this), mLinks(this, &mRecorder) {}
    // The time-slice list does not own its CPUs.
    ~FakeApp() override { mTimeSlices.Clear(); }

    // ---- host ----
    bool HasApp() override { return mHasApp; }
    // Delays counted in application updates thus advance with the root's own count.
    int AppUpdateCount() override { return mRoot ? mRoot->mUpdateCount : 0; }
    // Having no application counts as quitting.
    bool AppIsQuit() override { return !mHasApp || mQuit; }
    bool GraphicsPageSize(int& width, int& height) override {
        width = mPageW;
        height = mPageH;
        return mHasApp;
    }
    void GraphicsLetterboxOffset(float& x, float& y) override {
        x = mLetterboxX;
        y = mLetterboxY;
    }

    // ---- application ----
    void UnIsolateCPU(CPU* cpu) override { mUnisolated.push_back(cpu); }
    CPUManager* TimeSliceList() override { return &mTimeSlices; }
    void RefreshCursor() override { ++mCursorRefreshes; }
    void RefreshTouches() override { ++mTouchRefreshes; }
    void System_Clear() override { ++mClears; }
    // One pass of a blocking throttle. mOnPass gets the pass number, starting at 1, and is where a
    // test can release the throttle. From pass 1000 on the result is false, so a loop that nobody
    // releases need not hang the test.
    bool Throttle() override {
        ++mPasses;
        if (mOnPass) mOnPass(mPasses);
        return mPasses < 1000;
    }
    int TouchID() override { return mTouchID; }
    int TouchesDown() override { return mTouchesDown; }
    IPoint TouchStartPos() override { return mTouchStart; }
    IPoint TouchPos() override { return mTouchPos; }
    // The touch focus covers every touch id and hides the per-id records while it is set.
    CPU* GetFocusTouches(int id) override {
        if (mTouchFocus) return mTouchFocus;
        for (auto& r : mRecords)
            if (r.first == id) return r.second;
        return nullptr;
    }
    void SetTouchFocus(CPU* cpu) override { mTouchFocus = cpu; }
    // An id has at most one record: binding it again replaces the CPU in place.
    void FocusTouchesByID(int id, CPU* cpu) override {
        for (auto& r : mRecords)
            if (r.first == id) {
                r.second = cpu;
                return;
            }
        mRecords.emplace_back(id, cpu);
    }
    void UnfocusTouchesByID(int id) override {
        std::erase_if(mRecords, [id](auto& r) { return r.first == id; });
    }
    void UnfocusTouchesByCPU(CPU* cpu) override {
        std::erase_if(mRecords, [cpu](auto& r) { return r.second == cpu; });
    }
    // The reverse of UnfocusTouchesByCPU: it keeps this CPU's records and drops those of the
    // others.
    void UniquifyTouchID(CPU* cpu) override {
        std::erase_if(mRecords, [cpu](auto& r) { return r.second != cpu; });
    }
    int CountTouchIDRecords() override { return static_cast<int>(mRecords.size()); }
    CPU* GetHoverCPU() override { return mHover; }
    // The old CPU hears of its loss while it is still the hover CPU, and the new one hears of its
    // gain once it is. Setting the same CPU again sends nothing.
    void SetHoverCPU(CPU* cpu) override {
        if (cpu == mHover) return;
        if (mHover) mHover->Core_Leave();
        mHover = cpu;
        if (cpu) cpu->Core_Enter();
    }
    CPU* GetKeyboardFocus() override { return mKeyboard; }
    void FocusKeyboard(CPU* cpu) override {
        if (cpu == mKeyboard) return;
        if (mKeyboard) mKeyboard->Core_LostKeyboardFocus();
        mKeyboard = cpu;
        if (cpu) cpu->Core_GotKeyboardFocus();
    }
    CPU* GetAccelerometerFocus() override { return mAccelerometer; }
    void SetAccelerometerFocus(CPU* cpu) override { mAccelerometer = cpu; }
    void BackButtonAdd(CPU* cpu) override { mBack.push_back(cpu); }
    void BackButtonRemove(CPU* cpu) override { std::erase(mBack, cpu); }
    bool SpinFocusContains(CPU* cpu) override { return std::find(mSpins.begin(), mSpins.end(), cpu) != mSpins.end(); }
    void SpinFocusAppend(CPU* cpu) override { mSpins.push_back(cpu); }
    void SpinFocusRemove(CPU* cpu) override { std::erase(mSpins, cpu); }
    CPU* GetFPSCursor() override { return mFPSCursor; }

    // The application's part of touch dispatch: the receiver is the touch
    // focus, else the CPU bound to the touch id, else the CPU under the point
    // in the root's children, else the root; the point goes in local.
    CPU* Receiver(int px, int py) {
        if (CPU* cpu = GetFocusTouches(mTouchID)) return cpu;
        if (mRoot && mRoot->mChildren) {
            if (CPU* cpu = mRoot->mChildren->Pick(static_cast<float>(px), static_cast<float>(py))) return cpu;
        }
        return mRoot;
    }
    // The casts cut towards zero, so a local -0.5 becomes 0.
    IPoint Local(CPU* cpu, int px, int py) {
        KespPoint p = cpu->ConvertScreenToLocal(KespPoint(static_cast<float>(px), static_cast<float>(py)));
        return IPoint(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    CPU* Press(int px, int py) {
        // The count and both positions are set first because the entry point may read them through
        // the link.
        ++mTouchesDown;
        mTouchStart = mTouchPos = IPoint(px, py);
        CPU* cpu = Receiver(px, py);
        IPoint l = Local(cpu, px, py);
        cpu->Core_TouchStart(l.x, l.y);
        return cpu;
    }
    CPU* Move(int px, int py) {
        // mTouchStart stays at the press, so drag distance is measured from there.
        mTouchPos = IPoint(px, py);
        CPU* cpu = Receiver(px, py);
        IPoint l = Local(cpu, px, py);
        cpu->Core_TouchMove(l.x, l.y);
        return cpu;
    }
    CPU* Release(int px, int py) {
        mTouchPos = IPoint(px, py);
        CPU* cpu = Receiver(px, py);
        IPoint l = Local(cpu, px, py);
        // The receiver was chosen above because Core_TouchEnd can drop the touch binding. The
        // count goes down before the call, so the end handler sees only the touches that remain.
        --mTouchesDown;
        cpu->Core_TouchEnd(l.x, l.y);
        return cpu;
    }

    std::vector<std::string> mDraw;
    DrawRecorder mRecorder;
    ScopedHost mHost;
    ScopedCPULinks mLinks;
    bool mHasApp = true;
    bool mQuit = false;
    CPU* mRoot = nullptr;
    // Expected sizes in the tests follow from this page, less the letterbox offset.
    int mPageW = 1000;
    int mPageH = 600;
    float mLetterboxX = 0.0f;
    float mLetterboxY = 0.0f;

    std::vector<CPU*> mUnisolated;
    CPUManager mTimeSlices;
    int mCursorRefreshes = 0;
    int mTouchRefreshes = 0;
    int mClears = 0;
    int mPasses = 0;
    std::function<void(int)> mOnPass;

    int mTouchID = 0;
    int mTouchesDown = 0;
    IPoint mTouchStart;
    IPoint mTouchPos;
    CPU* mTouchFocus = nullptr;
    // Pairs of touch id and CPU. The CPU pointers here and below are borrowed, not owned.
    std::vector<std::pair<int, CPU*>> mRecords;
    CPU* mHover = nullptr;
    CPU* mKeyboard = nullptr;
    CPU* mAccelerometer = nullptr;
    std::vector<CPU*> mBack;
    std::vector<CPU*> mSpins;
    CPU* mFPSCursor = nullptr;
};
