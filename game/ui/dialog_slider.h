#pragma once
// DialogSlider: a row with its label on the left and a slider over the rest
// of the row, bound to a float. Every move of the knob writes the value
// (snapped to the slider's step when it has one) and reports a change.

#include "engine/ui/kesp_slider.h"
#include "game/ui/dialog_widget.h"

class DialogSlider : public DialogWidget {
public:
    DialogSlider(const String& label, float* value);
    ~DialogSlider() override;

    void Initialize() override;
    void Draw() override;
    void Notify(void* sender) override;
    bool TakesFocus() override { return true; }
    // Left or right moves the knob a tenth of its travel.
    bool Step(int direction) override;

    // The share of the travel one step moves.
    static constexpr float kKeyStep = 0.1f;

    // The bound value; not owned.
    float* mBoundValue;
    Slider mSlider;
};
