/*
 * Turns controller and keyboard state into the few answers a menu asks for: a direction, a
 * confirm, a stick position, and whether a screen owns the input. The pad's button and direction
 * queries consume what they report by changing the shared gPadSwallowed, gPadDirection and
 * gPadRepeat, so a second caller in the same update gets nothing. The stick and key queries leave
 * those three alone and can be repeated. The drawing helpers build one pulsing frame out of four
 * filled bars, timed by the application's update count.
 */
#include "game/app/pad_navigation.h"

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/host.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/crmath.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/app/controller_hook.h"
#include "game/app/my_app.h"

namespace {

constexpr float kDegrees = 0.017453292f;

// Scancodes of the keys that drive the menus.
enum : int {
    kPadNavigationKeyReturn = 40,
    kKeySpace = 44,
    kPadNavigationKeyRight = 79,
    kPadNavigationKeyLeft = 80,
    kPadNavigationKeyDown = 81,
    kPadNavigationKeyUp = 82,
    kKeyPadEnter = 88
};

bool PadNavigationKeyPressed(int key) { return gInputPtr && gInputPtr->KeyPressed(key); }

float Clamp1(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

int PadCount() { return gInputPtr ? gInputPtr->GetJoystickCount() : 0; }

}  // namespace

bool PadUIActive() { return gApp.mUseController && !gApp.mTouchControls && PadCount() > 0; }

bool PadUIPressed(int32_t button) {
    // The range test comes first because the button is used as an index into gPadSwallowed on the
    // next line.
    if (button < 0 || button >= Input::kPadButtonCount) return false;
    if (!PadUIActive() || gPadSwallowed[button]) return false;
    const int count = PadCount();
    for (int pad = 0; pad < count; ++pad)
        if (IsJoystickButtonPressed(pad, button)) {
            // The mark is kept per button, not per pad: once one pad's press is taken, the same
            // button on another pad is refused too while the mark stands.
            gPadSwallowed[button] = true;
            return true;
        }
    return false;
}

int32_t PadUIDirection() {
    const int32_t direction = gPadDirection;
    gPadDirection = kPadNone;
    return direction;
}

int32_t PadUIDirectionRepeating() {
    // Kept apart from gPadDirection: taking the repeating direction leaves the single one for its
    // own reader, and the reverse.
    const int32_t direction = gPadRepeat;
    gPadRepeat = kPadNone;
    return direction;
}

KespPoint PadUIStick() {
    KespPoint s(0.0f, 0.0f);
    const int count = PadCount();
    for (int pad = 0; pad < count; ++pad) {
        // A pad whose poll fails adds nothing, neither stick nor d-pad.
        if (!gInputPtr->PollJoystick(pad)) continue;
        const KespPoint left = gInputPtr->Pad(pad).leftStick;
        s.x += left.x;
        s.y += left.y;
        // A d-pad press counts as a full push, with up as negative y. Opposite presses cancel, and
        // a stick at 0.6 with d-pad right held sums to 1.6, which the clamp at the end brings back
        // to 1.
        if (IsJoystickButtonDown(pad, Input::kDpadLeft)) s.x -= 1.0f;
        if (IsJoystickButtonDown(pad, Input::kDpadRight)) s.x += 1.0f;
        if (IsJoystickButtonDown(pad, Input::kDpadUp)) s.y -= 1.0f;
        if (IsJoystickButtonDown(pad, Input::kDpadDown)) s.y += 1.0f;
    }
    return KespPoint(Clamp1(s.x), Clamp1(s.y));
}

KespPoint PadUIRightStick() {
    KespPoint s(0.0f, 0.0f);
    const int count = PadCount();
    for (int pad = 0; pad < count; ++pad) {
        if (!gInputPtr->PollJoystick(pad)) continue;
        const KespPoint right = gInputPtr->Pad(pad).rightStick;
        s.x += right.x;
        s.y += right.y;
    }
    return s;
}

Color PadFrameColor(int32_t updateCount) {
    // Six degrees per update closes the circle in 60 updates. At count 15 the sine is 1 and the
    // alpha 1; at count 45 the sine is -1 and the alpha 0.6.
    const float pulse = cr_sinf(static_cast<float>(updateCount) * 6.0f * kDegrees);
    return Color(1.0f, 0.8f, 0.15f, (pulse * 0.5f + 0.5f) * 0.4f + 0.6f);
}

void PadFrameBars(const KespRect& r, KespRect bars[4]) {
    bars[0] = KespRect(r.x, r.y, r.w, 3.0f);
    // The far bars start 3 units inside the edge so that the frame never grows past the rectangle:
    // with y 10 and height 50 this one covers 57 to 60.
    bars[1] = KespRect(r.x, r.y + r.h - 3.0f, r.w, 3.0f);
    bars[2] = KespRect(r.x, r.y, 3.0f, r.h);
    bars[3] = KespRect(r.x + r.w - 3.0f, r.y, 3.0f, r.h);
}

void DrawPadFrame(KespRect rect) {
    Graphics* g = CPU::G();
    if (!g) return;
    g->SetColor(PadFrameColor(Host().AppUpdateCount()));
    KespRect bars[4];
    PadFrameBars(rect, bars);
    for (const KespRect& bar : bars) g->FillRect(bar);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void DrawPadFocus(const Sprite& sprite, KespPoint centre) {
    const float w = static_cast<float>(sprite.mWidth);
    const float h = static_cast<float>(sprite.mHeight);
    DrawPadFrame(KespRect(centre.x - w * 0.5f, centre.y - h * 0.5f, w, h));
}

bool KeyUIActive() { return !gApp.mTouchControls; }

int32_t KeyUIDirection() {
    // The order decides when several arrows go down in one update: up, then down, left and right,
    // and a single direction is returned.
    if (PadNavigationKeyPressed(kPadNavigationKeyUp)) return kPadUp;
    if (PadNavigationKeyPressed(kPadNavigationKeyDown)) return kPadDown;
    if (PadNavigationKeyPressed(kPadNavigationKeyLeft)) return kPadLeft;
    if (PadNavigationKeyPressed(kPadNavigationKeyRight)) return kPadRight;
    return kPadNone;
}

bool KeyUIConfirm() {
    return PadNavigationKeyPressed(kPadNavigationKeyReturn) || PadNavigationKeyPressed(kKeyPadEnter) ||
           PadNavigationKeyPressed(kKeySpace);
}

KespPoint KeyUIStick() {
    // Without an input object each key reads as 0. Opposite keys held together cancel to 0 on
    // their axis.
    const auto held = [](int key) { return gInputPtr && gInputPtr->KeyState(key) ? 1.0f : 0.0f; };
    return KespPoint(held(kPadNavigationKeyRight) - held(kPadNavigationKeyLeft),
                     held(kPadNavigationKeyDown) - held(kPadNavigationKeyUp));
}

bool IsNewestScreen(const CPU* screen) {
    if (!screen || screen->IsKilled()) return false;
    const CPUManager* children = gApp.mChildren;
    if (!children) return false;
    // Walks back from the last child, and the first one that is live and no overlay decides the
    // answer, even when the screen asked about is further down the list.
    for (int i = children->mCount - 1; i >= 0; --i) {
        const CPU* child = children->At(i);
        // The overlays drawn above every screen (the developer console, the
        // achievement banner) are no screen.
        if (child && !child->IsKilled() && !child->IsFeature(CPU::kAboveOverlay)) return child == screen;
    }
    return false;
}
