/*
 * Translates the state of all pads into key presses once per update. InjectControllerKeys first
 * clears the per-update results, notes keyboard use and frees swallowed buttons, and only then
 * checks whether injection is allowed. After that it steps the menu direction, settles the look
 * mode and lets InjectPad handle each pad that polls. The order matters: InjectPad reads
 * gPadLooking to decide on movement keys, and the keyboard check must see the array before any
 * press is written into it.
 */
#include "game/app/controller_hook.h"

#include <cmath>

#include "engine/foundation/kesp_sprintf.h"
#include "game/app/my_app.h"
#include "game/app/pad_navigation.h"
#include "game/ui/dialog_joystick_button_grabber.h"
#include "game/world/world.h"

bool gPadSwallowed[Input::kPadButtonCount] = {};
int32_t gPadDirection = 0;
int32_t gPadRepeat = 0;
int32_t gPadDirectionHeld = 0;
int32_t gPadRepeatFrames = 0;
String gInjectedLog("");

namespace {

// MyApp::mKeyBindings slots.
enum : int {
    kKeyZoomIn = 0,
    kKeyZoomOut = 1,
    kControllerHookKeyLeft = 2,
    kControllerHookKeyRight = 3,
    kControllerHookKeyUp = 4,
    kControllerHookKeyDown = 5,
    kKeyJump = 6,
    kKeyShoot = 7,
    kKeyRocket = 8,
    kKeyRocketUp = 9,
    kKeyMenu = 10,
    kKeyMap = 11,
};
// MyApp::mPadBindings slot of the look mode.
constexpr int kPadLook = 7;

// The pad bindings that press keys, in the order they are tried.
struct PadAction {
    int pad;
    int key;
    const char* name;
};
// The numbers are slots of mPadBindings, paired with slots of mKeyBindings. Pad slot 7 is left out
// because it is the look mode, which presses no key.
const PadAction kPadActions[] = {
    {0, kKeyJump, "JUMP"},     {1, kKeyShoot, "SHOOT"},     {2, kKeyRocket, "ROCKET"}, {3, kKeyRocketUp, "ROCKETUP"},
    {4, kKeyZoomIn, "ZOOMIN"}, {5, kKeyZoomOut, "ZOOMOUT"}, {6, kKeyMap, "MAP"},       {8, kKeyMenu, "MENU"},
};

// A binding that names a logical pad button (negative ones read as large).
bool IsPadButton(int32_t binding) { return static_cast<uint32_t>(binding) < Input::kPadButtonCount; }

// The binding is a button not swallowed and down on the pad.
bool BoundButtonDown(int pad, int32_t binding) {
    // The range check must come first, since the binding then serves as an index into
    // gPadSwallowed.
    return IsPadButton(binding) && !gPadSwallowed[binding] && IsJoystickButtonDown(pad, binding);
}

// The axis with the larger deflection decides, and must pass 0.5; positive y is down. A stick at
// (0.6, 0.7) gives down, while an exact tie such as (0.6, 0.6) goes to the horizontal axis and
// gives right.
int32_t DirectionOf(KespPoint s) {
    if (std::fabs(s.y) > std::fabs(s.x)) {
        if (s.y > 0.5f) return kPadDown;
        if (s.y < -0.5f) return kPadUp;
        return kPadNone;
    }
    if (s.x > 0.5f) return kPadRight;
    if (s.x < -0.5f) return kPadLeft;
    return kPadNone;
}

// Steps the held direction and its auto-repeat.
void StepDirection(int32_t direction) {
    // Going straight from left to right counts as a new start, with no need to pass through the
    // centre.
    if (direction != kPadNone && direction != gPadDirectionHeld) {
        gPadDirection = direction;
        gPadRepeat = direction;
        gPadRepeatFrames = 0;
    } else if (direction != kPadNone) {
        const int32_t n = gPadRepeatFrames;
        gPadRepeatFrames = n + 1;
        const int32_t every = n < 120 ? 8 : 3;
        // The first repeat comes when n is 23, as 24 is the first multiple of 8 past the initial
        // wait. Repeats then follow every 8 updates up to n 119, and every 3 from n 122 on.
        if (n >= 19 && (n + 1) % every == 0) gPadRepeat = direction;
    }
    gPadDirectionHeld = direction;
}

// Whether the look binding holds the look mode on some pad that polls.
bool LookHeld(int padCount) {
    const int32_t look = gApp.mPadBindings[kPadLook];
    if (!IsPadButton(look)) return false;
    for (int pad = 0; pad < padCount; ++pad) {
        if (!gInputPtr->PollJoystick(pad)) continue;
        const Input::JoystickData& data = gInputPtr->Pad(pad);
        // The triggers also count by their analog value, so a light pull past 0.3 can hold the
        // look mode before the pad reports a button.
        if ((!gPadSwallowed[look] && IsJoystickButtonDown(pad, look)) ||
            (look == Input::kLeftTriggerButton && data.leftTrigger > 0.3f) ||
            (look == Input::kRightTriggerButton && data.rightTrigger > 0.3f))
            return true;
    }
    return false;
}

// One pad's keys, its part of mPadLastUsed and its part of the log line.
void InjectPad(unsigned char* keys, int pad, bool logging) {
    if (logging) gInjectedLog += Sprintf(" pad%d:", pad);
    const KespPoint stick = gInputPtr->Pad(pad).leftStick;
    const float x = stick.x;
    const float y = stick.y;
    const float lengthSquared = x * x + y * y;
    // Measured by length, not by axis: (0.4, 0.4) has a length of about 0.57 and marks the pad as
    // used, though it presses no movement key.
    if (lengthSquared > 0.0f && std::sqrt(lengthSquared) > 0.5f) gApp.mPadLastUsed = true;
    for (int b = 0; b < Input::kPadButtonCount; ++b)
        if (!gPadSwallowed[b] && IsJoystickButtonDown(pad, b)) gApp.mPadLastUsed = true;

    // While looking, the stick and d-pad press no movement keys, but the action buttons below
    // still work.
    if (!gPadLooking) {
        const int32_t* bound = gApp.mKeyBindings;
        if (x < -0.5f || BoundButtonDown(pad, Input::kDpadLeft)) PressKey(keys, bound[kControllerHookKeyLeft], "LEFT");
        if (x > 0.5f || BoundButtonDown(pad, Input::kDpadRight))
            PressKey(keys, bound[kControllerHookKeyRight], "RIGHT");
        // Up and down must also outweigh the sideways deflection, while left and right need only
        // the threshold. So (0.6, 0.55) presses right alone, and (0.6, 0.7) presses right and
        // down.
        if ((y < -0.5f && std::fabs(y) > std::fabs(x)) || BoundButtonDown(pad, Input::kDpadUp))
            PressKey(keys, bound[kControllerHookKeyUp], "UP");
        if ((y > 0.5f && std::fabs(y) > std::fabs(x)) || BoundButtonDown(pad, Input::kDpadDown))
            PressKey(keys, bound[kControllerHookKeyDown], "DOWN");
    }
    for (const PadAction& action : kPadActions)
        if (BoundButtonDown(pad, gApp.mPadBindings[action.pad]))
            PressKey(keys, gApp.mKeyBindings[action.key], action.name);
    if (logging) gInjectedLog += Sprintf(" [stick %.2f,%.2f]", x, y);
}

}  // namespace

void PressKey(unsigned char* keys, int32_t code, const char* name) {
    // The cast turns negative codes into large ones, so a single comparison rejects both ends. A
    // rejected code is still logged.
    if (static_cast<uint32_t>(code) < static_cast<uint32_t>(Input::kReadableKeys)) keys[code] = 1;
    if (!PadLogEnabled()) return;
    const String shortName = gInputPtr ? gInputPtr->GetShortKeyName(code) : Input_Core::GetShortKeyName(code);
    gInjectedLog += Sprintf(" %s(%s)", name, shortName.c());
}

void PadLogOnChange(const String& line) {
    // The last line written.
    static String aLastLog("");
    if (line == aLastLog) return;
    PadLog("%s", line.c());
    aLastLog = line;
}

void InjectControllerKeys(unsigned char* keys) {
    gPadDirection = kPadNone;
    gPadRepeat = kPadNone;
    gPadLooking = false;

    // Any key down at this point comes from outside the injection, so the keyboard takes over as
    // last used; InjectPad may set the flag again in the same update.
    for (int k = 0; k < Input_Core::kKeyCount; ++k)
        if (keys[k]) {
            gApp.mPadLastUsed = false;
            break;
        }

    const int padCount = gInputPtr ? gInputPtr->GetJoystickCount() : 0;
    // Done before the early returns, so a swallowed button is freed on release even while
    // injection is skipped. With no pads, nothing is down and all are freed.
    for (int b = 0; b < Input::kPadButtonCount; ++b) {
        if (!gPadSwallowed[b]) continue;
        bool down = false;
        for (int pad = 0; pad < padCount && !down; ++pad) down = IsJoystickButtonDown(pad, b);
        if (!down) gPadSwallowed[b] = false;
    }

    const bool logging = PadLogEnabled();
    if (!gApp.mUseController || gApp.mTouchControls) {
        if (logging)
            PadLogOnChange(Sprintf("INJECT skipped: usecontroller=%d touchcontrols=%d", gApp.mUseController ? 1 : 0,
                                   gApp.mTouchControls ? 1 : 0));
        return;
    }
    if (DialogJoystickButtonGrabber::gGrabbingCount > 0) {
        if (logging) PadLogOnChange(String("INJECT skipped: a pad button is being remapped"));
        return;
    }

    const KespPoint stick = PadUIStick();
    StepDirection(DirectionOf(stick));
    if (gInputPtr) gPadLooking = LookHeld(padCount);
    gPadLookDirection = stick;

    gInjectedLog = "";
    // Without gInputPtr the count is 0, which keeps the loop body from using a null pointer.
    for (int pad = 0; pad < padCount; ++pad)
        if (gInputPtr->PollJoystick(pad)) InjectPad(keys, pad, logging);
    if (logging) PadLogOnChange(Sprintf("INJECT%s", gInjectedLog.c()));
}
