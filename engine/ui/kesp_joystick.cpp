// Input's gamepad records: one per pad index, polled at most once per value
// of the application's update count, with the triggers as two extra buttons.

#include <cstring>
#include <string>

#include "engine/foundation/host.h"
#include "engine/ui/kesp_input.h"

// ---------------------------------------------------------------------------
// The pad platform

int PadPlatform::GetJoystickCount() { return Input_Core::GetJoystickCount(); }

bool PadPlatform::PollJoystick(int pad, Array<float>& axes, Array<uint16_t>& hats, Array<unsigned char>& buttons) {
    return Input_Core::PollJoystick(pad, axes, hats, buttons);
}

bool PadPlatform::CalibrateJoystick(int pad, char axes[6], Array<unsigned char>& buttonMap) {
    return Input_Core::CalibrateJoystick(pad, &axes[0], &axes[1], &axes[2], &axes[3], &axes[4], &axes[5], buttonMap);
}

void PadPlatform::GetJoystickName(int pad, String& out) { Input_Core::GetJoystickName(pad, out); }

namespace {

PadPlatform aCorePads;
PadPlatform* aPads = &aCorePads;

// A scratch hat entry the platform did not fill: no signed byte pair the
// platform writes (-1, 0, 1) looks like it.
constexpr uint16_t kNoHat = 0x8080;

// The platform reads names into a buffer of this many bytes.
constexpr size_t kNameBuffer = 2048;

// Changes only the 26 ASCII capitals, whatever the locale, so the bytes of a UTF-8 name pass
// through as they are.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

PadPlatform& ThePadPlatform() { return *aPads; }

// Only the pointer is kept, so an installed platform must outlive its use here. Records that are
// already calibrated keep the maps of the former platform until ResetJoysticks clears their flag.
void SetPadPlatform(PadPlatform* platform) { aPads = platform ? platform : &aCorePads; }

// ---------------------------------------------------------------------------
// Records

Input::JoystickData& Input::Pad(int pad) { return pads[pad]; }

int Input::GetJoystickCount() { return ThePadPlatform().GetJoystickCount(); }

// The range test comes first, so an absent pad gets no record here. The first query of an update
// count does the platform poll, and later ones in that count return at once with the same data,
// which lets the other queries call this freely.
bool Input::PollJoystick(int pad) {
    if (pad < 0 || pad >= GetJoystickCount()) return false;
    const int32_t now = Host().AppUpdateCount();
    if (Pad(pad).lastUpdate == now) return true;
    if (!Pad(pad).calibrated) CalibrateJoystick(pad);
    JoystickData& data = Pad(pad);
    // Must be set before Now() is used, because its lowest bit picks the array: count 8 fills
    // buttons[0] and leaves buttons[1] from count 7 as the state to compare with.
    data.lastUpdate = now;
    Array<unsigned char>& buttons = data.Now();

    // Shared by all pads; emptied before each poll so that nothing of another
    // pad's poll is read: missing axes read 0 and unfilled hats are marked.
    static Array<float> aAxes;
    static Array<uint16_t> aHats;
    aAxes.GuaranteeSize(Input_Core::kPadAxes, false);
    std::memset(aAxes.mData, 0, sizeof(float) * static_cast<size_t>(aAxes.mSize));
    for (int h = 0; h < aHats.mSize; ++h) aHats.mData[h] = kNoHat;

    ThePadPlatform().PollJoystick(pad, aAxes, aHats, buttons);

    // A map entry that is negative or beyond the polled axes reads as 0, a centred stick or a
    // released trigger.
    auto axis = [&data](int slot) {
        const int index = data.axisMap[slot];
        return (index >= 0 && index < aAxes.mSize) ? aAxes.mData[index] : 0.0f;
    };
    data.leftStick = KespPoint(axis(0), axis(1));
    data.rightStick = KespPoint(axis(2), axis(3));
    data.leftTrigger = axis(4);
    data.rightTrigger = axis(5);

    auto held = [&buttons](int physical) { return physical < buttons.mSize && buttons.mData[physical] != 0; };
    // Without a hat from the platform the d-pad buttons stand in for it, read by physical index
    // and not through buttonMap. Up and left are -1, as in a real hat value. With both opposite
    // directions held, down and right win because they are tested last.
    if (aHats.mSize == 0 || aHats.mData[0] == kNoHat) {
        data.hatX = 0;
        data.hatY = 0;
        if (held(kDpadUp)) data.hatY = -1;
        if (held(kDpadDown)) data.hatY = 1;
        if (held(kDpadLeft)) data.hatX = -1;
        if (held(kDpadRight)) data.hatX = 1;
    } else {
        // The low byte is x and the high byte y, both signed: 0xFF01 gives hatX 1 and hatY -1,
        // which is right and up.
        const uint16_t hat = aHats.mData[0];
        data.hatX = static_cast<int8_t>(hat & 0xFF);
        data.hatY = static_cast<int8_t>(hat >> 8);
    }

    const int left = kLeftTriggerButton < data.buttonMap.mSize ? data.buttonMap.mData[kLeftTriggerButton] : -1;
    const int right = kRightTriggerButton < data.buttonMap.mSize ? data.buttonMap.mData[kRightTriggerButton] : -1;
    // The triggers are written over the platform's bytes after the poll, so the down and pressed
    // queries treat them like any button. Exactly 0.9 still counts as up.
    if (left >= 0) buttons[left] = data.leftTrigger > 0.9f ? 1 : 0;
    if (right >= 0) buttons[right] = data.rightTrigger > 0.9f ? 1 : 0;
    return true;
}

// The map goes through unsigned bytes, so -1 travels as 255 and turns back into -1 on return.
// Logical buttons the platform did not map are filled up to 22 with -1, and the two trigger
// entries are then forced to their own indexes. A false answer leaves the flag down, so the next
// polling count calibrates again.
bool Input::CalibrateJoystick(int pad) {
    JoystickData& data = Pad(pad);
    char axes[6] = {};
    Array<unsigned char> map;
    map.GuaranteeSize(data.buttonMap.mSize, false);
    for (int b = 0; b < data.buttonMap.mSize; ++b) map.mData[b] = static_cast<unsigned char>(data.buttonMap.mData[b]);
    data.calibrated = ThePadPlatform().CalibrateJoystick(pad, axes, map);
    for (int a = 0; a < 6; ++a) data.axisMap[a] = static_cast<int8_t>(axes[a]);
    data.buttonMap.GuaranteeSize(map.mSize, false);
    for (int b = 0; b < map.mSize; ++b) data.buttonMap.mData[b] = static_cast<int8_t>(map.mData[b]);
    for (int b = data.buttonMap.mSize; b < kPadButtonCount; ++b) data.buttonMap[b] = -1;
    data.buttonMap[kLeftTriggerButton] = kLeftTriggerButton;
    data.buttonMap[kRightTriggerButton] = kRightTriggerButton;
    // Both arrays start at zero, so a button already held at the first poll after calibrating
    // counts as newly pressed.
    for (Array<unsigned char>& bytes : data.buttons) {
        bytes.GuaranteeSize(kPadButtonCount, false);
        std::memset(bytes.mData, 0, static_cast<size_t>(bytes.mSize));
    }
    return data.calibrated;
}

KespPoint Input::GetJoystickDir(int pad, int stick) {
    if (stick != 0 && stick != 1) return KespPoint(0.0f, 0.0f);
    if (!PollJoystick(pad)) return KespPoint(0.0f, 0.0f);
    return stick == 0 ? Pad(pad).leftStick : Pad(pad).rightStick;
}

KespPoint Input::GetJoystickHat(int pad) {
    if (!PollJoystick(pad)) return KespPoint(0.0f, 0.0f);
    const JoystickData& data = Pad(pad);
    return KespPoint(static_cast<float>(data.hatX), static_cast<float>(data.hatY));
}

String Input::GetJoystickName(int pad) {
    if (pad < 0 || pad >= GetJoystickCount()) return String("Invalid Joystick");
    String raw;
    ThePadPlatform().GetJoystickName(pad, raw);
    std::string name(raw.c());
    if (name.size() > kNameBuffer - 1) name.resize(kNameBuffer - 1);
    return CleanJoystickName(name.c_str());
}

// The order matters: the word goes first, then the equals signs, then the blanks. "=Pad
// (Controller) " becomes "=Pad  ", then "Pad  ", then "Pad". Null gives an empty name.
String Input::CleanJoystickName(const char* text) {
    std::string name(text ? text : "");
    static const char kWord[] = "(controller)";
    const size_t wordLength = sizeof kWord - 1;
    // Adding wordLength on the left avoids an unsigned wrap when the name is shorter than the 12
    // characters of the word.
    for (size_t at = 0; at + wordLength <= name.size(); ++at) {
        size_t k = 0;
        while (k < wordLength && LowerAscii(name[at + k]) == kWord[k]) ++k;
        if (k == wordLength) {
            name.erase(at, wordLength);
            break;
        }
    }
    std::string kept;
    kept.reserve(name.size());
    for (char c : name)
        if (c != '=') kept += c;
    // The unsigned cast keeps bytes above 127, which would be negative in a signed char, from
    // being taken for blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    size_t first = 0;
    size_t last = kept.size();
    while (first < last && blank(kept[first])) ++first;
    while (last > first && blank(kept[last - 1])) --last;
    return String(kept.substr(first, last - first).c_str());
}

// Setting lastUpdate to the current count makes further polls in this count return early with the
// zeroed data. The next count then polls and calibrates anew. The button map stays, but with empty
// button arrays no button reads as down.
void Input::ResetJoysticks() {
    const int32_t now = Host().AppUpdateCount();
    for (int i = 0; i < pads.mSize; ++i) {
        JoystickData& data = pads.mData[i];
        data.leftStick = KespPoint(0.0f, 0.0f);
        data.rightStick = KespPoint(0.0f, 0.0f);
        data.hatX = 0;
        data.hatY = 0;
        data.buttons[0].Reset();
        data.buttons[1].Reset();
        data.calibrated = false;
        data.leftTrigger = 0.0f;
        data.rightTrigger = 0.0f;
        std::memset(data.axisMap, 0, sizeof data.axisMap);
        data.lastUpdate = now;
    }
}

// ---------------------------------------------------------------------------
// Free queries on gInputPtr

bool IsJoystickButtonDown(int pad, int button) {
    if (!gInputPtr || button < 0 || !gInputPtr->PollJoystick(pad)) return false;
    Input::JoystickData& data = gInputPtr->Pad(pad);
    // Tested after the poll, since the first poll is what fills the button map.
    if (button >= data.buttonMap.mSize) return false;
    const int physical = data.buttonMap.mData[button];
    const Array<unsigned char>& now = data.Now();
    return physical >= 0 && physical < now.mSize && now.mData[physical] != 0;
}

// The map size is tested before polling: a pad that was never polled has an empty map and answers
// false here. Negative pads must be refused first because Pad indexes the array directly.
bool IsJoystickButtonPressed(int pad, int button) {
    if (!gInputPtr || pad < 0 || button < 0) return false;
    if (button >= gInputPtr->Pad(pad).buttonMap.mSize) return false;
    if (!gInputPtr->PollJoystick(pad) || !IsJoystickButtonDown(pad, button)) return false;
    Input::JoystickData& data = gInputPtr->Pad(pad);
    const int physical = data.buttonMap.mData[button];
    const Array<unsigned char>& before = data.Before();
    const unsigned char previous = physical < before.mSize ? before.mData[physical] : 0;
    // The current byte is known to be non-zero here, so with bytes of 0 and 1 a difference means
    // the button was up at the previous poll. A byte missing from the older array counts as up.
    return data.Now().mData[physical] != previous;
}

// The sum is not limited: both sticks and the hat held fully right give x = 3.
KespPoint GetJoystickDir(int pad) {
    if (!gInputPtr || !gInputPtr->PollJoystick(pad)) return KespPoint(0.0f, 0.0f);
    const Input::JoystickData& data = gInputPtr->Pad(pad);
    return KespPoint(data.leftStick.x + data.rightStick.x + static_cast<float>(data.hatX),
                     data.leftStick.y + data.rightStick.y + static_cast<float>(data.hatY));
}

// The scale applies to the sticks and not to the hat: with left x 0.5, right x 0.25, scale 2 and
// hat 1 the result is 2.5.
KespPoint GetJoystickDirClampThumbsticks(int pad, KespPoint scale) {
    if (!gInputPtr || !gInputPtr->PollJoystick(pad)) return KespPoint(0.0f, 0.0f);
    const Input::JoystickData& data = gInputPtr->Pad(pad);
    return KespPoint(data.leftStick.x * scale.x + data.rightStick.x * scale.x + static_cast<float>(data.hatX),
                     data.leftStick.y * scale.y + data.rightStick.y * scale.y + static_cast<float>(data.hatY));
}
