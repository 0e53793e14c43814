#pragma once
// The few sprite fields the drawing layer reads.

#include "engine/math/kesp_point.h"

class Sprite;
class RenderToSprite;

// The sprite's texture id (-1 when none).
int SpriteTexture(const Sprite& sprite);
// The texture coordinates of the sprite's four corners.
const QuadT<KespPoint>& SpriteUV(const Sprite& sprite);
// The texture id of a render target sprite.
int RenderTargetTexture(RenderToSprite& target);
