#include "engine/foundation/kesp_random.h"

#include <algorithm>

#include "engine/foundation/host.h"

// Constant-initialised: every word 0 except the resolution.
constinit KespRandom gRandom;
KespRandom& gRand = gRandom;

void KespRandom::Seed(int seed) {
    if (seed == -1) seed = Host().Tick();
    mSeed = seed;
    mJ = 0;
    mK = kLag;
    mTable[0] = static_cast<int32_t>(static_cast<uint32_t>(seed) & kWordMask);
    mTable[1] = 1;
    for (int i = 2; i < kTableSize; ++i)
        mTable[i] = static_cast<int32_t>((static_cast<uint32_t>(mTable[i - 1]) + static_cast<uint32_t>(mTable[i - 2])) &
                                         kWordMask);
}

void KespRandom::Skip(int count) {
    if (count <= 0) return;
    uint32_t j = static_cast<uint32_t>(mJ);
    uint32_t k = static_cast<uint32_t>(mK);
    if (j >= kTableSize || k >= kTableSize) {
        j %= kTableSize;
        k %= kTableSize;
    }
    uint32_t left = static_cast<uint32_t>(count);
    while (left > 0) {
        // A run in which neither index wraps; its steps stay in order, since
        // a word written early in the run may be read later in it.
        const uint32_t run = std::min({left, kTableSize - j, kTableSize - k});
        for (uint32_t i = 0; i < run; ++i)
            mTable[j + i] = static_cast<int32_t>(
                (static_cast<uint32_t>(mTable[k + i]) + static_cast<uint32_t>(mTable[j + i])) & kWordMask);
        j += run;
        k += run;
        if (j == kTableSize) j = 0;
        if (k == kTableSize) k = 0;
        left -= run;
    }
    mJ = static_cast<int32_t>(j);
    mK = static_cast<int32_t>(k);
}
