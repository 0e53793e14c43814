#pragma once
// Three small CPUs of the engine:
// - PauseOverlay pauses the whole application and its sound until the next
//   touch; a program derives from it to draw its pause screen.
// - Ticker counts updates and steps a frame index (a blink clock).
// - Joypad is an on-screen virtual stick: a direction and an angle from
//   touches, from four keys, from a pad stick or from the mouse in
//   first-person style.
// Main thread only.

#include <cstdint>

#include "engine/app/kesp_cpu.h"
#include "engine/math/kesp_point.h"

class Sprite;

class PauseOverlay : public CPU {
public:
    // With the application already paused the overlay only kills itself (the
    // caller deletes it: it joined nothing). Otherwise it pauses the
    // application and the audio, joins the application and isolates itself.
    PauseOverlay();
    ~PauseOverlay() override;

    // Ends the pause: kill, audio resumed, pause count lowered, time recovered.
    void TouchStart(int x, int y) override;
};

class Ticker : public CPU {
public:
    // Updated only: never drawn or hit.
    Ticker();
    ~Ticker() override;

    // Every mPeriod updates the frame steps (0 after mLastFrame) and mTicked is set.
    void Update() override;

    int32_t mPeriod = 10;
    int32_t mCounter = 0;
    int32_t mFrame = 0;
    int32_t mLastFrame = 1;
    bool mTicked = true;
};

class Joypad : public CPU {
public:
    // Binding bits of mBindings.
    enum : int32_t {
        kBindKeyboard = 1,
        kBindJoystick = 2,
        kBindFPSMouse = 4,
    };

    // Centred origin: touches and drawing are relative to the stick's centre.
    Joypad();
    ~Joypad() override;

    void Update() override;
    void Draw() override;
    void TouchStart(int x, int y) override;
    void TouchMove(int x, int y) override;
    void TouchEnd(int x, int y) override;

    // The square of side 2 x radius centred on the point.
    void Go(KespPoint centre, float radius, Sprite* sprite);
    // Radius: the larger of the sprite's integer half width and half height.
    void Go(KespPoint centre, Sprite* sprite);
    // Each ignored on a touch device (the mouse binding only at its first call).
    void BindToKeyboard(int up, int down, int left, int right);
    void BindToJoystick(int pad, int stick);
    void BindToFPSMouse(KespPoint centre);

    // Degrees, 0 pointing up, growing clockwise, in [0, 360).
    static float AngleOf(KespPoint direction);

    Sprite* mSprite = nullptr;
    KespPoint mDirection;
    float mAngle = 0.0f;
    float mAngleOffset = 0.0f;
    bool mActive = false;
    bool mRightButton = false;
    bool mChanged = false;
    bool mNoAngleOffset = false;
    int32_t mBindings = 0;
    int32_t mKeys[4] = {};
    int32_t mJoystick = 0;
    int32_t mStick = 0;
    KespPoint mCentreOffset;
    int32_t mLastTouch[2] = {};
    float mRadius = 0.0f;
    bool mFloating = false;
    KespPoint mTouchOrigin;

private:
    // Scales the direction so a deflection of mRadius or more has length 1.
    void ScaleDeflection();
    // The direction from the touch point.
    void DirectionFrom(int x, int y);
};
