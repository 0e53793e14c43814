// The game window's back buffer read into top-down RGBA rows, for tests that
// look at a frame after everything is drawn and before it is shown.
#pragma once

#include <GL/glew.h>
#include <SDL.h>

#include <cstring>
#include <vector>

#include "engine/platform/os_core.h"

// False, leaving the arguments alone, when there is no window to read.
inline bool ReadWindowBackBuffer(std::vector<unsigned char>& rgba, int& width, int& height) {
    if (!OS_Core::gWindow) return false;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(OS_Core::gWindow, &w, &h);
    if (w <= 0 || h <= 0) return false;
    std::vector<unsigned char> rows(static_cast<size_t>(w) * h * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    rgba.resize(rows.size());
    for (int y = 0; y < h; ++y)
        std::memcpy(&rgba[static_cast<size_t>(y) * w * 4], &rows[static_cast<size_t>(h - 1 - y) * w * 4],
                    static_cast<size_t>(w) * 4);
    width = w;
    height = h;
    return true;
}
