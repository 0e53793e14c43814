#pragma once
// KespRandom: the engine's deterministic generator, an additive lagged
// Fibonacci generator over 30-bit words, x(n) = x(n-55) + x(n-24) mod 2^30.
// Integer arithmetic only, so a seed gives the same draws on every machine.
//
// The object is 59 int32 words in a fixed order (seed, resolution, j, k and
// the 55-word table). Saves, run messages and the recorder's state hash
// address the words by position: do not add, remove or reorder fields.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

class KespRandom {
public:
    static constexpr int kTableSize = 55;
    static constexpr int kLag = 31;  // mK - mJ, modulo the table size
    static constexpr uint32_t kWordMask = (1u << 30) - 1;
    static constexpr int kDefaultResolution = 100000;

    // Only the resolution has a meaning before Seed; the other words are
    // zeroed so that an unseeded instance draws 0 (like a static one) instead
    // of indexing with garbage.
    constexpr KespRandom() : mSeed(0), mResolution(kDefaultResolution), mJ(0), mK(0), mTable{} {}

    // Starts a new sequence; -1 takes the current millisecond tick.
    void Seed(int seed);
    // A draw in 0 .. n-1 for n > 0 (masked to the next power of two, then
    // reduced modulo n); 0 without a step for n == 0.
    int Get(int n);
    // One step: the raw 24-bit draw.
    int Generate();
    // Advances by count steps, leaving the words as count Generate calls
    // would; nothing for count <= 0.
    void Skip(int count);
    // Get(mResolution + 1) / mResolution in single precision: 0 .. 1 inclusive.
    float GetFraction();
    // Whether every table word is 0, as before the first Seed: every draw is
    // then 0.
    bool IsBlank() const {
        for (int32_t word : mTable)
            if (word != 0) return false;
        return true;
    }

    int32_t mSeed;
    int32_t mResolution;
    int32_t mJ;
    int32_t mK;
    int32_t mTable[kTableSize];

private:
    int Step();
};

static_assert(sizeof(KespRandom) == 59 * sizeof(int32_t), "KespRandom is 59 words");
static_assert(std::is_standard_layout_v<KespRandom> && std::is_trivially_copyable_v<KespRandom>,
              "KespRandom is copied and saved as plain words");
static_assert(offsetof(KespRandom, mSeed) == 0 && offsetof(KespRandom, mResolution) == 4 &&
                  offsetof(KespRandom, mJ) == 8 && offsetof(KespRandom, mK) == 12 && offsetof(KespRandom, mTable) == 16,
              "KespRandom word order");

// The engine's general generator (cosmetic randomness), and the name engine
// code reaches it by.
extern KespRandom gRandom;
extern KespRandom& gRand;

inline int KespRandom::Step() {
    uint32_t j = static_cast<uint32_t>(mJ);
    uint32_t k = static_cast<uint32_t>(mK);
    // Indices written from outside (restored or mixed states) could lie out
    // of range; keep every access inside the table.
    if (j >= kTableSize || k >= kTableSize) [[unlikely]] {
        j %= kTableSize;
        k %= kTableSize;
    }
    uint32_t v = (static_cast<uint32_t>(mTable[k]) + static_cast<uint32_t>(mTable[j])) & kWordMask;
    mTable[j] = static_cast<int32_t>(v);
    mJ = static_cast<int32_t>(j + 1 == kTableSize ? 0 : j + 1);
    mK = static_cast<int32_t>(k + 1 == kTableSize ? 0 : k + 1);
    return static_cast<int>(v >> 6);
}

inline int KespRandom::Generate() { return Step(); }

inline int KespRandom::Get(int n) {
    if (n == 0) return 0;
    // The least power of two not below n, at least 2; 64-bit so that n above
    // 2^30 cannot overflow it. Negative n keeps 2.
    const uint64_t p = n > 2 ? std::bit_ceil(static_cast<uint64_t>(n)) : uint64_t{2};
    int masked = static_cast<int>(static_cast<uint64_t>(Step()) & (p - 1));
    // masked >= 0, so neither INT_MIN nor -1 as divisor can overflow.
    return masked % n;
}

inline float KespRandom::GetFraction() {
    int n = static_cast<int>(static_cast<uint32_t>(mResolution) + 1u);
    return static_cast<float>(Get(n)) / static_cast<float>(mResolution);
}
