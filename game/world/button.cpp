/*
 * Turns a touch into a press: mDown makes an end without a start do nothing, and it is cleared
 * before the sounds and the notification run.
 */
#include "game/world/button.h"

#include "game/levels/game_services.h"

Button::Button() { mFeatures |= kHitTestable; }

Button::~Button() {
    mHoverSound = nullptr;
    mPressSound = nullptr;
    mReleaseSound = nullptr;
    mPressedState = nullptr;
}

void Button::TouchStart(int, int) { mDown = true; }

void Button::TouchEnd(int, int) {
    if (!mDown) return;
    mDown = false;
    if (mReleaseSound) PlaySound(mReleaseSound, 1.0f, 1.0f);
    Press();
}

void Button::Press() {
    if (mPressSound) PlaySound(mPressSound, 1.0f, 1.0f);
    if (mNotifyTarget) mNotifyTarget->Notify(this);
}
