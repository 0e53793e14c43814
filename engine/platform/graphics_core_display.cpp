/*
 * Sets up the OpenGL context on the engine's window and works out how page units, window pixels
 * and clip space relate. PreStartup requests the context attributes before the window exists;
 * Startup then fetches the window, makes the context and loads the OpenGL functions, and
 * SetResolution runs Startup again after changing the window. Resolution and page sizes are shared
 * state from which the multipliers are derived, so code that stores a new size must refresh them
 * too. The cameras turn sizes into projections, which reach Render only while gSDLScreen is
 * non-null.
 */
#include <GL/glew.h>
#include <SDL.h>
#include <strings.h>

#include <cmath>
#include <string>

#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/platform/render_gl.h"

namespace Graphics_Core {

int gResolutionWidth = 800, gResolutionHeight = 600;
int gPageWidth = 800, gPageHeight = 600;
float gPageWidthMultiplier = 1.0f, gPageHeightMultiplier = 1.0f;
float gTouchWidthMultiplier = 1.0f, gTouchHeightMultiplier = 1.0f;
int gDesktopWidth = -1, gDesktopHeight = -1;
SDL_Window* gWindow = nullptr;
void* gContext = nullptr;
bool gFullscreen = false;
float gZNear = 0.0f, gZDepth = 0.0f;
int gStencilSize = 0;
float g3DOffsetX = 0.0f, g3DOffsetY = 0.0f;
void* gSDLScreen = nullptr;
Array<Array<int>> gResolutionList;

namespace {

// Must run after each change to the resolution or the page. It also brings the drawing multipliers
// back to the window's values after Set2DRenderToCamera has pointed them at a target. The page
// sides are divisors and must not be zero.
void UpdateMultipliers() {
    gPageWidthMultiplier = static_cast<float>(gResolutionWidth) / static_cast<float>(gPageWidth);
    gPageHeightMultiplier = static_cast<float>(gResolutionHeight) / static_cast<float>(gPageHeight);
    gTouchWidthMultiplier = gPageWidthMultiplier;
    gTouchHeightMultiplier = gPageHeightMultiplier;
}

}  // namespace

void PreStartup() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    // gZDepth is a distance, not a bit count: a positive value just switches on a request for 16
    // depth bits.
    if (gZDepth > 0.0f) SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    if (gStencilSize > 0) SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, gStencilSize);
}

void WantZBuffer(float nearZ, float depth) {
    gZNear = nearZ;
    gZDepth = depth;
}

void WantStencilBuffer(int bits) { gStencilSize = bits; }

float GetZDepth() { return gZDepth; }

// Only records what the window already did, without resizing it or restarting graphics. The 2D
// projection depends on the page alone, so it stays valid; just the multipliers need refreshing.
void WindowChanged(int width, int height, bool fullscreen) {
    gResolutionWidth = width;
    gResolutionHeight = height;
    gFullscreen = fullscreen;
    UpdateMultipliers();
}

int GetPageWidth() { return gPageWidth; }
int GetPageHeight() { return gPageHeight; }

// With a 1920-pixel window and an 800-unit page the multiplier is 2.4, so pixel 100 becomes unit
// 41. Going back through ConvertPageToResolution gives 98, as both directions truncate. Either
// pointer may be null.
void ConvertTouchResolutionToPage(int* x, int* y) {
    if (x) *x = static_cast<int>(static_cast<float>(*x) / gTouchWidthMultiplier);
    if (y) *y = static_cast<int>(static_cast<float>(*y) / gTouchHeightMultiplier);
}

void ConvertPageToResolution(int* x, int* y) {
    if (x) *x = static_cast<int>(static_cast<float>(*x) * gPageWidthMultiplier);
    if (y) *y = static_cast<int>(static_cast<float>(*y) * gPageHeightMultiplier);
}

void ConvertResolutionToPage(int* x, int* y) {}

namespace {

void ReadDesktopSize() {
    // The size is read once, from display 0, and a later change of desktop mode is not noticed.
    if (gDesktopWidth != -1) return;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) OS_Core::Error("Could not get desktop mode: [%s]", SDL_GetError());
    gDesktopWidth = mode.w;
    gDesktopHeight = mode.h;
}

}  // namespace

// Runs at first start and again from each SetResolution, so its steps must bear repeating: the
// context is made only if there is none, while the function loading and render defaults are done
// anew.
void Startup() {
    ReadDesktopSize();
    gWindow = reinterpret_cast<SDL_Window*>(OS_Core::Query("WINDOW"));
    gSDLScreen = gWindow;
    if (gWindow) OS_Core::SetWindowFullscreen(gFullscreen);
    // A drawless run has no context, so it must leave before the first OpenGL call below. The
    // render defaults are still set.
    if (Render::gDrawless) {
        SetRenderDefaults();
        return;
    }
    if (!gContext) {
        gContext = SDL_GL_CreateContext(gWindow);
        if (!gContext) OS_Core::Error("Could not create OpenGL Context: %s", SDL_GetError());
    }
    NoteContextThread();
    // Must be set before glewInit: it makes GLEW load entry points that the driver does not
    // advertise in the old extension string, which a core profile lacks.
    glewExperimental = GL_TRUE;
    glewInit();
    // glewInit asks for the extension string the old way, which a core
    // profile answers with GL_INVALID_ENUM.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Comes last because it starts the renderer, which needs the context and the loaded functions.
    SetRenderDefaults();
}

void Shutdown() {}

void Show() {
    if (gWindow && !Render::gDrawless) SDL_GL_SwapWindow(gWindow);
}

// Stores the wish, applies it to the window, then reads back the real pixel size before the
// multipliers are computed. Without a window the requested size is kept as it is.
void SetResolution(int width, int height, bool fullscreen) {
    // A fake device dictates its own size and is always windowed, whatever the caller asked for.
    if (IsFakeDevice()) {
        width = gFakeDeviceResolutionX;
        height = gFakeDeviceResolutionY;
        fullscreen = false;
    }
    gFullscreen = fullscreen;
    gResolutionWidth = width;
    gResolutionHeight = height;
    if (gWindow) {
        ReadDesktopSize();
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) SDL_SetWindowDisplayMode(gWindow, &desktop);
        OS_Core::SetWindowFullscreen(gFullscreen);
        if (!gFullscreen) {
            OS_Core::SetResolution(gResolutionWidth, gResolutionHeight, gFullscreen);
            int w = 0, h = 0;
            SDL_GetWindowSize(gWindow, &w, &h);
            // Centres the window by its actual size: an 800-wide window on a 1920-wide desktop
            // starts at 960 - 400 = 560.
            SDL_SetWindowPosition(gWindow, gDesktopWidth / 2 - w / 2, gDesktopHeight / 2 - h / 2);
        }
        // The drawable can have more pixels than the window has units on high-density displays,
        // and fullscreen takes the desktop's size, so this replaces the requested numbers.
        SDL_GL_GetDrawableSize(gWindow, &gResolutionWidth, &gResolutionHeight);
    }
    UpdateMultipliers();
    Startup();
    // Follows Startup, so that entries set waiting again are made with the context ready.
    ReloadEverything();
}

void GetDesktopSize(int* width, int* height) {
    ReadDesktopSize();
    if (width) *width = gDesktopWidth;
    if (height) *height = gDesktopHeight;
}

bool IsTooBigForWindowed(int width, int height) {
    ReadDesktopSize();
    // On a 1080-line desktop a height of 980 still fits and 981 does not. Only the height has a
    // margin; the width may fill the desktop.
    return height > gDesktopHeight - 100 || width > gDesktopWidth;
}

// Display modes that differ only in refresh rate or pixel format share a size, so the search keeps
// them from being listed twice.
void AppendResolution(int width, int height) {
    for (int i = 0; i < gResolutionList.mSize; ++i)
        if (gResolutionList[i][0] == width && gResolutionList[i][1] == height) return;
    Array<int> entry;
    entry.Add(width);
    entry.Add(height);
    gResolutionList.Add(entry);
}

Array<Array<int>>& GetAvailableResolutions() {
    // A non-empty list counts as complete, so a size appended before the first call stops the
    // display from being asked. An empty result is not cached, and the next call tries again.
    if (gResolutionList.mSize > 0) return gResolutionList;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) == 0) AppendResolution(mode.w, mode.h);
    }
    return gResolutionList;
}

bool IsZoomed() { return !(gPageWidthMultiplier == 1.0f && gPageHeightMultiplier == 1.0f); }

bool IsTimeBeforeVSync(unsigned int tick, unsigned int nextTick) { return true; }

void Screenshot() {}

void* ScreenshotToMemory(int* width, int* height) { return nullptr; }

bool gRenderToCamera = false;
int gRenderToCameraWidth = 0, gRenderToCameraHeight = 0;

// Maps the page with its origin at the top left and y downward. For an 800-unit page x = 0 gives
// -1 and x = 799.5 gives 1; ScissorToPage relies on the same half unit. Depth 0 to d maps to -1 to
// 1, with d at least 1 to avoid dividing by zero. Before start-up only the sizes and multipliers
// are stored.
void Set2DCamera(int width, int height) {
    gRenderToCamera = false;
    gPageWidth = width;
    gPageHeight = height;
    UpdateMultipliers();
    if (!gSDLScreen) return;
    const float d = gZDepth > 1.0f ? gZDepth : 1.0f;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float projection[16] = {
        2.0f / (w - 0.5f), 0, 0, 0, 0, -2.0f / (h - 0.5f), 0, 0, 0, 0, 2.0f / d, 0, -1, 1, -1, 1};
    Render::SetProjection(projection);
}

// Here y is not flipped, so y = 0 lands at -1, the target's first row, and there is no half-unit
// correction. The page size and the touch multipliers stay as they were, so pointer input still
// maps to the window. Set2DCamera restores the drawing multipliers.
void Set2DRenderToCamera(int width, int height, int resolutionWidth, int resolutionHeight) {
    gRenderToCamera = true;
    gRenderToCameraWidth = width;
    gRenderToCameraHeight = height;
    if (gSDLScreen) {
        const float d = gZDepth > 1.0f ? gZDepth : 1.0f;
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        const float projection[16] = {2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, 2.0f / d, 0, -1, -1, -1, 1};
        Render::SetProjection(projection);
    }
    gPageWidthMultiplier = static_cast<float>(resolutionWidth) / static_cast<float>(gPageWidth);
    gPageHeightMultiplier = static_cast<float>(resolutionHeight) / static_cast<float>(gPageHeight);
}

namespace {

struct Vec3 {
    float x, y, z;
};
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Normalize(Vec3 a) {
    const float length = std::sqrt(Dot(a, a));
    // A zero vector is returned unchanged instead of being divided by zero; Set3DCamera gets one
    // when up is parallel to the view direction.
    if (length == 0.0f) return a;
    return {a.x / length, a.y / length, a.z / length};
}

}  // namespace

// Builds a view matrix from the eye's axes and a perspective projection. WantZBuffer must have
// given a non-zero depth different from the near plane, since both enter the divisions below.
void Set3DCamera(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX, float upY,
                 float upZ, float angle) {
    const Vec3 eye{eyeX, eyeY, eyeZ}, up{upX, upY, upZ};
    const Vec3 f = Normalize({targetX - eyeX, targetY - eyeY, targetZ - eyeZ});
    const Vec3 r = Normalize(Cross(up, f));
    // This axis points away from up: f = (0,0,1) and up = (0,1,0) give (0,-1,0). The negative c in
    // the projection turns it back.
    const Vec3 g = Normalize(Cross(f, Cross(f, up)));
    const float view[16] = {r.x, g.x, f.x, 0, r.y,          g.y,          f.y,          0,
                            r.z, g.z, f.z, 0, -Dot(eye, r), -Dot(eye, g), -Dot(eye, f), 1};
    SetMatrix(1, view);

    const float a = angle * 0.5f * 3.14159f / 180.0f;
    const float c = -cosf(a), s = sinf(a);
    const float aspect = static_cast<float>(gPageWidth) / static_cast<float>(gPageHeight);
    const float q = gZNear / gZDepth;
    float projection[16] = {};
    // The angle spans the shorter page side. On an 800 x 600 page the x scale is c / 1.333 and y
    // keeps c; on a tall page y is reduced instead.
    projection[0] = aspect > 1.0f ? c / aspect : c;
    projection[5] = aspect > 1.0f ? c : aspect * c;
    // Multiplied by view depth, as w is, so the offset shifts the picture equally at every
    // distance.
    projection[8] = 0.5f * g3DOffsetX / static_cast<float>(gPageWidth);
    projection[9] = 0.5f * g3DOffsetY / static_cast<float>(gPageHeight);
    // With w = s x depth, the near plane ends at 0 and gZDepth at 1 after the divide.
    projection[10] = s / (1.0f - q);
    projection[11] = s;
    projection[14] = -gZNear * s / (1.0f - q);
    if (gSDLScreen) Render::SetProjection(projection);
}

// Takes effect at the next Set3DCamera, which reads the offsets when it builds its projection.
void Set3DCameraOffset(float x, float y) {
    g3DOffsetX = x;
    g3DOffsetY = y;
}

void Set3DRenderToCamera(float, float, float, float, float, float, float, float, float, float, int, int, int, int) {}

}  // namespace Graphics_Core
