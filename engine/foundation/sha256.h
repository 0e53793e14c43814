#pragma once
// SHA-256 (FIPS 180-4): a digest of bytes that nobody can match with other
// bytes of their choosing, for telling whether a file is byte for byte the
// one whose digest was noted.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Utils {

using Sha256Digest = std::array<uint8_t, 32>;

// The digest of bytes fed in pieces: the digest of the whole.
class Sha256 {
public:
    Sha256();
    void Add(const void* bytes, size_t size);
    Sha256Digest Finish();

private:
    void Block(const uint8_t* block);
    uint32_t mState[8];
    uint8_t mPending[64];
    size_t mPendingSize = 0;
    uint64_t mTotal = 0;
};

Sha256Digest Sha256Of(const void* bytes, size_t size);
inline Sha256Digest Sha256Of(const std::string& bytes) { return Sha256Of(bytes.data(), bytes.size()); }
// The digest as its 32 bytes in a string (how recordings store it).
std::string Sha256Bytes(std::string_view bytes);
// Lower-case hexadecimal of bytes.
std::string HexOf(const std::string& bytes);

}  // namespace Utils
