/*
 * Turns touch events into pressed flags that the game polls through IsPressed. MouseDown and
 * MouseMove look up the button under the finger by its enlarged hit area and record the press and
 * the offset from its centre; IsPressed hands that out and uses up the press of a tap button.
 * readyAt, counted in application updates, spaces out presses made by sliding or through Press.
 * slideList remembers tap buttons a finger has slid onto, so that staying there does not press
 * again. buttonList owns the buttons, and its order decides between overlapping ones; slideList
 * only borrows them.
 */
#include "game/levels/touch_buttons.h"

#include "engine/foundation/host.h"
#include "game/levels/game_services.h"

namespace {

// The hit area reaches this far beyond the rectangle on each side.
constexpr float kGrowX = 4.0f;
constexpr float kGrowY = 7.0f;
// Nearest-centre searches look no farther than 999 units (squared).
constexpr float kNearestLimit = 998001.0f;
// A new button's lockout lies this far in the past.
constexpr int32_t kReadyLongAgo = 1000;

int32_t TouchButtonsNow() { return Host().AppUpdateCount(); }
int32_t CurrentTouch() { return Services().CurrentTouchID(); }

KespPoint Centre(const KespRect& r) { return KespPoint(r.x + r.w / 2.0f, r.y + r.h / 2.0f); }

bool InHitArea(const TouchButtons::ButtonStruct& b, float x, float y) {
    // The size grows by twice the margin because the origin moves out by one: a 40 by 40 button at
    // (100, 100) is hit from x 96 to 144 and y 93 to 147.
    KespRect area(b.rect.x - kGrowX, b.rect.y - kGrowY, b.rect.w + 2.0f * kGrowX, b.rect.h + 2.0f * kGrowY);
    return area.ContainsPoint(x, y);
}

KespPoint Offset(const TouchButtons::ButtonStruct& b, float x, float y) {
    KespPoint c = Centre(b.rect);
    return KespPoint(x - c.x, y - c.y);
}

}  // namespace

TouchButtons::~TouchButtons() {
    // Only buttonList deletes; slideList holds some of the same pointers, and deleting through it
    // would free them twice.
    for (int i = 0; i < buttonList.mCount; ++i) delete buttonList.mItems[i];
    buttonList.Clear();
    slideList.Clear();
}

TouchButtons::ButtonStruct* TouchButtons::Find(int id) {
    for (int i = 0; i < buttonList.mCount; ++i)
        if (buttonList.mItems[i]->id == id) return buttonList.mItems[i];
    return nullptr;
}

// Ids are not checked for duplicates. Find then sees only the first such button, while
// EnableButton and MoveButton act on all of them.
void TouchButtons::AddButton(int id, KespRect rect, bool hold) {
    ButtonStruct* b = new ButtonStruct;
    b->id = id;
    b->rect = rect;
    b->hold = hold;
    // A lockout already over lets the first slide or Press count at once; at update 5 this is
    // -995, which the signed count allows.
    b->readyAt = TouchButtonsNow() - kReadyLongAgo;
    buttonList.Add(b);
}

void TouchButtons::EnableButton(int id, bool on) {
    for (int i = 0; i < buttonList.mCount; ++i)
        if (buttonList.mItems[i]->id == id) buttonList.mItems[i]->disabled = !on;
    Services().EnableButton(*this, id, on);
}

void TouchButtons::MoveButton(int id, KespPoint centre) {
    for (int i = 0; i < buttonList.mCount; ++i) {
        ButtonStruct* b = buttonList.mItems[i];
        if (b->id != id) continue;
        // Size is kept: a width of 40 centred on x 100 starts at 80. The stored offset is not
        // recomputed and refers to the old centre until the next press or move.
        b->rect.x = centre.x - b->rect.w / 2.0f;
        b->rect.y = centre.y - b->rect.h / 2.0f;
    }
}

KespRect TouchButtons::GetButtonRect(int id) {
    ButtonStruct* b = Find(id);
    return b ? b->rect : KespRect(-9999.0f, -9999.0f, 0.0f, 0.0f);
}

bool TouchButtons::IsPressed(int id, KespPoint* where) {
    ButtonStruct* b = Find(id);
    if (!b || !b->pressed) return false;
    if (where) *where = b->offset;
    // The press of a tap button goes to the first caller; a second call finds it released. When
    // the answer is false, where is not written.
    if (!b->hold) b->pressed = false;
    return true;
}

void TouchButtons::Reset() {
    for (int i = 0; i < buttonList.mCount; ++i) buttonList.mItems[i]->pressed = false;
}

TouchButtons::ButtonStruct* TouchButtons::GetButton(int x, int y, bool) {
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    for (int i = 0; i < buttonList.mCount; ++i) {
        ButtonStruct* b = buttonList.mItems[i];
        if (!b->disabled && InHitArea(*b, fx, fy)) return b;
    }
    return nullptr;
}

TouchButtons::ButtonStruct* TouchButtons::GetButtonFromHash(int touch) {
    for (int i = 0; i < buttonList.mCount; ++i) {
        ButtonStruct* b = buttonList.mItems[i];
        if (b->touch == touch) {
            // Only the hold is dropped; pressed stays as it was.
            b->touch = -1;
            return b;
        }
    }
    return nullptr;
}

// Uses the bare rectangle, not the enlarged hit area. A button containing the point wins at once,
// even over one whose centre is closer.
TouchButtons::ButtonStruct* TouchButtons::Pick(int x, int y, bool wantPressed, bool nearest) {
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    ButtonStruct* best = nullptr;
    float bestDistance = kNearestLimit;
    for (int i = 0; i < buttonList.mCount; ++i) {
        ButtonStruct* b = buttonList.mItems[i];
        if (b->disabled || b->pressed != wantPressed) continue;
        if (b->rect.ContainsPoint(fx, fy)) return b;
        KespPoint c = Centre(b->rect);
        const float dx = fx - c.x;
        const float dy = fy - c.y;
        // Squared distances are compared, so no root is needed: 30 across and 40 down give 2500,
        // for a distance of 50. On a tie the earlier button stays.
        const float d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = b;
        }
    }
    return nearest ? best : nullptr;
}

TouchButtons::ButtonStruct* TouchButtons::GetPressedButton(int x, int y, bool nearest) {
    return Pick(x, y, true, nearest);
}

TouchButtons::ButtonStruct* TouchButtons::GetNotPressedButton(int x, int y, bool nearest) {
    return Pick(x, y, false, nearest);
}

void TouchButtons::Press(ButtonStruct* b, int x, int y) {
    // Null is accepted, so a lookup that found nothing can be passed straight in.
    if (!b) return;
    const int32_t now = TouchButtonsNow();
    // A tap pressed at update 100 is ready at 115: Press is refused at 114 and accepted at 115.
    // Hold buttons ignore the lockout.
    if (!b->hold && b->readyAt > now) return;
    b->pressed = true;
    b->offset = Offset(*b, static_cast<float>(x), static_cast<float>(y));
    b->touch = CurrentTouch();
    if (!b->hold) b->readyAt = now + kSlideLockout;
}

bool TouchButtons::MouseDown(int x, int y) {
    ButtonStruct* b = GetButton(x, y, false);
    if (b) {
        const int32_t now = TouchButtonsNow();
        // A new touch does not look at the lockout, unlike Press and MouseMove; it only starts a
        // new one for tap buttons.
        b->readyAt = now;
        b->pressed = true;
        b->offset = Offset(*b, static_cast<float>(x), static_cast<float>(y));
        b->touch = CurrentTouch();
        if (!b->hold) b->readyAt = now + kSlideLockout;
    }
    // Cleared even when no button was hit. The list is shared by all touches, so this restarts the
    // slide tracking of every finger.
    slideList.Clear();
    return b != nullptr;
}

void TouchButtons::MouseMove(int x, int y) {
    ButtonStruct* b = GetButton(x, y, false);
    if (!b) return;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // A slide press needs a button not marked with this touch's id, so the finger that pressed it
    // does not press it again by moving. Hold buttons are left out.
    if (b->touch != CurrentTouch() && !b->hold && slideList.Find(b) == -1) {
        const int32_t now = TouchButtonsNow();
        if (b->readyAt <= now) {
            b->pressed = true;
            b->readyAt = now + kSlideLockout;
        }
        // The slide does not hold the button, so lifting a finger whose id is not -1 leaves the
        // press for IsPressed to collect.
        b->touch = -1;
        // Listed even if the lockout refused the press: entering at 110 with readyAt 115 gives
        // none, and staying inside the rectangle past 115 does not either.
        slideList.Add(b);
    }
    // Done for hold buttons too, which lets a stick follow the finger; outside the hit area the
    // last offset remains.
    b->offset = Offset(*b, fx, fy);
    for (int i = 0; i < slideList.mCount; ++i) {
        if (!slideList.mItems[i]->rect.ContainsPoint(fx, fy)) {
            slideList.Remove(i);
            // Another item may now stand at this index, so it is looked at again.
            --i;
        }
    }
}

void TouchButtons::MouseUp(int, int) {
    // Every button the touch holds is released, not only the first: the
    // first finger and the mouse have the id -1, which is also the "no touch"
    // of every button that no touch holds, so the first match alone could be
    // an idle button and leave the held one pressed for good.
    const int32_t touch = CurrentTouch();
    for (int i = 0; i < buttonList.mCount; ++i) {
        ButtonStruct* b = buttonList.mItems[i];
        if (b->touch == touch) {
            b->touch = -1;
            b->pressed = false;
        }
    }
    slideList.Clear();
}

bool TouchButtons::IsEnabled(int id) {
    ButtonStruct* b = Find(id);
    return b && !b->disabled;
}

void TouchButtons::SetPressed(int id, bool pressed, KespPoint where) {
    ButtonStruct* b = Find(id);
    if (!b) return;
    // The lockout is neither consulted nor started here, and a disabled button ends up released
    // whatever was asked.
    b->pressed = pressed && !b->disabled;
    b->offset = where;
    b->touch = -1;
}
