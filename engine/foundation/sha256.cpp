/*
 * Turns bytes into a SHA-256 digest, and bytes into hexadecimal text. Add cuts its input into
 * 64-byte blocks for Block, which folds them into mState, while a shorter remainder waits in
 * mPending for the next Add. Finish sends its padding through Add as well and then reads the
 * digest out of mState. The padding stays mixed into the state, so one object serves one message:
 * Add the pieces in order, then call Finish once.
 */
#include "engine/foundation/sha256.h"

#include <algorithm>
#include <cstring>

namespace Utils {

namespace {

constexpr uint32_t kRounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must lie between 1 and 31: a shift of a 32-bit value by 32 is undefined. The callers here use
// 2 to 25.
inline uint32_t Rotate(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

}  // namespace

Sha256::Sha256()
    : mState{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::Block(const uint8_t* block) {
    uint32_t w[64];
    // Bytes are read as big-endian words whatever the host's byte order, and widened first because
    // a uint8_t would be shifted as a signed int.
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t{block[i * 4]} << 24) | (uint32_t{block[i * 4 + 1]} << 16) | (uint32_t{block[i * 4 + 2]} << 8) |
               uint32_t{block[i * 4 + 3]};
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = mState[0], b = mState[1], c = mState[2], d = mState[3];
    uint32_t e = mState[4], f = mState[5], g = mState[6], h = mState[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 =
            h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) + kRounds[i] + w[i];
        const uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    mState[0] += a;
    mState[1] += b;
    mState[2] += c;
    mState[3] += d;
    mState[4] += e;
    mState[5] += f;
    mState[6] += g;
    mState[7] += h;
}

// With 60 bytes pending, adding 70 takes 4 to complete the block, hashes 64 straight from the
// input and leaves 2 pending. On return mPendingSize is always below 64.
void Sha256::Add(const void* bytes, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    mTotal += size;
    if (mPendingSize > 0) {
        const size_t take = std::min(size, sizeof mPending - mPendingSize);
        std::memcpy(mPending + mPendingSize, p, take);
        mPendingSize += take;
        p += take;
        size -= take;
        if (mPendingSize < sizeof mPending) return;
        Block(mPending);
        mPendingSize = 0;
    }
    for (; size >= 64; p += 64, size -= 64) Block(p);
    if (size > 0) std::memcpy(mPending, p, size);
    mPendingSize = size;
}

Sha256Digest Sha256::Finish() {
    // Taken before padding, since Add counts the padding into mTotal too.
    const uint64_t bits = mTotal * 8;
    const uint8_t one = 0x80;
    Add(&one, 1);
    // Zeros run until 8 bytes of a block remain for the length. A 3-byte message needs 52 of them;
    // a 60-byte one spills into a second block.
    const uint8_t zero = 0;
    while (mPendingSize != 56) Add(&zero, 1);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    Add(length, sizeof length);
    Sha256Digest out;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            out[static_cast<size_t>(i * 4 + j)] = static_cast<uint8_t>(mState[i] >> (24 - 8 * j));
    return out;
}

Sha256Digest Sha256Of(const void* bytes, size_t size) {
    Sha256 hash;
    hash.Add(bytes, size);
    return hash.Finish();
}

std::string Sha256Bytes(std::string_view bytes) {
    const Sha256Digest digest = Sha256Of(bytes.data(), bytes.size());
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

std::string HexOf(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 127; 0xAB gives "ab".
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

}  // namespace Utils
