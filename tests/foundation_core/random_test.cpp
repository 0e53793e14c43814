/*
 * Checks a table-based additive generator against fixed sequences, a mirror instance and
 * hand-placed table words. A step adds the words at mJ and mK modulo 2^30, stores the sum at mJ,
 * moves both indices on by one around the 55 entries and returns the sum shifted right by 6, a
 * 24-bit draw. Get(n) masks that draw and takes it modulo n; GetFraction reduces it to a multiple
 * of 1/100000. Comparing two instances with memcmp covers the whole state, so it also catches a
 * step too many or too few.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_random.h"

namespace {

KespRandom Seeded(int seed) {
    KespRandom r;
    r.Seed(seed);
    return r;
}

// The raw 30-bit value of the next step, read from the table it writes.
int RawStep(KespRandom& r) {
    // The index has to be read before the step, because Generate stores at mJ and then moves it
    // on. Valid while mJ is within 0 to 54.
    int j = r.mJ;
    r.Generate();
    return r.mTable[j];
}

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// A named sequence: what to draw, from which seed, and what must come out.
struct Golden {
    std::string name;
    int seed;
    // long long holds int draws, raw words and 32-bit float patterns alike, so one type of
    // expected list serves them all.
    std::function<long long(KespRandom&)> draw;
    std::vector<long long> expected;
};

std::function<long long(KespRandom&)> GetOf(int n) {
    return [n](KespRandom& r) { return r.Get(n); };
}
long long GenerateOf(KespRandom& r) { return r.Generate(); }
long long FractionBits(KespRandom& r) { return Bits(r.GetFraction()); }
long long Raw(KespRandom& r) { return RawStep(r); }

void PrintTo(const Golden& g, std::ostream* os) { *os << g.name; }

class KespRandomGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(KespRandomGolden, ReproducesSequence) {
    const Golden& g = GetParam();
    KespRandom r = Seeded(g.seed);
    std::vector<long long> got;
    for (size_t i = 0; i < g.expected.size(); ++i) got.push_back(g.draw(r));
    EXPECT_EQ(got, g.expected);
}

// Seed 1 by hand: table entry 0 is 1 and entry 31 is 2178309, so the first raw sum is 2178310.
// Shifted right by 6 it gives 34036. Get(100) masks that with 127 to 116 and returns 116 % 100 =
// 16; Get(6) masks with 7 and returns 4.
std::vector<Golden> GoldenCases() {
    return {
        // Worked values of the generator's definition.
        {"Seed1Raw", 1, Raw, {2178310, 3524579, 5702889, 9227468, 14930357}},
        {"Seed1Generate", 1, GenerateOf, {34036, 55071, 89107, 144179, 233286, 377466, 610752, 988218}},
        {"Seed1Get100", 1, GetOf(100), {16, 31, 19, 51, 70, 22, 64, 58, 23, 54}},
        {"Seed1Get6", 1, GetOf(6), {4, 1, 3, 3, 0, 2, 0, 2, 3, 0}},
        {"Seed1Get256", 1, GetOf(256), {244, 31, 19, 51, 70, 122, 192, 58, 251, 54, 50, 104, 155, 3, 159, 162}},
        {"Seed12345Generate", 12345, GenerateOf, {9518999, 8058464, 800248, 8858713, 9658962, 1740460}},
        {"Seed12345Get10", 12345, GetOf(10), {7, 0, 8, 9, 2, 2, 5, 1, 0, 6}},
        // From tools/kesp_random_model.py, an independent model of the generator.
        {"Seed0Get6", 0, GetOf(6), {3, 4, 1, 3, 3, 0, 2, 0, 2, 3, 0, 2, 0, 3, 3, 1}},
        {"Seed7Get6", 7, GetOf(6), {1, 4, 4, 0, 4, 5, 1, 0, 0, 1, 0, 0, 0, 0, 1, 2}},
        {"SeedMinus2Get6", -2, GetOf(6), {2, 5, 1, 4, 3, 0, 4, 4, 1, 5, 1, 5, 4, 1, 5, 1}},
        {"Seed987654321Get6", 987654321, GetOf(6), {4, 1, 4, 3, 1, 3, 2, 5, 0, 5, 0, 3, 1, 5, 1, 5}},
        {"SeedIntMaxGet6", INT_MAX, GetOf(6), {2, 0, 3, 4, 1, 3, 3, 0, 2, 0, 2, 3, 0, 2, 0, 3}},
        {"Seed7Get1000", 7, GetOf(1000), {423, 36, 460, 496, 956, 429, 361, 790}},
        {"SeedMinus2Get1000", -2, GetOf(1000), {154, 157, 311, 468, 779, 224, 4, 204}},
        {"Seed987654321Get1000", 987654321, GetOf(1000), {388, 31, 420, 451, 871, 299, 146, 445}},
        {"SeedIntMinGet1000", INT_MIN, GetOf(1000), {555, 244, 799, 19, 819, 838, 634, 448}},
        {"Seed0FractionBits",
         0,
         FractionBits,
         {0x3e5765fe, 0x3eae43aa, 0x3f0cfb55, 0x3f641d2a, 0x3e063737, 0x3cb549f9}},
        {"Seed7FractionBits",
         7,
         FractionBits,
         {0x3df689ca, 0x3f008af0, 0x3e9fa440, 0x3f505d10, 0x3e00ba1f, 0x3f21018e}},
        {"SeedMinus2FractionBits",
         -2,
         FractionBits,
         {0x3e85a858, 0x3e6be37e, 0x3e39096c, 0x3dcd844d, 0x3f7868dc, 0x3f428f5c}},
        {"Seed987654321FractionBits",
         987654321,
         FractionBits,
         {0x3f42fad7, 0x3d0d79d1, 0x3ef890d6, 0x3e56555c, 0x3f31ddc2, 0x3f6773c1}},
        {"SeedMinus2Generate", -2, GenerateOf, {16772250, 16769181, 16764215, 16756180, 16743179, 16722144}},
        {"Seed987654321Generate", 987654321, GenerateOf, {15411588, 9540639, 8175012, 938435, 9113447, 10051883}},
    };
}

INSTANTIATE_TEST_SUITE_P(Sequences, KespRandomGolden, ::testing::ValuesIn(GoldenCases()),
                         [](const ::testing::TestParamInfo<Golden>& info) { return info.param.name; });

// Draws are masked with 131071, reduced modulo 100001 and divided by 100000. The fifth draw,
// 233286, becomes 102214, then 2213, hence 0.02213.
TEST(KespRandom, WorkedFractionsAreTheDecimals) {
    KespRandom r = Seeded(1);
    for (float expected : {0.34036f, 0.55071f, 0.89107f, 0.13107f, 0.02213f, 0.15321f})
        EXPECT_EQ(Bits(r.GetFraction()), Bits(expected));
}

TEST(KespRandom, LongMixedRunMatchesModel) {
    // Get(n) over sizes that cover n = 1, powers of two, n above 2^24 and 2^30,
    // and negative n; the totals and the final ring come from the model.
    const int sizes[] = {1, 2, 3, 6, 10, 100, 255, 256, 1 << 20, (1 << 24) + 3, (1 << 30) + 1, INT_MAX, -1, -7};
    const int kSizes = sizeof(sizes) / sizeof(sizes[0]);
    KespRandom r = Seeded(42);
    long long sum = 0;
    std::vector<int> last;
    for (int i = 0; i < 1000; ++i) {
        int v = r.Get(sizes[i % kSizes]);
        sum += v;
        last.push_back(v);
    }
    EXPECT_EQ(sum, 1762020651LL);
    EXPECT_EQ(std::vector<int>(last.end() - 8, last.end()), (std::vector<int>{0, 1, 0, 1, 2, 1, 7, 40}));
    // No size is 0, so 1000 calls are 1000 steps: 1000 % 55 = 10, and mK stays 31 ahead at 41.
    EXPECT_EQ(r.mJ, 10);
    EXPECT_EQ(r.mK, 41);
    EXPECT_EQ(r.mTable[0], 186714382);
    EXPECT_EQ(r.mTable[1], 51186340);
    EXPECT_EQ(r.mTable[2], 309000940);
    EXPECT_EQ(r.mTable[3], 512525523);
    EXPECT_EQ(r.mTable[4], 634166799);
    EXPECT_EQ(r.mTable[54], 405169839);
}

TEST(KespRandom, LayoutIsFiftyNineWordsInOrder) {
    KespRandom r = Seeded(12345);
    int32_t words[59];
    // The 59 words are seed, resolution, mJ, mK and 55 table entries. Equal sizes rule out
    // padding, so the memcmp checks in other tests compare nothing but state.
    static_assert(sizeof(words) == sizeof(KespRandom));
    std::memcpy(words, &r, sizeof words);
    EXPECT_EQ(words[0], 12345);   // seed
    EXPECT_EQ(words[1], 100000);  // resolution
    EXPECT_EQ(words[2], 0);       // j
    EXPECT_EQ(words[3], 31);      // k
    EXPECT_EQ(std::vector<int32_t>(words + 4, words + 10),
              (std::vector<int32_t>{12345, 1, 12346, 12347, 24693, 37040}));
}

TEST(KespRandom, SeedBuildsFibonacciTable) {
    KespRandom r = Seeded(1);
    // From entry 2 on, an entry is the sum of the two before it, kept to 30 bits: entry 31 is
    // still the exact Fibonacci number, while entry 54 is reduced from 139583862445.
    EXPECT_EQ(r.mTable[31], 2178309);
    EXPECT_EQ(r.mTable[54], 1071167149);
    for (int i = 0; i < KespRandom::kTableSize; ++i) {
        EXPECT_GE(r.mTable[i], 0);
        EXPECT_LT(r.mTable[i], 1 << 30);
    }
}

TEST(KespRandom, IndicesAdvanceTogether) {
    KespRandom r = Seeded(99);
    for (int i = 0; i < 5; ++i) r.Generate();
    EXPECT_EQ(r.mJ, 5);
    EXPECT_EQ(r.mK, 36);
    // Fifty more steps make 55, one full turn, which brings both indices back to their start.
    // Get(7) takes one step, like Generate.
    for (int i = 5; i < 55; ++i) r.Get(7);
    EXPECT_EQ(r.mJ, 0);
    EXPECT_EQ(r.mK, 31);
}

TEST(KespRandom, GetZeroTakesNoStepAndGetOneTakesOne) {
    KespRandom r = Seeded(5);
    KespRandom before = r;
    EXPECT_EQ(r.Get(0), 0);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);

    EXPECT_EQ(r.Get(1), 0);
    EXPECT_EQ(r.mJ, 1);
    // One Generate on the copy must give the same state, so Get(1) uses up a step although its
    // result can't be anything but 0.
    before.Generate();
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

TEST(KespRandom, NegativeSeeds) {
    KespRandom r = Seeded(-2);
    EXPECT_EQ(r.mSeed, -2);
    // The table gets the low 30 bits, so -2 becomes 2^30 - 2 and INT_MIN becomes 0, while mSeed
    // keeps the number as given.
    EXPECT_EQ(r.mTable[0], (1 << 30) - 2);
    EXPECT_EQ(r.mTable[1], 1);

    // Only -1 means "the tick"; other negatives are plain seeds.
    KespRandom m = Seeded(INT_MIN);
    EXPECT_EQ(m.mSeed, INT_MIN);
    EXPECT_EQ(m.mTable[0], 0);
}

TEST(KespRandom, SeedMinusOneTakesTheTick) {
    struct FixedClock : HostServices {
        int Tick() override { return 777; }
    } clock;
    ScopedHost scoped(&clock);
    KespRandom r = Seeded(-1);
    // mSeed records the tick instead of -1, so the sequence can be repeated by seeding with 777.
    EXPECT_EQ(r.mSeed, 777);
    KespRandom expected = Seeded(777);
    EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0);
}

TEST(KespRandom, SameSeedSameMixedSequenceAndCopiesContinue) {
    KespRandom a = Seeded(2024);
    KespRandom b = Seeded(2024);
    KespRandom copy;
    for (int i = 0; i < 300; ++i) {
        // Copied before the draw of round 150, so the replay below has to cover rounds 0 to 149.
        if (i == 150) copy = a;
        switch (i % 4) {
            case 0:
                EXPECT_EQ(a.Get(i + 1), b.Get(i + 1));
                break;
            case 1:
                EXPECT_EQ(a.Generate(), b.Generate());
                break;
            case 2:
                EXPECT_EQ(Bits(a.GetFraction()), Bits(b.GetFraction()));
                break;
            default:
                EXPECT_EQ(a.Get(0), b.Get(0));
        }
    }
    KespRandom again = Seeded(2024);
    for (int i = 0; i < 150; ++i) {
        if (i % 4 == 0) again.Get(i + 1);
        if (i % 4 == 1) again.Generate();
        if (i % 4 == 2) again.GetFraction();
    }
    for (int i = 0; i < 100; ++i) EXPECT_EQ(copy.Generate(), again.Generate());
}

TEST(KespRandom, UnseededInstancesDrawZero) {
    static KespRandom unseeded;  // static storage: every word but the resolution is 0
    KespRandom local;
    for (KespRandom* r : {&unseeded, &local}) {
        EXPECT_EQ(r->mResolution, 100000);
        // With a table of zeros each sum is 0, so draws stay 0 however many steps are taken. Two
        // draws in each of 60 rounds make 120 steps.
        for (int i = 0; i < 60; ++i) {
            EXPECT_EQ(r->Get(1000), 0);
            EXPECT_EQ(Bits(r->GetFraction()), Bits(0.0f));
        }
        EXPECT_EQ(r->mJ, 120 % 55);  // the indices still advance
    }
}

TEST(KespRandom, GlobalGeneratorStartsZeroedAndIsTheReference) {
    EXPECT_EQ(&gRand, &gRandom);
    EXPECT_EQ(gRandom.mResolution, 100000);
}

TEST(KespRandom, GetSixFavoursZeroAndOne) {
    KespRandom r = Seeded(31337);
    int counts[6] = {};
    // Masking with 7 gives 0 to 7, and 6 and 7 wrap to 0 and 1. Of 80000 draws, 20000 each are
    // expected for 0 and 1 and 10000 for each other value, within 5 percent.
    const int kDraws = 80000;
    for (int i = 0; i < kDraws; ++i) counts[r.Get(6)]++;
    // 0 and 1 come from two of eight masked values, 2 to 5 from one.
    for (int v = 0; v < 6; ++v) {
        double expected = kDraws * (v < 2 ? 2.0 : 1.0) / 8.0;
        EXPECT_NEAR(counts[v], expected, expected * 0.05) << "value " << v;
    }
}

TEST(KespRandom, FractionHitsBothEnds) {
    // Place the next step's sum directly: mTable[mJ] + mTable[mK].
    KespRandom r = Seeded(3);
    r.mTable[r.mJ] = 0;
    r.mTable[r.mK] = 0;
    EXPECT_EQ(Bits(r.GetFraction()), Bits(0.0f));

    r.mTable[r.mJ] = 0;
    // The shift by 6 cancels the one in the step, so the draw is exactly 100000, the largest
    // remainder modulo 100001, and the fraction reaches 1.0. Both indices have moved since the
    // last call and are read anew.
    r.mTable[r.mK] = 100000 << 6;
    EXPECT_EQ(Bits(r.GetFraction()), Bits(1.0f));

    // 131071 masks to 131071, which modulo 100001 is 31070.
    r.mTable[r.mJ] = 131071 << 6;
    r.mTable[r.mK] = 0;
    EXPECT_EQ(Bits(r.GetFraction()), Bits(31070.0f / 100000.0f));
}

struct LargeCase {
    const char* name;
    int n;
};

void PrintTo(const LargeCase& c, std::ostream* os) { *os << c.name; }

class KespRandomRange : public ::testing::TestWithParam<LargeCase> {};

TEST_P(KespRandomRange, MatchesMaskThenModulo) {
    const int n = GetParam().n;
    KespRandom r = Seeded(8);
    KespRandom mirror = r;
    for (int i = 0; i < 200; ++i) {
        int d = mirror.Generate();
        // Needs 64 bits because p reaches 2^31 for sizes above 2^30. A negative n skips the
        // doubling, which leaves a mask of 1.
        long long p = 2;
        while (n > 0 && p < n) p *= 2;
        long long masked = d & (p - 1);
        int expected = static_cast<int>(masked % n);
        int got = r.Get(n);
        ASSERT_EQ(got, expected) << "draw " << i;
        if (n > 0) {
            EXPECT_GE(got, 0);
            EXPECT_LT(got, n);
        }
    }
    EXPECT_EQ(std::memcmp(&r, &mirror, sizeof r), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, KespRandomRange,
                         ::testing::Values(LargeCase{"One", 1}, LargeCase{"Six", 6}, LargeCase{"PowerOfTwo", 1 << 12},
                                           LargeCase{"Above24Bits", (1 << 24) + 1},
                                           LargeCase{"Above30Bits", (1 << 30) + 1}, LargeCase{"IntMax", INT_MAX},
                                           LargeCase{"MinusOne", -1}, LargeCase{"MinusSeven", -7},
                                           LargeCase{"IntMin", INT_MIN}),
                         [](const ::testing::TestParamInfo<LargeCase>& info) { return std::string(info.param.name); });

// The mask of Get(n) by its definition: the least power of two not below n,
// at least 2, counted up one doubling at a time; 2 for negative n.
long long DefinedMask(int n) {
    long long p = 2;
    while (n > 0 && p < n) p *= 2;
    return p - 1;
}

TEST(KespRandom, MaskMatchesItsDefinitionAtEveryEdge) {
    std::vector<int> sizes = {0, 1, 2, 3, 4, 5, -1, -2, -3, INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1, 100001};
    for (int bit = 0; bit <= 30; ++bit) {
        const int power = 1 << bit;
        for (int n : {power - 1, power, power + 1}) sizes.push_back(n);
    }
    for (int n : sizes) {
        // Size -1 seeds from the tick, so its draws aren't fixed; copying r to mirror keeps the
        // comparison valid all the same.
        KespRandom r = Seeded(n);
        KespRandom mirror = r;
        // Raw draws with every low bit set and clear, then ordinary ones.
        for (int raw : {(1 << 24) - 1, 0, 1 << 23, 0x555555, 0xAAAAAA}) {
            // Puts the chosen draw in place: with the other word 0 the sum is raw << 6, at most
            // 2^30 - 64, and shifts back to raw. mJ and mK differ here, so the second write
            // doesn't undo the first.
            r.mTable[r.mJ] = raw << 6;
            r.mTable[r.mK] = 0;
            mirror = r;
            // Zero is split off because n % 0 is undefined, and mirror must then take no step, as
            // Get(0) takes none.
            const long long expected = n == 0 ? 0 : (mirror.Generate() & DefinedMask(n)) % n;
            ASSERT_EQ(r.Get(n), expected) << "n " << n << " raw " << raw;
            ASSERT_EQ(std::memcmp(&r, &mirror, sizeof r), 0) << "n " << n;
        }
        for (int i = 0; i < 64; ++i) {
            const long long expected = n == 0 ? 0 : (mirror.Generate() & DefinedMask(n)) % n;
            ASSERT_EQ(r.Get(n), expected) << "n " << n << " draw " << i;
        }
        EXPECT_EQ(std::memcmp(&r, &mirror, sizeof r), 0) << "n " << n;
    }
}

TEST(KespRandom, SkipLeavesTheWordsOfThatManySteps) {
    struct Start {
        const char* name;
        int steps;  // taken after the seed
        int j, k;   // then written, unless -2
    };
    const Start starts[] = {
        {"Seeded", 0, -2, -2},  {"Stepped", 17, -2, -2}, {"BeforeWrap", 54, -2, -2},  {"SameIndex", 5, 3, 3},
        {"KBelowJ", 5, 40, 10}, {"JAtEnd", 5, 54, 0},    {"OutOfRange", 5, -1, 1000}, {"IntMin", 5, INT_MIN, 7},
    };
    for (const Start& start : starts) {
        // Several counts sit around 24, 31 and 55. From seeded indices, a word written at mJ is
        // read through mK 24 steps later (55 - 31) and through mJ after 55, so skipping in bulk
        // has to respect those distances. Counts of 0 and below must change nothing.
        for (int count : {0, -5, 1, 23, 24, 25, 30, 31, 32, 54, 55, 56, 110, 1001, 15360, 32768}) {
            KespRandom r = Seeded(99);
            for (int i = 0; i < start.steps; ++i) r.Generate();
            if (start.j != -2) {
                r.mJ = start.j;
                r.mK = start.k;
            }
            KespRandom mirror = r;
            for (int i = 0; i < count; ++i) mirror.Generate();
            r.Skip(count);
            ASSERT_EQ(std::memcmp(&r, &mirror, sizeof r), 0) << start.name << " count " << count;
            EXPECT_EQ(r.Generate(), mirror.Generate()) << start.name << " count " << count;
        }
    }
}

TEST(KespRandom, AboveTwentyFourBitsResultIsTheDraw) {
    KespRandom r = Seeded(11);
    KespRandom mirror = r;
    // The mask for INT_MAX covers all 24 bits and the modulus is larger than the draw, so neither
    // operation alters it.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(r.Get(INT_MAX), mirror.Generate());
}

TEST(KespRandom, NegativeSizesGiveLowestBit) {
    KespRandom r = Seeded(11);
    KespRandom mirror = r;
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(r.Get(-1), 0);
        mirror.Generate();
    }
    // % takes its sign from the left operand, so a masked 0 or 1 is unchanged by -9 but becomes 0
    // under -1.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(r.Get(-9), mirror.Generate() & 1);
}

TEST(KespRandom, RestoredSequenceContinues) {
    KespRandom r = Seeded(77);
    for (int i = 0; i < 40; ++i) r.Generate();
    // The 57 words are mJ, mK and the table, copied as one stretch in layout order. Seed and
    // resolution stay behind; the draws don't depend on the seed word.
    int32_t saved[57];
    std::memcpy(saved, &r.mJ, sizeof saved);
    std::vector<int> expected;
    for (int i = 0; i < 70; ++i) expected.push_back(r.Get(1 << 16));

    KespRandom restored = Seeded(1);
    std::memcpy(&restored.mJ, saved, sizeof saved);
    for (int v : expected) EXPECT_EQ(restored.Get(1 << 16), v);
}

TEST(KespRandom, MixingIntoTheNextWordChangesTheNextDraw) {
    KespRandom a = Seeded(500);
    KespRandom b = a;
    // The & keeps the changed word within kWordMask, and later draws must still be below 2^24.
    b.mTable[b.mJ] ^= 0x2AAAAAAA & static_cast<int>(KespRandom::kWordMask);
    EXPECT_NE(a.Generate(), b.Generate());
    for (int i = 0; i < 200; ++i) {
        int v = b.Generate();
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 1 << 24);
    }
}

TEST(KespRandom, DamagedIndicesStayInsideTheTable) {
    // A state written from outside with indices out of range must not read
    // or write outside the table (the sanitizer build checks the accesses).
    for (int bad : {-1, 55, 1000, INT_MIN, INT_MAX}) {
        KespRandom r = Seeded(4);
        r.mJ = bad;
        r.mK = bad;
        for (int i = 0; i < 120; ++i) {
            int v = r.Get(100);
            EXPECT_GE(v, 0);
            EXPECT_LT(v, 100);
            // The first step already has to bring mJ back into range; 120 draws take it round the
            // table more than twice.
            EXPECT_GE(r.mJ, 0);
            EXPECT_LT(r.mJ, 55);
        }
    }
}

}  // namespace
