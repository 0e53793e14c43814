#pragma once
// Render: the lowest drawing layer over OpenGL 3.2 core. One shader program,
// one vertex array object and two stream buffers for the whole run. Its only
// client is Graphics_Core. Main thread only, with the context current.
//
// Matrices are 16 floats in the engine's Matrix layout (row-major, row
// vectors) and go to OpenGL untransposed.

#include <cstdint>

namespace Render {

enum BlendMode : int {
    kBlendNormal = 0,
    // Colour: source alpha, 1 - source alpha; alpha: one, 1 - source alpha.
    kBlendSeparate = 1,
    kBlendAdditive = 2,
    kBlendMultiply = 3,
    // Premultiplied colour over the frame: one, 1 - source alpha.
    kBlendPremultiplied = 4,
};
enum Cull : int { kCullOff = 0, kCullClockwiseFront = 1, kCullCounterClockwiseFront = 2 };
enum DepthTest : int {
    kDepthLessEqual = 0,
    kDepthGreater = 1,
    kDepthEqual = 2,
    kDepthLess = 3,
    kDepthGreaterEqual = 4
};
enum VertexFormat : int { kVertexPlain = 0, kVertexNormals = 1, kVertexTwoUV = 2 };

extern unsigned int gProgram;
extern int gScreenFramebuffer;
extern int gUProjection, gUModelView, gUTexture0, gUTexture1, gUHasTexture0, gUHasTexture1, gUWhite, gUWhiteColor,
    gUSaturation;
extern float gProjection[16], gModelView[16];
extern float gTextureMatrix[2][16];
extern float gWhiteColor[4];
extern float gSaturation;
extern unsigned int gVertexArray;
extern unsigned int gStreamVertices, gStreamIndices;
extern unsigned int gBoundTexture[2];
// Sheets: texture units a streamed draw picks per vertex. Sheet 0 is unit 0;
// sheets 1 to 3 live on units 2 to 4 (unit 1 is the second texture set).
constexpr int kSheetUnits = 4;
extern unsigned int gStreamSheets;
extern unsigned int gBoundSheet[kSheetUnits];

// Set before the window opens when nothing will ever be drawn: no OpenGL
// context is made, every call here only keeps its records, and textures,
// framebuffers and shapes get names that stand for nothing.
extern bool gDrawless;

// Builds the program, the vertex array and the stream buffers once.
void Startup();
void SetProjection(const float* matrix);
void SetModelView(const float* matrix);
// Null installs the identity.
void SetTextureMatrix(int unit, const float* matrix);
const float* GetProjection();
const float* GetTextureMatrix(int unit);
void SetBlend(int mode);
void SetCull(int mode);
void SetWhite(bool on);
void SetWhiteColor(const float* color);
void SetSaturation(float saturation);
// Framebuffer pixels, origin bottom-left.
void SetClip(bool on, int x, int y, int w, int h);
void SetViewport(int x, int y, int w, int h);
void GetViewport(int* viewport, float* depthRange);
void SetDepthTest(bool on);
void SetDepthWrites(bool on);
void SetDepthOrder(int order);
void SetDepthBias(float bias);
void Clear(float r, float g, float b, float a, bool depth);
void ClearDepth(float value);
void Flush();

unsigned int CreateTexture(int width, int height, int format, const void* pixels);
void DeleteTexture(unsigned int texture);
// Replaces a w x h rectangle at (x, y) of an RGBA texture with B, G, R, A
// bytes; stride is the source's bytes per row.
void UpdateTextureBGRA(unsigned int texture, int x, int y, int width, int height, const void* pixels, int stride);
void BindTexture(int unit, unsigned int texture, bool linear);
// The texture unit of a sheet.
int SheetUnit(int slot);
// Binds a texture for a sheet (slot 0 is BindTexture on unit 0); 0 leaves the
// sheet untextured.
void BindSheet(int slot, unsigned int texture, bool linear);
void WrapTexture(bool repeat);
unsigned int CreateFramebuffer(unsigned int texture);
void DeleteFramebuffer(unsigned int framebuffer);
// 0 binds the screen's framebuffer.
void BindFramebuffer(unsigned int framebuffer);
void ReadPixels(int width, int height, int format, void* out);

void Draw(int format, const void* vertices, int vertexCount, int stride, const uint16_t* indices, int indexCount);
// A plain-layout streamed draw whose vertices each name their sheet (one
// byte each): 0 to 3 sample that sheet, any other value is untextured.
void DrawSheets(const void* vertices, const uint8_t* sheets, int vertexCount, int stride, const uint16_t* indices,
                int indexCount);
void SetVertexLayout(int format, int stride);
void CreateShape(const void* vertices, int vertexBytes, const void* indices, int indexBytes, unsigned int* vertexBuffer,
                 unsigned int* indexBuffer);
void DeleteShape(unsigned int vertexBuffer, unsigned int indexBuffer);
void DrawShape(unsigned int vertexBuffer, unsigned int indexBuffer, int stride, int indexCount);

}  // namespace Render
