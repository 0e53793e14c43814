/*
 * Each function appends to the caller's string, so fields lie in call order: a Tag, then the
 * value, with tags, lengths and integers all going through Varint.
 */
#pragma once
// The few protocol-buffers encodings the recording writer needs, written by
// hand so that negative int32 values become 10-byte varints and lengths stay
// minimal.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace recwire {

// Low seven bits go first, the high bit marking that more follow: 300 becomes AC 02, and 0 still
// takes one byte.
inline void Varint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

// Must count exactly the bytes Varint writes, since the packed lists put this sum before their
// values.
inline int VarintSize(uint64_t v) {
    int n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

inline void Tag(std::string& out, uint32_t field, uint32_t wireType) { Varint(out, (uint64_t{field} << 3) | wireType); }

inline void U64(std::string& out, uint32_t field, uint64_t v) {
    Tag(out, field, 0);
    Varint(out, v);
}

// int32 and int64: the 64-bit sign extension.
inline void I64(std::string& out, uint32_t field, int64_t v) {
    Tag(out, field, 0);
    Varint(out, static_cast<uint64_t>(v));
}

inline void Fixed32(std::string& out, uint32_t field, uint32_t v) {
    Tag(out, field, 5);
    // Lowest byte first, whatever the machine's byte order.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline void Bytes(std::string& out, uint32_t field, const char* data, size_t size) {
    Tag(out, field, 2);
    Varint(out, size);
    out.append(data, size);
}

inline void Bytes(std::string& out, uint32_t field, const std::string& data) {
    Bytes(out, field, data.data(), data.size());
}

inline void PackedU32(std::string& out, uint32_t field, const std::vector<uint32_t>& values) {
    // An empty list leaves no field at all, not even a tag.
    if (values.empty()) return;
    uint64_t size = 0;
    for (uint32_t v : values) size += static_cast<uint64_t>(VarintSize(v));
    Tag(out, field, 2);
    Varint(out, size);
    for (uint32_t v : values) Varint(out, v);
}

// Moves the sign to the lowest bit so small negatives stay short: 0, -1, 1, -2 become 0, 1, 2, 3.
inline uint32_t ZigZag(int32_t v) {
    return (static_cast<uint32_t>(v) << 1) ^
           static_cast<uint32_t>(-static_cast<int32_t>(static_cast<uint32_t>(v) >> 31));
}

inline void PackedS32(std::string& out, uint32_t field, const std::vector<int32_t>& values) {
    if (values.empty()) return;
    uint64_t size = 0;
    // Sized on the zigzagged value, as written below; a negative v itself would count as ten
    // bytes.
    for (int32_t v : values) size += static_cast<uint64_t>(VarintSize(ZigZag(v)));
    Tag(out, field, 2);
    Varint(out, size);
    for (int32_t v : values) Varint(out, ZigZag(v));
}

}  // namespace recwire
