#pragma once
// DialogKeyGrabber: the dialog row that rebinds an action to the next key
// pressed. The row shows its label and, in a box over its right third, the
// bound key's name; a click starts a KeyGrabber and the box says "PRESS A
// KEY", with "CLICK TO CANCEL" before it, until a key or a click ends the
// grab.

#include "engine/ui/kesp_key_grabber.h"
#include "game/ui/dialog_widget.h"

class CPU;
class Font;

class DialogKeyGrabber : public DialogWidget {
public:
    DialogKeyGrabber(const String& label, int* value);
    // While grabbing: detaches the grabber (it is killed and never calls
    // back).
    ~DialogKeyGrabber() override;

    void Initialize() override;
    void Draw() override;
    void TouchStart(int x, int y) override;
    void TouchEnd(int x, int y) override;
    bool TakesFocus() override { return true; }
    // The click sound, then the grab.
    void Activate() override;
    bool IsBusy() override { return mGrabbing; }

    // The bound key (an SDL3 scancode); not owned.
    int* mBoundValue;
    bool mGrabbing = false;
    // The grabber while the grab runs; cleared when it is destroyed.
    CPU* mGrabber = nullptr;

private:
    // Starts a grab unless one runs.
    void Grab();
};

// ---- shared by the key and pad rows ----

// What a waiting key or pad row says besides its prompt: a click anywhere
// ends the wait and keeps the binding (every key binds, Escape too).
constexpr const char* kGrabberCancelHint = "CLICK TO CANCEL";
// Draws a key or pad row: the label, the key box over the right third and
// the value text centred in it; while grabbing, the prompt in the box and
// the cancel hint before it.
void DrawGrabberRow(DialogWidget& row, bool grabbing, const char* prompt, const String& value);
// AttachGrabber and DetachGrabber (engine/ui/kesp_key_grabber.h) tie a
// grabber to its row.
