#include "engine/platform/os_core.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "engine/platform/graphics_core.h"
#include "engine/platform/input_core.h"
#include "engine/platform/os_core_threads.h"
#include "engine/platform/os_core_x11.h"
#include "engine/platform/platform_host.h"
#include "engine/platform/render_gl.h"

namespace OS_Core {

SDL_Window* gWindow = nullptr;
int gResolutionWidth = 800, gResolutionHeight = 600;
bool gFullscreen = false;
char gAppName[kTextSize];
char gAppVersion[kTextSize];
char gAppPublisher[kTextSize];
char gBundlePath[kTextSize];
char gCommandLine[kTextSize];
bool gWantShutdown = false;
std::atomic<int> gCriticalThreadCount{0};
SDL_Cursor* gCursor[kCursorCount];
int gCurrentCursor = -1;
bool gBackButtonOverride = false, gFPSMouse = false, gLegacySandbox = false;
int gReserveTopScreen = 0, gReserveBottomScreen = 0;

Array<OS_MessageData> gOSMessageQueue;
int gOSMessageMax = 0;
int gOSMessageCursor = 0;
int gTouchHash = 0;
unsigned char gXMouseButton[5];

namespace {

bool aCursorShown = true;
bool aLockMouseNever = false;

// Copies at most kTextSize - 1 bytes and always terminates.
void CopyText(char* to, const char* from) {
    if (!from) from = "";
    std::snprintf(to, kTextSize, "%s", from);
}

char* HeapCopy(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

// The pointing hand: 32 rows of AND bits (transparent where 1), then 32 rows
// of XOR bits (white where 1 over a cleared AND bit), most significant bit leftmost.
const uint32_t kHandAnd[32] = {
    0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFE7FFFF, 0xFFC3FFFF, 0xFFC3FFFF, 0xFFC3FFFF,
    0xFFC3FFFF, 0xFFC0FFFF, 0xFFC01FFF, 0xFFC007FF, 0xFFC003FF, 0xFC4001FF, 0xFC0001FF, 0xFC0001FF,
    0xFC0001FF, 0xFF0001FF, 0xFF0001FF, 0xFF8001FF, 0xFF8003FF, 0xFFC003FF, 0xFFC003FF, 0xFFE007FF,
    0xFFE007FF, 0xFFE007FF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
};
const uint32_t kHandXor[32] = {
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00180000, 0x00180000, 0x00180000,
    0x00180000, 0x00180000, 0x001B0000, 0x001B6000, 0x001B6800, 0x001B6C00, 0x019FEC00, 0x01DFFC00,
    0x00DFFC00, 0x005FFC00, 0x007FFC00, 0x003FFC00, 0x003FF800, 0x001FF800, 0x001FF800, 0x000FF000,
    0x000FF000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
};

// SDL_CreateCursor from an AND/XOR image: SDL mask = ~AND, SDL data = ~AND & ~XOR
// (black where both are clear, white where only XOR is set, transparent where AND is set).
SDL_Cursor* CreateMaskCursor(const uint32_t* andRows, const uint32_t* xorRows, int hotX, int hotY) {
    Uint8 data[128], mask[128];
    for (int row = 0; row < 32; ++row) {
        uint32_t sdlMask = ~andRows[row];
        uint32_t sdlData = ~andRows[row] & ~xorRows[row];
        for (int b = 0; b < 4; ++b) {
            mask[row * 4 + b] = static_cast<Uint8>(sdlMask >> (24 - 8 * b));
            data[row * 4 + b] = static_cast<Uint8>(sdlData >> (24 - 8 * b));
        }
    }
    return SDL_CreateCursor(data, mask, 32, 32, hotX, hotY);
}

void CreateCursors() {
    uint32_t blankAnd[32], blankXor[32];
    for (int i = 0; i < 32; ++i) {
        blankAnd[i] = 0xFFFFFFFF;
        blankXor[i] = 0;
    }
    gCursor[0] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    gCursor[1] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
    gCursor[2] = CreateMaskCursor(kHandAnd, kHandXor, 11, 4);
    gCursor[3] = CreateMaskCursor(blankAnd, blankXor, 16, 16);
    gCursor[4] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    gCursor[5] = nullptr;
    gCursor[6] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENWSE);
    gCursor[7] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS);
    gCursor[8] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE);
}

void ToggleFullscreen() { SetWindowFullscreen(!gFullscreen); }

void QueueResolutionNotice() { PushOSMessage(kMsgSystemNotify, 0, 0, 0, 0, HeapCopy("SYSTEMNOTIFY_RESOLUTION")); }

// Window pixels per screen unit; 1 when unknown.
float PixelDensity() {
    int w = 0, h = 0, pw = 0, ph = 0;
    if (gWindow) {
        SDL_GetWindowSize(gWindow, &w, &h);
        SDL_GetWindowSizeInPixels(gWindow, &pw, &ph);
    }
    float d = w > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 0.0f;
    return d > 0.0f ? d : 1.0f;
}

void MouseToPage(int sx, int sy, int* x, int* y) {
    float d = PixelDensity();
    *x = static_cast<int>(static_cast<float>(sx) * d);
    *y = static_cast<int>(static_cast<float>(sy) * d);
    Graphics_Core::ConvertTouchResolutionToPage(x, y);
}

void FingerToPage(float fx, float fy, int* x, int* y) {
    *x = static_cast<int>(static_cast<float>(gResolutionWidth) * fx);
    *y = static_cast<int>(static_cast<float>(gResolutionHeight) * fy);
    Graphics_Core::ConvertTouchResolutionToPage(x, y);
}

void KeyDown(const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    const bool repeat = key.repeat != 0;
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    const bool ctrl = (key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
    if (sym == SDLK_F11) {
        if (!repeat) ToggleFullscreen();
        return;
    }
    if (sym == SDLK_RETURN && alt) {
        if (!repeat) ToggleFullscreen();
        return;
    }
    if (sym == SDLK_ESCAPE && gBackButtonOverride) {
        PushOSMessage(kMsgBack, 0, 0, 0, 0, nullptr);
        return;
    }
    int type = kMsgKeyDown, x = 0;
    switch (sym) {
        case SDLK_c:
            if (!ctrl) return;
            x = kKeyCopy;
            break;
        case SDLK_v:
            if (!ctrl) return;
            x = kKeyPaste;
            break;
        case SDLK_RETURN:
            x = kKeyReturn;
            break;
        case SDLK_BACKSPACE:
            type = kMsgChar;
            x = 8;
            break;
        case SDLK_TAB:
            x = kKeyTab;
            break;
        case SDLK_HOME:
            x = kKeyHome;
            break;
        case SDLK_PAGEUP:
            x = kKeyPageUp;
            break;
        case SDLK_DELETE:
            x = kKeyDelete;
            break;
        case SDLK_END:
            x = kKeyEnd;
            break;
        case SDLK_PAGEDOWN:
            x = kKeyPageDown;
            break;
        case SDLK_RIGHT:
            x = kKeyRight;
            break;
        case SDLK_LEFT:
            x = kKeyLeft;
            break;
        case SDLK_DOWN:
            x = kKeyDown;
            break;
        case SDLK_UP:
            x = kKeyUp;
            break;
        default:
            return;
    }
    PushOSMessage(type, 0, x, 0, 0, nullptr);
}

void TextInput(const char* text) {
    const signed char first = static_cast<signed char>(text[0]);
    if (first == 27 && gBackButtonOverride) {
        PushOSMessage(kMsgBack, 0, 0, 0, 0, nullptr);
        return;
    }
    if (first < 32) return;
    PushOSMessage(kMsgChar, 0, first, 0, 0, nullptr);
}

void WindowEvent(const SDL_WindowEvent& window) {
    switch (window.event) {
        case SDL_WINDOWEVENT_MOVED:
            PushOSMessage(kMsgWindowMoved, 0, 0, 0, 0, nullptr);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            int w = gResolutionWidth, h = gResolutionHeight;
            if (gWindow) {
                SDL_GetWindowSizeInPixels(gWindow, &w, &h);
                gFullscreen = (SDL_GetWindowFlags(gWindow) & SDL_WINDOW_FULLSCREEN) != 0;
            }
            gResolutionWidth = w;
            gResolutionHeight = h;
            Graphics_Core::WindowChanged(w, h, gFullscreen);
            QueueResolutionNotice();
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            PushOSMessage(kMsgFocus, 0, 1, 0, 0, nullptr);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            PushOSMessage(kMsgFocus, 0, 0, 0, 0, nullptr);
            break;
        default:
            break;
    }
}

void MouseButton(const SDL_MouseButtonEvent& button, bool down) {
    if (button.which == SDL_TOUCH_MOUSEID) return;
    if (down) SDL_CaptureMouse(SDL_TRUE);
    int x, y;
    MouseToPage(button.x, button.y, &x, &y);
    int z;
    int slot;
    switch (button.button) {
        case SDL_BUTTON_LEFT:
            z = -1;
            slot = 0;
            break;
        case SDL_BUTTON_MIDDLE:
            z = 0;
            slot = 1;
            break;
        case SDL_BUTTON_RIGHT:
            z = 1;
            slot = 2;
            break;
        case SDL_BUTTON_X1:
            slot = 3;
            break;
        case SDL_BUTTON_X2:
            slot = 4;
            break;
        default:
            slot = -1;
            break;
    }
    if (slot >= 0 && slot <= 2) {
        if (down) ++gTouchHash;
        PushOSMessage(down ? kMsgTouchStart : kMsgTouchEnd, gTouchHash, x, y, z, nullptr);
    }
    if (slot >= 0) gXMouseButton[slot] = down ? 1 : 0;
    if (!down) SDL_CaptureMouse(SDL_FALSE);
}

void FingerEvent(const SDL_TouchFingerEvent& finger, int type, int z) {
    int x, y;
    FingerToPage(finger.x, finger.y, &x, &y);
    const int id = static_cast<int>(static_cast<uint32_t>(finger.fingerId));
    PushOSMessage(type, id, x, y, z, nullptr);
}

// ---- display loss ----

struct DisplayHandle;  // Xlib's Display
using IOErrorHandler = int (*)(DisplayHandle*);

std::atomic<void (*)()> gDisplayLost{nullptr};
std::atomic<bool (*)()> gDisplayLostSaves{nullptr};

const char kEndingLine[] = "Display lost: ending\n";

int OnDisplayLost(DisplayHandle*) {
    static std::atomic<bool> ending{false};
    // Another thread that loses the display meanwhile waits for the end.
    if (ending.exchange(true))
        for (;;) pause();
    std::fflush(stdout);
    void (*save)() = gDisplayLost.load();
    bool (*saves)() = gDisplayLostSaves.load();
    const bool saving = save && (!saves || saves());
    std::fputs(saving ? "Display lost: saving and ending\n" : kEndingLine, stderr);
    if (saving) save();
    std::fflush(nullptr);
    _exit(1);
}

// Xlib as SDL loaded it (a handle to release), or null.
void* LoadedXlib() { return dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD); }

// While the window is made: the GL driver's set-up reads replies on a
// connection that broke without checking them, and so faults before Xlib
// notices the loss. A connection of the game's own, idle, tells whether the
// server went away: then the fault is a lost display and ends as one.
DisplayHandle* gWatch = nullptr;
std::atomic<int> gWatchSocket{-1};
struct sigaction gFaultBefore[2];

bool WatchedDisplayGone(int socket) {
    for (int look = 0; look < 2; ++look) {
        char byte;
        const ssize_t n = recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return true;
        if (n > 0) return false;
        // An ending server closes its connections one after another.
        pollfd wait = {socket, POLLIN, 0};
        poll(&wait, 1, 200);
    }
    return false;
}

void OnFaultWhileMakingWindow(int signal, siginfo_t*, void*) {
    const int socket = gWatchSocket.load();
    if (socket >= 0 && WatchedDisplayGone(socket)) {
        // Nothing is saved yet, and only what a signal handler may call runs.
        const ssize_t written = write(STDERR_FILENO, kEndingLine, sizeof kEndingLine - 1);
        (void)written;
        _exit(1);
    }
    // Any other fault repeats under the handling from before.
    sigaction(signal, &gFaultBefore[signal == SIGBUS ? 1 : 0], nullptr);
}

void WatchDisplay() {
    void* xlib = LoadedXlib();
    if (!xlib) return;
    using Open = DisplayHandle* (*)(const char*);
    using Number = int (*)(DisplayHandle*);
    auto openDisplay = reinterpret_cast<Open>(dlsym(xlib, "XOpenDisplay"));
    auto socketOf = reinterpret_cast<Number>(dlsym(xlib, "XConnectionNumber"));
    dlclose(xlib);
    if (!openDisplay || !socketOf || !(gWatch = openDisplay(nullptr))) return;
    gWatchSocket = socketOf(gWatch);
    struct sigaction fault = {};
    fault.sa_sigaction = OnFaultWhileMakingWindow;
    fault.sa_flags = SA_SIGINFO;
    sigemptyset(&fault.sa_mask);
    sigaction(SIGSEGV, &fault, &gFaultBefore[0]);
    sigaction(SIGBUS, &fault, &gFaultBefore[1]);
}

void EndDisplayWatch() {
    if (!gWatch) return;
    sigaction(SIGSEGV, &gFaultBefore[0], nullptr);
    sigaction(SIGBUS, &gFaultBefore[1], nullptr);
    gWatchSocket = -1;
    void* xlib = LoadedXlib();
    using Close = int (*)(DisplayHandle*);
    // A display lost meanwhile ends the game here, through the handler.
    if (auto closeDisplay = xlib ? reinterpret_cast<Close>(dlsym(xlib, "XCloseDisplay")) : nullptr)
        closeDisplay(gWatch);
    if (xlib) dlclose(xlib);
    gWatch = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Lack of memory

namespace {

const char kOutOfMemory[] = "the game could not get the memory it needs";

// The address space this process has mapped, in bytes, from /proc (what a
// signal handler may read: open, read, close); 0 when unknown.
uint64_t MappedBytes() {
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[64];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return 0;
    uint64_t pages = 0;
    for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        pages = pages * 10 + static_cast<uint64_t>(text[i] - '0');
    return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// The handling of SIGSEGV, SIGBUS and SIGABRT before the lack-of-memory one.
constexpr int kEndedSignals[3] = {SIGSEGV, SIGBUS, SIGABRT};
struct sigaction gFaultsBefore[3];

int EndedSlot(int signal) { return signal == SIGBUS ? 1 : signal == SIGABRT ? 2 : 0; }

// Whether so little of the limited address space is left that an
// allocation had to fail.
bool LimitNearlyReached() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    const uint64_t mapped = MappedBytes();
    const uint64_t allowed = static_cast<uint64_t>(limit.rlim_cur);
    if (mapped == 0) return false;
    const uint64_t room = mapped >= allowed ? 0 : allowed - mapped;
    const uint64_t little = std::max<uint64_t>(uint64_t{64} << 20, allowed / 8);
    return room < little;
}

// Whether a fault or an abort is a lack of memory. A fault must be the
// kernel's (a kill -SEGV or a raise is no fault of memory): the GL driver
// and its shader compiler fault where their memory runs out. An abort must
// be the process's own (abort(), not a kill -ABRT from elsewhere): the
// shader compiler aborts when an allocation of its own fails. Either only
// while the limit is nearly reached.
bool EndForLackOfMemoryOn(int signal, const siginfo_t* info) {
    if (!info) return false;
    if (signal == SIGABRT) {
        if (info->si_code != SI_TKILL && info->si_code != SI_USER) return false;
        if (info->si_pid != getpid()) return false;
    } else if (info->si_code <= 0) {
        return false;
    }
    return LimitNearlyReached();
}

void OnFaultUnderALimit(int signal, siginfo_t* info, void*) {
    if (EndForLackOfMemoryOn(signal, info)) EndForLackOfMemory(kOutOfMemory);
    // Anything else is a crash, as without a limit: handled as before, when
    // the fault comes again on return (the kernel's) or now (a sent one or
    // an abort, held until this handler returns).
    sigaction(signal, &gFaultsBefore[EndedSlot(signal)], nullptr);
    if (!info || info->si_code <= 0) raise(signal);
}

std::terminate_handler gTerminateBefore = nullptr;

[[noreturn]] void OnTerminate() {
    // Another thread that ends meanwhile (threads that run out of memory
    // together) waits for the first one's end.
    static std::atomic<bool> ending{false};
    if (ending.exchange(true))
        for (;;) pause();
    if (std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            std::fflush(stdout);
            EndForLackOfMemory(kOutOfMemory);
        } catch (...) {
        }
    }
    if (gTerminateBefore) gTerminateBefore();
    std::abort();
}

}  // namespace

void EndForLackOfMemory(const char* what) {
    char line[512];
    size_t used = 0;
    auto append = [&](const char* text) {
        while (text && *text && used < sizeof line - 1) line[used++] = *text++;
    };
    append("Not enough memory: ");
    append(what);
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        char digits[24];
        size_t at = sizeof digits - 1;
        digits[at] = 0;
        uint64_t megabytes = static_cast<uint64_t>(limit.rlim_cur) >> 20;
        do {
            digits[--at] = static_cast<char>('0' + megabytes % 10);
            megabytes /= 10;
        } while (megabytes > 0 && at > 0);
        append(" (the address space is limited to ");
        append(digits + at);
        append(" MB)");
    }
    line[used++] = '\n';
    const ssize_t written = write(STDERR_FILENO, line, used);
    (void)written;
    _exit(1);
}

void InstallLackOfMemoryEnds() {
    if (std::get_terminate() != OnTerminate) gTerminateBefore = std::set_terminate(OnTerminate);
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    struct sigaction fault = {};
    fault.sa_sigaction = OnFaultUnderALimit;
    fault.sa_flags = SA_SIGINFO;
    sigemptyset(&fault.sa_mask);
    for (int slot = 0; slot < 3; ++slot) {
        const int signal = kEndedSignals[slot];
        struct sigaction before = {};
        sigaction(signal, &fault, &before);
        // Installed again (a second start-up): the handling before stays.
        if ((before.sa_flags & SA_SIGINFO) && before.sa_sigaction == OnFaultUnderALimit) continue;
        gFaultsBefore[slot] = before;
    }
}

// ---------------------------------------------------------------------------
// Quit signals

namespace {

// A quit signal that came since the last pump.
std::atomic<int> gQuitSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler stores it");
bool gQuitSignalsInstalled = false;

void OnQuitSignal(int signal) { gQuitSignal.store(signal, std::memory_order_relaxed); }

void OnIgnoredSignal(int) {}

void Handle(int signal, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// A library's own handlers of SIGUSR1 and SIGUSR2, kept for the signals the
// process sends itself.
struct sigaction gLibraryUserSignal[2];
std::atomic<bool> gLibraryUserSignalKept[2];

int UserSlot(int signal) { return signal == SIGUSR2 ? 1 : 0; }

void OnUserSignal(int signal, siginfo_t* info, void* context) {
    const int slot = UserSlot(signal);
    if (!gLibraryUserSignalKept[slot].load() || !info || info->si_pid != getpid()) return;
    const struct sigaction& library = gLibraryUserSignal[slot];
    if (library.sa_flags & SA_SIGINFO)
        library.sa_sigaction(signal, info, context);
    else if (library.sa_handler != SIG_DFL && library.sa_handler != SIG_IGN)
        library.sa_handler(signal);
}

bool IsOurs(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO)
               ? action.sa_sigaction == OnUserSignal
               : action.sa_handler == OnIgnoredSignal || action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN;
}

}  // namespace

void InstallQuitSignals() {
    gQuitSignalsInstalled = true;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) Handle(signal, OnQuitSignal);
    // Handlers that do nothing rather than SIG_IGN, which programs started
    // from here would inherit.
    Handle(SIGPIPE, OnIgnoredSignal);
    TakeBackUserSignals();
}

void HandOverUserSignals() {
    if (!gQuitSignalsInstalled) return;
    for (int signal : {SIGUSR1, SIGUSR2}) {
        gLibraryUserSignalKept[UserSlot(signal)].store(false);
        Handle(signal, SIG_DFL);
    }
}

void TakeBackUserSignals() {
    if (!gQuitSignalsInstalled) return;
    for (int signal : {SIGUSR1, SIGUSR2}) {
        struct sigaction now = {};
        sigaction(signal, nullptr, &now);
        if (IsOurs(now)) {
            Handle(signal, OnIgnoredSignal);
            continue;
        }
        const int slot = UserSlot(signal);
        gLibraryUserSignal[slot] = now;
        gLibraryUserSignalKept[slot].store(true);
        // The library's mask and restart behaviour, with the sender seen.
        struct sigaction wrapped = now;
        wrapped.sa_sigaction = OnUserSignal;
        wrapped.sa_flags = (now.sa_flags & ~SA_RESETHAND) | SA_SIGINFO;
        sigaction(signal, &wrapped, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Start-up and shutdown

void SetDisplayLostFunction(void (*save)(), bool (*saves)()) {
    gDisplayLostSaves.store(saves);
    gDisplayLost.store(save);
}

void InstallDisplayLostHandler() {
    // SDL loads Xlib itself; only a loaded one is asked.
    void* xlib = LoadedXlib();
    if (!xlib) return;
    using Setter = IOErrorHandler (*)(IOErrorHandler);
    if (auto set = reinterpret_cast<Setter>(dlsym(xlib, "XSetIOErrorHandler"))) set(OnDisplayLost);
    dlclose(xlib);
}

void Startup() {
    // The foundation's files, clock and console go through the platform from here on.
    InstallPlatformHost();
    gCommandLine[0] = 0;
    gAppName[0] = 0;
    gAppVersion[0] = 0;
    gAppPublisher[0] = 0;
    gBundlePath[0] = 0;

    const bool hidden = std::getenv("ZTP_HIDDEN") || std::getenv("ZTP_PADTEST");
    if (hidden) {
        SDL_SetHint("SDL_MAC_BACKGROUND_APP", "1");
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    }
    // A start that draws nothing needs no display server: SDL's dummy video
    // driver gives it the same window, unless SDL_VIDEODRIVER names another.
    if (Render::gDrawless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    // The display can go while SDL opens it: the handler is in place first
    // (SDL links Xlib), and again once SDL has loaded it.
    InstallDisplayLostHandler();
    // Before the GL driver starts: the first faults for lack of memory come
    // while the window is made (a lost display is told first, see below).
    InstallLackOfMemoryEnds();
    // Before SDL starts: it puts its own handlers only where none is.
    InstallQuitSignals();
    const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool offscreenNamed = named && strcasestr(named, "offscreen");
    if (!Render::gDrawless && (!named || strcasestr(named, "x11"))) WatchDisplay();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        // SDL's reason (no display, a refused connection) goes to the error
        // stream; the fatal line itself stays as it is.
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        Error("Failed to start SDL");
    }
    // Without a display server to answer (none named, or one gone before SDL
    // reached it) SDL falls back to its offscreen driver, where nobody would
    // see or close the game; used only when named.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && strcasecmp(driver, "offscreen") == 0 && !offscreenNamed) {
        EndDisplayWatch();
        SDL_Quit();
        std::fputs("SDL: no display server answered\n", stderr);
        Error("Failed to start SDL");
    }

    InstallDisplayLostHandler();
    Graphics_Core::PreStartup();

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // A window that is never drawn needs no OpenGL (nor the driver's start-up).
    if (Render::gDrawless)
        flags |= SDL_WINDOW_HIDDEN;
    else
        flags |= SDL_WINDOW_OPENGL;
    if (hidden) flags |= SDL_WINDOW_HIDDEN;
    gWindow = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, gResolutionWidth,
                               gResolutionHeight, flags);
    EndDisplayWatch();
    if (!gWindow) Error("Error:SDL_CreateWindow -> %s", SDL_GetError());

    SDL_SetWindowMinimumSize(gWindow, 569, 320);
    SDL_SetWindowMaximumSize(gWindow, kLargestWindowSide, kLargestWindowSide);
    SDL_StartTextInput();

    FindBundlePath();
    // Only from our own data folder, only PNG, only through our decoder; a
    // window never shown has none.
    if (!Render::gDrawless) Graphics_Core::SetWindowIcon(gWindow);

    CreateCursors();
}

void FindBundlePath() {
    char folder[kTextSize];
    folder[0] = 0;
    if (char* base = SDL_GetBasePath()) {
        CopyText(folder, base);
        SDL_free(base);
    } else if (!getcwd(folder, sizeof folder)) {
        folder[0] = 0;
    }
    size_t n = std::strlen(folder);
    if (n > 0 && folder[n - 1] == '/') folder[--n] = 0;
    if (n > kTextSize - 2) n = kTextSize - 2;
    folder[n] = '/';
    folder[n + 1] = 0;
    CopyText(gBundlePath, folder);
}

void Shutdown() {
    if (gWindow) SDL_DestroyWindow(gWindow);
    gWindow = nullptr;
    ReleaseAllThreadLocks();
    while (gCriticalThreadCount.load() > 0) SDL_Delay(100);
    SDL_Quit();
    // SDL frees its cursors when it quits.
    for (SDL_Cursor*& cursor : gCursor) cursor = nullptr;
    gCurrentCursor = -1;
    aCursorShown = true;
}

// ---------------------------------------------------------------------------
// Identity and command line

void SetAppName(const char* text) {
    CopyText(gAppName, text);
    if (gWindow) SDL_SetWindowTitle(gWindow, gAppName);
}

void SetWindowName(const char* text) {
    if (gWindow) SDL_SetWindowTitle(gWindow, text ? text : "");
}

void SetAppVersion(const char* text) { CopyText(gAppVersion, text); }
void SetPublisher(const char* text) { CopyText(gAppPublisher, text); }

void GetPackageFolder(char* out) {
    if (out) CopyText(out, gBundlePath);
}

void SetCommandLine(const char* text) { CopyText(gCommandLine, text); }
const char* GetCommandLine() { return gCommandLine; }

// ---------------------------------------------------------------------------
// Time

uint32_t TickFromTime(int64_t seconds, int64_t microseconds) {
    return static_cast<uint32_t>(static_cast<uint64_t>(seconds * 1000 + microseconds / 1000));
}

uint32_t Tick() {
    timeval now;
    gettimeofday(&now, nullptr);
    return TickFromTime(now.tv_sec, now.tv_usec);
}

void Sleep(int ms) { SDL_Delay(ms > 0 ? static_cast<Uint32>(ms) : 0); }

// ---------------------------------------------------------------------------
// Console output

bool Output(const char* text) {
    if (text) std::fputs(text, stdout);
    std::fflush(stdout);
    return true;
}

void Printf(const char* format, ...) {
    // One byte kept for the line break.
    char buffer[10001];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer - 1, format, args);
    va_end(args);
    // Every line ends with its break, so lines never run into each other.
    size_t length = std::strlen(buffer);
    if (length > 0 && buffer[length - 1] != '\n') {
        buffer[length] = '\n';
        buffer[length + 1] = '\0';
    }
    Output(buffer);
}

void Error(const char* format, ...) {
    char buffer[kTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::fputs(buffer, stdout);
    const size_t length = std::strlen(buffer);
    if (length > 0 && buffer[length - 1] != '\n') std::fputc('\n', stdout);
    std::fflush(stdout);
    std::exit(1);
}

void LibraryMissing(const char* feature, const char* library, const char* why) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s could not be loaded (%s)\n", feature, library, why ? why : "");
    std::fflush(stderr);
}

const char* LoadFailure(void* handle) {
    if (handle) return "a function is missing";
    const char* why = dlerror();
    return why ? why : "not found";
}

void* LibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

// ---------------------------------------------------------------------------
// Window, shutdown and cursors

bool WantShutdown() { return gWantShutdown; }

bool QuitAsked() { return gWantShutdown || gQuitSignal.load(std::memory_order_relaxed) != 0; }

bool QuitWaiting() {
    if (gWantShutdown || gQuitSignal.load(std::memory_order_relaxed) != 0) return true;
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
    // A closed window's quit reaches the queue only in a pump.
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

void RequestShutdown() {
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

namespace {

// The window's place and size before it went full screen.
SDL_Rect aWindowed = {0, 0, 0, 0};

}  // namespace

void SetWindowFullscreen(bool on) {
    if (!gWindow) return;
    const bool was = (SDL_GetWindowFlags(gWindow) & SDL_WINDOW_FULLSCREEN) != 0;
    if (on && !was) {
        SDL_GetWindowPosition(gWindow, &aWindowed.x, &aWindowed.y);
        SDL_GetWindowSize(gWindow, &aWindowed.w, &aWindowed.h);
    }
    SDL_SetWindowFullscreen(gWindow, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (on) {
        CoverDisplayWithoutWindowManager(gWindow);
    } else if (was && aWindowed.w > 0 && aWindowed.h > 0) {
        SDL_SetWindowSize(gWindow, aWindowed.w, aWindowed.h);
        SDL_SetWindowPosition(gWindow, aWindowed.x, aWindowed.y);
    }
}

void SetResolution(int width, int height, bool fullscreen) {
    if (Graphics_Core::IsFakeDevice()) {
        width = Graphics_Core::GetFakeDeviceResolutionX();
        height = Graphics_Core::GetFakeDeviceResolutionY();
        fullscreen = false;
    }
    gResolutionWidth = width;
    gResolutionHeight = height;
    gFullscreen = fullscreen;
    if (!gWindow) return;
    SDL_Rect usable;
    const int display = SDL_GetWindowDisplayIndex(gWindow);
    if (display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        if (width > usable.w) width = usable.w;
        if (height > usable.h) height = usable.h;
    }
    // The size asked for is the windowed one, also kept for the way back
    // from full screen.
    SDL_SetWindowSize(gWindow, width, height);
    if (gFullscreen) {
        aWindowed.w = width;
        aWindowed.h = height;
    }
    SetWindowFullscreen(gFullscreen);
    if (!gFullscreen) SDL_SetWindowSize(gWindow, width, height);
    SDL_GetWindowSizeInPixels(gWindow, &gResolutionWidth, &gResolutionHeight);
    QueueResolutionNotice();
}

void GetResolution(int* width, int* height) {
    if (width) *width = gResolutionWidth;
    if (height) *height = gResolutionHeight;
}

void Minimize() {
    if (gWindow) SDL_MinimizeWindow(gWindow);
}

void SetCursor(int index) {
    if (index < 0 || index >= kCursorCount || index == gCurrentCursor) return;
    gCurrentCursor = index;
    if (gCursor[index]) SDL_SetCursor(gCursor[index]);
}

void ShowCursor(bool show) {
    if (show == aCursorShown) return;
    aCursorShown = show;
    if (show) {
        SDL_ShowCursor(SDL_ENABLE);
        return;
    }
    SDL_ShowCursor(SDL_DISABLE);
    if (SDL_Window* focus = SDL_GetMouseFocus()) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        SDL_WarpMouseInWindow(focus, x, y);
    }
}

void SetCursorPos(int x, int y) {
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_WARP_MOTION, "1");
    if (gWindow) SDL_WarpMouseInWindow(gWindow, x, y);
}

bool WillAppProcessInBackground() { return true; }

intptr_t Query(const char* text, void* pointer) {
    if (!text) return 0;
    if (std::strcmp(text, "WINDOW") == 0) return reinterpret_cast<intptr_t>(gWindow);
    if (std::strcmp(text, "window") == 0) {
        int w = 0, h = 0;
        if (gWindow) SDL_GetWindowSize(gWindow, &w, &h);
        if (int* out = static_cast<int*>(pointer)) {
            out[0] = w;
            out[1] = h;
            out[2] = gFullscreen ? 1 : 0;
        }
        return 1;
    }
    if (std::strcmp(text, "fullscreen:on") == 0 || std::strcmp(text, "fullscreen:off") == 0) {
        SetWindowFullscreen(std::strcmp(text, "fullscreen:on") == 0);
        return 0;
    }
    auto is = [text](const char* name) { return strcasecmp(text, name) == 0; };
    auto begins = [text](const char* prefix) { return strncasecmp(text, prefix, std::strlen(prefix)) == 0; };
    if (is("backbutton_override")) {
        gBackButtonOverride = true;
    } else if (is("backbutton_normal")) {
        gBackButtonOverride = false;
    } else if (begins("rate:")) {
        Printf("Request Rating...");
    } else if (is("glrecover:?")) {
        return 1;
    } else if (is("glrecover:on")) {
        Printf("GLRECOVER is on...");
    } else if (is("glrecover:off")) {
        Printf("GLRECOVER is off...");
    } else if (begins("fakephone:") || begins("fakeweb:")) {
        return Graphics_Core::Query(text);
    } else if (is("RESERVESCREEN_TOP")) {
        return gReserveTopScreen;
    } else if (is("RESERVESCREEN_BOTTOM")) {
        return gReserveBottomScreen;
    } else if (is("LEGACYSANDBOX")) {
        gLegacySandbox = true;
    } else if (is("CLOUD_IN_SANDBOX")) {
        return gLegacySandbox ? 1 : 0;
    } else if (is("CRITICAL++")) {
        ++gCriticalThreadCount;
    } else if (is("CRITICAL--")) {
        --gCriticalThreadCount;
    } else if (is("FPSMouse:on")) {
        SDL_SetRelativeMouseMode(SDL_TRUE);
        gFPSMouse = true;
    } else if (is("FPSMouse:off")) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        gFPSMouse = false;
    } else if (is("lockmouse:on")) {
        if (!aLockMouseNever && gWindow) SDL_SetWindowMouseGrab(gWindow, SDL_TRUE);
    } else if (is("lockmouse:off")) {
        if (gWindow) SDL_SetWindowMouseGrab(gWindow, SDL_FALSE);
    } else if (is("lockmouse:never")) {
        aLockMouseNever = true;
        if (gWindow) SDL_SetWindowMouseGrab(gWindow, SDL_FALSE);
    }
    return 0;
}

const char* QueryString(const char* text, void* pointer) {
    if (text && strcasecmp(text, "core:version") == 0) return "Linux Version";
    return nullptr;
}

void QueryBytes(const char* text, void** data, int* length) {}

// ---------------------------------------------------------------------------
// Platform messages

bool (*gEventHook)(const SDL_Event& event) = nullptr;
void (*gIdleHook)() = nullptr;
bool (*gPointerClaim)(int x, int y) = nullptr;

namespace {

// Buttons held whose press went to the program, and to the hook.
int aProgramButtons = 0;
int aHookButtons = 0;

bool ClaimedAt(int sx, int sy) {
    int x = 0, y = 0;
    MouseToPage(sx, sy, &x, &y);
    return gPointerClaim(x, y);
}

// Whether the program takes this mouse event before the hook sees it.
bool ProgramTakesPointer(const SDL_Event& event) {
    if (!gPointerClaim) return false;
    switch (event.type) {
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) return false;
            // No button down: a release went astray, nobody holds the pointer.
            if (event.motion.state == 0) aProgramButtons = aHookButtons = 0;
            if (aProgramButtons > 0) return true;
            if (aHookButtons > 0) return false;
            return ClaimedAt(event.motion.x, event.motion.y);
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which == SDL_TOUCH_MOUSEID) return false;
            if (aProgramButtons > 0 || (aHookButtons == 0 && ClaimedAt(event.button.x, event.button.y))) {
                ++aProgramButtons;
                return true;
            }
            ++aHookButtons;
            return false;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID) return false;
            if (aProgramButtons > 0) {
                --aProgramButtons;
                return true;
            }
            if (aHookButtons > 0) {
                --aHookButtons;
                return false;
            }
            return ClaimedAt(event.button.x, event.button.y);
        case SDL_MOUSEWHEEL: {
            if (aProgramButtons > 0) return true;
            if (aHookButtons > 0) return false;
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            return ClaimedAt(mx, my);
        }
        default:
            return false;
    }
}

}  // namespace

bool PointerHeldByProgram() { return aProgramButtons > 0; }

void Pump() {
    if (gQuitSignal.exchange(0, std::memory_order_relaxed) != 0) gWantShutdown = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        Input_Core::LogEvent(event);
        if (gEventHook && !ProgramTakesPointer(event) && gEventHook(event)) continue;
        switch (event.type) {
            case SDL_QUIT:
                gWantShutdown = true;
                break;
            case SDL_WINDOWEVENT:
                WindowEvent(event.window);
                break;
            case SDL_KEYDOWN:
                Input_Core::NoteKeyEvent(event.key.keysym.scancode, true);
                KeyDown(event.key);
                break;
            case SDL_KEYUP:
                Input_Core::NoteKeyEvent(event.key.keysym.scancode, false);
                PushOSMessage(kMsgKeyUp, 0, event.key.keysym.sym, 0, 0, nullptr);
                break;
            case SDL_TEXTINPUT:
                TextInput(event.text.text);
                break;
            case SDL_MOUSEMOTION: {
                if (event.motion.which == SDL_TOUCH_MOUSEID) break;
                int x, y;
                if (gFPSMouse) {
                    x = event.motion.xrel;
                    y = event.motion.yrel;
                } else {
                    MouseToPage(event.motion.x, event.motion.y, &x, &y);
                }
                PushOSMessage(kMsgTouchMove, gTouchHash, x, y, 0, nullptr);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
                MouseButton(event.button, true);
                break;
            case SDL_MOUSEBUTTONUP:
                MouseButton(event.button, false);
                break;
            case SDL_MOUSEWHEEL:
                if (event.wheel.y > 0)
                    PushOSMessage(kMsgSpin, 0, 20, 0, 0, nullptr);
                else if (event.wheel.y < 0)
                    PushOSMessage(kMsgSpin, 0, -20, 0, 0, nullptr);
                break;
            case SDL_JOYDEVICEADDED:
            case SDL_JOYDEVICEREMOVED:
                Input_Core::Query("REHUPCONTROLLERS");
                break;
            case SDL_FINGERDOWN:
                FingerEvent(event.tfinger, kMsgTouchStart, -1);
                break;
            case SDL_FINGERUP:
                FingerEvent(event.tfinger, kMsgTouchEnd, -1);
                break;
            case SDL_FINGERMOTION:
                FingerEvent(event.tfinger, kMsgTouchMove, 0);
                break;
            case SDL_DROPFILE:
                if (event.drop.file) {
                    PushOSMessage(kMsgDroppedFile, 0, 0, 0, 0, HeapCopy(event.drop.file));
                    SDL_free(event.drop.file);
                }
                break;
            case SDL_DROPTEXT:
                // Not a message; the text is still ours to free.
                SDL_free(event.drop.file);
                break;
            default:
                break;
        }
    }
    // Once the game quits nothing waits on the view's engine: the quit
    // saves first.
    if (gIdleHook && !gWantShutdown) gIdleHook();
}

void PushOSMessage(int type, int id, int x, int y, int z, void* data) {
    OS_MessageData& message = gOSMessageQueue[gOSMessageMax];
    message.type = type;
    message.x = x;
    message.y = y;
    message.z = z;
    message.data = data;
    message.id = id;
    ++gOSMessageMax;
}

void PushOSMessageNoThread(int type, int id, int x, int y, int z, void* data) {
    PushOSMessage(type, id, x, y, z, data);
}

bool GetFirstOSMessage(OS_MessageData* message) {
    if (gOSMessageMax == 0) {
        if (message) *message = OS_MessageData{};
        return false;
    }
    if (message) *message = gOSMessageQueue[0];
    gOSMessageCursor = 1;
    return true;
}

bool GetNextOSMessage(OS_MessageData* message) {
    if (gOSMessageCursor < gOSMessageMax) {
        if (message) *message = gOSMessageQueue[gOSMessageCursor];
        ++gOSMessageCursor;
        return true;
    }
    gOSMessageMax = 0;
    gOSMessageCursor = 0;
    if (message) *message = OS_MessageData{};
    return false;
}

void* Query(long long code, void* pointer) { return code == kQueryMouseButtons ? gXMouseButton : nullptr; }

bool IsTouchDevice() { return Graphics_Core::IsFakePhone(); }

void PopupKeyboard(bool show) {
    if (!Graphics_Core::IsFakePhone()) return;
    PushOSMessage(kMsgKeyboard, 0, show ? Graphics_Core::GetPageHeight() / 2 : 0, 0, 0, nullptr);
}

}  // namespace OS_Core

void Echo(const char* format, ...) {
    char buffer[10000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::fputs(buffer, stdout);
    std::fputc('\n', stdout);
}

void WebMenu_SDLTextInput(bool on) {
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}
