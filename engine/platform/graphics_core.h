#pragma once
// Graphics_Core: the graphics back end under the engine's Graphics object.
// It ties the OpenGL renderer (Render) to the SDL window, keeps the texture
// and shape tables (handles are indexes; -1 means none), render targets, the
// page (the coordinate system the engine draws in) and its multipliers, the
// cameras, the per-frame render state, image files, the graphics locks, the
// back end's queries and the fake-device state.
//
// Everything that calls OpenGL runs on the main thread with the context
// current. Creating and unloading textures and shapes may also happen on
// loader threads: creation only fills a table entry, and OpenGL objects are
// made (and deleted) on the main thread. Every function that uses the tables
// holds the graphics lock while it does.

#include <cstdint>
#include <string>

#include "engine/foundation/containers.h"

struct SDL_Window;

namespace Graphics_Core {

// ---------------------------------------------------------------- display
// Window and page sizes (800 x 600 until set), pixels per page unit for
// drawing and for pointer input (resolution / page).
extern int gResolutionWidth, gResolutionHeight;
extern int gPageWidth, gPageHeight;
extern float gPageWidthMultiplier, gPageHeightMultiplier;
// The units of the last 2D camera: true with the size given to
// Set2DRenderToCamera, false after Set2DCamera.
extern bool gRenderToCamera;
extern int gRenderToCameraWidth, gRenderToCameraHeight;
extern float gTouchWidthMultiplier, gTouchHeightMultiplier;
// The primary display's desktop mode; -1 until first read.
extern int gDesktopWidth, gDesktopHeight;
extern SDL_Window* gWindow;
// The OpenGL context; made once and kept across restarts.
extern void* gContext;
extern bool gFullscreen;
// Requested depth buffer (near plane, depth; none while depth is 0) and stencil bits.
extern float gZNear, gZDepth;
extern int gStencilSize;
extern float g3DOffsetX, g3DOffsetY;
// Set by every graphics start-up; cameras upload projections only once set.
extern void* gSDLScreen;
// Cached fullscreen resolutions, each {width, height}.
extern Array<Array<int>> gResolutionList;

// Sets the SDL OpenGL attributes; called by OS_Core::Startup before the window is made.
void PreStartup();
// Both must come before PreStartup to take effect.
void WantZBuffer(float nearZ, float depth);
void WantStencilBuffer(int bits);
float GetZDepth();

// The graphics start-up on the window OS_Core made: context, GLEW, shader program.
void Startup();
void Shutdown();
// Presents the frame.
void Show();
void SetResolution(int width, int height, bool fullscreen);
// The window reported a new pixel size or fullscreen state.
void WindowChanged(int width, int height, bool fullscreen);
void GetDesktopSize(int* width, int* height);
// True when h > desktop height - 100 or w > desktop width.
bool IsTooBigForWindowed(int width, int height);
// Appends {w, h} to gResolutionList unless that size is listed.
void AppendResolution(int width, int height);
// Fullscreen modes of the primary display, each size once.
Array<Array<int>>& GetAvailableResolutions();
// False only when both drawing multipliers are exactly 1.
bool IsZoomed();
bool IsTimeBeforeVSync(unsigned int tick, unsigned int nextTick);
void Screenshot();
void* ScreenshotToMemory(int* width, int* height);

int GetPageWidth();
int GetPageHeight();
// Window pixels to page units (truncated toward zero) and back.
void ConvertTouchResolutionToPage(int* x, int* y);
void ConvertPageToResolution(int* x, int* y);
// Leaves both values unchanged.
void ConvertResolutionToPage(int* x, int* y);

// The page becomes w x h units; uploads the 2D projection once started.
void Set2DCamera(int width, int height);
// Projection for drawing into a w x h render target; drawing multipliers
// become resW / page width and resH / page height.
void Set2DRenderToCamera(int width, int height, int resolutionWidth, int resolutionHeight);
void Set3DCamera(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX, float upY,
                 float upZ, float angle);
void Set3DCameraOffset(float x, float y);
void Set3DRenderToCamera(float, float, float, float, float, float, float, float, float, float, int, int, int, int);

// ---------------------------------------------------------------- textures and shapes
struct TextureStruct {
    int32_t width = 0;
    int32_t height = 0;
    // OpenGL names: -1 while not made, 0 after unloading.
    int32_t texture = -1;
    int32_t framebuffer = -1;
    // 0 or 8888, 1 or 565, 2 or 4444.
    int32_t format = 0;
    // kWaiting, kRenderTarget, kLive; 0 means free.
    uint8_t flags = 0;
    unsigned char* pixels = nullptr;
    unsigned char* readBack = nullptr;

    bool MakeLive();
};

struct ShapeStruct {
    int32_t vertexBuffer = -1;
    int32_t indexBuffer = -1;
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    int32_t stride = 0;
    unsigned char* vertices = nullptr;
    unsigned char* indices = nullptr;
    uint8_t flags = 0;

    bool MakeLive();
};

constexpr uint8_t kWaiting = 0x1;
constexpr uint8_t kRenderTarget = 0x2;
constexpr uint8_t kLive = 0x4;
// Largest accepted texture or image side.
constexpr int kMaxTextureSide = 16384;

extern Array<TextureStruct> gTextureList;
extern Array<ShapeStruct> gShapeList;
// Handle last set on units 0 and 1: -1 none, -2 unset this frame.
extern int gCurrentTexture[2];
extern bool gFilter;
extern bool gRecoverGL;
extern bool gIsRenderToTexture;
extern int gRenderToTextureNumber;

// Bytes per pixel of a texture format's copy (2 for the 16-bit formats, else 4).
int BytesPerPixel(int format);
// Converts w x h RGBA pixels into a texture copy of the format (4 bytes a
// pixel copied for 8888, packed for 565 and 4444; byte 0 is red).
void ConvertPixels(const unsigned char* rgba, int width, int height, int format, unsigned char* out);

// A blank texture; -1 for sizes below 1 or above kMaxTextureSide.
int CreateTexture(int width, int height, int format);
// A texture from w x h RGBA pixels; -1 for bad sizes or no pixels.
int LoadTexture(int width, int height, const void* pixels, int format);
// A render target (format 0 when rgba, else 1), with a read-back buffer when readable.
int CreateRenderer(int width, int height, bool rgba, bool readable);
void UnloadTexture(int handle);
// Replaces a w x h rectangle at (x, y) of a format-0 texture with B, G, R, A
// bytes (stride bytes a row). False for a bad handle or rectangle.
bool UpdateTextureBGRA(int handle, int x, int y, int width, int height, const void* pixels, int stride);
void GetTextureDimensions(int handle, int* width, int* height);
void SetTexture(int handle, const char* unused = nullptr);
void SetMultiTexture(int unused, int handle, const char* unusedName = nullptr);
// Binds a texture handle (-1 none) for a sheet of the per-vertex sheet draws;
// sheet 0 is SetTexture.
void SetSheet(int slot, int handle);
void Filter(bool linear);
void Clamp();
void Wrap();
// Makes live entries wait again when recovery is on (lost context).
void ReloadEverything();
void Multitasking(bool inForeground);
// Deletes the OpenGL objects of entries unloaded away from the main thread.
// Main thread, context current; BeginRender calls it.
void DeleteQueuedObjects();
// Marks the calling thread as the one that owns the OpenGL context.
void NoteContextThread();

// -1 draws to the screen.
void SetRenderTarget(int handle);
// The render target's pixels read back (top row first), or null.
unsigned char* GetRenderTargetPixels();

int CreateShape(const void* vertices, int vertexCount, const uint16_t* indices, int indexCount, int stride);
void DrawShape(int handle);
void UnloadShape(int handle);
int CreateShapeN(const void* vertices, int vertexCount, const uint16_t* indices, int indexCount, int stride);
int CreateShapeMT(const void* vertices, int vertexCount, const uint16_t* indices, int indexCount, int stride);

// Streamed draws: the data goes to OpenGL at once and is not kept.
void DrawIndexedShape(const void* vertices, const uint16_t* indices, int vertexCount, int triangleCount, int stride);
void DrawShape(const void* vertices, int triangleCount, int stride);
void DrawShapeN(const void* vertices, int triangleCount, int stride);
void DrawShapeMT(const void* vertices, int triangleCount, int stride);
void DrawIndexedShapeN(const void* vertices, const uint16_t* indices, int vertexCount, int triangleCount, int stride);
void DrawIndexedShapeMT(const void* vertices, const uint16_t* indices, int vertexCount, int triangleCount, int stride);
void DrawLine(float x1, float y1, float x2, float y2);
// Indexed (or, without indices, plain) triangles of the plain layout whose
// vertices each name their sheet.
void DrawSheets(const void* vertices, const uint8_t* sheets, const uint16_t* indices, int vertexCount,
                int triangleCount, int stride);

// ---------------------------------------------------------------- images, locks, queries
// Decode an image file (PNG, JPEG, GIF, ...) into new[] RGBA pixels, rows top
// down, tightly packed. False, with the outputs untouched, when the file is
// missing, damaged or larger than kMaxTextureSide on a side.
bool LoadImage_PNG(const char* path, unsigned char** pixels, int* width, int* height);
bool LoadImage_GIF(const char* path, unsigned char** pixels, int* width, int* height);
bool LoadImage_JPG(const char* path, unsigned char** pixels, int* width, int* height);
bool LoadImageMem_PNG(const void* bytes, int length, unsigned char** pixels, int* width, int* height);
// The window icon "data://icon.png" (the program's own data folder): only a
// PNG file, decoded by LoadImage_PNG with its size cap. False, with the
// icon left as it was, when the file is missing or anything but a PNG.
bool SetWindowIcon(SDL_Window* window);
// Writes w x h RGBA pixels as a PNG file, through a temporary file beside
// it that is renamed over the target; true when written.
bool SaveImage_PNG(const char* path, const void* pixels, int width, int height);
// Loads the PNG library (SDL_image, loaded by name) unless tried already:
// "" when it is there, else why not ("LIBRARY could not be loaded (WHY)").
// Without it every PNG decode and save fails, which the first one says on
// standard error; a start that draws asks here first.
std::string PictureLibraryError();

void EnableThreadGraphics();
void ThreadLock();
void ThreadUnlock();
void ImageLoadThreadLock();
void ImageLoadThreadUnlock();

// Text queries, without regard to case: "recovertextures:yes"/"recovertextures:no"
// switch gRecoverGL (0), "KludgeRGBA" answers 1, everything else 0.
int Query(const char* text);
// Stores page and resolution sizes and recomputes both pairs of multipliers; answers 0.
int Query(long long code, int pageWidth, int pageHeight, int resolutionWidth, int resolutionHeight);
// The machine's RAM in bytes.
int64_t GetVRAM();

// Fake device: kind 0 none, 1 phone, 2 web portal, 4 handheld console.
extern unsigned char gFakeDevice;
extern bool gFakeSmallScreen;
extern int gFakeDeviceResolutionX, gFakeDeviceResolutionY;
// Applies the fake-device table to the option ("fakephone:iPhoneX+portrait", ...); answers 0.
int QueryFake(const char* option);
bool IsFakeDevice();
bool IsFakePhone();
bool IsFakeWeb();
bool IsSmallScreen();
int GetFakeDeviceResolutionX();
int GetFakeDeviceResolutionY();

// ---------------------------------------------------------------- frame and render state
extern float gWorldMatrix[16], gViewMatrix[16], gWorkMatrix[16];

void Initialize();
void BeginRender();
void EndRender();
void Clear(float r, float g, float b, float a);
void ClearZ(float depth);
void SetRenderDefaults();

// Kinds: 0 world, 1 view, 2 projection, 3 and 4 texture units 0 and 1 (null = identity).
void SetMatrix(int kind, const float* matrix);
void GetMatrix(int kind, float* matrix);
// x, y, width, height, then the two depth-range values.
void GetViewport(float* out);

void RenderNormal();
void RenderAdditive();
// Premultiplied colour over the frame (one, 1 - source alpha).
void RenderPremultiplied();
void RenderMultiply();
void RenderWhite(bool on);
void SetRenderWhiteColor(const float* color);
void RenderSaturation(float saturation);
void RenderBlurred(float amount);

void CullNone();
void CullCCW();
void CullCW();

// Scissor off, or on over the page rectangle (x1, y1)-(x2, y2).
void Clip();
void Clip(float x1, float y1, float x2, float y2);
// The rectangle, in the 2D camera's units, whose inside holds exactly the
// pixels that Clip(x1, y1, x2, y2) keeps; rect is x1, y1, x2, y2 in and out.
// False when that cannot be said (no display, an empty or inverted
// rectangle).
bool ScissorToPage(float* rect);

void EnableZBuffer();
void DisableZBuffer();
void EnableZWrites();
void DisableZWrites();
void SetZOrder(char order);
void SetZBias(float bias);

// Not available in this back end: they do nothing or answer -1.
void EnableFog(bool on, int color, float nearZ, float farZ);
void DisableFog();
void Wireframe(bool on);
void SetAlphaThreshold(float threshold);
void DrawTestTriangle();
void SetShaderGlobal_Matrix(int shader, int global, const float* matrix);
void SetShaderGlobal_Float(int shader, int global, const float* values, int count);
void SetShaderGlobal_Int(int shader, int global, const int* values, int count);
void SetShaderGlobal_UInt(int shader, int global, const unsigned int* values, int count);
int GetShaderGlobalRef(int shader, int stage, const char* name);
// The two stage sources and the vertex-format keyword of each input.
int CreateShader(const char* vertex, const char* pixel, char* const* formats, int formatCount);
void UnloadShader(int shader);
void SetShader(int shader);
int CreateShape(int shader, const void* vertices, int vertexCount, const uint16_t* indices, int indexCount, int stride);
void DrawShape(int shader, const void* vertices, int triangleCount, int stride);
void DrawIndexedShape(int shader, const void* vertices, const uint16_t* indices, int vertexCount, int triangleCount,
                      int stride);

}  // namespace Graphics_Core
