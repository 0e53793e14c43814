// Sprites, glyphs and images on the Graphics object and the platform.

#include <cstring>

#include "engine/graphics/graphics_sprites.h"

#include "engine/app/kesp_app.h"
#include "engine/foundation/image_seam.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/graphics_core.h"
#include "engine/sprites/kesp_sprite.h"

// ---- drawing ----

void GraphicsSprites::SetTexture(int texture, bool force) { mGraphics.SetTexture(texture, force); }

KespPoint GraphicsSprites::GetTranslation() { return mGraphics.mTranslation; }

// Overwrites the whole offset instead of adding to it, and saves nothing; bracket it with
// PushTranslate and PopTranslate, or put back the value from GetTranslation.
void GraphicsSprites::SetTranslation(KespPoint translation) { mGraphics.mTranslation = translation; }

void GraphicsSprites::PushTranslate() { mGraphics.PushTranslate(); }

void GraphicsSprites::PopTranslate() { mGraphics.PopTranslate(); }

void GraphicsSprites::DrawTexturedQuad(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv) {
    mGraphics.DrawTexturedQuad(quad, uv);
}

// Returns a copy, so a caller can keep it, change the colour and hand the old one back to
// SetColor.
Color GraphicsSprites::GetColor() { return mGraphics.mColor; }

void GraphicsSprites::SetColor(const Color& color) { mGraphics.SetColor(color); }

bool GraphicsSprites::GetFilter() { return mGraphics.mFilter; }

void GraphicsSprites::Filter(bool linear) { mGraphics.Filter(linear); }
void GraphicsSprites::DrawTexturedQuad3D(QuadT<Vector>& quad, QuadT<KespPoint>& uv) {
    // The Vector corners select the three-dimensional overload of the same name.
    mGraphics.DrawTexturedQuad(quad, uv);
}

void GraphicsSprites::DrawTexturedQuadGradient(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv, Color c1, Color c2,
                                               Color c3, Color c4) {
    // Each corner colour times the current colour, packed R, G, B, A.
    const Color& now = mGraphics.mColor;
    const Color corners[4] = {c1, c2, c3, c4};
    int packed[4];
    // The tint is applied here because the gradient call takes finished packed colours. A corner
    // alpha of 0.8 under a current alpha of 0.5 is packed as 0.4, and a current colour of all ones
    // leaves the corners as given.
    for (int i = 0; i < 4; ++i) {
        const Color& c = corners[i];
        packed[i] = static_cast<int>(PackColor(c.r * now.r, c.g * now.g, c.b * now.b, c.a * now.a));
    }
    mGraphics.DrawTexturedQuadGradient(quad, uv, packed[0], packed[1], packed[2], packed[3]);
}

void GraphicsSprites::PushClip() { mGraphics.PushClip(); }

void GraphicsSprites::Clip(float x, float y, float w, float h) { mGraphics.Clip(x, y, w, h); }

void GraphicsSprites::PopClip() { mGraphics.PopClip(); }

void GraphicsSprites::PushColor() { mGraphics.PushColor(); }

void GraphicsSprites::PopColor() { mGraphics.PopColor(); }

void GraphicsSprites::FillRect(float x, float y, float w, float h) { mGraphics.FillRect(x, y, w, h); }

// Opens a shape in the shared batch. After true, the caller puts at most the promised number of
// vertices with PutVertex and then calls FinishShape; after false it must put none.
bool GraphicsSprites::BeginShape(int mode, int reserve, int vertices) {
    Graphics& g = mGraphics;
    g.ScissorForShape();
    // A batch has one mode, so what is queued in another mode is drawn before this shape joins.
    if (g.mBatchMode != mode) g.FlushDrawBuffer();
    g.FreshenRenderMode();
    // Reaching the limit exactly also flushes: with room for 1000, 900 queued and a reserve of
    // 100, the batch is drawn first.
    if (g.mVertexCount + reserve >= g.mMaxVertices) g.FlushDrawBuffer();
    // The reserve need not cover the vertices (a one-row mesh has no
    // indices): never write past the vertex buffer.
    if (g.mVertexCount + vertices > g.mMaxVertices) g.FlushDrawBuffer();
    // Too large even for an empty buffer. Both the set limit and the real array size are tested,
    // since PutVertex writes without a check of its own.
    if (vertices > g.mMaxVertices || vertices > g.mVertices.mSize) return false;
    // Taken after the last possible flush, so that it equals the position the first PutVertex will
    // fill.
    g.mShapeBase = g.mVertexCount;
    g.mBatchMode = static_cast<uint8_t>(mode);
    return true;
}

// Appends one vertex, relying on BeginShape for the room. A null packed colour means the current
// one.
void GraphicsSprites::PutVertex(KespPoint position, KespPoint uv, const uint32_t* packed) {
    Graphics& g = mGraphics;
    Vertex2D* out = g.mVertexCursor++;
    out->x = position.x + g.mTranslation.x;
    out->y = position.y + g.mTranslation.y;
    out->z = g.mDrawZ;
    out->color = packed ? *packed : g.mPackedColor;
    // The sheet bytes run parallel to the vertices, so this must use the count before it is raised
    // below.
    g.mVertexSheets.mData[g.mVertexCount] = g.mSheet;
    // While a fill coordinate is active every vertex gets that one point, and the caller's
    // coordinates are ignored.
    out->u = g.mFillUVActive ? g.mFillUV.x : uv.x;
    out->v = g.mFillUVActive ? g.mFillUV.y : uv.y;
    ++g.mVertexCount;
}

void GraphicsSprites::FinishShape(const int* indices, int count) {
    Graphics& g = mGraphics;
    // Callers number vertices from 0 within their shape; the base shifts them into the batch. With
    // a base of 40, indices 0, 1, 2 are stored as 40, 41, 42. Sums above 32767 turn negative in
    // the short, and the forwarding backend reads them back as unsigned.
    for (int i = 0; i < count; ++i)
        *g.mIndices.Element(g.mIndexCount++) = static_cast<short>(indices[i] + g.mShapeBase);
}

// ---- textures ----

int GraphicsSprites::LoadTexture(Image& image, int format) {
    // An image without pixels gives -1, the same answer as for no texture, before any loader sees
    // the null pointer.
    if (!image.mPixels) return -1;
    if (format == 565 || format == 1) return mGraphics.LoadTexture565(image.mWidth, image.mHeight, image.mPixels);
    if (format == 4444 || format == 2) return mGraphics.LoadTexture4444(image.mWidth, image.mHeight, image.mPixels);
    return mGraphics.LoadTexture8888(image.mWidth, image.mHeight, image.mPixels);
}

int GraphicsSprites::LoadTextureFile(const char* name) { return mGraphics.LoadTexture(String(name)); }

void GraphicsSprites::UnloadTexture(int texture) { mGraphics.UnloadTexture(texture); }

void GraphicsSprites::UnloadShape(int shape) { mGraphics.UnloadShape(shape); }

IPoint GraphicsSprites::GetTextureDimensions(int texture) { return mGraphics.GetTextureDimensions(texture); }

float GraphicsSprites::KludgeTexels() { return mGraphics.KludgeTexels(); }

float GraphicsSprites::KludgePixels() { return mGraphics.KludgePixels(); }

bool GraphicsSprites::MustPow2Textures() { return mGraphics.MustPow2Textures(); }

void GraphicsSprites::ThreadLock(bool lock) { mGraphics.ThreadLock(lock); }

void GraphicsSprites::Threading() { mGraphics.Threading(); }

// ---- render targets ----

int GraphicsSprites::CreateRenderer(int width, int height, bool rgba, bool readable) {
    return mGraphics.CreateRenderer(width, height, rgba, readable);
}

void GraphicsSprites::RenderTo(RenderToSprite& target) { mGraphics.RenderTo(target); }

void GraphicsSprites::RenderTo() { mGraphics.RenderTo(); }

void GraphicsSprites::Clear(float r, float g, float b, float a) { mGraphics.Clear(r, g, b, a); }

void GraphicsSprites::RecoverTime() {
    // Without an application object this does nothing.
    if (gAppPtr) gAppPtr->RecoverTime();
}

bool GraphicsSprites::IsRetinaDevice() { return gAppPtr && gAppPtr->IsRetinaDevice(); }

bool GraphicsSprites::ReadRenderTarget(RenderToSprite& target, Image& image) {
    // Refused before any binding changes, so this early return has nothing to restore.
    if (!target.IsLoaded() || target.mWidth <= 0 || target.mHeight <= 0) return false;
    // Read while the target is bound, then bind what was bound before.
    RenderToSprite* previous = mGraphics.mRenderToSprite;
    // A target that is already bound is not bound again, and the matching test below then skips
    // the restore.
    if (previous != &target) mGraphics.RenderTo(target);
    const unsigned char* pixels = static_cast<const unsigned char*>(mGraphics.GetRenderToPixels());
    bool read = false;
    if (pixels) {
        image.MakeBlank(target.mWidth, target.mHeight);
        // The blank image may still have no pixels; it is then left alone and the result stays
        // false.
        if (image.mPixels) {
            // Copies tightly packed rows of four bytes a pixel: 64 by 32 is 8192 bytes. The sides
            // are widened before multiplying so that a large target cannot overflow int.
            std::memcpy(static_cast<void*>(image.mPixels), pixels,
                        static_cast<size_t>(target.mWidth) * static_cast<size_t>(target.mHeight) * 4);
            read = true;
        }
    }
    // Runs whether or not the read worked, so a failure also leaves the earlier target bound. A
    // null previous means no target sprite was bound, hence the call without an argument.
    if (previous != &target) {
        if (previous)
            mGraphics.RenderTo(*previous);
        else
            mGraphics.RenderTo();
    }
    return read;
}

int GraphicsSprites::GetTextureWrap() { return mGraphics.mTextureWrap; }

// Only records the mode in a byte, so values outside 0 to 255 do not survive; no renderer call is
// made here.
void GraphicsSprites::SetTextureWrap(int mode) { mGraphics.mTextureWrap = static_cast<uint8_t>(mode); }

void GraphicsSprites::ClampTextures() { mGraphics.ClampTextures(); }

// ---- image files ----

bool GraphicsSprites::LoadImagePNG(const char* path, unsigned char** pixels, int* width, int* height) {
    return Graphics_Core::LoadImage_PNG(path, pixels, width, height);
}

void GraphicsSprites::SaveImagePNG(const char* path, const unsigned char* pixels, int width, int height) {
    Graphics_Core::SaveImage_PNG(path, pixels, width, height);
}

bool GraphicsSprites::LoadImageJPG(const char* path, unsigned char** pixels, int* width, int* height) {
    return Graphics_Core::LoadImage_JPG(path, pixels, width, height);
}

bool GraphicsSprites::LoadImageGIF(const char* path, unsigned char** pixels, int* width, int* height) {
    return Graphics_Core::LoadImage_GIF(path, pixels, width, height);
}

// Any nonzero answer counts as yes, negative ones included.
bool GraphicsSprites::Query(const char* what) { return Graphics_Core::Query(what) != 0; }
