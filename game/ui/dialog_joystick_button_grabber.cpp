/*
 * Runs a dialog row that waits for one pad button and writes its number through the bound pointer.
 * A click or Activate leads to Grab, which marks the row as waiting, raises the shared count and
 * ties a new grabber to the row. When the grabber finishes, its callback cuts that tie, stores a
 * usable result and lowers the count. If the row is destroyed first, its destructor does the
 * detaching and lowering instead.
 */
#include "game/ui/dialog_joystick_button_grabber.h"

#include "engine/audio/kesp_sound.h"
#include "engine/ui/kesp_input.h"
#include "engine/ui/kesp_key_grabber.h"
#include "game/bundles/dialog_widget_bundle.h"
#include "game/ui/dialog.h"
#include "game/ui/dialog_key_grabber.h"
#include "game/world/world.h"

int DialogJoystickButtonGrabber::gGrabbingCount = 0;

namespace {

constexpr int kDialogJoystickButtonGrabberClickableCursor = 2;

void DialogJoystickButtonGrabberPlayLookClick() {
    DialogWidgetBundle* look = CurrentBundle();
    if (look && look->mClickSound) look->mClickSound->Play(1.0f);
}

void LowerGrabbingCount() {
    if (DialogJoystickButtonGrabber::gGrabbingCount > 0) --DialogJoystickButtonGrabber::gGrabbingCount;
}

// The row pointer travels in the grabber's first user data slot. Null means that the slot was
// never filled or has been cleared.
DialogJoystickButtonGrabber* PadRowOf(CPU* grabber) {
    if (grabber->mUserData.mSize == 0) return nullptr;
    return static_cast<DialogJoystickButtonGrabber*>(grabber->mUserData.mData[0]);
}

}  // namespace

DialogJoystickButtonGrabber::DialogJoystickButtonGrabber(const String& label, int* value)
    : DialogWidget(label), mBoundValue(value) {
    mID = kGroupDialogJoystickButtonGrabber;
}

DialogJoystickButtonGrabber::~DialogJoystickButtonGrabber() {
    // The callback writes through the row pointer, so the grabber must be detached before the
    // row's memory goes.
    DetachGrabber(mGrabber);
    if (mGrabbing) LowerGrabbingCount();
    mGrabbing = false;
}

void DialogJoystickButtonGrabber::Initialize() {
    WrapAndMeasure(w);
    SetCursor(kDialogJoystickButtonGrabberClickableCursor);
}

void DialogJoystickButtonGrabber::Draw() {
    DrawGrabberRow(*this, mGrabbing, "PRESS BUTTON", PadButtonName(mBoundValue ? *mBoundValue : -1));
}

void DialogJoystickButtonGrabber::TouchStart(int px, int py) {
    DialogWidget::TouchStart(px, py);
    MakePanelDialogCurrent();
    DialogJoystickButtonGrabberPlayLookClick();
}

void DialogJoystickButtonGrabber::TouchEnd(int px, int py) {
    DialogWidget::TouchEnd(px, py);
    if (IsClick(px, py)) Grab();
}

void DialogJoystickButtonGrabber::Activate() {
    // Tested before the sound, so activating a waiting row stays silent; the test in Grab would
    // come too late for that.
    if (mGrabbing) return;
    MakePanelDialogCurrent();
    DialogJoystickButtonGrabberPlayLookClick();
    Grab();
}

void DialogJoystickButtonGrabber::Grab() {
    // A second grab of the same row would leave the first one dangling.
    if (mGrabbing) return;
    if (gCurrentDialog) gCurrentDialog->ClickControl(this);
    // Flag and count are set before Go, because the callback undoes both.
    mGrabbing = true;
    ++gGrabbingCount;
    JoyButtonGrabber* grabber = new JoyButtonGrabber;
    AttachGrabber(grabber, &mGrabber, this);
    // Every result calls back, 0 included: pad button 0 binds, and the count
    // falls whenever the grab ends.
    grabber->Go([](CPU* from) {
        DialogJoystickButtonGrabber* row = PadRowOf(from);
        if (!row) return;
        from->mUserData.mData[0] = nullptr;
        from->mHook = nullptr;
        row->mGrabber = nullptr;
        const int result = from->mThrottleResult;
        // A result outside 0 to kPadButtonCount - 1 keeps the old binding, yet the grab still ends
        // and the dialog is still told.
        if (result >= 0 && result < Input::kPadButtonCount && row->mBoundValue) *row->mBoundValue = result;
        if (row->mGrabbing) LowerGrabbingCount();
        row->mGrabbing = false;
        DialogJoystickButtonGrabberPlayLookClick();
        if (gCurrentDialog) gCurrentDialog->ChangedControl(row);
    });
}
