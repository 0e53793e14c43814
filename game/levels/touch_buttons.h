#pragma once
// TouchButtons: the on-screen buttons a level shows for touch play. The World
// owns one set: 0 steering pad, 1 jump, 2 shoot, 3 rocket, 4 rocket up.
//
// A hold button stays pressed while the touch that pressed it is down; a tap
// button reports its press once and is then released. A finger sliding across
// tap buttons presses each one it enters, at most once every 15 application
// updates per button. Every press remembers the touch point relative to the
// button's centre, so a button can serve as a stick.
//
// "Now" is the application's update count; the current touch is the id of
// the touch whose event is being delivered (both through the installed
// services). Main thread only.

#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class TouchButtons {
public:
    struct ButtonStruct {
        int32_t id = 0;
        KespRect rect;
        bool pressed = false;
        // Touch point minus the rectangle's centre, at the last press or move.
        KespPoint offset;
        bool hold = false;
        bool disabled = false;
        // The touch that holds the button, -1 for none.
        int32_t touch = -1;
        // The update count from which a sliding finger may press it again.
        int32_t readyAt = 0;
    };

    // Updates between two presses of a tap button by a sliding finger.
    static constexpr int32_t kSlideLockout = 15;

    TouchButtons() = default;
    virtual ~TouchButtons();
    TouchButtons(const TouchButtons&) = delete;
    TouchButtons& operator=(const TouchButtons&) = delete;

    void AddButton(int id, KespRect rect, bool hold);
    // Enables (or disables) every button with the id; a pressed button stays
    // pressed. The installed services hear of it afterwards.
    void EnableButton(int id, bool on);
    // Moves every button with the id so that its centre is the point.
    void MoveButton(int id, KespPoint centre);
    // The first button's rectangle; (-9999, -9999, 0, 0) for an unknown id.
    KespRect GetButtonRect(int id);
    // Whether the first button with the id is pressed; where (may be null)
    // receives its offset. Reading a pressed tap button releases it.
    bool IsPressed(int id, KespPoint* where);
    // Releases every button (touch and lockout stay).
    void Reset();

    // The touch events, in the owner's coordinates. MouseDown answers whether
    // it pressed a button; MouseUp does not use the point.
    bool MouseDown(int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(int x, int y);

    // The first enabled button whose hit area holds the point (flag unused).
    ButtonStruct* GetButton(int x, int y, bool flag);
    // The first button held by the touch, after releasing its hold on it.
    ButtonStruct* GetButtonFromHash(int touch);
    // Among enabled pressed (respectively not pressed) buttons: the first
    // whose rectangle holds the point, else with nearest the one whose centre
    // is nearest (below 999 units).
    ButtonStruct* GetPressedButton(int x, int y, bool nearest);
    ButtonStruct* GetNotPressedButton(int x, int y, bool nearest);
    // Presses the button as a touch start does; a tap button still locked out
    // stays unpressed.
    void Press(ButtonStruct* button, int x, int y);

    // ---- for drivers and tests ----
    // Whether the first button with the id is enabled.
    bool IsEnabled(int id);
    // Presses (when enabled) or releases the first button with the id, its
    // offset set to where; no touch holds it.
    void SetPressed(int id, bool pressed, KespPoint where);
    int Count() const { return buttonList.mCount; }

    PointerList<ButtonStruct*> buttonList;
    PointerList<ButtonStruct*> slideList;

private:
    ButtonStruct* Find(int id);
    ButtonStruct* Pick(int x, int y, bool wantPressed, bool nearest);
};
