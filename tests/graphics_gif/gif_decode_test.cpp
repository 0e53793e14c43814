// The GIF decoder: fixtures, hand-made code streams, truncated and hostile files.

#include "engine/platform/gif_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/graphics_core.h"

namespace {

using namespace Graphics_Core;
using Bytes = std::vector<unsigned char>;

// A missing file gives an empty vector, which then fails as a refused image. The extra parentheses
// keep the line from being read as a function declaration.
Bytes ReadFixture(const char* name) {
    std::ifstream file(std::string(ZTP_FIXTURES_DIR) + "/graphics/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct Decoded {
    bool ok = false;
    unsigned char sentinel = 0;
    // Points at a byte of this object, so a refusal that still writes the pointer can be noticed.
    // Width and height start at -1 for the same reason.
    unsigned char* pixels = &sentinel;
    int width = -1, height = -1;
    explicit Decoded(const Bytes& bytes) { ok = DecodeGif(bytes.data(), bytes.size(), &pixels, &width, &height); }
    ~Decoded() {
        // Only a successful decode hands over an array; after a refusal the pointer must not be
        // freed.
        if (ok) delete[] pixels;
    }
    std::vector<int> At(int x, int y) const {
        // Four bytes per pixel, rows from the top with no padding. The cast comes first so the
        // product is worked out in size_t.
        const unsigned char* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    bool Untouched() const { return pixels == &sentinel && width == -1 && height == -1; }
};

// A GIF with one image whose LZW codes are given; each code is written at
// the width the format has at that point of the stream.
struct GifSpec {
    int width = 3, height = 1;
    // The format stores only powers of two from 2 up, so other counts are rounded up when written.
    int tableColours = 4;  // 0 for no global table
    int minimumBits = 2;
    Bytes extensions;  // between the global table and the image
    std::vector<uint32_t> codes;
};

// Global table entry i is (10 + 40i, 20 + 40i, 30 + 40i).
std::vector<int> Colour(int i, int alpha = 255) { return {10 + 40 * i, 20 + 40 * i, 30 + 40 * i, alpha}; }

// Writes header, screen, global table, extensions and one image in file order. The code packing
// follows the decoder's own table growth, so tests can give plain code numbers and still get the
// right widths.
Bytes MakeGif(const GifSpec& spec) {
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    // GIF numbers are little-endian: low byte first.
    auto put16 = [&out](int value) {
        out.push_back(static_cast<unsigned char>(value & 0xff));
        out.push_back(static_cast<unsigned char>(value >> 8));
    };
    put16(spec.width);
    put16(spec.height);
    // The size field n means 2 << n entries, so 4 colours give 1 and 2 colours give 0.
    int sizeBits = 0;
    while ((2 << sizeBits) < spec.tableColours) ++sizeBits;
    // The top bit says that a global table follows.
    out.push_back(static_cast<unsigned char>(spec.tableColours > 0 ? 0x80 | sizeBits : 0));
    out.push_back(0);
    out.push_back(0);
    for (int i = 0; spec.tableColours > 0 && i < (2 << sizeBits); ++i)
        for (int c : {10, 20, 30}) out.push_back(static_cast<unsigned char>(c + 40 * i));
    out.insert(out.end(), spec.extensions.begin(), spec.extensions.end());
    // The image descriptor: position 0, 0, the size of the screen, and then a flag byte of 0 for
    // no local table and no interlacing.
    out.push_back(0x2c);
    put16(0);
    put16(0);
    put16(spec.width);
    put16(spec.height);
    out.push_back(0);
    out.push_back(static_cast<unsigned char>(spec.minimumBits));
    // Pack the codes, growing the width as the table fills.
    const uint32_t clear = 1u << spec.minimumBits;
    int bits = spec.minimumBits + 1;
    uint32_t next = clear + 2;
    // The first code after a clear has no string before it and makes no entry, so the count must
    // not move for it.
    bool previous = false;
    Bytes data;
    uint32_t buffer = 0;
    int held = 0;
    for (uint32_t code : spec.codes) {
        // Codes are packed from the low bit up. At most 7 bits are left over and a code adds at
        // most 12, so 32 bits are enough.
        buffer |= code << held;
        held += bits;
        for (; held >= 8; held -= 8, buffer >>= 8) data.push_back(static_cast<unsigned char>(buffer & 0xff));
        if (code == clear) {
            bits = spec.minimumBits + 1;
            next = clear + 2;
            previous = false;
        } else {
            // The width grows once the next free entry no longer fits. For 4, 0, 1, 2, 5 the count
            // goes from 6 to 7 at code 1 and to 8 at code 2, so the final 5 is written in 4 bits.
            // It stops at 12 bits, and at 4096 entries no more are made.
            if (previous && next < 4096 && ++next == (1u << bits) && bits < 12) ++bits;
            previous = true;
        }
    }
    // The last partial byte is filled up with zero bits.
    if (held > 0) data.push_back(static_cast<unsigned char>(buffer & 0xff));
    // The data goes out in blocks of at most 255 bytes, each after its length; the zero length
    // that follows ends them.
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t size = std::min<size_t>(255, data.size() - at);
        out.push_back(static_cast<unsigned char>(size));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    out.push_back(0);
    out.push_back(0x3b);
    return out;
}

TEST(Gif, FixturesDecodeToTheFirstFrame) {
    struct Case {
        const char* file;
        int width, height;
        int x, y;
        std::vector<int> rgba;  // -1 for any value
    };
    const Case cases[] = {
        {"palette3x2.gif", 3, 2, 0, 0, {255, 0, 0, 255}},
        {"palette3x2.gif", 3, 2, 2, 1, {128, 128, 128, 255}},
        {"transparent4x2.gif", 4, 2, 1, 0, {0, 255, 0, 255}},
        {"transparent4x2.gif", 4, 2, 3, 1, {-1, -1, -1, 0}},
        // Rows stored in the order 0, 4, 2, 1, 3 land in their places.
        {"interlaced2x5.gif", 2, 5, 1, 1, {0, 255, 0, 255}},
        {"interlaced2x5.gif", 2, 5, 0, 2, {0, 0, 255, 255}},
        {"interlaced2x5.gif", 2, 5, 1, 3, {255, 255, 255, 255}},
        {"interlaced2x5.gif", 2, 5, 0, 4, {0, 0, 0, 255}},
        // A 3 x 2 frame on a 6 x 5 screen: the frame's size, its local colours.
        {"local3x2.gif", 3, 2, 0, 0, {255, 0, 0, 255}},
        {"local3x2.gif", 3, 2, 2, 0, {0, 0, 255, 255}},
        {"local3x2.gif", 3, 2, 1, 1, {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        const Decoded image(ReadFixture(c.file));
        ASSERT_TRUE(image.ok) << c.file;
        ASSERT_EQ(image.width, c.width) << c.file;
        ASSERT_EQ(image.height, c.height) << c.file;
        const std::vector<int> got = image.At(c.x, c.y);
        for (int ch = 0; ch < 4; ++ch) {
            // The colour behind a transparent pixel is left open and only its alpha is checked.
            if (c.rgba[ch] >= 0) {
                EXPECT_EQ(got[ch], c.rgba[ch]) << c.file << " " << c.x << "," << c.y;
            }
        }
    }
}

TEST(Gif, CodeStreams) {
    // With two-bit pixels: clear 4, end 5, the first free entry 6.
    const Bytes comment = {0x21, 0xfe, 3, 'a', 'b', 'c', 0};
    // A graphic control block of four bytes: flags, two bytes of delay and the transparent index,
    // here 1. Bit 0 of the flags turns the index on, so the next block names the same index
    // without effect.
    const Bytes transparentOne = {0x21, 0xf9, 4, 1, 0, 0, 1, 0};
    const Bytes notTransparent = {0x21, 0xf9, 4, 0, 0, 0, 1, 0};
    struct Case {
        const char* what;
        GifSpec spec;
        std::vector<std::vector<int>> pixels;  // empty: the decoder refuses
    };
    const auto spec = [](std::vector<uint32_t> codes, int tableColours = 4, Bytes extensions = {}) {
        GifSpec s;
        s.codes = std::move(codes);
        s.tableColours = tableColours;
        s.extensions = std::move(extensions);
        return s;
    };
    // How the table cases come out: in 4, 1, 6 the code 6 names the entry being made, the previous
    // string plus its own first pixel, so it adds 1, 1. In 4, 1, 2, 6 it is the finished 1, 2, and
    // the fourth pixel falls outside the width of 3. After 4, 0 only 6 could come next, so 7 is
    // refused, and right after a clear even 6 does not exist yet.
    const Case cases[] = {
        {"literals", spec({4, 0, 1, 2, 5}), {Colour(0), Colour(1), Colour(2)}},
        {"no clear code first", spec({3, 1, 0, 5}), {Colour(3), Colour(1), Colour(0)}},
        {"entry made from the previous string", spec({4, 1, 6, 5}), {Colour(1), Colour(1), Colour(1)}},
        {"entry used after it is made, extra pixels dropped", spec({4, 1, 2, 6, 5}), {Colour(1), Colour(2), Colour(1)}},
        {"code beyond the table", spec({4, 0, 7, 5}), {}},
        {"table code right after a clear", spec({4, 6, 5}), {}},
        {"end code before the last pixel", spec({4, 0, 1, 5}), {}},
        {"no end code", spec({4, 0, 1, 2}), {Colour(0), Colour(1), Colour(2)}},
        {"index beyond the colour table", spec({4, 0, 3, 1, 5}, 2), {Colour(0), {0, 0, 0, 0}, Colour(1)}},
        {"no colour table", spec({4, 0, 1, 2, 5}, 0), {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"extensions skipped", spec({4, 0, 1, 2, 5}, 4, comment), {Colour(0), Colour(1), Colour(2)}},
        {"transparent index", spec({4, 0, 1, 2, 5}, 4, transparentOne), {Colour(0), Colour(1, 0), Colour(2)}},
        {"transparency flag off", spec({4, 0, 1, 2, 5}, 4, notTransparent), {Colour(0), Colour(1), Colour(2)}},
        {"unknown block", spec({4, 0, 1, 2, 5}, 4, {0x99}), {}},
    };
    for (const Case& c : cases) {
        const Decoded image(MakeGif(c.spec));
        if (c.pixels.empty()) {
            EXPECT_FALSE(image.ok) << c.what;
            EXPECT_TRUE(image.Untouched()) << c.what;
            continue;
        }
        ASSERT_TRUE(image.ok) << c.what;
        // Each list has one entry per pixel of the single row, so its length must match the width
        // before the loop indexes it.
        ASSERT_EQ(image.width, static_cast<int>(c.pixels.size())) << c.what;
        for (int x = 0; x < image.width; ++x) EXPECT_EQ(image.At(x, 0), c.pixels[x]) << c.what << " pixel " << x;
    }
}

TEST(Gif, FullTableKeepsTwelveBitCodesUntilAClear) {
    // After a clear, every code but the first makes an entry; 4,090 more
    // literals fill the table. Then a literal and the last entry come at 12
    // bits with no entry made, and a clear starts again at 3 bits.
    GifSpec s;
    s.codes = {4};
    // The first literal makes no entry and the other 4,090 make 6 to 4095.
    for (int i = 0; i < 4091; ++i) s.codes.push_back(0);
    for (uint32_t code : {1u, 4095u, 4u, 2u, 5u}) s.codes.push_back(code);
    // One pixel for each literal, one for the 1, two for entry 4095, which is the string 0, 0, and
    // one for the 2 after the clear.
    s.width = 4091 + 1 + 2 + 1;
    const Decoded image(MakeGif(s));
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.At(4090, 0), Colour(0));
    EXPECT_EQ(image.At(4091, 0), Colour(1));
    EXPECT_EQ(image.At(4093, 0), Colour(0));
    EXPECT_EQ(image.At(4094, 0), Colour(2));
}

TEST(Gif, BadSizesAndHeadersAreRefused) {
    struct Case {
        const char* what;
        int width, height, minimumBits;
    };
    const Case cases[] = {
        {"zero width", 0, 1, 2},
        {"side over the limit", kMaxTextureSide + 1, 1, 2},
        // Far more pixels than a few codes can make: refused before allocating.
        {"largest frame from three codes", kMaxTextureSide, kMaxTextureSide, 2},
        {"no pixel bits", 3, 1, 0},
        {"pixels wider than a byte", 3, 1, 9},
    };
    for (const Case& c : cases) {
        GifSpec s;
        s.width = c.width;
        s.height = c.height;
        s.minimumBits = c.minimumBits;
        // The clear code depends on the pixel width, so it is worked out for each case.
        s.codes = {1u << c.minimumBits, 0, 1, 2};
        const Decoded image(MakeGif(s));
        EXPECT_FALSE(image.ok) << c.what;
        EXPECT_TRUE(image.Untouched()) << c.what;
    }
    Bytes old = ReadFixture("palette3x2.gif");
    ASSERT_GT(old.size(), 6u);
    // Byte 4 is the second digit of the version, the 9 in GIF89a.
    old[4] = '7';
    EXPECT_TRUE(Decoded(old).ok) << "GIF87a";
    old[4] = '8';
    EXPECT_FALSE(Decoded(old).ok) << "GIF88a";
}

TEST(Gif, TruncatedFilesAreRefusedUntilTheirPixelsAreIn) {
    for (const char* file : {"palette3x2.gif", "transparent4x2.gif", "interlaced2x5.gif", "local3x2.gif"}) {
        const Bytes whole = ReadFixture(file);
        // Also makes sure that the loop below has something to cut.
        ASSERT_GT(whole.size(), 20u) << file;
        // The last four bytes hold at most the end of the code stream, the
        // block terminator and the trailer.
        for (size_t cut = 0; cut + 4 < whole.size(); ++cut) {
            // The shortened copy lives only for this statement, which is enough, as Decoded reads
            // the bytes in its constructor and does not keep them.
            const Decoded image(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
            EXPECT_FALSE(image.ok) << file << " cut at " << cut;
            EXPECT_TRUE(image.Untouched()) << file << " cut at " << cut;
        }
        // The trailer itself is not needed once the pixels are complete.
        EXPECT_TRUE(Decoded(Bytes(whole.begin(), whole.end() - 1)).ok) << file << " without its trailer";
    }
}

TEST(Gif, FileThatCrashedSdlImageIsHandled) {
    // Found by fuzz_images: SDL_image's GIF loader freed a wild pointer on it.
    static const char kBase64[] =
        "R0lGODlhAwACAPIFAAAAAP/Y/+AARklGAAEBAAABAAEAAP/bAEMAAgEBAQH/AAAA/wAAAP+AgID///8AAAAAAAAh+QQAAAAAACwABQQEAwQG"
        "BQYGBgUGBgAABgICAgIFAz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/Pz8/PwMAEEpGSUYAAQoA"
        "AgAKCgoKCgr/PHN2ZwoKAQoEGDIFlAA7";
    Bytes bytes;
    uint32_t buffer = 0;
    int held = 0;
    // Turns the text back into bytes: each character adds six bits, and a byte leaves whenever
    // eight or more are held. Old bits shifted out of the top of the unsigned buffer do no harm,
    // as at most 12 are in use.
    for (const char* p = kBase64; *p && *p != '='; ++p) {
        const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        buffer = (buffer << 6) | static_cast<uint32_t>(alphabet.find(*p));
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back(static_cast<unsigned char>((buffer >> held) & 0xff));
        }
    }
    // 186 bytes are 248 characters of six bits, so a damaged string is noticed before it is used.
    ASSERT_EQ(bytes.size(), 186u);
    unsigned char sentinel = 0;
    unsigned char* pixels = &sentinel;
    int width = -1, height = -1;
    // Through the loader the game uses, which sends GIF to the decoder.
    if (LoadImageMem_PNG(bytes.data(), static_cast<int>(bytes.size()), &pixels, &width, &height)) {
        EXPECT_GE(width, 1);
        EXPECT_GE(height, 1);
        delete[] pixels;
    } else {
        EXPECT_EQ(pixels, &sentinel);
    }
}

}  // namespace
