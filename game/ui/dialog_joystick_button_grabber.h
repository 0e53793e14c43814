#pragma once
// DialogJoystickButtonGrabber: the dialog row that rebinds a pad action to
// the next pad button pressed. While any such row waits for its button the
// controller-to-key hook injects nothing, so the button pressed to remap does
// not also act in the game.

class DialogJoystickButtonGrabber {
public:
    // The number of pad rows waiting for a button (raised when a grab
    // starts, lowered, never below 0, when it completes).
    static int gGrabbingCount;
};
