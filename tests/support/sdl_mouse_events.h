#pragma once
// The left button's mouse events as SDL delivers them to a window: window
// is its SDL id (0 for none), x and y window pixels, which the mouse's id.

#include <SDL.h>

namespace sdl_mouse {

// A press (down) or release of the left button.
inline SDL_Event LeftButton(Uint32 window, bool down, int x, int y, Uint32 which = 0) {
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.windowID = window;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// A move to x, y, with the left button held or not.
inline SDL_Event Motion(Uint32 window, int x, int y, bool leftHeld, Uint32 which = 0) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.windowID = window;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = leftHeld ? SDL_BUTTON_LMASK : 0;
    return e;
}

}  // namespace sdl_mouse
