#pragma once
// The pictures of the play sheet ("Play"): level objects, creatures, effects
// and menu pieces, drawn in code with the art kit.

#include "tools/assetgen/art_kit.h"

namespace art {

// A sprite's picture (one pixel per game unit) and where the picture's centre
// lies from the sprite's origin, in units.
struct SpriteArt {
    Picture picture;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

// Sprite n of the play sheet, n from 1 to 168 (168 is the fill-rect sprite).
SpriteArt PlaySprite(int n);
// Frame f (from 0) of animation n (from 1 to 50) of the play sheet.
SpriteArt PlayFrame(int n, int f);

}  // namespace art
