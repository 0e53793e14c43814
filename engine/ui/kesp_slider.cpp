/*
 * Keeps one internal value and derives from it both the number written to mValue and the place of
 * the knob, so the two agree after each store. Drags of the knob arrive through Notify and touches
 * beside it through the touch methods; both clamp the internal value, store and place, then tell
 * the listeners. The plain setters stop before that last step. Drawing reads the same state and
 * picks a callback, flat rectangles or the track sprite, in that order.
 */
#include "engine/ui/kesp_slider.h"

#include <cmath>
#include <limits>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_console.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_sprite.h"

namespace {

// NaN fails both tests and comes back unchanged.
float Clamp01(float v) {
    if (v < 0.0f) return 0.0f;
    if (v > 1.0f) return 1.0f;
    return v;
}

}  // namespace

Slider::Slider() : mStep(std::numeric_limits<float>::quiet_NaN()) {
    mID = kGroupID;
    AddCPU(&mKnob);
    mKnob.mNotifyTarget = this;
    mKnob.mNotifyOnPress = true;
    mKnob.mNotifyOnRelease = true;
    mKnob.mNotifyOnMove = true;
    mKnob.mNotifyOnDrag = false;
    mKnob.mNotifyOnDoublePress = false;
    mKnob.mReleaseAnywhere = true;
    mKnob.SetCursor(kKnobCursor);
    mFeatures &= static_cast<uint16_t>(~(kUpdated | kDrawn));
    FeaturesChanged();
    StoreAndPlace();
}

Slider::~Slider() {
    // The knob is a member: it must not stay in the children it is destroyed
    // before.
    RemoveCPU(&mKnob);
    mOnChange = nullptr;
    mOnRelease = nullptr;
    mOnDraw = nullptr;
    mOnToolTip = nullptr;
}

const char* Slider::WhoAreYou() { return "SLIDER"; }

// With mMin 0, mMax 10 and mStep 4, an internal value of 0.65 gives 6.5, then 6.5 / 4 = 1.625,
// which rounds to 2, so the result is 8. Steps are counted from zero, not from mMin.
float Slider::ValueOf(float internal) const {
    float v = mMin + internal * (mMax - mMin);
    if (!std::isnan(mStep)) {
        const float q = v / mStep;
        const float n = q > 0.0f ? std::floor(q + 0.5f) : std::ceil(q - 0.5f);
        v = mStep * n;
    }
    return v;
}

void Slider::StoreAndPlace() {
    *mValue = ValueOf(mInternalValue);
    // The border is kept free at both ends and the knob is placed by its centre: with w 220,
    // mBorder 10, a knob 20 wide and 0.5, x is 200 * 0.5 + 10 - 10 = 100, so the centre lies at
    // 110.
    mKnob.x = (w - 2.0f * mBorder) * mInternalValue + mBorder - mKnob.w / 2.0f;
}

// Callers store and place first, so a listener already reads the new value.
void Slider::Changed() {
    if (mOnChange) mOnChange(this);
    if (mNotifyTarget) mNotifyTarget->Notify(this);
}

void Slider::SetValue(float value) {
    // An empty range puts the knob at its start instead of at NaN.
    mInternalValue = mMax == mMin ? 0.0f : (value - mMin) / (mMax - mMin);
    StoreAndPlace();
}

void Slider::SetValue() { StoreAndPlace(); }

void Slider::SetInternalValue(float internal) {
    mInternalValue = internal;
    StoreAndPlace();
}

void Slider::SetBorder(float border) {
    mBorder = border;
    StoreAndPlace();
}

void Slider::ChangeValue(float delta) {
    mInternalValue = Clamp01(mInternalValue + delta);
    StoreAndPlace();
    Changed();
}

// Call SetValue() afterwards to fit the knob to the new width.
void Slider::Size(KespPoint position, float width) {
    x = position.x;
    y = position.y;
    w = width;
    if (mTrackSprite) {
        h = static_cast<float>(mTrackSprite->mHeight);
    } else {
        gConsole.Out(
            "Slider::Size(Point thePos, float theWidth) called without setting a sprite first!  Height of slider "
            "unknown!");
        h = 10.0f;
    }
}

void Slider::Copy(Slider* other) {
    if (!other || other == this) return;
    CPU::Copy(other);
    mBorder = other->mBorder;
    // The qualified call copies only the knob's CPU part; its Button settings stay as the
    // constructor made them.
    mKnob.CPU::Copy(&other->mKnob);
    mInternalValue = other->mInternalValue;
    mMin = other->mMin;
    mMax = other->mMax;
    mTrackSprite = other->mTrackSprite;
    mGrabOffset = other->mGrabOffset;
    mTelescoped = other->mTelescoped;
    mDrawRects = other->mDrawRects;
    mTrackColor = other->mTrackColor;
    mKnobColors[0] = other->mKnobColors[0];
    mKnobColors[1] = other->mKnobColors[1];
    mOnChange = other->mOnChange;
    mOnDraw = other->mOnDraw;
    mKnob.mNotifyTarget = this;
}

void Slider::Notify(void* sender) {
    if (sender != &mKnob) return;
    switch (mKnob.mNotifyCode) {
        case Button::kNotifyPress: {
            const IPoint touch = CPUApp().TouchPos();
            // Keeps where the knob was gripped, so it does not jump to the touch: with x 100, a
            // knob at 50 and 20 wide, a touch at 165 is 5 right of the centre.
            mGrabOffset = KespPoint(static_cast<float>(touch.x) - x - (mKnob.x + mKnob.w / 2.0f),
                                    static_cast<float>(touch.y) - y - (mKnob.y + mKnob.h / 2.0f));
            break;
        }
        case Button::kNotifyMove: {
            const IPoint touch = CPUApp().TouchPos();
            // Following that grip with w 220 and mBorder 10, a touch at 185 gives (185 - 5 - 100 -
            // 10) / 200 = 0.35.
            mInternalValue =
                Clamp01((static_cast<float>(touch.x) - mGrabOffset.x - x - mBorder) / (w - 2.0f * mBorder));
            StoreAndPlace();
            Changed();
            break;
        }
        case Button::kNotifyRelease:
            if (mOnRelease) mOnRelease(this);
            break;
        default:
            break;
    }
}

void Slider::TouchStart(int x, int y) {
    mTrackHeld = true;
    TrackTo(static_cast<float>(x));
}

void Slider::TouchMove(int x, int y) {
    if (mTrackHeld) TrackTo(static_cast<float>(x));
}

void Slider::TouchEnd(int x, int y) {
    // Without a held track there is no release to report.
    if (!mTrackHeld) return;
    mTrackHeld = false;
    if (mOnRelease) mOnRelease(this);
}

void Slider::TrackTo(float localX) {
    const float travel = w - 2.0f * mBorder;
    // With no room to travel the value stays and nobody is notified; this also keeps the division
    // below from a zero divisor.
    if (travel <= 0.0f) return;
    mInternalValue = Clamp01((localX - mBorder) / travel);
    StoreAndPlace();
    Changed();
}

void Slider::Draw() {
    if (mOnDraw) {
        mOnDraw(this);
        return;
    }
    if (mDrawRects) {
        Graphics* g = G();
        if (!g) return;
        g->SetColor(mTrackColor);
        g->FillRect(0.0f, 0.0f, w, h);
        g->SetColor(mKnobColors[*mKnob.mDown ? 1 : 0]);
        g->FillRect(mKnob.x + 3.0f, mKnob.y + 3.0f, mKnob.w - 6.0f, mKnob.h - 6.0f);
        // Leaves white behind, so the knob's colour does not tint what is drawn next.
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        return;
    }
    if (!mTrackSprite) return;
    if (mTelescoped)
        mTrackSprite->DrawTelescopedH(0.0f, 0.0f, w);
    else
        mTrackSprite->Center(w / 2.0f, h / 2.0f);
}

void Slider::DrawOverlay() {
    if (mOnToolTip && *mKnob.mDown && gAppPtr) gAppPtr->ToolTip(this);
}

void Slider::DrawToolTip() {
    if (!mOnToolTip) return;
    Graphics* g = G();
    if (g) {
        g->PushTranslate();
        // The callback draws around the knob's centre. Without graphics it still runs, only
        // untranslated.
        g->Translate(mKnob.x + mKnob.w / 2.0f, mKnob.y + mKnob.h / 2.0f);
    }
    mOnToolTip(this);
    if (g) g->PopTranslate();
}
