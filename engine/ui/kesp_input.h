#pragma once
// Input: the engine's input object, owned by the application. While started
// it sits on the application's update list and, once per update, turns the
// platform's keyboard state and the application's mouse-button bits into the
// key state every screen reads: a key is down now (KeyState) or newly down in
// this update (KeyPressed). Two arrays alternate, this update's and the
// previous update's; an inject hook installed by the game may rewrite this
// update's array before anybody reads it. Key names are Input_Core's.
//
// The gamepad log (PadLogEnabled, PadLog) is Input_Core's; Update writes its
// heartbeat line. Main thread only.

#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/foundation/object.h"
#include "engine/math/kesp_point.h"
#include "engine/platform/input_core.h"

class Input;

// The one Input object (the application's member); null while none exists.
extern Input* gInputPtr;

class Input : public Object {
public:
    // Key codes of the mouse buttons in the key arrays.
    enum : int {
        kMouseLeft = 512,
        kMouseRight = 513,
        kMouseMiddle = 514,
        kMouseExtra1 = 515,
        kMouseExtra2 = 516,
    };
    // Codes readable through KeyState and KeyPressed: 0 to kReadableKeys - 1.
    static constexpr int kReadableKeys = 512;

    using InjectHook = void (*)(unsigned char* keys);

    Input();
    ~Input() override;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Starts the input service and joins the application's update list.
    void Go();
    // Leaves the update list and shuts the service down.
    void Stop();
    // Forwards to the platform, which does nothing: the key state stays.
    void Multitasking(bool foreground);

    // Flips the arrays; with the keyboard on, polls it, sets the mouse-button
    // keys from the application's bits (0x1 left, 0x2 right, 0x4 middle;
    // never on a touch device) and runs the inject hook; then the gamepad
    // log's heartbeat.
    void Update() override;

    // Down in this update's array. A key outside 0 to 511 prints its line and
    // reads as up.
    bool KeyState(int key);
    // Down in this update's array and up in the previous update's.
    bool KeyPressed(int key);
    // Zeroes both arrays; current stays.
    void ResetKeyboard();
    // This update's array.
    unsigned char* CurrentKeys() { return keys[current]; }

    bool PollJoystick(int index, Array<float>& axes, Array<uint16_t>& hats, Array<unsigned char>& buttons);
    void GetJoystickName(int index, String& out);
    bool CalibrateJoystick(int index, char* axis0, char* axis1, char* axis2, char* axis3, char* axis4, char* axis5,
                           Array<unsigned char>& buttonMap);
    // The long and the short display name; empty when the platform has none.
    String GetKeyName(int code);
    String GetShortKeyName(int code);
    int GetJoystickCount();
    // A pad's stick read from the platform: stick 0 the left one (axes 0 and
    // 1), stick 1 the right one (axes 2 and 3); (0, 0) for another stick or
    // a pad that does not answer.
    KespPoint GetJoystickDir(int pad, int stick);

    // ---- fields ----
    bool keyboardOn = true;
    // This update's and the previous update's key state (non-zero = down).
    unsigned char keys[2][Input_Core::kKeyCount];
    // Which of the two arrays is this update's.
    int32_t current = 0;
    // Called with this update's array after it is filled; set by the game.
    InjectHook injectHook = nullptr;
};
