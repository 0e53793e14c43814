#pragma once
// Image: an RGBA8 picture in memory, as far as the foundation needs it (its
// size and the address of one pixel). The full image type of the sprites
// layer replaces this header.

#include <cstddef>
#include <cstdint>

// The four bytes of one pixel: red, green, blue, alpha.
struct ImagePixel {
    uint8_t mR = 0;
    uint8_t mG = 0;
    uint8_t mB = 0;
    uint8_t mA = 0;
};
static_assert(sizeof(ImagePixel) == 4, "a pixel is four bytes");

// The one pixel that every position outside an image reads and writes.
inline ImagePixel gNullPixel;

class Image {
public:
    Image() = default;
    // A picture of transparent black pixels; a size that is not positive, or
    // whose byte count would reach 2^31, gives an empty image.
    Image(int width, int height) {
        if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height * 4 >= (int64_t{1} << 31)) return;
        mPixels = new ImagePixel[static_cast<std::size_t>(width) * static_cast<std::size_t>(height)]();
        mWidth = width;
        mHeight = height;
    }
    virtual ~Image() { delete[] mPixels; }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Pixel (x, y), rows from the top; gNullPixel outside the image.
    ImagePixel* GetPixelPtr(int x, int y) {
        if (!mPixels || x < 0 || y < 0 || x >= mWidth || y >= mHeight) return &gNullPixel;
        return mPixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + static_cast<std::size_t>(x);
    }

    int mWidth = 0;
    int mHeight = 0;
    ImagePixel* mPixels = nullptr;
};
