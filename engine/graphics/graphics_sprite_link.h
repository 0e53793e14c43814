#pragma once
// What sprites, glyphs and images need of the drawing layer, served by a
// Graphics object and the platform's image files. The application installs
// one over its Graphics with SetSpriteGraphics.

#include "engine/sprites/sprite_graphics.h"

class Graphics;

class GraphicsSpriteLink : public SpriteGraphics {
public:
    explicit GraphicsSpriteLink(Graphics& graphics) : mGraphics(graphics) {}
    void SetTexture(int texture) override;
    KespPoint GetTranslation() override;
    void SetTranslation(KespPoint translation) override;
    void PushTranslate() override;
    void PopTranslate() override;
    void DrawTexturedQuad(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv) override;
    int LoadTexture(Image& image, int format) override;
    int CreateRenderer(int width, int height, bool rgba, bool readable) override;
    bool LoadImagePNG(const char* path, unsigned char** pixels, int* width, int* height) override;
    void SaveImagePNG(const char* path, const unsigned char* pixels, int width, int height) override;

private:
    Graphics& mGraphics;
};
