// Graphics: construction and the frame cycle.

#include "engine/graphics/kesp_graphics.h"

// Drives a frame through a replaceable backend. The constructor reserves batch capacity,
// BeginRender puts colour, textures, clip, matrices and render modes back to starting values, and
// EndRender flushes what is still batched before unbinding texture and shader. Batched drawing
// belongs between those two calls.
Graphics::Graphics() {
    RequestMaxVertices(10000, -1);
    Index4Array();
    mUseFillRects = true;
}

Graphics::~Graphics() {}

// The backend is borrowed, not owned, so it must outlive its use here.
void Graphics::SetBackend(GraphicsBackend* backend) { mBackend = backend ? backend : &DefaultGraphicsBackend(); }

void Graphics::BeginRender() {
    static bool aFirstTime = false;
    // The static flag is shared by all Graphics objects, so Initialize runs once per process, on
    // the backend set at that moment.
    if (!aFirstTime) {
        aFirstTime = true;
        Core().Initialize();
    }
    mRenderFlags &= ~1;
    Core().DisableZBuffer();
    Core().Set2DCamera(mPageSize.width, mPageSize.height);
    mStaleMask = -1;
    Core().BeginRender();

    mShader = nullptr;
    mTexture = -1;
    for (int unit = 1; unit <= 4; ++unit) mMultiTexture[unit] = -1;
    mBatchMode = 1;
    mColorLocked = false;
    mFillUVActive = false;

    FlushDrawBuffer();
    Core().SetTexture(-1, nullptr);
    ForgetSheets(-1);
    mFillUV = KespPoint(0.0f, 0.0f);
    for (int unit = 1; unit <= 4; ++unit) {
        FlushDrawBuffer();
        Core().SetMultiTexture(unit, -1, nullptr);
    }

    // The field starts at 0, so the first frame always enters here.
    if (mZBias != 1.0f) {
        mZBias = 1.0f;
        MarkShader(0x1000);
    }

    mClipColor = Color();
    SetColor(mColor);
    SetColor(1.0f, 1.0f, 1.0f, 1.0f);

    if (!Core().IsZoomed()) {
        FlushDrawBuffer();
        Core().Filter(true);
        mFilter = true;
    }
    mTextureWrap = 1;

    SetViewMatrix();
    SetWorldMatrix();
    SetTextureMatrix();
    SetMultiTextureMatrix();

    // Half the total margin centres the page: a 200-wide letterbox shifts drawing by 100.
    mTranslation = mBaseTranslation + mLetterbox * 0.5f;

    // A frozen clip carries into this one frame, then the freeze is dropped below.
    mClipRect = mClipFrozen ? mFrozenClipRect : KespRect(0.0f, 0.0f, -1.0f, -1.0f);
    Core().Clip();
    mClipWanted = false;
    mCpuClip = false;
    mScissorOn = false;
    mClipFrozen = false;
    mFrozenClipRect = mClipRect;

    mBlendMode = 0;
    FreshenRenderMode();
    mRenderWhite = 0;
    FreshenRenderMode();
    mSaturation = 1.0f;
    FreshenRenderMode();

    CullNone();
    FlushDrawBuffer();
}

void Graphics::EndRender() {
    FlushDrawBuffer();
    mFillUVActive = false;
    Core().SetTexture(-1, nullptr);
    ForgetSheets(-1);
    mFillUV = KespPoint(0.0f, 0.0f);
    mTexture = -1;
    FlushDrawBuffer();
    mShader = nullptr;
    Core().SetShader(-1);
    Core().EndRender();
}
