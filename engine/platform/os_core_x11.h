#pragma once
// The one X11 service the window needs beyond SDL's.

#include <SDL.h>

namespace OS_Core {

// Moves and sizes the window over its display when no window manager runs
// on its X11 screen (nobody owns the screen's WM_Sn selection): SDL asks a
// window manager for full screen and, without one, reports the display's
// size while the window keeps its own. Does nothing under a window manager
// or another video driver; whether it moved the window.
bool CoverDisplayWithoutWindowManager(SDL_Window* window);

}  // namespace OS_Core
