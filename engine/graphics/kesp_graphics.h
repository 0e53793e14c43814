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

#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_matrix.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class Sprite;
class RenderToSprite;
class Shader;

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
    struct FreezeClipState {
        bool frozen = false;
        KespRect rect;
    };

    // ---- fields, in declaration order ----
    float mZNear = 0.0f;
    float mZDepth = 0.0f;
    uint8_t mRenderFlags = 0;
    IPoint mResolution{800, 600};
    bool mFullscreen = false;
    IPoint mPageSize{0, 0};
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
    IPoint mRenderTargetSize{0, 0};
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
    void Show();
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
};

class Settings;
// The settings Graphics keeps its keys in ("Graphics.Resolution",
// "Graphics.Fullscreen", "Graphics.SaveVideoMemory"): the application's. Null
// (the start value) keeps nothing.
void SetGraphicsSettings(Settings* settings);
Settings* GetGraphicsSettings();
