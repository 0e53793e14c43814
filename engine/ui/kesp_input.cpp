#include "engine/ui/kesp_input.h"

#include <cstring>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/platform/os_core.h"

Input* gInputPtr = nullptr;

Input::Input() {
    std::memset(keys, 0, sizeof keys);
    gInputPtr = this;
}

Input::~Input() {
    if (gInputPtr == this) gInputPtr = nullptr;
}

void Input::Go() {
    Input_Core::Startup();
    Host().AddToUpdateList(this);
}

void Input::Stop() {
    Host().RemoveFromUpdateList(this);
    Input_Core::Shutdown();
}

void Input::Multitasking(bool foreground) { Input_Core::Multitasking(foreground); }

void Input::Update() {
    current = 1 - current;
    if (keyboardOn) {
        unsigned char* now = keys[current];
        Input_Core::PollKeyboard(now);
        if (!OS_Core::IsTouchDevice()) {
            const int bits = Host().AppMouseButtons();
            now[kMouseLeft] = (bits & 0x1) ? 1 : 0;
            now[kMouseRight] = (bits & 0x2) ? 1 : 0;
            now[kMouseMiddle] = (bits & 0x4) ? 1 : 0;
        }
        if (injectHook) injectHook(now);
    }
    // Counts the updates run while the gamepad log is on.
    static int32_t aUpdates = 0;
    if (PadLogEnabled()) {
        const int32_t taken = aUpdates++;
        if (taken % 300 == 0)
            PadLog("INPUT heartbeat updates=%d keyboard=%d injecthook=%d joysticks=%d", aUpdates, keyboardOn ? 1 : 0,
                   injectHook ? 1 : 0, Input_Core::GetJoystickCount());
    }
}

bool Input::KeyState(int key) {
    if (key < 0 || key >= kReadableKeys) {
        ConsoleOut("Input::KeyState() -> Key out of range: %d", key);
        return false;
    }
    return keys[current][key] != 0;
}

bool Input::KeyPressed(int key) {
    if (key < 0 || key >= kReadableKeys) {
        ConsoleOut("Input::KeyPressed() -> Key out of range: %d", key);
        return false;
    }
    return keys[current][key] != 0 && keys[1 - current][key] == 0;
}

void Input::ResetKeyboard() { std::memset(keys, 0, sizeof keys); }

bool Input::PollJoystick(int index, Array<float>& axes, Array<uint16_t>& hats, Array<unsigned char>& buttons) {
    return Input_Core::PollJoystick(index, axes, hats, buttons);
}

void Input::GetJoystickName(int index, String& out) { Input_Core::GetJoystickName(index, out); }

bool Input::CalibrateJoystick(int index, char* axis0, char* axis1, char* axis2, char* axis3, char* axis4, char* axis5,
                              Array<unsigned char>& buttonMap) {
    return Input_Core::CalibrateJoystick(index, axis0, axis1, axis2, axis3, axis4, axis5, buttonMap);
}

namespace {

// The platform's name, or the empty String when it gives none.
String NameOrEmpty(const String& name) { return name.TerminatedLength() > 0 ? name : String(); }

}  // namespace

String Input::GetKeyName(int code) { return NameOrEmpty(Input_Core::GetKeyName(code)); }

String Input::GetShortKeyName(int code) { return NameOrEmpty(Input_Core::GetShortKeyName(code)); }

int Input::GetJoystickCount() { return Input_Core::GetJoystickCount(); }

KespPoint Input::GetJoystickDir(int pad, int stick) {
    if (stick != 0 && stick != 1) return KespPoint(0.0f, 0.0f);
    Array<float> axes;
    Array<uint16_t> hats;
    Array<unsigned char> buttons;
    if (!Input_Core::PollJoystick(pad, axes, hats, buttons)) return KespPoint(0.0f, 0.0f);
    const int first = stick * 2;
    if (axes.mSize < first + 2) return KespPoint(0.0f, 0.0f);
    return KespPoint(axes[first], axes[first + 1]);
}
