#include "engine/platform/gif_decode.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "engine/platform/graphics_core.h"

namespace Graphics_Core {

namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;

uint32_t GifDecodeLittle16(const unsigned char* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }

// Reads a run of data sub-blocks as one little-endian bit stream. The stream
// ends at the zero-size block or where the input does.
class CodeReader {
public:
    CodeReader(const unsigned char* bytes, size_t length, size_t at) : mBytes(bytes), mLength(length), mAt(at) {}

    // The next code of the given width; false once the data runs out.
    bool Read(int bits, uint32_t* code) {
        while (mHeld < bits) {
            if (mLeft == 0) {
                if (mEnded || mAt >= mLength || mBytes[mAt] == 0) {
                    mEnded = true;
                    return false;
                }
                mLeft = mBytes[mAt++];
            }
            if (mAt >= mLength) {
                mEnded = true;
                return false;
            }
            mBuffer |= uint32_t{mBytes[mAt++]} << mHeld;
            mHeld += 8;
            --mLeft;
        }
        *code = mBuffer & ((uint32_t{1} << bits) - 1);
        mBuffer >>= bits;
        mHeld -= bits;
        return true;
    }

private:
    const unsigned char* mBytes;
    size_t mLength;
    size_t mAt;
    size_t mLeft = 0;  // bytes still in the current sub-block
    uint32_t mBuffer = 0;
    int mHeld = 0;  // bits in mBuffer
    bool mEnded = false;
};

// Where decoded pixels go: the rows in file order, or in the four passes of
// an interlaced image.
class PixelSink {
public:
    PixelSink(unsigned char* rgba, uint32_t width, uint32_t height, bool interlaced, const unsigned char (*colours)[4])
        : mRgba(rgba), mWidth(width), mHeight(height), mInterlaced(interlaced), mColours(colours) {}

    bool Full() const { return mFull; }

    void Put(unsigned char index) {
        if (mFull) return;
        std::memcpy(mRgba + (static_cast<size_t>(mRow) * mWidth + mX) * 4, mColours[index], 4);
        if (++mX < mWidth) return;
        mX = 0;
        NextRow();
    }

private:
    void NextRow() {
        if (!mInterlaced) {
            mFull = ++mRow >= mHeight;
            return;
        }
        static const uint32_t kStart[4] = {0, 4, 2, 1};
        static const uint32_t kStep[4] = {8, 8, 4, 2};
        mRow += kStep[mPass];
        while (mRow >= mHeight) {
            if (++mPass == 4) {
                mFull = true;
                return;
            }
            mRow = kStart[mPass];
        }
    }

    unsigned char* mRgba;
    uint32_t mWidth, mHeight;
    bool mInterlaced;
    const unsigned char (*mColours)[4];
    uint32_t mX = 0, mRow = 0;
    int mPass = 0;
    bool mFull = false;
};

// Runs the LZW code stream into the sink until the image is full, the end
// code comes or the data runs out. False for a code the table does not hold.
bool Decompress(CodeReader& reader, int minimumBits, PixelSink& sink) {
    // Each entry is a prefix entry plus one last index; the literals have no
    // prefix. first[] is the first index of each entry's string.
    auto prefix = std::make_unique<uint16_t[]>(kTableSize);
    auto last = std::make_unique<unsigned char[]>(kTableSize);
    auto first = std::make_unique<unsigned char[]>(kTableSize);
    auto stack = std::make_unique<unsigned char[]>(kTableSize);
    const uint32_t clear = uint32_t{1} << minimumBits;
    const uint32_t end = clear + 1;
    for (uint32_t i = 0; i < clear; ++i) {
        last[i] = static_cast<unsigned char>(i);
        first[i] = static_cast<unsigned char>(i);
    }
    int bits = minimumBits + 1;
    uint32_t next = clear + 2;
    uint32_t previous = kTableSize;  // none since the last clear
    uint32_t code = 0;
    while (!sink.Full() && reader.Read(bits, &code)) {
        if (code == clear) {
            bits = minimumBits + 1;
            next = clear + 2;
            previous = kTableSize;
            continue;
        }
        if (code == end) break;
        if (previous == kTableSize) {
            if (code >= clear) return false;
            sink.Put(static_cast<unsigned char>(code));
            previous = code;
            continue;
        }
        if (code > next || (code == next && next == kTableSize)) return false;
        // The new entry is the previous string plus the first index of this
        // one; when the code is that very entry, its first index is the
        // previous string's.
        const unsigned char head = code == next ? first[previous] : first[code];
        if (next < kTableSize) {
            prefix[next] = static_cast<uint16_t>(previous);
            last[next] = head;
            first[next] = first[previous];
            ++next;
            if (next == (uint32_t{1} << bits) && bits < kMaxCodeBits) ++bits;
        }
        // A full table stays as it is, at 12 bits, until a clear code.
        size_t depth = 0;
        for (uint32_t at = code; at >= clear; at = prefix[at]) stack[depth++] = last[at];
        stack[depth++] = static_cast<unsigned char>(code < clear ? code : first[code]);
        while (depth > 0) sink.Put(stack[--depth]);
        previous = code;
    }
    return true;
}

// At most how many pixels codes from that many bytes can give: every code
// is at least minimumBits + 1 wide, the n-th code after the start gives at
// most n pixels and no code more than the table size.
uint64_t MostPixels(size_t bytes, int minimumBits) {
    const uint64_t codes = uint64_t{bytes} * 8 / static_cast<uint64_t>(minimumBits + 1);
    if (codes <= kTableSize) return codes * (codes + 1) / 2;
    return uint64_t{kTableSize} * (kTableSize + 1) / 2 + (codes - kTableSize) * kTableSize;
}

}  // namespace

bool DecodeGif(const unsigned char* bytes, size_t length, unsigned char** pixels, int* width, int* height) {
    if (!bytes || !pixels || !width || !height || length < 13) return false;
    if (std::memcmp(bytes, "GIF87a", 6) != 0 && std::memcmp(bytes, "GIF89a", 6) != 0) return false;
    // Logical screen descriptor and global colour table.
    unsigned char colours[256][4] = {};
    size_t at = 13;
    const unsigned char* table = nullptr;
    size_t tableColours = 0;
    if (bytes[10] & 0x80) {
        tableColours = size_t{2} << (bytes[10] & 7);
        table = bytes + at;
        at += tableColours * 3;
        if (at > length) return false;
    }
    int transparent = -1;
    // Extensions up to the first image; the last graphic control extension
    // before it gives the transparent index.
    for (;;) {
        if (at >= length) return false;
        const unsigned char kind = bytes[at++];
        if (kind == 0x2c) break;
        if (kind != 0x21 || at >= length) return false;
        const unsigned char label = bytes[at++];
        if (label == 0xf9 && at + 5 <= length && bytes[at] >= 4) transparent = (bytes[at + 1] & 1) ? bytes[at + 4] : -1;
        for (;;) {
            if (at >= length) return false;
            const size_t size = bytes[at++];
            if (size == 0) break;
            if (size > length - at) return false;
            at += size;
        }
    }
    // Image descriptor and local colour table.
    if (length - at < 9) return false;
    const uint32_t w = GifDecodeLittle16(bytes + at + 4), h = GifDecodeLittle16(bytes + at + 6);
    const unsigned char packed = bytes[at + 8];
    at += 9;
    if (w < 1 || h < 1 || w > static_cast<uint32_t>(kMaxTextureSide) || h > static_cast<uint32_t>(kMaxTextureSide))
        return false;
    if (packed & 0x80) {
        tableColours = size_t{2} << (packed & 7);
        table = bytes + at;
        if (tableColours * 3 > length - at) return false;
        at += tableColours * 3;
    }
    for (size_t i = 0; i < tableColours; ++i) {
        std::memcpy(colours[i], table + i * 3, 3);
        colours[i][3] = 255;
    }
    if (transparent >= 0 && static_cast<size_t>(transparent) < tableColours) colours[transparent][3] = 0;
    if (at >= length) return false;
    const int minimumBits = bytes[at++];
    if (minimumBits < 1 || minimumBits > 8) return false;
    const uint64_t count = uint64_t{w} * h;
    if (count > MostPixels(length - at, minimumBits)) return false;
    unsigned char* rgba = new (std::nothrow) unsigned char[static_cast<size_t>(count) * 4]();
    if (!rgba) return false;
    CodeReader reader(bytes, length, at);
    PixelSink sink(rgba, w, h, (packed & 0x40) != 0, colours);
    if (!Decompress(reader, minimumBits, sink) || !sink.Full()) {
        delete[] rgba;
        return false;
    }
    *pixels = rgba;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

}  // namespace Graphics_Core
