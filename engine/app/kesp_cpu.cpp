/*
 * Runs the CPU tree: each parent updates, draws and broadcasts to its children through a
 * CPUManager, whose walks call back into the children's Core_ methods. Death takes several steps.
 * Kill only sets a flag, the manager's next Update takes the child out and puts it on a kill list,
 * and a later Update destroys it. This lets handlers kill CPUs, their own included, while a walk
 * is on the stack. Managers count their running walks, so KillChildren can set a walked manager
 * aside for later deletion. Calls to the application and the drawing state go through two
 * replaceable links.
 */
#include "engine/app/kesp_cpu.h"

#include "engine/foundation/host.h"

CPU* gCurrentCPU = nullptr;
CPU* gCurrentUserFocus = nullptr;

// ---------------------------------------------------------------------------
// Seams

namespace {

CPUAppLink gNoAppLink;
CPUDrawLink gNoDrawLink;
// Points at the do-nothing link from the start, so callers can use CPUApp() without a null check.
CPUAppLink* gAppLink = &gNoAppLink;
CPUDrawLink* gDrawLink = &gNoDrawLink;

bool CpuHasApp() { return Host().HasApp(); }
bool CpuIsQuit() { return Host().AppIsQuit(); }

}  // namespace

CPUAppLink& CPUApp() { return *gAppLink; }
void SetCPUAppLink(CPUAppLink* link) { gAppLink = link ? link : &gNoAppLink; }
CPUDrawLink& CPUDraw() { return *gDrawLink; }
void SetCPUDrawLink(CPUDrawLink* link) { gDrawLink = link ? link : &gNoDrawLink; }

// The initialisers save the links in force before the body replaces them. Nested guards must end
// in reverse order, or an outer link comes back too early.
ScopedCPULinks::ScopedCPULinks(CPUAppLink* app, CPUDrawLink* draw) : mApp(gAppLink), mDraw(gDrawLink) {
    SetCPUAppLink(app);
    SetCPUDrawLink(draw);
}

ScopedCPULinks::~ScopedCPULinks() {
    gAppLink = mApp;
    gDrawLink = mDraw;
}

// ---------------------------------------------------------------------------
// Construction and destruction

CPU::CPU() : KespRect() {
    mDragging = 0;
    mDragThreshold = 5;
    mHitMargin = KespPoint(0.0f, 0.0f);
    mKillOnRelease = false;
    mOnlyNonZero = false;
    mNotYetDrawn = true;
    mThrottleResult = 0;
    if (CpuHasApp()) {
        // The fields set below, mFeatures and mChildren among them, still hold no value here, so
        // code reached from this point must not read them.
        KespRect::Size();
        // Virtual dispatch during construction: CPU's own SizeChanged.
        SizeChanged();
    }
    // Each target starts as the CPU itself. Core_Update and Core_Draw call through these pointers,
    // so another CPU can supply the behaviour while this one keeps its place in the tree.
    mUpdateTarget = this;
    mDrawTarget = this;
    mTouchTarget = this;
    mKeyTarget = this;
    mAccelerometerTarget = this;
    mUpdateCount = 0;
    mFrozen = false;
    mNotifyTarget = nullptr;
    mHook = nullptr;
    mThrottling = false;
    mInThrottleLoop = false;
    mChildren = nullptr;
    mTimers = nullptr;
    mFeatures = kHitTestable | kDrawn | kUpdated;
    FeaturesChanged();
    mPauseCount = 0;
    mNotifyCode = 0;
    mNotifier = nullptr;
    mParent = nullptr;
    mCursor = 0;
    if (CpuHasApp()) CPUApp().RefreshCursor();
    mFocusTouchID = true;
}

CPU::~CPU() {
    // A throttle still open at destruction ends with result 0, so mOnlyNonZero suppresses its
    // completion. The completion gets a CPU whose derived part is already destroyed and may use it
    // only as a plain CPU.
    if (mOnThrottleDone) {
        mThrottling = false;
        mThrottleResult = 0;
        Callback done = std::move(mOnThrottleDone);
        mOnThrottleDone = nullptr;
        if (!mOnlyNonZero) done(this);
        if (mKillOnRelease) Kill();
    }
    if (gCurrentUserFocus == this) {
        // Inside this destructor the call resolves to CPU's own LostUserFocus, not to a derived
        // override.
        LostUserFocus();
        gCurrentUserFocus = nullptr;
    }
    if (CpuHasApp()) {
        CPUAppLink& app = CPUApp();
        app.UnfocusTouchesByCPU(this);
        app.SpinFocusRemove(this);
        if (app.GetFocusTouches(0) == this) {
            app.SetTouchFocus(nullptr);
            app.SetHoverCPU(nullptr);
        }
        if (!CpuIsQuit() && app.GetKeyboardFocus() == this) app.FocusKeyboard(nullptr);
        if (app.GetAccelerometerFocus() == this) app.SetAccelerometerFocus(nullptr);
        app.BackButtonRemove(this);
        if (app.GetHoverCPU() == this) app.SetHoverCPU(nullptr);
        app.ForgetCPU(this);
    }
    // Destroying the manager destroys the children still in it through CPUManager::DestroyObject.
    delete mChildren;
    mChildren = nullptr;
    // A CPU destroyed during a walk of its own children is a caller's fault
    // the walk cannot survive anyway; the retired managers go with it.
    for (int i = 0; i < mRetiredChildren.mCount; ++i) delete mRetiredChildren.mItems[i];
    mRetiredChildren.Clear();
    // Nothing queued may reach this CPU any more.
    Notifier::DropNoticesFor(this);
    if (mTimers) {
        // Only the timer records are freed; the payloads are untyped pointers and are left alone.
        for (int i = 0; i < mTimers->mCount; ++i) delete mTimers->mItems[i];
        delete mTimers;
        mTimers = nullptr;
    }
    // The variable is cleared only if it still holds this CPU, since another may have hooked it
    // since. It is read here, so it must outlive the CPU or be released with Unhook first.
    if (CpuHasApp() && mHook && *mHook == this) *mHook = nullptr;
    mHook = nullptr;
    // Nothing may reach a destroyed CPU through the running-handler pointer.
    if (gCurrentCPU == this) gCurrentCPU = nullptr;
}

// ---------------------------------------------------------------------------
// Defaults

void CPU::SizeChanged() {}
const char* CPU::WhoAreYou() { return "CPU"; }
void CPU::DrawOverlay() {}
void CPU::DrawToolTip() {}
void CPU::Multitasking(bool) {}
void CPU::SystemNotify(String) {}
bool CPU::WantsOnscreenKeyboard() { return true; }
void CPU::Back() {}
void CPU::Drag(int, int) {}
void CPU::DragStart(int, int) {}
void CPU::DragEnd(int, int) {}
void CPU::TouchStart(int, int) {}
void CPU::TouchMove(int, int) {}
void CPU::TouchEnd(int, int) {}
void CPU::Spin(int) {}
void CPU::KeyDown(int) {}
void CPU::KeyUp(int) {}
void CPU::Char(int) {}
void CPU::Accelerometer(int, int, int) {}
void CPU::GotKeyboardFocus() {}
void CPU::LostKeyboardFocus() {}
void CPU::Enter() {}
void CPU::Leave() {}
void CPU::LostUserFocus() {}
void CPU::FeaturesChanged() {}
int CPU::NotifyEX(void*) { return 0; }
void CPU::UpdateTimeslice(float) {}

void CPU::SetCurrentCPU(CPU* cpu) { gCurrentCPU = cpu; }
CPU* CPU::GetCurrentCPU() { return gCurrentCPU; }

// ---------------------------------------------------------------------------
// Tree building

void CPU::AddCPU(CPU* child) {
    if (!child) return;
    // Created on demand, also after KillChildren has detached the previous manager.
    if (!mChildren) mChildren = new CPUManager();
    mChildren->Add(child);
    child->mParent = this;
    // The feature is tested at this moment, so kCentered must be set before the child is added for
    // it to join the time-slice list.
    if (CpuHasApp() && child->IsFeature(kCentered)) {
        if (CPUManager* slices = CPUApp().TimeSliceList()) slices->Add(child);
    }
}

void CPU::AddCPUToBottom(CPU* child) {
    if (!child) return;
    if (!mChildren) mChildren = new CPUManager();
    // Index 0 is walked first, so this child is updated and drawn before its siblings, which then
    // paint over it.
    mChildren->Insert(child, 0);
    child->mParent = this;
}

void CPU::RemoveCPU(CPU* child) {
    if (!child || !mChildren) return;
    mChildren->Remove(child);
    // A child that another parent has adopted in the meantime keeps that parent.
    if (child->mParent == this) child->mParent = nullptr;
    if (CpuHasApp() && child->IsFeature(kCentered)) {
        if (CPUManager* slices = CPUApp().TimeSliceList()) slices->Remove(child);
    }
}

void CPU::KillChildren() {
    CPUManager* children = mChildren;
    // Detached before anything is destroyed, so a child added by a destructor or later in the walk
    // goes into a fresh manager.
    mChildren = nullptr;
    if (!children) return;
    if (children->mWalking == 0) {
        delete children;
        DropRetiredChildren();
        return;
    }
    // Walked right now (the caller may be one of these children): nothing is
    // deleted under the walk. The children are killed so that the walk skips
    // them, and the manager goes once the walk is over.
    for (int i = 0; i < children->mCount; ++i)
        if (CPU* child = children->At(i)) child->mObjectFlags |= kKilled;
    // Core_Update, Core_Draw and the broadcasts free it after their walk; the destructor frees
    // what is left.
    mRetiredChildren.Add(children);
}

void CPU::DropRetiredChildren() {
    for (int i = 0; i < mRetiredChildren.mCount; ++i) {
        CPUManager* retired = mRetiredChildren.mItems[i];
        // Still on the call stack of some walk, so it waits for a later call.
        if (retired->mWalking != 0) continue;
        mRetiredChildren.Remove(i);
        --i;
        delete retired;
    }
}

// ---------------------------------------------------------------------------
// Lifecycle

void CPU::Kill() {
    // The flag alone does not free anything. The parent's CPUManager::Update sees it, removes the
    // CPU and schedules the deletion, so code running in this CPU can carry on after Kill.
    if (CpuHasApp()) CPUApp().UnIsolateCPU(this);
    mObjectFlags |= kKilled;
}

void CPU::HookTo(void* variable) {
    // The argument must be the address of a CPU pointer; the void type hides any mismatch from the
    // compiler.
    CPU** hook = static_cast<CPU**>(variable);
    if (hook) *hook = this;
    mHook = hook;
}

void CPU::HookToSingleton(void* variable) {
    // Stays null when the variable is already taken, so destroying this surplus CPU cannot clear
    // the first one's hook.
    mHook = nullptr;
    CPU** hook = static_cast<CPU**>(variable);
    if (!hook) return;
    if (*hook) {
        // The newcomer gives way: it is killed and the CPU already in the variable stays. Callers
        // should read the variable afterwards rather than assume their new CPU is the one in use.
        Kill();
        return;
    }
    *hook = this;
    mHook = hook;
}

void CPU::Unhook() {
    if (mHook && *mHook == this) *mHook = nullptr;
    mHook = nullptr;
}

CPU* CPU::Copy(CPU* other) {
    // Geometry, children, timers and the update and draw targets stay this CPU's own.
    // FeaturesChanged is not called, although mFeatures is replaced.
    if (!other) return this;
    mInitializeHook = other->mInitializeHook;
    mUpdateHook = other->mUpdateHook;
    mDrawHook = other->mDrawHook;
    mOverlayHook = other->mOverlayHook;
    mFeatures = other->mFeatures;
    mCursor = other->mCursor;
    if (other != this) mHitMargin = other->mHitMargin;
    mNotifyTarget = other->mNotifyTarget;
    mDragThreshold = other->mDragThreshold;
    mFocusTouchID = other->mFocusTouchID;
    return this;
}

// ---------------------------------------------------------------------------
// Geometry

void CPU::Size() {
    if (!CpuHasApp()) return;
    KespRect::Size();
    SizeChanged();
}

void CPU::Size(float pw, float ph) {
    if (!CpuHasApp()) return;
    KespRect::Size(pw, ph);
    SizeChanged();
}

void CPU::Resize(float px, float py, float pw, float ph) {
    // Explicit coordinates need no visible page, so unlike Size this also works without an
    // application.
    KespRect::Resize(px, py, pw, ph);
    SizeChanged();
}

void CPU::Resize(KespPoint a, KespPoint b) {
    KespRect::Resize(a, b);
    SizeChanged();
}

void CPU::SetCursor(int cursor) {
    mCursor = cursor;
    if (CpuHasApp()) CPUApp().RefreshCursor();
}

void CPU::Hide(bool hide) {
    if (hide) {
        // FeaturesChanged runs after each bit, so an override sees the half-way state: from 0x7
        // the features go to 0x5, then 0x4. kUpdated is untouched, so a hidden CPU keeps updating.
        mFeatures &= static_cast<uint16_t>(~kDrawn);
        FeaturesChanged();
        mFeatures &= static_cast<uint16_t>(~kHitTestable);
        FeaturesChanged();
    } else {
        // Both bits are set whatever they were before hiding, so a CPU that was not hit-testable
        // becomes so.
        mFeatures |= kDrawn;
        FeaturesChanged();
        mFeatures |= kHitTestable;
        FeaturesChanged();
    }
}

Graphics* CPU::G() { return CPUApp().GetGraphics(); }

KespPoint CPU::Origin() const {
    // With x = 100 and w = 40 a centred CPU has its origin at 120, and its children are placed
    // relative to that point.
    if (mFeatures & kCentered) return KespPoint(x + w * 0.5f, y + h * 0.5f);
    return KespPoint(x, y);
}

// ---------------------------------------------------------------------------
// Timers

void CPU::AddTimer(void* payload, int updates) {
    if (!mTimers) mTimers = new PointerList<TimerStruct*>();
    // The countdown runs at the end of Core_Update, so a timer added from this CPU's own Update
    // already loses one count in that same update. With a count of 1 it fires there.
    mTimers->Add(new TimerStruct{payload, updates});
}

// ---------------------------------------------------------------------------
// Modal throttle

void CPU::Throttle(Callback onDone, bool killOnRelease, bool onlyNonZero) {
    // While the application is quitting, onDone is dropped without being called.
    if (CpuIsQuit()) return;
    mOnThrottleDone = std::move(onDone);
    mKillOnRelease = killOnRelease;
    mOnlyNonZero = onlyNonZero;
    CPUApp().System_Clear();
    CPUApp().RefreshTouches();
    mThrottling = true;
    // Nothing waits on the stack in this form, so a killed CPU takes the ordinary kill list.
    mInThrottleLoop = false;
    mThrottleResult = 0;
}

void CPU::ThrottleRelease(int result) {
    mThrottling = false;
    mThrottleResult = result;
    if (mOnThrottleDone) {
        // Moved out first: the completion may open a new throttle.
        Callback done = std::move(mOnThrottleDone);
        // A moved-from std::function has no guaranteed state, so it is emptied explicitly for
        // later tests.
        mOnThrottleDone = nullptr;
        if (!(result == 0 && mOnlyNonZero)) done(this);
    }
    if (mKillOnRelease) Kill();
}

int CPU::Throttle() {
    if (CpuIsQuit()) return 0;
    CPUApp().System_Clear();
    CPUApp().RefreshTouches();
    mThrottling = true;
    // While this is set, the parent's manager defers deletion of a killed CPU, which keeps this
    // object alive until the loop below has returned.
    mInThrottleLoop = true;
    mThrottleResult = 0;
    // Leaving through a kill, a quit or a missing frame loop returns 0 unless ThrottleRelease has
    // stored a result.
    while (!IsKilled() && !CpuIsQuit()) {
        // A link without a frame loop could never release the throttle.
        if (!CPUApp().Throttle()) break;
        if (!mThrottling) break;
    }
    mInThrottleLoop = false;
    return mThrottleResult;
}

// ---------------------------------------------------------------------------
// Broadcasts

void CPU::Core_Multitasking(bool background) {
    Multitasking(background);
    if (mChildren) mChildren->Multitasking(background);
    if (mRetiredChildren.mCount > 0) DropRetiredChildren();
}

void CPU::Core_SystemNotify(String text) {
    SystemNotify(text);
    if (mChildren) mChildren->SystemNotify(text);
    if (mRetiredChildren.mCount > 0) DropRetiredChildren();
}

// ---------------------------------------------------------------------------
// Initialise, update, draw

void CPU::Core_Initialize() {
    if (CpuIsQuit()) return;
    Initialize();
    if (mInitializeHook) mInitializeHook(this);
}

void CPU::Core_Update() {
    // Pausing also stops the children and the timers, because the whole walk below is skipped.
    if (CpuIsQuit() || mPauseCount != 0) return;
    gCurrentCPU = this;
    mUpdateTarget->Update();
    if (mUpdateHook) mUpdateHook(this);
    // Freezing stops only this counter; Update, children and timers go on.
    if (!mFrozen) ++mUpdateCount;
    if (mChildren) mChildren->Update();
    if (mRetiredChildren.mCount > 0) DropRetiredChildren();
    if (mTimers) {
        // The count is read afresh each round, so a timer added by Notify is counted down in this
        // same pass. A handler that re-arms itself needs a count of at least 2 for the loop to
        // end.
        for (int i = 0; i < mTimers->mCount; ++i) {
            TimerStruct* timer = mTimers->mItems[i];
            if (--timer->mCountdown <= 0) {
                // Off the list before Notify, which may add timers.
                mTimers->Remove(i);
                --i;
                void* payload = timer->mPayload;
                delete timer;
                Notify(payload);
            }
        }
        // Freed only after the loop, because AddTimer calls made by Notify use this list.
        if (mTimers->mCount == 0) {
            delete mTimers;
            mTimers = nullptr;
        }
    }
}

bool gDrawingAboveOverlay = false;

void CPU::Core_Draw() {
    if (CpuIsQuit() || !(mFeatures & kDrawn)) return;
    if ((mFeatures & kAboveOverlay) && !gDrawingAboveOverlay) return;
    CPUDrawLink& draw = CPUDraw();
    // Kept in a local because drawing code may change mFeatures, and the PopClip below must match
    // the PushClip.
    bool clipped = (mFeatures & kClipped) != 0;
    if (clipped) {
        draw.PushClip();
        // Clipped before the translation, so x and y are still in the parent's coordinates, for
        // centred CPUs too.
        draw.Clip(x, y, w, h);
    }
    draw.PushTranslate();
    draw.PushColor();
    KespPoint origin = Origin();
    draw.Translate(origin.x, origin.y);
    gCurrentCPU = this;
    mDrawTarget->Draw();
    if (mDrawHook) mDrawHook(this);
    if (mChildren) mChildren->Draw();
    if (mRetiredChildren.mCount > 0) DropRetiredChildren();
    // The children's Core_Draw calls have overwritten this pointer.
    gCurrentCPU = this;
    mDrawTarget->DrawOverlay();
    if (mOverlayHook) mOverlayHook(this);
    draw.PopColor();
    draw.PopTranslate();
    if (clipped) draw.PopClip();
    mNotYetDrawn = false;
}

// ---------------------------------------------------------------------------
// CPUManager

CPUManager::~CPUManager() {
    // Here Free reaches this class's DestroyObject.
    Free();
    mDeferredKills.Clear();
}

void CPUManager::DestroyObject(Object* object) {
    if (!object) return;
    if (CpuHasApp()) {
        // The comparison keeps the time-slice list from removing entries from itself while it
        // destroys its own.
        if (CPUManager* slices = CPUApp().TimeSliceList(); slices && slices != this) slices->Remove(object);
    }
    if (object->IsOnHeap()) delete object;
}

namespace {

// Counts a running walk over a manager's children.
struct WalkGuard {
    // A counter rather than a flag, since walks can nest: a child that blocks in Throttle() during
    // an update may run another frame over the same manager.
    explicit WalkGuard(CPUManager& manager) : mManager(manager) { ++mManager.mWalking; }
    ~WalkGuard() { --mManager.mWalking; }
    WalkGuard(const WalkGuard&) = delete;
    WalkGuard& operator=(const WalkGuard&) = delete;
    CPUManager& mManager;
};

}  // namespace

void CPUManager::Update() {
    WalkGuard walking(*this);
    mCurrentObject = nullptr;
    // The update count's parity picks the list. A child removed in update 10 goes on list 0,
    // update 11 handles list 1, and update 12 destroys it. Pointers to it thus stay valid for the
    // rest of the walk that removed it.
    PointerList<void*>& due = mKillList[Parity()];
    if (due.mCount > 0) DestroyListOfObjects(due);
    for (int i = 0; i < mDeferredKills.mCount; ++i) {
        CPU* cpu = mDeferredKills.mItems[i];
        // Once its blocking loop has returned, the CPU joins the current list, which was emptied
        // just above, and so waits for that parity to come round again.
        if (!cpu->mInThrottleLoop) {
            mDeferredKills.Remove(i);
            --i;
            mKillList[Parity()].Add(cpu);
        }
    }
    for (int i = 0; i < mCount; ++i) {
        CPU* child = At(i);
        mCurrentObject = child;
        if (!child) continue;
        if (child->IsKilled()) {
            Remove(child);
            if (child->mInThrottleLoop) {
                // Deletion may be far off, so the hook variable is cleared now instead of in the
                // destructor.
                child->Unhook();
                mDeferredKills.Add(child);
            } else {
                mKillList[Parity()].Add(child);
            }
            // The next child has moved into this index and would otherwise be skipped.
            --i;
            continue;
        }
        if (child->mFeatures & CPU::kUpdated) {
            if (!child->IsInitialized()) {
                // Cleared before the call, so a nested update, as from a blocking throttle inside
                // Initialize, does not initialise the child twice.
                child->mObjectFlags &= ~Object::kNotInitialized;
                child->Core_Initialize();
                CPUApp().RefreshTouches();
            }
            child->Core_Update();
        }
    }
    mCurrentObject = nullptr;
}

void CPUManager::Draw() {
    WalkGuard walking(*this);
    for (int i = 0; i < mCount; ++i) {
        CPU* child = At(i);
        mCurrentObject = child;
        if (!child || child->IsKilled()) continue;
        // A child without kUpdated is not initialised by this manager's Update, so waiting for
        // that would keep it from being drawn.
        if (child->IsInitialized() || !(child->mFeatures & CPU::kUpdated)) child->Core_Draw();
    }
    mCurrentObject = nullptr;
}

void CPUManager::Multitasking(bool background) {
    WalkGuard walking(*this);
    for (int i = 0; i < mCount; ++i)
        if (CPU* child = At(i)) child->Core_Multitasking(background);
}

void CPUManager::SystemNotify(String text) {
    WalkGuard walking(*this);
    for (int i = 0; i < mCount; ++i)
        if (CPU* child = At(i)) child->Core_SystemNotify(text);
}

void CPUManager::ClearKillLists() {
    // Destroys both lists without the usual delay, so no code of a listed CPU may be running.
    // mDeferredKills is left alone, as those CPUs may still be in their throttle loops.
    if (mKillList[0].mCount > 0) DestroyListOfObjects(mKillList[0]);
    if (mKillList[1].mCount > 0) DestroyListOfObjects(mKillList[1]);
}

// ---------------------------------------------------------------------------
// Notifier

namespace {

// Every live notifier, so that a CPU being destroyed can take its notices
// back. The tree runs on the main thread only.
std::vector<Notifier*>& LiveNotifiers() {
    // Allocated once and not destroyed at exit, so CPUs with static lifetime can still reach the
    // list from their destructors.
    static std::vector<Notifier*>* live = new std::vector<Notifier*>;
    return *live;
}

}  // namespace

Notifier::Notifier() {
    mID = 3;
    // Leaves 0x4 of the default 0x7: kUpdated must stay, since the queue advances only in Update.
    mFeatures &= static_cast<uint16_t>(~(kHitTestable | kDrawn | kHitsOutside));
    FeaturesChanged();
    LiveNotifiers().push_back(this);
}

Notifier::~Notifier() {
    std::vector<Notifier*>& live = LiveNotifiers();
    // Must happen here: the queue is destroyed before the CPU base destructor runs, and that
    // destructor calls DropNoticesFor, which walks the listed notifiers.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void Notifier::DropNoticesFor(CPU* target) {
    if (!target) return;
    for (Notifier* notifier : LiveNotifiers()) {
        PointerList<SmartPointer<NotifyStruct>>& queue = notifier->queue;
        for (int i = 0; i < queue.mCount; ++i) {
            // Pointers are only compared, so a target in the middle of its destruction can be
            // passed.
            if (queue.mItems[i]->target != target) continue;
            queue.Remove(i);
            --i;
        }
    }
}

void Notifier::AddNotify(CPU* target, String message, int updates) {
    NotifyStruct* record = new NotifyStruct;
    record->target = target;
    record->message = message;
    record->delay = updates;
    queue.Add(SmartPointer<NotifyStruct>(record));
}

void Notifier::Update() {
    if (mPauseCount != 0) return;
    if (queue.mCount == 0) {
        Kill();
        return;
    }
    SmartPointer<NotifyStruct> first = queue.mItems[0];
    // Only the front notice counts down. Delays of 3 and 2 are delivered in updates 3 and 5, and
    // update 6 finds the queue empty. A delay of 0 or less goes out at once, still one notice per
    // update.
    if (--first->delay > 0) return;
    // Removed before delivery, so the handler may queue or drop notices; the local SmartPointer
    // keeps the record usable.
    queue.Remove(0);
    if (CPU* target = first->target) {
        target->mNotifier = this;
        // Calls SystemNotify directly rather than Core_SystemNotify, so the target's children do
        // not receive the message.
        target->SystemNotify(first->message);
    }
}
