#pragma once
// DialogKeyGrabber: the dialog row that rebinds an action to the next key
// pressed. The row shows its label and, in a box over its right third, the
// bound key's name; a click starts a KeyGrabber and the box blinks "PRESS KEY"
// until a key or a click ends the grab.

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

// The prompt shows while (update count / 20) is odd: it blinks every 40
// updates.
bool GrabberPromptVisible(int updateCount);
// Draws a key or pad row: the label, the key box over the right third and
// the value text (the prompt while grabbing, when visible) centred in it.
void DrawGrabberRow(DialogWidget& row, bool grabbing, const char* prompt, const String& value);
// AttachGrabber and DetachGrabber (engine/ui/kesp_key_grabber.h) tie a
// grabber to its row.
