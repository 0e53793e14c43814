#include "engine/ui/kesp_key_grabber.h"

#include <utility>

#include "engine/app/kesp_app.h"
#include "engine/ui/kesp_input.h"

namespace {

// Touch ids of the mouse buttons.
constexpr int kRightButtonTouch = 1;
constexpr int kMiddleButtonTouch = 0;

bool AnyKeyPressed() {
    if (!gInputPtr) return false;
    for (int key = 0; key < Input::kReadableKeys; ++key)
        if (gInputPtr->KeyPressed(key)) return true;
    return false;
}

// The first newly pressed button of the pad, -1 for none. The pad is polled
// first: while a pad row waits nothing else may poll the pads, and a pad never
// polled answers no press.
int FirstPressedButton(int pad) {
    gInputPtr->PollJoystick(pad);
    const int buttons = gInputPtr->GetJoystickButtonCount(pad);
    for (int button = 0; button < buttons; ++button)
        if (IsJoystickButtonPressed(pad, button)) return button;
    return -1;
}

int PadCount() { return gInputPtr ? gInputPtr->GetJoystickCount() : 0; }

// Adds the grabber as the application's newest child (hit-tested first).
void AddOnTop(CPU* grabber) {
    if (gAppPtr) gAppPtr->AddCPU(grabber);
}

// A grabber that goes before its grab ended never calls back; whoever it is
// hooked to forgets it even while no application runs.
void Forget(CPU* grabber) {
    grabber->mOnThrottleDone = nullptr;
    if (grabber->mHook && *grabber->mHook == grabber) *grabber->mHook = nullptr;
    grabber->mHook = nullptr;
}

}  // namespace

int GrabberTouchResult() {
    const int id = gAppPtr ? gAppPtr->mTouchID : -1;
    if (id == kRightButtonTouch) return Input::kMouseRight;
    if (id == kMiddleButtonTouch) return Input::kMouseMiddle;
    return -1;
}

void AttachGrabber(CPU* grabber, CPU** slot, void* owner) {
    grabber->mUserData[0] = owner;
    grabber->HookTo(slot);
}

void DetachGrabber(CPU*& grabber) {
    if (!grabber) return;
    CPU* gone = grabber;
    grabber = nullptr;
    if (gone->mUserData.mSize > 0) gone->mUserData.mData[0] = nullptr;
    gone->mOnThrottleDone = nullptr;
    gone->mHook = nullptr;
    gone->Kill();
}

// ---- KeyGrabber ----

KeyGrabber::KeyGrabber() = default;

KeyGrabber::~KeyGrabber() { Forget(this); }

void KeyGrabber::Go(Callback onDone) {
    AddOnTop(this);
    Throttle(std::move(onDone), IsOnHeap(), true);
}

void KeyGrabber::Update() {
    if (mWaitRelease) {
        // The press that opened the grabber is never the answer.
        if (!AnyKeyPressed()) mWaitRelease = false;
        return;
    }
    if (!gInputPtr) return;
    for (int key = 0; key < Input::kReadableKeys; ++key) {
        if (gInputPtr->KeyPressed(key)) {
            ThrottleRelease(key);
            return;
        }
    }
}

void KeyGrabber::TouchStart(int, int) { ThrottleRelease(GrabberTouchResult()); }

// ---- JoyButtonGrabber ----

JoyButtonGrabber::JoyButtonGrabber() = default;

JoyButtonGrabber::~JoyButtonGrabber() { Forget(this); }

void JoyButtonGrabber::Go(Callback onDone) {
    AddOnTop(this);
    Throttle(std::move(onDone), IsOnHeap(), false);
    if (gAppPtr && gAppPtr->IsTouchDevice()) ThrottleRelease(-1);
}

void JoyButtonGrabber::Update() {
    const int pads = PadCount();
    if (mWaitRelease) {
        bool pressed = false;
        for (int pad = 0; pad < pads && !pressed; ++pad) pressed = FirstPressedButton(pad) >= 0;
        if (pressed) return;
        mWaitRelease = false;
        if (mButton != -1) ThrottleRelease(mButton);
        return;
    }
    // A later pad's button replaces an earlier one's.
    for (int pad = 0; pad < pads; ++pad) {
        const int button = FirstPressedButton(pad);
        if (button < 0) continue;
        mButton = button;
        mWaitRelease = true;
    }
}

void JoyButtonGrabber::TouchStart(int, int) { ThrottleRelease(GrabberTouchResult()); }
