/*
 * Packs a level's parts into one file and back, and computes the content hash that identifies a
 * level. A file is a short header followed by a protobuf message, stored plainly or as a zlib
 * stream, whichever is smaller. Reading checks the header, inflates if needed, then sorts the
 * message's fields into LevelFileParts. Hashing accepts this format and an older one of nested
 * chunks, and in both leaves out the name and tags.
 */
#include "game/levels/level_file.h"

#include <zlib.h>

#include <cstring>
#include <protozero/exception.hpp>
#include <protozero/pbf_reader.hpp>
#include <protozero/pbf_writer.hpp>

#include "engine/foundation/kesp_iobuffer.h"

namespace {

constexpr char kMagic[4] = {'Q', 'V', 'X', 'L'};
// The four magic bytes and one encoding byte: 0 for a plain message, 1 for a zlib stream.
constexpr int kHeaderSize = 5;
// Inflation step and cap: the grid layers of the largest legal grid take
// 448 MiB, so more than this is damage.
constexpr size_t kInflateStep = 65536;
constexpr size_t kMaxInflated = size_t{512} * 1024 * 1024;
constexpr uint32_t kFnvBasis = 0x811C9DC5u;
constexpr uint32_t kFnvPrime = 0x01000193u;
// Keeps the low 30 bits, so a hash cast to int is never negative.
constexpr uint32_t kHashMask = 0x3FFFFFFFu;

// These numbers are stored in the files, so changing one makes existing files unreadable.
// ReadLevelFile's range check also relies on kWorld being the lowest and kTag the highest.
enum Field : uint32_t { kWorld = 1, kSession = 2, kExtra = 3, kLevelFileName = 4, kTag = 5 };

bool LevelFileFail(std::string* error, const char* text) {
    if (error) *error = text;
    return false;
}

// One zlib stream taking every input byte; false on any damage.
bool Inflate(const char* bytes, size_t length, std::string& out) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
    zs.avail_in = static_cast<uInt>(length);
    // Kept for the thread: made (and cleared) once, not for every file.
    thread_local std::vector<unsigned char> step(kInflateStep);
    int result;
    bool tooLarge = false;
    do {
        zs.next_out = step.data();
        zs.avail_out = static_cast<uInt>(step.size());
        result = inflate(&zs, Z_NO_FLUSH);
        size_t produced = step.size() - zs.avail_out;
        // Tested before appending, so out never grows past the cap however far a small input
        // expands. The break still passes through inflateEnd, which frees zlib's state.
        if (out.size() + produced > kMaxInflated) {
            tooLarge = true;
            break;
        }
        out.append(reinterpret_cast<const char*>(step.data()), produced);
    } while (result == Z_OK);
    // Bytes left after the stream's end count as damage. A stream cut short ends the loop with
    // Z_BUF_ERROR, which the return below rejects.
    const bool consumed = zs.avail_in == 0;
    inflateEnd(&zs);
    return !tooLarge && (result == Z_OK || result == Z_STREAM_END) && consumed;
}

// FNV-1a: xor first, then multiply, with the 32-bit wrap-around being part of the result. The
// bytes must be unsigned, or values from 0x80 up would be sign-extended and change the hash.
uint32_t Fnv(uint32_t h, const unsigned char* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) h = (h ^ bytes[i]) * kFnvPrime;
    return h;
}

}  // namespace

LevelFileParts::LevelFileParts(LevelFileParts&& other) noexcept { *this = std::move(other); }

LevelFileParts& LevelFileParts::operator=(LevelFileParts&& other) noexcept {
    // Without this check, assigning an object to itself would empty it through the clears below.
    if (this == &other) return *this;
    world = std::move(other.world);
    session = std::move(other.session);
    extra = std::move(other.extra);
    hasSession = other.hasSession;
    hasExtra = other.hasExtra;
    name = std::move(other.name);
    tags = std::move(other.tags);
    // A moved-from string holds an unspecified value, so the clears are what make the source
    // reliably empty.
    other.world.clear();
    other.session.clear();
    other.extra.clear();
    other.name.clear();
    other.tags.clear();
    return *this;
}

bool IsLevelFile(const char* bytes, int length) { return bytes && length > 4 && std::memcmp(bytes, kMagic, 4) == 0; }

std::string WriteLevelFile(const LevelFileParts& parts) {
    std::string message;
    {
        protozero::pbf_writer writer{message};
        writer.add_bytes(kWorld, parts.world);
        // Written by flag and not by content, so a session that is present but empty reads back as
        // present.
        if (parts.hasSession) writer.add_bytes(kSession, parts.session);
        if (parts.hasExtra) writer.add_bytes(kExtra, parts.extra);
        if (!parts.name.empty()) writer.add_bytes(kLevelFileName, parts.name);
        for (const std::string& tag : parts.tags) writer.add_bytes(kTag, tag);
    }
    std::string file(kMagic, 4);
    // Goes in as the buffer's capacity and comes back from compress2 as the length really used.
    uLongf packedLength = compressBound(static_cast<uLong>(message.size()));
    std::string packed(packedLength, '\0');
    int result = compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLength,
                           reinterpret_cast<const Bytef*>(message.data()), static_cast<uLong>(message.size()), 9);
    // Compression has to save at least one byte. A 100-byte message that packs to 99 is stored
    // packed, 104 bytes with the header; one that packs to 100 stays plain.
    if (result == Z_OK && packedLength < message.size()) {
        file.push_back('\1');
        file.append(packed.data(), packedLength);
    } else {
        file.push_back('\0');
        file.append(message);
    }
    return file;
}

// Use parts only when this returns true: after damage partway through, it can hold the fields read
// before that point. If a single field is repeated the last one wins, while tags add up in file
// order.
bool ReadLevelFile(const std::string& bytes, LevelFileParts& parts, std::string* error) {
    parts = LevelFileParts();
    if (bytes.size() < static_cast<size_t>(kHeaderSize) || std::memcmp(bytes.data(), kMagic, 4) != 0)
        return LevelFileFail(error, "not a .quorlet file");
    // Declared at function level because message points into it until the reader is done.
    std::string inflated;
    const char* message = bytes.data() + kHeaderSize;
    size_t length = bytes.size() - kHeaderSize;
    switch (bytes[4]) {
        case 0:
            break;
        case 1:
            if (!Inflate(message, length, inflated))
                return LevelFileFail(error, "the file's compressed data is damaged");
            message = inflated.data();
            length = inflated.size();
            break;
        default:
            return LevelFileFail(error, "the file's encoding is unknown");
    }
    try {
        protozero::pbf_reader reader{message, length};
        while (reader.next()) {
            const uint32_t tag = reader.tag();
            // Unknown field numbers are skipped, so a file carrying additional fields still loads.
            if (tag < kWorld || tag > kTag) {
                reader.skip();
                continue;
            }
            // The format's own fields are length-delimited; anything else
            // there is damage (and must not reach the reader's assertions).
            if (reader.wire_type() != protozero::pbf_wire_type::length_delimited)
                return LevelFileFail(error, "the file is damaged");
            protozero::data_view view = reader.get_view();
            std::string value(view.data(), view.size());
            switch (tag) {
                case kWorld:
                    parts.world = std::move(value);
                    break;
                case kSession:
                    parts.session = std::move(value);
                    parts.hasSession = true;
                    break;
                case kExtra:
                    parts.extra = std::move(value);
                    parts.hasExtra = true;
                    break;
                case kLevelFileName:
                    parts.name = std::move(value);
                    break;
                // Only kTag gets here, as the range check above has removed the other numbers.
                default:
                    parts.tags.push_back(std::move(value));
                    break;
            }
        }
    } catch (const protozero::exception&) {
        // protozero throws when a length or varint runs past the end of the message; callers see
        // an ordinary failure instead.
        return LevelFileFail(error, "the file is damaged");
    }
    return true;
}

bool LoadLevelFile(const String& path, LevelFileParts& parts, std::string* error) {
    IOBuffer buffer;
    buffer.SetFileSource(path.c());
    // An empty file and an unreadable one give the same error. The parts are reset here because
    // ReadLevelFile, which otherwise does it, is not reached.
    if (buffer.mSize < 1 || !buffer.mData) {
        parts = LevelFileParts();
        return LevelFileFail(error, "the file can't be read");
    }
    return ReadLevelFile(std::string(buffer.mData, static_cast<size_t>(buffer.mSize)), parts, error);
}

// Returns all 32 bits, while HashLevelBytes masks its result to 30, so the two can't be compared
// directly.
uint32_t LevelContentHash(const char* bytes, size_t length) {
    return Fnv(kFnvBasis, reinterpret_cast<const unsigned char*>(bytes), length);
}

uint32_t LevelContentHash(const std::string& world) { return LevelContentHash(world.data(), world.size()); }

// A chunk is a length, that many bytes, a child count and then the children. For a chunk with two
// children, the first having one of its own, pending runs 2; 1,1; 1,0,0; back to 1; then 0,0 and
// empty, leaving the cursor just behind the chunk.
void SkipSaveGameChunk(IOBuffer& buffer) {
    // Iterative, so a deeply nested damaged file cannot exhaust the stack:
    // each entry is the number of children still to skip at one level.
    std::vector<int> pending;
    auto skipOwn = [&buffer, &pending]() {
        int length = buffer.ReadInt();
        int left = buffer.mSize - buffer.mCursor;
        // A negative length, or one beyond the bytes left, moves to the end of the buffer, where
        // the loop's check stops the walk.
        if (length >= 0 && left >= 0 && length <= left)
            buffer.mCursor += length;
        else
            buffer.SeekEnd();
        pending.push_back(buffer.ReadInt());
    };
    skipOwn();
    while (!pending.empty()) {
        if (pending.back() <= 0) {
            pending.pop_back();
            continue;
        }
        // Bounds the walk by the data, so a damaged count in the billions can't keep it looping.
        if (!buffer.mData || buffer.mCursor >= buffer.mSize || buffer.mError) return;
        // Must come before skipOwn, which pushes the child's own count and so changes what back()
        // refers to.
        --pending.back();
        skipOwn();
    }
}

int HashLevelContent(const String& path) {
    IOBuffer buffer;
    buffer.SetFileSource(path.c());
    return HashLevelBytes(buffer.mData, buffer.mData && buffer.mSize > 0 ? static_cast<size_t>(buffer.mSize) : 0);
}

// In a level file only the world part is hashed, so session, extra, name and tags don't affect the
// result. A damaged one gives 0. Missing, oversized or very short data gives the masked hash of no
// bytes, 0x011C9DC5.
int HashLevelBytes(const char* data, size_t bytes) {
    const int size = data && bytes <= 0x7FFFFFFF ? static_cast<int>(bytes) : 0;
    if (IsLevelFile(data, size)) {
        LevelFileParts parts;
        if (!ReadLevelFile(std::string(data, static_cast<size_t>(size)), parts)) return 0;
        return static_cast<int>(LevelContentHash(parts.world) & kHashMask);
    }
    if (size < 13) return static_cast<int>(kFnvBasis & kHashMask);
    IOBuffer buffer;
    buffer.SetMemoryPointerSource(const_cast<char*>(data), size, false);
    buffer.ReadInt();  // the version
    // The outermost chunk's own bytes and its child count are passed over and don't enter the
    // hash.
    int length = buffer.ReadInt();
    int left = buffer.mSize - buffer.mCursor;
    if (length >= 0 && length <= left)
        buffer.mCursor += length;
    else
        buffer.SeekEnd();
    // The first child is the header (name and tags): renaming keeps the hash.
    if (buffer.ReadInt() > 0) SkipSaveGameChunk(buffer);
    // The hash runs from here to the end of the data. If skipping used everything up, the result
    // is again that of no bytes.
    int from = buffer.mCursor;
    if (from < 0 || from >= size) return static_cast<int>(kFnvBasis & kHashMask);
    return static_cast<int>(LevelContentHash(data + from, static_cast<size_t>(size - from)) & kHashMask);
}
