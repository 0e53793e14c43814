// Image files: the existence tests, loading (thumbs, packs, decoded files and
// alpha companions), and the PNG and raw exports.

#include "engine/sprites/kesp_image.h"

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/sprites/sprite_graphics.h"

namespace {

// The files that make an image exist, in the order they are looked for.
const char* const kImageSuffixes[7] = {".cached", ".png", ".thumb", ".gif", ".jpg", ".raw", ".miximage"};
// The same for a name with a further suffix.
const char* const kSuffixedImageSuffixes[6] = {".cached.", ".png.", ".thumb.", ".gif.", ".jpg.", ".miximage."};

enum class Decoder { kPNG, kJPG, kGIF };

// A decoded file in the decoder's new[] storage.
struct Decoded {
    unsigned char* mPixels = nullptr;
    int mWidth = 0;
    int mHeight = 0;
    Decoded() = default;
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;
    ~Decoded() { delete[] mPixels; }
};

// Decodes path with the decoder of its kind; false for a file that does not
// decode or decodes to a size without pixels.
bool Decode(const String& path, Decoder kind, Decoded& out) {
    SpriteGraphics& graphics = GetSpriteGraphics();
    bool decoded = false;
    switch (kind) {
        case Decoder::kPNG:
            decoded = graphics.LoadImagePNG(path.c(), &out.mPixels, &out.mWidth, &out.mHeight);
            break;
        case Decoder::kJPG:
            decoded = graphics.LoadImageJPG(path.c(), &out.mPixels, &out.mWidth, &out.mHeight);
            break;
        case Decoder::kGIF:
            decoded = graphics.LoadImageGIF(path.c(), &out.mPixels, &out.mWidth, &out.mHeight);
            break;
    }
    if (!decoded) return false;
    return out.mPixels && out.mWidth > 0 && out.mHeight > 0 && Image::IsValidSize(out.mWidth, out.mHeight);
}

// Swaps the first and third byte of every pixel.
void SwapFirstAndThird(ImagePixel* pixels, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t first = pixels[i].mR;
        pixels[i].mR = pixels[i].mB;
        pixels[i].mB = first;
    }
}

// n bytes from the buffer's cursor into dest; what the data lacks is zero.
void ReadZeroFilled(IOBuffer& buffer, uint8_t* dest, int64_t n) {
    int64_t available = 0;
    if (buffer.mData && buffer.mCursor >= 0 && buffer.mCursor < buffer.mSize) available = buffer.mSize - buffer.mCursor;
    const int64_t copied = available < n ? available : n;
    if (copied > 0) {
        std::memcpy(dest, buffer.mData + buffer.mCursor, static_cast<size_t>(copied));
        buffer.mCursor += static_cast<int>(copied);
    }
    if (n > copied) std::memset(dest + copied, 0, static_cast<size_t>(n - copied));
}

String Lowercased(const String& text) {
    String lower(text.c());
    lower.Lowercase();
    return lower;
}

}  // namespace

// The platform's answer on the desktop.
bool SpriteGraphics::Query(const char* what) { return what && strcasecmp(what, "KludgeRGBA") == 0; }

// ---------------------------------------------------------------------------
// Existence
// ---------------------------------------------------------------------------

bool DoesImageExist(String name) {
    for (const char* suffix : kImageSuffixes)
        if (DoesFileExist(name + suffix)) return true;
    if (name.Find("_alpha") >= 0) return false;
    return DoesImageExist(name + "_alpha");
}

bool DoesImageExist(String name, String suffix) {
    for (const char* form : kSuffixedImageSuffixes)
        if (DoesFileExist(name + form + suffix)) return true;
    if (name.Find("_alpha") >= 0) return false;
    return DoesImageExist(name + "_alpha", suffix);
}

// ---------------------------------------------------------------------------
// Size and blank pictures
// ---------------------------------------------------------------------------

bool Image::IsValidSize(int64_t width, int64_t height) {
    if (width < 0 || height < 0) return false;
    if (width > INT32_MAX || height > INT32_MAX) return false;
    // w * h * 4 < 2^31, without overflowing on the way.
    return width * height < (int64_t{1} << 29);
}

void Image::MakeBlank(int width, int height) {
    Reset();
    if (!IsValidSize(width, height)) return;
    mPixels = new (std::nothrow) ImagePixel[static_cast<size_t>(width) * static_cast<size_t>(height)]();
    if (!mPixels) return;
    mWidth = width;
    mHeight = height;
}

// ---------------------------------------------------------------------------
// ".miximage" packs
// ---------------------------------------------------------------------------

bool IsMixImageExtension(const String& extension) {
    const char* text = extension.c();
    return strcasecmp(text, "png") == 0 || strcasecmp(text, "jpg") == 0 || strcasecmp(text, "gif") == 0;
}

bool ReadMixImage(IOBuffer& source, MixImagePack& pack) {
    pack.mAlphaExtension = source.ReadString();
    source.ReadBuffer(pack.mAlphaFile);
    pack.mColourExtension = source.ReadString();
    source.ReadBuffer(pack.mColourFile);
    return IsMixImageExtension(pack.mAlphaExtension) && IsMixImageExtension(pack.mColourExtension);
}

bool UnpackMixImage(const String& name) {
    const String packPath = name + ".miximage";
    IOBuffer source;
    source.SetFileSource(packPath.c());
    MixImagePack pack;
    // A pack naming another extension could write anywhere; a damaged one
    // would lose what it still holds: both stay as they are.
    if (!ReadMixImage(source, pack) || source.mError) return false;
    const String alphaPath = name + "_alpha." + Lowercased(pack.mAlphaExtension);
    const String colourPath = name + "." + Lowercased(pack.mColourExtension);
    if (!pack.mAlphaFile.CommitFile(alphaPath.c())) return false;
    if (!pack.mColourFile.CommitFile(colourPath.c())) return false;
    RemoveFile(packPath);
    return true;
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

void Image::LoadThumb(String path) {
    IOBuffer buffer;
    buffer.SetFileSource(path.c());
    LoadThumb(buffer);
}

void Image::LoadThumb(IOBuffer& buffer) {
    const int version = buffer.ReadInt();
    if (version != 0 && version != 1) {
        // An unknown version: one pixel, left zero.
        Reset();
        mPixels = new ImagePixel[1]();
        mWidth = 1;
        mHeight = 1;
        return;
    }
    const int width = buffer.ReadInt();
    const int height = buffer.ReadInt();
    Reset();
    if (!IsValidSize(width, height)) return;
    const int64_t count = static_cast<int64_t>(width) * height;
    // The pixels must be in the data: a size read from a damaged file must
    // not allocate more than the file holds.
    int64_t remaining = 0;
    if (buffer.mData && !buffer.mError && buffer.mCursor >= 0 && buffer.mCursor < buffer.mSize)
        remaining = buffer.mSize - buffer.mCursor;
    if (version == 1) remaining -= 4;  // the block's length
    if (count > 0 && count * 4 > remaining) return;

    ImagePixel* pixels = new (std::nothrow) ImagePixel[static_cast<size_t>(count)]();
    if (!pixels) return;
    if (version == 0) {
        ReadZeroFilled(buffer, reinterpret_cast<uint8_t*>(pixels), count * 4);
    } else {
        IOBuffer block;
        buffer.ReadBuffer(block);
        std::vector<uint8_t> planes(static_cast<size_t>(count) * 4);
        ReadZeroFilled(block, planes.data(), count * 4);
        const uint8_t* colour = planes.data();
        const uint8_t* alpha = planes.data() + count * 3;
        for (int64_t i = 0; i < count; ++i) {
            pixels[i].mR = colour[i * 3];
            pixels[i].mG = colour[i * 3 + 1];
            pixels[i].mB = colour[i * 3 + 2];
            pixels[i].mA = alpha[i];
        }
    }
    // Thumbs store blue first where the platform keeps red first in memory.
    if (GetSpriteGraphics().Query("KludgeRGBA")) SwapFirstAndThird(pixels, count);
    mPixels = pixels;
    mWidth = width;
    mHeight = height;
}

namespace {

// Decodes path into the image; false (and the image untouched) when it does not decode.
bool DecodeInto(Image& image, const String& path, Decoder kind) {
    Decoded picture;
    if (!Decode(path, kind, picture)) return false;
    const size_t count = static_cast<size_t>(picture.mWidth) * static_cast<size_t>(picture.mHeight);
    ImagePixel* pixels = new (std::nothrow) ImagePixel[count];
    if (!pixels) return false;
    std::memcpy(static_cast<void*>(pixels), picture.mPixels, count * 4);
    image.Reset();
    image.mPixels = pixels;
    image.mWidth = picture.mWidth;
    image.mHeight = picture.mHeight;
    return true;
}

// The alpha companion of base: its blue bytes become the alpha of a picture
// of its size (opaque white when the image had none).
void ApplyAlphaCompanion(Image& image, const String& base) {
    const struct {
        const char* suffix;
        Decoder kind;
    } companions[3] = {{"_alpha.png", Decoder::kPNG}, {"_alpha.jpg", Decoder::kJPG}, {"_alpha.gif", Decoder::kGIF}};
    Decoded alpha;
    bool found = false;
    for (const auto& companion : companions) {
        if (found) break;
        const String path = base + companion.suffix;
        if (!DoesFileExist(path)) continue;
        Decoded attempt;
        if (!Decode(path, companion.kind, attempt)) continue;
        std::swap(alpha.mPixels, attempt.mPixels);
        alpha.mWidth = attempt.mWidth;
        alpha.mHeight = attempt.mHeight;
        found = true;
    }
    if (!found) return;
    const size_t count = static_cast<size_t>(alpha.mWidth) * static_cast<size_t>(alpha.mHeight);
    if (!image.mPixels) {
        ImagePixel* white = new (std::nothrow) ImagePixel[count];
        if (!white) return;
        std::memset(static_cast<void*>(white), 255, count * 4);
        image.Reset();
        image.mPixels = white;
        image.mWidth = alpha.mWidth;
        image.mHeight = alpha.mHeight;
    }
    if (image.mWidth != alpha.mWidth || image.mHeight != alpha.mHeight) return;
    for (size_t i = 0; i < count; ++i) image.mPixels[i].mA = alpha.mPixels[i * 4 + 2];
}

}  // namespace

bool Image::Load(String name) {
    Reset();
    String base = name;
    const String extension = name.GetTail('.');
    if (extension.c()[0] != '\0' && DoesFileExist(name)) {
        const char* ext = extension.c();
        if (strcasecmp(ext, "thumb") == 0)
            LoadThumb(name);
        else if (strcasecmp(ext, "png") == 0)
            DecodeInto(*this, name, Decoder::kPNG);
        else if (strcasecmp(ext, "jpg") == 0)
            DecodeInto(*this, name, Decoder::kJPG);
        else if (strcasecmp(ext, "gif") == 0)
            DecodeInto(*this, name, Decoder::kGIF);
        base = name.RemoveTail('.');
    } else {
        if (DoesFileExist(name + ".miximage")) UnpackMixImage(name);
        if (DoesFileExist(name + ".thumb")) LoadThumb(name + ".thumb");
        const struct {
            const char* suffix;
            Decoder kind;
        } files[3] = {{".png", Decoder::kPNG}, {".jpg", Decoder::kJPG}, {".gif", Decoder::kGIF}};
        for (const auto& file : files) {
            if (mPixels) break;
            const String path = name + file.suffix;
            if (DoesFileExist(path)) DecodeInto(*this, path, file.kind);
        }
    }
    ApplyAlphaCompanion(*this, base);
    return mPixels != nullptr;
}

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------

void Image::ExportPNG(String name) {
    if (name.FindI(".png") < 0) name += ".png";
    if (!mPixels || mWidth <= 0 || mHeight <= 0) return;
    GetSpriteGraphics().SaveImagePNG(name.c(), reinterpret_cast<const unsigned char*>(mPixels), mWidth, mHeight);
}

void Image::ExportRAW(String name) {
    const String path = name.RemoveTail('.') + Sprintf("_%d_%d.raw", mWidth, mHeight);
    IOBuffer out;
    if (mPixels) out.WriteRaw(mPixels, mWidth * mHeight * 4);
    out.CommitFile(path.c());
}
