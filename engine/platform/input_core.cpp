/*
 * Answers the engine's questions about keyboard and pads from SDL's state, and can write a
 * diagnostic log of what it saw. Keyboard input takes two routes that meet in PollKeyboard: SDL's
 * current key state, and the presses and releases noted by NoteKeyEvent since the previous poll,
 * which keep short taps from being lost. Pads are opened on demand by AttachJoystick and kept by
 * index in two shared lists, one for gamepads and one for raw joysticks, until Shutdown or a
 * REHUPCONTROLLERS query forgets them. Startup has to run first, because it resets the key events
 * and starts SDL's controller subsystem. The log functions feed no input back, so turning the log
 * on changes no polled value.
 */
#include "engine/platform/input_core.h"

#include <SDL.h>
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "engine/platform/render_gl.h"

// ---------------------------------------------------------------------------
// Gamepad log

namespace {

bool aPadLogChecked = false;
FILE* aPadLogFile = nullptr;

}  // namespace

// The environment is read on the first call only, so the variable must be set before then. A
// failed open is not tried again, and the log stays off for the rest of the run.
bool PadLogEnabled() {
    if (!aPadLogChecked) {
        aPadLogChecked = true;
        const char* name = std::getenv("ZTP_PADLOG");
        if (name && *name) aPadLogFile = std::fopen(name, "w");
    }
    return aPadLogFile != nullptr;
}

void PadLog(const char* format, ...) {
    if (!PadLogEnabled()) return;
    // The count can only be asked for once there is an app; -1 marks lines written before that.
    const int updates = Host().HasApp() ? Host().AppUpdateCount() : -1;
    std::fprintf(aPadLogFile, "%8u f%-6d ", OS_Core::Tick(), updates);
    va_list args;
    va_start(args, format);
    std::vfprintf(aPadLogFile, format, args);
    va_end(args);
    std::fputc('\n', aPadLogFile);
    // Flushing each line keeps the log complete up to the last event even if the program ends
    // abruptly.
    std::fflush(aPadLogFile);
}

namespace Input_Core {

// One slot per pad index in each list. AttachJoystick fills at most one of the two for an index:
// the joystick slot is used only when the gamepad open failed.
Array<_SDL_GameController*> gGameControllerList;
Array<_SDL_Joystick*> gJoystickList;

namespace {

// Pads from index 8 up are polled as usual but get no RAW lines; PollJoystick checks this bound
// before calling LogPoll, which indexes the per-pad arrays unchecked.
constexpr int kLogPads = 8;
constexpr int kLogLineSize = 512;

// Last axis bucket of each instance (modulo 16) and axis, for the event log.
int aAxisBucket[16][kPadAxes];
// Per pad index: last logged line, axis signature and poll count.
char aLastLine[kLogPads][kLogLineSize];
// Starts as an empty string, which no six-letter signature equals, so the first poll of a pad is
// logged.
char aLastSignature[kLogPads][kPadAxes + 1];
int aPollCount[kLogPads];

// Only the upper bound is tested here, so callers must pass an index that is not negative. Null
// means that no gamepad is open in that slot.
SDL_GameController* OpenGamepad(int index) {
    return index < gGameControllerList.mSize ? gGameControllerList.mData[index] : nullptr;
}

SDL_Joystick* OpenJoystick(int index) { return index < gJoystickList.mSize ? gJoystickList.mData[index] : nullptr; }

// Asks SDL for the count on every call, so an index can become valid or invalid as pads are
// plugged in and pulled out.
bool ValidIndex(int index) { return index >= 0 && index < GetJoystickCount(); }

// SDL returns null for names it does not know, and null must not reach a %s in the log formats.
const char* OrUnknown(const char* text) { return text ? text : "?"; }

struct ShortName {
    int code;
    const char* label;
};
// Searched from the top by GetShortKeyName. Codes up to 257 are SDL scancodes and 512 to 516 are
// the mouse buttons; a code without an entry falls back to the long name.
const ShortName kShortNames[] = {
    {40, "Ret"},    {41, "Esc"},   {42, "BSpc"},  {44, "Spc"},    {57, "Caps"},   {71, "SLock"},  {73, "Ins"},
    {74, "Home"},   {75, "PgUp"},  {76, "Del"},   {77, "End"},    {78, "PgDn"},   {79, "Right"},  {80, "Left"},
    {81, "Down"},   {82, "Up"},    {83, "NLock"}, {84, "NP/"},    {85, "NP*"},    {86, "NP-"},    {87, "NP+"},
    {88, "NPRet"},  {89, "NP1"},   {90, "NP2"},   {91, "NP3"},    {92, "NP4"},    {93, "NP5"},    {94, "NP6"},
    {95, "NP7"},    {96, "NP8"},   {97, "NP9"},   {98, "NP0"},    {99, "NP."},    {103, "NP="},   {224, "LCtrl"},
    {225, "LShft"}, {226, "LAlt"}, {227, "LWin"}, {228, "RCtrl"}, {229, "RShft"}, {230, "RAlt"},  {231, "RWin"},
    {257, "Apps"},  {512, "LBtn"}, {513, "RBtn"}, {514, "MBtn"},  {515, "XBtn1"}, {516, "XBtn2"},
};

// Appends to a line of kLogLineSize bytes whose would-be length is n; the text is cut at the end.
__attribute__((format(printf, 3, 4))) void InputCoreAppend(char* line, int& n, const char* format, ...) {
    // vsnprintf returns the length the text would have had, so n can pass the buffer size after a
    // cut. Without this test the next call would write beyond the line and compute a negative
    // remaining size.
    if (n >= kLogLineSize) return;
    va_list args;
    va_start(args, format);
    n += std::vsnprintf(line + n, kLogLineSize - n, format, args);
    va_end(args);
}

// "RAW[%d] ..." lines of a polled gamepad: logged when the held buttons or an
// axis signature letter change, else as a heartbeat every 300th poll.
void LogPoll(int index, SDL_GameController* pad, const Array<unsigned char>& buttons, const Sint16* raw) {
    char line[kLogLineSize];
    int n = std::snprintf(line, sizeof line, "buttons=[");
    for (int b = 0; b < kPadButtons && b < buttons.mSize; ++b)
        if (buttons.mData[b])
            InputCoreAppend(line, n, " %s",
                            OrUnknown(SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b))));
    // Length of the button part alone. The axis values that follow change with the slightest
    // movement, so they are left out of the text comparison and judged by the signature instead.
    // After a cut, the stored text is at most 511 characters long.
    const int prefixLength = n < kLogLineSize ? n : kLogLineSize - 1;
    InputCoreAppend(line, n, " ] axes=");
    for (int a = 0; a < kPadAxes; ++a)
        InputCoreAppend(line, n, "%s%s=%d", a == 0 ? "" : ",",
                        OrUnknown(SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(a))), raw[a]);

    char signature[kPadAxes + 1];
    // Shifts the value to 0..65535 and keeps the top four bits, giving 'a' to 'p' in steps of
    // 4096. A raw 0 gives 32768 >> 12 = 8, so 'i'; 4095 is still 'i' and 4096 is 'j'.
    for (int a = 0; a < kPadAxes; ++a) signature[a] = static_cast<char>('a' + ((raw[a] + 32768) >> 12));
    signature[kPadAxes] = 0;

    const int count = ++aPollCount[index];
    const char* last = aLastLine[index];
    // Finds where the button part of the previous line ended. If the marker was cut off, the whole
    // stored text counts as the button part.
    const char* lastEnd = std::strstr(last, " ] axes=");
    const int lastPrefix = lastEnd ? static_cast<int>(lastEnd - last) : static_cast<int>(std::strlen(last));
    const bool same = lastPrefix == prefixLength && std::strncmp(last, line, prefixLength) == 0 &&
                      std::strcmp(signature, aLastSignature[index]) == 0;
    if (!same) {
        PadLog("RAW[%d] %s", index, line);
    } else if (count % 300 == 0) {
        SDL_Window* focus = SDL_GetKeyboardFocus();
        PadLog("RAW[%d] heartbeat polls=%d attached=%d keyboardfocus=%d unchanged: %s", index, count,
               SDL_GameControllerGetAttached(pad) ? 1 : 0, focus && focus == OS_Core::gWindow ? 1 : 0, line);
    }
    // Stored on every poll, logged or not, so the next comparison is against the previous poll and
    // not against the last line written.
    std::snprintf(aLastLine[index], kLogLineSize, "%s", line);
    std::memcpy(aLastSignature[index], signature, sizeof signature);
}

}  // namespace

float AxisFromRaw(int raw) {
    // The division is not clamped: 32767 gives exactly 1, while -32768 gives slightly less than
    // -1.
    float v = static_cast<float>(raw) / 32767.0f;
    // Values outside the dead zone are not rescaled, so the result jumps from 0 to about 0.25: raw
    // 8191 gives 0.24998 and becomes 0, raw 8192 gives 0.250008 and is kept.
    if (v > -0.25f && v < 0.25f) v = 0.0f;
    return v;
}

void HatFromSDL(uint8_t value, uint16_t* entry) {
    int x, y;
    switch (value) {
        case SDL_HAT_CENTERED:
            x = 0, y = 0;
            break;
        case SDL_HAT_UP:
            x = 0, y = -1;
            break;
        case SDL_HAT_RIGHT:
            x = 1, y = 0;
            break;
        case SDL_HAT_RIGHTUP:
            x = 1, y = -1;
            break;
        case SDL_HAT_DOWN:
            x = 0, y = 1;
            break;
        case SDL_HAT_RIGHTDOWN:
            x = 1, y = 1;
            break;
        case SDL_HAT_LEFT:
            x = -1, y = 0;
            break;
        case SDL_HAT_LEFTUP:
            x = -1, y = -1;
            break;
        case SDL_HAT_LEFTDOWN:
            x = -1, y = 1;
            break;
        // Combinations such as left and right together have no direction; returning here keeps the
        // previous hat position.
        default:
            return;
    }
    *entry = static_cast<uint16_t>((x & 0xFF) | ((y & 0xFF) << 8));
}

void Startup() {
    // Done before the drawless return, so such a run also begins without old key events.
    ResetKeyEvents();
    // Face buttons by position (south, east, west, north), whatever their labels.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    // A run that draws nothing (the unpaced replay check) takes no player's
    // input: no pads, no scan of the system's devices.
    if (Render::gDrawless) return;
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (PadLogEnabled()) {
        SDL_version linked;
        SDL_GetVersion(&linked);
        const char* background = SDL_GetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
        PadLog("STARTUP SDL compiled=%d.%d.%d linked=%d.%d.%d joysticks=%d allowbackgroundevents=%s", SDL_MAJOR_VERSION,
               SDL_MINOR_VERSION, SDL_PATCHLEVEL, linked.major, linked.minor, linked.patch, GetJoystickCount(),
               background ? background : "(default: off)");
    }
    const int count = GetJoystickCount();
    if (count > 0) {
        // Empty slots mean "not open yet". No pad is opened here; the first poll, name request or
        // calibration does that through AttachJoystick, after the mappings have been loaded.
        for (int i = 0; i < count; ++i) gGameControllerList[i] = nullptr;
        MapJoysticks();
    }
}

void Shutdown() {
    for (int i = 0; i < gGameControllerList.mSize; ++i) {
        if (gGameControllerList.mData[i]) SDL_GameControllerClose(gGameControllerList.mData[i]);
        // Clearing the slot keeps a second Shutdown from closing the same pad twice and lets
        // AttachJoystick open it again.
        gGameControllerList.mData[i] = nullptr;
    }
    // Raw joysticks stay open (SDL closes them when it quits); forget them so
    // that a later start-up opens them afresh.
    for (int i = 0; i < gJoystickList.mSize; ++i) gJoystickList.mData[i] = nullptr;
}

int MapJoysticks() {
    const std::string path = Common::FixPath("data://gamecontrollerdb.txt");
    return SDL_GameControllerAddMappingsFromFile(path.c_str());
}

void Multitasking(bool foreground) {}
void AcquireKeyboard() {}

namespace {

// Smaller than kKeyCount: the mouse entries 512 to 516 have no event tracking, and NoteKeyEvent
// ignores their codes.
constexpr int kScancodes = 512;

// Per scancode, since the last poll: a press seen, a release seen, and a
// press seen after the first release; and what the last poll answered.
struct KeyEvents {
    bool down[kScancodes];
    bool up[kScancodes];
    // The other two flags do not tell the order of events. Down then up leaves this false, a
    // finished tap; up then down sets it, a key that is pressed again.
    bool downAfterUp[kScancodes];
    // The answer given to the caller, which can differ from SDL's state while a tap or a renewed
    // press is being played out.
    unsigned char polled[kScancodes];
    // An event noted, or a press carried over, since the last poll.
    bool pending;
};
KeyEvents aKeyEvents;

}  // namespace

// Events between two polls are merged into flags and not counted: three quick taps of a key read
// as one press.
void NoteKeyEvent(int scancode, bool down) {
    if (scancode < 0 || scancode >= kScancodes) return;
    aKeyEvents.pending = true;
    if (down) {
        aKeyEvents.down[scancode] = true;
        if (aKeyEvents.up[scancode]) aKeyEvents.downAfterUp[scancode] = true;
    } else {
        aKeyEvents.up[scancode] = true;
    }
}

// All zero is the valid starting state. SDL's own state is untouched, so a key still held reads as
// down again at the next poll.
void ResetKeyEvents() { std::memset(&aKeyEvents, 0, sizeof aKeyEvents); }

void PollKeyboard(unsigned char* keys) {
    // Returns before any event is consumed, so the noted events wait for the next real poll.
    if (!keys) return;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    if (!state || count < 0) count = 0;
    if (count > kKeyCount) count = kKeyCount;
    if (count > 0) std::memcpy(keys, state, count);
    // Also clears the mouse entries above SDL's scancodes, so the engine has to fill those after
    // this call. When SDL gives no state, every key reads up.
    std::memset(keys + count, 0, kKeyCount - count);
    // A tap shorter than one poll leaves SDL's state as it was: its press
    // still counts in this poll, its release in the next.
    KeyEvents& e = aKeyEvents;
    // Even on this short path the answer is saved in polled, because the next poll needs it to
    // decide whether a release must be shown.
    if (!e.pending) {
        // Nothing happened between the polls: SDL's state (0 or 1 for each
        // key) stands as it is.
        std::memcpy(e.polled, keys, kScancodes);
        return;
    }
    bool carried = false;
    for (int k = 0; k < kScancodes; ++k) {
        // Example: a held key is released and pressed again between polls, so SDL's state is still
        // 1. This poll answers 0 and keeps down set; the next finds polled at 0 and answers 1.
        // Without this the caller would see one unbroken hold.
        if (e.polled[k] && e.up[k]) {
            // Down last time and released since: up now, down again next
            // time when it was pressed again after the release.
            keys[k] = 0;
            // A press seen only before the release is dropped, since the previous poll already
            // reported the key as down.
            e.down[k] = e.downAfterUp[k];
        } else {
            // Example: a key that was up is tapped between polls, so SDL's state is 0 but down is
            // set. This poll answers 1, and the next takes 0 from SDL's state.
            if (e.down[k]) keys[k] = 1;
            e.down[k] = false;
        }
        e.up[k] = false;
        e.downAfterUp[k] = false;
        e.polled[k] = keys[k] ? 1 : 0;
        carried = carried || e.down[k];
    }
    // A carried press arrives without a new event. Keeping pending set makes the next poll run the
    // loop instead of the short path, which would ignore it.
    e.pending = carried;
}

String GetKeyName(int code) {
    // The mouse codes lie outside SDL's scancode range, so they must be answered before the range
    // test below, which returns an empty name for them.
    switch (code) {
        case 512:
            return String("Left Mouse");
        case 513:
            return String("Right Mouse");
        case 514:
            return String("Middle Mouse");
        case 515:
            return String("Mouse Extra 1");
        case 516:
            return String("Mouse Extra 2");
        default:
            break;
    }
    if (code < 0 || code >= SDL_NUM_SCANCODES) return String("");
    // Goes through the key code, so the name follows the current keyboard layout and not the
    // physical position.
    return String(SDL_GetKeyName(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(code))));
}

String GetShortKeyName(int code) {
    for (const ShortName& entry : kShortNames)
        if (entry.code == code) return String(entry.label);
    return GetKeyName(code);
}

int GetJoystickCount() {
    // SDL reports an error as a negative number; it is treated as no pads, so callers can loop up
    // to the count without a check.
    const int count = SDL_NumJoysticks();
    return count > 0 ? count : 0;
}

unsigned PadDeviceID(int index) {
    if (!ValidIndex(index)) return 0;
    return static_cast<unsigned>(SDL_JoystickGetDeviceInstanceID(index));
}

void AttachJoystick(int index) {
    if (!ValidIndex(index)) return;
    // Makes the call cheap to repeat, and the poll and name functions rely on that. The slot keeps
    // its handle even if SDL's list changes; only Shutdown or REHUPCONTROLLERS empties it. If both
    // opens fail, both slots stay null and the next call tries again.
    if (OpenGamepad(index) || OpenJoystick(index)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(index);
    gGameControllerList[index] = pad;
    if (!pad) {
        ConsoleOut("This?");
        ConsoleOut("!   [%d]GameControllerProblem = %s", index, SDL_GetError());
        SDL_Joystick* stick = SDL_JoystickOpen(index);
        gJoystickList[index] = stick;
        if (!stick) ConsoleOut("!   [%d]Fallback joystick problem = %s", index, SDL_GetError());
    }
    // Everything below only gathers details for the log.
    if (!PadLogEnabled()) return;
    SDL_Joystick* stick = OpenJoystick(index);
    // Without an open gamepad the name and type come from the device index, which works even when
    // the fallback open failed as well.
    const char* name = pad ? SDL_GameControllerName(pad) : SDL_JoystickNameForIndex(index);
    const int type = pad ? SDL_GameControllerGetType(pad) : SDL_GameControllerTypeForIndex(index);
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    PadLog(
        "ATTACH[%d] gamecontroller=%p joystick=%p name='%s' type=%d instance=%d guid=%s isGameController=%d "
        "sdlerror='%s'",
        index, static_cast<void*>(pad), static_cast<void*>(stick), OrUnknown(name), type,
        static_cast<int>(PadDeviceID(index)), guid, SDL_IsGameController(index) ? 1 : 0, SDL_GetError());
    if (pad) {
        char* mapping = SDL_GameControllerMapping(pad);
        PadLog("ATTACH[%d] mapping=%s", index, mapping ? mapping : "(none)");
        // SDL allocates the mapping text for the caller, who must release it with SDL_free.
        SDL_free(mapping);
    }
}

// Asking for a name opens the pad if needed. A valid index whose pad cannot be opened, or has no
// name, gives an empty string and not "Unknown".
void GetJoystickName(int index, String& out) {
    if (!ValidIndex(index)) {
        out = "Unknown";
        return;
    }
    AttachJoystick(index);
    const char* name = nullptr;
    if (SDL_GameController* pad = OpenGamepad(index))
        name = SDL_GameControllerName(pad);
    else if (SDL_Joystick* stick = OpenJoystick(index))
        name = SDL_JoystickName(stick);
    out = name ? name : "";
}

bool PollJoystick(int index, Array<float>& axes, Array<uint16_t>& hats, Array<unsigned char>& buttons) {
    if (!ValidIndex(index)) return false;
    AttachJoystick(index);
    if (SDL_GameController* pad = OpenGamepad(index)) {
        // Refreshes SDL's pad state before the reads below; without it they could return values
        // from an earlier update.
        SDL_JoystickUpdate();
        axes.GuaranteeSize(kPadAxes, false);
        // The raw values are kept beside the converted ones because the log shows them without the
        // dead zone. A gamepad leaves hats untouched: its directional pad is among the buttons.
        Sint16 raw[kPadAxes];
        for (int a = 0; a < kPadAxes; ++a) {
            raw[a] = SDL_GameControllerGetAxis(pad, static_cast<SDL_GameControllerAxis>(a));
            axes[a] = AxisFromRaw(raw[a]);
        }
        buttons.GuaranteeSize(kPadButtons, false);
        // Runs over the whole array, so entries past SDL's last button are set to 0 and keep no
        // old value.
        for (int b = 0; b < buttons.mSize; ++b)
            buttons[b] = b < SDL_CONTROLLER_BUTTON_MAX
                             ? SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(b))
                             : 0;
        if (index < kLogPads && PadLogEnabled()) LogPoll(index, pad, buttons, raw);
        return true;
    }
    // A raw joystick reports its own numbers of axes, hats and buttons in device order, so the
    // positional layout of gamepads does not apply here.
    if (SDL_Joystick* stick = OpenJoystick(index)) {
        SDL_JoystickUpdate();
        const int axisCount = SDL_JoystickNumAxes(stick);
        axes.GuaranteeSize(axisCount, false);
        for (int a = 0; a < axisCount && a < axes.mSize; ++a) axes[a] = AxisFromRaw(SDL_JoystickGetAxis(stick, a));
        const int hatCount = SDL_JoystickNumHats(stick);
        hats.GuaranteeSize(hatCount, false);
        for (int h = 0; h < hatCount && h < hats.mSize; ++h) HatFromSDL(SDL_JoystickGetHat(stick, h), &hats[h]);
        const int buttonCount = SDL_JoystickNumButtons(stick);
        buttons.GuaranteeSize(buttonCount, false);
        for (int b = 0; b < buttonCount && b < buttons.mSize; ++b) buttons[b] = SDL_JoystickGetButton(stick, b);
        return true;
    }
    // Neither open succeeded. The three arrays are left as they were, and true says only that the
    // index is in the list.
    return true;
}

// Performs no measurement: axis n is reported as n and button n as n. Null axis pointers are
// skipped, and the answer is true even for an index outside the list.
bool CalibrateJoystick(int index, char* axis0, char* axis1, char* axis2, char* axis3, char* axis4, char* axis5,
                       Array<unsigned char>& buttonMap) {
    AttachJoystick(index);
    char* outs[kPadAxes] = {axis0, axis1, axis2, axis3, axis4, axis5};
    for (int a = 0; a < kPadAxes; ++a)
        if (outs[a]) *outs[a] = static_cast<char>(a);
    buttonMap.GuaranteeSize(kPadButtons, false);
    for (int b = 0; b < buttonMap.mSize; ++b) buttonMap[b] = static_cast<unsigned char>(b);
    return true;
}

int Query(const char* text) {
    // The command is matched without regard to case; null or any other text does nothing.
    if (text && strcasecmp(text, "REHUPCONTROLLERS") == 0) {
        const int count = GetJoystickCount();
        PadLog("REHUPCONTROLLERS joysticks=%d (all pads get reopened)", count);
        if (count > 0) {
            // Loaded before the pads are reopened, so that a device the file describes can open as
            // a gamepad and not as a raw joystick.
            MapJoysticks();
            for (int i = 0; i < count; ++i) {
                // Forgotten, not closed: SDL hands the same pad back on the next open.
                gGameControllerList[i] = nullptr;
                gJoystickList[i] = nullptr;
                // Relies on both slots having been emptied just above; with either one filled,
                // AttachJoystick would return at once.
                AttachJoystick(i);
                if (SDL_GameController* pad = OpenGamepad(i)) SDL_GameControllerName(pad);
            }
        }
    }
    return 0;
}

void LogEvent(const SDL_Event& event) {
    if (!PadLogEnabled()) return;
    switch (event.type) {
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SHOWN:
                    PadLog("EVENT WINDOW SHOWN");
                    break;
                case SDL_WINDOWEVENT_HIDDEN:
                    PadLog("EVENT WINDOW HIDDEN");
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    PadLog("EVENT WINDOW MINIMIZED");
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    PadLog("EVENT WINDOW RESTORED");
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    PadLog("EVENT WINDOW FOCUS_GAINED");
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    PadLog(
                        "EVENT WINDOW FOCUS_LOST (SDL ignores new pad presses without focus unless background "
                        "events are allowed)");
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
            // Repeats from a held key are skipped, so each press gives one line.
            if (!event.key.repeat) PadLog("EVENT KEYDOWN %s", SDL_GetScancodeName(event.key.keysym.scancode));
            break;
        case SDL_KEYUP:
            PadLog("EVENT KEYUP %s", SDL_GetScancodeName(event.key.keysym.scancode));
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            PadLog("EVENT JOYBUTTON%s instance=%d rawbutton=%d", event.type == SDL_JOYBUTTONDOWN ? "DOWN" : "UP",
                   event.jbutton.which, event.jbutton.button);
            break;
        case SDL_JOYDEVICEADDED:
            // For an added device, which is an index into SDL's list; for a removed one it is the
            // instance id, since the device no longer has an index. The controller events below
            // follow the same rule.
            PadLog("EVENT JOYDEVICEADDED device=%d joysticks=%d", event.jdevice.which, GetJoystickCount());
            break;
        case SDL_JOYDEVICEREMOVED:
            PadLog("EVENT JOYDEVICEREMOVED instance=%d joysticks=%d", event.jdevice.which, GetJoystickCount());
            break;
        case SDL_CONTROLLERAXISMOTION: {
            const int axis = event.caxis.axis;
            // Keeps the axis inside the second dimension of aAxisBucket.
            if (axis >= kPadAxes) break;
            // Steps of 8192, numbered 1 to 8: value 0 gives (32768 >> 13) + 1 = 5, and 8192 gives
            // 6. Adding 1 keeps 0 free for "nothing seen yet", so the first motion of an axis is
            // logged.
            const int bucket = ((event.caxis.value + 32768) >> 13) + 1;
            // The unsigned remainder keeps the index within 0..15. Instances 16 apart, such as 3
            // and 19, share an entry, which affects only which motion lines are written.
            int& last = aAxisBucket[static_cast<unsigned>(event.caxis.which) % 16][axis];
            if (bucket == last) break;
            last = bucket;
            PadLog("EVENT CONTROLLERAXIS instance=%d axis=%s value=%d", event.caxis.which,
                   OrUnknown(SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(axis))),
                   event.caxis.value);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            PadLog("EVENT CONTROLLERBUTTON%s instance=%d button=%s",
                   event.type == SDL_CONTROLLERBUTTONDOWN ? "DOWN" : "UP", event.cbutton.which,
                   OrUnknown(SDL_GameControllerGetStringForButton(
                       static_cast<SDL_GameControllerButton>(event.cbutton.button))));
            break;
        case SDL_CONTROLLERDEVICEADDED:
            PadLog("EVENT CONTROLLERDEVICEADDED device=%d", event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            PadLog("EVENT CONTROLLERDEVICEREMOVED instance=%d", event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMAPPED:
            PadLog("EVENT CONTROLLERDEVICEREMAPPED instance=%d", event.cdevice.which);
            break;
        case SDL_CONTROLLERTOUCHPADDOWN:
            PadLog("EVENT CONTROLLERTOUCHPADDOWN instance=%d", event.ctouchpad.which);
            break;
        case SDL_CONTROLLERTOUCHPADUP:
            PadLog("EVENT CONTROLLERTOUCHPADUP instance=%d", event.ctouchpad.which);
            break;
        default:
            break;
    }
}

}  // namespace Input_Core
