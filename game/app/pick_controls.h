#pragma once
// The controls chooser: the first screen of a fresh installation, a choice
// between the arrow keys (left half) and W, A, S, D (right half). One touch
// picks, stores the key bindings, turns "Controls.Pick" off, saves the
// settings and ends the modal wait it was shown with. A key picks too: an
// arrow key, Enter, Space or Escape the arrow keys, W, A, S or D the
// letters, and so do the pad's confirm and back buttons (the arrow keys).
//
// Before the menus, which take seconds to start on a slow machine, the pick
// shows: the chosen side framed and "starting" under the heading, drawn one
// frame before the wait ends, and kept until the menus' first screen
// covers it (or a level starts under them).

#include "engine/app/kesp_cpu.h"
#include "game/bundles/bundle_sheets.h"

// The layouts the chooser offers.
enum PickLayout : int { kPickNone = -1, kPickArrows = 0, kPickLetters = 1 };

class PickControls : public CPU {
public:
    PickControls();
    ~PickControls() override;
    PickControls(const PickControls&) = delete;
    PickControls& operator=(const PickControls&) = delete;

    // Picks on a key of a layout or the pad's confirm button.
    void Update() override;
    void Draw() override;
    void TouchStart(int x, int y) override;
    // Notes where the pointer is, for the highlight.
    void TouchMove(int x, int y) override;

    // Stores the layout's bindings and ends the chooser: the letters (W, A,
    // S, D) or the arrow keys.
    void Pick(bool letters);
    // The pick shown, the wait's end and the chooser's: see above.
    void AfterPick();

    // Adds a chooser to the application and waits for it modally; the
    // completion runs when it is released or destroyed.
    static void Go(CPU::Callback completion);

    Bundle_Controls mSheet;
    // The pointer's x on the chooser; -1 until it moved over it.
    int mPointerX = -1;
    // The layout picked, while the chooser shows it; the update it was
    // picked in; whether a frame showed it; whether the wait has ended.
    PickLayout mPicked = kPickNone;
    int32_t mPickedAt = 0;
    bool mShownPicked = false;
    bool mReleased = false;
};

// What a key (an SDL scancode) picks at the chooser.
PickLayout PickLayoutOfKey(int scancode);

// Picks the arrow keys on every live chooser of the application, as a touch
// at (0, 0) would; nothing without one.
void PickArrowKeys();
