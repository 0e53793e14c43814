#pragma once
// Input: the engine's input object, owned by the application. While started
// it sits on the application's update list and refreshes the key array once
// per update: the keyboard from Input_Core, the mouse buttons from the
// application's button bits. Pads and key names are Input_Core's.
//
// The gamepad log (PadLogEnabled, PadLog) is Input_Core's as well.

#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/foundation/object.h"
#include "engine/platform/input_core.h"

class Input : public Object {
public:
    // Key codes of the mouse buttons in the key array.
    enum : int {
        kMouseLeft = 512,
        kMouseRight = 513,
        kMouseMiddle = 514,
        kMouseExtra1 = 515,
        kMouseExtra2 = 516,
    };

    Input();
    ~Input() override;

    // Starts the input service and joins the application's update list.
    void Go();
    // Leaves the update list and shuts the service down.
    void Stop();
    void Multitasking(bool foreground);

    // Polls the keyboard, then sets the mouse-button keys from the
    // application's bits (0x1 left, 0x2 right, 0x4 middle).
    void Update() override;

    bool PollJoystick(int index, Array<float>& axes, Array<uint16_t>& hats, Array<unsigned char>& buttons);
    void GetJoystickName(int index, String& out);
    bool CalibrateJoystick(int index, char* axis0, char* axis1, char* axis2, char* axis3, char* axis4, char* axis5,
                           Array<unsigned char>& buttonMap);
    String GetKeyName(int code);
    String GetShortKeyName(int code);
    int GetJoystickCount();

    // 1 while the key of that code is held (0 to kKeyCount - 1).
    unsigned char mKeys[Input_Core::kKeyCount];
};
