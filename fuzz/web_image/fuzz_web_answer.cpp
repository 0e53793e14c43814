// Web image answers: any bytes go through the rejection test; an accepted
// answer is written to the cache of a temporary sandbox and loaded with
// Image::Load, which never faults; the cache names made from the input
// never leave "cache://", and a stamp written as the downloader writes it
// reads back unchanged.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/platform/gif_decode.h"
#include "engine/platform/graphics_core.h"
#include "engine/sprites/kesp_web_image.h"
#include "engine/sprites/sprite_graphics.h"
#include "tests/support/temp_files.h"

namespace {

class Decoders : public SpriteGraphics {
public:
    bool LoadImagePNG(const char* path, unsigned char** pixels, int* width, int* height) override {
        return Graphics_Core::LoadImage_PNG(path, pixels, width, height);
    }
    bool LoadImageJPG(const char* path, unsigned char** pixels, int* width, int* height) override {
        return Graphics_Core::LoadImage_JPG(path, pixels, width, height);
    }
    bool LoadImageGIF(const char* path, unsigned char** pixels, int* width, int* height) override {
        return Graphics_Core::LoadImage_GIF(path, pixels, width, height);
    }
};

// Files under one temporary root for the whole run.
class Sandbox : public HostServices {
public:
    Sandbox() {
        mRoot = MakeTempFolder("fuzz_web_answer_");
        if (mRoot.empty()) mRoot = "/tmp";
        MakeDirectory("cache://");
    }
    void ConsoleLine(const char*) override {}
    // Plain writes: the run checks readers, not the disk's durability.
    bool WriteFile(const char* path, const char* bytes, int count) override {
        FILE* f = std::fopen(FixPath(path).c_str(), "wb");
        if (!f) return false;
        const bool ok =
            count <= 0 || std::fwrite(bytes, 1, static_cast<size_t>(count), f) == static_cast<size_t>(count);
        return std::fclose(f) == 0 && ok;
    }
};

// The kinds whose decoders are the engine's own: thumbs through
// Image::Load, GIFs through the project's GIF decoder. PNG and JPEG go
// through the platform's libraries (fuzz_images); a damaged PNG chunk
// length makes libpng's file path checksum up to 2 GiB, too slow here.
const char* const kExtensions[] = {"gif", "thumb"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Sandbox sandbox;
    static Decoders decoders;
    ScopedHost host(&sandbox);
    ScopedSpriteGraphics graphics(&decoders);
    if (size < 2) return 0;
    // The first byte picks the kind, the next up to 40 bytes are the
    // address's tail and stamp, the rest is the answer.
    const char* extension = kExtensions[data[0] % 2];
    const size_t nameBytes = data[1] % 41 < size - 2 ? data[1] % 41 : size - 2;
    std::string tail(reinterpret_cast<const char*>(data) + 2, nameBytes);
    for (char& c : tail)
        if (c == 0) c = '_';
    const std::string stamp = tail.substr(0, tail.size() / 2);
    const std::string address = "http://h/" + tail.substr(tail.size() / 2) + "." + extension;
    WebCacheNames names;
    if (MakeWebCacheNames(String(address.c_str()), String(stamp.c_str()), names)) {
        for (const String* name : {&names.mBase, &names.mDataFile, &names.mStampFile}) {
            const std::string text(name->c());
            if (text.compare(0, 8, "cache://") != 0 || text.find('/', 8) != std::string::npos) abort();
        }
        if (std::string(names.mBase.c()).find('.') != std::string::npos) abort();
    }

    IOBuffer answer;
    answer.SetMemorySource(data + 2 + nameBytes, static_cast<int>(size - 2 - nameBytes));
    if (IsRejectedWebAnswer(answer)) {
        if (answer.mSize >= 64 && answer.mData[0] != '<') abort();
        return 0;
    }
    const String base("cache://answer");
    const String file = base + "." + extension;
    answer.CommitFile(file.c());
    // The stamp as the downloader writes it, read back.
    IOBuffer marker;
    marker.WriteString(stamp.c_str());
    marker.SeekBeginning();
    if (std::string(marker.ReadString().c()) != stamp) abort();
    if (std::strcmp(extension, "thumb") == 0) {
        Image image;
        image.Load(base);
        if (image.mPixels && !Image::IsValidSize(image.mWidth, image.mHeight)) abort();
    } else {
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        if (Graphics_Core::DecodeGif(reinterpret_cast<const unsigned char*>(answer.mData),
                                     static_cast<size_t>(answer.mSize), &pixels, &width, &height)) {
            if (width <= 0 || height <= 0) abort();
            delete[] pixels;
        }
    }
    RemoveFile(file);
    return 0;
}
