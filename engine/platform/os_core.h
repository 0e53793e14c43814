#pragma once
// OS_Core: the process-wide platform state over SDL: start-up, the one window,
// the application's identity, the millisecond tick, cursors, the shutdown
// request, the query interface, and the platform messages that the event pump
// makes of SDL events.

#include <atomic>
#include <cstdint>

#include "engine/foundation/containers.h"

struct SDL_Window;
struct SDL_Cursor;
union SDL_Event;

namespace OS_Core {

constexpr int kTextSize = 2048;
constexpr int kCursorCount = 9;
// The window's sides are at least 569 x 320 and at most this (in points);
// no side of the page the game lays out on is larger either.
constexpr int kLargestWindowSide = 8192;

// ---- platform state ----
extern SDL_Window* gWindow;
// The window's size in pixels; 800 x 600 until the window reports its size.
extern int gResolutionWidth, gResolutionHeight;
extern bool gFullscreen;
extern char gAppName[kTextSize];
extern char gAppVersion[kTextSize];
extern char gAppPublisher[kTextSize];
// The executable's folder, ending in "/".
extern char gBundlePath[kTextSize];
extern char gCommandLine[kTextSize];
extern bool gWantShutdown;
// Open critical sections ("CRITICAL++" / "CRITICAL--", from any thread).
extern std::atomic<int> gCriticalThreadCount;
// 0 arrow, 1 text, 2 pointing hand, 3 invisible, 4 system hand, 5 none,
// 6 NW-SE resize, 7 N-S resize, 8 E-W resize.
extern SDL_Cursor* gCursor[kCursorCount];
// Index of the cursor last selected; -1 before the first.
extern int gCurrentCursor;
extern bool gBackButtonOverride, gFPSMouse, gLegacySandbox;
extern int gReserveTopScreen, gReserveBottomScreen;

// ---- start-up and shutdown ----
// Startup installs the quit signals (below) before SDL starts.
void Startup();
void Shutdown();
// SIGTERM, SIGINT and SIGHUP (a closed terminal, a dropped remote session)
// ask for a quit, which the next pump sees: the application saves and ends
// as when its window is closed. A second one while that quit runs changes
// nothing. SIGPIPE (a closed pipe on standard output: the writes then just
// fail), SIGUSR1 and SIGUSR2 are ignored. The handlers stay until the
// process ends (SDL leaves handlers it did not install alone, and puts none
// of its own in their place); a program that runs new programs hands them
// the default actions, as exec always does.
void InstallQuitSignals();
// Sets gBundlePath, the executable's folder (Startup does it too): a start
// that names its folders before the platform starts ("local://" in portable
// mode) calls it first.
void FindBundlePath();
// Around the start of a library that handles SIGUSR1 or SIGUSR2 itself (the
// web engine stops its threads with SIGUSR1): HandOverUserSignals puts the
// two back to their default actions, so that the library sets its own as in
// a process that has none; TakeBackUserSignals then keeps the library's
// handler for the signals the process sends itself and ignores those that
// come from elsewhere, which the library would take for its own. Both do
// nothing before InstallQuitSignals.
void HandOverUserSignals();
void TakeBackUserSignals();
// When the connection to the X display breaks (the server ended, a
// forwarded session dropped), Xlib's own handler would call exit() with the
// program mid-frame, and the static destructors would run while the
// application still uses what they destroy. Startup installs a handler
// instead, before SDL opens the display, that says on standard error what
// it does, runs the display-lost function save once (the application's
// saving, with everything still alive) when saves answers that there is
// something to save (or is null), and ends the process with status 1
// without running any destructor: "Display lost: saving and ending", or
// "Display lost: ending" when nothing is saved. A display lost while the GL
// driver sets the window up (which faults instead of reporting it), before
// anything could be saved, ends with the second line and the same status.
// Install it again after a library (GTK) has put its own in place; without
// Xlib loaded it does nothing.
void SetDisplayLostFunction(void (*save)(), bool (*saves)());
void InstallDisplayLostHandler();

// ---- lack of memory ----
// Ends the process with status 1 after the line "Not enough memory: " +
// what, with the address-space limit when one is set (ulimit -v), on
// standard error. Takes no memory and runs in a signal handler too; it
// flushes nothing.
[[noreturn]] void EndForLackOfMemory(const char* what);
// Makes a lack of memory that nothing handled end the game through
// EndForLackOfMemory (Startup calls it): a failed allocation (std::bad_alloc)
// that nothing catches, on any thread; and, while the address space is
// limited, a fault (SIGSEGV, SIGBUS) or an abort of the process's own
// (SIGABRT) that comes when less than an eighth of the limit (at least
// 64 MB) is left, since the GL driver and its shader compiler fault, or
// abort, where their memory runs out, at start-up and at later draws alike.
// Other uncaught exceptions, faults and aborts with room left, signals sent
// by another program (kill -SEGV, kill -ABRT) or raised (a fault) and
// anything without a limit are crashes, as before.
void InstallLackOfMemoryEnds();

// ---- identity and command line ----
void SetAppName(const char* text);
void SetWindowName(const char* text);
void SetAppVersion(const char* text);
void SetPublisher(const char* text);
// Copies gBundlePath into out, which holds at least kTextSize bytes.
void GetPackageFolder(char* out);
void SetCommandLine(const char* text);
const char* GetCommandLine();

// ---- time ----
// Wall-clock time of day in milliseconds, modulo 2^32. Subtract two ticks as
// uint32_t.
uint32_t Tick();
// The tick of a time of day given in seconds and microseconds.
uint32_t TickFromTime(int64_t seconds, int64_t microseconds);
void Sleep(int ms);

// ---- console output (standard output) ----
// Writes the text unchanged; answers true.
bool Output(const char* text);
// Ends the text with a newline unless it ends with one (or is empty).
void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes the message and ends the process with exit status 1.
[[noreturn]] void Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Says on standard error that a feature is off because the library it loads
// by name could not be loaded: "FEATURE: LIBRARY could not be loaded (WHY)".
// Each loader says it once, at its one try.
void LibraryMissing(const char* feature, const char* library, const char* why);
// Why dlopen gave handle, or why a function of it was not found.
const char* LoadFailure(void* handle);
// The address dlsym finds for the name in a loaded library (null when none).
void* LibrarySymbol(void* library, const char* name);
// Sets `to` to the library's function of that name; false (and `to` null)
// when the library has none.
template <typename F>
bool BindFunction(void* library, const char* name, F& to) {
    to = reinterpret_cast<F>(LibrarySymbol(library, name));
    return to != nullptr;
}

// ---- window, shutdown and cursors ----
bool WantShutdown();
// Whether a quit (a quit signal, a closed window, RequestShutdown) is asked
// for now, between pumps; it stays for the next pump.
bool QuitWaiting();
// Whether a quit was reported or a quit signal came, without pumping
// (callable from inside a pump).
bool QuitAsked();
// Pushes an SDL quit event; the next pump sets gWantShutdown.
void RequestShutdown();
void SetResolution(int width, int height, bool fullscreen);
void GetResolution(int* width, int* height);
// Desktop full screen on or off. Going full screen keeps the window's place
// and size, and coming back puts them back: SDL does neither without a
// window manager, and keeps reporting the display's size as the windowed
// one. Without a window manager the window is also laid over its display
// here, so that its real size is the one reported.
void SetWindowFullscreen(bool on);
void Minimize();
void SetCursor(int index);
void ShowCursor(bool show);
void SetCursorPos(int x, int y);
bool WillAppProcessInBackground();
// The query table: see os_core.cpp. Unknown queries answer 0.
intptr_t Query(const char* text, void* pointer = nullptr);
// "core:version" answers "Linux Version"; everything else null.
const char* QueryString(const char* text, void* pointer = nullptr);
void QueryBytes(const char* text, void** data, int* length);

// ---- platform messages ----
// Message codes.
enum : int {
    kMsgTouchMove = 1,
    kMsgTouchStart = 2,
    kMsgTouchEnd = 3,
    kMsgDroppedFile = 4,
    kMsgKeyDown = 6,
    kMsgKeyUp = 7,
    kMsgChar = 8,
    kMsgFocus = 10,
    kMsgRefreshTouches = 11,
    kMsgSpin = 12,
    kMsgScreenshot = 13,
    kMsgToggleFullscreen = 14,
    kMsgKeyboard = 15,
    kMsgSystemNotify = 16,
    kMsgBack = 17,
    kMsgReboot = 18,
    kMsgWindowMoved = 19,
};
// Key codes of message 6.
enum : int {
    kKeyReturn = 13,
    kKeyTab = 43,
    kKeyHome = 74,
    kKeyPageUp = 75,
    kKeyDelete = 76,
    kKeyEnd = 77,
    kKeyPageDown = 78,
    kKeyRight = 79,
    kKeyLeft = 80,
    kKeyDown = 81,
    kKeyUp = 82,
    kKeyPaste = 65537,
    kKeyCopy = 65538,
};

struct OS_MessageData {
    int type;
    int x;
    int y;
    // -1 touch or left mouse button, 0 middle, 1 right.
    int z;
    // Codes 4 and 16: a new char[] text that the receiver frees with delete[].
    void* data;
    // Touch or press identity (codes 1 to 3).
    int id;
};

extern Array<OS_MessageData> gOSMessageQueue;
extern int gOSMessageMax;
extern int gOSMessageCursor;
// Mouse press serial: raised before each left, middle or right press.
extern int gTouchHash;
// Held state of the left, middle, right, first extra and second extra buttons.
extern unsigned char gXMouseButton[5];

// Turns every pending SDL event into at most one message. Main thread only.
// With hooks installed, each event goes to gEventHook first (true: taken,
// no message) and gIdleHook runs once after the events.
void Pump();
extern bool (*gEventHook)(const SDL_Event& event);
extern void (*gIdleHook)();
// Asked, with a page point, whether the pointer there belongs to the
// program's own overlays (drawn over what the event hook shows): their mouse
// events then skip the hook. A press keeps the pointer with whichever side
// took it until every button is up. Null: the hook sees every event.
extern bool (*gPointerClaim)(int x, int y);
// A press that went to the program past the hook is still held.
bool PointerHeldByProgram();
void PushOSMessage(int type, int id, int x, int y, int z, void* data);
void PushOSMessageNoThread(int type, int id, int x, int y, int z, void* data);
// A drain: GetFirstOSMessage, then GetNextOSMessage until false; reaching the
// end empties the queue. Messages pushed during a drain are read by it.
bool GetFirstOSMessage(OS_MessageData* message);
bool GetNextOSMessage(OS_MessageData* message);
// "MOUSEBUT" (eight ASCII bytes, little-endian) answers gXMouseButton; other codes null.
void* Query(long long code, void* pointer);
constexpr long long kQueryMouseButtons = 0x5455424553554F4DLL;
bool IsTouchDevice();
void PopupKeyboard(bool show);

}  // namespace OS_Core

// Same as OS_Core::Printf followed by a newline.
void Echo(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Switches SDL text input on or off (the web menus call it).
void WebMenu_SDLTextInput(bool on);
