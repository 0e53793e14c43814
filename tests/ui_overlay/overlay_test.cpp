// The pause overlay, the ticker and the joypad, on a headless application.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/kesp_app.h"
#include "engine/graphics/graphics_backend.h"
#include "engine/platform/graphics_core.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/ui/kesp_input.h"
#include "engine/ui/kesp_pause_overlay.h"
#include "tests/support/virtual_pad.h"

namespace {

// SDL scancodes of the arrow keys.
constexpr int kRight = 79, kLeft = 80, kDown = 81, kUp = 82;

class HeadlessApp : public App {
public:
    // The backend is a function static because the graphics object is given its address: one
    // instance is built on first use and serves every application made in this file.
    HeadlessApp() {
        static GraphicsBackend nothing;
        mGraphics.SetBackend(&nothing);
    }
};

class OverlayTest : public ::testing::Test {
protected:
    // The application may have no list at all yet, which counts as empty.
    int IsolatedCount() const { return app.mIsolated ? app.mIsolated->mCount : 0; }
    int ChildCount() const { return app.mChildren ? app.mChildren->mCount : 0; }

    HeadlessApp app;
};

// ---- PauseOverlay ----

TEST_F(OverlayTest, AnOverlayPausesTheApplicationUntilTheFirstTouch) {
    // The constructor does all the work: with no further call, the overlay has joined the
    // application, isolated itself, and raised both the pause count and the audio suspend count.
    // The touch undoes each of these.
    PauseOverlay* overlay = new PauseOverlay;
    // A plain CPU supplies the default size to compare with.
    CPU plain;
    EXPECT_FALSE(overlay->IsKilled());
    EXPECT_EQ(overlay->mParent, &app);
    EXPECT_EQ(app.mPauseCount, 1);
    EXPECT_EQ(app.mAudio.mSuspendCount, 1);
    ASSERT_EQ(IsolatedCount(), 1);
    EXPECT_EQ(app.mIsolated->At(0), overlay);
    EXPECT_FALSE(app.mIsolateKeepOthers);
    // The whole page, as every CPU starts.
    EXPECT_EQ(overlay->w, plain.w);
    EXPECT_EQ(overlay->h, plain.h);

    overlay->TouchStart(10, 20);
    EXPECT_TRUE(overlay->IsKilled());
    EXPECT_EQ(IsolatedCount(), 0);
    EXPECT_EQ(app.mPauseCount, 0);
    EXPECT_EQ(app.mAudio.mSuspendCount, 0);
    // The reset flag is part of resuming, along with the two counts returning to 0.
    EXPECT_TRUE(app.mTimingReset);
}

// The second overlay finds the application already paused, so it neither joins the tree nor raises
// a count. Were it to raise one, the single touch on the first overlay would leave the application
// paused.
TEST_F(OverlayTest, AnOverlayMadeWhilePausedOnlyKillsItself) {
    PauseOverlay* first = new PauseOverlay;
    PauseOverlay* second = new PauseOverlay;
    EXPECT_TRUE(second->IsKilled());
    EXPECT_EQ(second->mParent, nullptr);
    EXPECT_EQ(ChildCount(), 1);
    EXPECT_EQ(IsolatedCount(), 1);
    EXPECT_EQ(app.mPauseCount, 1);
    EXPECT_EQ(app.mAudio.mSuspendCount, 1);
    // This overlay has no parent, so the test has to delete it itself.
    delete second;
    // The first one's touch still resumes.
    first->TouchStart(0, 0);
    EXPECT_EQ(app.mPauseCount, 0);
    EXPECT_EQ(app.mAudio.mSuspendCount, 0);
}

// Here the isolated list already exists with its keep-others flag set. The overlay is appended and
// the flag stays true, whereas an overlay that starts the list leaves it false. Its touch then
// removes only its own entry, taking the count from 2 to 1.
TEST_F(OverlayTest, AnExistingIsolatedListTakesTheOverlayAsItIs) {
    CPU* other = new CPU;
    app.AddCPU(other);
    app.IsolateCPU(other, true);
    PauseOverlay* overlay = new PauseOverlay;
    ASSERT_EQ(IsolatedCount(), 2);
    EXPECT_EQ(app.mIsolated->At(1), overlay);
    EXPECT_TRUE(app.mIsolateKeepOthers);
    // A pause count lowered behind its back does not go below 0.
    app.mPauseCount = 0;
    overlay->TouchStart(0, 0);
    EXPECT_EQ(app.mPauseCount, 0);
    EXPECT_EQ(IsolatedCount(), 1);
}

// This is a plain TEST because the fixture would create an application. Without one, the overlay
// has nothing to pause or resume, and a touch does not even kill it.
TEST(PauseOverlayAlone, WithoutAnApplicationNothingHappens) {
    ASSERT_EQ(gAppPtr, nullptr);
    PauseOverlay overlay;
    EXPECT_FALSE(overlay.IsKilled());
    overlay.TouchStart(0, 0);
    EXPECT_FALSE(overlay.IsKilled());
}

// ---- Ticker ----

TEST(TickerTest, FramesStepEveryPeriodAndWrapAfterTheLast) {
    // With period 3 and last frame 2, two updates pass quietly and the third steps the frame,
    // giving 1, 2, 0, 1 from a start at 0. With period 1 every update ticks, and with last frame 0
    // the frame wraps onto itself.
    struct Case {
        int period, lastFrame;
        std::vector<int> frames;  // after each step
    } cases[] = {
        {10, 1, {1, 0, 1, 0}},
        {3, 2, {1, 2, 0, 1}},
        {1, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Ticker ticker;
        EXPECT_EQ(ticker.mFeatures, CPU::kUpdated);
        EXPECT_TRUE(ticker.mTicked);
        ticker.mPeriod = c.period;
        ticker.mLastFrame = c.lastFrame;
        for (size_t step = 0; step < c.frames.size(); ++step) {
            // A new ticker already reads as ticked, so the flag is lowered by hand; after that, a
            // true value can only come from the updates of this step.
            ticker.mTicked = false;
            for (int u = 1; u < c.period; ++u) {
                ticker.Update();
                ASSERT_FALSE(ticker.mTicked) << c.period << " " << step;
            }
            const int before = ticker.mFrame;
            ticker.Update();
            EXPECT_TRUE(ticker.mTicked);
            EXPECT_EQ(ticker.mFrame, c.frames[step]) << c.period << " " << step << " from " << before;
            EXPECT_EQ(ticker.mCounter, 0);
        }
    }
}

// ---- Joypad ----

class JoypadTest : public OverlayTest {
protected:
    // The key goes straight into the current array without an Input update, so the index does not
    // flip and the joypad sees the key as held until it is cleared.
    void Hold(int key, bool down) { app.mInput.keys[app.mInput.current][key] = down ? 1 : 0; }
    static float Len(KespPoint p) { return std::sqrt(p.x * p.x + p.y * p.y); }

    // A member of the derived fixture is destroyed before those of the base, so the pad goes while
    // the application still exists.
    Joypad pad;
};

// Angles run clockwise from up: 0 up, 90 right, 180 down, 270 left, with y growing downwards. Up
// and left give (-1, -1), scaled to length 1 as -0.7071 each, at 315 degrees. Opposite keys cancel
// to a zero direction, which reads 180, yet the stick stays active because keys are held.
TEST_F(JoypadTest, KeyboardStickGivesUnitDirectionsAndTheirAngles) {
    ASSERT_EQ(gInputPtr, &app.mInput);
    pad.BindToKeyboard(kUp, kDown, kLeft, kRight);
    EXPECT_EQ(pad.mBindings, Joypad::kBindKeyboard);
    EXPECT_FALSE(pad.IsFeature(CPU::kDrawn | CPU::kHitTestable));
    struct Case {
        std::vector<int> held;
        float x, y, angle;
        bool active;
    } cases[] = {
        {{kUp, kLeft}, -0.70710677f, -0.70710677f, 315.0f, true},
        {{}, 0.0f, 0.0f, 180.0f, false},
        {{kUp}, 0.0f, -1.0f, 0.0f, true},
        {{kRight}, 1.0f, 0.0f, 90.0f, true},
        {{kDown, kRight}, 0.70710677f, 0.70710677f, 135.0f, true},
        {{kUp, kDown}, 0.0f, 0.0f, 180.0f, true},
    };
    bool wasActive = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        for (int key : {kUp, kDown, kLeft, kRight}) Hold(key, false);
        for (int key : c.held) Hold(key, true);
        pad.mChanged = false;
        pad.Update();
        EXPECT_NEAR(pad.mDirection.x, c.x, 1e-6f);
        EXPECT_NEAR(pad.mDirection.y, c.y, 1e-6f);
        EXPECT_NEAR(pad.mAngle, c.angle, 1e-3f);
        EXPECT_EQ(pad.mActive, c.active);
        // The changed flag follows the active state alone: going from up to right turns the
        // direction but reports no change.
        EXPECT_EQ(pad.mChanged, c.active != wasActive);
        wasActive = c.active;
    }
}

// Keys count when no CPU has the keyboard focus or when the pad itself has it. With the focus
// elsewhere the stick reads idle, although the left key is down.
TEST_F(JoypadTest, KeysAreIgnoredWhileAnotherCPUHasTheKeyboard) {
    pad.BindToKeyboard(kUp, kDown, kLeft, kRight);
    Hold(kLeft, true);
    CPU other;
    app.mKeyboardFocus = &other;
    pad.Update();
    EXPECT_FALSE(pad.mActive);
    EXPECT_EQ(pad.mAngle, 180.0f);
    app.mKeyboardFocus = &pad;
    pad.Update();
    EXPECT_TRUE(pad.mActive);
    EXPECT_EQ(pad.mAngle, 270.0f);
    // The pad is destroyed before the application, so no pointer to it is left behind.
    app.mKeyboardFocus = nullptr;
}

// Touch points are relative to the centre and divided by the radius, and the length stops at 1.
// With radius 50, a touch 100 to the right gives 1, a move to 25 below gives 0.5, one to 10 left
// gives 0.2, and one to 500 above is cut back to 1.
TEST_F(JoypadTest, TouchDeflectionIsScaledByTheRadius) {
    pad.Go(KespPoint(100, 100), 50.0f, nullptr);
    EXPECT_TRUE(pad.IsFeature(CPU::kCentered));
    EXPECT_EQ(pad.x, 50.0f);
    EXPECT_EQ(pad.y, 50.0f);
    EXPECT_EQ(pad.w, 100.0f);
    EXPECT_EQ(pad.h, 100.0f);
    app.mTouchID = -1;
    pad.TouchStart(100, 0);
    EXPECT_TRUE(pad.mActive);
    EXPECT_TRUE(pad.mChanged);
    EXPECT_FALSE(pad.mRightButton);
    EXPECT_NEAR(Len(pad.mDirection), 1.0f, 1e-6f);
    EXPECT_NEAR(pad.mAngle, 90.0f, 1e-4f);
    // The drawn rotation does not jump when the touch starts.
    EXPECT_NEAR(pad.mAngle - pad.mAngleOffset, 0.0f, 1e-4f);
    struct Case {
        int x, y;
        float length, angle;
    } moves[] = {{0, 25, 0.5f, 180.0f}, {0, 50, 1.0f, 180.0f}, {-10, 0, 0.2f, 270.0f}, {0, -500, 1.0f, 0.0f}};
    for (const Case& m : moves) {
        pad.TouchMove(m.x, m.y);
        EXPECT_NEAR(Len(pad.mDirection), m.length, 1e-6f) << m.x << "," << m.y;
        EXPECT_NEAR(pad.mAngle, m.angle, 1e-4f) << m.x << "," << m.y;
    }
    // The offset was fixed at the starting angle of 90 and the moves leave it alone, so the drawn
    // rotation is measured from where the touch began.
    EXPECT_NEAR(pad.mAngleOffset, 90.0f, 1e-4f);
    pad.mChanged = false;
    pad.TouchEnd(3, 4);
    EXPECT_FALSE(pad.mActive);
    EXPECT_TRUE(pad.mChanged);
    EXPECT_EQ(pad.mDirection, KespPoint(0.0f, 0.0f));
    EXPECT_EQ(pad.mLastTouch[0], 3);
    EXPECT_EQ(pad.mLastTouch[1], 4);
    // Moves after the end change nothing.
    pad.TouchMove(40, 0);
    EXPECT_EQ(pad.mDirection, KespPoint(0.0f, 0.0f));
}

// Touch id 1 is the right button. An unbound stick ignores it entirely, while the mouse binding
// accepts it and records which button started the touch.
TEST_F(JoypadTest, RightButtonTouchesNeedTheMouseBinding) {
    pad.Go(KespPoint(0, 0), 10.0f, nullptr);
    app.mTouchID = 1;
    pad.TouchStart(5, 0);
    EXPECT_FALSE(pad.mActive);
    EXPECT_FALSE(pad.mRightButton);
    EXPECT_EQ(pad.mDirection, KespPoint(0.0f, 0.0f));

    pad.BindToFPSMouse(KespPoint(0, 0));
    EXPECT_EQ(pad.mBindings, Joypad::kBindFPSMouse);
    EXPECT_FALSE(pad.IsFeature(CPU::kDrawn));
    pad.TouchStart(5, 0);
    EXPECT_TRUE(pad.mActive);
    EXPECT_TRUE(pad.mRightButton);
    app.mTouchID = -1;
}

TEST_F(JoypadTest, MouseBindingCentresOnTheGivenPoint) {
    pad.BindToFPSMouse(KespPoint(30, 40));
    const KespPoint centre(pad.x + pad.w * 0.5f, pad.y + pad.h * 0.5f);
    // Go was not called, so the box keeps its default place and size; the binding stores the
    // distance from the middle of that box to the wanted centre.
    EXPECT_EQ(pad.mCentreOffset, KespPoint(30, 40) - centre);
    pad.mRadius = 10.0f;
    app.mTouchID = -1;
    // The touch lies 5 below the centre, which reads as 180 degrees.
    const int tx = static_cast<int>(pad.mCentreOffset.x), ty = static_cast<int>(pad.mCentreOffset.y) + 5;
    pad.TouchStart(tx, ty);
    ASSERT_TRUE(pad.mActive);
    EXPECT_NEAR(pad.mAngle, 180.0f, 1e-4f);
    // A new centre while active repeats the last move against it.
    pad.BindToFPSMouse(KespPoint(30, 40) + KespPoint(0, 10));
    EXPECT_NEAR(pad.mAngle, 0.0f, 1e-4f);
}

// The touch start becomes the origin, so the direction begins at zero. Its angle is then 0, not
// the 180 of an idle keyboard stick. The move to (30, 90) lies 50 below that origin, a full
// radius, hence length 1.
TEST_F(JoypadTest, FloatingStickCentresOnTheTouchStart) {
    pad.Go(KespPoint(0, 0), 50.0f, nullptr);
    pad.mFloating = true;
    app.mTouchID = -1;
    pad.TouchStart(30, 40);
    EXPECT_EQ(pad.mTouchOrigin, KespPoint(30, 40));
    EXPECT_EQ(pad.mDirection, KespPoint(0.0f, 0.0f));
    EXPECT_EQ(pad.mAngle, 0.0f);
    pad.TouchMove(30, 90);
    EXPECT_NEAR(pad.mDirection.y, 1.0f, 1e-6f);
    EXPECT_NEAR(pad.mAngle, 180.0f, 1e-4f);
}

// Halves are taken as integers: 31 / 2 = 15 and 20 / 2 = 10, so the radius is 15. The box is built
// from the radius, not the sprite, and so is 30 wide and starts at 100 - 15 = 85.
TEST_F(JoypadTest, GoWithASpriteTakesTheLargerIntegerHalf) {
    Sprite sprite;
    sprite.mWidth = 31;
    sprite.mHeight = 20;
    pad.Go(KespPoint(100, 50), &sprite);
    EXPECT_EQ(pad.mRadius, 15.0f);
    EXPECT_EQ(pad.mSprite, &sprite);
    EXPECT_EQ(pad.x, 85.0f);
    EXPECT_EQ(pad.w, 30.0f);
}

TEST_F(JoypadTest, BindingsAreIgnoredOnATouchDevice) {
    Graphics_Core::gFakeDevice = 1;
    pad.BindToKeyboard(kUp, kDown, kLeft, kRight);
    pad.BindToJoystick(0, 0);
    pad.BindToFPSMouse(KespPoint(1, 1));
    // The flag is global and is put back at once; the bindings were refused when they were made,
    // and turning it off does not bring them back.
    Graphics_Core::gFakeDevice = 0;
    EXPECT_EQ(pad.mBindings, 0);
    EXPECT_TRUE(pad.IsFeature(CPU::kDrawn));
    // Without a binding, Update leaves the stick alone.
    pad.mAngle = 42.0f;
    // An idle bound stick would have written 180 here, so an untouched 42 shows that Update did
    // nothing.
    pad.Update();
    EXPECT_EQ(pad.mAngle, 42.0f);
}

TEST_F(JoypadTest, PadStickDirectionIsScaledToLengthOne) {
    app.mInput.Go();
    pad.BindToJoystick(0, 0);
    EXPECT_EQ(pad.mBindings, Joypad::kBindJoystick);
    // No pad: an idle stick.
    pad.Update();
    EXPECT_EQ(pad.mDirection, KespPoint(0.0f, 0.0f));
    EXPECT_EQ(pad.mAngle, 180.0f);

    const int index =
        AttachVirtualPad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, SDL_CONTROLLER_BUTTON_MAX, 0, "ztp overlay pad");
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);
    SDL_JoystickSetVirtualAxis(stick, 0, -16384);
    SDL_JoystickSetVirtualAxis(stick, 1, 16384);
    // SDL hands on the values set on a virtual axis at its next joystick update, so this has to
    // come before the pad reads them.
    SDL_JoystickUpdate();
    pad.Update();
    // Both axes are at about half their range, which would give a length near 0.707. The stick is
    // stretched to length 1, unlike a touch, which keeps a partial deflection.
    EXPECT_NEAR(pad.mDirection.x, -0.70710677f, 1e-5f);
    EXPECT_NEAR(pad.mDirection.y, 0.70710677f, 1e-5f);
    EXPECT_NEAR(pad.mAngle, 225.0f, 1e-3f);
    // The test closes its own handle before it detaches the device, and stops the input last.
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    app.mInput.Stop();
}

}  // namespace
