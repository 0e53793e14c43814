#pragma once
// The pictures of the test sheet: small pixel-art objects in one palette,
// drawn from shapes, shaded from the upper left and outlined.

#include <cstdint>
#include <vector>

#include "tools/assetgen/art_kit.h"

// RGBA, top row first; alpha is 0 or 255.
using Picture = art::Picture;

// How many different sprite pictures there are; picture i of a sheet is
// SpritePicture(i % SpritePictureCount()).
int SpritePictureCount();
Picture SpritePicture(int index);

// The 8 x 8 cell of one character of the pixel font (white on transparent),
// or an empty picture when the font has no glyph for it.
Picture GlyphPicture(int code);
