// The sprite fields the drawing layer reads.

#include "engine/graphics/graphics_sprite_access.h"

#include "engine/sprites/kesp_sprite.h"

int SpriteTexture(const Sprite& sprite) { return sprite.mTexture; }

const QuadT<KespPoint>& SpriteUV(const Sprite& sprite) { return sprite.mTextureQuad; }

int RenderTargetTexture(RenderToSprite& target) { return target.mTexture; }
