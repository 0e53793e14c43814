// Graphics: draw colour, translation, clipping, lazily applied render modes
// and drawing into render targets.

#include "engine/app/kesp_console.h"
#include "engine/graphics/graphics_sprite_access.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/graphics/kesp_shader.h"

namespace {
const KespRect kNoClip(0.0f, 0.0f, -1.0f, -1.0f);

float Clamp01(float a) { return a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a); }

// Low 8 bits of c x 255 truncated toward zero; a value beyond the int range
// (or NaN) gives 0.
uint32_t Channel(float c) {
    double d = static_cast<double>(c) * 255.0;
    if (!(d > -2147483648.0 && d < 2147483648.0)) return 0;
    return static_cast<uint32_t>(static_cast<int32_t>(d)) & 0xFFu;
}
}  // namespace

uint32_t PackColor(float r, float g, float b, float a) {
    return Channel(r) | Channel(g) << 8 | Channel(b) << 16 | Channel(a) << 24;
}

void Graphics::MarkShader(uint32_t bits) {
    if (mShader) mShader->mDirty |= bits;
}

void Graphics::SetColor(float r, float g, float b, float a) {
    if (mColorLocked) return;
    MarkShader(0x800);
    a = Clamp01(a);
    mColor = Color(r, g, b, a);
    mEffectiveColor = Color(r * mClipColor.r, g * mClipColor.g, b * mClipColor.b, a * mClipColor.a);
    mPackedColor = PackColor(mEffectiveColor);
    if (mRenderWhite == 1) {
        FlushIfNeeded();
        Core().SetRenderWhiteColor(&mEffectiveColor.r);
    }
}

void Graphics::SetColor(const Color& c) { SetColor(c.r, c.g, c.b, c.a); }

void Graphics::SetClipColor(float r, float g, float b, float a) {
    mClipColor = Color(r, g, b, a);
    SetColor(mColor);
}

void Graphics::ClipCorners(KespRect r) {
    KespPoint corners[2] = {KespPoint(r.x, r.y), KespPoint(r.x + r.w, r.y + r.h)};
    mViewMatrix.ProcessPoints(corners, 2);
    Core().Clip(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    mClipRect = KespRect(corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[1].y - corners[0].y);
}

void Graphics::Clip(float x, float y, float w, float h) {
    FlushIfNeeded();
    if (w < 0.0f || h < 0.0f) {
        mClipRect = mClipFrozen ? mFrozenClipRect : kNoClip;
        Core().Clip();
        return;
    }
    KespRect r(x + mTranslation.x, y + mTranslation.y, w, h);
    if (mClipFrozen) r = r.GetClipInto(mFrozenClipRect);
    ClipCorners(r);
}

void Graphics::ClipInto(float x, float y, float w, float h) {
    KespRect bound = mClipRect;
    if (mClipRect.w == -1.0f) {
        bound = KespRect(-100000.0f, -100000.0f, 200000.0f, 200000.0f);
        if (!(mRenderFlags & 1)) {
            bound.x += mLetterbox.x * 0.5f;
            bound.y += mLetterbox.y * 0.5f;
        }
    }
    FlushIfNeeded();
    if (w <= 0.0f || h <= 0.0f) return;
    KespRect r = KespRect(x + mTranslation.x, y + mTranslation.y, w, h).GetClipInto(bound);
    if (mClipFrozen) r = r.GetClipInto(mFrozenClipRect);
    ClipCorners(r);
}

void Graphics::SetClip(float x, float y, float w, float h) {
    FlushIfNeeded();
    if (w <= 0.0f || h <= 0.0f) return;
    ClipCorners(KespRect(x, y, w, h));
}

void Graphics::Clip() {
    FlushIfNeeded();
    mClipRect = mClipFrozen ? mFrozenClipRect : kNoClip;
    Core().Clip();
}

void Graphics::PopClip() {
    KespRect r = mClipStack.Pop();
    Clip(r.x - mTranslation.x, r.y - mTranslation.y, r.w, r.h);
}

void Graphics::FreezeClip(float x, float y, float w, float h) {
    PushClip();
    FreezeClipState saved;
    saved.frozen = mClipFrozen;
    saved.rect = mFrozenClipRect;
    mFreezeClipStack.Push(saved);
    Clip(x, y, w, h);
    mClipFrozen = true;
    mFrozenClipRect = mClipRect;
}

void Graphics::UnfreezeClip() {
    FreezeClipState saved = mFreezeClipStack.Pop();
    mClipFrozen = saved.frozen;
    mFrozenClipRect = saved.rect;
    PopClip();
}

void Graphics::FreshenRenderMode() {
    if (mTextureWrap != mAppliedTextureWrap) {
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
    int texture = RenderTargetTexture(target);
    Core().SetRenderTarget(texture);
    int w = 0, h = 0;
    Core().GetTextureDimensions(texture, &w, &h);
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
    mLetterbox = mLetterboxStack.Pop();
    Core().SetRenderTarget(-1);
    Core().Set2DCamera(mPageSize.width, mPageSize.height);
    mStaleMask = -1;
    Core().BeginRender();
    mTranslation = mBaseTranslation + mLetterbox * 0.5f;
    mRenderFlags &= ~1;
}

void Graphics::SetRenderToCamera(int w, int h, int resolutionW, int resolutionH) {
    EndRender();
    Core().Set2DRenderToCamera(w, h, resolutionW, resolutionH);
    mTranslation = mBaseTranslation + mLetterbox * 0.5f;
    Core().BeginRender();
}

void* Graphics::GetRenderToPixels() {
    if (!(mRenderFlags & 1)) {
        gConsole.Out("GetRenderToPixels must be used WHILE still rendering to texture!");
        return nullptr;
    }
    FlushIfNeeded();
    return Core().GetRenderTargetPixels();
}
