#pragma once
// The controller-to-key hook: once per update, before any reader sees the
// fresh key state, gamepad sticks, d-pads and buttons become presses of the
// keys bound to the same actions, so the game reads keys only. It also keeps
// the pad direction and swallow state the pad navigation functions read, the
// world's look mode and MyApp::mPadLastUsed, and with the gamepad log on
// writes one line per change of what it injects.

#include <cstdint>

#include "engine/foundation/kesp_string.h"
#include "engine/ui/kesp_input.h"

// Pad buttons consumed by a menu (PadUIPressed): ignored until up on every pad.
extern bool gPadSwallowed[Input::kPadButtonCount];
// Directions: 0 none, 1 left, 2 right, 3 up, 4 down.
enum : int32_t { kPadNone = 0, kPadLeft = 1, kPadRight = 2, kPadUp = 3, kPadDown = 4 };
// The direction that started in this update.
extern int32_t gPadDirection;
// The direction that started or auto-repeated in this update.
extern int32_t gPadRepeat;
// The previous update's direction and how long it has been held.
extern int32_t gPadDirectionHeld;
extern int32_t gPadRepeatFrames;
// This update's pad-log text.
extern String gInjectedLog;

// The inject hook: writes bytes of this update's 517-byte key array.
void InjectControllerKeys(unsigned char* keys);
// Presses a key code of 0 to 511 (others change nothing); with the log on
// appends " NAME(short key name)" to gInjectedLog.
void PressKey(unsigned char* keys, int32_t code, const char* name);
// Writes the line to the gamepad log unless it equals the last line written.
void PadLogOnChange(const String& line);
