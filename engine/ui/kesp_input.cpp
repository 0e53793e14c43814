#include "engine/ui/kesp_input.h"

#include <cstring>

#include "engine/foundation/host.h"

Input::Input() { std::memset(mKeys, 0, sizeof mKeys); }

Input::~Input() = default;

void Input::Go() {
    Input_Core::Startup();
    Host().AddToUpdateList(this);
}

void Input::Stop() {
    Host().RemoveFromUpdateList(this);
    Input_Core::Shutdown();
}

void Input::Multitasking(bool foreground) {}

void Input::Update() {
    Input_Core::PollKeyboard(mKeys);
    const int bits = Host().AppMouseButtons();
    mKeys[kMouseLeft] = (bits & 0x1) ? 1 : 0;
    mKeys[kMouseRight] = (bits & 0x2) ? 1 : 0;
    mKeys[kMouseMiddle] = (bits & 0x4) ? 1 : 0;
}

bool Input::PollJoystick(int index, Array<float>& axes, Array<uint16_t>& hats, Array<unsigned char>& buttons) {
    return Input_Core::PollJoystick(index, axes, hats, buttons);
}

void Input::GetJoystickName(int index, String& out) { Input_Core::GetJoystickName(index, out); }

bool Input::CalibrateJoystick(int index, char* axis0, char* axis1, char* axis2, char* axis3, char* axis4, char* axis5,
                              Array<unsigned char>& buttonMap) {
    return Input_Core::CalibrateJoystick(index, axis0, axis1, axis2, axis3, axis4, axis5, buttonMap);
}

String Input::GetKeyName(int code) { return Input_Core::GetKeyName(code); }

String Input::GetShortKeyName(int code) { return Input_Core::GetShortKeyName(code); }

int Input::GetJoystickCount() { return Input_Core::GetJoystickCount(); }
