/*
 * Pauses the application through a pause count and an isolated overlay, steps a frame clock, and
 * turns several sources of input into one stick direction and angle. For the stick, touches pass
 * through DirectionFrom and ScaleDeflection and keep a partial deflection, while Update, once a
 * binding is set, brings the direction to length 1. Draw only reads the resulting angle. mChanged
 * and mTicked are raised here and never lowered, so the reader has to reset them.
 */
#include "engine/ui/kesp_pause_overlay.h"

#include <algorithm>

#include "engine/app/kesp_app.h"
#include "engine/math/crmath.h"
#include "engine/platform/os_core.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/ui/kesp_input.h"

namespace {

// The float nearest to pi.
constexpr float kPi = 3.14159265358979f;

bool TouchDevice() { return gAppPtr ? gAppPtr->IsTouchDevice() : OS_Core::IsTouchDevice(); }

}  // namespace

// ---------------------------------------------------------------------------
// PauseOverlay

PauseOverlay::PauseOverlay() {
    if (!gAppPtr) return;
    if (gAppPtr->mPauseCount != 0) {
        Kill();
        return;
    }
    gAppPtr->mPauseCount = 1;
    gAppPtr->mAudio.Pause(true);
    gAppPtr->AddCPU(this);
    // An isolation already in force is joined, so the CPUs in it stay isolated too; otherwise the
    // overlay starts one of its own.
    if (gAppPtr->mIsolated)
        gAppPtr->mIsolated->Add(this);
    else
        gAppPtr->IsolateCPU(this, false);
}

PauseOverlay::~PauseOverlay() = default;

void PauseOverlay::TouchStart(int x, int y) {
    if (!gAppPtr) return;
    Kill();
    gAppPtr->mAudio.Pause(false);
    // The count cannot fall below 0: both 0 and 1 give 0, and 3 gives 2.
    gAppPtr->mPauseCount = std::max(gAppPtr->mPauseCount, 1) - 1;
    gAppPtr->RecoverTime();
}

// ---------------------------------------------------------------------------
// Ticker

Ticker::Ticker() {
    mFeatures = kUpdated;
    FeaturesChanged();
}

Ticker::~Ticker() = default;

void Ticker::Update() {
    // With the default period of 10, the tenth update resets the counter and steps the frame, so
    // mFrame alternates between 0 and 1.
    if (++mCounter < mPeriod) return;
    mCounter = 0;
    mFrame = mFrame < mLastFrame ? mFrame + 1 : 0;
    mTicked = true;
}

// ---------------------------------------------------------------------------
// Joypad

Joypad::Joypad() {
    mFeatures |= kCentered;
    FeaturesChanged();
}

Joypad::~Joypad() = default;

float Joypad::AngleOf(KespPoint direction) {
    // Screen y grows downwards, hence the minus sign. Up (0, -1) gives 0, right (1, 0) gives 90,
    // and left (-1, 0) gives -90, which becomes 270.
    float angle = (cr_atan2f(direction.x, -direction.y) * 180.0f) / kPi;
    if (angle < 0.0f) angle += 360.0f;
    return angle;
}

void Joypad::ScaleDeflection() {
    const float length = mDirection.Length();
    // With a radius of 50, a deflection of 30 gets length 0.6 and one of 100 gets length 1. A zero
    // direction is skipped, since it would divide by 0.
    if (length > 0.0f) mDirection *= std::min(length / mRadius, 1.0f) / length;
}

void Joypad::DirectionFrom(int x, int y) {
    mLastTouch[0] = x;
    mLastTouch[1] = y;
    mDirection = KespPoint(static_cast<float>(x), static_cast<float>(y)) - mTouchOrigin - mCentreOffset;
}

void Joypad::Go(KespPoint centre, float radius, Sprite* sprite) {
    Resize(centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
    mSprite = sprite;
    mRadius = radius;
}

void Joypad::Go(KespPoint centre, Sprite* sprite) {
    const int half = sprite ? std::max(sprite->mWidth / 2, sprite->mHeight / 2) : 0;
    Go(centre, static_cast<float>(half), sprite);
}

void Joypad::BindToKeyboard(int up, int down, int left, int right) {
    if (TouchDevice()) return;
    mKeys[0] = up;
    mKeys[1] = down;
    mKeys[2] = left;
    mKeys[3] = right;
    mBindings |= kBindKeyboard;
    mFeatures &= static_cast<uint16_t>(~(kDrawn | kHitTestable));
    FeaturesChanged();
}

void Joypad::BindToJoystick(int pad, int stick) {
    if (TouchDevice()) return;
    mJoystick = pad;
    mStick = stick;
    mBindings |= kBindJoystick;
    mFeatures &= static_cast<uint16_t>(~(kDrawn | kHitTestable));
    FeaturesChanged();
}

void Joypad::BindToFPSMouse(KespPoint centre) {
    // Only the first call sets up the binding; later calls just move the centre.
    if (!(mBindings & kBindFPSMouse)) {
        if (TouchDevice()) return;
        mBindings |= kBindFPSMouse;
        mFeatures &= static_cast<uint16_t>(~kDrawn);
        FeaturesChanged();
        Size();
    }
    mCentreOffset = centre - KespPoint(x + w * 0.5f, y + h * 0.5f);
    // The stored direction was measured from the old centre, so the last touch is replayed against
    // the new one.
    if (mActive) TouchMove(mLastTouch[0], mLastTouch[1]);
}

void Joypad::TouchStart(int px, int py) {
    mRightButton = false;
    const int id = gAppPtr ? gAppPtr->mTouchID : CPUApp().TouchID();
    if (id != -1 && !(mBindings & kBindFPSMouse)) return;
    mTouchOrigin = mFloating ? KespPoint(static_cast<float>(px), static_cast<float>(py)) : KespPoint(0.0f, 0.0f);
    if (!mActive) mChanged = true;
    mActive = true;
    if (id == 1) mRightButton = true;
    DirectionFrom(px, py);
    if (mDirection.x != 0.0f || mDirection.y != 0.0f) {
        // Keeps the sprite from jumping when touched. With angle 90 and offset 20 it is drawn at
        // 70; a touch at 200 sets the offset to 130, and it is still drawn at 70. Later moves turn
        // it from there.
        const float drawn = mAngle - mAngleOffset;
        mAngle = AngleOf(mDirection);
        mAngleOffset = mAngle - drawn;
    }
    ScaleDeflection();
}

void Joypad::TouchMove(int px, int py) {
    if (!mActive) return;
    DirectionFrom(px, py);
    if (mDirection.x != 0.0f || mDirection.y != 0.0f) mAngle = AngleOf(mDirection);
    ScaleDeflection();
}

void Joypad::TouchEnd(int px, int py) {
    mLastTouch[0] = px;
    mLastTouch[1] = py;
    if (mActive) mChanged = true;
    mActive = false;
    mRightButton = false;
    mDirection = KespPoint(0.0f, 0.0f);
}

void Joypad::Update() {
    if (mBindings == 0) return;
    if (mBindings & kBindKeyboard) {
        mDirection = KespPoint(0.0f, 0.0f);
        const bool wasActive = mActive;
        mActive = false;
        CPU* focus = gAppPtr ? gAppPtr->mKeyboardFocus : CPUApp().GetKeyboardFocus();
        // Keys count only while no other CPU holds the keyboard focus, so typing elsewhere does
        // not steer.
        if (gInputPtr && (!focus || focus == this)) {
            // Opposite keys cancel in the direction but still leave the stick active.
            if (gInputPtr->KeyState(mKeys[0])) mDirection.y -= 1.0f, mActive = true;
            if (gInputPtr->KeyState(mKeys[1])) mDirection.y += 1.0f, mActive = true;
            if (gInputPtr->KeyState(mKeys[2])) mDirection.x -= 1.0f, mActive = true;
            if (gInputPtr->KeyState(mKeys[3])) mDirection.x += 1.0f, mActive = true;
        }
        if (mActive != wasActive) mChanged = true;
    }
    KespPoint direction = mDirection;
    // A bound pad stick replaces the direction from the keys, but does not touch mActive.
    if ((mBindings & kBindJoystick) && gInputPtr) direction = gInputPtr->GetJoystickDir(mJoystick, mStick);
    const float length = direction.Length();
    // Two keys give (1, 1), which becomes about (0.71, 0.71), so diagonals are no faster than
    // straight moves.
    if (length > 0.0f) direction = direction / length;
    mDirection = direction;
    mAngle = AngleOf(mDirection);
}

void Joypad::Draw() {
    if (!mSprite) return;
    if (mNoAngleOffset) mAngleOffset = 0.0f;
    mSprite->DrawRotated(0.0f, 0.0f, mAngle - mAngleOffset);
}
