// Sprites and glyphs drawn through a Graphics object.

#include "engine/graphics/graphics_sprite_link.h"

#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/graphics_core.h"

// Serves sprites and glyphs from one borrowed Graphics, which must outlive the link, and keeps no
// drawing state of its own. The translation is read from and written to the Graphics field
// directly, so setting it replaces the offset instead of adding to it. PNG files go straight to
// Graphics_Core.
void GraphicsSpriteLink::SetTexture(int texture) { mGraphics.SetTexture(texture, false); }

KespPoint GraphicsSpriteLink::GetTranslation() { return mGraphics.mTranslation; }

void GraphicsSpriteLink::SetTranslation(KespPoint translation) { mGraphics.mTranslation = translation; }

void GraphicsSpriteLink::PushTranslate() { mGraphics.PushTranslate(); }

void GraphicsSpriteLink::PopTranslate() { mGraphics.PopTranslate(); }

void GraphicsSpriteLink::DrawTexturedQuad(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv) {
    mGraphics.DrawTexturedQuad(quad, uv);
}

int GraphicsSpriteLink::LoadTexture(Image& image, int format) {
    // Two codes lead to each reduced format: 1 or 565, and 2 or 4444. Any other value, 0 included,
    // takes the plain loader, so an unknown format is not reported as an error.
    switch (format) {
        case 1:
        case 565:
            return mGraphics.LoadTexture565(image);
        case 2:
        case 4444:
            return mGraphics.LoadTexture4444(image);
        default:
            return mGraphics.LoadTexture(image);
    }
}

int GraphicsSpriteLink::CreateRenderer(int width, int height, bool rgba, bool readable) {
    return mGraphics.CreateRenderer(width, height, rgba, readable);
}

bool GraphicsSpriteLink::LoadImagePNG(const char* path, unsigned char** pixels, int* width, int* height) {
    return Graphics_Core::LoadImage_PNG(path, pixels, width, height);
}

void GraphicsSpriteLink::SaveImagePNG(const char* path, const unsigned char* pixels, int width, int height) {
    Graphics_Core::SaveImage_PNG(path, pixels, width, height);
}
