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

    void SetTexture(int texture) override;
    KespPoint GetTranslation() override;
    void SetTranslation(KespPoint translation) override;
    void PushTranslate() override;
    void PopTranslate() override;
    void DrawTexturedQuad(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv) override;
    Color GetColor() override;
    void SetColor(const Color& color) override;
    bool GetFilter() override;
    void Filter(bool linear) override;
    // 565 (or 1) and 4444 (or 2) pick those formats; anything else is 8888.
    int LoadTexture(Image& image, int format) override;
    int CreateRenderer(int width, int height, bool rgba, bool readable) override;
    bool LoadImagePNG(const char* path, unsigned char** pixels, int* width, int* height) override;
    void SaveImagePNG(const char* path, const unsigned char* pixels, int width, int height) override;
    // Image files: the platform's JPEG and GIF decoders and its query.
    bool LoadImageJPG(const char* path, unsigned char** pixels, int* width, int* height) override;
    bool LoadImageGIF(const char* path, unsigned char** pixels, int* width, int* height) override;
    bool Query(const char* what) override;

private:
    Graphics& mGraphics;
};
