#pragma once
// Three buttons that give a press another meaning:
// - CheckBox toggles its pressed (ticked) state on every touch and keeps it;
// - Cycler steps through its up, down and hover sprites on every touch;
// - RepeatingButton sends code 7 at an accelerating rate while held.
// Each sends code 1 for its press; the check box and the cycler only when a
// notify target exists, and never code 2.
//
// Main thread only.

#include <cstdint>

#include "engine/ui/kesp_button.h"

class CheckBox : public Button {
public:
    CheckBox() = default;
    ~CheckBox() override;

    void Update() override;
    void TouchStart(int x, int y) override;
    void TouchMove(int x, int y) override;
    void TouchEnd(int x, int y) override;
    void Leave() override;
};

class Cycler : public Button {
public:
    Cycler() = default;
    ~Cycler() override;

    void Update() override;
    void Draw() override;
    void TouchStart(int x, int y) override;
    void TouchMove(int x, int y) override;
    void TouchEnd(int x, int y) override;
    void Leave() override;

    // The sprite shown now: 0 up, 1 down, 2 hover.
    int32_t mIndex = 0;
};

class RepeatingButton : public Button {
public:
    RepeatingButton() = default;
    ~RepeatingButton() override;

    void Update() override;
    void TouchStart(int x, int y) override;
    void TouchEnd(int x, int y) override;

    // Updates left until the next repeat, and repeats sent in this hold.
    int32_t mRepeatCountdown = 0;
    int32_t mRepeatCount = 0;

    // Updates from the press to the first repeat.
    static constexpr int kFirstRepeat = 70;
};
