#pragma once
// Input: the engine's input object, owned by the application. While started
// it sits on the application's update list and, once per update, turns the
// platform's keyboard state and the application's mouse-button bits into the
// key state every screen reads: a key is down now (KeyState) or newly down in
// this update (KeyPressed). Two arrays alternate, this update's and the
// previous update's; an inject hook installed by the game may rewrite this
// update's array before anybody reads it. Key names are Input_Core's.
//
// It also keeps one record per gamepad, polled at most once per value of the
// application's update count, and answers the pad queries from it.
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
    // never on a touch device) and the clicks noted since the last update,
    // and runs the inject hook; then the gamepad log's heartbeat.
    void Update() override;

    // Notes a press or a release of an application mouse button (bit 0x1,
    // 0x2 or 0x4) for the next update: a click pressed and released between
    // two updates reads down in the first and up in the next, as key taps do.
    void NoteMouseButton(int bit, bool down);

    // Down in this update's array. A key outside 0 to 511 prints its line and
    // reads as up.
    bool KeyState(int key);
    // Down in this update's array and up in the previous update's.
    bool KeyPressed(int key);
    // Zeroes both arrays; current stays.
    void ResetKeyboard();
    // This update's array.
    unsigned char* CurrentKeys() { return keys[current]; }

    // The long and the short display name; empty when the platform has none.
    String GetKeyName(int code);
    String GetShortKeyName(int code);

    // ---- gamepads ----
    // Logical buttons: 0 to 20 SDL's gamepad buttons (11 to 14 the d-pad up,
    // down, left, right), 21 and 22 the left and right trigger beyond 0.9.
    static constexpr int kPadButtonCount = 23;
    static constexpr int kLeftTriggerButton = 21;
    static constexpr int kRightTriggerButton = 22;
    static constexpr int kDpadUp = 11;
    static constexpr int kDpadDown = 12;
    static constexpr int kDpadLeft = 13;
    static constexpr int kDpadRight = 14;

    // One pad's state for the update count it was last polled at.
    struct JoystickData {
        int32_t lastUpdate = -9999;
        KespPoint leftStick;
        KespPoint rightStick;
        int32_t hatX = 0;
        int32_t hatY = 0;
        // Button bytes by physical index; buttons[lastUpdate mod 2] is this
        // update's, the other the previous poll's.
        Array<unsigned char> buttons[2];
        float leftTrigger = 0.0f;
        float rightTrigger = 0.0f;
        // Platform axis of left x, left y, right x, right y, left and right trigger.
        int8_t axisMap[6] = {};
        // Physical button of each logical button; -1 none.
        Array<int8_t> buttonMap;
        bool calibrated = false;

        // This update's button bytes and the previous poll's.
        Array<unsigned char>& Now() { return buttons[lastUpdate & 1]; }
        Array<unsigned char>& Before() { return buttons[1 - (lastUpdate & 1)]; }
    };

    // The number of pads the platform reports now.
    int GetJoystickCount();
    // Makes the pad's record fresh for this update count (polling the
    // platform at most once per count); false for an absent pad.
    bool PollJoystick(int pad);
    // Fills the axis and button maps; answers the calibrated flag.
    bool CalibrateJoystick(int pad);
    int GetJoystickButtonCount(int pad) {
        (void)pad;
        return kPadButtonCount;
    }
    // Stick 0 the left one, 1 the right one; (0, 0) for another stick or a
    // pad that does not poll.
    KespPoint GetJoystickDir(int pad, int stick);
    // (hatX, hatY); (0, 0) for a pad that does not poll.
    KespPoint GetJoystickHat(int pad);
    // The platform's name cleaned by CleanJoystickName; "Invalid Joystick"
    // for an absent pad.
    String GetJoystickName(int pad);
    // Every record idle until the next update; calibrated again at its next poll.
    void ResetJoysticks();
    bool HasAccelerometer() { return false; }
    Vector PollAccelerometer() { return Vector(0.0f, 0.0f, 0.0f); }
    // The record of a pad index, made when first asked for.
    JoystickData& Pad(int pad);

    // A device name as the game shows it: the first "(controller)" (any case)
    // and every "=" removed, bytes 0 to 32 trimmed at both ends.
    static String CleanJoystickName(const char* name);

    // ---- fields ----
    bool keyboardOn = true;
    // This update's and the previous update's key state (non-zero = down).
    unsigned char keys[2][Input_Core::kKeyCount];
    // Which of the two arrays is this update's.
    int32_t current = 0;
    // Called with this update's array after it is filled; set by the game.
    InjectHook injectHook = nullptr;
    // One record per pad index.
    Array<JoystickData> pads;

private:
    // Per mouse button (left, right, middle), since the last update: a press
    // seen, a release seen, a press seen after the first release; and what
    // the last update read.
    struct MouseEvents {
        bool down = false;
        bool up = false;
        bool downAfterUp = false;
        bool polled = false;
    };
    MouseEvents mMouseEvents[3];
};

// Down on the pad in this update: the pad polls, the logical button maps to
// a physical one and that byte is non-zero.
bool IsJoystickButtonDown(int pad, int button);
// Down now and not at the previous poll; never polls a pad that no other
// query has polled.
bool IsJoystickButtonPressed(int pad, int button);
// Left stick + right stick + hat; (0, 0) when the pad does not poll.
KespPoint GetJoystickDir(int pad);
// Both sticks scaled component by component, plus the hat.
KespPoint GetJoystickDirClampThumbsticks(int pad, KespPoint scale);

// Where Input reads its pads: Input_Core, unless a test installs another.
class PadPlatform {
public:
    virtual ~PadPlatform() = default;
    virtual int GetJoystickCount();
    virtual bool PollJoystick(int pad, Array<float>& axes, Array<uint16_t>& hats, Array<unsigned char>& buttons);
    // axes: six platform axis indexes.
    virtual bool CalibrateJoystick(int pad, char axes[6], Array<unsigned char>& buttonMap);
    virtual void GetJoystickName(int pad, String& out);
};
// The pad platform in force; never null.
PadPlatform& ThePadPlatform();
// Installs a pad platform; null restores Input_Core's.
void SetPadPlatform(PadPlatform* platform);
