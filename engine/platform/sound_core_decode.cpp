// Decoding sound files held in memory: WAV through SDL, Ogg Vorbis through
// libvorbisfile and MP3 through libmpg123, all to 32-bit float frames with the
// file's own channel count and rate.

#include <SDL.h>
#include <dlfcn.h>
#include <mpg123.h>
#include <sys/types.h>
// Only the callbacks given here; not the header's FILE-based tables.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/platform/os_core.h"
#include "engine/platform/sound_core_internal.h"

namespace Sound_Core {
namespace {

// ---- the decoders' libraries, loaded when a sound of theirs is first decoded ----
// (a start that plays no Ogg or MP3 file maps neither, nor their own libraries)

#define ZTP_NAME_TEXT(name) #name
// The header's name of a function may be a macro for the exported one.
#define ZTP_EXPORTED_NAME(name) ZTP_NAME_TEXT(name)
// Turns a sound file held in memory into float frames, either all at once through DecodeWhole or
// bit by bit through the StreamDecoder that OpenStream returns. Both choose the decoder from the
// leading bytes and hold the file's format to the limits in FormatFits. Ogg and MP3 calls go
// through tables of function pointers filled at first use; when a library is missing its table
// pointer is null and opening the sound fails. Ogg data is walked page by page before the library
// sees it, while MP3 data is judged by comparing lengths the library reports. The decoders read
// the file's bytes in place, so those must outlive them.
#define ZTP_FUNCTION_MEMBER(name) decltype(&::name) name = nullptr;
// Expects handle and bound in the surrounding function. After the first missing name the && skips
// the remaining lookups, and bound stays false.
#define ZTP_BIND_FUNCTION(name) bound = bound && OS_Core::BindFunction(handle, ZTP_EXPORTED_NAME(name), name);

// One list both declares the members and binds them, so a function added here is covered in both
// places.
#define ZTP_VORBISFILE_FUNCTIONS(F) F(ov_clear) F(ov_info) F(ov_open_callbacks) F(ov_pcm_seek) F(ov_read_float)
#define ZTP_MPG123_FUNCTIONS(F)                                                                                        \
    F(mpg123_delete)                                                                                                   \
    F(mpg123_format)                                                                                                   \
    F(mpg123_format_none)                                                                                              \
    F(mpg123_getformat)                                                                                                \
    F(mpg123_getstate)                                                                                                 \
    F(mpg123_init) F(mpg123_length) F(mpg123_new) F(mpg123_open_handle) F(mpg123_param) F(mpg123_rates) F(mpg123_read) \
        F(mpg123_replace_reader_handle) F(mpg123_scan) F(mpg123_seek)

struct VorbisfileLibrary {
    // Each member starts null with the type of the header's function. The :: in the macro reaches
    // that function despite the member's equal name, and decltype takes only its type, so nothing
    // here needs the library at link time.
    ZTP_VORBISFILE_FUNCTIONS(ZTP_FUNCTION_MEMBER)
    bool Bind(void* handle) {
        // A null handle from a failed load starts bound off as false, so no name is looked up in
        // it.
        bool bound = handle != nullptr;
        ZTP_VORBISFILE_FUNCTIONS(ZTP_BIND_FUNCTION)
        return bound;
    }
};

struct Mpg123Library {
    ZTP_MPG123_FUNCTIONS(ZTP_FUNCTION_MEMBER)
    bool Bind(void* handle) {
        // mpg123_init, below, runs only when every function was found, and once, because Mpg123()
        // keeps the result of its first call.
        bool bound = handle != nullptr;
        ZTP_MPG123_FUNCTIONS(ZTP_BIND_FUNCTION)
        if (bound) mpg123_init();
        return bound;
    }
};

// The library, or null when it or a function is missing: then the sounds it
// decodes are off, which is said once.
template <typename Library>
const Library* OpenLibrary(const char* file, const char* feature) {
    // One table for each Library type, living until the program ends, so the returned pointer can
    // be kept.
    static Library library;
    // RTLD_NOW resolves the library's own symbols here, so an unusable library shows up now and
    // not in the middle of playback. RTLD_LOCAL keeps its names from serving libraries loaded
    // later.
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (library.Bind(handle)) return &library;
    OS_Core::LibraryMissing(feature, file, OS_Core::LoadFailure(handle));
    return nullptr;
}

const VorbisfileLibrary* Vorbisfile() {
    // The static is set once even when several threads arrive together. A null result is
    // remembered too, so a missing library is neither searched for nor reported again.
    static const VorbisfileLibrary* const loaded =
        OpenLibrary<VorbisfileLibrary>("libvorbisfile.so.3", "Ogg sounds are off");
    return loaded;
}

// Works like Vorbisfile(). Code that runs after OpenMp3 has succeeded uses the result without a
// null test, since success proves the table is there.
const Mpg123Library* Mpg123() {
    static const Mpg123Library* const loaded = OpenLibrary<Mpg123Library>("libmpg123.so.0", "MP3 sounds are off");
    return loaded;
}

// Refusing 0 channels also protects the divisions by the frame size in DecodeWav and ReadMp3.
bool FormatFits(uint32_t channels, uint32_t rate) {
    return channels >= 1 && channels <= kMaxChannels && rate >= kMinRate && rate <= kMaxRate;
}

// Appends frames to out unless the total would pass the cap.
bool SoundCoreDecodeAppend(DecodedSound& out, const float* frames, uint64_t count, uint64_t maxSamples) {
    // The cap counts samples over all channels: 4096 stereo frames held plus 4096 new ones make
    // 16384. mChannels must be set before the first call, and a refusal leaves out unchanged.
    const uint64_t samples = (out.mFrameCount + count) * out.mChannels;
    if (samples > maxSamples) return false;
    out.mFrames.insert(out.mFrames.end(), frames, frames + count * out.mChannels);
    out.mFrameCount += count;
    return true;
}

// ---- WAV ----

void PrepareWavHints() {
    static std::once_flag once;
    // A data chunk shorter than its header says is an error, not a shorter sound.
    std::call_once(once, [] { SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "verystrict"); });
}

// Gives one sample as a float, full scale being 1. The bytes are joined with the most significant
// first whatever the file's order, so the host's byte order plays no part: little-endian 00 40
// gives 0x4000, or 16384, which as signed 16-bit is 0.5. The caller admits only widths of 8, 16
// and 32 bits.
float SampleAt(const Uint8* at, SDL_AudioFormat format) {
    const int bits = SDL_AUDIO_BITSIZE(format);
    const bool big = SDL_AUDIO_ISBIGENDIAN(format);
    uint32_t raw = 0;
    const int bytes = bits / 8;
    for (int i = 0; i < bytes; ++i) {
        const uint32_t b = at[big ? i : bytes - 1 - i];
        raw = (raw << 8) | b;
    }
    if (SDL_AUDIO_ISFLOAT(format)) {
        float value;
        // Copies the bit pattern, not the number. The sizes match because DecodeWav lets float
        // samples through only at 32 bits.
        std::memcpy(&value, &raw, sizeof value);
        // Mixing sums and differences of samples: keep them finite.
        if (!std::isfinite(value)) return 0.0f;
        return std::clamp(value, -65536.0f, 65536.0f);
    }
    // Unsigned samples have their silence at mid-scale: the byte 128 gives 0, 192 gives 0.5 and 0
    // gives -1.
    if (bits == 8) {
        return SDL_AUDIO_ISSIGNED(format) ? static_cast<float>(static_cast<int8_t>(raw)) / 128.0f
                                          : (static_cast<float>(raw) - 128.0f) / 128.0f;
    }
    if (bits == 16) {
        return SDL_AUDIO_ISSIGNED(format) ? static_cast<float>(static_cast<int16_t>(raw)) / 32768.0f
                                          : (static_cast<float>(raw) - 32768.0f) / 32768.0f;
    }
    // Divided as a double, which holds any 32-bit integer exactly, so rounding happens once, in
    // the final cast to float.
    return static_cast<float>(static_cast<double>(static_cast<int32_t>(raw)) / 2147483648.0);
}

bool DecodeWav(const unsigned char* bytes, size_t count, DecodedSound& out, uint64_t maxSamples) {
    // SDL takes the size as an int.
    if (count > INT_MAX) return false;
    PrepareWavHints();
    SDL_RWops* rw = SDL_RWFromConstMem(bytes, static_cast<int>(count));
    if (!rw) return false;
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 length = 0;
    // The 1 makes SDL close rw itself, on failure too, so no path here has to.
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &data, &length)) return false;
    const int bits = SDL_AUDIO_BITSIZE(spec.format);
    const bool known = SDL_AUDIO_ISFLOAT(spec.format) ? bits == 32 : (bits == 8 || bits == 16 || bits == 32);
    bool ok = known && FormatFits(spec.channels, static_cast<uint32_t>(spec.freq));
    if (ok) {
        const uint32_t frameBytes = static_cast<uint32_t>(bits / 8) * spec.channels;
        // Whole frames only: 16-bit stereo has 4 bytes a frame, so 10 bytes give 2 frames and the
        // last 2 bytes are dropped.
        const uint64_t frames = length / frameBytes;
        // Tested before the resize below, so an oversized sound never gets its buffer.
        ok = frames > 0 && frames * spec.channels <= maxSamples;
        if (ok) {
            out.mChannels = spec.channels;
            out.mSampleRate = static_cast<uint32_t>(spec.freq);
            out.mFrameCount = frames;
            out.mFrames.resize(frames * spec.channels);
            for (uint64_t i = 0; i < frames * spec.channels; ++i)
                out.mFrames[i] = SampleAt(data + i * static_cast<uint32_t>(bits / 8), spec.format);
        }
    }
    // Reached by refused formats as well, since every check after the load only sets ok.
    SDL_FreeWAV(data);
    return ok;
}

// ---- Ogg Vorbis ----

// True when the bytes are a whole run of Ogg pages ending with the page that
// closes the stream: a cut or padded file is refused rather than played short.
bool OggComplete(const unsigned char* bytes, size_t count) {
    size_t at = 0;
    bool last = false;
    while (at < count) {
        // The length test has to come first: a page header has 27 fixed bytes, and the tests after
        // it, like the read of byte 26 below, rely on them being there.
        if (count - at < 27 || std::memcmp(bytes + at, "OggS", 4) != 0 || bytes[at + 4] != 0) return false;
        const unsigned segments = bytes[at + 26];
        // Compared by subtraction, which cannot wrap because at least 27 bytes are known to be
        // left.
        if (count - at - 27 < segments) return false;
        size_t body = 0;
        for (unsigned i = 0; i < segments; ++i) body += bytes[at + 27 + i];
        // The segment table lists the body's piece lengths: two segments of 255 and 10 bytes make
        // a page of 27 + 2 + 265 = 294 bytes.
        const size_t page = 27 + segments + body;
        if (count - at < page) return false;
        // Overwritten by each page, so the answer depends on the final page alone; empty input
        // leaves it false.
        last = (bytes[at + 5] & 4) != 0;
        at += page;
    }
    return last;
}

// The second packet of a whole run of pages (the Vorbis comment header) in
// out; false when it is missing or longer than 16 MB.
bool SecondPacket(const unsigned char* bytes, size_t count, std::vector<unsigned char>& out) {
    constexpr size_t kMaxPacket = size_t(16) << 20;
    size_t at = 0;
    int packet = 0;
    while (at < count) {
        // Read without bounds checks, so the bytes must have passed OggComplete first. OpenVorbis
        // calls the two in that order.
        const unsigned segments = bytes[at + 26];
        const unsigned char* body = bytes + at + 27 + segments;
        for (unsigned i = 0; i < segments; ++i) {
            const unsigned length = bytes[at + 27 + i];
            if (packet == 1) {
                if (out.size() + length > kMaxPacket) return false;
                out.insert(out.end(), body, body + length);
            }
            body += length;
            // A segment of 255 bytes means the packet goes on, and a shorter one ends it: 300
            // bytes are stored as 255 + 45, and 510 as 255 + 255 + 0. packet and out live outside
            // the page loop, so a packet may run over several pages.
            if (length < 255 && ++packet == 2) return true;
        }
        at = static_cast<size_t>(body - bytes);
    }
    return false;
}

// Each byte is widened before its shift, since a top byte of 128 or more shifted by 24 would not
// fit a signed int.
uint32_t Le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The comment header's counts fit in its packet: the decoder allocates a
// table from the count before it reads a single comment.
bool OggCommentsFit(const unsigned char* bytes, size_t count) {
    std::vector<unsigned char> packet;
    if (!SecondPacket(bytes, count, packet)) return false;
    const size_t size = packet.size();
    // 15 is the least such a packet can hold: 1 type byte, the 6 letters, a 4-byte vendor length
    // and a 4-byte comment count.
    if (size < 15 || packet[0] != 3 || std::memcmp(packet.data() + 1, "vorbis", 6) != 0) return false;
    const uint64_t vendor = Le32(packet.data() + 7);
    // The sum is made in 64 bits, so a vendor length near 4 billion cannot wrap round and pass.
    if (11 + vendor + 4 > size) return false;
    const uint64_t comments = Le32(packet.data() + 11 + vendor);
    // Every comment needs at least its own 4-byte length. With a packet of 40 bytes and a vendor
    // text of 5, (40 - 15 - 5) / 4 allows 5 comments. The test above keeps the subtraction from
    // going below zero.
    return comments <= (size - 15 - vendor) / 4;
}

// The bytes of an Ogg file as the decoder's seekable source.
struct OggSource {
    // Borrowed, not owned. mAt stays between 0 and mCount, which Read and Seek both keep to.
    const unsigned char* mBytes = nullptr;
    size_t mCount = 0;
    size_t mAt = 0;

    static size_t Read(void* into, size_t size, size_t count, void* self) {
        auto* source = static_cast<OggSource*>(self);
        if (size == 0) return 0;
        const size_t left = source->mCount - source->mAt;
        // Counts whole items as fread does: with 10 bytes left and items of 4, it delivers 2 items
        // and moves on by 8.
        const size_t items = std::min(count, left / size);
        std::memcpy(into, source->mBytes + source->mAt, items * size);
        source->mAt += items * size;
        return items;
    }
    static int Seek(void* self, ogg_int64_t offset, int whence) {
        auto* source = static_cast<OggSource*>(self);
        ogg_int64_t base = 0;
        if (whence == SEEK_CUR)
            base = static_cast<ogg_int64_t>(source->mAt);
        else if (whence == SEEK_END)
            base = static_cast<ogg_int64_t>(source->mCount);
        else if (whence != SEEK_SET)
            return -1;
        // Checked without adding base and offset first, so a huge offset cannot overflow. From
        // position 40 of 100, -50 is refused and +60 lands on the end, where Read then gives 0. A
        // refused seek leaves the position alone.
        if (offset < -base || offset > static_cast<ogg_int64_t>(source->mCount) - base) return -1;
        source->mAt = static_cast<size_t>(base + offset);
        return 0;
    }
    // Fits a long because OpenVorbis refuses more than INT_MAX bytes.
    static long Tell(void* self) { return static_cast<long>(static_cast<OggSource*>(self)->mAt); }
};

// An open Vorbis decoder over bytes that outlive it.
struct Vorbis {
    OggSource mSource;
    OggVorbis_File mFile;
    bool mOpen = false;
    uint32_t mChannels = 0;
    uint32_t mSampleRate = 0;
    Vorbis() = default;
    Vorbis(const Vorbis&) = delete;
    Vorbis& operator=(const Vorbis&) = delete;
    ~Vorbis() {
        // mOpen is set only after a successful open, so ov_clear never sees an unopened file and
        // the library is known to be loaded.
        if (mOpen) Vorbisfile()->ov_clear(&mFile);
    }

    // Up to frames interleaved frames into out; 0 at the end or on damage.
    uint32_t Read(float* out, uint32_t frames) {
        uint32_t done = 0;
        while (done < frames) {
            float** planes = nullptr;
            int section = 0;
            const long want = static_cast<long>(std::min<uint32_t>(frames - done, 4096));
            // May deliver fewer frames than asked for, hence the loop. planes points to the
            // library's own buffers, one for each channel.
            const long got = Vorbisfile()->ov_read_float(&mFile, &planes, static_cast<int>(want), &section);
            // A hole in the data (OV_HOLE) is skipped; other errors end the sound.
            if (got == OV_HOLE) continue;
            if (got <= 0) break;
            // Every logical stream of a chained file must keep the first one's format.
            const vorbis_info* info = Vorbisfile()->ov_info(&mFile, section);
            // The block just read is dropped when the format differs, since out is laid out for
            // mChannels; frames gathered before it are still returned.
            if (!info || static_cast<uint32_t>(info->channels) != mChannels ||
                static_cast<uint32_t>(info->rate) != mSampleRate)
                break;
            for (long f = 0; f < got; ++f)
                for (uint32_t c = 0; c < mChannels; ++c) {
                    const float v = planes[c][f];
                    // From one array per channel to interleaved frames: in stereo with done 10, f
                    // 2 and c 1, the sample goes to index 12 * 2 + 1 = 25. Clamping and zeroing
                    // keep the mixer's sums finite.
                    out[(done + f) * mChannels + c] = std::isfinite(v) ? std::clamp(v, -65536.0f, 65536.0f) : 0.0f;
                }
            done += static_cast<uint32_t>(got);
        }
        return done;
    }
};

std::unique_ptr<Vorbis> OpenVorbis(const unsigned char* bytes, size_t count) {
    // OggComplete must come before OggCommentsFit, which walks the pages without checking their
    // bounds.
    if (count > INT_MAX || !OggComplete(bytes, count) || !OggCommentsFit(bytes, count)) return nullptr;
    const VorbisfileLibrary* library = Vorbisfile();
    if (!library) return nullptr;
    auto vorbis = std::make_unique<Vorbis>();
    vorbis->mSource.mBytes = bytes;
    vorbis->mSource.mCount = count;
    // No close callback: the bytes belong to the caller.
    const ov_callbacks callbacks = {OggSource::Read, OggSource::Seek, nullptr, OggSource::Tell};
    // The library keeps the address of mSource, so the Vorbis object must stay where it is; it
    // lives on the heap and cannot be copied. After a failure mOpen is still false and the
    // destructor leaves mFile alone.
    if (library->ov_open_callbacks(&vorbis->mSource, &vorbis->mFile, nullptr, 0, callbacks) != 0) return nullptr;
    vorbis->mOpen = true;
    const vorbis_info* info = library->ov_info(&vorbis->mFile, -1);
    if (!info || info->channels < 1 || info->rate < 1 ||
        !FormatFits(static_cast<uint32_t>(info->channels), static_cast<uint32_t>(info->rate)))
        return nullptr;
    vorbis->mChannels = static_cast<uint32_t>(info->channels);
    vorbis->mSampleRate = static_cast<uint32_t>(info->rate);
    return vorbis;
}

bool DecodeOgg(const unsigned char* bytes, size_t count, DecodedSound& out, uint64_t maxSamples) {
    const std::unique_ptr<Vorbis> vorbis = OpenVorbis(bytes, count);
    if (!vorbis) return false;
    out.mChannels = vorbis->mChannels;
    out.mSampleRate = vorbis->mSampleRate;
    constexpr uint32_t kChunk = 4096;
    // Room for a full chunk of every channel, the most that Read may write in one call.
    std::vector<float> chunk(static_cast<size_t>(kChunk) * out.mChannels);
    for (;;) {
        const uint32_t got = vorbis->Read(chunk.data(), kChunk);
        if (got == 0) break;
        if (!SoundCoreDecodeAppend(out, chunk.data(), got, maxSamples)) return false;
    }
    // A file that opens but yields no frame counts as a failure.
    return out.mFrameCount > 0;
}

class OggStream final : public StreamDecoder {
public:
    OggStream(std::vector<unsigned char> bytes, std::unique_ptr<Vorbis> vorbis)
        : mBytes(std::move(bytes)), mVorbis(std::move(vorbis)) {
        // Read from the member, because the parameter of similar name has been moved from and is
        // null by now.
        mChannels = mVorbis->mChannels;
        mSampleRate = mVorbis->mSampleRate;
    }
    uint32_t Read(float* out, uint32_t frames) override { return mVorbis->Read(out, frames); }
    bool Seek(uint64_t frame) override {
        // The library takes a signed position, and a larger frame number would turn negative in
        // the cast.
        if (frame > static_cast<uint64_t>(INT64_MAX)) return false;
        return Vorbisfile()->ov_pcm_seek(&mVorbis->mFile, static_cast<ogg_int64_t>(frame)) == 0;
    }

private:
    // Declared before mVorbis so that it is destroyed after it: the decoder is closed while its
    // bytes still exist.
    std::vector<unsigned char> mBytes;
    std::unique_ptr<Vorbis> mVorbis;
};

// ---- MP3 ----

struct MemoryReader {
    const unsigned char* mBytes;
    size_t mCount;
    size_t mAt = 0;
};

mpg123_ssize_t ReadMemory(void* handle, void* out, size_t count) {
    auto* reader = static_cast<MemoryReader*>(handle);
    // Never more than is left; the 0 returned at the end tells the library that the input is over.
    const size_t n = std::min(count, reader->mCount - reader->mAt);
    std::memcpy(out, reader->mBytes + reader->mAt, n);
    reader->mAt += n;
    return static_cast<mpg123_ssize_t>(n);
}

off_t SeekMemory(void* handle, off_t offset, int whence) {
    auto* reader = static_cast<MemoryReader*>(handle);
    off_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<off_t>(reader->mAt);
    else if (whence == SEEK_END)
        base = static_cast<off_t>(reader->mCount);
    else if (whence != SEEK_SET)
        return -1;
    const off_t to = base + offset;
    // The end itself is a valid place to seek to. Anything outside is refused and leaves mAt
    // unchanged.
    if (to < 0 || static_cast<size_t>(to) > reader->mCount) return -1;
    reader->mAt = static_cast<size_t>(to);
    return to;
}

// An open MP3 decoder over the reader with float output, gapless; null when
// the bytes give no usable format.
mpg123_handle* OpenMp3(MemoryReader* reader, uint32_t& channels, uint32_t& rate) {
    const Mpg123Library* library = Mpg123();
    if (!library) return nullptr;
    int error = 0;
    mpg123_handle* mh = library->mpg123_new(nullptr, &error);
    if (!mh) return nullptr;
    library->mpg123_param(mh, MPG123_FLAGS, MPG123_FORCE_FLOAT | MPG123_GAPLESS | MPG123_QUIET, 0.0);
    // Limits how many bytes the library may search for the next frame header once it loses its
    // place.
    library->mpg123_param(mh, MPG123_RESYNC_LIMIT, 2048, 0.0);
    // Clears the list of allowed output formats; the loop below then allows 32-bit float alone, in
    // mono or stereo, at every rate the library knows.
    library->mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    library->mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        library->mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    long r = 0;
    int ch = 0;
    int encoding = 0;
    // The reader functions must be in place before the handle is opened, because the opened handle
    // reads through them. The tests run in order and stop at the first failure, so the format is
    // used only when it was really read.
    if (library->mpg123_replace_reader_handle(mh, ReadMemory, SeekMemory, nullptr) != MPG123_OK ||
        library->mpg123_open_handle(mh, reader) != MPG123_OK ||
        library->mpg123_getformat(mh, &r, &ch, &encoding) != MPG123_OK || encoding != MPG123_ENC_FLOAT_32 || ch < 1 ||
        r <= 0 || !FormatFits(static_cast<uint32_t>(ch), static_cast<uint32_t>(r))) {
        // The one exit for all failures after mpg123_new, so the handle is freed whichever step
        // failed.
        library->mpg123_delete(mh);
        return nullptr;
    }
    channels = static_cast<uint32_t>(ch);
    rate = static_cast<uint32_t>(r);
    return mh;
}

// Reads up to frames frames; stops early at the end, on an error and on a
// change of format (which this decoder does not follow).
uint32_t ReadMp3(mpg123_handle* mh, uint32_t channels, float* out, uint32_t frames, bool& failed) {
    const size_t frameBytes = sizeof(float) * channels;
    size_t filled = 0;
    const size_t want = frames * frameBytes;
    while (filled < want) {
        size_t done = 0;
        const int result =
            Mpg123()->mpg123_read(mh, reinterpret_cast<unsigned char*>(out) + filled, want - filled, &done);
        // Added before the result is looked at, since the final call may deliver data along with
        // its end mark.
        filled += done;
        if (result == MPG123_OK) continue;
        // MPG123_DONE is the normal end. A change of format also arrives as a result other than
        // MPG123_OK, so it counts as a failure.
        if (result != MPG123_DONE) failed = true;
        break;
    }
    // Counts whole frames, leaving out a partial one at the end.
    return static_cast<uint32_t>(filled / frameBytes);
}

bool DecodeMp3(const unsigned char* bytes, size_t count, DecodedSound& out, uint64_t maxSamples) {
    MemoryReader reader{bytes, count};
    mpg123_handle* mh = OpenMp3(&reader, out.mChannels, out.mSampleRate);
    if (!mh) return false;
    // With a gapless header the length is known: a shorter decode is a cut file.
    long accurate = 0;
    double unused = 0.0;
    // Asked before decoding starts, so that it is the length the file claims and can be compared
    // with the frames really decoded.
    const off_t length = Mpg123()->mpg123_length(mh);
    const bool known =
        Mpg123()->mpg123_getstate(mh, MPG123_ACCURATE, &accurate, &unused) == MPG123_OK && accurate && length > 0;
    constexpr uint32_t kChunk = 4096;
    std::vector<float> chunk(kChunk * out.mChannels);
    bool failed = false;
    for (;;) {
        const uint32_t got = ReadMp3(mh, out.mChannels, chunk.data(), kChunk, failed);
        if (got > 0 && !SoundCoreDecodeAppend(out, chunk.data(), got, maxSamples)) failed = true;
        // ReadMp3 fills the whole chunk unless it has to stop, so a short one marks the end.
        if (got < kChunk || failed) break;
    }
    if (known && static_cast<uint64_t>(length) > out.mFrameCount) failed = true;
    // Every path after a successful OpenMp3 comes through here, which is why the loop sets failed
    // instead of returning.
    Mpg123()->mpg123_delete(mh);
    return !failed && out.mFrameCount > 0;
}

class Mp3Stream final : public StreamDecoder {
public:
    explicit Mp3Stream(std::vector<unsigned char> bytes) : mBytes(std::move(bytes)) {
        mReader = MemoryReader{mBytes.data(), mBytes.size()};
        // The library keeps the address of mReader, and mReader points into mBytes, so this object
        // must not move once built; OpenStream creates it on the heap. On failure mHandle is null,
        // and IsOpen has to be asked before anything else is called.
        mHandle = OpenMp3(&mReader, mChannels, mSampleRate);
    }
    ~Mp3Stream() override {
        if (mHandle) Mpg123()->mpg123_delete(mHandle);
    }
    bool IsOpen() const { return mHandle != nullptr; }
    // Walks every frame header once (no decoding): a file cut short of the
    // length its gapless header gives, or one that holds no frame, is refused.
    bool Check() {
        long accurate = 0;
        double unused = 0.0;
        // Taken before the scan, which replaces the header's claim with the length actually found.
        const off_t claimed = Mpg123()->mpg123_length(mHandle);
        const bool known = Mpg123()->mpg123_getstate(mHandle, MPG123_ACCURATE, &accurate, &unused) == MPG123_OK &&
                           accurate && claimed > 0;
        if (Mpg123()->mpg123_scan(mHandle) != MPG123_OK) return false;
        const off_t found = Mpg123()->mpg123_length(mHandle);
        if (found <= 0 || (known && found < claimed)) return false;
        // Back to the first frame, so that playback begins at the start after the check.
        return Mpg123()->mpg123_seek(mHandle, 0, SEEK_SET) == 0;
    }
    uint32_t Read(float* out, uint32_t frames) override {
        bool failed = false;
        // failed is not passed on: the mixer side just gets fewer frames than it asked for.
        return ReadMp3(mHandle, mChannels, out, frames, failed);
    }
    bool Seek(uint64_t frame) override {
        return Mpg123()->mpg123_seek(mHandle, static_cast<off_t>(frame), SEEK_SET) >= 0;
    }

private:
    std::vector<unsigned char> mBytes;
    MemoryReader mReader{nullptr, 0};
    mpg123_handle* mHandle = nullptr;
};

// ---- WAV as a stream: decoded whole ----

class WholeStream final : public StreamDecoder {
public:
    explicit WholeStream(DecodedSound sound) : mSound(std::move(sound)) {
        mChannels = mSound.mChannels;
        mSampleRate = mSound.mSampleRate;
    }
    uint32_t Read(float* out, uint32_t frames) override {
        // Cannot wrap: Seek limits mAt to the frame count and Read moves it on by no more than
        // what is left.
        const uint64_t left = mSound.mFrameCount - mAt;
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(frames, left));
        std::memcpy(out, mSound.mFrames.data() + mAt * mChannels, sizeof(float) * n * mChannels);
        mAt += n;
        return n;
    }
    bool Seek(uint64_t frame) override {
        mAt = std::min(frame, mSound.mFrameCount);
        return true;
    }

private:
    DecodedSound mSound;
    uint64_t mAt = 0;
};

bool IsMpegFrameHeader(const unsigned char* h) {
    // The header opens with 11 set bits. FF FB 90 passes: version 3, layer 1, bit rate index 9 and
    // sample rate index 0.
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
    const int version = (h[1] >> 3) & 3;
    const int layer = (h[1] >> 1) & 3;
    const int bitrate = h[2] >> 4;
    const int rate = (h[2] >> 2) & 3;
    // These values are reserved or invalid in an MPEG audio header, so refusing them weeds out
    // other data that happens to begin with the 11 set bits.
    return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

}  // namespace

// Each test checks the length before it looks at the bytes, so short or empty input falls through
// to kNone. An MP3 file may begin with an ID3 tag or directly with a frame, hence two tests for
// it.
Format DetectFormat(const unsigned char* bytes, size_t count) {
    if (count >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0)
        return Format::kWav;
    if (count >= 4 && std::memcmp(bytes, "OggS", 4) == 0) return Format::kOgg;
    if (count >= 10 && std::memcmp(bytes, "ID3", 3) == 0) return Format::kMp3;
    if (count >= 4 && IsMpegFrameHeader(bytes)) return Format::kMp3;
    return Format::kNone;
}

bool DecodeWhole(const unsigned char* bytes, size_t count, DecodedSound& out, uint64_t maxSamples) {
    out = DecodedSound();
    bool ok = false;
    switch (DetectFormat(bytes, count)) {
        case Format::kWav:
            ok = DecodeWav(bytes, count, out, maxSamples);
            break;
        case Format::kOgg:
            ok = DecodeOgg(bytes, count, out, maxSamples);
            break;
        case Format::kMp3:
            ok = DecodeMp3(bytes, count, out, maxSamples);
            break;
        case Format::kNone:
            break;
    }
    // A decoder can fail after it has already filled part of out, so the caller gets either a
    // whole sound or an empty one.
    if (!ok) out = DecodedSound();
    return ok;
}

std::unique_ptr<StreamDecoder> OpenStream(std::vector<unsigned char> bytes) {
    switch (DetectFormat(bytes.data(), bytes.size())) {
        case Format::kWav: {
            DecodedSound sound;
            // The decoded frames replace the file here, and bytes is released when the function
            // returns.
            if (!DecodeWav(bytes.data(), bytes.size(), sound, kMaxDecodedSamples)) return nullptr;
            return std::make_unique<WholeStream>(std::move(sound));
        }
        case Format::kOgg: {
            std::unique_ptr<Vorbis> vorbis = OpenVorbis(bytes.data(), bytes.size());
            if (!vorbis) return nullptr;
            // The decoder reads the bytes where they are: a moved vector keeps its block.
            return std::make_unique<OggStream>(std::move(bytes), std::move(vorbis));
        }
        case Format::kMp3: {
            auto stream = std::make_unique<Mp3Stream>(std::move(bytes));
            // IsOpen comes first because Check uses the handle without testing it.
            if (!stream->IsOpen() || !stream->Check()) return nullptr;
            return stream;
        }
        case Format::kNone:
            break;
    }
    return nullptr;
}

}  // namespace Sound_Core
