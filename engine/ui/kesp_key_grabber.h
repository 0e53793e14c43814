#pragma once
// KeyGrabber and JoyButtonGrabber: invisible CPUs over the whole page that
// wait for the next key press, or the next pad button press, and hand the
// code to a completion function through the CPU throttle result. Any touch
// on the page ends the grab: the right mouse button gives 513, the middle
// one 514, anything else -1 (a cancel).
//
// Made on the heap and started with Go, a grabber kills itself when the grab
// ends. A grabber destroyed before its grab ended never calls back.

#include "engine/app/kesp_cpu.h"

class KeyGrabber : public CPU {
public:
    KeyGrabber();
    ~KeyGrabber() override;

    void Update() override;
    void TouchStart(int x, int y) override;

    // Adds the grabber on top of the application's children and arms the
    // completion; returns at once. A result of 0 does not call back.
    void Go(Callback onDone);

    bool mWaitRelease = true;
};

class JoyButtonGrabber : public CPU {
public:
    JoyButtonGrabber();
    ~JoyButtonGrabber() override;

    void Update() override;
    void TouchStart(int x, int y) override;

    // As KeyGrabber::Go, but every result calls back (pad button 0 is a
    // button like any other). On a touch device the grab ends at once with
    // -1.
    void Go(Callback onDone);

    bool mWaitRelease = true;
    // The button seen, -1 for none yet.
    int mButton = -1;
};

// The result of a touch on a grabber for the application's current touch id.
int GrabberTouchResult();

// Starts a grabber for its owner: slot 0 of the grabber's user data names the
// owner and the grabber is hooked to the owner's grabber pointer.
void AttachGrabber(CPU* grabber, CPU** slot, void* owner);
// Detaches a running grabber from its owner: no call back, killed. Nothing
// for null.
void DetachGrabber(CPU*& grabber);
