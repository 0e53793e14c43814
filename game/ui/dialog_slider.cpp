/*
 * Lays out a label and a slider side by side and carries each reported knob move to the bound
 * float. Initialize measures the label first, since the slider gets the width left over, and sets
 * the knob from the bound value before the slider joins the child list. The slider reports back to
 * the row through Notify, which turns the knob's position into a value, stores it and then tells
 * the current dialog.
 */
#include "game/ui/dialog_slider.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/dialog_widget_bundle.h"
#include "game/ui/dialog.h"
#include "game/ui/dialog_panel.h"

DialogSlider::DialogSlider(const String& label, float* value) : DialogWidget(label), mBoundValue(value) {
    mID = kGroupDialogSlider;
}

DialogSlider::~DialogSlider() {
    // The member slider must not stay in the child list past this object.
    RemoveCPU(&mSlider);
}

void DialogSlider::Initialize() {
    Font* font = CurrentDialogFont();
    const KespRect r = font ? font->GetBoundingRect(StringUTF8(mLabel), 0.0f, 0.0f, 1) : KespRect();
    h = r.h;
    DialogWidgetBundle* look = CurrentBundle();
    if (look) {
        mSlider.mKnob.SetSprites(look->mSliderKnobSprites);
        mSlider.mTrackSprite = &look->mSliderTrack;
    }
    mSlider.mTelescoped = true;
    mSlider.mFeatures |= kDrawn;
    mSlider.FeaturesChanged();
    const float left = r.w + CurrentWidgetBorder().x;
    mSlider.Size(KespPoint(left, 0.0f), w - left);
    mSlider.y = r.h / 2.0f - mSlider.h / 2.0f;
    // The knob sits centred on the track, and the track takes touches over the
    // knob's whole height, so the knob is grabbed where it is drawn.
    mSlider.mKnob.y = mSlider.h / 2.0f - mSlider.mKnob.h / 2.0f;
    mSlider.mHitMargin.y = std::max(0.0f, (mSlider.mKnob.h - mSlider.h) / 2.0f);
    mSlider.mNotifyTarget = this;
    if (mBoundValue) mSlider.SetValue(*mBoundValue);
    int knobWidth = 0;
    if (look && look->mSliderKnobSprites.mSize > 0) knobWidth = static_cast<int>(look->mSliderKnobSprites[0].mWidth);
    // Half the first knob frame plus 3 units: a knob 20 wide gives 13, and a missing look gives 3.
    mSlider.SetBorder(static_cast<float>(knobWidth) / 2.0f + 3.0f);
    AddCPU(&mSlider);
}

void DialogSlider::Draw() {
    Graphics* g = G();
    if (g) g->SetColor(CurrentDialogFontColor());
    if (gCurrentDialog && CurrentDialogFont()) gCurrentDialog->DrawText(CurrentDialogFont(), mLabel, KespPoint());
    if (g) g->SetColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
}

bool DialogSlider::Step(int direction) {
    if (direction == 0) return false;
    // Only the sign of direction counts, so -3 moves as far as -1.
    mSlider.ChangeValue(direction < 0 ? -kKeyStep : kKeyStep);
    return true;
}

void DialogSlider::Notify(void* sender) {
    if (sender != &mSlider) return;
    MakePanelDialogCurrent();
    // A dragged slider takes the keys' focus.
    if (mPanel) mPanel->FocusRow(this);
    // The internal value is a share of the range: with 2 to 10, a share of 0.25 gives 4.
    float v = mSlider.mMin + (mSlider.mMax - mSlider.mMin) * mSlider.mInternalValue;
    if (!std::isnan(mSlider.mStep)) {
        const float q = v / mSlider.mStep;
        // Rounds to the nearest multiple of the step, halves away from zero: 1.3 with a step of
        // 0.5 is 2.6 steps, so 3, and becomes 1.5. A NaN step skips the snapping.
        const float n = q > 0.0f ? std::floor(q + 0.5f) : std::ceil(q - 0.5f);
        v = mSlider.mStep * n;
    }
    if (mBoundValue) *mBoundValue = v;
    if (gCurrentDialog) gCurrentDialog->ChangedControl(this);
}
