// The X server's own idea of a window's size, through the Xlib that SDL
// loaded.
#include <SDL_syswm.h>
#include <dlfcn.h>

#include "tests/platform_window/platform_test_support.h"

// Calls XGetGeometry and XSync from the libX11 already in the process, on SDL's own display
// connection. Width and height are written only once every step has succeeded, so a false return
// leaves them as they were.
bool RealWindowSize(SDL_Window* window, int* width, int* height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return false;
    using Geometry =
        Status (*)(Display*, Drawable, Window*, int*, int*, unsigned int*, unsigned int*, unsigned int*, unsigned int*);
    auto geometry = reinterpret_cast<Geometry>(dlsym(library, "XGetGeometry"));
    auto sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(library, "XSync"));
    if (!geometry || !sync) return false;
    // Waits until the server has handled the requests already sent on this connection, so the size
    // read next reflects them; False keeps the queued events for SDL.
    sync(info.info.x11.display, False);
    Window root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (!geometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth)) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}
