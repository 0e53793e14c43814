#pragma once
// ControlGadget: the full-page editor in which the player drags the five
// on-screen touch controls (0 joypad, 1 jump, 2 shoot, 3 rocket, 4 rocket up)
// to new places. It edits the application's mControlPositions in place; a
// touch that grabbed nothing and ends in the middle of the page saves the
// game data and closes the editor. The joypad is shown and grabbable only
// while the "Usejoypad" option is on.
//
// Made with new; the caller adds it to the application (gControlGadget names
// it while it lives). Main thread only.

#include "engine/app/kesp_cpu.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class Sprite;

class ControlGadget : public CPUPlus {
public:
    static constexpr int kControlCount = 5;

    ControlGadget();
    ~ControlGadget() override;
    // A new editor added to the application (the settings dialog's and the
    // setup panel's way in).
    static ControlGadget* Open();

    void Initialize() override;
    void Update() override;
    void Draw() override;
    void TouchStart(int x, int y) override;
    void TouchMove(int x, int y) override;
    void TouchEnd(int x, int y) override;

    // The play sheet's picture of the control.
    static Sprite& SpriteOf(int control);
    // The middle of the page where a grab-free touch ends the editing.
    KespRect FinishArea() const;

    int mGrabbed = -1;
    KespPoint mHalfSizes[kControlCount];
    KespPoint mGrabOffset;
};
