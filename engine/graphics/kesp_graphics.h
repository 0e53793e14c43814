#pragma once
// Graphics: the engine's one immediate-mode drawing object, held by the
// application. It owns the state every draw call reads (colour, clip,
// translation, matrices, texture, render modes, render target), batches quads
// for the renderer and forwards everything else to Graphics_Core.
//
// This file declares the object as a whole: its fields in declaration order,
// start-up, resolution and page size, and the frame cycle. The drawing
// operations (batching, colour and clip, primitives, matrices, textures) are
// declared in their own block and defined in the kesp_graphics_*.cpp files.

#include <cstdarg>
#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/graphics/graphics_backend.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_matrix.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class Sprite;
class RenderToSprite;
class Shader;
class Image;
class Font;

// A viewport: position, size and depth range.
struct Viewport {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float nearDepth = 0.0f;
    float farDepth = 0.0f;
};

class Graphics {
public:
    // At this exact resolution, divide pixels by multiplier to get page units.
    struct AutoPageSize {
        int width = 0;
        int height = 0;
        float multiplier = 1.0f;
    };
    struct IntSize {
        int width = 0;
        int height = 0;
    };
    struct FreezeClipState {
        bool frozen = false;
        KespRect rect;
    };

    // ---- fields, in declaration order ----
    float mZNear = 0.0f;
    float mZDepth = 0.0f;
    uint8_t mRenderFlags = 0;
    IntSize mResolution{800, 600};
    bool mFullscreen = false;
    IntSize mPageSize{0, 0};
    bool mAutoPageSize = true;
    float mAutoPageSizeMultiplier = 1.0f;
    Array<AutoPageSize> mAutoPageSizes;
    int mMaxPageHeight = 0;
    KespRect mClipRect;
    bool mClipFrozen = false;
    KespRect mFrozenClipRect;
    Stack<FreezeClipState> mFreezeClipStack;
    KespPoint mBaseTranslation;
    KespPoint mTranslation;
    int32_t mStaleMask = -1;
    Matrix mViewMatrix, mViewMatrixN, mProjectionMatrix, mProjectionMatrixN, mWorldMatrix, mWorldMatrixN,
        mTextureMatrix, mMultiTextureMatrix;
    uint8_t mCullMode = 0;
    Stack<Color> mColorStack;
    Stack<KespPoint> mTranslateStack;
    Stack<KespRect> mClipStack;
    Color mColor;
    Color mEffectiveColor;
    Color mClipColor;
    uint32_t mPackedColor = 0;
    bool mColorLocked = false;
    uint8_t mBlendMode = 0, mAppliedBlendMode = 255;
    uint8_t mRenderWhite = 0, mAppliedRenderWhite = 0;
    float mSaturation = 1.0f, mAppliedSaturation = 1.0f;
    float mBlur = 0.0f, mAppliedBlur = 0.0f;
    bool mFilter = true;
    uint8_t mTextureWrap = 0, mAppliedTextureWrap = 255;
    RenderToSprite* mRenderToSprite = nullptr;
    IntSize mRenderTargetSize{0, 0};
    uint8_t mBatchMode = 1;
    int mMaxVertices = 0;
    Array<Vertex2D> mVertices;
    Vertex2D* mVertexCursor = nullptr;
    int mVertexCount = 0;
    void (*mPreFlushCallback)(void*) = nullptr;
    void* mPreFlushData = nullptr;
    Array<short> mIndices;
    int mIndexCount = 0;
    int mShapeBase = 0;
    // The sheet of each batched vertex, and the sheet new vertices take
    // (kNoSheet: untextured).
    static constexpr uint8_t kNoSheet = 255;
    static constexpr int kMaxSheets = 4;
    Array<uint8_t> mVertexSheets;
    uint8_t mSheet = kNoSheet;
    int mTexture = 0;
    int mMultiTexture[5] = {0, 0, 0, 0, 0};
    int mMaxTextureSize = 1024;
    bool mUseFillRects = true;
    CleanArray<Sprite*> mFillRectSprites;
    bool mFillUVActive = false;
    KespPoint mFillUV;
    bool mSaveVideoMemory = false;
    Matrix mComboMatrix, mBillboardMatrix, mWorldViewMatrix;
    Viewport mViewport;
    Matrix m3DProjectionMatrix, m3DViewMatrix, m3DComboMatrix, m3DWorldMatrix;
    Viewport m3DViewport;
    float mDrawZ = 1.0f;
    float mZBias = 0.0f;
    bool m3D = false;
    Vector mLookAt;
    float mAlphaThreshold = 0.001f;
    // Total horizontal and vertical margin of the page; half lies on each side.
    KespPoint mLetterbox;
    Stack<KespPoint> mLetterboxStack;
    bool mNoShaders = false;
    Shader* mShader = nullptr;
    float mShaderData[3][4] = {};

    // ---- start-up, resolution, page size and the frame cycle ----
    Graphics();
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Start-up from the application's settings; once, after they are loaded.
    void Go();
    void Stop();
    void SetResolution(int width, int height, bool fullscreen);
    // The page that follows mResolution (auto page size multipliers, the
    // maximum page height); nothing while the page is fixed.
    void ApplyAutoPageSize();
    // The largest mode that fits a window; 800 x 600 when none is larger.
    IPoint GetHighestResolution(bool unused = false);
    void GetAvailableResolutions(Array<IPoint>& out);
    // Defaults for the resolution keys, without overwriting stored ones.
    void SetDefaultResolution(int width, int height, bool fullscreen);
    void SetDefaultResolution(bool fullscreen);
    void SetPageSize(int width, int height);
    void ForcePageSizeByWidth(int width);
    void ForcePageSizeByHeight(int height);
    // "WIDTHxHEIGHT" (the first two numbers of the text) and its multiplier.
    void SetAutoPageSizeMultiplier(String resolution, float multiplier);
    void SystemNotify(String notice);
    void Multitasking(bool inForeground);
    void BeginRender();
    void EndRender();
    // Draws the letterbox margins and the overlay, then presents the frame.
    void Show();
    // Drawn over the whole finished frame, margins included, just before it
    // is presented (the web menus install theirs); null for none.
    static void (*gOverlay)(Graphics& graphics);
    // Drawn after the overlay, before the frame is presented (the
    // application's kAboveOverlay children); null for none.
    static void (*gAboveOverlay)(Graphics& graphics);
    void Clear(float r, float g, float b, float a);
    void ClearZ(float z);
    // The application's update count (0 without one).
    int Time();
    void Threading();
    void ThreadLock(bool lock);
    bool IsSmallScreen();
    bool CanDoWindowed() { return true; }
    bool MustPow2Textures() { return false; }
    String GetRGBOrder();
    bool SuggestSaveVideoMemory(unsigned int limit);

    // ---- drawing operations (defined with the drawing code) ----
    // Batch capacity: vertices, and indices (-1: 4 x vertices); never shrinks.
    void RequestMaxVertices(int vertices, int indices);
    // The shared quad index pattern {0, 1, 2, 2, 1, 3}.
    static Array<short>& Index4Array();
    void FlushDrawBuffer();
    void FreshenRenderMode();
    void SetColor(float r, float g, float b, float a);
    void SetColor(const Color& color);
    void FillRect(float x, float y, float width, float height);
    void SetViewMatrix();
    void SetWorldMatrix();
    void SetTextureMatrix();
    void SetMultiTextureMatrix();
    void CullNone();

    // ---- drawing: batch, state, primitives, matrices, textures ----
    // renderer seam
    // Null restores the backend that forwards to Graphics_Core.
    void SetBackend(GraphicsBackend* backend);
    GraphicsBackend& Core() { return *mBackend; }

    // ---- batching and the draw buffer ----
    void SetTexture(int texture, bool force = false);
    void RegisterFillrect(Sprite* sprite);
    void FinishIndexedShape(int count, ...);
    void FinishIndexedShape(int count, va_list& arguments);
    void FinishIndexedShape(Array<int>& indices);
    void DrawIndexedShape(int triangles, int vertexCount, int indexCount, Vertex2D* vertices, short* indices);
    void DrawIndexedShapeTranslated(int triangles, int ignored, int vertexCount, Vertex2D* vertices, short* indices);
    // Plain triangle list (the batch switches to mode 0).
    void FillTriangle(KespPoint a, KespPoint b, KespPoint c);
    void PumpShape(Vertex2D* vertices, int triangles);
    void PumpShape(Vertex2DMT* vertices, int triangles);
    void PumpShape(Vertex2DN* vertices, int triangles);
    void PumpIndexedShape(Array<Vertex2D>& vertices, Array<short>& indices);
    void PumpIndexedShape(Vertex2D* vertices, int vertexCount, short* indices, int indexCount);
    void PumpIndexedShape(Array<Vertex2D>& vertices, int vertexCount, Array<short>& indices, int indexCount);
    void PumpIndexedShape(Array<Vertex2DN>& vertices, Array<short>& indices);
    void PumpIndexedShape(Vertex2DN* vertices, int vertexCount, short* indices, int indexCount);
    void PumpIndexedShape(Array<Vertex2DN>& vertices, int vertexCount, Array<short>& indices, int indexCount);
    void PumpIndexedShape(Array<Vertex2DMT>& vertices, Array<short>& indices);
    void PumpIndexedShape(Vertex2DMT* vertices, int vertexCount, short* indices, int indexCount);
    void PumpIndexedShape(Array<Vertex2DMT>& vertices, int vertexCount, Array<short>& indices, int indexCount);
    void PumpCustomShape(void* vertices, int vertexCount, int stride, Array<short>& indices);
    int CreateShape(Vertex2D* vertices, int vertexCount, short* indices, int indexCount);
    int CreateShape(Vertex2DN* vertices, int vertexCount, short* indices, int indexCount);
    int CreateShape(Vertex2DMT* vertices, int vertexCount, short* indices, int indexCount);
    void UnloadShape(int shape);
    void DrawShape(int shape);
    void DrawShape(void* vertices, int triangles);
    void DrawShape(void* vertices, int vertexCount, short* indices, int indexCount);

    // ---- colour, clip, translation, render targets, render modes ----
    void SetClipColor(float r, float g, float b, float a);
    void SetClipColor(const Color& c) { SetClipColor(c.r, c.g, c.b, c.a); }
    void PushColor() { mColorStack.Push(mColor); }
    void PopColor() { SetColor(mColorStack.Pop()); }
    void PushTranslate() { mTranslateStack.Push(mTranslation); }
    void PopTranslate() { mTranslation = mTranslateStack.Pop(); }
    void Translate(float x, float y) {
        mTranslation.x += x;
        mTranslation.y += y;
    }
    void Translate(KespPoint p) { Translate(p.x, p.y); }
    void PushClip() { mClipStack.Push(mClipRect); }
    void Clip(float x, float y, float w, float h);
    void Clip(const KespRect& r) { Clip(r.x, r.y, r.w, r.h); }
    void Clip();
    // Before a shape that the batch cannot cut on the CPU: the scissor
    // follows the clip (ending the batch when it changes).
    void ScissorForShape() { SettleScissor(mClipWanted); }
    void ClipInto(float x, float y, float w, float h);
    void ClipInto(const KespRect& r) { ClipInto(r.x, r.y, r.w, r.h); }
    void SetClip(float x, float y, float w, float h);
    void PopClip();
    void FreezeClip(float x, float y, float w, float h);
    void FreezeClip(const KespRect& r) { FreezeClip(r.x, r.y, r.w, r.h); }
    void UnfreezeClip();
    void RenderNormal() {
        mBlendMode = 0;
        FreshenRenderMode();
    }
    void RenderAdditive() {
        mBlendMode = 1;
        FreshenRenderMode();
    }
    void RenderMultiply() {
        mBlendMode = 2;
        FreshenRenderMode();
    }
    void RenderWhite(bool on) {
        mRenderWhite = on ? 1 : 0;
        FreshenRenderMode();
    }
    void WrapTextures() { mTextureWrap = 1; }
    void ClampTextures() { mTextureWrap = 0; }
    void RenderTo(RenderToSprite& target);
    void RenderTo();
    void SetRenderToCamera(int w, int h, int resolutionW, int resolutionH);
    void* GetRenderToPixels();
    float KludgePixels() { return 0.0f; }
    float KludgeTexels() { return 0.5f; }

    // ---- fills, gradients, textured quads and lines ----
    void FillRect(const KespRect& r) { FillRect(r.x, r.y, r.w, r.h); }
    void FillRectGradientV(float x, float y, float w, float h, Color top, Color bottom);
    void FillRectGradientH(float x, float y, float w, float h, Color left, Color right);
    void FillRectGradientBurst(float x, float y, float w, float h, Color inner, Color outer, float size);
    void FillQuad(QuadT<KespPoint>& q);
    void FillQuad(QuadT<Vector>& q);
    void FillQuad(QuadT<KespPoint>& q, Color c0, Color c1, Color c2, Color c3);
    void DrawTexturedQuad(QuadT<KespPoint>& q, QuadT<KespPoint>& uv);
    void DrawTexturedQuad(QuadT<Vector>& q, QuadT<KespPoint>& uv);
    void DrawTexturedQuadGradient(QuadT<KespPoint>& q, QuadT<KespPoint>& uv, int c0, int c1, int c2, int c3);
    void DrawTexturedQuadGradientV(QuadT<KespPoint>& q, QuadT<KespPoint>& uv, Color top, Color bottom);
    void DrawTexturedQuadGradientH(QuadT<KespPoint>& q, QuadT<KespPoint>& uv, Color left, Color right);
    void DrawLine(KespPoint a, KespPoint b, float thickness);
    void DrawLine(KespPoint a, KespPoint b, float thickness, int ca, int cb);
    void DrawTexturedLine(KespPoint a, KespPoint b, QuadT<KespPoint>& uv, float thickness);
    void DrawTexturedLine(KespPoint a, KespPoint b, QuadT<KespPoint>& uv, Color ca, Color cb, float thickness);
    void DrawLine(Vector a, Vector b, Vector side, float thickness);
    void DrawLine(Vector a, Vector b);
    void DrawLine(Vector a, Vector b, Color ca, Color cb);
    void Draw2DZLine(Vector a, Vector b, float thicknessA, float thicknessB = -1.0f);
    void DrawTexturedZQuad(QuadT<KespPoint>& q, QuadT<KespPoint>& uv, float z);
    void DrawCircle(KespPoint centre, float radius, float thickness);
    Font& TempFont();

    // ---- matrices, 3D view, depth, culling, fog ----
    void SetViewMatrix(Matrix& m);
    void SetWorldMatrix(Matrix& m);
    void SetProjectionMatrix();
    void SetProjectionMatrix(Matrix& m);
    void SetTextureMatrix(Matrix& m);
    void SetMultiTextureMatrix(Matrix& m);
    void ScaleView(Matrix& m);
    void ScaleView(float scale, KespPoint centre);
    void RotateView(float degrees, KespPoint centre);
    Matrix& GetWorldMatrix();
    Matrix& GetViewMatrix();
    Matrix& GetProjectionMatrix();
    Matrix& GetWorldMatrixN();
    Matrix& GetViewMatrixN();
    Matrix& GetProjectionMatrixN();
    Matrix& GetDrawMatrix();
    Matrix& GetWorldViewMatrix();
    Matrix& GetBillboardMatrix();
    Matrix GetTextureMatrix();
    Viewport GetViewport();
    void Go2D();
    void Go3D(Vector eye, Vector target, Vector up, float angle);
    void Set3DOffset(float x, float y);
    Vector ManualTransform(Vector p);
    void ManualTransform(Vector* points, int count);
    void ManualTransform(Array<Vector>& in, Array<Vector>& out);
    Vector ManualTransform(Vector p, Matrix& m, Viewport& vp);
    void ManualTransform(Vector* points, int count, Matrix& m, Viewport& vp);
    void ManualTransform(Array<Vector>& in, Array<Vector>& out, Matrix& m, Viewport& vp);
    // Start and end of the picking ray through page position (x, y).
    void ScreenPosToRay(int x, int y, Vector& start, Vector& end);
    void RequestZ(float depth);
    void RequestZ(float nearZ, float depth);
    void ZEnable();
    void ZDisable();
    void ZNormal();
    void ZReverse();
    void ZEqual();
    void ZLess();
    void ZGreaterEqual();
    void ZLessEqual();
    void ZEnableWrite();
    void ZDisableWrite();
    float ZDepth();
    void SetZBias(float bias);
    void SetAlphaThreshold(float threshold);
    void CullCCW();
    void CullCW();
    void FogEnable(Color colour, float nearZ, float farZ);
    void FogDisable();

    // ---- textures, filtering, shaders ----
    int LoadTexture(String name);
    int LoadTexture(Image& image);
    int LoadTexture565(Image& image);
    int LoadTexture4444(Image& image);
    int LoadTexture8888(int width, int height, void* rgba);
    int LoadTexture565(int width, int height, void* rgba);
    int LoadTexture4444(int width, int height, void* rgba);
    int CreateTexture(int width, int height);
    int CreateRenderer(int width, int height, bool rgba, bool readable);
    void UnloadTexture(int id);
    IPoint GetTextureDimensions(int id);
    KespPoint GetTextureDimensionsF(int id);
    void SetMultiTexture(int unit, int id, bool force = false);
    void SetMultiTextureZ(int unit, int id);
    void Filter(bool linear, bool unlessZoomed = false);
    void SetShader(Shader* shader);
    void SetShaderData(int slot, float a, float b, float c, float d);

    // ---- drawing internals ----
private:
    // Flushes a non-empty batch.
    void FlushIfNeeded() {
        if (mVertexCount > 0) FlushDrawBuffer();
    }
    // Steps 3 to 6 of appending a primitive that adds vertices of a reserve;
    // a quad settles its clip when it is finished (FinishQuad).
    void BeginShape(int reserve, bool quad = false);
    // The indices of the quad just written, cut to a CPU clip (or dropped
    // when wholly outside it).
    void FinishQuad();
    // Cuts the four corners at mVertexCursor - 4 to the CPU clip box: 0
    // wholly outside, 1 kept (cut or not), -1 not cut exactly here.
    int ClipQuad(Vertex2D* v);
    // The scissor on (the wanted clip) or off, ending the batch when it changes.
    void SettleScissor(bool on);
    // The shape just written moves into a batch of its own under that scissor.
    void SettleShape(bool scissor);
    // Records the clip the state wants (post-view corners) and whether quads
    // are cut to it on the CPU; otherwise the scissor takes it at once.
    void WantClip(bool on, float x1, float y1, float x2, float y2);
    // The CPU clip box in vertex units through the world and view matrices;
    // false when they are not a plain scale and offset.
    bool RefreshClipBox();
    // Before the camera or target changes: a CPU clip becomes the scissor.
    void PinClipToScissor();
    // Picks (binding when needed) a sheet for a texture.
    void SelectSheet(int texture, bool force);
    // Forgets the sheet bindings (after a direct unit-0 bind).
    void ForgetSheets(int unit0);
    // Before a draw outside the batch: scissor as wanted, unit 0 bound to the
    // current texture.
    void PrepareImmediate();
    bool Batching() { return mBackend->BatchesAcrossClipsAndSheets(); }
    // Writes one batched 2D vertex at the cursor.
    void PutVertex(float x, float y, float z, uint32_t color, float u, float v);
    void PutQuadIndices();
    // Packs a colour argument multiplied by mColor.
    uint32_t TintColor(const Color& c) const;
    // An untextured rectangle with packed colours at its upper-left, upper-right, lower-left and lower-right corners.
    void FillRectCorners(float x, float y, float w, float h, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);
    void AddThickLine(KespPoint a, KespPoint b, float thickness, uint32_t ca, uint32_t cb, const QuadT<KespPoint>* uv);
    // The renderer call of Draw2DZLine and DrawTexturedZQuad.
    void DrawStaticQuad(Vertex2D* vertices);
    // Mean of the four UV corners of a page's fill-rect sprite; false when none.
    bool FillRectUV(int texture, KespPoint& uv);
    // Unbinds texture unit 0 (fill UV off, flush, renderer unbind).
    void UnbindTexture();
    void MarkShader(uint32_t bits);
    void ClipCorners(KespRect r);
    void RebuildCompanion(const Matrix& m, Matrix& n);
    int UploadLocked(int width, int height, void* rgba, int format);

    GraphicsBackend* mBackend = &DefaultGraphicsBackend();
    // Texture of each sheet of the batch (-2 unknown, -1 none).
    int mSheetTexture[kMaxSheets] = {-2, -2, -2, -2};
    int mNextSheet = 0;
    int mShapeIndexBase = 0;
    // The clip the state wants (corners after the view matrix), whether quads
    // are cut to it on the CPU, its box in those units (snapped to the pixels
    // the scissor keeps) and in vertex units; and the scissor applied.
    bool mClipWanted = false;
    float mClipWantedRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool mCpuClip = false;
    float mCpuClipPage[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float mCpuClipBox[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool mScissorOn = false;
    float mScissorRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // A shape moved out of the batch to start the next one.
    Array<Vertex2D> mShapeVertices;
    Array<uint8_t> mShapeSheets;
    Array<short> mShapeIndices;
};

// Packs a colour as R | G << 8 | B << 16 | A << 24, each channel the low 8
// bits of the component x 255 truncated toward zero.
uint32_t PackColor(float r, float g, float b, float a);
inline uint32_t PackColor(const Color& c) { return PackColor(c.r, c.g, c.b, c.a); }

// Vertex builders; z is 1.0.
void SetVertex(Vertex2D& v, float x, float y, int color, float u, float v2);
void SetVertex(Vertex2D& v, KespPoint p, int color, float u, float v2);
void SetVertex(Vertex2D& v, KespPoint p, int color, KespPoint uv);
// Takes the application's fill UV (CPU::G) as its texture coordinate.
void SetVertex(Vertex2D& v, KespPoint p, int color);
Vertex2D MakeVertex2D(Vector position, int color, KespPoint uv);
Vertex2DMT MakeVertex2DMT(Vector position, int color, KespPoint uv, KespPoint uv2);

class Settings;
// The settings Graphics keeps its keys in ("Graphics.Resolution",
// "Graphics.Fullscreen", "Graphics.SaveVideoMemory"): the application's. Null
// (the start value) keeps nothing.
void SetGraphicsSettings(Settings* settings);
Settings* GetGraphicsSettings();
