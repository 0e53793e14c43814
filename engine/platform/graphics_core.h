#pragma once
// Graphics_Core: the graphics side of the platform. This file holds what the
// window and the event pump need of it so far: the OpenGL attributes set
// before the window exists, the window's pixel size and the page multipliers
// that turn pointer positions into page units, the graphics queries and the
// fake-device state.

namespace Graphics_Core {

// Window and page sizes (800 x 600 until set), pixels per page unit for
// drawing and for pointer input (resolution / page).
extern int gResolutionWidth, gResolutionHeight;
extern int gPageWidth, gPageHeight;
extern float gPageWidthMultiplier, gPageHeightMultiplier;
extern float gTouchWidthMultiplier, gTouchHeightMultiplier;
extern bool gFullscreen;
// Requested depth buffer (near plane, depth; none while depth is 0) and stencil bits.
extern float gZNear, gZDepth;
extern int gStencilSize;
// Recovery switch of the texture and shape tables.
extern bool gRecoverGL;
// Fake device: kind 0 none, 1 phone, 2 web portal, 4 handheld console.
extern unsigned char gFakeDevice;
extern bool gFakeSmallScreen;
extern int gFakeDeviceResolutionX, gFakeDeviceResolutionY;

// Sets the SDL OpenGL attributes; called by OS_Core::Startup before the window is made.
void PreStartup();
// Both must come before PreStartup to take effect.
void WantZBuffer(float nearZ, float depth);
void WantStencilBuffer(int bits);
float GetZDepth();

// The window reported a new pixel size or fullscreen state.
void WindowChanged(int width, int height, bool fullscreen);

int GetPageWidth();
int GetPageHeight();
// Window pixels to page units (truncated toward zero) and back.
void ConvertTouchResolutionToPage(int* x, int* y);
void ConvertPageToResolution(int* x, int* y);
// Leaves both values unchanged.
void ConvertResolutionToPage(int* x, int* y);

// Text queries, without regard to case: "recovertextures:yes"/"recovertextures:no"
// switch gRecoverGL (0), "KludgeRGBA" answers 1, everything else 0.
int Query(const char* text);
// Stores page and resolution sizes and recomputes both pairs of multipliers; answers 0.
int Query(long long code, int pageWidth, int pageHeight, int resolutionWidth, int resolutionHeight);

bool IsFakeDevice();
bool IsFakePhone();
bool IsFakeWeb();
bool IsSmallScreen();
int GetFakeDeviceResolutionX();
int GetFakeDeviceResolutionY();

}  // namespace Graphics_Core
