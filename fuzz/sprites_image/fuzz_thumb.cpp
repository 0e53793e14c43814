// ".thumb" records: any bytes give an empty image, a 1 x 1 image (unknown
// version) or a picture whose bytes all lie within what the input holds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/sprites/kesp_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    IOBuffer buffer;
    buffer.SetMemorySource(data, static_cast<int>(size));
    Image image;
    image.MakeBlank(3, 3);  // replaced by the record
    image.LoadThumb(buffer);
    if (buffer.mCursor < 0 || buffer.mCursor > buffer.mSize) abort();
    if (!image.mPixels) {
        if (image.mWidth != 0 || image.mHeight != 0) abort();
        return 0;
    }
    if (!Image::IsValidSize(image.mWidth, image.mHeight)) abort();
    const int64_t bytes = static_cast<int64_t>(image.mWidth) * image.mHeight * 4;
    // Pixels beyond the input are never allocated (the 1 x 1 form excepted).
    if (bytes > 4 && bytes > static_cast<int64_t>(size)) abort();
    unsigned sum = 0;
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(image.mPixels);
    for (int64_t i = 0; i < bytes; ++i) sum += pixels[i];
    return static_cast<int>(sum & 0);
}
