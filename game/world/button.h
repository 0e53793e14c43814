#pragma once
// Button: the smallest form of the engine's push button. A touch that starts
// and ends on it presses it: the press sound plays and the notify target gets
// Notify(button). While held, the pressed-state holder reads true.

#include "engine/app/kesp_cpu.h"

class Button : public CPU {
public:
    Button();
    ~Button() override;

    void TouchStart(int x, int y) override;
    void TouchEnd(int x, int y) override;
    // Plays the press sound and notifies the target.
    void Press();

    // Sound bundle names; null for none.
    const char* mHoverSound = nullptr;
    const char* mPressSound = nullptr;
    const char* mReleaseSound = nullptr;
    bool mDown = false;
    // Points at the down flag: true while held.
    bool* mPressedState = &mDown;
};
