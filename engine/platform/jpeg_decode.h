#pragma once

#include <cstddef>

namespace Graphics_Core {

// Decodes a baseline or progressive JPEG into new[] RGBA pixels, rows tightly
// packed: grey and colour pictures as RGB with alpha 255; four-component
// pictures as their Y, M, C and K samples, in that order. False, with the
// outputs untouched, for anything damaged or cut short (the data ending
// before the last scan does), or sides outside 1..kMaxTextureSide.
bool DecodeJpeg(const unsigned char* bytes, size_t length, unsigned char** pixels, int* width, int* height);

}  // namespace Graphics_Core
