#include "engine/foundation/kesp_random.h"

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
