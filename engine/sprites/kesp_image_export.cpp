// JPEG export (baseline JFIF through libjpeg, every byte through JPGOut) and
// GIF89a export (our own LZW encoder, one local colour table per frame).

#include "engine/sprites/kesp_image_export.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <jpeglib.h>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/sprites/kesp_image.h"
#include "engine/sprites/sprite_graphics.h"

// Two exporters share one ending: the finished bytes go to ImageExportWriteFile, which commits
// them under the given name, and a failed export commits an empty buffer and returns false. For
// JPEG, Image::ExportJPG repacks the pixels as RGB, holds gJPGLock while gJPGStruct points at its
// local sink, and EncodeJPEG makes libjpeg's callbacks feed JPGOut. For GIF, the ExportGIF forms
// pass their frames to WriteGIF, which builds the stream in a vector: header from the first usable
// frame, then PutFrame and Compress per frame.
JPGSink* gJPGStruct = nullptr;

// Once mOverflow is set, later bytes are dropped without error, so the encoder runs to its end and
// ExportJPG checks the flag afterwards.
void JPGOut(uint8_t byte) {
    JPGSink* sink = gJPGStruct;
    if (!sink || sink->mOverflow) return;
    // Tested before the growth step, so a sink at the limit never asks for more room and mCount
    // cannot wrap.
    if (sink->mCount >= 0x7FFFFFFF) {
        sink->mOverflow = true;
        return;
    }
    if (sink->mBytes.size() == sink->mBytes.capacity()) {
        // Grow by half, within the 2^31 - 1 byte limit of a buffer.
        size_t grown = sink->mBytes.capacity() + sink->mBytes.capacity() / 2 + 4096;
        if (grown > 0x7FFFFFFFu) grown = 0x7FFFFFFFu;
        sink->mBytes.reserve(grown);
    }
    sink->mBytes.push_back(byte);
    ++sink->mCount;
}

namespace {

// One JPEG export at a time: the sink is reached through one global.
std::mutex gJPGLock;

constexpr int kStageSize = 4096;

// mManager must stay the first member: libjpeg hands back only the jpeg_destination_mgr pointer,
// and the callbacks cast it to Destination to reach mStage.
struct Destination {
    jpeg_destination_mgr mManager;
    JOCTET mStage[kStageSize];
};

void FlushStage(Destination* d, size_t n) {
    for (size_t i = 0; i < n; ++i) JPGOut(d->mStage[i]);
}

void InitDestination(j_compress_ptr cinfo) {
    Destination* d = reinterpret_cast<Destination*>(cinfo->dest);
    d->mManager.next_output_byte = d->mStage;
    d->mManager.free_in_buffer = kStageSize;
}

// libjpeg calls this when the stage is full and expects the whole buffer to be taken, so the flush
// uses kStageSize and not free_in_buffer. TRUE tells it to go on; FALSE would suspend the encoder,
// which the scanline loop does not handle.
boolean EmptyOutput(j_compress_ptr cinfo) {
    Destination* d = reinterpret_cast<Destination*>(cinfo->dest);
    FlushStage(d, kStageSize);
    d->mManager.next_output_byte = d->mStage;
    d->mManager.free_in_buffer = kStageSize;
    return TRUE;
}

// Runs from jpeg_finish_compress and writes the part-filled stage: with 4000 bytes still free, 96
// go out. After an encoder error it is not reached, and the export discards what the sink holds.
void TermDestination(j_compress_ptr cinfo) {
    Destination* d = reinterpret_cast<Destination*>(cinfo->dest);
    FlushStage(d, kStageSize - d->mManager.free_in_buffer);
}

// libjpeg's own handler ends the process; this one returns to the export.
struct ErrorManager {
    // First member for the same reason as in Destination: ErrorExit casts cinfo->err back to
    // ErrorManager.
    jpeg_error_mgr mBase;
    jmp_buf mJump;
};

// Must not return, since libjpeg goes on as if the error could not have happened. The jump is
// valid only while EncodeJPEG, which filled mJump, is still running.
void ErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->mJump, 1); }

void QuietMessage(j_common_ptr) {}

// Encodes w x h RGB triples into the current sink; false on an encoder error.
bool EncodeJPEG(const uint8_t* rgb, int w, int h, int quality) {
    jpeg_compress_struct cinfo;
    ErrorManager error;
    Destination destination;
    // Zeroed so that jpeg_destroy_compress in the error branch finds null pointers when the error
    // comes before jpeg_create_compress has set anything up.
    std::memset(&cinfo, 0, sizeof(cinfo));
    cinfo.err = jpeg_std_error(&error.mBase);
    error.mBase.error_exit = ErrorExit;
    error.mBase.output_message = QuietMessage;
    // Set before the first libjpeg call that can fail. The locals of this function are plain
    // structs, so the jump skips no destructor here.
    if (setjmp(error.mJump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    destination.mManager.init_destination = InitDestination;
    destination.mManager.empty_output_buffer = EmptyOutput;
    destination.mManager.term_destination = TermDestination;
    cinfo.dest = &destination.mManager;
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // The example tables scaled as the reference encoder does, forced to
    // baseline (entries 1..255).
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Sampling 1 x 1 for every component keeps chroma at full resolution. It has to follow
    // jpeg_set_defaults, which would otherwise leave luma at 2 x 2 and so halve chroma both ways.
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.optimize_coding = FALSE;
    cinfo.restart_interval = 0;
    cinfo.restart_in_rows = 0;
    // Unit 0 makes the two densities a pixel aspect ratio, here 1:1, and not a resolution.
    cinfo.density_unit = 0;
    cinfo.X_density = 1;
    cinfo.Y_density = 1;
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(w) * 3;
    // jpeg_write_scanlines advances next_scanline, so it serves as both loop counter and row
    // index.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// bytes may be null when count is 0: nothing is added to the buffer, and the commit still takes
// place.
bool ImageExportWriteFile(const String& name, const uint8_t* bytes, size_t count) {
    IOBuffer out;
    if (count > 0) out.WriteRaw(bytes, static_cast<int>(count));
    return out.CommitFile(name.c());
}

}  // namespace

// Alpha is dropped. An image without pixels is treated as 0 x 0: it skips the encoder, commits an
// empty buffer and returns false. Quality is clamped to 1..100, so 0 becomes 1 and 200 becomes
// 100.
bool Image::ExportJPG(String name, uint8_t quality) {
    const int q = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
    const int w = mPixels ? mWidth : 0;
    const int h = mPixels ? mHeight : 0;
    if (w > 65535 || h > 65535) {
        ConsoleOut("JPEG export of %s refused: %dx%d is beyond the JPEG limit of 65535", name.c(), w, h);
        ImageExportWriteFile(name, nullptr, 0);
        return false;
    }
    std::vector<uint8_t> rgb;
    if (w > 0 && h > 0) {
        const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
        rgb.resize(count * 3);
        // libjpeg is told JCS_RGB, so red must come first. Where the platform keeps blue first, mR
        // holds the blue byte and the two outer channels are exchanged.
        const bool redFirst = GetSpriteGraphics().Query("KludgeRGBA");
        for (size_t i = 0; i < count; ++i) {
            const ImagePixel& p = mPixels[i];
            rgb[i * 3] = redFirst ? p.mR : p.mB;
            rgb[i * 3 + 1] = p.mG;
            rgb[i * 3 + 2] = redFirst ? p.mB : p.mR;
        }
    }
    std::vector<uint8_t> file;
    bool encoded = false;
    {
        // Held from before gJPGStruct is set until after it is cleared; a second export in between
        // would redirect this one's bytes. The file itself is written after the lock is released.
        std::lock_guard<std::mutex> lock(gJPGLock);
        JPGSink sink;
        // Room for w x h x 10 bytes, bounded; the sink grows past it.
        const int64_t want = static_cast<int64_t>(w) * h * 10;
        // 100 x 100 reserves 100,000 bytes; 2000 x 2000 would want 40,000,000 and gets the bound
        // of 16,777,216.
        sink.mBytes.reserve(static_cast<size_t>(want < (int64_t{1} << 24) ? want : (int64_t{1} << 24)));
        gJPGStruct = &sink;
        bool ok = true;
        if (w > 0 && h > 0) ok = EncodeJPEG(rgb.data(), w, h, q);
        // Cleared on success and failure alike, because the sink is a local that dies at the end
        // of this block.
        gJPGStruct = nullptr;
        if (!ok || sink.mOverflow) {
            ConsoleOut("JPEG export of %s failed", name.c());
        } else {
            file.swap(sink.mBytes);
            encoded = !file.empty();
        }
    }
    // The write stands first in the condition so that it also runs for a failed encode, where file
    // is empty.
    return ImageExportWriteFile(name, file.data(), file.size()) && encoded;
}

// ---------------------------------------------------------------------------
// GIF
// ---------------------------------------------------------------------------

namespace {

// LSB-first codes packed into 255-byte sub-blocks.
class CodeWriter {
public:
    explicit CodeWriter(std::vector<uint8_t>& out) : mOut(out) {}
    // Put(4, 3), Put(1, 3), Put(6, 3) collect 4 + 8 + 384 = 396 in nine bits: byte 140 goes out
    // and one bit, 1, waits. At most 7 bits wait between calls, so a 12-bit code needs 19 of the
    // 32.
    void Put(int code, int size) {
        mBits |= static_cast<uint32_t>(code) << mCount;
        mCount += size;
        while (mCount >= 8) {
            Byte(static_cast<uint8_t>(mBits & 0xFF));
            mBits >>= 8;
            mCount -= 8;
        }
    }
    // Pads the last byte with zero bits. Call it once, after the end code: anything put later
    // would follow the terminator.
    void Finish() {
        if (mCount > 0) Byte(static_cast<uint8_t>(mBits & 0xFF));
        mBits = 0;
        mCount = 0;
        Flush();
        mOut.push_back(0);  // block terminator
    }

private:
    void Byte(uint8_t b) {
        mBlock[mBlockCount++] = b;
        if (mBlockCount == 255) Flush();
    }
    // An empty block must not be written: its length byte 0 would read as the terminator and cut
    // the image short.
    void Flush() {
        if (mBlockCount == 0) return;
        mOut.push_back(static_cast<uint8_t>(mBlockCount));
        mOut.insert(mOut.end(), mBlock, mBlock + mBlockCount);
        mBlockCount = 0;
    }
    std::vector<uint8_t>& mOut;
    uint32_t mBits = 0;
    int mCount = 0;
    uint8_t mBlock[255] = {};
    int mBlockCount = 0;
};

// LZW-compresses the indices with the given minimum code size.
void Compress(const std::vector<uint8_t>& indices, int minCodeSize, std::vector<uint8_t>& out) {
    out.push_back(static_cast<uint8_t>(minCodeSize));
    CodeWriter writer(out);
    // With minCodeSize 2 the colours are codes 0..3, clear is 4, end is 5, new entries start at 6,
    // and codes start 3 bits wide.
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    // Open addressing: key (prefix << 8 | byte) + 1, 0 empty.
    constexpr int kTableSize = 8192;
    // The + 1 in the key keeps the pair (0, 0) apart from an empty slot. Codes stop at 4095, so
    // the table stays less than half full and a probe always meets a free slot.
    std::vector<int32_t> keys(kTableSize);
    std::vector<int16_t> codes(kTableSize);
    int codeSize = minCodeSize + 1;
    int maxCode = endCode;
    writer.Put(clearCode, codeSize);
    if (indices.empty()) {
        writer.Put(endCode, codeSize);
        writer.Finish();
        return;
    }
    // current is the code of the longest string matched so far; a single index is its own code,
    // which needs every index below clearCode.
    int current = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
        const int next = indices[i];
        const int32_t key = ((current << 8) | next) + 1;
        // The shift by 19 leaves the top 13 bits of the 32-bit product, a slot in 0..8191.
        size_t slot = static_cast<size_t>((static_cast<uint32_t>(key) * 2654435761u) >> 19) & (kTableSize - 1);
        while (keys[slot] != 0 && keys[slot] != key) slot = (slot + 1) & (kTableSize - 1);
        if (keys[slot] == key) {
            current = codes[slot];
            continue;
        }
        // Written at the old width, before the new entry can widen it. The decoder runs one entry
        // behind: when entry 8 is added here it has just filled 7, and both go from 3 to 4 bits
        // for the next code.
        writer.Put(current, codeSize);
        ++maxCode;
        keys[slot] = key;
        codes[slot] = static_cast<int16_t>(maxCode);
        if (maxCode >= (1 << codeSize)) ++codeSize;
        // The table is full at the 12-bit limit, so the clear code goes out at the current width
        // before the width drops back.
        if (maxCode == 4095) {
            writer.Put(clearCode, codeSize);
            std::fill(keys.begin(), keys.end(), 0);
            codeSize = minCodeSize + 1;
            maxCode = endCode;
        }
        // The index that broke the match starts the next string, also after a clear; it has not
        // been written yet.
        current = next;
    }
    writer.Put(current, codeSize);
    // The decoder adds an entry on reading that last code and may widen.
    if (maxCode != endCode && maxCode + 1 >= (1 << codeSize) && codeSize < 12) ++codeSize;
    // With maxCode 7 and 3-bit codes, 7 + 1 reaches 8, so the end code takes 4 bits.
    writer.Put(endCode, codeSize);
    writer.Finish();
}

// Low byte first, as GIF stores its shorts: 300 becomes 44, 1.
void ImageExportPutShort(std::vector<uint8_t>& out, int v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// Leaves out the fourth byte, so pixels that differ only in alpha share one palette entry.
uint32_t RGBKey(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

// One frame: graphic control, image descriptor, local table and data. The
// pixels are read in memory order, red first; alpha makes no transparency.
void PutFrame(std::vector<uint8_t>& out, const Image& frame, int width, int height, int delay) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(frame.mPixels);
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices(count);
    std::unordered_map<uint32_t, int> lookup;
    bool exact = true;
    for (size_t i = 0; i < count && exact; ++i) {
        const uint32_t key = RGBKey(bytes + i * 4);
        auto found = lookup.find(key);
        if (found != lookup.end()) {
            indices[i] = static_cast<uint8_t>(found->second);
            continue;
        }
        // A 257th distinct colour ends the exact pass. The indices made so far are then
        // overwritten, because they refer to the abandoned palette.
        if (palette.size() == 256) {
            exact = false;
            break;
        }
        lookup.emplace(key, static_cast<int>(palette.size()));
        indices[i] = static_cast<uint8_t>(palette.size());
        palette.push_back(key);
    }
    if (!exact) {
        // More than 256 colours: a fixed 8 x 8 x 4 cube, each channel's
        // level the nearest to the byte.
        palette.clear();
        for (int r = 0; r < 8; ++r)
            for (int g = 0; g < 8; ++g)
                for (int b = 0; b < 4; ++b)
                    palette.push_back(static_cast<uint32_t>(r * 255 / 7) << 16 |
                                      static_cast<uint32_t>(g * 255 / 7) << 8 | static_cast<uint32_t>(b * 255 / 3));
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = bytes + i * 4;
            // The half added before dividing rounds to the nearest level: 128 gives (896 + 127) /
            // 255 = 4 for red. Pixel (128, 100, 128) has levels 4, 3, 2 and index (4 * 8 + 3) * 4
            // + 2 = 142, which matches the nesting of the palette loops.
            const int r = (p[0] * 7 + 127) / 255;
            const int g = (p[1] * 7 + 127) / 255;
            const int b = (p[2] * 3 + 127) / 255;
            indices[i] = static_cast<uint8_t>((r * 8 + g) * 4 + b);
        }
    }
    // The smallest table that holds the palette: 1 colour gives 1 bit, 3 give 2, 256 give 8.
    int bits = 1;
    while ((1u << bits) < palette.size()) ++bits;
    // Graphic control: leave the frame in place, the delay, no transparency.
    out.insert(out.end(), {0x21, 0xF9, 0x04, 0x04});
    ImageExportPutShort(out, delay < 0 ? 0 : (delay > 0xFFFF ? 0xFFFF : delay));
    out.insert(out.end(), {0x00, 0x00});
    // Image descriptor with a local colour table of 2^bits entries.
    out.push_back(0x2C);
    ImageExportPutShort(out, 0);
    ImageExportPutShort(out, 0);
    ImageExportPutShort(out, width);
    ImageExportPutShort(out, height);
    // The high bit announces a local table and the low three bits hold its size less one: 8 bits
    // give 0x87, or 256 entries.
    out.push_back(static_cast<uint8_t>(0x80 | (bits - 1)));
    // The reader expects all 2^bits entries, so a three-colour palette is padded with one black
    // entry.
    for (size_t i = 0; i < (size_t{1} << bits); ++i) {
        const uint32_t c = i < palette.size() ? palette[i] : 0;
        out.push_back(static_cast<uint8_t>(c >> 16));
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c));
    }
    // GIF allows no minimum code size below 2, so a two-colour frame still uses 2.
    Compress(indices, bits < 2 ? 2 : bits, out);
}

// delays, when given, replaces delay. It is indexed by position in frames, so a frame left out
// does not shift the delays of those after it.
bool WriteGIF(const String& name, Array<Image*>& frames, Array<int>* delays, int delay) {
    std::vector<uint8_t> out;
    int width = 0;
    int height = 0;
    int written = 0;
    for (int i = 0; i < frames.mSize; ++i) {
        Image* frame = frames[i];
        if (!frame || !frame->mPixels || frame->mWidth <= 0 || frame->mHeight <= 0) {
            ConsoleOut("GIF export of %s: frame %d has no pixels, left out", name.c(), i);
            continue;
        }
        // The first usable frame, not necessarily frame 0, fixes the size that all later ones must
        // match.
        if (written == 0) {
            width = frame->mWidth;
            height = frame->mHeight;
            // Leaves the loop with written still 0, so this ends like an export without frames:
            // empty output and false.
            if (width > 0xFFFF || height > 0xFFFF) {
                ConsoleOut("GIF export of %s refused: %dx%d is beyond the GIF limit of 65535", name.c(), width, height);
                break;
            }
            out.insert(out.end(), {'G', 'I', 'F', '8', '9', 'a'});
            ImageExportPutShort(out, width);
            ImageExportPutShort(out, height);
            out.insert(out.end(), {0x70, 0x00, 0x00});  // no global colour table
            // Loop forever.
            out.insert(out.end(), {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01,
                                   0x00, 0x00, 0x00});
        } else if (frame->mWidth != width || frame->mHeight != height) {
            ConsoleOut("GIF export of %s: frame %d is %dx%d, not %dx%d, left out", name.c(), i, frame->mWidth,
                       frame->mHeight, width, height);
            continue;
        }
        int d = delay;
        if (delays) {
            if (i < delays->mSize) {
                d = (*delays)[i];
            } else {
                // The equality test logs only at the first index past the end, not for each frame
                // after it.
                if (i == delays->mSize) ConsoleOut("GIF export of %s: fewer delays than frames, 0 used", name.c());
                d = 0;
            }
        }
        PutFrame(out, *frame, width, height, d);
        ++written;
    }
    if (written == 0) {
        if (frames.mSize == 0) ConsoleOut("GIF export of %s: no frames", name.c());
        out.clear();
    } else {
        out.push_back(0x3B);
    }
    // As in ExportJPG, the write comes first so that it happens even when no frame was written.
    return ImageExportWriteFile(name, out.data(), out.size()) && written > 0;
}

}  // namespace

// Wraps the image in a one-frame list, so a single picture gets the same checks and the same
// stream layout as an animation.
bool Image::ExportGIF(String name) {
    Array<Image*> frames;
    frames.Add(this);
    return WriteGIF(name, frames, nullptr, 0);
}

bool Image::ExportGIF(String name, Array<Image*>& frames, int delay) { return WriteGIF(name, frames, nullptr, delay); }

bool Image::ExportGIF(String name, Array<Image*>& frames, Array<int>& delays) {
    return WriteGIF(name, frames, &delays, 0);
}
