#pragma once
// GraphicsSprites: the drawing layer that sprites, glyphs and images reach
// (SpriteGraphics), over a Graphics object and the platform's image files.
// The application installs one over its Graphics with SetSpriteGraphics at
// start-up.

#include "engine/sprites/sprite_graphics.h"

class Graphics;

class GraphicsSprites : public SpriteGraphics {
public:
    explicit GraphicsSprites(Graphics& graphics) : mGraphics(graphics) {}

    // ---- drawing ----
    void SetTexture(int texture, bool force) override;
    KespPoint GetTranslation() override;
    void SetTranslation(KespPoint translation) override;
    void PushTranslate() override;
    void PopTranslate() override;
    void DrawTexturedQuad(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv) override;
    Color GetColor() override;
    void SetColor(const Color& color) override;
    bool GetFilter() override;
    void Filter(bool linear) override;
    void DrawTexturedQuad3D(QuadT<Vector>& quad, QuadT<KespPoint>& uv) override;
    void DrawTexturedQuadGradient(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv, Color c1, Color c2, Color c3,
                                  Color c4) override;
    void PushClip() override;
    void Clip(float x, float y, float w, float h) override;
    void PopClip() override;
    void PushColor() override;
    void PopColor() override;
    void FillRect(float x, float y, float w, float h) override;
    bool BeginShape(int mode, int reserve, int vertices) override;
    void PutVertex(KespPoint position, KespPoint uv, const uint32_t* packed) override;
    void FinishShape(const int* indices, int count) override;

    // ---- textures ----
    // 565 (or 1) and 4444 (or 2) pick those formats; anything else is 8888.
    int LoadTexture(Image& image, int format) override;
    int LoadTextureFile(const char* name) override;
    void UnloadTexture(int texture) override;
    void UnloadShape(int shape) override;
    IPoint GetTextureDimensions(int texture) override;
    float KludgeTexels() override;
    float KludgePixels() override;
    bool MustPow2Textures() override;
    void ThreadLock(bool lock) override;
    void Threading() override;

    // ---- render targets ----
    int CreateRenderer(int width, int height, bool rgba, bool readable) override;
    void RenderTo(RenderToSprite& target) override;
    void RenderTo() override;
    void Clear(float r, float g, float b, float a) override;
    void RecoverTime() override;
    bool IsRetinaDevice() override;
    bool ReadRenderTarget(RenderToSprite& target, Image& image) override;
    int GetTextureWrap() override;
    void SetTextureWrap(int mode) override;
    void ClampTextures() override;

    // ---- image files ----
    bool LoadImagePNG(const char* path, unsigned char** pixels, int* width, int* height) override;
    void SaveImagePNG(const char* path, const unsigned char* pixels, int width, int height) override;
    // Image files: the platform's JPEG and GIF decoders and its query.
    bool LoadImageJPG(const char* path, unsigned char** pixels, int* width, int* height) override;
    bool LoadImageGIF(const char* path, unsigned char** pixels, int* width, int* height) override;
    bool Query(const char* what) override;

private:
    Graphics& mGraphics;
};
