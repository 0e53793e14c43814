#pragma once
// The controls chooser: the first screen of a fresh installation, a choice
// between the arrow keys (left half) and W, A, S, D (right half). One touch
// picks, stores the key bindings, turns "Controls.Pick" off, saves the
// settings and ends the modal wait it was shown with.

#include "engine/app/kesp_cpu.h"
#include "game/bundles/bundle_sheets.h"

class PickControls : public CPU {
public:
    PickControls();
    ~PickControls() override;
    PickControls(const PickControls&) = delete;
    PickControls& operator=(const PickControls&) = delete;

    void Draw() override;
    void TouchStart(int x, int y) override;

    // Adds a chooser to the application and waits for it modally; the
    // completion runs when it is released or destroyed.
    static void Go(CPU::Callback completion);

    Bundle_Controls mSheet;
};

// Picks the arrow keys on every live chooser of the application, as a touch
// at (0, 0) would; nothing without one.
void PickArrowKeys();
