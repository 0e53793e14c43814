/*
 * Helps windows on a screen without a window manager, through Xlib functions looked up at run
 * time. CoverDisplayWithoutWindowManager resizes SDL's window over SDL's own connection, while
 * KeptInputFocus opens a second connection, notes the focused window when built and gives the
 * focus back when destroyed if no other window has it. Each of the two has a table of function
 * pointers that is filled once and may be used only when its ok is true.
 */
#include "engine/platform/os_core_x11.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace OS_Core {

namespace {

// Xlib as SDL loaded it: the program links no X library of its own.
struct XlibCalls {
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    Window (*selectionOwner)(Display*, Atom) = nullptr;
    int (*defaultScreen)(Display*) = nullptr;
    int (*moveResize)(Display*, Window, int, int, unsigned int, unsigned int) = nullptr;
    int (*raise)(Display*, Window) = nullptr;
    int (*flush)(Display*) = nullptr;
    bool ok = false;
};

const XlibCalls& Xlib() {
    static const XlibCalls calls = [] {
        XlibCalls c;
        // RTLD_NOLOAD only finds a library already in the process. The result is kept for the run,
        // so asking before SDL has loaded Xlib would leave ok false for good; the caller asks only
        // after SDL has reported an X11 window.
        void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (!library) return c;
        c.internAtom = reinterpret_cast<decltype(c.internAtom)>(dlsym(library, "XInternAtom"));
        c.selectionOwner = reinterpret_cast<decltype(c.selectionOwner)>(dlsym(library, "XGetSelectionOwner"));
        c.defaultScreen = reinterpret_cast<decltype(c.defaultScreen)>(dlsym(library, "XDefaultScreen"));
        c.moveResize = reinterpret_cast<decltype(c.moveResize)>(dlsym(library, "XMoveResizeWindow"));
        c.raise = reinterpret_cast<decltype(c.raise)>(dlsym(library, "XRaiseWindow"));
        c.flush = reinterpret_cast<decltype(c.flush)>(dlsym(library, "XFlush"));
        c.ok = c.internAtom && c.selectionOwner && c.defaultScreen && c.moveResize && c.raise && c.flush;
        return c;
    }();
    return calls;
}

// What keeping the input focus needs of Xlib, loaded when needed (a start
// that ends before the platform starts has no X connection yet).
struct FocusCalls {
    Display* (*open)(const char*) = nullptr;
    int (*close)(Display*) = nullptr;
    int (*getFocus)(Display*, Window*, int*) = nullptr;
    int (*setFocus)(Display*, Window, int, Time) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
    Status (*attributes)(Display*, Window, XWindowAttributes*) = nullptr;
    bool ok = false;
};

const FocusCalls& Focus() {
    static const FocusCalls calls = [] {
        FocusCalls c;
        void* library = dlopen("libX11.so.6", RTLD_LAZY);
        if (!library) return c;
        c.open = reinterpret_cast<decltype(c.open)>(dlsym(library, "XOpenDisplay"));
        c.close = reinterpret_cast<decltype(c.close)>(dlsym(library, "XCloseDisplay"));
        c.getFocus = reinterpret_cast<decltype(c.getFocus)>(dlsym(library, "XGetInputFocus"));
        c.setFocus = reinterpret_cast<decltype(c.setFocus)>(dlsym(library, "XSetInputFocus"));
        c.sync = reinterpret_cast<decltype(c.sync)>(dlsym(library, "XSync"));
        c.setErrorHandler = reinterpret_cast<decltype(c.setErrorHandler)>(dlsym(library, "XSetErrorHandler"));
        c.attributes = reinterpret_cast<decltype(c.attributes)>(dlsym(library, "XGetWindowAttributes"));
        // One missing function turns the whole table off, so the calls need no null checks of
        // their own.
        c.ok = c.open && c.close && c.getFocus && c.setFocus && c.sync && c.setErrorHandler && c.attributes;
        return c;
    }();
    return calls;
}

// A window that went meanwhile answers with an error, which is no reason to
// end the program.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

KeptInputFocus::KeptInputFocus() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return;
    const FocusCalls& x = Focus();
    if (!x.ok) return;
    Display* display = x.open(nullptr);
    if (!display) return;
    Window window = None;
    int revert = RevertToNone;
    x.getFocus(display, &window, &revert);
    // None and PointerRoot name no real window, so there is nothing to give back; mDisplay stays
    // null and the destructor does nothing.
    if (window == None || window == PointerRoot) {
        x.close(display);
        return;
    }
    mDisplay = display;
    mWindow = window;
    mRevert = revert;
}

KeptInputFocus::~KeptInputFocus() {
    if (!mDisplay) return;
    const FocusCalls& x = Focus();
    Display* display = static_cast<Display*>(mDisplay);
    // Xlib's default handler ends the program on an error, and the kept window may be gone by now.
    // The handler is process-wide, so the previous one is put back below.
    XErrorHandler before = x.setErrorHandler(IgnoreXError);
    Window now = None;
    int revert = RevertToNone;
    x.getFocus(display, &now, &revert);
    XWindowAttributes attributes{};
    // The focus is returned only if the window still shows and no other window has taken it;
    // focusing a window that is not viewable is an X error.
    if (x.attributes(display, mWindow, &attributes) && attributes.map_state == IsViewable &&
        (now == None || now == PointerRoot || now == attributes.root))
        x.setFocus(display, mWindow, mRevert, CurrentTime);
    // Waits until the server has handled all requests, so an error from setFocus still meets
    // IgnoreXError and not the restored handler.
    x.sync(display, False);
    x.setErrorHandler(before);
    x.close(display);
}

bool CoverDisplayWithoutWindowManager(SDL_Window* window) {
    if (!window) return false;
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the version filled in beforehand to know the layout of info.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    const XlibCalls& x = Xlib();
    if (!x.ok) return false;
    Display* display = info.info.x11.display;
    char name[32];
    // Screen 0 gives WM_S0, the selection a running window manager owns.
    std::snprintf(name, sizeof name, "WM_S%d", x.defaultScreen(display));
    if (x.selectionOwner(display, x.internAtom(display, name, False)) != None) return false;
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0 || bounds.w < 1 || bounds.h < 1)
        return false;
    x.moveResize(display, info.info.x11.window, bounds.x, bounds.y, static_cast<unsigned int>(bounds.w),
                 static_cast<unsigned int>(bounds.h));
    x.raise(display, info.info.x11.window);
    // Xlib buffers requests; without the flush the move could wait for later X traffic.
    x.flush(display);
    return true;
}

}  // namespace OS_Core
