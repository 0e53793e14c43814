/*
 * Turns touches and key presses into a pressed state, a sprite choice, sounds and notifications.
 * TouchStart sets mDown and mTouching, and TouchEnd reports a release only while mDown is still
 * set, so DragOut, DragStart and Leave cancel a press by clearing it. Notifications go through
 * SendNotify, the callback before the target. Once a key is bound, Update sends a new key press
 * through the same TouchStart and TouchEnd, then keeps mDown set for as long as the key is held.
 */
#include "engine/ui/kesp_button.h"

#include <cstdlib>

#include "engine/app/kesp_app.h"
#include "engine/audio/kesp_sound.h"
#include "engine/math/kesp_rect.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/ui/kesp_input.h"

bool Button::mSkipNotify = false;

namespace {

// The cursor shown over buttons and clickable rows.
constexpr int kButtonCursor = 2;
// Updates between two touch starts that count as a double press.
constexpr int kDoublePressUpdates = 25;

bool ButtonKeyHeld(int key) { return gInputPtr && gInputPtr->KeyState(key); }
bool ButtonKeyNew(int key) { return gInputPtr && gInputPtr->KeyPressed(key); }
// A modifier of -1 is not required and never looked up.
bool ButtonModifierHeld(int key) { return key == -1 || ButtonKeyHeld(key); }

}  // namespace

// A new button is neither drawn nor updated: SetSprites turns drawing on, and the two Bind methods
// turn updating on.
Button::Button() {
    mDragOutThreshold = (gAppPtr && gAppPtr->IsTouchDevice()) ? 15.0f : 5.0f;
    mFeatures &= static_cast<uint16_t>(~kDrawn);
    FeaturesChanged();
    mFeatures &= static_cast<uint16_t>(~kUpdated);
    FeaturesChanged();
    SetCursor(kButtonCursor);
}

Button::~Button() { mOnNotify = nullptr; }

const char* Button::WhoAreYou() { return "BUTTON"; }

void Button::PlayAtFullVolume(Sound* sound) {
    if (sound) sound->Play(1.0f);
}

// The code is stored even when nothing is sent. A drag without a target stops before the callback,
// while other codes reach the callback with or without a target.
void Button::SendNotify(int code) {
    mNotifyCode = code;
    if (mSkipNotify) return;
    if (code == kNotifyDrag && !mNotifyTarget) return;
    if (mOnNotify) mOnNotify(this);
    if (mNotifyTarget) mNotifyTarget->Notify(this);
}

void Button::SetSprites(Array<Sprite>& sprites) {
    if (sprites.mSize == 2) {
        mUpSprite = &sprites[0];
        mDownSprite = &sprites[1];
    } else if (sprites.mSize >= 3) {
        mUpSprite = &sprites[0];
        mDownSprite = &sprites[1];
        mHoverSprite = &sprites[2];
    }
    mFeatures |= kDrawn;
    FeaturesChanged();
    if (mUpSprite) {
        w = static_cast<float>(mUpSprite->mWidth);
        h = static_cast<float>(mUpSprite->mHeight);
    }
}

void Button::SetSprites(KespPoint at, Array<Sprite>& sprites, bool centre) {
    x = at.x;
    y = at.y;
    Sprite& first = sprites[0];
    w = static_cast<float>(first.mWidth);
    h = static_cast<float>(first.mHeight);
    SetSprites(sprites);
    // Centring comes last because it needs the final size: a 100 by 40 sprite placed at (200, 100)
    // ends with its corner at (150, 80).
    if (centre) {
        x -= w / 2.0f;
        y -= h / 2.0f;
    }
}

void Button::BindToKeyboard(int key, int modifier1, int modifier2) {
    if (gAppPtr && gAppPtr->IsTouchDevice()) return;
    mKeyMode = kKeySingle;
    mKeys[0] = key;
    mKeys[1] = modifier1;
    mKeys[2] = modifier2;
    mKeys[3] = -1;
    mFeatures |= kUpdated;
    FeaturesChanged();
    mFeatures &= static_cast<uint16_t>(~kDrawn);
    FeaturesChanged();
}

// The two keys take slots 0 and 1 and the modifiers 2 and 3, unlike BindToKeyboard; Update picks
// the layout by key mode. A later SetSprites turns drawing back on.
void Button::BindToDoubleKeyboard(int key1, int key2, int modifier1, int modifier2) {
    if (gAppPtr && gAppPtr->IsTouchDevice()) return;
    mKeyMode = kKeyEither;
    mKeys[0] = key1;
    mKeys[1] = key2;
    mKeys[2] = modifier1;
    mKeys[3] = modifier2;
    mFeatures |= kUpdated;
    FeaturesChanged();
    mFeatures &= static_cast<uint16_t>(~kDrawn);
    FeaturesChanged();
}

int Button::GetDrawState(int kind) {
    if (kind == 3) return *mDown ? 1 : (mHover ? 2 : 0);
    if (kind == 2) return *mDown ? 1 : 0;
    return 0;
}

void Button::TouchStart(int, int) {
    if (*mDown) return;
    mDown = true;
    mTouching = true;
    bool notify = mNotifyOnPress;
    if (!notify && mNotifyOnDoublePress && gAppPtr)
        notify = gAppPtr->mTouchStartUpdate - gAppPtr->mPrevTouchStartUpdate <= kDoublePressUpdates;
    if (notify) SendNotify(kNotifyPress);
    PlayAtFullVolume(mPressSound);
}

void Button::TouchMove(int, int) {
    if (!*mDown) return;
    if (mNotifyOnMove) SendNotify(kNotifyMove);
    if (!gAppPtr) return;
    const IPoint now = gAppPtr->mTouchPos;
    const IPoint start = gAppPtr->mTouchStartPos;
    const float dx = static_cast<float>(std::abs(now.x - start.x));
    const float dy = static_cast<float>(std::abs(now.y - start.y));
    bool out = false;
    // The travel since the touch began must exceed the threshold: with 5, a distance of 5 keeps
    // the touch and 6 hands it over.
    if (mDragOutVertical && dy > mDragOutThreshold)
        out = true;
    else if (mDragOutHorizontal && dx > mDragOutThreshold)
        out = true;
    if (out) DragOut();
}

// Needs gAppPtr, which TouchMove has checked. Clearing mDown first means that a TouchEnd reaching
// this button during the forced end plays no sound and sends no release. The touch position is
// parked far off the page for that end and put back before the new start, which runs with hit
// testing off so that this button does not take the touch again.
void Button::DragOut() {
    mDown = false;
    const IPoint kept = gAppPtr->mTouchPos;
    gAppPtr->mTouchPos = IPoint(-9999, -9999);
    gAppPtr->ForceTouchEnd(mIgnoreReleaseAfterDragOut, KespPoint(kKeepPosition, kKeepPosition));
    gAppPtr->mTouchPos = IPoint(kept.x, kept.y);
    const uint16_t features = mFeatures;
    mFeatures &= static_cast<uint16_t>(~kHitTestable);
    FeaturesChanged();
    gAppPtr->ForceTouchStart(KespPoint(kKeepPosition, kKeepPosition));
    mFeatures = features;
}

void Button::TouchEnd(int px, int py) {
    mTouching = false;
    if (!*mDown) return;
    // Cleared before the notification, so listeners already see the button up. The release sound
    // plays even when the touch ends outside.
    mDown = false;
    PlayAtFullVolume(mReleaseSound);
    if (!mNotifyOnRelease) return;
    if (mReleaseAnywhere || KespRect(0.0f, 0.0f, w, h).ContainsPoint(static_cast<float>(px), static_cast<float>(py)))
        SendNotify(kNotifyRelease);
}

void Button::DragStart(int, int) {
    if (!mNotifyOnDrag || !mNotifyTarget) return;
    SendNotify(kNotifyDrag);
    mDragging = 0;
    // The TouchEnd that follows finds mDown clear and sends no release.
    mDown = false;
}

void Button::Enter() {
    PlayAtFullVolume(mHoverSound);
    mHover = true;
}

void Button::Leave() {
    mHover = false;
    mDown = false;
}

void Button::Update() {
    // While a touch is in progress the keys must not overwrite the mDown it set.
    if (mTouching || !IsFeature(kUpdated)) return;
    CPU* focus = CPUApp().GetKeyboardFocus();
    const bool focusFree = focus == nullptr || focus == this;
    if (!focusFree) {
        mDown = false;
        return;
    }
    if (mKeyMode & kKeySingle) {
        const bool modifiers = ButtonModifierHeld(mKeys[1]) && ButtonModifierHeld(mKeys[2]);
        if (ButtonKeyNew(mKeys[0]) && modifiers) {
            TouchStart(0, 0);
            TouchEnd(0, 0);
        }
        // The click above left mDown clear, so it is set again here to show the button pressed
        // while the key stays held. The click itself needs the modifiers held in the very update
        // in which the key goes down.
        mDown = ButtonKeyHeld(mKeys[0]) && modifiers;
    } else if (mKeyMode & kKeyEither) {
        const bool modifiers = ButtonModifierHeld(mKeys[2]) && ButtonModifierHeld(mKeys[3]);
        if ((ButtonKeyNew(mKeys[0]) || ButtonKeyNew(mKeys[1])) && modifiers) {
            TouchStart(0, 0);
            TouchEnd(0, 0);
        }
        mDown = (ButtonKeyHeld(mKeys[0]) || ButtonKeyHeld(mKeys[1])) && modifiers;
    }
}

void Button::Draw() {
    Sprite* sprite = mUpSprite;
    // A pressed button without a down sprite shows the up sprite, even while hovered.
    if (*mDown) {
        if (mDownSprite) sprite = mDownSprite;
    } else if (mHover && mHoverSprite) {
        sprite = mHoverSprite;
    }
    if (!sprite) return;
    sprite->DrawScaled(w / 2.0f, h / 2.0f, mScale);
}
