// Image bytes reach exactly the decoder of their checked type: no other
// format's detector or parser in SDL_image ever sees them. The detectors and
// loaders of the other formats are replaced here by counting stand-ins.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"

namespace {

std::atomic<int> gForeignCalls{0};

}  // namespace

// Defines a function under SDL_image's own C name, so calls to that name land here. The 0 answer
// means "not this format", so SDL_image goes on to ask its next detector rather than stopping at
// this one.
#define ZTP_COUNTED_DETECTOR(name)    \
    extern "C" int name(SDL_RWops*) { \
        ++gForeignCalls;              \
        return 0;                     \
    }
#define ZTP_COUNTED_LOADER(name)               \
    extern "C" SDL_Surface* name(SDL_RWops*) { \
        ++gForeignCalls;                       \
        return nullptr;                        \
    }

// The JPEG and PNG detectors and loaders are left out of this list on purpose: they stay real, or
// the good files in the last test couldn't decode.
ZTP_COUNTED_DETECTOR(IMG_isAVIF)
ZTP_COUNTED_DETECTOR(IMG_isICO)
ZTP_COUNTED_DETECTOR(IMG_isCUR)
ZTP_COUNTED_DETECTOR(IMG_isBMP)
ZTP_COUNTED_DETECTOR(IMG_isGIF)
ZTP_COUNTED_DETECTOR(IMG_isJXL)
ZTP_COUNTED_DETECTOR(IMG_isLBM)
ZTP_COUNTED_DETECTOR(IMG_isPCX)
ZTP_COUNTED_DETECTOR(IMG_isPNM)
ZTP_COUNTED_DETECTOR(IMG_isSVG)
ZTP_COUNTED_DETECTOR(IMG_isQOI)
ZTP_COUNTED_DETECTOR(IMG_isTIF)
ZTP_COUNTED_DETECTOR(IMG_isXCF)
ZTP_COUNTED_DETECTOR(IMG_isXPM)
ZTP_COUNTED_DETECTOR(IMG_isXV)
ZTP_COUNTED_DETECTOR(IMG_isWEBP)
ZTP_COUNTED_LOADER(IMG_LoadSVG_RW)
ZTP_COUNTED_LOADER(IMG_LoadXPM_RW)
ZTP_COUNTED_LOADER(IMG_LoadXCF_RW)
ZTP_COUNTED_LOADER(IMG_LoadPNM_RW)
ZTP_COUNTED_LOADER(IMG_LoadTIF_RW)
ZTP_COUNTED_LOADER(IMG_LoadTGA_RW)
ZTP_COUNTED_LOADER(IMG_LoadBMP_RW)
ZTP_COUNTED_LOADER(IMG_LoadGIF_RW)
extern "C" SDL_Surface* IMG_LoadSizedSVG_RW(SDL_RWops*, int, int) {
    ++gForeignCalls;
    return nullptr;
}

namespace {

using Bytes = std::vector<unsigned char>;

// The head is taken by value, so the shared constant stays unchanged and can start several cases.
Bytes Join(Bytes head, const std::string& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// A JPEG start with a frame header of 16 x 16 (it passes our size check)
// and a PNG signature with an image header of 4 x 4, each followed by
// another format's text or bytes.
const Bytes kJpegHead = {0xff, 0xd8, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03};
// After the 8 signature bytes come the length 13, the IHDR type, width 4, height 4, depth 8 and
// colour type 6. The four zeros before "<svg />" stand where the header's checksum belongs, so the
// file is damaged from its first chunk on.
const Bytes kPngHead = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0,   0,   0,   13, 'I', 'H',
                        'D',  'R', 0,   0,   0,    4,    0,    0,    0,   4,   8,   6,  0,   0,
                        0,    0,   0,   0,   0,    '<',  's',  'v',  'g', ' ', '/', '>'};
const std::string kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9999\" height=\"9999\"></svg>";
const std::string kXpm = "/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"a c #ff0000\", \"a\"};\n";
const std::string kPnm = "P6\n1 1\n255\n\xff\x00\x00";
// The length is given because the text ends in a zero byte that belongs to the signature: 13
// characters plus the zero make 14. Without it the string would stop at 13.
const std::string kXcf = std::string("gimp xcf file\0", 14);

struct Case {
    const char* name;
    Bytes bytes;
};

// Pairs both heads with four foreign payloads, eight cases in all. The first letter of each name
// matters: the second test picks the type it asks SDL_image for from it.
std::vector<Case> Cases() {
    return {
        {"jpeg + svg", Join(kJpegHead, kSvg)}, {"jpeg + xpm", Join(kJpegHead, kXpm)},
        {"jpeg + pnm", Join(kJpegHead, kPnm)}, {"jpeg + xcf", Join(kJpegHead, kXcf)},
        {"png + svg", Join(kPngHead, kSvg)},   {"png + xpm", Join(kPngHead, kXpm)},
        {"png + pnm", Join(kPngHead, kPnm)},   {"png + xcf", Join(kPngHead, kXcf)},
    };
}

TEST(DecoderChoice, DamagedFilesAreRefusedWithoutReachingAnotherParser) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        gForeignCalls = 0;
        unsigned char sentinel = 0;
        // Points at a local byte so that a refused image can be shown to leave the caller's
        // pointer alone. A null start couldn't tell "untouched" from "set to null".
        unsigned char* pixels = &sentinel;
        int width = -1, height = -1;
        EXPECT_FALSE(Graphics_Core::LoadImageMem_PNG(c.bytes.data(), static_cast<int>(c.bytes.size()), &pixels, &width,
                                                     &height));
        EXPECT_EQ(pixels, &sentinel);
        EXPECT_EQ(gForeignCalls.load(), 0);
    }
}

TEST(DecoderChoice, TheStandInsAreWhatSdlImageCalls) {
    // SDL_image's typed loader, which the engine no longer uses, does reach
    // them for the same bytes: the counting above is live.
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        gForeignCalls = 0;
        SDL_RWops* memory = SDL_RWFromConstMem(c.bytes.data(), static_cast<int>(c.bytes.size()));
        ASSERT_NE(memory, nullptr);
        // The 1 hands the stream over to SDL_image, which closes it even on failure, so it isn't
        // closed here. Whether a surface comes back doesn't matter, only the count.
        SDL_Surface* surface = IMG_LoadTyped_RW(memory, 1, c.name[0] == 'j' ? "JPG" : "PNG");
        if (surface) SDL_FreeSurface(surface);
        EXPECT_GT(gForeignCalls.load(), 0);
    }
}

TEST(DecoderChoice, GoodFilesStillDecodeThroughTheirOwnLoader) {
    for (const char* name : {"rgb3x2.png", "flat16.jpg"}) {
        SCOPED_TRACE(name);
        std::ifstream file(std::string(ZTP_FIXTURES_DIR) + "/graphics/" + name, std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // A missing fixture reads as no bytes, so this stops the test with a clear cause before
        // the decoder is asked.
        ASSERT_FALSE(bytes.empty());
        gForeignCalls = 0;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        EXPECT_TRUE(
            Graphics_Core::LoadImageMem_PNG(bytes.data(), static_cast<int>(bytes.size()), &pixels, &width, &height));
        // The decoded pixels belong to the caller and are released as an array.
        delete[] pixels;
        EXPECT_EQ(gForeignCalls.load(), 0);
    }
}

}  // namespace
