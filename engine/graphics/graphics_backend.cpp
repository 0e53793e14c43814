// The backend that hands every call to Graphics_Core.

#include "engine/graphics/graphics_backend.h"

#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/math/graphics_types.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/render_gl.h"

namespace {

// Carries the virtual GraphicsBackend calls over to Graphics_Core, mostly one to one,
// reinterpreting signed index pointers as unsigned and filling in strides that the interface
// leaves out. One class serves both exported backends: a flag fixed at construction says whether a
// batch may span clips and sheets, and the four members that consult it must stay in step, since a
// caller that sees the capability also relies on the slots, the sheet drawing and the clip
// rectangles. The other state is the shader last set, which the global setters need because their
// callers do not pass it.
const uint16_t* Indices(short* indices) { return reinterpret_cast<const uint16_t*>(indices); }

// The two instances made at the end of the file differ only in the flag, and both drive the same
// Graphics_Core. Each keeps its own shader number, so a shader set through one is not known to the
// global setters of the other.
class ForwardingBackend : public GraphicsBackend {
public:
    explicit ForwardingBackend(bool batching) : mBatching(batching) {}

    bool BatchesAcrossClipsAndSheets() override { return mBatching; }
    // With batching off the single slot is slot 0, so a batch never has a second texture to choose
    // from.
    int SheetSlots() override { return mBatching ? Render::kSheetUnits : 1; }
    // Replaces the base version, which binds slot 0 through SetTexture and ignores the others;
    // here each slot reaches the renderer.
    void SetSheet(int slot, int texture) override { Graphics_Core::SetSheet(slot, texture); }
    void DrawSheets(void* vertices, const uint8_t* sheets, short* indices, int vertexCount, int triangleCount,
                    int stride) override {
        // The base version drops the sheet bytes and calls DrawIndexedShape or DrawShape. Those
        // calls are virtual, so they come back to this object and still reach Graphics_Core. The
        // class name in front is needed: a plain call would enter this same method again without
        // end.
        if (!mBatching) {
            GraphicsBackend::DrawSheets(vertices, sheets, indices, vertexCount, triangleCount, stride);
            return;
        }
        // Null indices stay null through the cast, so the renderer can still tell a plain triangle
        // list from an indexed one.
        Graphics_Core::DrawSheets(vertices, sheets, Indices(indices), vertexCount, triangleCount, stride);
    }
    // With batching off the renderer is not asked and the rectangle is left as it was; false then
    // makes the caller keep the scissor.
    bool ScissorToPage(float* rect) override { return mBatching && Graphics_Core::ScissorToPage(rect); }

    void Initialize() override { Graphics_Core::Initialize(); }
    void BeginRender() override { Graphics_Core::BeginRender(); }
    void EndRender() override { Graphics_Core::EndRender(); }
    void Clear(float r, float g, float b, float a) override { Graphics_Core::Clear(r, g, b, a); }
    void ClearZ(float depth) override { Graphics_Core::ClearZ(depth); }
    void Show() override { Graphics_Core::Show(); }
    void Set2DCamera(int width, int height) override { Graphics_Core::Set2DCamera(width, height); }
    void Set2DRenderToCamera(int width, int height, int resolutionWidth, int resolutionHeight) override {
        Graphics_Core::Set2DRenderToCamera(width, height, resolutionWidth, resolutionHeight);
    }
    void Set3DCamera(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                     float upY, float upZ, float angle) override {
        Graphics_Core::Set3DCamera(eyeX, eyeY, eyeZ, targetX, targetY, targetZ, upX, upY, upZ, angle);
    }
    void Set3DRenderToCamera(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                             float upY, float upZ, float angle, int width, int height, int resolutionWidth,
                             int resolutionHeight) override {
        Graphics_Core::Set3DRenderToCamera(eyeX, eyeY, eyeZ, targetX, targetY, targetZ, upX, upY, upZ, angle, width,
                                           height, resolutionWidth, resolutionHeight);
    }
    void Set3DCameraOffset(float x, float y) override { Graphics_Core::Set3DCameraOffset(x, y); }
    bool IsZoomed() override { return Graphics_Core::IsZoomed(); }

    void DrawIndexedShape(void* vertices, short* indices, int vertexCount, int triangleCount, int stride) override {
        // The indices are viewed in place, not copied. Vertex 40000 sits in a short as -25536 and
        // reads back as 40000, so batches can address vertices up to 65535.
        Graphics_Core::DrawIndexedShape(vertices, Indices(indices), vertexCount, triangleCount, stride);
    }
    void DrawShape(void* vertices, int triangleCount, int stride) override {
        Graphics_Core::DrawShape(static_cast<const void*>(vertices), triangleCount, stride);
    }
    void DrawShapeMT(void* vertices, int triangleCount, int stride) override {
        Graphics_Core::DrawShapeMT(vertices, triangleCount, stride);
    }
    void DrawIndexedShapeN(void* vertices, short* indices, int vertexCount, int triangleCount) override {
        // The interface passes no stride here, so the caller's buffer must be an array of
        // Vertex2DN; any other layout would be stepped through at the wrong distance.
        Graphics_Core::DrawIndexedShapeN(vertices, Indices(indices), vertexCount, triangleCount,
                                         static_cast<int>(sizeof(Vertex2DN)));
    }
    void DrawIndexedShapeMT(void* vertices, short* indices, int vertexCount, int triangleCount) override {
        // As with the N form, the stride is fixed by the type: the buffer must hold Vertex2DMT.
        Graphics_Core::DrawIndexedShapeMT(vertices, Indices(indices), vertexCount, triangleCount,
                                          static_cast<int>(sizeof(Vertex2DMT)));
    }
    void DrawLine(void* vertices, int lineCount, int stride) override {
        // The buffer is read as Vertex2D below, so any other stride is refused rather than
        // misread. A refused call draws nothing and reports nothing.
        if (!vertices || stride != static_cast<int>(sizeof(Vertex2D))) return;
        const Vertex2D* v = static_cast<const Vertex2D*>(vertices);
        for (int i = 0; i < lineCount; ++i)
            Graphics_Core::DrawLine(v[2 * i].x, v[2 * i].y, v[2 * i + 1].x, v[2 * i + 1].y);
    }
    int CreateShape(void* vertices, int vertexCount, short* indices, int indexCount, int stride) override {
        // Stored shapes are sized by indices, where the streamed draws count triangles: a quad of
        // two triangles is 6 here and 2 in DrawIndexedShape.
        return Graphics_Core::CreateShape(vertices, vertexCount, Indices(indices), indexCount, stride);
    }
    int CreateShapeN(void* vertices, int vertexCount, short* indices, int indexCount) override {
        return Graphics_Core::CreateShapeN(vertices, vertexCount, Indices(indices), indexCount,
                                           static_cast<int>(sizeof(Vertex2DN)));
    }
    int CreateShapeMT(void* vertices, int vertexCount, short* indices, int indexCount) override {
        return Graphics_Core::CreateShapeMT(vertices, vertexCount, Indices(indices), indexCount,
                                            static_cast<int>(sizeof(Vertex2DMT)));
    }
    void DrawShape(int shape) override { Graphics_Core::DrawShape(shape); }
    void UnloadShape(int shape) override { Graphics_Core::UnloadShape(shape); }

    void SetTexture(int texture, const char* options) override { Graphics_Core::SetTexture(texture, options); }
    void SetMultiTexture(int unit, int texture, const char* options) override {
        Graphics_Core::SetMultiTexture(unit, texture, options);
    }
    int CreateTexture(int width, int height, int format) override {
        return Graphics_Core::CreateTexture(width, height, format);
    }
    int LoadTexture(int width, int height, void* pixels, int format) override {
        return Graphics_Core::LoadTexture(width, height, pixels, format);
    }
    int CreateRenderer(int width, int height, bool rgba, bool readable) override {
        return Graphics_Core::CreateRenderer(width, height, rgba, readable);
    }
    void UnloadTexture(int texture) override { Graphics_Core::UnloadTexture(texture); }
    void UpdateTextureBGRA(int texture, int x, int y, int width, int height, const void* pixels, int stride) override {
        Graphics_Core::UpdateTextureBGRA(texture, x, y, width, height, pixels, stride);
    }
    void GetTextureDimensions(int texture, int* width, int* height) override {
        Graphics_Core::GetTextureDimensions(texture, width, height);
    }
    void Filter(bool linear) override { Graphics_Core::Filter(linear); }
    void Clamp() override { Graphics_Core::Clamp(); }
    void Wrap() override { Graphics_Core::Wrap(); }
    void SetRenderTarget(int texture) override { Graphics_Core::SetRenderTarget(texture); }
    void* GetRenderTargetPixels() override { return Graphics_Core::GetRenderTargetPixels(); }
    void ThreadLock() override { Graphics_Core::ThreadLock(); }
    void ThreadUnlock() override { Graphics_Core::ThreadUnlock(); }

    void RenderNormal() override { Graphics_Core::RenderNormal(); }
    void RenderAdditive() override { Graphics_Core::RenderAdditive(); }
    void RenderPremultiplied() override { Graphics_Core::RenderPremultiplied(); }
    void RenderMultiply() override { Graphics_Core::RenderMultiply(); }
    void RenderWhite(bool on) override { Graphics_Core::RenderWhite(on); }
    void SetRenderWhiteColor(float* rgba) override { Graphics_Core::SetRenderWhiteColor(rgba); }
    void RenderSaturation(float saturation) override { Graphics_Core::RenderSaturation(saturation); }
    void RenderBlurred(float amount) override { Graphics_Core::RenderBlurred(amount); }
    void Clip() override { Graphics_Core::Clip(); }
    void Clip(float x1, float y1, float x2, float y2) override { Graphics_Core::Clip(x1, y1, x2, y2); }
    void CullNone() override { Graphics_Core::CullNone(); }
    void CullCCW() override { Graphics_Core::CullCCW(); }
    void CullCW() override { Graphics_Core::CullCW(); }

    void SetMatrix(int kind, float* matrix) override { Graphics_Core::SetMatrix(kind, matrix); }
    void GetMatrix(int kind, float* matrix) override { Graphics_Core::GetMatrix(kind, matrix); }
    void GetViewport(float* viewport) override { Graphics_Core::GetViewport(viewport); }
    float GetZDepth() override { return Graphics_Core::GetZDepth(); }
    void WantZBuffer(float nearZ, float depth) override { Graphics_Core::WantZBuffer(nearZ, depth); }
    void EnableZBuffer() override { Graphics_Core::EnableZBuffer(); }
    void DisableZBuffer() override { Graphics_Core::DisableZBuffer(); }
    void EnableZWrites() override { Graphics_Core::EnableZWrites(); }
    void DisableZWrites() override { Graphics_Core::DisableZWrites(); }
    void SetZOrder(char order) override { Graphics_Core::SetZOrder(order); }
    void SetAlphaThreshold(float threshold) override { Graphics_Core::SetAlphaThreshold(threshold); }
    void EnableFog(bool on, int color, float nearZ, float farZ) override {
        Graphics_Core::EnableFog(on, color, nearZ, farZ);
    }
    void DisableFog() override { Graphics_Core::DisableFog(); }
    void SetShader(int shader) override {
        // Kept because the three SetShaderGlobal calls name only a reference, while Graphics_Core
        // wants the shader as well. Call SetShader first, then set its globals.
        mShader = shader;
        Graphics_Core::SetShader(shader);
    }
    void SetShaderGlobal_Float(int reference, float* values, int count) override {
        // The value goes to the shader last given to SetShader on this object; before the first
        // such call that is -1.
        Graphics_Core::SetShaderGlobal_Float(mShader, reference, values, count);
    }
    void SetShaderGlobal_Matrix(int reference, float* matrix) override {
        Graphics_Core::SetShaderGlobal_Matrix(mShader, reference, matrix);
    }
    void SetShaderGlobal_Int(int reference, int* values, int count) override {
        Graphics_Core::SetShaderGlobal_Int(mShader, reference, values, count);
    }
    int CreateShader(const char* vertex, const char* pixel, Array<char*>& formats) override {
        // The Array is unpacked into its storage pointer and its size, as Graphics_Core takes no
        // Array. The strings are not copied here, so they must stay alive through the call.
        return Graphics_Core::CreateShader(vertex, pixel, formats.mData, formats.mSize);
    }
    int GetShaderGlobalRef(int shader, int stage, const char* name) override {
        return Graphics_Core::GetShaderGlobalRef(shader, stage, name);
    }
    void UnloadShader(int shader) override { Graphics_Core::UnloadShader(shader); }
    void DrawShaderShape(int shader, void* vertices, int count) override {
        // The interface has no stride for shapes drawn with a program, so 0 is passed in its
        // place.
        Graphics_Core::DrawShape(shader, vertices, count, 0);
    }
    void DrawShaderIndexedShape(int shader, void* vertices, int count, short* indices, int indexCount) override {
        // Graphics_Core counts triangles here while the caller counts indices: 6 indices become 2
        // triangles, and 7 also become 2, the leftover index being dropped. The order changes too,
        // with the indices going before the vertex count.
        Graphics_Core::DrawIndexedShape(shader, vertices, Indices(indices), count, indexCount / 3, 0);
    }
    int CreateShaderShape(int shader, void* vertices, int count, short* indices, int indexCount) override {
        // Creation takes the index count whole, so it must not be divided by 3 as in the indexed
        // draw above.
        return Graphics_Core::CreateShape(shader, vertices, count, Indices(indices), indexCount, 0);
    }

private:
    // Set once by the constructor, so a caller may ask for the capability once and rely on the
    // answer for the life of the backend.
    bool mBatching;
    // Negative until the first SetShader, in line with the negative result CreateShader gives when
    // there is no program.
    int mShader = -1;
};

}  // namespace

// Made on the first call and the same object on every later one. It belongs to this function:
// callers hold the reference and must not delete it.
GraphicsBackend& DefaultGraphicsBackend() {
    static ForwardingBackend aBackend(true);
    return aBackend;
}

// A separate static object, so switching between the two backends does not alter the flag of
// either.
GraphicsBackend& ScissorGraphicsBackend() {
    static ForwardingBackend aBackend(false);
    return aBackend;
}
