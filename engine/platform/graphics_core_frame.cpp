/*
 * Translates the engine's per-frame and render-state calls into calls on Render, adding what
 * Render is not told elsewhere: whether a depth buffer was requested, whether drawing goes to a
 * texture, and how page units scale to pixels. A frame opens with BeginRender, which the clears
 * also run. World and view matrices are kept here and reach Render as one product, while the
 * projection and texture matrices live in Render. Clip and ScissorToPage form a pair that must
 * round alike.
 */
#include <cstring>

#include "engine/platform/graphics_core.h"
#include "engine/platform/render_gl.h"

namespace Graphics_Core {

// Start at identity: BeginRender sets both every frame, and a product of
// zero matrices would hide everything drawn before that.
float gWorldMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
float gViewMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// World times view as last computed by SetMatrix; writing to the other two arrays directly does
// not refresh it.
float gWorkMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void Initialize() {}

// Deleting queued objects calls OpenGL, so this needs the main thread with the context current.
void BeginRender() {
    DeleteQueuedObjects();
    // While a render target is active its viewport must stay, or the drawing would be scaled to
    // the window.
    if (!gIsRenderToTexture) Render::SetViewport(0, 0, gResolutionWidth, gResolutionHeight);
    // -2 matches neither a table index nor -1, so no texture counts as already set when the frame
    // starts.
    gCurrentTexture[0] = -2;
    gCurrentTexture[1] = -2;
}

void EndRender() {}

void Clear(float r, float g, float b, float a) {
    // Depth is cleared along with colour only if WantZBuffer asked for a depth buffer.
    Render::Clear(r, g, b, a, gZDepth > 0.0f);
    BeginRender();
}

void ClearZ(float depth) {
    if (gZDepth > 0.0f) Render::ClearDepth(depth);
    BeginRender();
}

// Startup calls this at each graphics start, drawless runs included. Render::Startup has to come
// first, as the other calls set state in the renderer it prepares.
void SetRenderDefaults() {
    Render::Startup();
    Render::SetDepthTest(false);
    Render::SetCull(Render::kCullOff);
    RenderNormal();
    Render::SetWhite(false);
    Render::SetSaturation(1.0f);
    // The recorded handle and the real binding change together; if only one did, the record would
    // name a texture that is not bound.
    gCurrentTexture[0] = -1;
    Render::BindTexture(0, 0, gFilter);
}

void SetMatrix(int kind, const float* matrix) {
    switch (kind) {
        case 0:
        case 1: {
            // Null is ignored for world, view and projection, but passed on for the texture units,
            // where it means identity.
            if (!matrix) return;
            std::memcpy(kind == 0 ? gWorldMatrix : gViewMatrix, matrix, sizeof gWorldMatrix);
            // Recomputed for either kind, so world and view may be set in any order. Vectors count
            // as rows and translation sits in the last four entries: a world shift of (10,0,0) and
            // a view shift of (0,5,0) give entries 12 and 13 the values 10 and 5.
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    float sum = 0.0f;
                    for (int k = 0; k < 4; ++k) sum += gWorldMatrix[i * 4 + k] * gViewMatrix[k * 4 + j];
                    gWorkMatrix[i * 4 + j] = sum;
                }
            Render::SetModelView(gWorkMatrix);
            return;
        }
        case 2:
            if (matrix) Render::SetProjection(matrix);
            return;
        case 3:
        case 4:
            Render::SetTextureMatrix(kind - 3, matrix);
            return;
        default:
            return;
    }
}

// The output needs room for 16 floats. An unknown kind leaves it untouched.
void GetMatrix(int kind, float* matrix) {
    if (!matrix) return;
    const float* source = nullptr;
    switch (kind) {
        case 0:
            source = gWorldMatrix;
            break;
        case 1:
            source = gViewMatrix;
            break;
        case 2:
            source = Render::GetProjection();
            break;
        case 3:
        case 4:
            source = Render::GetTextureMatrix(kind - 3);
            break;
        default:
            return;
    }
    std::memcpy(matrix, source, 16 * sizeof(float));
}

// The output needs room for six floats; the four integer viewport values are converted.
void GetViewport(float* out) {
    if (!out) return;
    int viewport[4] = {0, 0, 0, 0};
    float depth[2] = {0.0f, 1.0f};
    Render::GetViewport(viewport, depth);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(viewport[i]);
    out[4] = depth[0];
    out[5] = depth[1];
}

// The blend is chosen from the target in use at the moment of the call, so call it after switching
// targets, not before.
void RenderNormal() { Render::SetBlend(gIsRenderToTexture ? Render::kBlendSeparate : Render::kBlendNormal); }
void RenderAdditive() { Render::SetBlend(Render::kBlendAdditive); }
void RenderPremultiplied() { Render::SetBlend(Render::kBlendPremultiplied); }
void RenderMultiply() { Render::SetBlend(Render::kBlendMultiply); }
void RenderWhite(bool on) { Render::SetWhite(on); }

void SetRenderWhiteColor(const float* color) {
    if (color) Render::SetWhiteColor(color);
}

void RenderSaturation(float saturation) { Render::SetSaturation(saturation); }
void RenderBlurred(float amount) {}

void CullNone() { Render::SetCull(Render::kCullOff); }
// These names give the winding to drop, while the Render constants give the winding that counts as
// front, hence the apparent swap.
void CullCCW() { Render::SetCull(Render::kCullClockwiseFront); }
void CullCW() { Render::SetCull(Render::kCullCounterClockwiseFront); }

void Clip() { Render::SetClip(false, 0, 0, 0, 0); }

void Clip(float x1, float y1, float x2, float y2) {
    // Target coordinates are already pixels, and the target camera does not flip y, so there is
    // neither scaling nor mirroring here.
    if (gIsRenderToTexture) {
        const int left = static_cast<int>(x1), top = static_cast<int>(y1);
        Render::SetClip(true, left, top, static_cast<int>(x2) - left, static_cast<int>(y2) - top);
        return;
    }
    const int x = static_cast<int>(x1 * gPageWidthMultiplier);
    // Both edges are truncated and then subtracted, so neighbouring rectangles meet without gap or
    // overlap. At a multiplier of 1.5, units 1 to 2 cover pixels 1 to 3, a width of 2; scaling the
    // width itself would give 1.
    const int width = static_cast<int>(x2 * gPageWidthMultiplier) - x;
    const int bottom = static_cast<int>(y2 * gPageHeightMultiplier);
    const int height = bottom - static_cast<int>(y1 * gPageHeightMultiplier);
    // OpenGL counts scissor rows from the bottom of the window, the page from the top: in a
    // 600-pixel window a bottom edge at 200 becomes y = 400.
    Render::SetClip(true, x, gResolutionHeight - bottom, width, height);
}

// Repeats Clip's truncation to whole pixels, then converts those back to camera units. A change to
// the rounding in Clip must be made here too. The rectangle is written only at the end, so a false
// answer leaves it unchanged.
bool ScissorToPage(float* rect) {
    int left, top, right, bottom;
    float scaleX, scaleY;
    // The target and the last 2D camera must be of the same sort; otherwise the units of the
    // result would belong to the wrong camera.
    if (!gSDLScreen || gIsRenderToTexture != gRenderToCamera) return false;
    if (gIsRenderToTexture) {
        // Target pixels, unscaled; the camera spreads its units over the viewport.
        int width = 0, height = 0;
        GetTextureDimensions(gRenderToTextureNumber, &width, &height);
        if (width < 1 || height < 1 || gRenderToCameraWidth < 1 || gRenderToCameraHeight < 1) return false;
        left = static_cast<int>(rect[0]);
        top = static_cast<int>(rect[1]);
        right = static_cast<int>(rect[2]);
        bottom = static_cast<int>(rect[3]);
        // Camera units per target pixel: a 400-unit camera on an 800-pixel target gives 0.5.
        scaleX = static_cast<float>(gRenderToCameraWidth) / static_cast<float>(width);
        scaleY = static_cast<float>(gRenderToCameraHeight) / static_cast<float>(height);
    } else {
        // Page units reach the window through the projection of Set2DCamera:
        // pixel = unit x resolution / (page - 0.5).
        if (gResolutionWidth < 1 || gResolutionHeight < 1 || gPageWidth < 1 || gPageHeight < 1) return false;
        left = static_cast<int>(rect[0] * gPageWidthMultiplier);
        right = static_cast<int>(rect[2] * gPageWidthMultiplier);
        top = static_cast<int>(rect[1] * gPageHeightMultiplier);
        bottom = static_cast<int>(rect[3] * gPageHeightMultiplier);
        // For an 800-unit page on 1600 pixels, unit 100 is cut at pixel 200, which converts back
        // to 200 x 799.5 / 1600 = 99.9375, not 100.
        scaleX = (static_cast<float>(gPageWidth) - 0.5f) / static_cast<float>(gResolutionWidth);
        scaleY = (static_cast<float>(gPageHeight) - 0.5f) / static_cast<float>(gResolutionHeight);
    }
    if (right < left || bottom < top) return false;
    rect[0] = static_cast<float>(left) * scaleX;
    rect[1] = static_cast<float>(top) * scaleY;
    rect[2] = static_cast<float>(right) * scaleX;
    rect[3] = static_cast<float>(bottom) * scaleY;
    return true;
}

// Does nothing unless a depth buffer was requested. It also resets the comparison to
// less-or-equal, so a different SetZOrder has to follow it.
void EnableZBuffer() {
    if (gZDepth <= 0.0f) return;
    Render::SetDepthTest(true);
    Render::SetDepthOrder(Render::kDepthLessEqual);
}

void DisableZBuffer() { Render::SetDepthTest(false); }
void EnableZWrites() { Render::SetDepthWrites(true); }
void DisableZWrites() { Render::SetDepthWrites(false); }

void SetZOrder(char order) {
    // Values outside 0 to 4 are dropped and the previous order stays in force.
    if (order >= 0 && order <= 4) Render::SetDepthOrder(order);
}

void SetZBias(float bias) { Render::SetDepthBias(bias); }

void EnableFog(bool, int, float, float) {}
void DisableFog() {}
void Wireframe(bool) {}
void SetAlphaThreshold(float) {}
void DrawTestTriangle() {}
void SetShaderGlobal_Matrix(int, int, const float*) {}
void SetShaderGlobal_Float(int, int, const float*, int) {}
void SetShaderGlobal_Int(int, int, const int*, int) {}
void SetShaderGlobal_UInt(int, int, const unsigned int*, int) {}
int GetShaderGlobalRef(int, int, const char*) { return -1; }
int CreateShader(const char*, const char*, char* const*, int) { return -1; }
void UnloadShader(int) {}
void SetShader(int) {}
// Only the leading shader number separates these overloads from the working CreateShape, DrawShape
// and DrawIndexedShape, so a call that passes one draws nothing.
int CreateShape(int, const void*, int, const uint16_t*, int, int) { return -1; }
void DrawShape(int, const void*, int, int) {}
void DrawIndexedShape(int, const void*, const uint16_t*, int, int, int) {}

}  // namespace Graphics_Core
