#include <SDL.h>
#include <strings.h>

#include "engine/platform/graphics_core.h"

namespace Graphics_Core {

int gResolutionWidth = 800, gResolutionHeight = 600;
int gPageWidth = 800, gPageHeight = 600;
float gPageWidthMultiplier = 1.0f, gPageHeightMultiplier = 1.0f;
float gTouchWidthMultiplier = 1.0f, gTouchHeightMultiplier = 1.0f;
bool gFullscreen = false;
float gZNear = 0.0f, gZDepth = 0.0f;
int gStencilSize = 0;
bool gRecoverGL = false;
unsigned char gFakeDevice = 0;
bool gFakeSmallScreen = false;
int gFakeDeviceResolutionX = 0, gFakeDeviceResolutionY = 0;

namespace {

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
    if (gZDepth > 0.0f) SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    if (gStencilSize > 0) SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, gStencilSize);
}

void WantZBuffer(float nearZ, float depth) {
    gZNear = nearZ;
    gZDepth = depth;
}

void WantStencilBuffer(int bits) { gStencilSize = bits; }

float GetZDepth() { return gZDepth; }

void WindowChanged(int width, int height, bool fullscreen) {
    gResolutionWidth = width;
    gResolutionHeight = height;
    gFullscreen = fullscreen;
    UpdateMultipliers();
}

int GetPageWidth() { return gPageWidth; }
int GetPageHeight() { return gPageHeight; }

void ConvertTouchResolutionToPage(int* x, int* y) {
    if (x) *x = static_cast<int>(static_cast<float>(*x) / gTouchWidthMultiplier);
    if (y) *y = static_cast<int>(static_cast<float>(*y) / gTouchHeightMultiplier);
}

void ConvertPageToResolution(int* x, int* y) {
    if (x) *x = static_cast<int>(static_cast<float>(*x) * gPageWidthMultiplier);
    if (y) *y = static_cast<int>(static_cast<float>(*y) * gPageHeightMultiplier);
}

void ConvertResolutionToPage(int* x, int* y) {}

int Query(const char* text) {
    if (!text) return 0;
    if (strcasecmp(text, "recovertextures:yes") == 0) {
        gRecoverGL = true;
        return 0;
    }
    if (strcasecmp(text, "recovertextures:no") == 0) {
        gRecoverGL = false;
        return 0;
    }
    if (strcasecmp(text, "KludgeRGBA") == 0) return 1;
    return 0;
}

int Query(long long code, int pageWidth, int pageHeight, int resolutionWidth, int resolutionHeight) {
    gPageWidth = pageWidth;
    gPageHeight = pageHeight;
    gResolutionWidth = resolutionWidth;
    gResolutionHeight = resolutionHeight;
    UpdateMultipliers();
    return 0;
}

bool IsFakeDevice() { return gFakeDevice != 0; }
bool IsFakePhone() { return (gFakeDevice & 1) != 0; }
bool IsFakeWeb() { return (gFakeDevice & 2) != 0; }
bool IsSmallScreen() { return gFakeSmallScreen; }
int GetFakeDeviceResolutionX() { return gFakeDeviceResolutionX; }
int GetFakeDeviceResolutionY() { return gFakeDeviceResolutionY; }

}  // namespace Graphics_Core
