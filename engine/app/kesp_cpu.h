#pragma once
// CPU: the base of everything on screen or in the application's update loop.
// A CPU is an Object and a KespRect (its position relative to the parent's
// origin and its size, in page units). Each CPU owns its children through a
// CPUManager, updates and draws them, and forwards broadcasts down the tree.
// Input is not propagated: the application picks the receiving CPU and calls
// its Core_ entry point directly.
//
// The tree reaches the application through two seams:
// - Host() (engine/foundation/host.h): whether an application exists
//   (HasApp), whether it is quitting (AppIsQuit), its update count (the
//   parity picks a kill list) and the visible page for Size();
// - CPUApp(): the application's operations on touches, focus, the cursor,
//   its time-slice list and its frame loop (CPUAppLink below).
// Drawing state (clip, translation, colour stacks) goes through CPUDraw()
// (CPUDrawLink below), which the Graphics object satisfies.
//
// Main thread only.

#include <cstdint>
#include <functional>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/foundation/object.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class CPU;
class CPUManager;
class Graphics;
class Notifier;

// ---------------------------------------------------------------------------
// Seams

// The application's operations that the CPU tree uses. The application
// installs its own with SetCPUAppLink; until then (and in a program without an
// application) a link that does nothing and answers null/0 serves.
class CPUAppLink {
public:
    virtual ~CPUAppLink() = default;

    // The application's Graphics (null while there is none).
    virtual Graphics* GetGraphics() { return nullptr; }

    // Takes the CPU off the isolated list when that list exists.
    virtual void UnIsolateCPU(CPU*) {}
    // The list of CPUs whose UpdateTimeslice runs every drawn frame; null
    // while there is none.
    virtual CPUManager* TimeSliceList() { return nullptr; }
    // Sets the platform cursor to the hover CPU's cursor.
    virtual void RefreshCursor() {}
    // Posts a touch refresh message.
    virtual void RefreshTouches() {}
    // Processes every platform message still queued.
    virtual void System_Clear() {}
    // One pass of the frame loop; false when there is no loop to run (the
    // blocking throttle then stops waiting).
    virtual bool Throttle() { return false; }

    // ---- touches ----
    // The id of the touch whose message is being dispatched.
    virtual int TouchID() { return 0; }
    // The number of touches that are down.
    virtual int TouchesDown() { return 0; }
    // Start and current page position of the current touch.
    virtual IPoint TouchStartPos() { return IPoint(); }
    virtual IPoint TouchPos() { return IPoint(); }
    // The touch-focus CPU when set; else the CPU bound to the id; else null.
    virtual CPU* GetFocusTouches(int /*id*/) { return nullptr; }
    // Sets (or with null clears) the touch-focus CPU.
    virtual void SetTouchFocus(CPU*) {}
    // Binds the touch id to the CPU (the first record with the id, or a new one).
    virtual void FocusTouchesByID(int /*id*/, CPU*) {}
    // Drops the record of the touch id.
    virtual void UnfocusTouchesByID(int /*id*/) {}
    // Drops every record naming the CPU.
    virtual void UnfocusTouchesByCPU(CPU*) {}
    // Drops every record naming another CPU.
    virtual void UniquifyTouchID(CPU*) {}
    // The number of touch-id records.
    virtual int CountTouchIDRecords() { return 0; }

    // ---- hover, keyboard, accelerometer, back button, spins, FPS cursor ----
    virtual CPU* GetHoverCPU() { return nullptr; }
    virtual void SetHoverCPU(CPU*) {}
    virtual CPU* GetKeyboardFocus() { return nullptr; }
    // Moves the keyboard focus, telling the CPU that loses it and the one that
    // gains it.
    virtual void FocusKeyboard(CPU*) {}
    virtual CPU* GetAccelerometerFocus() { return nullptr; }
    virtual void SetAccelerometerFocus(CPU*) {}
    // Appends the CPU to the back-button list / removes it.
    virtual void BackButtonAdd(CPU*) {}
    virtual void BackButtonRemove(CPU*) {}
    // Spin-focus list (the last entry receives spins).
    virtual bool SpinFocusContains(CPU*) { return false; }
    virtual void SpinFocusAppend(CPU*) {}
    // Removes the CPU; later entries move down by one.
    virtual void SpinFocusRemove(CPU*) {}
    virtual CPU* GetFPSCursor() { return nullptr; }
    // A CPU is being destroyed: drop every other pointer the application keeps to it.
    virtual void ForgetCPU(CPU*) {}
};

// The installed link; never null.
CPUAppLink& CPUApp();
// Installs a link (null restores the one that does nothing). The caller keeps
// ownership.
void SetCPUAppLink(CPUAppLink* link);

// The drawing state that Core_Draw saves, changes and restores. The Graphics
// object installs its own with SetCPUDrawLink; until then nothing is drawn.
class CPUDrawLink {
public:
    virtual ~CPUDrawLink() = default;
    virtual void PushClip() {}
    // Clips to the rectangle (in the current translation's coordinates).
    virtual void Clip(float /*x*/, float /*y*/, float /*w*/, float /*h*/) {}
    virtual void PopClip() {}
    virtual void PushTranslate() {}
    // Adds (dx, dy) to the current translation.
    virtual void Translate(float /*dx*/, float /*dy*/) {}
    virtual void PopTranslate() {}
    virtual void PushColor() {}
    virtual void PopColor() {}
};

// The installed link; never null.
CPUDrawLink& CPUDraw();
// Installs a link (null restores the one that does nothing).
void SetCPUDrawLink(CPUDrawLink* link);

// Installs both links for the lifetime of the guard (tests).
class ScopedCPULinks {
public:
    ScopedCPULinks(CPUAppLink* app, CPUDrawLink* draw);
    ~ScopedCPULinks();
    ScopedCPULinks(const ScopedCPULinks&) = delete;
    ScopedCPULinks& operator=(const ScopedCPULinks&) = delete;

private:
    CPUAppLink* mApp;
    CPUDrawLink* mDraw;
};

// ---------------------------------------------------------------------------
// CPU

class CPU : public Object, public KespRect {
public:
    // Feature bits of mFeatures.
    enum : uint16_t {
        kHitTestable = 0x1,
        kDrawn = 0x2,
        kUpdated = 0x4,
        kClipped = 0x8,
        kCentered = 0x10,
        kHitsOutside = 0x20,
        kDragDetection = 0x40,
        // A child of the application drawn after the graphics overlay (the
        // web menus' page), so it shows over everything in the frame.
        kAboveOverlay = 0x80,
    };

    struct TimerStruct {
        void* mPayload;
        int32_t mCountdown;
    };

    using Callback = std::function<void(CPU*)>;

    CPU();
    CPU(const CPU&) = delete;
    CPU& operator=(const CPU&) = delete;
    ~CPU() override;

    // Only marks the CPU (after taking it off the isolated list).
    void Kill() override;

    virtual void HookTo(void* variable);
    virtual void HookToSingleton(void* variable);
    virtual void SizeChanged();
    virtual const char* WhoAreYou();
    virtual void Core_Initialize();
    virtual void Core_Update();
    virtual void Core_Draw();
    virtual void DrawOverlay();
    virtual void DrawToolTip();
    virtual void Core_Multitasking(bool background);
    virtual void Multitasking(bool background);
    virtual void Core_SystemNotify(String text);
    virtual void SystemNotify(String text);
    virtual bool WantsOnscreenKeyboard();
    virtual void Back();
    virtual void Core_TouchStart(int x, int y);
    virtual void Core_TouchMove(int x, int y);
    virtual void Core_TouchEnd(int x, int y);
    virtual void Core_Spin(int step);
    virtual void Core_KeyDown(int key);
    virtual void Core_KeyUp(int key);
    virtual void Core_Char(int c);
    virtual void Core_Accelerometer(int x, int y, int z);
    virtual void Core_GotKeyboardFocus();
    virtual void Core_LostKeyboardFocus();
    virtual void Drag(int x, int y);
    virtual void DragStart(int x, int y);
    virtual void DragEnd(int x, int y);
    virtual void TouchStart(int x, int y);
    virtual void TouchMove(int x, int y);
    virtual void TouchEnd(int x, int y);
    virtual void Spin(int step);
    virtual void KeyDown(int key);
    virtual void KeyUp(int key);
    virtual void Char(int c);
    virtual void Accelerometer(int x, int y, int z);
    virtual void GotKeyboardFocus();
    virtual void LostKeyboardFocus();
    virtual IPoint FixCPUCoordinates(int x, int y);
    virtual void Core_Enter();
    virtual void Core_Leave();
    virtual void Enter();
    virtual void Leave();
    virtual void LostUserFocus();
    virtual CPU* HitTest(float px, float py);
    virtual void AddCPU(CPU* child);
    // Opens a modal throttle and returns at once; ThrottleRelease closes it.
    virtual void Throttle(Callback onDone, bool killOnRelease, bool onlyNonZero);
    virtual void Hide(bool hide);
    virtual void FeaturesChanged();
    virtual int NotifyEX(void* data);
    virtual void UpdateTimeslice(float fraction);

    // ---- tree ----
    void AddCPUToBottom(CPU* child);
    // Detaches the child without destroying it.
    void RemoveCPU(CPU* child);
    // Destroys every child at once. Called while the children are being
    // walked (from a child's update, say), the children are killed and
    // detached at once and their manager is destroyed when the walk ends;
    // children added afterwards are not affected.
    void KillChildren();

    // Clears the hook variable when it still holds this CPU.
    void Unhook();
    // Copies hooks, features, cursor, hit margin, notify target, drag
    // threshold and touch-id focus from the other CPU; returns this CPU.
    CPU* Copy(CPU* other);

    // ---- geometry ----
    // The visible page (margins truncated); unchanged without an application.
    void Size();
    // w x h centred on the visible page; unchanged without an application.
    void Size(float pw, float ph);
    void Resize(float px, float py, float pw, float ph);
    void Resize(KespPoint a, KespPoint b);
    void SetCursor(int cursor);
    static Graphics* G();

    // ---- timers and the modal throttle ----
    // Notify(payload) once, in the update in which the countdown reaches 0.
    void AddTimer(void* payload, int updates);
    // Blocking form: runs frame-loop passes until released; returns the result.
    int Throttle();
    void ThrottleRelease(int result);

    // ---- input routing ----
    KespPoint ConvertScreenToLocal(KespPoint p);
    KespPoint ConvertLocalToScreen(KespPoint p);
    KespRect ConvertRectToScreen();
    KespRect ConvertRectToLocal();
    KespRect ConvertRectToLocal(KespRect r);
    void FocusTouches(bool focus);
    void FocusKeyboard(bool focus);
    void FocusAccelerometer(bool focus);
    void FocusBackButton(bool focus);
    void FocusSpins(bool focus);
    bool IsFocusKeyboard(bool orChildren);
    bool IsHover();
    // Takes the touch being dispatched; returns the touch-id records left.
    int KidnapTouch();
    static bool IsFPSCursor();

    static void SetCurrentCPU(CPU* cpu);
    static CPU* GetCurrentCPU();

    bool IsFeature(uint16_t bits) const { return (mFeatures & bits) != 0; }

    CPU** mHook;
    int32_t mUpdateCount;
    bool mFrozen;
    CPU* mUpdateTarget;
    CPU* mDrawTarget;
    CPU* mTouchTarget;
    CPU* mKeyTarget;
    CPU* mAccelerometerTarget;
    uint8_t mDragging;
    int8_t mDragThreshold;
    KespPoint mHitMargin;
    CPUManager* mChildren;
    // Child managers detached by KillChildren while they were being walked;
    // destroyed once their walk has ended.
    PointerList<CPUManager*> mRetiredChildren;
    PointerList<TimerStruct*>* mTimers;
    int32_t mCursor;
    Object* mNotifyTarget;
    int32_t mNotifyCode;
    Notifier* mNotifier;
    bool mThrottling;
    bool mInThrottleLoop;
    int32_t mThrottleResult;
    Callback mOnThrottleDone;
    bool mKillOnRelease;
    bool mOnlyNonZero;
    uint16_t mFeatures;
    int32_t mPauseCount;
    CleanArray<void*> mUserData;
    CPU* mParent;
    bool mNotYetDrawn;
    bool mFocusTouchID;
    Callback mInitializeHook;
    Callback mUpdateHook;
    Callback mDrawHook;
    Callback mOverlayHook;

private:
    // Destroys the retired child managers that are no longer walked.
    void DropRetiredChildren();
    // The origin of this CPU's own drawing, children and hit tests, in the
    // parent's coordinates.
    KespPoint Origin() const;
    CPU* HitChildren(float px, float py);
    // The user focus moves to this CPU.
    void TakeUserFocus();
    // The sum of this CPU's and every ancestor's position.
    KespPoint ScreenOffset() const;
};

// The CPU whose handler is running.
extern CPU* gCurrentCPU;
// True while the application draws its kAboveOverlay children.
extern bool gDrawingAboveOverlay;
// The CPU that received the last touch start or took a touch with KidnapTouch.
extern CPU* gCurrentUserFocus;

// ---------------------------------------------------------------------------
// CPUManager: the children of a CPU (and the application's isolated list).

class CPUManager : public ObjectManager {
public:
    using ObjectManager::operator=;

    CPUManager() = default;
    CPUManager(const CPUManager&) = delete;
    CPUManager& operator=(const CPUManager&) = delete;
    ~CPUManager() override;

    // Removes the object from the application's time-slice list and deletes
    // it when it is heap-owned.
    void DestroyObject(Object* object) override;

    // Destroys the due kill list, then initialises and updates the children
    // (those appended during the walk too); killed ones are taken out.
    void Update();
    // Core_Draw of every child that is not killed and is initialised or not
    // updated by the manager.
    void Draw();
    void Multitasking(bool background);
    void SystemNotify(String text);
    // The first child (last to first, killed ones skipped) whose HitTest
    // answers, for a point in the owner's coordinates.
    CPU* Pick(float px, float py);
    void ClearKillLists();

    CPU* At(int index) const { return static_cast<CPU*>(mItems[index]); }

    // CPUs killed while their blocking Throttle() loop was still running.
    PointerList<CPU*> mDeferredKills;
    // How many walks over the children (update, draw, broadcasts) are running.
    int mWalking = 0;
};

// ---------------------------------------------------------------------------
// CPUPlus: a CPU with its own drag detection (a move of more than sqrt(5)).

class CPUPlus : public CPU {
public:
    CPUPlus() = default;

    void Kill() override;
    void Drag(int x, int y) override;
    void Core_TouchStart(int x, int y) override;
    void Core_TouchMove(int x, int y) override;
    void Core_TouchEnd(int x, int y) override;
    virtual void StartDrag(int x, int y);

    bool mDragPending = false;
    bool mDragStarted = false;
};

// ---------------------------------------------------------------------------
// Notifier: delivers queued SystemNotify messages to CPUs, each after its own
// delay in updates, one after another. It dies at the first update that finds
// its queue empty.

class Notifier : public CPU {
public:
    struct NotifyStruct {
        CPU* target = nullptr;
        String message;
        int32_t delay = 0;
    };

    Notifier();
    ~Notifier() override;

    void Update() override;
    void AddNotify(CPU* target, String message, int updates);
    // Drops every queued notice of target in every notifier (a CPU being
    // destroyed).
    static void DropNoticesFor(CPU* target);

    PointerList<SmartPointer<NotifyStruct>> queue;
};
