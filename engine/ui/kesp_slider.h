#pragma once
// Slider: the engine's horizontal slider. A CPU with a track and a draggable
// knob (a member Button added as its child). Dragging the knob moves an
// internal value between 0 (left end of the knob's travel) and 1 (right end);
// the value in the range mMin..mMax, snapped to mStep when that is a number,
// is written to the value holder on every change. The slider notifies its
// target on every change without storing a code of its own.
//
// Main thread only.

#include <functional>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_xpointer.h"
#include "engine/graphics/kesp_color.h"
#include "engine/math/kesp_point.h"
#include "engine/ui/kesp_button.h"

class Sprite;

class Slider : public CPU {
public:
    // The Object group id of every slider.
    static constexpr int kGroupID = 4;
    // The knob's cursor kind.
    static constexpr int kKnobCursor = 4;

    // Update and draw off (the owner switches drawing on after giving it a
    // track sprite); the value starts at mMin and the knob is placed.
    Slider();
    ~Slider() override;

    void Draw() override;
    void Notify(void* sender) override;
    const char* WhoAreYou() override;
    void DrawOverlay() override;
    void DrawToolTip() override;
    // A touch on the track beside the knob: the knob's centre jumps to the
    // touch and follows it until the release, as a drag of the knob does.
    void TouchStart(int x, int y) override;
    void TouchMove(int x, int y) override;
    void TouchEnd(int x, int y) override;

    // Internal value from the value, not clamped (0 for an empty range);
    // stored and placed. Nothing is notified.
    void SetValue(float value);
    // Stores and places from the current internal value.
    void SetValue();
    void SetInternalValue(float internal);
    void SetBorder(float border);
    // Moves the internal value by delta (clamped to 0..1), stores and places,
    // then tells mOnChange and the notify target.
    void ChangeValue(float delta);
    // Position and width; the height is the track sprite's (10 without one).
    // The knob is not moved.
    void Size(KespPoint position, float width);
    // Copies everything but the step, the value holder, mOnRelease and
    // mOnToolTip; the knob then notifies this slider.
    void Copy(Slider* other);

    // The value for an internal value: the range, then the step (halves away
    // from zero).
    float ValueOf(float internal) const;

    float mBorder = 0.0f;
    // The track (not the knob) holds the touch.
    bool mTrackHeld = false;
    Button mKnob;
    float mInternalValue = 0.0f;
    XPointer<float> mValue;
    float mMin = 0.0f;
    float mMax = 1.0f;
    // NaN: no snapping.
    float mStep;
    // Not owned.
    Sprite* mTrackSprite = nullptr;
    KespPoint mGrabOffset;
    bool mTelescoped = false;
    bool mDrawRects = false;
    Color mTrackColor;
    // 0 up, 1 while pressed.
    Color mKnobColors[2];
    std::function<void(void*)> mOnChange;
    std::function<void(Slider*)> mOnRelease;
    std::function<void(Slider*)> mOnDraw;
    std::function<void(Slider*)> mOnToolTip;

private:
    // Writes the value into mValue and moves the knob to the internal value.
    void StoreAndPlace();
    // mOnChange, then the notify target.
    void Changed();
    // The knob's centre to a point of the track (slider-local x).
    void TrackTo(float localX);
};
