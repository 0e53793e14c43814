/*
 * Keeps two snapshots of the key states, with the mouse buttons stored as extra keys, and swaps
 * them on each update so that KeyPressed can compare the new one with the last. Mouse events noted
 * between updates are merged into the polled bits, so a quick click is not lost. Go must run
 * before updates arrive, and Stop undoes it in reverse order.
 */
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
            static constexpr int kSlots[3] = {kMouseLeft, kMouseRight, kMouseMiddle};
            for (int i = 0; i < 3; ++i) {
                // A click inside one update leaves the bits as they were: its
                // press counts in this update, its release in the next.
                MouseEvents& e = mMouseEvents[i];
                bool down = (bits & (1 << i)) != 0;
                // A release noted while the button last read as down must show as up for one
                // update. If a press followed it, e.down carries that press into the next update,
                // so release and press are both seen.
                if (e.polled && e.up) {
                    down = false;
                    e.down = e.downAfterUp;
                } else {
                    // A click that began and ended since the last update has bit 0 but e.down set:
                    // it reads as down now and as up next time.
                    down = down || e.down;
                    e.down = false;
                }
                e.up = false;
                e.downAfterUp = false;
                e.polled = down;
                now[kSlots[i]] = down ? 1 : 0;
            }
        } else {
            for (MouseEvents& e : mMouseEvents) e = MouseEvents();
        }
        // The hook runs last, so it can override both polled keys and mouse slots.
        if (injectHook) injectHook(now);
    }
    // Counts the updates run while the gamepad log is on.
    static int32_t aUpdates = 0;
    if (PadLogEnabled()) {
        const int32_t taken = aUpdates++;
        // Logs on the first update and then on every 300th after it, so the printed counts are 1,
        // 301, 601.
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
    // True only in the update where the key goes down.
    return keys[current][key] != 0 && keys[1 - current][key] == 0;
}

// Both snapshots are cleared, so a key still held counts as newly pressed at the next poll.
void Input::ResetKeyboard() { std::memset(keys, 0, sizeof keys); }

void Input::NoteMouseButton(int bit, bool down) {
    // The index matches the bit order and kSlots in Update: left, right, middle. Other bits are
    // ignored.
    const int i = bit == 0x1 ? 0 : bit == 0x2 ? 1 : bit == 0x4 ? 2 : -1;
    if (i < 0) return;
    MouseEvents& e = mMouseEvents[i];
    if (down) {
        e.down = true;
        if (e.up) e.downAfterUp = true;
    } else {
        e.up = true;
    }
}

namespace {

// The platform's name, or the empty String when it gives none.
String NameOrEmpty(const String& name) { return name.TerminatedLength() > 0 ? name : String(); }

}  // namespace

String Input::GetKeyName(int code) { return NameOrEmpty(Input_Core::GetKeyName(code)); }

String Input::GetShortKeyName(int code) { return NameOrEmpty(Input_Core::GetShortKeyName(code)); }
