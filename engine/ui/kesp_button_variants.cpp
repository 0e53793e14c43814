/*
 * Reuses the base button's press for a toggle, a sprite cycle and an auto-repeat. The check box
 * and the cycler run the base press with notifications muted, set their own state, and only then
 * notify, so that listeners see the new state. The repeating button keeps the base behaviour and
 * counts updates while the touch lasts.
 */
#include "engine/ui/kesp_button_variants.h"

#include "engine/app/kesp_app.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/ui/kesp_input.h"

namespace {

bool ButtonVariantsKeyHeld(int key) { return gInputPtr && gInputPtr->KeyState(key); }
bool ButtonVariantsKeyNew(int key) { return gInputPtr && gInputPtr->KeyPressed(key); }
// Testing for -1 first keeps it away from KeyState, which would log it as out of range.
bool ButtonVariantsModifierHeld(int key) { return key == -1 || ButtonVariantsKeyHeld(key); }

// The key rule of the check box and the cycler: key mode 1 only, not while
// touching, not while another CPU holds the keyboard focus. A new press of
// the key clicks the button and leaves the pressed state inverted.
void ToggleByKey(Button& b) {
    if (!(b.mKeyMode & Button::kKeySingle) || b.mTouching) return;
    CPU* focus = CPUApp().GetKeyboardFocus();
    if (focus != nullptr && focus != &b) return;
    if (!ButtonVariantsKeyNew(b.mKeys[0]) || !ButtonVariantsModifierHeld(b.mKeys[1]) ||
        !ButtonVariantsModifierHeld(b.mKeys[2]))
        return;
    // Read before the click, because TouchStart rewrites mDown. The check box has already flipped
    // it by the end of the click, but the cycler always leaves it false, so the last line does the
    // flip there.
    const bool was = *b.mDown;
    b.TouchStart(0, 0);
    b.TouchEnd(0, 0);
    b.mDown = !was;
}

// The base press without its notification.
void SilentPress(Button& b) {
    // Button::TouchStart ignores a button that is already down, so a ticked box would otherwise
    // get no press sound.
    b.mDown = false;
    Button::mSkipNotify = true;
    b.Button::TouchStart(0, 0);
    Button::mSkipNotify = false;
}

void NotifyPress(Button& b) {
    if (!b.mNotifyTarget) return;
    b.mNotifyCode = Button::kNotifyPress;
    if (Button::mSkipNotify) return;
    if (b.mOnNotify) b.mOnNotify(&b);
    b.mNotifyTarget->Notify(&b);
}

}  // namespace

// ---- CheckBox ----

CheckBox::~CheckBox() = default;

void CheckBox::Update() { ToggleByKey(*this); }

void CheckBox::TouchStart(int, int) {
    const bool ticked = !*mDown;
    SilentPress(*this);
    mDown = ticked;
    // TouchEnd is empty here, so the flag is cleared at once; left set, it would make ToggleByKey
    // ignore the key.
    mTouching = false;
    NotifyPress(*this);
}

void CheckBox::TouchMove(int, int) {}
void CheckBox::TouchEnd(int, int) {}
// Unlike Button::Leave this keeps mDown, which holds the tick.
void CheckBox::Leave() { mHover = false; }

// ---- Cycler ----

Cycler::~Cycler() = default;

void Cycler::Update() { ToggleByKey(*this); }

void Cycler::TouchStart(int, int) {
    SilentPress(*this);
    Sprite* slots[3] = {mUpSprite, mDownSprite, mHoverSprite};
    ++mIndex;
    // An empty slot ends the cycle early: with only up and down sprites the index runs 0, 1, 0.
    if (mIndex > 2 || mIndex < 0 || slots[mIndex] == nullptr) mIndex = 0;
    mDown = false;
    mTouching = false;
    NotifyPress(*this);
}

void Cycler::Draw() {
    Sprite* slots[3] = {mUpSprite, mDownSprite, mHoverSprite};
    if (mIndex < 0 || mIndex > 2 || !slots[mIndex]) return;
    slots[mIndex]->DrawScaled(w / 2.0f, h / 2.0f, mScale);
}

void Cycler::TouchMove(int, int) {}
void Cycler::TouchEnd(int, int) {}
void Cycler::Leave() { mHover = false; }

// ---- RepeatingButton ----

RepeatingButton::~RepeatingButton() = default;

void RepeatingButton::TouchStart(int px, int py) {
    mNotifyOnPress = true;
    mFeatures |= kUpdated;
    FeaturesChanged();
    Button::TouchStart(px, py);
    mRepeatCountdown = kFirstRepeat;
    mRepeatCount = 0;
}

void RepeatingButton::Update() {
    Button::Update();
    if (!mTouching) return;
    if (--mRepeatCountdown > 0) return;
    mNotifyCode = kNotifyRepeat;
    if (!mSkipNotify) {
        if (mOnNotify) mOnNotify(this);
        if (mNotifyTarget) mNotifyTarget->Notify(this);
    }
    mRepeatCountdown = 10;
    const int old = mRepeatCount++;
    // The wait is 10 updates after each of the first 20 repeats, 5 after the next 30, and 2 from
    // then on.
    if (old >= 20) mRepeatCountdown = old < 50 ? 5 : 2;
}

void RepeatingButton::TouchEnd(int px, int py) {
    mFeatures &= static_cast<uint16_t>(~kUpdated);
    FeaturesChanged();
    Button::TouchEnd(px, py);
}
