// Image files: loading (with the optional alpha companion) and PNG export.

#include "engine/sprites/kesp_image.h"

#include <cstring>

#include "engine/foundation/host.h"
#include "engine/sprites/sprite_graphics.h"

const char* const gImageExtensions[3] = {".png", ".jpg", ".gif"};

namespace {

// True when the last path segment has a '.'.
bool HasExtension(const String& name) {
    const char* text = name.c();
    const char* slash = std::strrchr(text, '/');
    const char* dot = std::strrchr(text, '.');
    return dot && (!slash || dot > slash);
}

// The name without its extension, and the extension with its '.'.
void SplitExtension(const String& name, String& base, String& extension) {
    const char* text = name.c();
    const char* dot = std::strrchr(text, '.');
    const int at = static_cast<int>(dot - text);
    base = name.GetSubString(0, at);
    extension = String(dot);
}

struct Decoded {
    unsigned char* mPixels = nullptr;
    int mWidth = 0;
    int mHeight = 0;
    ~Decoded() { delete[] mPixels; }
    bool Valid() const {
        return mPixels && mWidth > 0 && mHeight > 0 && static_cast<int64_t>(mWidth) * mHeight * 4 < (int64_t{1} << 31);
    }
};

bool Decode(const String& path, Decoded& out) {
    if (!GetSpriteGraphics().LoadImagePNG(path.c(), &out.mPixels, &out.mWidth, &out.mHeight)) return false;
    return out.Valid();
}

}  // namespace

bool DoesImageExist(String name) {
    if (HasExtension(name)) return Host().DoesFileExist(name.c());
    for (const char* extension : gImageExtensions)
        if (Host().DoesFileExist((name + extension).c())) return true;
    return false;
}

bool Image::Load(String name) {
    Reset();
    String path = name;
    if (!HasExtension(name)) {
        bool found = false;
        for (const char* extension : gImageExtensions) {
            if (Host().DoesFileExist((name + extension).c())) {
                path = name + extension;
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    Decoded picture;
    if (!Decode(path, picture)) return false;
    mPixels = new ImagePixel[static_cast<size_t>(picture.mWidth) * static_cast<size_t>(picture.mHeight)];
    std::memcpy(static_cast<void*>(mPixels), picture.mPixels,
                static_cast<size_t>(picture.mWidth) * static_cast<size_t>(picture.mHeight) * 4);
    mWidth = picture.mWidth;
    mHeight = picture.mHeight;

    // An alpha companion ("name_alpha.ext") of the same size gives the alpha
    // channel from its red channel.
    String base, extension;
    SplitExtension(path, base, extension);
    const String companion = base + "_alpha" + extension;
    if (Host().DoesFileExist(companion.c())) {
        Decoded alpha;
        if (Decode(companion, alpha) && alpha.mWidth == mWidth && alpha.mHeight == mHeight) {
            const size_t count = static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight);
            for (size_t i = 0; i < count; ++i) mPixels[i].mA = alpha.mPixels[i * 4];
        }
    }
    return true;
}

void Image::ExportPNG(String name) {
    if (!mPixels) return;
    GetSpriteGraphics().SaveImagePNG(name.c(), reinterpret_cast<const unsigned char*>(mPixels), mWidth, mHeight);
}
