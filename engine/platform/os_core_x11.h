#pragma once
// The X11 services the window needs beyond SDL's.

#include <SDL.h>

namespace OS_Core {

// Moves and sizes the window over its display when no window manager runs
// on its X11 screen (nobody owns the screen's WM_Sn selection): SDL asks a
// window manager for full screen and, without one, reports the display's
// size while the window keeps its own. Does nothing under a window manager
// or another video driver; whether it moved the window.
bool CoverDisplayWithoutWindowManager(SDL_Window* window);

// Keeps the X input focus of the display DISPLAY names while it lives (a
// start that ends shows its message box meanwhile): without a window manager
// such a box takes the focus and, when it goes, leaves it to nobody, and the
// game the player was in would get no keys until clicked. When the focus is
// nobody's (or the root's) at the end, it goes back to the window that had
// it, if that window still shows. Does nothing without an X display.
class KeptInputFocus {
public:
    KeptInputFocus();
    ~KeptInputFocus();
    KeptInputFocus(const KeptInputFocus&) = delete;
    KeptInputFocus& operator=(const KeptInputFocus&) = delete;

private:
    void* mDisplay = nullptr;
    unsigned long mWindow = 0;
    int mRevert = 0;
};

}  // namespace OS_Core
