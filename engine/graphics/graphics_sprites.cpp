// Sprites, glyphs and images on the Graphics object and the platform.

#include "engine/graphics/graphics_sprites.h"

#include "engine/foundation/image_seam.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/graphics_core.h"

void GraphicsSprites::SetTexture(int texture) { mGraphics.SetTexture(texture); }

KespPoint GraphicsSprites::GetTranslation() { return mGraphics.mTranslation; }

void GraphicsSprites::SetTranslation(KespPoint translation) { mGraphics.mTranslation = translation; }

void GraphicsSprites::PushTranslate() { mGraphics.PushTranslate(); }

void GraphicsSprites::PopTranslate() { mGraphics.PopTranslate(); }

void GraphicsSprites::DrawTexturedQuad(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv) {
    mGraphics.DrawTexturedQuad(quad, uv);
}

Color GraphicsSprites::GetColor() { return mGraphics.mColor; }

void GraphicsSprites::SetColor(const Color& color) { mGraphics.SetColor(color); }

bool GraphicsSprites::GetFilter() { return mGraphics.mFilter; }

void GraphicsSprites::Filter(bool linear) { mGraphics.Filter(linear); }

int GraphicsSprites::LoadTexture(Image& image, int format) {
    if (!image.mPixels) return -1;
    if (format == 565 || format == 1) return mGraphics.LoadTexture565(image.mWidth, image.mHeight, image.mPixels);
    if (format == 4444 || format == 2) return mGraphics.LoadTexture4444(image.mWidth, image.mHeight, image.mPixels);
    return mGraphics.LoadTexture8888(image.mWidth, image.mHeight, image.mPixels);
}

int GraphicsSprites::CreateRenderer(int width, int height, bool rgba, bool readable) {
    return mGraphics.CreateRenderer(width, height, rgba, readable);
}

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

bool GraphicsSprites::Query(const char* what) { return Graphics_Core::Query(what) != 0; }
