#pragma once
// Image: an RGBA8 picture in memory. The foundation needs only its size and
// the address of one pixel; loading and saving files and the pixel
// operations are defined by the sprites library (engine/sprites/kesp_image.cpp
// and kesp_image_ops.cpp), which is where code that uses them includes it
// from (engine/sprites/kesp_image.h).
//
// Byte order: decoded pictures hold red, green, blue, alpha. The operations
// that take a Color, compare a pixel with one or name a channel (GetB/G/R/A,
// SetPixel, FillRect, EraseColor, ...) read the four bytes of a pixel as
// blue, green, red, alpha instead, so on a decoded picture they exchange red
// and blue; SwapRB converts between the two.

#include <cstddef>
#include <cstdint>

class String;
class IOBuffer;
struct Color;
struct KespRect;
template <class T>
class Array;

// Three int32 colour channels: palette entries and the work cells of the
// error diffusion. The palette operations fill c[0], c[1], c[2] with blue,
// green, red (the first, second and third pixel byte); a work cell may leave
// 0..255 while errors accumulate.
struct IntRGBA {
    int32_t c[3] = {0, 0, 0};
};

// Index of the palette entry nearest to the colour (sum of the absolute
// channel differences; of equal distances the lowest index); 0 for an empty
// palette or when no entry is nearer than 9999999.
int FindClosestPaletteColor(IntRGBA colour, Array<IntRGBA>& palette);

// The four bytes of one pixel, first to fourth: red, green, blue, alpha as
// decoded (blue, green, red, alpha to the colour operations).
struct ImagePixel {
    uint8_t mR = 0;
    uint8_t mG = 0;
    uint8_t mB = 0;
    uint8_t mA = 0;
};
static_assert(sizeof(ImagePixel) == 4, "a pixel is four bytes");

// The one pixel that every position outside an image reads and writes.
inline ImagePixel gNullPixel{1, 1, 1, 0};

class Image {
public:
    // Download state bits (set only by web image downloads).
    enum : uint8_t {
        kDownloading = 1,  // a download into this image is in progress
        kRejected = 2,     // the download brought a rejected answer
    };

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

    // Frees the pixels; the size becomes 0 x 0.
    void Reset() {
        delete[] mPixels;
        mPixels = nullptr;
        mWidth = 0;
        mHeight = 0;
    }
    // Replaces the pixels by width x height zero pixels. A negative size or a
    // byte count of 2^31 or more (or memory that cannot be had) leaves the
    // image empty, without pixels.
    void MakeBlank(int width, int height);
    // True when a w x h picture fits the 32-bit byte count (w, h >= 0 and
    // w * h * 4 < 2^31).
    static bool IsValidSize(int64_t width, int64_t height);

    // ---- files (kesp_image.cpp) ----
    // Reads the picture named by a file name or a base name (see
    // DoesImageExist for the forms); true when the image holds pixels.
    bool Load(String name);
    // One ".thumb" record from the whole file, or at the buffer's cursor. A
    // record whose size is negative, too large or longer than the bytes left
    // gives an empty image; an unknown version a 1 x 1 image.
    void LoadThumb(String path);
    void LoadThumb(IOBuffer& buffer);
    // Writes a PNG file (".png" is appended unless the name holds it, in any
    // case); nothing for an image without pixels.
    void ExportPNG(String name);
    // Writes the pixel bytes unchanged to NAME_W_H.raw (name without its
    // extension).
    void ExportRAW(String name);

    // ---- web images (kesp_web_image.cpp) ----
    // From the web cache, or downloaded while the caller waits and cached;
    // a rejected answer or a refused stamp leaves the image as it was.
    void LoadFromWeb(String address, String stamp);
    // True on a cache hit, after loading from the cache; false otherwise.
    bool LoadFromWebCache(String address, String stamp);

    // ---- thumbs and palettes (kesp_image_palette.cpp) ----
    // Reduces the picture to the palette (Floyd-Steinberg error diffusion,
    // errors clamped to 0..255); every pixel ends opaque. An empty palette
    // changes nothing.
    void Paletteize(Array<Color>& palette);
    // Paletteize, then one ".thumb" version 1 record: int32 1, width, height
    // and a block of the colour plane (blue, green, red under "KludgeRGBA")
    // and the alpha plane. The name form writes the path unchanged and tells
    // whether the file was written. An empty palette writes nothing.
    void ExportThumb(IOBuffer& buffer, Array<Color>& palette);
    bool ExportThumb(String name, Array<Color>& palette);
    // One palettised thumb: int32 1, width, height, then one palette index
    // (low 8 bits) per pixel; the picture then takes the indexed colours.
    void ExportPThumb(IOBuffer& buffer, Array<Color>& palette);
    bool ExportPThumb(String name, Array<Color>& palette);

    // ---- JPEG and GIF (kesp_image_export.cpp) ----
    // Baseline JFIF at quality 1..100 (values outside are clamped), written
    // to the name unchanged. An image without pixels, or a side above 65535,
    // gives an empty file. True when the picture was written.
    bool ExportJPG(String name, uint8_t quality);
    // A one-frame GIF89a, written to the name unchanged.
    bool ExportGIF(String name);
    // An animated GIF89a of the frames in order, each shown for delay (or
    // delays[i], missing ones 0) hundredths of a second, looping forever.
    // Frames without pixels or of another size than the first are left out;
    // no frame gives an empty file. True when a picture was written.
    static bool ExportGIF(String name, Array<Image*>& frames, int delay);
    static bool ExportGIF(String name, Array<Image*>& frames, Array<int>& delays);

    // ---- resampling and filters (kesp_image_filters.cpp) ----
    // A null target is this image; another target receives the result and
    // this image stays unchanged. A negative size, a result of 2^31 bytes or
    // more or an empty source leaves both unchanged; a w or h of 0 gives an
    // empty image of that size.
    void Resize(int w, int h, Image* target);
    void Resize_Lancoz(int w, int h, Image* target);
    // Separable Gaussian blur, truncating the running value at every tap; a
    // radius of 0 or less clears every byte, one above 16384 changes nothing.
    void GuassianBlur(int radius, bool flag);
    // Fully transparent pixels get the mean colour of their visible
    // neighbours within the radius and the alpha argument.
    void Bleed(int radius, char alpha);
    // out: 255, 255, 255 and a ramp of the distance from the visible area's
    // edge for pixels above the threshold; 0, 0, 0, 255 elsewhere.
    void MakeEdgeMask(Image& out, float distance, float threshold);

    // ---- copies (kesp_image_ops.cpp) ----
    void CopyFrom(Image& source);
    void CopyTo(Image& target);
    // The rectangle clipped to the image it is taken from; an empty clip
    // gives 0 x 0.
    void CopyFrom(Image& source, int x, int y, int w, int h);
    void CopyTo(Image& target, int x, int y, int w, int h);
    void Crop(int x, int y, int w, int h);

    // ---- single pixels ----
    // Pixel (x, y), rows from the top; gNullPixel outside the image.
    ImagePixel* GetPixelPtr(int x, int y) {
        if (!mPixels || x < 0 || y < 0 || x >= mWidth || y >= mHeight) return &gNullPixel;
        return mPixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + static_cast<std::size_t>(x);
    }
    // The first to fourth byte of pixel (x, y) (blue, green, red, alpha).
    uint8_t* GetB(int x, int y) { return reinterpret_cast<uint8_t*>(GetPixelPtr(x, y)); }
    uint8_t* GetG(int x, int y) { return reinterpret_cast<uint8_t*>(GetPixelPtr(x, y)) + 1; }
    uint8_t* GetR(int x, int y) { return reinterpret_cast<uint8_t*>(GetPixelPtr(x, y)) + 2; }
    uint8_t* GetA(int x, int y) { return reinterpret_cast<uint8_t*>(GetPixelPtr(x, y)) + 3; }
    // gNullPixel becomes the colour (each channel held to 0..255).
    void SetNullPixelColor(Color c);

    // ---- fills and drawing ----
    // Every pixel gets the four values as bytes, first to fourth.
    void Clear(float first, float second, float third, float fourth);
    // Writes without blending; positions outside write gNullPixel.
    void FillRect(int x, int y, int w, int h, Color c);
    // Writes or blends one pixel; nothing outside the image.
    void SetPixel(int x, int y, Color c);
    void BresenhamLine(int x1, int y1, int x2, int y2, Color c);
    // Fills the transparent region around (x, y), four-connected.
    void FloodFill(int x, int y, Color c);

    // ---- compositing and borders ----
    // Composites source's area with its top-left corner at (x, y); a tint of
    // exactly (1, 1, 1, 1) stamps untinted.
    void StampImage(Image& source, int x, int y, KespRect area, Color tint);
    // n transparent pixels around the picture (a negative n trims).
    void AddBorder(int n);
    // A one-pixel frame repeating the picture's edge.
    void MakeTilingBorder();
    // Copies the area's edge pixels one pixel outward.
    void MakeTileSafe(KespRect area);

    // ---- rotation, mirroring, power-of-two sides ----
    void RotateCW();
    void FlipH();
    void FlipV();
    void MakePow2(bool clear);

    // ---- per-pixel filters ----
    void PremultiplyAlpha();
    void SwapRB();
    void EraseColor(Color c);
    // Alpha from source's red (third) bytes; nothing unless the sizes agree.
    void ImageToAlpha(Image& source, bool clearColour);
    void ImageToAlpha(Image& source, KespRect area, bool flag);

    // ---- bounds and blank tests ----
    KespRect GetBounds();
    KespRect GetBoundsFromColor(Color c);
    bool IsBlank(float threshold);
    bool IsBlank(KespRect area, float threshold);

    int mWidth = 0;
    int mHeight = 0;
    uint8_t mDownloadState = 0;
    ImagePixel* mPixels = nullptr;
};
