#pragma once

#include <cstddef>

namespace Graphics_Core {

// Decodes the first image of a GIF (87a or 89a) into new[] RGBA pixels, rows
// tightly packed, at the size of that image (not of the logical screen). The
// transparent index of a graphic control extension before the image gives
// alpha 0; indices beyond the colour table give 0, 0, 0, 0. False, with the
// outputs untouched, for anything damaged or truncated before the last pixel,
// or sides outside 1..kMaxTextureSide.
bool DecodeGif(const unsigned char* bytes, size_t length, unsigned char** pixels, int* width, int* height);

}  // namespace Graphics_Core
