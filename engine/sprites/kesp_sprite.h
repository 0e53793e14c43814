#pragma once
// Sprite: a textured quad cut from a texture page, drawn by its centre.
// RenderToSprite: a sprite over a render target. SpriteBundle: the base of
// the generated sprite sheets.
//
// The sprite record (manual form), little-endian: float x, y, w, h (the
// sprite's rectangle on its page in texture coordinates, 0..1); int32 width,
// height (the sprite's size in pixels); float draw width, draw height (the
// drawn quad); float offset x, offset y (the drawn quad's centre relative to
// the sprite's centre); bool rotated (the page holds the sprite turned a
// quarter turn clockwise); int32 n and n float pairs (outline points). The
// sheet form puts an int8 index into the sheet's page list in front.

#include <cstdint>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class IOBuffer;

class Sprite {
public:
    Sprite() = default;
    Sprite(const Sprite& other) { ManualLoad(other); }
    Sprite& operator=(const Sprite& other) {
        ManualLoad(other);
        return *this;
    }
    // Releases the sprite's own data, never its texture page.
    virtual ~Sprite() = default;

    // Loads an image file as the sprite's own texture in a texture format
    // (8888, 565 or 4444); false, with texture -1, when it fails.
    virtual bool Load(String file, int textureFormat, bool unused = false);

    // With which 0, reads one sheet sprite record and builds the sprite on
    // pages[index] (no texture when the index is outside the list); any other
    // value reads nothing.
    void BundleLoad(short which, Array<int>& pages, IOBuffer& stream);
    // Reads the manual sprite record and builds the sprite on the texture.
    void ManualLoad(int texture, IOBuffer& stream);
    // Builds the sprite from explicit numbers; a width or height of 0 or less
    // builds nothing.
    void ManualLoad(int texture, KespRect rect, int width, int height, float drawWidth, float drawHeight, float offsetX,
                    float offsetY, bool rotated);
    // A copy of the other (texture, sizes, quads, points).
    void ManualLoad(const Sprite& other);

    // Draws the sprite centred on (x, y) under the current translation; a
    // sprite without a texture draws nothing.
    void Center(float x, float y);
    void Center(KespPoint at) { Center(at.x, at.y); }
    // The same, scaled uniformly about the centre.
    void DrawScaled(float x, float y, float scale);

    bool IsLoaded() const { return mTexture != -1; }

    int mTexture = -1;
    int mWidth = 0;
    int mHeight = 0;
    float mDrawWidth = 0.0f;
    float mDrawHeight = 0.0f;
    KespPoint mDrawOffset;
    bool mRotated = false;
    // Corners around the sprite's centre: upper-left, upper-right, lower-left, lower-right.
    QuadT<KespPoint> mDrawQuad;
    // The texture coordinates of those corners.
    QuadT<KespPoint> mTextureQuad;
    Array<KespPoint> mPoints;
};

// A sprite whose texture is a render target.
class RenderToSprite : public Sprite {
public:
    // Makes a target of width x height and a sprite over all of it; false,
    // with texture -1, when no target could be made.
    bool Create(int width, int height, bool rgba = true, bool readable = true);
};

// One sprite sheet: its texture pages and the loaded flag. The generated
// sheets override Load to load their pages and data.
class SpriteBundle {
public:
    virtual ~SpriteBundle() = default;
    virtual void Load() {}

    Array<int> mPages;
    uint8_t mLoaded = 0;
};
