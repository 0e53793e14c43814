#include <SDL.h>
#include <SDL_image.h>
#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/platform/gif_decode.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/jpeg_decode.h"
#include "engine/platform/os_core.h"

namespace Graphics_Core {

bool gRecoverGL = false;
unsigned char gFakeDevice = 0;
bool gFakeSmallScreen = false;
int gFakeDeviceResolutionX = 0, gFakeDeviceResolutionY = 0;

namespace {

// SDL_image, loaded when a PNG is first decoded or saved (or a drawing start
// asks for it): it brings a dozen libraries (TIFF, WebP and theirs) that a
// start drawing nothing never uses.
struct ImageLibrary {
    SDL_Surface* (*loadPng)(SDL_RWops* source);
    int (*savePng)(SDL_Surface* surface, SDL_RWops* sink, int closeSink);
};

constexpr char kImageLibraryName[] = "libSDL2_image-2.0.so.0";

// The one try: the library's functions, or why they are not there.
struct ImageLibraryLoad {
    ImageLibrary library{};
    std::string why;  // empty when loaded
};

const ImageLibraryLoad& LoadImageLibrary() {
    static const ImageLibraryLoad loaded = [] {
        ImageLibraryLoad load;
        void* handle = dlopen(kImageLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (handle) {
            OS_Core::BindFunction(handle, "IMG_LoadPNG_RW", load.library.loadPng);
            OS_Core::BindFunction(handle, "IMG_SavePNG_RW", load.library.savePng);
        }
        if (!load.library.loadPng || !load.library.savePng) load.why = OS_Core::LoadFailure(handle);
        return load;
    }();
    return loaded;
}

// The library for a decode or a save; null without it, when PNG pictures are
// off (said once).
const ImageLibrary* Images() {
    const ImageLibraryLoad& load = LoadImageLibrary();
    if (load.why.empty()) return &load.library;
    static std::once_flag said;
    std::call_once(said,
                   [&load] { OS_Core::LibraryMissing("PNG pictures are off", kImageLibraryName, load.why.c_str()); });
    return nullptr;
}

// The graphics lock and the image-decoding lock. Each is made on first use
// and lives for the rest of the process.
std::recursive_mutex* gThreadLock = nullptr;
std::recursive_mutex* gImageLoadThreadLock = nullptr;
std::once_flag gThreadLockOnce, gImageLockOnce;

std::recursive_mutex& GraphicsLock() {
    std::call_once(gThreadLockOnce, [] { gThreadLock = new std::recursive_mutex; });
    return *gThreadLock;
}

std::recursive_mutex& ImageLock() {
    std::call_once(gImageLockOnce, [] { gImageLoadThreadLock = new std::recursive_mutex; });
    return *gImageLoadThreadLock;
}

bool TakeSurface(SDL_Surface* decoded, unsigned char** pixels, int* width, int* height);

bool SideFits(uint32_t side) { return side >= 1 && side <= static_cast<uint32_t>(kMaxTextureSide); }

uint32_t Big16(const unsigned char* p) { return (uint32_t{p[0]} << 8) | p[1]; }
uint32_t Big32(const unsigned char* p) { return (Big16(p) << 16) | Big16(p + 2); }
uint32_t GraphicsCoreImagesLittle16(const unsigned char* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }

// Skips GIF data sub-blocks from at; the offset after the terminator, or 0.
size_t SkipGifBlocks(const unsigned char* bytes, size_t length, size_t at) {
    while (at < length) {
        const size_t size = bytes[at];
        ++at;
        if (size == 0) return at;
        at += size;
    }
    return 0;
}

// The decoder to use for a file's bytes ("PNG", "JPG", "GIF"), or null when
// the format is not one of those or a size in its headers is out of bounds.
// The sizes are checked before decoding so that no damaged or hostile file
// makes the decoder allocate a huge surface.
const char* CheckedImageType(const unsigned char* bytes, size_t length) {
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (length >= 24 && std::memcmp(bytes, kPng, 8) == 0 && std::memcmp(bytes + 12, "IHDR", 4) == 0)
        return SideFits(Big32(bytes + 16)) && SideFits(Big32(bytes + 20)) ? "PNG" : nullptr;
    if (length >= 13 && (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0)) {
        if (!SideFits(GraphicsCoreImagesLittle16(bytes + 6)) || !SideFits(GraphicsCoreImagesLittle16(bytes + 8)))
            return nullptr;
        size_t at = 13;
        if (bytes[10] & 0x80) at += size_t{3} << ((bytes[10] & 7) + 1);
        while (at < length) {
            const unsigned char kind = bytes[at];
            if (kind == 0x3b) break;
            if (kind == 0x21) {
                if (at + 2 > length) break;
                at = SkipGifBlocks(bytes, length, at + 2);
            } else if (kind == 0x2c) {
                if (at + 10 > length) break;
                if (!SideFits(GraphicsCoreImagesLittle16(bytes + at + 5)) ||
                    !SideFits(GraphicsCoreImagesLittle16(bytes + at + 7)))
                    return nullptr;
                const unsigned char packed = bytes[at + 9];
                at += 10;
                if (packed & 0x80) at += size_t{3} << ((packed & 7) + 1);
                at = SkipGifBlocks(bytes, length, at + 1);
            } else {
                // The decoder skips stray bytes between blocks; so does the check.
                ++at;
                continue;
            }
            if (at == 0) break;
        }
        return "GIF";
    }
    if (length >= 4 && bytes[0] == 0xff && bytes[1] == 0xd8) {
        size_t at = 2;
        while (at + 4 <= length) {
            if (bytes[at] != 0xff) return nullptr;
            const unsigned char marker = bytes[at + 1];
            if (marker == 0xff) {
                ++at;
                continue;
            }
            if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
                at += 2;
                continue;
            }
            const size_t size = Big16(bytes + at + 2);
            if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
                if (at + 9 > length) return nullptr;
                return SideFits(Big16(bytes + at + 5)) && SideFits(Big16(bytes + at + 7)) ? "JPG" : nullptr;
            }
            if (marker == 0xda || marker == 0xd9 || size < 2) return nullptr;
            at += 2 + size;
        }
        return nullptr;
    }
    return nullptr;
}

// SDL's allocations refuse single blocks larger than the largest picture we
// take, so that a decoder that finds a huge frame size where the header check
// did not look fails instead of allocating gigabytes.
constexpr size_t kLargestBlock = size_t{kMaxTextureSide} * kMaxTextureSide * 4 + (size_t{1} << 20);
SDL_malloc_func gSDLMalloc = nullptr;
SDL_calloc_func gSDLCalloc = nullptr;
SDL_realloc_func gSDLRealloc = nullptr;
SDL_free_func gSDLFree = nullptr;

void* GuardedMalloc(size_t size) { return size > kLargestBlock ? nullptr : gSDLMalloc(size); }
void* GuardedCalloc(size_t count, size_t size) {
    if (size != 0 && count > kLargestBlock / size) return nullptr;
    return gSDLCalloc(count, size);
}
void* GuardedRealloc(void* block, size_t size) { return size > kLargestBlock ? nullptr : gSDLRealloc(block, size); }

void GuardDecoderAllocations() {
    static std::once_flag aOnce;
    std::call_once(aOnce, [] {
        SDL_GetMemoryFunctions(&gSDLMalloc, &gSDLCalloc, &gSDLRealloc, &gSDLFree);
        // Blocks keep their allocator: free stays the same function.
        SDL_SetMemoryFunctions(GuardedMalloc, GuardedCalloc, GuardedRealloc, gSDLFree);
    });
}

// Decodes checked bytes into new[] RGBA pixels. False for a format we do not
// take, sizes out of bounds, damaged data or a failed conversion.
bool Decode(const unsigned char* bytes, size_t length, bool takeLock, unsigned char** pixels, int* width, int* height) {
    const char* type = CheckedImageType(bytes, length);
    if (!type || length > static_cast<size_t>(INT32_MAX)) return false;
    // GIF is ours: SDL_image's GIF loader is not safe on hostile files.
    if (std::strcmp(type, "GIF") == 0) return DecodeGif(bytes, length, pixels, width, height);
    // JPEG through libjpeg directly: SDL_image takes a file cut short.
    if (std::strcmp(type, "JPG") == 0) return DecodeJpeg(bytes, length, pixels, width, height);
    const ImageLibrary* images = Images();
    if (!images) return false;
    GuardDecoderAllocations();
    SDL_RWops* memory = SDL_RWFromConstMem(bytes, static_cast<int>(length));
    if (!memory) return false;
    if (takeLock) ImageLoadThreadLock();
    // Exactly the loader of the checked type: SDL_image's typed loader would
    // still try every other format's detector and parser on these bytes.
    SDL_Surface* decoded = images->loadPng(memory);
    SDL_RWclose(memory);
    if (takeLock) ImageLoadThreadUnlock();
    return TakeSurface(decoded, pixels, width, height);
}

// Copies a decoded surface into new[] RGBA pixels and frees it. False for
// sizes out of bounds or a failed conversion.
bool TakeSurface(SDL_Surface* decoded, unsigned char** pixels, int* width, int* height) {
    if (!decoded) return false;
    const int w = decoded->w, h = decoded->h;
    if (w < 1 || h < 1 || w > kMaxTextureSide || h > kMaxTextureSide) {
        SDL_FreeSurface(decoded);
        return false;
    }
    const size_t row = static_cast<size_t>(w) * 4;
    unsigned char* out = new (std::nothrow) unsigned char[row * static_cast<size_t>(h)];
    if (!out) {
        SDL_FreeSurface(decoded);
        return false;
    }
    // Straight into the caller's buffer, rows tightly packed: no second
    // full-size surface.
    bool converted = false;
    SDL_LockSurface(decoded);
    const SDL_PixelFormat* format = decoded->format;
    if (format->format == SDL_PIXELFORMAT_INDEX8 && format->palette) {
        Uint32 key = 0;
        const bool keyed = SDL_GetColorKey(decoded, &key) == 0;
        const SDL_Palette* palette = format->palette;
        for (int y = 0; y < h; ++y) {
            const Uint8* source = static_cast<const Uint8*>(decoded->pixels) + static_cast<size_t>(decoded->pitch) * y;
            unsigned char* target = out + row * y;
            for (int x = 0; x < w; ++x, target += 4) {
                const Uint8 index = source[x];
                if (index >= palette->ncolors) {
                    std::memset(target, 0, 4);
                    continue;
                }
                const SDL_Color& c = palette->colors[index];
                target[0] = c.r;
                target[1] = c.g;
                target[2] = c.b;
                target[3] = keyed && index == key ? 0 : c.a;
            }
        }
        converted = true;
    } else if (!SDL_ISPIXELFORMAT_INDEXED(format->format)) {
        converted = SDL_ConvertPixels(w, h, format->format, decoded->pixels, decoded->pitch, SDL_PIXELFORMAT_ABGR8888,
                                      out, static_cast<int>(row)) == 0;
    }
    SDL_UnlockSurface(decoded);
    if (!converted && SDL_ISPIXELFORMAT_INDEXED(format->format)) {
        // Other palette layouts go through a converted surface.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ABGR8888, 0);
        if (rgba) {
            SDL_LockSurface(rgba);
            for (int y = 0; y < h; ++y)
                std::memcpy(out + row * y,
                            static_cast<const unsigned char*>(rgba->pixels) + static_cast<size_t>(rgba->pitch) * y,
                            row);
            SDL_UnlockSurface(rgba);
            SDL_FreeSurface(rgba);
            converted = true;
        }
    }
    SDL_FreeSurface(decoded);
    if (!converted) {
        delete[] out;
        return false;
    }
    *pixels = out;
    *width = w;
    *height = h;
    return true;
}

// A write-only SDL stream that appends to bytes (which must outlive it).
SDL_RWops* GrowingSink(std::vector<char>& bytes) {
    SDL_RWops* sink = SDL_AllocRW();
    if (!sink) return nullptr;
    sink->type = SDL_RWOPS_UNKNOWN;
    sink->hidden.unknown.data1 = &bytes;
    sink->hidden.unknown.data2 = nullptr;  // the write position, as an offset
    sink->size = [](SDL_RWops* rw) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::vector<char>*>(rw->hidden.unknown.data1)->size());
    };
    sink->seek = [](SDL_RWops* rw, Sint64 offset, int whence) -> Sint64 {
        auto* v = static_cast<std::vector<char>*>(rw->hidden.unknown.data1);
        Sint64 at = reinterpret_cast<intptr_t>(rw->hidden.unknown.data2);
        Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? at : static_cast<Sint64>(v->size());
        if (offset < -base || base + offset > INT32_MAX) return -1;
        rw->hidden.unknown.data2 = reinterpret_cast<void*>(static_cast<intptr_t>(base + offset));
        return base + offset;
    };
    sink->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    sink->write = [](SDL_RWops* rw, const void* data, size_t size, size_t count) -> size_t {
        auto* v = static_cast<std::vector<char>*>(rw->hidden.unknown.data1);
        const size_t at = static_cast<size_t>(reinterpret_cast<intptr_t>(rw->hidden.unknown.data2));
        if (size == 0 || count > (static_cast<size_t>(INT32_MAX) - at) / size) return 0;
        const size_t n = size * count;
        if (v->size() < at + n) v->resize(at + n);
        std::memcpy(v->data() + at, data, n);
        rw->hidden.unknown.data2 = reinterpret_cast<void*>(static_cast<intptr_t>(at + n));
        return count;
    };
    sink->close = [](SDL_RWops* rw) -> int {
        SDL_FreeRW(rw);
        return 0;
    };
    return sink;
}

// Writes bytes to a new temporary file in real's folder and renames it over
// real; the folder must exist. An old file stays as it was on any failure.
bool WriteBeside(const std::string& real, const std::vector<char>& bytes) {
    if (real.empty() || !MayChange(real, "a picture's write")) return false;
    std::string temp = real + ".~XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    // The mode a plain new file gets (0666 less the umask), read without
    // changing the umask under other threads.
    unsigned mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
        std::fclose(status);
    }
    bool ok = fchmod(fd, static_cast<mode_t>(0666 & ~mask)) == 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n == 0 || errno != EINTR)
            ok = false;
    }
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), real.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string PictureLibraryError() {
    const ImageLibraryLoad& load = LoadImageLibrary();
    return load.why.empty() ? "" : std::string(kImageLibraryName) + " could not be loaded (" + load.why + ")";
}

bool LoadImage_PNG(const char* path, unsigned char** pixels, int* width, int* height) {
    if (!path || !pixels || !width || !height) return false;
    int count = 0;
    char* file = Host().ReadFile(path, &count);
    if (!file) return false;
    const bool decoded =
        Decode(reinterpret_cast<const unsigned char*>(file), static_cast<size_t>(count), true, pixels, width, height);
    delete[] file;
    return decoded;
}

bool SetWindowIcon(SDL_Window* window) {
    static const char kIcon[] = "data://icon.png";
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!window) return false;
    char* head = Host().DoesFileExist(kIcon) ? Host().ReadPartialFile(kIcon, 8) : nullptr;
    const bool png = head && std::memcmp(head, kPng, 8) == 0;
    delete[] head;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    if (!png || !LoadImage_PNG(kIcon, &pixels, &width, &height)) return false;
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, width * 4, SDL_PIXELFORMAT_ABGR8888);
    if (icon) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
    delete[] pixels;
    return icon != nullptr;
}

bool LoadImage_GIF(const char* path, unsigned char** pixels, int* width, int* height) {
    return LoadImage_PNG(path, pixels, width, height);
}

bool LoadImage_JPG(const char* path, unsigned char** pixels, int* width, int* height) {
    return LoadImage_PNG(path, pixels, width, height);
}

bool LoadImageMem_PNG(const void* bytes, int length, unsigned char** pixels, int* width, int* height) {
    if (!bytes || length <= 0 || !pixels || !width || !height) return false;
    return Decode(static_cast<const unsigned char*>(bytes), static_cast<size_t>(length), false, pixels, width, height);
}

bool SaveImage_PNG(const char* path, const void* pixels, int width, int height) {
    if (!path || !pixels || width < 1 || height < 1 || width > kMaxTextureSide || height > kMaxTextureSide)
        return false;
    const ImageLibrary* images = Images();
    if (!images) return false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) return false;
    SDL_LockSurface(surface);
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(static_cast<unsigned char*>(surface->pixels) + static_cast<size_t>(surface->pitch) * y,
                    static_cast<const unsigned char*>(pixels) + row * y, row);
    SDL_UnlockSurface(surface);
    // Encoded in memory, then written as every file is: a temporary file
    // beside the target renamed over it, so a failed save keeps the old one.
    std::vector<char> encoded;
    SDL_RWops* sink = GrowingSink(encoded);
    const bool made = sink && images->savePng(surface, sink, 1) == 0;
    SDL_FreeSurface(surface);
    if (!made) return false;
    return WriteBeside(Host().FixPath(path), encoded);
}

void EnableThreadGraphics() { GraphicsLock(); }

void ThreadLock() { GraphicsLock().lock(); }

void ThreadUnlock() {
    if (gThreadLock) gThreadLock->unlock();
}

void ImageLoadThreadLock() { ImageLock().lock(); }

void ImageLoadThreadUnlock() {
    if (gImageLoadThreadLock) gImageLoadThreadLock->unlock();
}

int Query(const char* text) {
    if (!text) return 0;
    if (strcasecmp(text, "recovertextures:yes") == 0) {
        gRecoverGL = true;
        return 0;
    }
    if (strcasecmp(text, "recovertextures:no") == 0) {
        gRecoverGL = false;
        return 0;
    }
    if (strcasecmp(text, "KludgeRGBA") == 0) return 1;
    return 0;
}

int Query(long long code, int pageWidth, int pageHeight, int resolutionWidth, int resolutionHeight) {
    gPageWidth = pageWidth;
    gPageHeight = pageHeight;
    gResolutionWidth = resolutionWidth;
    gResolutionHeight = resolutionHeight;
    gPageWidthMultiplier = static_cast<float>(gResolutionWidth) / static_cast<float>(gPageWidth);
    gPageHeightMultiplier = static_cast<float>(gResolutionHeight) / static_cast<float>(gPageHeight);
    gTouchWidthMultiplier = gPageWidthMultiplier;
    gTouchHeightMultiplier = gPageHeightMultiplier;
    return 0;
}

bool IsFakeDevice() { return gFakeDevice != 0; }
bool IsFakePhone() { return (gFakeDevice & 1) != 0; }
bool IsFakeWeb() { return (gFakeDevice & 2) != 0; }
bool IsSmallScreen() { return gFakeSmallScreen; }
int GetFakeDeviceResolutionX() { return gFakeDeviceResolutionX; }
int GetFakeDeviceResolutionY() { return gFakeDeviceResolutionY; }
int64_t GetVRAM() { return static_cast<int64_t>(SDL_GetSystemRAM()) * 1048576; }

int QueryFake(const char* option) {
    if (!option) return 0;
    struct Row {
        const char* text;
        unsigned char kind;
        int smallScreen;  // -1 leaves it as it was
        int width, height;
    };
    static const Row kRows[] = {
        {"fakephone:iPod", 1, 1, 568, 320},          {"fakephone:iPhone", 1, 1, 736, 414},
        {"fakephone:iPhoneX", 1, 1, 896, 414},       {"fakephone:iPadPro", 1, 0, 683, 512},
        {"fakeweb:brindleparkbig", 2, 1, 1108, 503}, {"fakeweb:brindleparksmall", 2, 1, 922, 487},
        {"fakesteamdeck", 4, -1, 1280, 800},
    };
    for (const Row& row : kRows) {
        if (strncasecmp(option, row.text, std::strlen(row.text)) != 0) continue;
        gFakeDevice = row.kind;
        if (row.smallScreen >= 0) gFakeSmallScreen = row.smallScreen != 0;
        gFakeDeviceResolutionX = row.width;
        gFakeDeviceResolutionY = row.height;
    }
    if (std::strstr(option, "+notch")) {
        OS_Core::gReserveTopScreen = 44;
        OS_Core::gReserveBottomScreen = 34;
    }
    if (std::strstr(option, "+portrait")) {
        const int width = gFakeDeviceResolutionX;
        gFakeDeviceResolutionX = gFakeDeviceResolutionY;
        gFakeDeviceResolutionY = width;
    }
    return 0;
}

}  // namespace Graphics_Core
