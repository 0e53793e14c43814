#pragma once
// Sprites for tests that draw without loaded sheets.

#include "engine/math/kesp_point.h"
#include "engine/sprites/kesp_sprite.h"

// A w x h sprite centred on its origin, on its own texture, showing the
// texture part uv (all of it by default).
inline void MakeSprite(Sprite& s, int texture, int w = 40, int h = 40,
                       QuadT<KespPoint> uv = QuadT<KespPoint>(KespPoint(0, 0), KespPoint(1, 0), KespPoint(0, 1),
                                                              KespPoint(1, 1))) {
    s.mLoaded = true;
    s.mTexture = texture;
    s.mWidth = w;
    s.mHeight = h;
    const float hw = static_cast<float>(w) * 0.5f;
    const float hh = static_cast<float>(h) * 0.5f;
    s.mDrawQuad = QuadT<KespPoint>(KespPoint(-hw, -hh), KespPoint(hw, -hh), KespPoint(-hw, hh), KespPoint(hw, hh));
    s.mTextureQuad = uv;
    s.mDrawSize = KespPoint(static_cast<float>(w), static_cast<float>(h));
}
