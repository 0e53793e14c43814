// Graphics: texture uploads under the graphics lock, unloading, multitexture
// units, filtering and shaders.

#include <cstring>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/graphics/kesp_shader.h"
#include "engine/platform/render_gl.h"
#include "engine/sprites/kesp_image.h"

namespace {
// Texture formats of the renderer.
enum { kFormat8888 = 0, kFormat565 = 1, kFormat4444 = 2 };
// Shader built-in bit of each shader-data slot.
const uint32_t aSlotToFlag[3] = {0x4000, 0x20000, 0x40000};

// Width and height from a PNG file's header; false when it has none.
bool PngSize(const String& path, int* width, int* height) {
    // A PNG begins with its 8-byte signature, then the header chunk's length of 13 and its name.
    // Width and height follow at bytes 16 and 20, so the first 24 bytes are enough.
    static const unsigned char kSignature[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                                 0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    if (!DoesFileExist(path)) return false;
    char* head = Host().ReadPartialFile(path.c(), 24);
    if (!head) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(head);
    const bool ok = std::memcmp(b, kSignature, sizeof kSignature) == 0;
    const auto word = [&](int at) {
        // PNG stores numbers with the highest byte first: 0, 0, 2, 0 reads as 512.
        return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | uint32_t{b[at + 3]};
    };
    const uint32_t w = ok ? word(16) : 0;
    const uint32_t h = ok ? word(20) : 0;
    // The buffer is ours to free, and both numbers have been taken from it by now.
    delete[] head;
    // On failure the outputs are left unwritten; the upper limit also keeps the casts to int in
    // range.
    if (w == 0 || h == 0 || w > 16384 || h > 16384) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}
}  // namespace

// Loads end here, so the lock is held only for the upload itself and not while an image file is
// being read and decoded.
int Graphics::UploadLocked(int width, int height, void* rgba, int format) {
    Core().ThreadLock();
    int id = Core().LoadTexture(width, height, rgba, format);
    Core().ThreadUnlock();
    return id;
}

int Graphics::LoadTexture(String name) {
    // Nothing is ever drawn: a PNG's size is all its texture needs.
    if (Render::gDrawless) {
        int width = 0;
        int height = 0;
        // The texture gets its size but no pixels. Without a readable PNG header the normal path
        // below is taken.
        if (PngSize(name + ".png", &width, &height)) return UploadLocked(width, height, nullptr, kFormat8888);
    }
    // The 4444 file is tried before the 565 one. If neither exists, the full-colour image is
    // loaded even while saving video memory.
    if (mSaveVideoMemory || !DoesImageExist(name)) {
        // Pre-reduced files first: they win while saving video memory and
        // stand in for a missing full-colour image otherwise.
        const struct {
            const char* prefix;
            int format;
        } reduced[2] = {{"4444-", kFormat4444}, {"565-", kFormat565}};
        for (const auto& r : reduced) {
            String file = InsertFilePrefix(name, r.prefix);
            if (!DoesImageExist(file)) continue;
            Image image;
            image.Load(file);
            return UploadLocked(image.mWidth, image.mHeight, image.mPixels, r.format);
        }
    }
    // The image lives until the upload returns, so its pixels stay valid for the whole call.
    Image image;
    image.Load(name);
    return UploadLocked(image.mWidth, image.mHeight, image.mPixels, kFormat8888);
}

int Graphics::LoadTexture(Image& image) {
    return UploadLocked(image.mWidth, image.mHeight, image.mPixels, kFormat8888);
}

int Graphics::LoadTexture565(Image& image) {
    // The pixels are passed on unconverted; only the format value differs from the 8888 loader.
    return UploadLocked(image.mWidth, image.mHeight, image.mPixels, kFormat565);
}

int Graphics::LoadTexture4444(Image& image) {
    return UploadLocked(image.mWidth, image.mHeight, image.mPixels, kFormat4444);
}

int Graphics::LoadTexture8888(int width, int height, void* rgba) {
    return UploadLocked(width, height, rgba, kFormat8888);
}

int Graphics::LoadTexture565(int width, int height, void* rgba) {
    return UploadLocked(width, height, rgba, kFormat565);
}

int Graphics::LoadTexture4444(int width, int height, void* rgba) {
    return UploadLocked(width, height, rgba, kFormat4444);
}

int Graphics::CreateTexture(int width, int height) {
    Core().ThreadLock();
    int id = Core().CreateTexture(width, height, kFormat8888);
    Core().ThreadUnlock();
    return id;
}

int Graphics::CreateRenderer(int width, int height, bool rgba, bool readable) {
    Core().ThreadLock();
    int id = Core().CreateRenderer(width, height, rgba, readable);
    Core().ThreadUnlock();
    return id;
}

void Graphics::UnloadTexture(int id) {
    // Negative values such as -1 for no texture are ignored, which also makes id usable as an
    // array index below.
    if (id < 0) return;
    bool bound = id == mTexture;
    bool sheet = false;
    for (int i = 0; i < kMaxSheets; ++i) sheet = sheet || mSheetTexture[i] == id;
    // Quads of this texture still waiting in the batch go out while it exists.
    if (bound || sheet) FlushIfNeeded();
    Core().ThreadLock();
    Core().UnloadTexture(id);
    Core().ThreadUnlock();
    // A later texture may take the same handle: no sheet keeps it.
    for (int i = 0; i < kMaxSheets; ++i)
        if (mSheetTexture[i] == id) mSheetTexture[i] = -2;
    // Clears the entry so that a new texture given the same handle does not inherit the old
    // sprite.
    if (id < mFillRectSprites.mSize) mFillRectSprites.mData[id] = nullptr;
    if (bound) {
        // -2 matches neither a loadable handle nor the -1 that means no texture, so the record
        // cannot be mistaken for a current binding.
        mTexture = -2;
        mFillUVActive = false;
        FlushIfNeeded();
        Core().SetTexture(-1, nullptr);
        ForgetSheets(-1);
        mFillUV = KespPoint();
        mTexture = -2;
    }
}

IPoint Graphics::GetTextureDimensions(int id) {
    // Stays 0 x 0 if the core writes nothing.
    IPoint size(0, 0);
    Core().GetTextureDimensions(id, &size.x, &size.y);
    return size;
}

KespPoint Graphics::GetTextureDimensionsF(int id) {
    IPoint size = GetTextureDimensions(id);
    return KespPoint(size);
}

void Graphics::SetMultiTexture(int unit, int id, bool force) {
    if (unit < 0 || unit > 4) return;
    mFillUVActive = false;
    // The remembered id saves a flush when nothing changes; force sends it regardless, for when
    // the core's binding may no longer match the record.
    if (force || id != mMultiTexture[unit]) {
        FlushIfNeeded();
        Core().SetMultiTexture(unit, id, nullptr);
    }
    mMultiTexture[unit] = id;
}

void Graphics::SetMultiTextureZ(int unit, int id) {
    if (unit < 0 || unit > 4) return;
    mFillUVActive = false;
    FlushIfNeeded();
    Core().SetMultiTexture(unit, id, "z");
    // Depth bindings are not remembered by id. Recording -1 makes a later SetMultiTexture with the
    // same id go through and bind the colour texture again.
    mMultiTexture[unit] = -1;
}

void Graphics::Filter(bool linear, bool unlessZoomed) {
    // While zoomed, such a request is dropped and the filter in use stays.
    if (unlessZoomed && Core().IsZoomed()) return;
    FlushIfNeeded();
    Core().Filter(linear);
    mFilter = linear;
}

void Graphics::SetShader(Shader* shader) {
    if (!shader) {
        FlushIfNeeded();
        mShader = nullptr;
        Core().SetShader(-1);
        return;
    }
    if (shader != mShader) {
        FlushIfNeeded();
        // Shapes drawn with the previous shader have gone out by this point, and mShader is
        // current before GoLive runs.
        mShader = shader;
        shader->GoLive();
        Core().SetShader(shader->mHandle);
        return;
    }
    // The shader is already active, so its values are refreshed only if something marked it dirty
    // since.
    if (shader->mDirty != 0) shader->GoLive();
}

void Graphics::SetShaderData(int slot, float a, float b, float c, float d) {
    if (slot < 0 || slot > 2) return;
    // The values are kept even with no shader active.
    float* data = mShaderData[slot];
    data[0] = a;
    data[1] = b;
    data[2] = c;
    data[3] = d;
    if (!mShader) return;
    // Only stages whose mask asks for this slot receive the values; slots 0 to 2 map to stage
    // entries 12 to 14.
    for (const Shader::Stage& stage : mShader->mStages)
        if (stage.mMask & aSlotToFlag[slot]) Core().SetShaderGlobal_Float(stage.mSlot[12 + slot], data, 4);
}
