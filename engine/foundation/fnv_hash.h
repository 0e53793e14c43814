#pragma once
// A quick 64-bit hash of bytes in the manner of FNV-1a (per byte: XOR, then
// multiply by 1099511628211), from the offset 1469598103934665603: for
// telling whether bytes are still the ones hashed before, never against
// someone who chooses them. Names and notes already written hold its
// values: it must not change.

#include <cstddef>
#include <cstdint>

namespace Utils {

inline constexpr uint64_t kFnvHashStart = 1469598103934665603ull;

// The hash of size bytes, going on from h: the hash of bytes read in pieces
// is the hash of the whole.
inline uint64_t FnvHash(const void* bytes, size_t size, uint64_t h = kFnvHashStart) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace Utils
