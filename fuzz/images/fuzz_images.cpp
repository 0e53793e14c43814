// Image decoding from memory: any bytes give either false with the outputs
// untouched, or a buffer of exactly width x height x 4 bytes within bounds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/platform/graphics_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    unsigned char sentinel = 0;
    unsigned char* pixels = &sentinel;
    int width = -1, height = -1;
    const bool decoded = Graphics_Core::LoadImageMem_PNG(data, static_cast<int>(size), &pixels, &width, &height);
    if (!decoded) {
        if (pixels != &sentinel || width != -1 || height != -1) abort();
        return 0;
    }
    if (width < 1 || height < 1 || width > Graphics_Core::kMaxTextureSide || height > Graphics_Core::kMaxTextureSide)
        abort();
    // Touch every byte so that a short buffer shows.
    unsigned sum = 0;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    for (size_t i = 0; i < bytes; ++i) sum += pixels[i];
    delete[] pixels;
    return static_cast<int>(sum & 0);
}
