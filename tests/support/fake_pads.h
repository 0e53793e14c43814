#pragma once
// A pad platform of pads the test sets by hand. It answers as Input_Core
// does: a gamepad gives six axes and 21 buttons (entries 21 to 25 read 0)
// and no hats; a raw joystick gives its own axes, hats and buttons.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/kesp_input.h"

struct FakePad {
    bool gamepad = true;
    // Left x, left y, right x, right y, left trigger, right trigger (gamepads).
    std::vector<float> axes = std::vector<float>(6, 0.0f);
    // Low byte x, high byte y (raw joysticks only).
    std::vector<uint16_t> hats;
    std::vector<unsigned char> buttons = std::vector<unsigned char>(21, 0);
    std::string name = "Fake Pad";

    void Hold(int button, bool down = true) {
        if (button >= static_cast<int>(buttons.size())) buttons.resize(button + 1, 0);
        buttons[button] = down ? 1 : 0;
    }
    void Stick(float x, float y) {
        axes[0] = x;
        axes[1] = y;
    }
};

class FakePads : public PadPlatform {
public:
    FakePads() { SetPadPlatform(this); }
    ~FakePads() override { SetPadPlatform(nullptr); }
    FakePads(const FakePads&) = delete;
    FakePads& operator=(const FakePads&) = delete;

    int GetJoystickCount() override { return static_cast<int>(pads.size()); }
    bool PollJoystick(int pad, Array<float>& axes, Array<uint16_t>& hats, Array<unsigned char>& buttons) override {
        if (pad < 0 || pad >= GetJoystickCount()) return false;
        ++polls;
        const FakePad& p = pads[pad];
        const int axisCount = static_cast<int>(p.axes.size());
        axes.GuaranteeSize(axisCount, false);
        for (int a = 0; a < axisCount; ++a) axes[a] = p.axes[a];
        const int buttonCount = static_cast<int>(p.buttons.size());
        if (p.gamepad) {
            buttons.GuaranteeSize(26, false);
            for (int b = 0; b < buttons.mSize; ++b) buttons[b] = (b < 21 && b < buttonCount) ? p.buttons[b] : 0;
            return true;
        }
        const int hatCount = static_cast<int>(p.hats.size());
        hats.GuaranteeSize(hatCount, false);
        for (int h = 0; h < hatCount; ++h) hats[h] = p.hats[h];
        buttons.GuaranteeSize(buttonCount, false);
        for (int b = 0; b < buttonCount; ++b) buttons[b] = p.buttons[b];
        return true;
    }
    bool CalibrateJoystick(int pad, char axes[6], Array<unsigned char>& buttonMap) override {
        ++calibrations;
        for (int a = 0; a < 6; ++a) axes[a] = static_cast<char>(a);
        buttonMap.GuaranteeSize(26, false);
        for (int b = 0; b < buttonMap.mSize; ++b) buttonMap[b] = static_cast<unsigned char>(b);
        (void)pad;
        return true;
    }
    void GetJoystickName(int pad, String& out) override {
        out = (pad >= 0 && pad < GetJoystickCount()) ? pads[pad].name.c_str() : "Unknown";
    }

    std::vector<FakePad> pads;
    int polls = 0;
    int calibrations = 0;
};
