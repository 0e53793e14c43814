// RenderToSprite: a sprite over a render target.

#include "engine/foundation/host.h"
#include "engine/sprites/kesp_image.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/sprites/sprite_graphics.h"

// Lets a sprite draw from a texture that can itself be drawn into. Go comes first: it creates the
// target, lays out both quads and sets mLoaded, on which GoLive, Stop and Import depend. Import
// draws a picture into the target through a temporary sprite, and the export methods read the
// target back into an Image that writes the file.
RenderToSprite::~RenderToSprite() {
    // Go does not set mOwnsTexture, so the Sprite destructor that runs next does not release the
    // target; that is left to Stop.
    if (Host().HasApp() && !Host().AppIsQuit()) Stop();
}

void RenderToSprite::Go(int w, int h, bool rgba, bool readable) {
    if (w <= 0 || h <= 0) return;
    // A second Go must not lose the first target's texture.
    if (mLoaded) Stop();
    SpriteGraphics& g = GetSpriteGraphics();
    mTexture = g.CreateRenderer(w, h, rgba, readable);
    // No target could be made: stays not live.
    if (mTexture < 0) return;
    mTextureQuad =
        QuadT<KespPoint>(KespPoint(0.0f, 0.0f), KespPoint(1.0f, 0.0f), KespPoint(0.0f, 1.0f), KespPoint(1.0f, 1.0f));
    mWidth = w;
    mHeight = h;
    const float hw = static_cast<float>(w) * 0.5f;
    const float hh = static_cast<float>(h) * 0.5f;
    const float p = g.KludgePixels();
    // Opposite edges move by the same p, so the size is kept: w 200 and p 0.5 give x from -100.5
    // to 99.5.
    mDrawQuad = QuadT<KespPoint>(KespPoint(-hw - p, -hh - p), KespPoint(hw - p, -hh - p), KespPoint(-hw - p, hh - p),
                                 KespPoint(hw - p, hh - p));
    mLoaded = true;
    g.RecoverTime();
}

void RenderToSprite::Stop() {
    // mTexture keeps its old id, so mLoaded is what stops a second call from releasing it again.
    if (mLoaded) GetSpriteGraphics().UnloadTexture(mTexture);
    mLoaded = false;
}

bool RenderToSprite::GoLive(bool force) {
    if (mLoaded) GetSpriteGraphics().SetTexture(mTexture, true);
    return mLoaded;
}

void RenderToSprite::MakeTile() {
    // Divides by the size, so Go must have succeeded before. A target 64 wide gets u from
    // 0.0078125 to 0.9921875; each further call insets again until Go resets the quad.
    const float cx = 0.5f / static_cast<float>(mWidth);
    const float cy = 0.5f / static_cast<float>(mHeight);
    mTextureQuad.corner[0] = KespPoint(mTextureQuad.corner[0].x + cx, mTextureQuad.corner[0].y + cy);
    mTextureQuad.corner[1] = KespPoint(mTextureQuad.corner[1].x - cx, mTextureQuad.corner[1].y + cy);
    mTextureQuad.corner[2] = KespPoint(mTextureQuad.corner[2].x + cx, mTextureQuad.corner[2].y - cy);
    mTextureQuad.corner[3] = KespPoint(mTextureQuad.corner[3].x - cx, mTextureQuad.corner[3].y - cy);
}

void RenderToSprite::Export(Image& image, bool flag) { GetSpriteGraphics().ReadRenderTarget(*this, image); }

void RenderToSprite::ExportPNG(String path, bool flag) {
    Image image;
    Export(image, flag);
    image.ExportPNG(path);
}

void RenderToSprite::ExportJPG(String path, bool flag) {
    Image image;
    Export(image, flag);
    image.ExportJPG(path, 90);
}

void RenderToSprite::ExportGIF(String path, bool flag) {
    Image image;
    Export(image, flag);
    image.ExportGIF(path);
}

void RenderToSprite::Import(String path) {
    Image image;
    image.Load(path);
    Import(image);
}

void RenderToSprite::Import(Image& image) {
    // Only a live target can be drawn into.
    if (!mLoaded) return;
    Sprite picture;
    // Load takes the image by reference and may resize it through MakePow2, so the caller's image
    // can change.
    picture.Load(image, 8888, true);
    SpriteGraphics& g = GetSpriteGraphics();
    // The target gets its framebuffer when it is first bound.
    GoLive(true);
    g.RenderTo(*this);
    // Must follow RenderTo, or the clear would hit whatever was bound before.
    g.Clear(0.0f, 0.0f, 0.0f, 0.0f);
    picture.Draw(0.0f, 0.0f);
    g.RenderTo();
    // Released here even without an application: the picture is ours alone.
    if (picture.mTexture >= 0 && picture.mOwnsTexture) g.UnloadTexture(picture.mTexture);
    // Forgetting the id keeps the destructor of picture from releasing the texture a second time.
    picture.mTexture = -1;
    picture.mOwnsTexture = false;
}
