#pragma once
// The pad navigation functions menus use: whether the pad drives the menus,
// the direction pushed, a button pressed (and swallowed so it presses no key
// until released), and the pulsing focus frame. They read the state the
// controller-to-key hook keeps, after it ran for the update. Beside them the
// keys that drive the same focus: the arrows, Enter, keypad Enter and Space.

#include <cstdint>

#include "engine/math/graphics_types.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class CPU;
class Sprite;

// Controllers on, touch controls off and at least one pad connected.
bool PadUIActive();
// The logical button (0 to 22) went down on some pad in this update and was
// not swallowed: marks it swallowed. False for any other number.
bool PadUIPressed(int32_t button);
// The direction that started in this update; one reader per update gets it.
int32_t PadUIDirection();
// The started or auto-repeated direction; one reader per update gets it.
int32_t PadUIDirectionRepeating();
// All pads' left sticks and d-pads, each component clamped to -1..1.
KespPoint PadUIStick();
// The sum of all pads' right sticks, not clamped.
KespPoint PadUIRightStick();
// The focus frame's colour at an update count: (1, 0.8, 0.15) with an alpha
// swinging between 0.6 and 1 once every 60 updates.
Color PadFrameColor(int32_t updateCount);
// The frame's four bars 3 units thick inside the rectangle: top, bottom,
// left, right.
void PadFrameBars(const KespRect& rect, KespRect bars[4]);
// Draws the pulsing focus frame inside the rectangle; the colour ends white.
void DrawPadFrame(KespRect rect);
// The frame of the sprite's size centred on the point.
void DrawPadFocus(const Sprite& sprite, KespPoint centre);

// Touch controls off: the keys move the native menus' focus and act on it.
bool KeyUIActive();
// The arrow key that went down in this update as a direction (kPadLeft to
// kPadDown), kPadNone when none did.
int32_t KeyUIDirection();
// Enter, keypad Enter or Space went down in this update.
bool KeyUIConfirm();
// The arrow keys held down in this update as a stick: each axis -1, 0 or 1.
KespPoint KeyUIStick();
// The screen is the application's newest live child but for the overlays
// drawn above everything (the developer console, the achievement banner):
// nothing (a message box, a dialog, a transition) lies over it, so the keys
// are its own.
bool IsNewestScreen(const CPU* screen);
