#pragma once
// Image: an RGBA8 picture in memory. The foundation needs only its size and
// the address of one pixel; loading and saving files (Load, ExportPNG) are
// defined by the sprites library (engine/sprites/kesp_image.cpp), which is
// where code that reads or writes image files includes it from.

#include <cstddef>
#include <cstdint>

class String;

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

    // Reads an image file (engine/sprites/kesp_image.cpp); false, and the
    // image empty, when it cannot be read.
    bool Load(String name);
    // Writes the picture as PNG; nothing for an empty image.
    void ExportPNG(String name);
    // Frees the pixels.
    void Reset() {
        delete[] mPixels;
        mPixels = nullptr;
        mWidth = 0;
        mHeight = 0;
    }

    int mWidth = 0;
    int mHeight = 0;
    ImagePixel* mPixels = nullptr;
};
