#pragma once
// DialogJoystickButtonGrabber: the dialog row that rebinds a pad action to
// the next pad button pressed. The row shows its label and, in a box over its
// right third, the bound button's name; a click starts a JoyButtonGrabber and
// the box says "PRESS BUTTON", with "CLICK TO CANCEL" before it, until a
// button or a click ends the grab.
// While any such row waits for its button the controller-to-key hook injects
// nothing, so the button pressed to remap does not also act in the game.

#include "game/ui/dialog_widget.h"

class CPU;

class DialogJoystickButtonGrabber : public DialogWidget {
public:
    DialogJoystickButtonGrabber(const String& label, int* value);
    // While grabbing: detaches the grabber (it is killed and never calls
    // back) and lowers the count.
    ~DialogJoystickButtonGrabber() override;

    void Initialize() override;
    void Draw() override;
    void TouchStart(int x, int y) override;
    void TouchEnd(int x, int y) override;
    bool TakesFocus() override { return true; }
    // The click sound, then the grab.
    void Activate() override;
    bool IsBusy() override { return mGrabbing; }

    // The number of pad rows waiting for a button (raised when a grab
    // starts, lowered, never below 0, when it ends).
    static int gGrabbingCount;

    // The bound pad button number; not owned.
    int* mBoundValue;
    bool mGrabbing = false;
    // The grabber while the grab runs; cleared when it is destroyed.
    CPU* mGrabber = nullptr;

private:
    // Starts a grab unless one runs.
    void Grab();
};
