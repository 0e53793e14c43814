// Sprite: building from records, values and images, copying, unloading and
// the draw family.

#include "engine/sprites/kesp_sprite.h"

#include <algorithm>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/math/kesp_matrix.h"
#include "engine/sprites/kesp_image.h"
#include "engine/sprites/sprite_graphics.h"

namespace {

// Turns a piece of a texture page into a drawable sprite: a draw quad around the picture's centre
// and a UV quad on the page, filled by the ManualLoad and Load methods. The draw methods call
// GoLive, which binds the texture and reports mLoaded, then either shift the graphics translation
// or place the corners themselves before a quad goes to the graphics layer. That layer is reached
// through GetSpriteGraphics and can be swapped. Sprites may share a texture id; the owns flags
// decide which of them releases it in Unload.
SpriteGraphics gQuietGraphics;
// Never null: it starts on gQuietGraphics and SetSpriteGraphics puts that back for a null
// argument, so GetSpriteGraphics can dereference it unchecked.
SpriteGraphics* gSpriteGraphics = &gQuietGraphics;

// Moves the current translation by (dx, dy) for the lifetime of the guard.
class Shift {
public:
    Shift(SpriteGraphics& g, float dx, float dy) : mGraphics(g), mX(dx), mY(dy) {
        const KespPoint t = g.GetTranslation();
        g.SetTranslation(KespPoint(t.x + dx, t.y + dy));
    }
    ~Shift() {
        const KespPoint t = mGraphics.GetTranslation();
        // Takes its own amounts off the current translation instead of restoring a saved one, so a
        // change made in the meantime survives.
        mGraphics.SetTranslation(KespPoint(t.x - mX, t.y - mY));
    }

private:
    SpriteGraphics& mGraphics;
    float mX;
    float mY;
};

KespPoint MeanOf(const QuadT<KespPoint>& q) {
    return KespPoint((q.corner[0].x + q.corner[1].x + q.corner[2].x + q.corner[3].x) * 0.25f,
                     (q.corner[0].y + q.corner[1].y + q.corner[2].y + q.corner[3].y) * 0.25f);
}

// Takes the extremes over all four corners instead of relying on their order, so a mirrored or
// turned quad still gets a width and height of 0 or more.
KespRect SpriteBoundsOf(const QuadT<KespPoint>& q) {
    float left = q.corner[0].x, right = left, top = q.corner[0].y, bottom = top;
    for (int i = 1; i < 4; ++i) {
        left = std::min(left, q.corner[i].x);
        right = std::max(right, q.corner[i].x);
        top = std::min(top, q.corner[i].y);
        bottom = std::max(bottom, q.corner[i].y);
    }
    return KespRect(left, top, right - left, bottom - top);
}

}  // namespace

IPoint gOverrideTextureSize(0, 0);

SpriteGraphics& GetSpriteGraphics() { return *gSpriteGraphics; }

void SetSpriteGraphics(SpriteGraphics* graphics) { gSpriteGraphics = graphics ? graphics : &gQuietGraphics; }

// mPrevious is filled before the body switches, so it holds the outer layer; nested scopes must
// end in reverse order for the right one to come back.
ScopedSpriteGraphics::ScopedSpriteGraphics(SpriteGraphics* graphics) : mPrevious(gSpriteGraphics) {
    SetSpriteGraphics(graphics);
}

ScopedSpriteGraphics::~ScopedSpriteGraphics() { SetSpriteGraphics(mPrevious); }

// ---- copying ----

Sprite& Sprite::operator=(const Sprite& other) {
    if (&other == this) return *this;
    mLoaded = other.mLoaded;
    mTexture = other.mTexture;
    mOwnsTexture = other.mOwnsTexture;
    mOwnsShapes = other.mOwnsShapes;
    mShapes = other.mShapes;
    mShapes2 = other.mShapes2;
    mDrawQuad = other.mDrawQuad;
    mTextureQuad = other.mTextureQuad;
    mCenter = other.mCenter;
    mBounds = other.mBounds;
    mFrame = other.mFrame;
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    mDrawSize = other.mDrawSize;
    mPoints = other.mPoints;
    mTexelSize = other.mTexelSize;
    mHalfTexel = other.mHalfTexel;
    // Only the original releases what it owns.
    const bool ownsShapes = other.mOwnsShapes && (other.mShapes.mSize > 0 || other.mShapes2.mSize > 0);
    // mOwnsShapes is true by default even with empty lists, so the flag alone does not count. When
    // the source owns neither a texture nor listed shapes, its flags stay copied as they are.
    if (other.mOwnsTexture || ownsShapes) {
        mOwnsTexture = false;
        mOwnsShapes = false;
    }
    return *this;
}

void Sprite::Copy(Sprite* other) {
    if (!other) return;
    *this = *other;
    // Unlike assignment, this clears the flags even when the source owned nothing, so shapes added
    // to the lists later are not released by this sprite.
    mOwnsTexture = false;
    mOwnsShapes = false;
}

// Inside a destructor the virtual call resolves to Sprite::Unload, so an override in a derived
// class is not run from here.
Sprite::~Sprite() { Unload(); }

// ---- building ----

void Sprite::MeasureQuad() {
    // Measured between corners of the quad as drawn, so a rotated record ends up with its draw
    // width and height swapped here.
    mDrawSize = KespPoint(mDrawQuad.corner[1].x - mDrawQuad.corner[0].x, mDrawQuad.corner[3].y - mDrawQuad.corner[1].y);
    mBounds = SpriteBoundsOf(mDrawQuad);
    mCenter = KespPoint(mBounds.x + mBounds.w * 0.5f, mBounds.y + mBounds.h * 0.5f);
}

void Sprite::ManualLoad(int texture, KespRect rect, int width, int height, float drawWidth, float drawHeight,
                        float offsetX, float offsetY, bool rotated) {
    // Refused values leave the sprite as it was, whereas an unusable page below marks it not
    // loaded.
    if (width <= 0 || height <= 0) return;
    SpriteGraphics& g = GetSpriteGraphics();
    IPoint page = gOverrideTextureSize;
    if (page.x == 0 && page.y == 0) {
        // A page that never loaded (id below 0) or has no size: a damaged
        // sheet; the sprite stays not loaded and draws nothing.
        page = texture >= 0 ? g.GetTextureDimensions(texture) : IPoint(0, 0);
        if (page.x <= 0 || page.y <= 0) {
            mLoaded = false;
            mTexture = -1;
            return;
        }
    }
    const float pageW = static_cast<float>(page.x);
    const float pageH = static_cast<float>(page.y);
    const float k = g.KludgeTexels();
    mTexelSize = KespPoint(1.0f / pageW, 1.0f / pageH);
    mHalfTexel = KespPoint(k * mTexelSize.x, k * mTexelSize.y);
    mTexture = texture;

    rect.y += k;
    rect.x += k;
    rect.w -= k * 0.5f;
    rect.h -= k * 0.5f;
    mWidth = width;
    mHeight = height;

    const float hw = drawWidth * 0.5f;
    const float hh = drawHeight * 0.5f;
    // Page pixels become fractions of the page: with k 0, x 64 and w 32 on a page 256 wide give
    // 0.25 to 0.375.
    const float left = rect.x / pageW, right = (rect.x + rect.w) / pageW;
    const float top = rect.y / pageH, bottom = (rect.y + rect.h) / pageH;
    if (!rotated) {
        // The offset is where the visible part's centre lands: a draw width of 40 with offsetX 5
        // spans x from -15 to 25.
        mDrawQuad = QuadT<KespPoint>(KespPoint(offsetX - hw, offsetY - hh), KespPoint(offsetX + hw, offsetY - hh),
                                     KespPoint(offsetX - hw, offsetY + hh), KespPoint(offsetX + hw, offsetY + hh));
        mTextureQuad = QuadT<KespPoint>(KespPoint(left, top), KespPoint(right, top), KespPoint(left, bottom),
                                        KespPoint(right, bottom));
    } else {
        const float p = g.KludgePixels();
        // The axes trade places: draw height and offsetY set the x extent, draw width and offsetX
        // the y extent. The UV corners below match this turn: going right in the drawn quad goes
        // down the page, and going down goes left on it.
        mDrawQuad =
            QuadT<KespPoint>(KespPoint(offsetY - hh, offsetX - hw - p), KespPoint(offsetY + hh, offsetX - hw - p),
                             KespPoint(offsetY - hh, offsetX + hw - p), KespPoint(offsetY + hh, offsetX + hw - p));
        mTextureQuad = QuadT<KespPoint>(KespPoint(right, top), KespPoint(right, bottom), KespPoint(left, top),
                                        KespPoint(left, bottom));
    }
    MeasureQuad();
    // Needs mCenter from MeasureQuad. Without rotation that equals the offset, so the frame lies
    // around the origin: 100 x 60 gives (-50, -30, 100, 60).
    mFrame = KespRect(mCenter.x - offsetX - static_cast<float>(width) * 0.5f,
                      mCenter.y - offsetY - static_cast<float>(height) * 0.5f, static_cast<float>(width),
                      static_cast<float>(height));
    mLoaded = true;
}

void Sprite::ManualLoad(int texture, IOBuffer& data) {
    KespRect rect;
    rect.x = data.ReadFloat();
    rect.y = data.ReadFloat();
    rect.w = data.ReadFloat();
    rect.h = data.ReadFloat();
    const int width = data.ReadInt();
    const int height = data.ReadInt();
    const float drawWidth = data.ReadFloat();
    const float drawHeight = data.ReadFloat();
    const float offsetX = data.ReadFloat();
    const float offsetY = data.ReadFloat();
    const bool rotated = data.ReadBool();
    // All fields are read before the build can refuse them, so the cursor stands at the point
    // count either way.
    ManualLoad(texture, rect, width, height, drawWidth, drawHeight, offsetX, offsetY, rotated);
    // The points follow whatever the build did; never more than the stream
    // still holds (eight bytes each).
    int count = data.ReadInt();
    const int left = data.mSize - data.mCursor;
    if (count < 0 || left <= 0) count = 0;
    if (count > left / 8) count = left / 8;
    if (count > 0) mPoints.GuaranteeSize(count, false);
    for (int i = 0; i < count; ++i) {
        mPoints[i].x = data.ReadFloat();
        mPoints[i].y = data.ReadFloat();
    }
}

void Sprite::ManualLoad(const Sprite& other) {
    if (&other == this) return;
    mLoaded = true;
    mTexture = other.mTexture;
    mDrawQuad = other.mDrawQuad;
    mTextureQuad = other.mTextureQuad;
    mCenter = other.mCenter;
    mBounds = other.mBounds;
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    mTexelSize = other.mTexelSize;
    mHalfTexel = other.mHalfTexel;
    mPoints = other.mPoints;
    mDrawSize = other.mDrawSize;
}

void Sprite::BundleLoad(short which, Array<int>& pages, IOBuffer& data) {
    if (which != 0) return;
    // Read as signed: byte 255 becomes -1 and names no page, so usable indices end at 127.
    const int index = static_cast<signed char>(data.ReadChar());
    const int texture = index >= 0 && index < pages.mSize ? pages[index] : -1;
    // Runs even for a bad index, so the record is consumed and whatever follows it in the stream
    // is read from the right place.
    ManualLoad(texture, data);
}

bool Sprite::Load(Image& image, int format, bool makeLive) {
    mLoaded = false;
    // Taken before MakePow2 can change the image, so mWidth and mHeight describe the picture while
    // pageW and pageH describe the texture.
    mWidth = image.mWidth;
    mHeight = image.mHeight;
    SpriteGraphics& g = GetSpriteGraphics();
    if (g.MustPow2Textures()) image.MakePow2(true);
    const float pageW = static_cast<float>(image.mWidth);
    const float pageH = static_cast<float>(image.mHeight);
    mOwnsTexture = true;
    if (format == 565 || format == 4444 || format == 8888) mTexture = g.LoadTexture(image, format);

    const float width = static_cast<float>(mWidth);
    const float height = static_cast<float>(mHeight);
    const float hw = width * 0.5f, hh = height * 0.5f;
    mDrawQuad = QuadT<KespPoint>(KespPoint(-hw, -hh), KespPoint(hw, -hh), KespPoint(-hw, hh), KespPoint(hw, hh));
    if (mWidth > 0 && mHeight > 0) {
        const float e = g.KludgeTexels() / width;
        // If 100 x 60 became 128 x 64, the picture ends at u 100 / 128 = 0.78125, less the inset
        // e.
        const float u = width / pageW - e;
        const float v = height / pageH - e;
        mTextureQuad = QuadT<KespPoint>(KespPoint(e, e), KespPoint(u, e), KespPoint(e, v), KespPoint(u, v));
    } else {
        mTextureQuad = QuadT<KespPoint>();
    }
    MeasureQuad();
    mFrame = KespRect(mCenter.x - width * 0.5f, mCenter.y - height * 0.5f, width, height);
    // makeLive alone decides the loaded state and the return value; with false the quads are built
    // but GoLive answers false.
    mLoaded = makeLive;
    return mLoaded;
}

bool Sprite::Load(String name, int format, bool makeLive) {
    mLoaded = false;
    Image image;
    image.Load(name);
    Load(image, 8888, true);
    return mLoaded;
}

void Sprite::Unload() {
    if (!Host().HasApp()) return;
    mLoaded = false;
    SpriteGraphics& g = GetSpriteGraphics();
    if (mOwnsShapes) {
        for (CleanArray<int>* list : {&mShapes, &mShapes2}) {
            for (int i = 0; i < list->mSize; ++i) {
                // Ids above 0 are released and each slot then becomes -1, so a repeated Unload
                // finds nothing here. Texture ids differ: 0 is a valid one below.
                if ((*list)[i] > 0) g.UnloadShape((*list)[i]);
                (*list)[i] = -1;
            }
        }
        mOwnsShapes = false;
    }
    if (mTexture >= 0) {
        // A sprite that merely shares the page forgets the id without releasing it.
        if (mOwnsTexture) g.UnloadTexture(mTexture);
        mTexture = -1;
        mOwnsTexture = false;
    }
}

// ---- drawing ----

bool Sprite::GoLive(bool force) {
    if (mLoaded) GetSpriteGraphics().SetTexture(mTexture, false);
    return mLoaded;
}

void Sprite::DrawCore(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv) { GetSpriteGraphics().DrawTexturedQuad(quad, uv); }

void Sprite::DrawCore(QuadT<Vector>& quad, QuadT<KespPoint>& uv) { GetSpriteGraphics().DrawTexturedQuad3D(quad, uv); }

void Sprite::Draw(float x, float y) {
    if (!GoLive(true)) return;
    // Moves the origin in by half the size, so (x, y) is the upper-left corner of the whole
    // picture. The halves are whole numbers: width 5 shifts by 2 and an untrimmed quad spans x -
    // 0.5 to x + 4.5.
    Shift shift(GetSpriteGraphics(), x + static_cast<float>(mWidth / 2), y + static_cast<float>(mHeight / 2));
    DrawCore(mDrawQuad, mTextureQuad);
}

void Sprite::Center(float x, float y) {
    if (!GoLive(true)) return;
    Shift shift(GetSpriteGraphics(), x, y);
    DrawCore(mDrawQuad, mTextureQuad);
}

void Sprite::Center(Vector v) { DrawScaled(v, 1.0f); }

void Sprite::DrawScaled(Vector v, float scale) {
    if (!GoLive(true)) return;
    // Subtracting the mean centres the visible part on v and drops the trim offset, which
    // Center(x, y) keeps. A quad from -15 to 25 has mean 5; at v.x 100 and scale 2 it spans 60 to
    // 140.
    const KespPoint mean = MeanOf(mDrawQuad);
    QuadT<Vector> quad;
    for (int i = 0; i < 4; ++i) {
        const KespPoint& c = mDrawQuad.corner[i];
        quad.corner[i] = Vector(v.x + scale * (c.x - mean.x), v.y + scale * (c.y - mean.y), v.z);
    }
    DrawCore(quad, mTextureQuad);
}

void Sprite::DrawScaled(float x, float y, float scale) {
    Matrix m;
    m.Scale(scale, scale, scale);
    // The position is added after the scaling and is not multiplied by it: scale 2 and x 100 put a
    // corner at 10 on 120.
    m.mData.m[3][0] += x;
    m.mData.m[3][1] += y;
    Draw(m);
}

void Sprite::DrawScaled(float x, float y, KespPoint scale) {
    Matrix m;
    m.Scale(scale.x, scale.y, 1.0f);
    m.mData.m[3][0] += x;
    m.mData.m[3][1] += y;
    Draw(m);
}

void Sprite::DrawRotated(float x, float y, float degrees) {
    Matrix m;
    m.RotateZ(degrees);
    m.mData.m[3][0] += x;
    m.mData.m[3][1] += y;
    Draw(m);
}

void Sprite::DrawRotatedScaled(float x, float y, float degrees, float scale) {
    Matrix m;
    m.RotateZ(degrees);
    m.Scale(scale, scale, scale);
    m.mData.m[3][0] += x;
    m.mData.m[3][1] += y;
    Draw(m);
}

void Sprite::DrawRotatedScaled(float x, float y, float degrees, KespPoint scale) {
    Matrix m;
    m.RotateZ(degrees);
    // With unequal factors rotation and scaling do not commute, so the order of these two calls is
    // part of the result.
    m.Scale(scale.x, scale.y, 1.0f);
    m.mData.m[3][0] += x;
    m.mData.m[3][1] += y;
    Draw(m);
}

void Sprite::DrawFlipped(float x, float y, float sx, float sy) {
    Matrix m;
    // A negative factor mirrors about the sprite's origin: sx -1 takes a corner at 10 to -10.
    m.Scale(sx, sy, 1.0f);
    m.mData.m[3][0] += x;
    m.mData.m[3][1] += y;
    Draw(m);
}

void Sprite::Draw(Matrix& m) {
    if (!GoLive(true)) return;
    const auto& d = m.mData.m;
    QuadT<KespPoint> quad;
    for (int i = 0; i < 4; ++i) {
        const KespPoint& c = mDrawQuad.corner[i];
        // The corner is a row vector (x, y, 0, 1) times the matrix, which makes row 3 the
        // translation; z and w are not computed. mDrawQuad itself stays unchanged for the next
        // draw.
        quad.corner[i] = KespPoint(c.x * d[0][0] + c.y * d[1][0] + d[3][0], c.x * d[0][1] + c.y * d[1][1] + d[3][1]);
    }
    DrawCore(quad, mTextureQuad);
}

void Sprite::Draw(Matrix& m, Matrix& uvMatrix) {
    if (!GoLive(true)) return;
    const auto& d = m.mData.m;
    QuadT<KespPoint> quad;
    for (int i = 0; i < 4; ++i) {
        const KespPoint& c = mDrawQuad.corner[i];
        quad.corner[i] = KespPoint(c.x * d[0][0] + c.y * d[1][0] + d[3][0], c.x * d[0][1] + c.y * d[1][1] + d[3][1]);
    }
    // The UVs are moved around their own centre for the matrix; otherwise a turn or scale would
    // pivot on the page's corner and slide off this picture. Halving a range of 0.25 to 0.5 gives
    // 0.3125 to 0.4375.
    const KespPoint mean = MeanOf(mTextureQuad);
    QuadT<KespPoint> uv;
    for (int i = 0; i < 4; ++i)
        uv.corner[i] = KespPoint(mTextureQuad.corner[i].x - mean.x, mTextureQuad.corner[i].y - mean.y);
    uvMatrix.ProcessPoints(uv.corner, 4);
    for (int i = 0; i < 4; ++i) uv.corner[i] = KespPoint(uv.corner[i].x + mean.x, uv.corner[i].y + mean.y);
    DrawCore(quad, uv);
}

void Sprite::Draw(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv) {
    if (!GoLive(true)) return;
    DrawCore(quad, uv);
}

void Sprite::Draw(QuadT<Vector>& quad) {
    if (!GoLive(true)) return;
    // Goes straight to the graphics layer, as the gradient draw does, so an overridden DrawCore is
    // not called for it.
    GetSpriteGraphics().DrawTexturedQuad3D(quad, mTextureQuad);
}

void Sprite::Draw(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv, Color c1, Color c2, Color c3, Color c4) {
    if (!GoLive(true)) return;
    GetSpriteGraphics().DrawTexturedQuadGradient(quad, uv, c1, c2, c3, c4);
}

void Sprite::Draw(KespRect r) {
    // One quad per drawing thread serves every sprite.
    thread_local QuadT<KespPoint> corners;
    corners = QuadT<KespPoint>(KespPoint(r.x, r.y), KespPoint(r.x + r.w, r.y), KespPoint(r.x, r.y + r.h),
                               KespPoint(r.x + r.w, r.y + r.h));
    if (!GoLive(true)) return;
    // The UV quad covers just the visible part, so a trimmed picture fills r without its margins.
    DrawCore(corners, mTextureQuad);
}

void Sprite::FillRect(float x, float y, float w, float h, float scale) {
    SpriteGraphics& g = GetSpriteGraphics();
    // Pairs with PopClip at the end; a return in between would leave this clip in force.
    g.PushClip();
    g.Clip(x, y, w, h);
    // Steps by the whole picture's size, so trimmed sprites keep their margins between tiles.
    const float sw = static_cast<float>(mWidth) * scale;
    const float sh = static_cast<float>(mHeight) * scale;
    // A sprite without size would never leave the rectangle.
    if (sw > 0.0f && sh > 0.0f) {
        // Centres start half a tile in and run until the rectangle is covered: w 100 and sw 40
        // give x + 20, x + 60 and x + 100, the last one cut by the clip.
        for (float cx = x + sw * 0.5f; cx < x + w + sw; cx += sw) {
            for (float cy = y + sh * 0.5f; cy < y + h + sh; cy += sh) {
                Matrix m;
                m.Scale(scale, scale, scale);
                m.mData.m[3][0] = cx;
                m.mData.m[3][1] = cy;
                Draw(m);
            }
        }
    }
    g.PopClip();
}

void Sprite::ConvertUVCoordinate(float& u, float& v) {
    const KespRect b = SpriteBoundsOf(mDrawQuad);
    if (b.w == mFrame.w && b.h == mFrame.h) return;
    const float width = static_cast<float>(mWidth);
    const float height = static_cast<float>(mHeight);
    // With width 100, a frame from -50 and a visible part from -15 that is 40 wide, that part
    // starts at 0.35 and covers 0.4, so u 0.55 becomes 0.5. Points in the trimmed margins fall
    // outside 0 to 1.
    u = (u - (b.x - mFrame.x) / width) / (b.w / width);
    v = (v - (b.y - mFrame.y) / height) / (b.h / height);
}
