#pragma once
// GraphicsBackend: every renderer call that Graphics makes, behind one virtual
// interface. The base class does nothing (queries answer 0, -1 or null), which
// serves benchmarks; DefaultGraphicsBackend() forwards each call to the
// Graphics_Core function of the same name. Tests install their own backend to
// record draws and state changes without a GL context (Graphics::SetBackend).

#include <cstdint>

template <class T>
class Array;

class GraphicsBackend {
public:
    virtual ~GraphicsBackend() = default;

    // ---- frame and cameras ----
    virtual void Initialize() {}
    virtual void BeginRender() {}
    virtual void EndRender() {}
    virtual void Clear(float r, float g, float b, float a) {}
    virtual void ClearZ(float depth) {}
    virtual void Show() {}
    virtual void Set2DCamera(int width, int height) {}
    virtual void Set2DRenderToCamera(int width, int height, int resolutionWidth, int resolutionHeight) {}
    virtual void Set3DCamera(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                             float upY, float upZ, float angle) {}
    virtual void Set3DRenderToCamera(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                                     float upX, float upY, float upZ, float angle, int width, int height,
                                     int resolutionWidth, int resolutionHeight) {}
    virtual void Set3DCameraOffset(float x, float y) {}
    virtual bool IsZoomed() { return false; }

    // ---- streamed and stored geometry ----
    virtual void DrawIndexedShape(void* vertices, short* indices, int vertexCount, int triangleCount, int stride) {}
    virtual void DrawShape(void* vertices, int triangleCount, int stride) {}
    virtual void DrawShapeMT(void* vertices, int triangleCount, int stride) {}
    virtual void DrawIndexedShapeN(void* vertices, short* indices, int vertexCount, int triangleCount) {}
    virtual void DrawIndexedShapeMT(void* vertices, short* indices, int vertexCount, int triangleCount) {}
    virtual void DrawLine(void* vertices, int lineCount, int stride) {}
    virtual int CreateShape(void* vertices, int vertexCount, short* indices, int indexCount, int stride) { return -1; }
    virtual int CreateShapeN(void* vertices, int vertexCount, short* indices, int indexCount) { return -1; }
    virtual int CreateShapeMT(void* vertices, int vertexCount, short* indices, int indexCount) { return -1; }
    virtual void DrawShape(int shape) {}
    virtual void UnloadShape(int shape) {}

    // ---- textures and render targets ----
    virtual void SetTexture(int texture, const char* options) {}
    virtual void SetMultiTexture(int unit, int texture, const char* options) {}
    virtual int CreateTexture(int width, int height, int format) { return -1; }
    virtual int LoadTexture(int width, int height, void* pixels, int format) { return -1; }
    virtual int CreateRenderer(int width, int height, bool rgba, bool readable) { return -1; }
    virtual void UnloadTexture(int texture) {}
    // Replaces a rectangle of a texture with B, G, R, A bytes (stride bytes a row).
    virtual void UpdateTextureBGRA(int texture, int x, int y, int width, int height, const void* pixels, int stride) {}
    virtual void GetTextureDimensions(int texture, int* width, int* height) {}
    virtual void Filter(bool linear) {}
    virtual void Clamp() {}
    virtual void Wrap() {}
    virtual void SetRenderTarget(int texture) {}
    virtual void* GetRenderTargetPixels() { return nullptr; }
    virtual void ThreadLock() {}
    virtual void ThreadUnlock() {}

    // ---- render modes and clipping ----
    virtual void RenderNormal() {}
    virtual void RenderAdditive() {}
    // Premultiplied colour over the frame: one, 1 - source alpha.
    virtual void RenderPremultiplied() {}
    virtual void RenderMultiply() {}
    virtual void RenderWhite(bool on) {}
    virtual void SetRenderWhiteColor(float* rgba) {}
    virtual void RenderSaturation(float saturation) {}
    virtual void RenderBlurred(float amount) {}
    virtual void Clip() {}
    virtual void Clip(float x1, float y1, float x2, float y2) {}
    virtual void CullNone() {}
    virtual void CullCCW() {}
    virtual void CullCW() {}

    // ---- matrices, depth, fog and shaders ----
    virtual void SetMatrix(int kind, float* matrix) {}
    virtual void GetMatrix(int kind, float* matrix) {}
    // x, y, width, height, near depth, far depth.
    virtual void GetViewport(float* viewport) {}
    virtual float GetZDepth() { return 0.0f; }
    virtual void WantZBuffer(float nearZ, float depth) {}
    virtual void EnableZBuffer() {}
    virtual void DisableZBuffer() {}
    virtual void EnableZWrites() {}
    virtual void DisableZWrites() {}
    virtual void SetZOrder(char order) {}
    virtual void SetAlphaThreshold(float threshold) {}
    virtual void EnableFog(bool on, int color, float nearZ, float farZ) {}
    virtual void DisableFog() {}
    virtual void SetShader(int shader) {}
    virtual void SetShaderGlobal_Float(int reference, float* values, int count) {}
    virtual void SetShaderGlobal_Matrix(int reference, float* matrix) {}
    virtual void SetShaderGlobal_Int(int reference, int* values, int count) {}
    // A program from two stage sources and the vertex-format keywords of its
    // inputs; negative when there is none.
    virtual int CreateShader(const char* vertex, const char* pixel, Array<char*>& formats) { return -1; }
    virtual int GetShaderGlobalRef(int shader, int stage, const char* name) { return -1; }
    virtual void UnloadShader(int shader) {}
    // Shapes drawn or stored with a program.
    virtual void DrawShaderShape(int shader, void* vertices, int count) {}
    virtual void DrawShaderIndexedShape(int shader, void* vertices, int count, short* indices, int indexCount) {}
    virtual int CreateShaderShape(int shader, void* vertices, int count, short* indices, int indexCount) { return -1; }

    // ---- batching across clips and sheets ----
    // False (the base): every clip change and every texture switch ends the
    // batch, and clips are the renderer's scissor.
    virtual bool BatchesAcrossClipsAndSheets() { return false; }
    // How many textures (sheets) one batch may draw from, 1 to 4.
    virtual int SheetSlots() { return 1; }
    // Binds a texture (-1 none) for a sheet; sheet 0 is SetTexture.
    virtual void SetSheet(int slot, int texture) {
        if (slot == 0) SetTexture(texture, nullptr);
    }
    // A batch whose vertices each name their sheet (one byte a vertex, 255
    // untextured); without indices a plain triangle list. The base draws it
    // as an ordinary batch.
    virtual void DrawSheets(void* vertices, const uint8_t* sheets, short* indices, int vertexCount, int triangleCount,
                            int stride) {
        if (indices)
            DrawIndexedShape(vertices, indices, vertexCount, triangleCount, stride);
        else
            DrawShape(vertices, triangleCount, stride);
    }
    // The rectangle (x1, y1, x2, y2 in and out, in drawing units) whose inside
    // holds exactly the pixels Clip(x1, y1, x2, y2) keeps; false when the
    // clip must stay the renderer's scissor.
    virtual bool ScissorToPage(float* rect) { return false; }
};

// The backend that forwards to Graphics_Core.
GraphicsBackend& DefaultGraphicsBackend();
// The same renderer batching as before sheets and clips on the CPU: every
// clip is the scissor and every texture switch ends the batch (frames drawn
// both ways are compared).
GraphicsBackend& ScissorGraphicsBackend();
