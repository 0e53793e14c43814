// CPU input routing: the Core_ input entry points, hit testing, coordinate
// conversions, focus requests and CPUPlus drag detection.

#include <cmath>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/host.h"

namespace {

// The application is asked for through the host at each call, so the routing below also works
// before there is an application and while it quits.
bool CpuInputHasApp() { return Host().HasApp(); }
bool CpuInputIsQuit() { return Host().AppIsQuit(); }

}  // namespace

// ---------------------------------------------------------------------------
// Entry points

IPoint CPU::FixCPUCoordinates(int px, int py) {
    if (!(mFeatures & kCentered)) return IPoint(px, py);
    // The CPU's own x and y cancel out: the shift is half the size, truncated toward zero. With w
    // 100 and h 60 the point (70, 40) becomes (20, 10).
    float cx = x + w * 0.5f;
    float cy = y + h * 0.5f;
    int ox = static_cast<int>(cx - x);
    int oy = static_cast<int>(cy - y);
    return IPoint(px - ox, py - oy);
}

void CPU::TakeUserFocus() {
    // The old holder hears of the loss before the pointer moves, so gCurrentUserFocus still names
    // it inside LostUserFocus. A CPU that takes the focus again is told nothing.
    if (gCurrentUserFocus && gCurrentUserFocus != this) gCurrentUserFocus->LostUserFocus();
    gCurrentUserFocus = this;
}

void CPU::Core_TouchStart(int px, int py) {
    // Cleared ahead of the quit test, so a drag left from an earlier touch does not survive even
    // when the touch goes nowhere.
    mDragging = 0;
    if (CpuInputIsQuit()) return;
    if (CpuInputHasApp() && mFocusTouchID) CPUApp().FocusTouchesByID(CPUApp().TouchID(), this);
    IPoint p = FixCPUCoordinates(px, py);
    // Set just before the target is called, so a handler can read which CPU routed the event.
    gCurrentCPU = this;
    mTouchTarget->TouchStart(p.x, p.y);
    // Comes after TouchStart: the handler still sees the previous user focus, and the previous
    // holder is told once the handler has returned.
    TakeUserFocus();
}

void CPU::Core_TouchMove(int px, int py) {
    if (CpuInputIsQuit()) return;
    IPoint p = FixCPUCoordinates(px, py);
    if ((mFeatures & kDragDetection) && !mDragging && CpuInputHasApp() && CPUApp().TouchesDown() >= 1) {
        IPoint start = CPUApp().TouchStartPos();
        IPoint now = CPUApp().TouchPos();
        // Measured between the application's own touch positions rather than from px and py, so
        // the coordinate shift above plays no part in it.
        float dx = static_cast<float>(now.x) - static_cast<float>(start.x);
        float dy = static_cast<float>(now.y) - static_cast<float>(start.y);
        float d = std::sqrt(dx * dx + dy * dy);
        // The distance has to exceed the threshold: with 5, a move by (3, 4) is exactly 5 and
        // stays a TouchMove, while (4, 4) is about 5.66 and starts the drag.
        if (d > static_cast<float>(mDragThreshold)) {
            mDragging = 1;
            gCurrentCPU = this;
            mTouchTarget->DragStart(p.x, p.y);
        }
    }
    // Set again because the DragStart handler may have routed input to another CPU. The move that
    // starts a drag sends DragStart and then Drag with the same point.
    gCurrentCPU = this;
    if (mDragging)
        mTouchTarget->Drag(p.x, p.y);
    else
        mTouchTarget->TouchMove(p.x, p.y);
}

void CPU::Core_TouchEnd(int px, int py) {
    if (CpuInputIsQuit()) return;
    IPoint p = FixCPUCoordinates(px, py);
    if (CpuInputHasApp()) CPUApp().UnfocusTouchesByID(CPUApp().TouchID());
    // A drag ends with DragEnd followed by TouchEnd. mDragging stays set through both, so a
    // TouchEnd handler can tell the end of a drag from a plain tap.
    if (mDragging) {
        gCurrentCPU = this;
        mTouchTarget->DragEnd(p.x, p.y);
    }
    gCurrentCPU = this;
    mTouchTarget->TouchEnd(p.x, p.y);
    mDragging = 0;
}

void CPU::Core_Spin(int step) {
    if (CpuInputIsQuit()) return;
    gCurrentCPU = this;
    mTouchTarget->Spin(step);
}

void CPU::Core_KeyDown(int key) {
    if (CpuInputIsQuit()) return;
    gCurrentCPU = this;
    mKeyTarget->KeyDown(key);
}

void CPU::Core_KeyUp(int key) {
    if (CpuInputIsQuit()) return;
    gCurrentCPU = this;
    mKeyTarget->KeyUp(key);
}

void CPU::Core_Char(int c) {
    if (CpuInputIsQuit()) return;
    gCurrentCPU = this;
    mKeyTarget->Char(c);
}

void CPU::Core_GotKeyboardFocus() {
    if (CpuInputIsQuit()) return;
    gCurrentCPU = this;
    mKeyTarget->GotKeyboardFocus();
}

void CPU::Core_LostKeyboardFocus() {
    if (CpuInputIsQuit()) return;
    gCurrentCPU = this;
    mKeyTarget->LostKeyboardFocus();
}

void CPU::Core_Accelerometer(int ax, int ay, int az) {
    if (CpuInputIsQuit()) return;
    gCurrentCPU = this;
    mAccelerometerTarget->Accelerometer(ax, ay, az);
}

void CPU::Core_Enter() {
    if (CpuInputIsQuit()) return;
    Enter();
}

void CPU::Core_Leave() {
    if (CpuInputIsQuit()) return;
    Leave();
}

// ---------------------------------------------------------------------------
// Hit testing

CPU* CPU::HitChildren(float px, float py) {
    if (!mChildren) return nullptr;
    // The children's positions count from this CPU's origin, so the point is shifted into that
    // system before the list is searched.
    KespPoint origin = Origin();
    return mChildren->Pick(px - origin.x, py - origin.y);
}

CPU* CPU::HitTest(float px, float py) {
    if (mFeatures & kHitTestable) {
        // The point is in the parent's coordinates, like x and y. The margin widens each side: x
        // 10, w 100 and a margin of 5 take points from 5 to 115.
        KespRect hit(x - mHitMargin.x, y - mHitMargin.y, w + 2.0f * mHitMargin.x, h + 2.0f * mHitMargin.y);
        bool inside = hit.ContainsPoint(px, py);
        if (!inside && !(mFeatures & kHitsOutside)) return nullptr;
        // A child that is hit goes before this CPU. With kHitsOutside a point beyond the rectangle
        // still reaches children, but this CPU itself is not answered for it.
        if (CPU* child = HitChildren(px, py)) return child;
        return inside ? this : nullptr;
    }
    // Without kHitTestable the CPU does not answer for itself; it passes the point to its children
    // when kHitsOutside is set.
    if (mFeatures & kHitsOutside) return HitChildren(px, py);
    return nullptr;
}

CPU* CPUManager::Pick(float px, float py) {
    // Runs from the end of the list, so where CPUs overlap the later one wins. Empty slots and
    // killed CPUs are passed over.
    for (int i = mCount - 1; i >= 0; --i) {
        CPU* child = At(i);
        if (!child || child->IsKilled()) continue;
        if (CPU* hit = child->HitTest(px, py)) return hit;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Conversions

KespPoint CPU::ScreenOffset() const {
    KespPoint sum;
    // Adds up the positions from this CPU to the topmost parent: a child at (10, 5) in a parent at
    // (100, 50) gives (110, 55). Scale and rotation have no part in it.
    for (const CPU* cpu = this; cpu; cpu = cpu->mParent) {
        sum.x += cpu->x;
        sum.y += cpu->y;
    }
    return sum;
}

KespPoint CPU::ConvertScreenToLocal(KespPoint p) {
    KespPoint offset = ScreenOffset();
    return KespPoint(p.x - offset.x, p.y - offset.y);
}

KespPoint CPU::ConvertLocalToScreen(KespPoint p) {
    KespPoint offset = ScreenOffset();
    return KespPoint(p.x + offset.x, p.y + offset.y);
}

KespRect CPU::ConvertRectToScreen() {
    KespPoint offset = ScreenOffset();
    return KespRect(offset.x, offset.y, w, h);
}

KespRect CPU::ConvertRectToLocal() {
    KespPoint offset = ScreenOffset();
    return KespRect(-offset.x, -offset.y, w, h);
}

KespRect CPU::ConvertRectToLocal(KespRect r) {
    KespPoint a = ConvertScreenToLocal(KespPoint(r.x, r.y));
    KespPoint b = ConvertScreenToLocal(KespPoint(r.x + r.w, r.y + r.h));
    return KespRect(a, b);
}

// ---------------------------------------------------------------------------
// Focus requests

void CPU::FocusTouches(bool focus) {
    if (!CpuInputHasApp()) return;
    CPUAppLink& app = CPUApp();
    // Focus is given up only while this CPU holds it, so a late release can't take it from another
    // CPU. The keyboard and accelerometer requests below keep the same rule.
    if (focus) {
        app.SetTouchFocus(this);
        app.SetHoverCPU(this);
    } else if (app.GetFocusTouches(0) == this) {
        app.SetTouchFocus(nullptr);
        app.SetHoverCPU(nullptr);
    }
}

void CPU::FocusKeyboard(bool focus) {
    if (!CpuInputHasApp()) return;
    CPUAppLink& app = CPUApp();
    if (focus)
        app.FocusKeyboard(this);
    else if (app.GetKeyboardFocus() == this)
        app.FocusKeyboard(nullptr);
}

void CPU::FocusAccelerometer(bool focus) {
    if (!CpuInputHasApp()) return;
    CPUAppLink& app = CPUApp();
    if (focus)
        app.SetAccelerometerFocus(this);
    else if (app.GetAccelerometerFocus() == this)
        app.SetAccelerometerFocus(nullptr);
}

void CPU::FocusBackButton(bool focus) {
    if (!CpuInputHasApp()) return;
    CPUAppLink& app = CPUApp();
    if (focus) {
        app.BackButtonAdd(this);
        app.SetHoverCPU(this);
    } else {
        app.BackButtonRemove(this);
    }
}

void CPU::FocusSpins(bool focus) {
    if (!CpuInputHasApp()) return;
    CPUAppLink& app = CPUApp();
    // Removed before it is appended, so a CPU is not listed twice and one that asks again moves to
    // the end.
    if (app.SpinFocusContains(this)) app.SpinFocusRemove(this);
    if (focus) app.SpinFocusAppend(this);
}

bool CPU::IsFocusKeyboard(bool orChildren) {
    if (!CpuInputHasApp()) return false;
    if (CPUApp().GetKeyboardFocus() == this) return true;
    if (!orChildren || !mChildren) return false;
    // Searches the whole subtree depth first, since each child is asked with orChildren set.
    for (int i = 0; i < mChildren->mCount; ++i) {
        CPU* child = mChildren->At(i);
        if (child && child->IsFocusKeyboard(true)) return true;
    }
    return false;
}

bool CPU::IsHover() { return CpuInputHasApp() && CPUApp().GetHoverCPU() == this; }

int CPU::KidnapTouch() {
    // Takes the touch over with the focus steps of Core_TouchStart but sends no TouchStart. The
    // drag distance still counts from where the touch began.
    mDragging = 0;
    bool app = CpuInputHasApp();
    if (app && mFocusTouchID) CPUApp().FocusTouchesByID(CPUApp().TouchID(), this);
    TakeUserFocus();
    if (!app) return 0;
    CPUApp().UniquifyTouchID(this);
    return CPUApp().CountTouchIDRecords();
}

bool CPU::IsFPSCursor() { return CpuInputHasApp() && CPUApp().GetFPSCursor() != nullptr; }

// ---------------------------------------------------------------------------
// CPUPlus

void CPUPlus::Kill() { CPU::Kill(); }

void CPUPlus::Drag(int, int) {}

void CPUPlus::StartDrag(int, int) {}

void CPUPlus::Core_TouchStart(int px, int py) {
    CPU::Core_TouchStart(px, py);
    // Both flags are set after the base call, so each touch starts with its drag undecided.
    mDragPending = true;
    mDragStarted = false;
}

void CPUPlus::Core_TouchMove(int px, int py) {
    CPU::Core_TouchMove(px, py);
    if (CpuInputIsQuit()) return;
    if (mDragPending) {
        IPoint start = CPUApp().TouchStartPos();
        IPoint now = CPUApp().TouchPos();
        float dx = static_cast<float>(now.x) - static_cast<float>(start.x);
        float dy = static_cast<float>(now.y) - static_cast<float>(start.y);
        // Compares the squared distance, so no root is needed: (2, 1) gives 5 and waits, (2, 2)
        // gives 8 and starts. mDragThreshold and kDragDetection are not asked here.
        if (dx * dx + dy * dy > 5.0f) {
            mDragPending = false;
            mDragStarted = true;
            // StartDrag and Drag get px and py as they came in, without FixCPUCoordinates. The
            // move that starts the drag sends both.
            StartDrag(px, py);
        }
    }
    if (mDragStarted) Drag(px, py);
}

void CPUPlus::Core_TouchEnd(int px, int py) {
    CPU::Core_TouchEnd(px, py);
    mDragPending = false;
    mDragStarted = false;
}
