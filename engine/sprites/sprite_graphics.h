#pragma once
// SpriteGraphics: what sprites, glyphs and images need of the drawing layer:
// binding a texture, the current translation, colour and filtering, drawing
// one textured quad, uploading a picture as a texture, making a render
// target, and decoding and writing image files. The application installs an implementation that
// forwards to its Graphics object and the platform; until then a quiet
// default draws nothing, makes no textures and reads no image files. Tests
// install recording doubles with ScopedSpriteGraphics.

#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class Image;
class RenderToSprite;

class SpriteGraphics {
public:
    virtual ~SpriteGraphics() = default;

    // ---- drawing ----
    // Binds a texture id for the following quads (-1: none); force rebinds
    // even when the id is already bound.
    virtual void SetTexture(int texture, bool force = false) {}
    // The translation added to every quad, and its stack.
    virtual KespPoint GetTranslation() { return mTranslation; }
    virtual void SetTranslation(KespPoint translation) { mTranslation = translation; }
    virtual void PushTranslate() { mTranslateStack.Push(GetTranslation()); }
    virtual void PopTranslate() { SetTranslation(mTranslateStack.Pop()); }
    // One quad (corners upper-left, upper-right, lower-left, lower-right)
    // with the bound texture, in the current colour and translation.
    virtual void DrawTexturedQuad(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv) {}
    // The drawing colour that tints the following quads.
    virtual Color GetColor() { return mColor; }
    virtual void SetColor(const Color& color) { mColor = color; }
    // Texture filtering for the following quads: linear when true.
    virtual bool GetFilter() { return mFilter; }
    virtual void Filter(bool linear) { mFilter = linear; }
    // The same for a quad whose corners keep their depth.
    virtual void DrawTexturedQuad3D(QuadT<Vector>& quad, QuadT<KespPoint>& uv) {}
    // One quad with a colour per corner, each multiplied by the current colour.
    virtual void DrawTexturedQuadGradient(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv, Color c1, Color c2, Color c3,
                                          Color c4) {}
    // The clip stack: save the clip, clip to a rectangle (translated), restore.
    virtual void PushClip() {}
    virtual void Clip(float x, float y, float w, float h) {}
    virtual void PopClip() {}

    // ---- colour stack, fills and the vertex batch ----
    // Save the current colour; restore the saved one (an empty stack gives
    // its element 0).
    virtual void PushColor() { mColorStack.Push(GetColor()); }
    virtual void PopColor() { SetColor(mColorStack.Pop()); }
    // One untextured rectangle in the current colour and translation.
    virtual void FillRect(float x, float y, float w, float h) {}
    // Starts a shape of the batch: mode 0 plain triangles, 1 indexed. The
    // batch is flushed when its mode differs, render modes are freshened, and
    // it is flushed again when its vertex count + reserve is not below its
    // capacity. False (and nothing started) when vertices new vertices cannot
    // fit even in an empty batch.
    virtual bool BeginShape(int mode, int reserve, int vertices) { return false; }
    // One vertex of the shape: the position plus the translation, the draw
    // depth, the current colour (or the packed one given) and the UV.
    virtual void PutVertex(KespPoint position, KespPoint uv, const uint32_t* packed) {}
    // Indices of the shape, each offset by its first vertex.
    virtual void FinishShape(const int* indices, int count) {}

    // ---- textures ----
    // Uploads the picture in a texture format (8888, 565 or 4444); -1 on failure.
    virtual int LoadTexture(Image& image, int format) { return -1; }
    // Loads the image file of a base name as a texture (the "4444-" and
    // "565-" forms when only those exist); -1 on failure.
    virtual int LoadTextureFile(const char* name) { return -1; }
    // Frees a texture (ignored below 0) and a shape.
    virtual void UnloadTexture(int texture) {}
    virtual void UnloadShape(int shape) {}
    // A texture's size in pixels; (0, 0) for an id not in use.
    virtual IPoint GetTextureDimensions(int texture) { return IPoint(0, 0); }
    // The renderer's texel correction and pixel-centre offset.
    virtual float KludgeTexels() { return 0.5f; }
    virtual float KludgePixels() { return 0.0f; }
    virtual bool MustPow2Textures() { return false; }
    // The graphics thread lock (true takes, false releases; recursive), and
    // the call that lets a worker thread use the graphics layer.
    virtual void ThreadLock(bool lock) {}
    virtual void Threading() {}

    // ---- render targets ----
    // A texture that can be drawn into; -1 on failure.
    virtual int CreateRenderer(int width, int height, bool rgba, bool readable) { return -1; }
    // Draw into the target from now on; RenderTo() goes back to the screen.
    virtual void RenderTo(RenderToSprite& target) {}
    virtual void RenderTo() {}
    // Clears the current render target to a colour.
    virtual void Clear(float r, float g, float b, float a) {}
    // The frame loop does not catch up the time just spent.
    virtual void RecoverTime() {}
    // Whether the display wants the double-resolution sprite sheets.
    virtual bool IsRetinaDevice() { return false; }
    // Copies the live target's pixels (RGBA, rows as the target reads them)
    // into the image; false when nothing could be read.
    virtual bool ReadRenderTarget(RenderToSprite& target, Image& image) { return false; }
    // The texture addressing mode (0 clamped, 1 wrapped) and clamping.
    virtual int GetTextureWrap() { return mTextureWrap; }
    virtual void SetTextureWrap(int mode) { mTextureWrap = mode; }
    virtual void ClampTextures() { mTextureWrap = 0; }

    // ---- image files ----
    // Decodes an image file into new[] storage of w x h RGBA pixels.
    virtual bool LoadImagePNG(const char* path, unsigned char** pixels, int* width, int* height) { return false; }
    // Writes w x h RGBA pixels as a PNG file.
    virtual void SaveImagePNG(const char* path, const unsigned char* pixels, int width, int height) {}

    // ---- image files (Image) ----
    // The JPEG and GIF decoders: the same call as LoadImagePNG, whose
    // decoder tells the format by the content.
    virtual bool LoadImageJPG(const char* path, unsigned char** pixels, int* width, int* height) {
        return LoadImagePNG(path, pixels, width, height);
    }
    virtual bool LoadImageGIF(const char* path, unsigned char** pixels, int* width, int* height) {
        return LoadImagePNG(path, pixels, width, height);
    }
    // The platform's text query; the desktop answers true for "KludgeRGBA"
    // (files store blue first), as this default does.
    virtual bool Query(const char* what);

protected:
    KespPoint mTranslation;
    Stack<KespPoint> mTranslateStack;
    Color mColor;
    Stack<Color> mColorStack;
    bool mFilter = true;
    int mTextureWrap = 0;
};

// The implementation in force; never null.
SpriteGraphics& GetSpriteGraphics();
// Installs one (null restores the quiet default). The caller keeps ownership.
void SetSpriteGraphics(SpriteGraphics* graphics);

class ScopedSpriteGraphics {
public:
    explicit ScopedSpriteGraphics(SpriteGraphics* graphics);
    ~ScopedSpriteGraphics();
    ScopedSpriteGraphics(const ScopedSpriteGraphics&) = delete;
    ScopedSpriteGraphics& operator=(const ScopedSpriteGraphics&) = delete;

private:
    SpriteGraphics* mPrevious;
};
