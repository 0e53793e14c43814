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
    pads.Reset();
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
                   injectHook ? 1 : 0, ThePadPlatform().GetJoystickCount());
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

namespace {

// The platform's name, or the empty String when it gives none.
String NameOrEmpty(const String& name) { return name.TerminatedLength() > 0 ? name : String(); }

}  // namespace

String Input::GetKeyName(int code) { return NameOrEmpty(Input_Core::GetKeyName(code)); }

String Input::GetShortKeyName(int code) { return NameOrEmpty(Input_Core::GetShortKeyName(code)); }
