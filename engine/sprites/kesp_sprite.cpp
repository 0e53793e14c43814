// Sprite: building from records and numbers, copying and drawing.

#include "engine/sprites/kesp_sprite.h"

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/sprites/kesp_image.h"
#include "engine/sprites/sprite_graphics.h"

namespace {

SpriteGraphics gQuietGraphics;
SpriteGraphics* gSpriteGraphics = &gQuietGraphics;

}  // namespace

SpriteGraphics& GetSpriteGraphics() { return *gSpriteGraphics; }

void SetSpriteGraphics(SpriteGraphics* graphics) { gSpriteGraphics = graphics ? graphics : &gQuietGraphics; }

ScopedSpriteGraphics::ScopedSpriteGraphics(SpriteGraphics* graphics) : mPrevious(gSpriteGraphics) {
    SetSpriteGraphics(graphics);
}

ScopedSpriteGraphics::~ScopedSpriteGraphics() { SetSpriteGraphics(mPrevious); }

bool Sprite::Load(String file, int textureFormat, bool) {
    mTexture = -1;
    Image image;
    if (!image.Load(file)) return false;
    const int texture = GetSpriteGraphics().LoadTexture(image, textureFormat);
    if (texture < 0) return false;
    ManualLoad(texture, KespRect(0.0f, 0.0f, 1.0f, 1.0f), image.mWidth, image.mHeight, static_cast<float>(image.mWidth),
               static_cast<float>(image.mHeight), 0.0f, 0.0f, false);
    return mTexture != -1;
}

void Sprite::BundleLoad(short which, Array<int>& pages, IOBuffer& stream) {
    if (which != 0) return;
    const int index = stream.ReadChar();
    const int texture = index >= 0 && index < pages.mSize ? pages[index] : -1;
    ManualLoad(texture, stream);
}

void Sprite::ManualLoad(int texture, IOBuffer& stream) {
    KespRect rect;
    rect.x = stream.ReadFloat();
    rect.y = stream.ReadFloat();
    rect.w = stream.ReadFloat();
    rect.h = stream.ReadFloat();
    const int width = stream.ReadInt();
    const int height = stream.ReadInt();
    const float drawWidth = stream.ReadFloat();
    const float drawHeight = stream.ReadFloat();
    const float offsetX = stream.ReadFloat();
    const float offsetY = stream.ReadFloat();
    const bool rotated = stream.ReadBool();
    // Never more points than the stream still holds (eight bytes each).
    int count = stream.ReadInt();
    const int left = stream.mSize - stream.mCursor;
    if (count < 0 || left <= 0) count = 0;
    if (count > left / 8) count = left / 8;
    Array<KespPoint> points;
    if (count > 0) points.GuaranteeSize(count, false);
    for (int i = 0; i < count; ++i) {
        points[i].x = stream.ReadFloat();
        points[i].y = stream.ReadFloat();
    }
    ManualLoad(texture, rect, width, height, drawWidth, drawHeight, offsetX, offsetY, rotated);
    if (width > 0 && height > 0) mPoints = points;
}

void Sprite::ManualLoad(int texture, KespRect rect, int width, int height, float drawWidth, float drawHeight,
                        float offsetX, float offsetY, bool rotated) {
    if (width <= 0 || height <= 0) return;
    mTexture = texture;
    mWidth = width;
    mHeight = height;
    mDrawWidth = drawWidth;
    mDrawHeight = drawHeight;
    mDrawOffset = KespPoint(offsetX, offsetY);
    mRotated = rotated;
    const float left = offsetX - drawWidth * 0.5f;
    const float top = offsetY - drawHeight * 0.5f;
    mDrawQuad = QuadT<KespPoint>(KespPoint(left, top), KespPoint(left + drawWidth, top),
                                 KespPoint(left, top + drawHeight), KespPoint(left + drawWidth, top + drawHeight));
    const KespPoint ul(rect.x, rect.y), ur(rect.x + rect.w, rect.y);
    const KespPoint ll(rect.x, rect.y + rect.h), lr(rect.x + rect.w, rect.y + rect.h);
    // A sprite stored turned clockwise has its upper-left corner at the
    // page rectangle's upper-right.
    mTextureQuad = rotated ? QuadT<KespPoint>(ur, lr, ul, ll) : QuadT<KespPoint>(ul, ur, ll, lr);
    mPoints.Reset();
}

void Sprite::ManualLoad(const Sprite& other) {
    if (&other == this) return;
    mTexture = other.mTexture;
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    mDrawWidth = other.mDrawWidth;
    mDrawHeight = other.mDrawHeight;
    mDrawOffset = other.mDrawOffset;
    mRotated = other.mRotated;
    mDrawQuad = other.mDrawQuad;
    mTextureQuad = other.mTextureQuad;
    mPoints = other.mPoints;
}

void Sprite::Center(float x, float y) {
    if (mTexture == -1) return;
    SpriteGraphics& g = GetSpriteGraphics();
    g.SetTexture(mTexture);
    const KespPoint saved = g.GetTranslation();
    g.SetTranslation(KespPoint(saved.x + x, saved.y + y));
    g.DrawTexturedQuad(mDrawQuad, mTextureQuad);
    g.SetTranslation(saved);
}

void Sprite::DrawScaled(float x, float y, float scale) {
    if (mTexture == -1) return;
    QuadT<KespPoint> quad;
    for (int i = 0; i < 4; ++i) quad[i] = KespPoint(mDrawQuad[i].x * scale, mDrawQuad[i].y * scale);
    SpriteGraphics& g = GetSpriteGraphics();
    g.SetTexture(mTexture);
    const KespPoint saved = g.GetTranslation();
    g.SetTranslation(KespPoint(saved.x + x, saved.y + y));
    g.DrawTexturedQuad(quad, mTextureQuad);
    g.SetTranslation(saved);
}

bool RenderToSprite::Create(int width, int height, bool rgba, bool readable) {
    mTexture = -1;
    if (width <= 0 || height <= 0) return false;
    const int texture = GetSpriteGraphics().CreateRenderer(width, height, rgba, readable);
    if (texture < 0) return false;
    ManualLoad(texture, KespRect(0.0f, 0.0f, 1.0f, 1.0f), width, height, static_cast<float>(width),
               static_cast<float>(height), 0.0f, 0.0f, false);
    return true;
}
