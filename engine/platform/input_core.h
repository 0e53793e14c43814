#pragma once
// Input_Core: the platform side of the engine's input: the keyboard state by
// scancode (0-511, plus 512-516 for the mouse buttons, filled by the engine),
// key names, and gamepads or raw joysticks by pad index (a position in SDL's
// list of joysticks) with a fixed dead zone. Buttons of a gamepad are
// positional (south, east, west, north, ...); entries 21-25 are always 0.

#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"

struct _SDL_GameController;
struct _SDL_Joystick;
union SDL_Event;

namespace Input_Core {

constexpr int kKeyCount = 517;
constexpr int kPadButtons = 26;
constexpr int kPadAxes = 6;

extern Array<_SDL_GameController*> gGameControllerList;
extern Array<_SDL_Joystick*> gJoystickList;

void Startup();
// Closes every open gamepad; raw joysticks stay open.
void Shutdown();
// Loads "data://gamecontrollerdb.txt"; answers SDL's result (mappings added, or -1).
int MapJoysticks();
void Multitasking(bool foreground);
void AcquireKeyboard();

// keys: kKeyCount bytes; SDL's keyboard state, the rest 0. A key pressed
// and released since the last poll reads down in this poll and up in the
// next; one released and pressed again reads up, then down.
void PollKeyboard(unsigned char* keys);
// Notes a key event of the platform's pump for the next poll.
void NoteKeyEvent(int scancode, bool down);
// Forgets the noted events and the last polled state.
void ResetKeyEvents();
String GetKeyName(int code);
String GetShortKeyName(int code);

int GetJoystickCount();
// SDL's instance id of the pad; 0 for an index outside the list.
unsigned PadDeviceID(int index);
// Opens the pad as a gamepad, else as a raw joystick, unless one is open already.
void AttachJoystick(int index);
// "Unknown" for an index outside the list.
void GetJoystickName(int index, String& out);
// Hats: low byte x, high byte y, each a signed byte -1, 0 or 1 (y -1 is up).
// False for an index outside the list.
bool PollJoystick(int index, Array<float>& axes, Array<uint16_t>& hats, Array<unsigned char>& buttons);
bool CalibrateJoystick(int index, char* axis0, char* axis1, char* axis2, char* axis3, char* axis4, char* axis5,
                       Array<unsigned char>& buttonMap);
// "REHUPCONTROLLERS" reloads the mappings and reopens every pad; answers 0.
int Query(const char* text);
// Writes the gamepad-log line of an event (while the log is on).
void LogEvent(const SDL_Event& event);

// A raw axis value in -1..1 (raw / 32767), 0 strictly inside (-0.25, 0.25).
float AxisFromRaw(int raw);
// Stores the hat position of an SDL hat value; other values leave the entry unchanged.
void HatFromSDL(uint8_t value, uint16_t* entry);

}  // namespace Input_Core

// The gamepad log, on when "ZTP_PADLOG" names a file that could be created.
bool PadLogEnabled();
void PadLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
