#include "engine/platform/os_core_x11.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdio>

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

}  // namespace

bool CoverDisplayWithoutWindowManager(SDL_Window* window) {
    if (!window) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    const XlibCalls& x = Xlib();
    if (!x.ok) return false;
    Display* display = info.info.x11.display;
    char name[32];
    std::snprintf(name, sizeof name, "WM_S%d", x.defaultScreen(display));
    if (x.selectionOwner(display, x.internAtom(display, name, False)) != None) return false;
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0 || bounds.w < 1 || bounds.h < 1)
        return false;
    x.moveResize(display, info.info.x11.window, bounds.x, bounds.y, static_cast<unsigned int>(bounds.w),
                 static_cast<unsigned int>(bounds.h));
    x.raise(display, info.info.x11.window);
    x.flush(display);
    return true;
}

}  // namespace OS_Core
