// Graphics: draw colour, translation, clipping, lazily applied render modes
// and drawing into render targets.

#include "engine/app/kesp_console.h"
#include "engine/graphics/graphics_sprite_access.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/graphics/kesp_shader.h"

namespace {
// Holds the state that drawing depends on, namely colour, clip, render modes and render target,
// and passes it to the core as late as it can. SetColor merges the draw colour with the clip
// colour into the packed value used by the vertices. Clip requests end in WantClip, which chooses
// between trimming on the CPU and a hardware scissor. FreshenRenderMode compares wanted modes with
// applied ones and flushes the batch before changing any. Entering and leaving a render target
// push and pop the letterbox, so the two RenderTo calls must be paired. A clip width of -1 stands
// for no clip.
const KespRect kNoClip(0.0f, 0.0f, -1.0f, -1.0f);

float GraphicsStateClamp01(float a) { return a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a); }

// Low 8 bits of c x 255 truncated toward zero; a value beyond the int range
// (or NaN) gives 0.
uint32_t Channel(float c) {
    // Values outside 0 to 1 wrap instead of saturating: 0.5 gives 127, 1.0 gives 255, and 1.5
    // gives 382, whose low byte is 126.
    double d = static_cast<double>(c) * 255.0;
    // Written as a negated range test because comparisons with NaN are false, which sends NaN to
    // the 0 result too.
    if (!(d > -2147483648.0 && d < 2147483648.0)) return 0;
    return static_cast<uint32_t>(static_cast<int32_t>(d)) & 0xFFu;
}
}  // namespace

uint32_t PackColor(float r, float g, float b, float a) {
    // Red is in the lowest byte and alpha in the highest, so opaque red packs to 0xFF0000FF.
    return Channel(r) | Channel(g) << 8 | Channel(b) << 16 | Channel(a) << 24;
}

void Graphics::MarkShader(uint32_t bits) {
    // A nonzero mDirty makes the next SetShader call with the same shader run GoLive again.
    if (mShader) mShader->mDirty |= bits;
}

void Graphics::SetColor(float r, float g, float b, float a) {
    if (mColorLocked) return;
    MarkShader(0x800);
    // Only alpha is limited to 0 to 1; red, green and blue keep larger values.
    a = GraphicsStateClamp01(a);
    mColor = Color(r, g, b, a);
    // mColor stays free of the clip colour, so SetClipColor can recompute this product without
    // multiplying twice.
    mEffectiveColor = Color(r * mClipColor.r, g * mClipColor.g, b * mClipColor.b, a * mClipColor.a);
    mPackedColor = PackColor(mEffectiveColor);
    // In this mode the colour is also state of the core, so waiting shapes must go out before it
    // changes.
    if (mRenderWhite == 1) {
        FlushIfNeeded();
        Core().SetRenderWhiteColor(&mEffectiveColor.r);
    }
}

void Graphics::SetColor(const Color& c) { SetColor(c.r, c.g, c.b, c.a); }

void Graphics::SetClipColor(float r, float g, float b, float a) {
    mClipColor = Color(r, g, b, a);
    // Setting the same colour again rebuilds the effective and packed values. While the colour is
    // locked this does nothing, and the new clip colour waits for the next SetColor that gets
    // through.
    SetColor(mColor);
}

void Graphics::ClipCorners(KespRect r) {
    // Only two opposite corners are transformed, so the result remains an axis-aligned rectangle.
    KespPoint corners[2] = {KespPoint(r.x, r.y), KespPoint(r.x + r.w, r.y + r.h)};
    mViewMatrix.ProcessPoints(corners, 2);
    WantClip(true, corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    mClipRect = KespRect(corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[1].y - corners[0].y);
}

void Graphics::WantClip(bool on, float x1, float y1, float x2, float y2) {
    mClipWanted = on;
    mClipWantedRect[0] = x1;
    mClipWantedRect[1] = y1;
    mClipWantedRect[2] = x2;
    mClipWantedRect[3] = y2;
    mCpuClip = false;
    // Trimming on the CPU saves a flush for each clip change, but it needs batching, plain 2D and
    // no shader. If the rectangle cannot be mapped to the page or to vertex space, the scissor
    // takes over.
    if (on && Batching() && !m3D && !mShader) {
        // A copy is converted, so mClipWantedRect keeps the rectangle as requested for the
        // scissor.
        for (int i = 0; i < 4; ++i) mCpuClipPage[i] = mClipWantedRect[i];
        mCpuClip = Core().ScissorToPage(mCpuClipPage) && RefreshClipBox();
    }
    if (mCpuClip) return;
    if (Batching()) {
        // Off, or a scissor: applied before the next primitive needs it.
        if (on) SettleScissor(true);
        return;
    }
    FlushIfNeeded();
    if (on)
        Core().Clip(x1, y1, x2, y2);
    else
        Core().Clip();
    mScissorOn = on;
    for (int i = 0; i < 4; ++i) mScissorRect[i] = mClipWantedRect[i];
}

// Maps the page rectangle back through the view matrix, so vertices can be compared with it before
// they are transformed. That works only with an identity world matrix and a view that just scales
// and shifts. With scale 2 and shift 10, page positions 30 to 50 become 10 to 20.
bool Graphics::RefreshClipBox() {
    const Matrix identity;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (mWorldMatrix.mData.m[r][c] != identity.mData.m[r][c]) return false;
    const auto& m = mViewMatrix.mData.m;
    if (m[0][1] != 0.0f || m[1][0] != 0.0f || m[2][0] != 0.0f || m[2][1] != 0.0f || m[0][3] != 0.0f ||
        m[1][3] != 0.0f || m[2][3] != 0.0f || m[3][3] != 1.0f || m[0][0] == 0.0f || m[1][1] == 0.0f)
        return false;
    float x1 = (mCpuClipPage[0] - m[3][0]) / m[0][0], x2 = (mCpuClipPage[2] - m[3][0]) / m[0][0];
    float y1 = (mCpuClipPage[1] - m[3][1]) / m[1][1], y2 = (mCpuClipPage[3] - m[3][1]) / m[1][1];
    // A negative scale swaps the two ends, so they are sorted into minimum and maximum.
    mCpuClipBox[0] = x1 < x2 ? x1 : x2;
    mCpuClipBox[2] = x1 < x2 ? x2 : x1;
    mCpuClipBox[1] = y1 < y2 ? y1 : y2;
    mCpuClipBox[3] = y1 < y2 ? y2 : y1;
    return true;
}

void Graphics::PinClipToScissor() {
    if (!mCpuClip) return;
    mCpuClip = false;
    SettleScissor(true);
}

void Graphics::Clip(float x, float y, float w, float h) {
    if (!Batching()) FlushIfNeeded();
    // A negative size switches clipping off, which is how a saved kNoClip is restored; a zero size
    // is still a clip.
    if (w < 0.0f || h < 0.0f) {
        mClipRect = mClipFrozen ? mFrozenClipRect : kNoClip;
        WantClip(false, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    KespRect r(x + mTranslation.x, y + mTranslation.y, w, h);
    if (mClipFrozen) r = r.GetClipInto(mFrozenClipRect);
    ClipCorners(r);
}

void Graphics::ClipInto(float x, float y, float w, float h) {
    KespRect bound = mClipRect;
    // With no clip set, a huge rectangle stands in so that the intersection below leaves the
    // request unchanged. The letterbox shift applies only when drawing to the screen.
    if (mClipRect.w == -1.0f) {
        bound = KespRect(-100000.0f, -100000.0f, 200000.0f, 200000.0f);
        if (!(mRenderFlags & 1)) {
            bound.x += mLetterbox.x * 0.5f;
            bound.y += mLetterbox.y * 0.5f;
        }
    }
    if (!Batching()) FlushIfNeeded();
    // Unlike Clip, an empty or negative size leaves the existing clip in force.
    if (w <= 0.0f || h <= 0.0f) return;
    KespRect r = KespRect(x + mTranslation.x, y + mTranslation.y, w, h).GetClipInto(bound);
    if (mClipFrozen) r = r.GetClipInto(mFrozenClipRect);
    ClipCorners(r);
}

void Graphics::SetClip(float x, float y, float w, float h) {
    if (!Batching()) FlushIfNeeded();
    if (w <= 0.0f || h <= 0.0f) return;
    // Takes x and y without adding mTranslation and without cutting them to the frozen rectangle.
    ClipCorners(KespRect(x, y, w, h));
}

void Graphics::Clip() {
    if (!Batching()) FlushIfNeeded();
    mClipRect = mClipFrozen ? mFrozenClipRect : kNoClip;
    WantClip(false, 0.0f, 0.0f, 0.0f, 0.0f);
}

void Graphics::PopClip() {
    KespRect r = mClipStack.Pop();
    // The saved position already includes the translation, which Clip will add again, so it is
    // subtracted first.
    Clip(r.x - mTranslation.x, r.y - mTranslation.y, r.w, r.h);
}

void Graphics::FreezeClip(float x, float y, float w, float h) {
    PushClip();
    FreezeClipState saved;
    saved.frozen = mClipFrozen;
    saved.rect = mFrozenClipRect;
    mFreezeClipStack.Push(saved);
    // Clipping happens while an outer freeze is still active, so a nested freeze can only shrink
    // the area. The result then becomes the new bound.
    Clip(x, y, w, h);
    mClipFrozen = true;
    mFrozenClipRect = mClipRect;
}

void Graphics::UnfreezeClip() {
    FreezeClipState saved = mFreezeClipStack.Pop();
    // The outer freeze returns before PopClip, so the restored clip is bound by it and not by the
    // freeze that is ending.
    mClipFrozen = saved.frozen;
    mFrozenClipRect = saved.rect;
    PopClip();
}

void Graphics::FreshenRenderMode() {
    if (mTextureWrap != mAppliedTextureWrap) {
        // Waiting shapes were issued under the old mode and must be drawn before it changes; the
        // same holds for each block below.
        FlushIfNeeded();
        if (mTextureWrap == 1)
            Core().Wrap();
        else if (mTextureWrap == 0)
            Core().Clamp();
        mAppliedTextureWrap = mTextureWrap;
    }
    if (mBlendMode != mAppliedBlendMode) {
        FlushIfNeeded();
        if (mBlendMode == 2)
            Core().RenderMultiply();
        else if (mBlendMode == 1)
            Core().RenderAdditive();
        else if (mBlendMode == 0)
            Core().RenderNormal();
        mAppliedBlendMode = mBlendMode;
    }
    if (mRenderWhite != mAppliedRenderWhite) {
        FlushIfNeeded();
        // The colour goes first, so the mode starts with the current one even if SetColor ran
        // before it was enabled.
        Core().SetRenderWhiteColor(&mEffectiveColor.r);
        Core().RenderWhite(mRenderWhite != 0);
        mAppliedRenderWhite = mRenderWhite;
    }
    if (mSaturation != mAppliedSaturation) {
        FlushIfNeeded();
        Core().RenderSaturation(mSaturation);
        mAppliedSaturation = mSaturation;
    }
    if (mBlur != mAppliedBlur) {
        FlushIfNeeded();
        Core().RenderBlurred(mBlur);
        mAppliedBlur = mBlur;
    }
}

void Graphics::RenderTo(RenderToSprite& target) {
    mLetterboxStack.Push(mLetterbox);
    mLetterbox = KespPoint();
    mRenderToSprite = &target;
    EndRender();
    // The CPU clip was worked out for the camera in use, so it becomes a scissor before the camera
    // changes.
    PinClipToScissor();
    int texture = RenderTargetTexture(target);
    Core().SetRenderTarget(texture);
    int w = 0, h = 0;
    Core().GetTextureDimensions(texture, &w, &h);
    // The camera matches the texture's size, making one unit one texel.
    Core().Set2DRenderToCamera(w, h, w, h);
    mTranslation = mBaseTranslation;
    Core().BeginRender();
    UnbindTexture();
    mRenderFlags |= 1;
    mRenderTargetSize.width = w;
    mRenderTargetSize.height = h;
}

void Graphics::RenderTo() {
    mRenderToSprite = nullptr;
    EndRender();
    PinClipToScissor();
    mLetterbox = mLetterboxStack.Pop();
    Core().SetRenderTarget(-1);
    Core().Set2DCamera(mPageSize.width, mPageSize.height);
    mStaleMask = -1;
    Core().BeginRender();
    // The letterbox popped above is added back; it was left out while drawing into the texture.
    mTranslation = mBaseTranslation + mLetterbox * 0.5f;
    mRenderFlags &= ~1;
}

void Graphics::SetRenderToCamera(int w, int h, int resolutionW, int resolutionH) {
    EndRender();
    PinClipToScissor();
    Core().Set2DRenderToCamera(w, h, resolutionW, resolutionH);
    mTranslation = mBaseTranslation + mLetterbox * 0.5f;
    Core().BeginRender();
}

void* Graphics::GetRenderToPixels() {
    if (!(mRenderFlags & 1)) {
        gConsole.Out("GetRenderToPixels must be used WHILE still rendering to texture!");
        return nullptr;
    }
    // Waiting shapes are drawn first so that the pixels read include them.
    FlushIfNeeded();
    return Core().GetRenderTargetPixels();
}
