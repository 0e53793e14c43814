// The BeepBox tables, the chip, sine and drum waves and the transform.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/kesp_random.h"
#include "game/music/beepbox_config.h"
#include "game/music/beepbox_song.h"
#include "tests/support/music_support.h"

namespace {

using music_test::ConsoleCapture;

// Widens each entry to double, so float, int and bool tables can all be compared against one
// vector type. Widening a float is exact, so a rounding done when the table was stored still
// shows.
template <class T>
std::vector<double> Values(const Array<T>& table) {
    std::vector<double> out;
    for (int i = 0; i < table.mSize; ++i) out.push_back(static_cast<double>(table.mData[i]));
    return out;
}

// Operator lists as "2 3 4|-|-|-" per entry.
std::vector<std::string> Lists(const Array<ReadOnlyArray<ReadOnlyArray<int>>>& table) {
    std::vector<std::string> out;
    for (int e = 0; e < table.mSize; ++e) {
        std::string row;
        const auto& entry = table.mData[e];
        for (int op = 0; op < entry.mSize; ++op) {
            if (op) row += "|";
            const auto& list = entry.mData[op];
            // An empty list gets a dash, so each operator keeps its place between the bars and a
            // missing list can't pass for an empty one.
            if (list.mSize == 0) row += "-";
            for (int i = 0; i < list.mSize; ++i) row += (i ? " " : "") + std::to_string(list.mData[i]);
        }
        out.push_back(row);
    }
    return out;
}

// Flattens the rows, four numbers each, into one run. A row of another length is reported with
// EXPECT, because ASSERT can't be used in a function that returns a value, and the remaining rows
// are still collected.
std::vector<double> Rows(const Array<ReadOnlyArray<int>>& table) {
    std::vector<double> out;
    for (int e = 0; e < table.mSize; ++e) {
        EXPECT_EQ(table.mData[e].mSize, 4);
        for (int i = 0; i < table.mData[e].mSize; ++i) out.push_back(table.mData[e].mData[i]);
    }
    return out;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own freshly
// constructed tables and no drum wave made by another test.
class BeepBoxTables : public ::testing::Test {
protected:
    BeepBoxConfig config;
};

TEST_F(BeepBoxTables, EveryTableHoldsItsValues) {
    struct Case {
        const char* name;
        std::vector<double> actual;
        std::vector<double> expected;
    };
    const BeepBoxConfig& c = config;
    // The per-algorithm tables share one index and must stay the same length: 13 carrier counts,
    // 13 modulator entries and 52 associated carriers, which is 13 rows of four. The largest
    // number in a carrier row equals that algorithm's count; row 5 is 1, 2, 1, 2 and its count is
    // 2.
    std::vector<Case> cases = {
        {"keyBasePitches", Values(c.keyBasePitches), {23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12}},
        {"rhythmPartsPerBeat", Values(c.rhythmPartsPerBeat), {3, 4, 6, 8}},
        {"chipWaveVolumes", Values(c.chipWaveVolumes), {1.0, 0.5, 0.5, 0.5, 0.65, 0.5, 0.4, 0.4, 0.94}},
        {"drumWaveVolumes", Values(c.drumWaveVolumes), {0.25, 1.0, 0.4, 0.3, 1.5}},
        {"drumWaveBasePitches", Values(c.drumWaveBasePitches), {69, 69, 69, 69, 96}},
        {"drumWavePitchFilterMults", Values(c.drumWavePitchFilterMults), {100, 8, 100, 100, 1}},
        {"drumWavePitchFiltered", Values(c.drumWavePitchFiltered), {0, 1, 0, 0, 1}},
        {"filterBaseOctaves", Values(c.filterBaseOctaves), {0, 2, 3.5, 5, 1, 2.5, 4}},
        {"filterDecayRates", Values(c.filterDecayRates), {0, 0, 0, 0, 10, 7, 4}},
        {"filterVolumes", Values(c.filterVolumes), {0.2, 0.4, 0.7, 1.0, 0.5, 0.75, 1.0}},
        {"effectVibratoAmplitudes", Values(c.effectVibratoAmplitudes), {0, 0.15, 0.3, 0.45, 0, 0}},
        {"effectTremoloAmplitudes", Values(c.effectTremoloAmplitudes), {0, 0, 0, 0, 0.25, 0.5}},
        {"effectVibratoDelays", Values(c.effectVibratoDelays), {0, 0, 3, 0, 0, 0}},
        {"chorusIntervals", Values(c.chorusIntervals), {0, 0.02, 0.05, 0.1, 0.25, 3.5, 6, 0.02, 0.05}},
        {"chorusOffsets", Values(c.chorusOffsets), {0, 0, 0, 0, 0, 3.5, 6, 0, 0}},
        {"chorusVolumes", Values(c.chorusVolumes), {0.7, 0.8, 1.0, 1.0, 0.9, 0.9, 0.8, 1.0, 1.0}},
        {"chorusSigns", Values(c.chorusSigns), {1, 1, 1, 1, 1, 1, 1, -1, 1}},
        {"chorusHarmonizes", Values(c.chorusHarmonizes), {0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"volumeAttenuations", Values(c.volumeAttenuations), {0, 0.5, 1.0, 1.5, 2.0, -1}},
        {"envelopeCurveTypes", Values(c.envelopeCurveTypes), {0, 1, 2, 3, 3, 3, 4, 4, 4, 4, 4, 4, 5, 5, 5}},
        {"algorithmAssociatedCarriers",
         Rows(c.algorithmAssociatedCarriers),
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 2, 1, 2,
          2, 2, 1, 2, 2, 2, 1, 2, 2, 2, 1, 2, 2, 2, 1, 2, 3, 3, 1, 2, 3, 3, 1, 2, 3, 4}},
        {"algorithmCarrierCounts", Values(c.algorithmCarrierCounts), {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 4}},
        {"carrierIntervals", Values(c.carrierIntervals), {0, 0.04, -0.073, 0.091}},
        {"operatorFrequencyRatios",
         Values(c.operatorFrequencyRatios),
         {1, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 16, 20}},
        {"operatorFrequencyOffsets",
         Values(c.operatorFrequencyOffsets),
         {0, 1.5, 0, -1.3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"operatorAmplitudeSigns", Values(c.operatorAmplitudeSigns), {1, -1, 1, -1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"envelopeSpeeds", Values(c.envelopeSpeeds), {0, 0, 0, 32, 8, 2, 32, 8, 2, 32, 8, 2, 4, 2, 1}},
        {"envelopeInverted", Values(c.envelopeInverted), {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        // The sizes must match before the loop indexes both vectors, so a mismatch ends the test
        // here instead of reading past the shorter one.
        ASSERT_EQ(k.actual.size(), k.expected.size()) << k.name;
        // The expected literal takes the same trip through float as the table value. 0.65 has no
        // exact float, so comparing with the double 0.65 would fail, while 0.5 passes through
        // unchanged.
        for (size_t i = 0; i < k.expected.size(); ++i)
            EXPECT_EQ(k.actual[i], static_cast<double>(static_cast<float>(k.expected[i]))) << k.name << "[" << i << "]";
    }
    EXPECT_EQ(
        Lists(c.algorithmModulators),
        (std::vector<std::string>{"2 3 4|-|-|-", "2 3|-|4|-", "2|3 4|-|-", "2 3|4|4|-", "2|3|4|-", "3|4|-|-",
                                  "-|3 4|-|-", "-|3|4|-", "3|3|4|-", "3 4|3 4|-|-", "-|-|4|-", "4|4|4|-", "-|-|-|-"}));
    EXPECT_EQ(Lists(c.feedbackSources),
              (std::vector<std::string>{"1|-|-|-", "-|2|-|-", "-|-|3|-", "-|-|-|4", "1|2|-|-", "-|-|3|4", "1|2|3|-",
                                        "-|2|3|4", "1|2|3|4", "-|1|-|-", "-|-|1|-", "-|-|-|1", "-|-|2|-", "-|-|-|2",
                                        "-|-|-|3", "-|-|1|2", "-|-|2|1", "-|1|2|3"}));
    EXPECT_EQ(c.sineWaveLength, 256);
    // Construction leaves the drum waves empty; their samples appear only once a wave is asked
    // for.
    for (const auto& wave : c.drumWaves) EXPECT_EQ(wave.mSize, 0);
}

// The chip waves as the tables describe them, before centring.
std::vector<std::vector<double>> RawChipWaves() {
    std::vector<std::vector<double>> w(9);
    // Wave 0 is a triangle of 32 samples. It climbs 1/15, 3/15 up to 15/15, falls from 15/15 back
    // to 1/15, so the peak stands twice, and then repeats with the sign turned.
    for (int k = 0; k < 8; ++k) w[0].push_back((2.0 * k + 1) / 15);
    for (int k = 0; k < 8; ++k) w[0].push_back((15.0 - 2 * k) / 15);
    // The minus makes a temporary value before push_back can move the storage, so reading the
    // vector while it grows is well defined.
    for (int k = 0; k < 16; ++k) w[0].push_back(-w[0][k]);
    w[1] = {1, -1};
    w[2] = {1, -1, -1, -1};
    w[3] = {1, -1, -1, -1, -1, -1, -1, -1};
    // Wave 4 is a sawtooth of 32 samples: 1/31 up to 31/31, a jump to -31/31, then up again to
    // -1/31. The halves cancel, so its mean is zero.
    for (int k = 0; k < 16; ++k) w[4].push_back((2.0 * k + 1) / 31);
    for (int k = 0; k < 16; ++k) w[4].push_back(-(31.0 - 2 * k) / 31);
    w[5] = {0, -0.2, -0.4, -0.6, -0.8, -1, 1, -0.8, -0.6, -0.4, -0.2, 1, 0.8, 0.6, 0.4, 0.2};
    w[6] = {1, 1, 1, 1, 1, -1, -1, -1, 1, 1, 1, 1, -1, -1, -1, -1};
    w[7] = {1, -1, 1, -1, 1, 0};
    w[8] = {0, 0.2, 0.4, 0.5, 0.6, 0.7, 0.8, 0.85, 0.9, 0.95};
    // Wave 8 has 10 rising samples, 15 at the top, 19 falling through zero, 11 at the bottom and 9
    // rising, 64 in all. The flat parts differ by four samples, which leaves a mean of 4/64, or
    // 0.0625.
    w[8].insert(w[8].end(), 15, 1.0);
    for (double v :
         {0.95, 0.9, 0.85, 0.8, 0.7, 0.6, 0.5, 0.4, 0.2, 0.0, -0.2, -0.4, -0.5, -0.6, -0.7, -0.8, -0.85, -0.9, -0.95})
        w[8].push_back(v);
    w[8].insert(w[8].end(), 11, -1.0);
    for (double v : {-0.95, -0.9, -0.85, -0.8, -0.7, -0.6, -0.5, -0.4, -0.2}) w[8].push_back(v);
    return w;
}

TEST_F(BeepBoxTables, ChipWavesAreTheRawWavesWithTheirMeanRemoved) {
    std::vector<std::vector<double>> raw = RawChipWaves();
    ASSERT_EQ(config.chipWaves.mSize, 9);
    // Each shift is the negated mean of the raw wave. Wave 3 has one 1 and seven -1, a sum of -6
    // over 8 samples, so its mean of -0.75 becomes a shift of 0.75.
    const std::vector<double> shifts = {0, 0, 0.5, 0.75, 0, 0.0625, -0.125, -1.0 / 6, -0.0625};
    for (int w = 0; w < 9; ++w) {
        const auto& wave = config.chipWaves.mData[w];
        ASSERT_EQ(wave.mSize, static_cast<int>(raw[w].size())) << "wave " << w;
        for (size_t i = 0; i < raw[w].size(); ++i)
            EXPECT_NEAR(wave.mData[i], raw[w][i] + shifts[w], 1e-12) << "wave " << w << " sample " << i;
    }
    // These two are compared exactly, because their means, 0 and -0.5, and all their samples are
    // exact in binary. The loop above needs its tolerance for waves such as 7, whose mean is 1/6.
    EXPECT_EQ(Values(config.chipWaves.mData[1]), (std::vector<double>{1, -1}));
    EXPECT_EQ(Values(config.chipWaves.mData[2]), (std::vector<double>{1.5, -0.5, -0.5, -0.5}));
    const auto& seven = config.chipWaves.mData[7];
    // Five alternating samples and a zero sum to 1, so 1/6 comes off each: 1 becomes 0.8333, -1
    // becomes -1.1667 and the closing 0 becomes -0.1667.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(seven.mData[i], i % 2 ? -1.1667 : 0.8333, 1e-4);
    EXPECT_NEAR(seven.mData[5], -0.1667, 1e-4);
}

TEST_F(BeepBoxTables, CenterWave) {
    Array<double> input;
    // The sum is -2 over four samples, so the mean is -0.5 and subtracting it raises each sample
    // by 0.5.
    for (double v : {1.0, -1.0, -1.0, -1.0}) input.Add(v);
    EXPECT_EQ(Values(BeepBoxConfig::CenterWave(input)), (std::vector<double>{1.5, -0.5, -0.5, -0.5}));
    // With no samples there is no mean to take, and the result has to be empty too.
    Array<double> empty;
    EXPECT_EQ(BeepBoxConfig::CenterWave(empty).mSize, 0);
    // The count goes through single precision: a mean of 1/3 is 1/3 in double.
    Array<double> three;
    for (double v : {1.0, 0.0, 0.0}) three.Add(v);
    // The comparison is exact on purpose. A quotient rounded to float would be off by about 1e-8
    // and fail here.
    EXPECT_EQ(BeepBoxConfig::CenterWave(three).mData[0], 1.0 - 1.0 / 3.0);
}

TEST_F(BeepBoxTables, SineWaveIsOnePeriodInSinglePrecision) {
    // There is one entry more than the 256 steps of the period, so the table also holds the end
    // point and index 256 can be read.
    ASSERT_EQ(config.sineWave.mSize, 257);
    // This is the float just below the one nearest to pi, short of pi by about 1.5e-7. That
    // shortfall is why the samples at 128 and 256 below are about 1.5e-7 and -3.0e-7 instead of
    // zero.
    const float pi = 3.1415925f;
    for (int i = 0; i <= 256; ++i) {
        // Only the product of pi and the index can round; doubling and dividing by 256 are exact
        // in binary. The angle stays a float, so std::sin picks its float overload, and a double
        // sine would not match bit for bit.
        float angle = ((pi * static_cast<float>(i)) * 2.0f) / 256.0f;
        EXPECT_EQ(config.sineWave.mData[i], static_cast<double>(std::sin(angle))) << i;
    }
    EXPECT_EQ(config.sineWave.mData[0], 0.0);
    EXPECT_EQ(config.sineWave.mData[64], 1.0);
    EXPECT_NEAR(config.sineWave.mData[128], 1.5e-7, 0.01e-7);
    EXPECT_EQ(config.sineWave.mData[192], -1.0);
    EXPECT_NEAR(config.sineWave.mData[256], -3.0e-7, 0.02e-7);
    EXPECT_EQ(config.GenerateSineWave().mSize, 257);
}

TEST(BeepBoxCountBits, PowersOfTwoAndTheRest) {
    ConsoleCapture console;
    ScopedHost host(&console);
    EXPECT_EQ(CountBits(1024), 10);
    EXPECT_EQ(CountBits(1), 0);
    // CountBits(1) is rightly 0, the same number a refused argument gives, so only the silent
    // console tells the two apart.
    EXPECT_TRUE(console.lines.empty());
    // Zero counts as no power of two: it answers 0 and writes the same line as 12 does.
    EXPECT_EQ(CountBits(0), 0);
    EXPECT_EQ(CountBits(12), 0);
    EXPECT_EQ(console.lines,
              (std::vector<std::string>{"BeepBox Error: Need pow^2 index!", "BeepBox Error: Need pow^2 index!"}));
}

// ---------------------------------------------------------------------------
// Drum waves

class BeepBoxDrumWaves : public ::testing::Test {
protected:
    // The drum waves draw from the global gRand. Each test starts it from a fixed seed, and
    // TearDown puts the saved generator back so that other tests don't see the draws made here.
    void SetUp() override {
        mSaved = gRand;
        gRand.Seed(20261214);
    }
    void TearDown() override { gRand = mSaved; }
    static bool SameState(const KespRandom& a, const KespRandom& b) {
        // Comparing the bytes covers the whole generator, its resolution included, without naming
        // the members. Equal states mean that both sides have advanced alike.
        return std::memcmp(&a, &b, sizeof(KespRandom)) == 0;
    }
    BeepBoxConfig config;
    KespRandom mSaved;
};

TEST_F(BeepBoxDrumWaves, RegisterWavesBeginAndRepeatAsTheirRegistersDo) {
    struct Case {
        int index;
        const char* begins;
        int period;
    };
    // The periods differ widely: 32767 is 2^15 - 1 and fills all but one sample of the wave, while
    // 255 and 39 repeat many times within the 32768 samples.
    const Case cases[] = {
        {0, "+--------------+-", 32767},
        {2, "+---------------+", 255},
        {3, "+---+-+++----++-", 39},
    };
    for (const Case& k : cases) {
        KespRandom before = gRand;
        const ReadOnlyArray<double>& wave = config.GetDrumWave(k.index);
        EXPECT_TRUE(SameState(before, gRand)) << "register waves draw nothing";
        ASSERT_EQ(wave.mSize, 32768);
        std::string start;
        for (size_t i = 0; i < std::strlen(k.begins); ++i) start += wave.mData[i] > 0 ? '+' : '-';
        EXPECT_EQ(start, k.begins) << "wave " << k.index;
        for (int i = 0; i < 32768; ++i) ASSERT_TRUE(wave.mData[i] == 1.0 || wave.mData[i] == -1.0);
        // The bound keeps the later partner inside the wave. For period 32767 just one pair is
        // left, samples 0 and 32767.
        for (int i = 0; i + k.period < 32768; ++i)
            ASSERT_EQ(wave.mData[i], wave.mData[i + k.period]) << "wave " << k.index << " at " << i;
        // No shorter period.
        for (int p = 1; p < k.period; ++p) {
            // The inner loop stops at the first mismatch, which keeps trying up to 32766 candidate
            // periods affordable. Without this search, a wave of period 13 would also pass as one
            // of period 39.
            bool repeats = true;
            for (int i = 0; i + p < 32768 && repeats; ++i) repeats = wave.mData[i] == wave.mData[i + p];
            ASSERT_FALSE(repeats) << "wave " << k.index << " repeats every " << p;
        }
    }
}

TEST_F(BeepBoxDrumWaves, WhiteNoiseIsOneDrawPerSample) {
    // The copy starts from the same state as gRand, so it can replay the draws the wave is about
    // to make.
    KespRandom copy = gRand;
    const ReadOnlyArray<double>& wave = config.GetDrumWave(1);
    ASSERT_EQ(wave.mSize, 32768);
    for (int i = 0; i < 32768; ++i) {
        int r = copy.Get(100001);
        // A draw of 0 gives -1, 50000 gives 0 and 100000 gives 1. The arithmetic is done in float
        // and widened last, because the samples are compared exactly.
        double expected = static_cast<double>((static_cast<float>(r) / 100000.0f) * 2.0f - 1.0f);
        ASSERT_EQ(wave.mData[i], expected) << i;
    }
    // The states agree only if the wave took exactly the draws replayed above, none before,
    // between or after them.
    EXPECT_TRUE(SameState(copy, gRand));
    // A second request answers the same array and draws nothing.
    const ReadOnlyArray<double>& again = config.GetDrumWave(1);
    EXPECT_EQ(&again, &wave);
    EXPECT_TRUE(SameState(copy, gRand));
}

// In-place complex FFT of the test's own (forward, unnormalised).
void Fft(std::vector<std::complex<double>>& a) {
    // The length must be a power of two, since both the reordering and the doubling passes rely on
    // halving it down to 1.
    size_t n = a.size();
    // Puts the entries into bit-reversed order. The index j counts upwards with its carry running
    // from the top bit down: for n = 8 it goes 4, 2, 6, 1 as i goes 1, 2, 3, 4. Swapping only when
    // i < j moves each pair once; a second swap would undo the first.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Each pass joins neighbouring transforms of length len / 2 into ones of length len, until one
    // transform covers the whole array.
    for (size_t len = 2; len <= n; len <<= 1) {
        double angle = -2.0 * M_PI / static_cast<double>(len);
        std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < len / 2; ++k) {
                // Both inputs are read before either slot is written, because the results go back
                // into the same two places.
                std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

TEST_F(BeepBoxDrumWaves, BandNoiseKeepsItsEnergyInItsBand) {
    KespRandom copy = gRand;
    const ReadOnlyArray<double>& wave = config.GetDrumWave(4);
    ASSERT_EQ(wave.mSize, 32768);
    // 15360 is the number of bins from 1024 to 16383, the band summed below, which makes one draw
    // per bin.
    for (int i = 0; i < 15360; ++i) copy.Get(100001);
    EXPECT_TRUE(SameState(copy, gRand)) << "the phases draw 15360 numbers";

    std::vector<std::complex<double>> spectrum(wave.mData, wave.mData + 32768);
    Fft(spectrum);
    double total = 0, band = 0, low = 0, high = 0;
    // The samples are real, so the upper half of the spectrum mirrors the lower and the bins 0 to
    // 16384 hold all there is to check.
    for (int k = 0; k <= 16384; ++k) {
        double power = std::norm(spectrum[k]);
        total += power;
        if (k >= 1024 && k <= 16383) band += power;
        if (k >= 1024 && k < 2048) low += power;
        if (k >= 2048 && k < 16384) high += power;
    }
    EXPECT_GE(band, 0.999 * total);
    // The sums are divided by their bin counts, 1024 for bins 1024 to 2047 and 14336 for 2048 to
    // 16383. The lowest octave of the band must be stronger per bin, even though the rest has
    // fourteen times as many bins.
    EXPECT_GT(low / 1024.0, high / 14336.0);

    const ReadOnlyArray<double>& again = config.GetDrumWave(4);
    EXPECT_EQ(&again, &wave);
    EXPECT_TRUE(SameState(copy, gRand));
}

TEST_F(BeepBoxDrumWaves, ReservedWavesTakeTheDrawsNowAndMakeTheSamplesLater) {
    const KespRandom seeded = gRand;
    for (int index = 0; index < BeepBoxConfig::kDrumWaveCount; ++index) {
        gRand = seeded;
        // A new config for each index is needed, since a wave that already exists is returned
        // without drawing and would not show what making it costs.
        BeepBoxConfig eager;
        const std::vector<double> expected = Values(eager.GetDrumWave(index));
        const KespRandom afterEager = gRand;

        // Rewinding gives the reservation the same starting state the eager wave had, so both the
        // draws and the samples can be compared.
        gRand = seeded;
        BeepBoxConfig deferred;
        deferred.ReserveDrumWave(index);
        EXPECT_TRUE(SameState(gRand, afterEager)) << "wave " << index;
        EXPECT_EQ(deferred.drumWaves[index].mSize, 0) << "wave " << index;
        deferred.ReserveDrumWave(index);
        EXPECT_TRUE(SameState(gRand, afterEager)) << "a second reservation draws nothing: wave " << index;

        // The samples come from the generator as it was at the reservation,
        // whatever gRand does in between, and leave gRand alone.
        gRand.Seed(5);
        const KespRandom moved = gRand;
        const ReadOnlyArray<double>* wave = deferred.ReservedDrumWave(index);
        ASSERT_NE(wave, nullptr);
        EXPECT_EQ(wave, &deferred.drumWaves[index]);
        EXPECT_EQ(Values(*wave), expected) << "wave " << index;
        EXPECT_TRUE(SameState(gRand, moved)) << "wave " << index;
        // Once made, the wave is shared: GetDrumWave and a repeated ReservedDrumWave both answer
        // the array in the config, and neither draws again.
        EXPECT_EQ(&deferred.GetDrumWave(index), wave);
        EXPECT_EQ(deferred.ReservedDrumWave(index), wave);
        EXPECT_TRUE(SameState(gRand, moved)) << "wave " << index;
    }
}

TEST_F(BeepBoxDrumWaves, OnlyReservedWavesAreMadeWithoutDrawing) {
    const KespRandom before = gRand;
    // Without a reservation the answer is null for valid and out-of-range indices alike, even for
    // wave 0, which needs no random numbers.
    for (int index : {-1, 0, 1, 4, 5}) EXPECT_EQ(config.ReservedDrumWave(index), nullptr) << index;
    // Reserving an index outside 0 to 4 is ignored: it draws nothing and makes no wave.
    config.ReserveDrumWave(5);
    config.ReserveDrumWave(-1);
    EXPECT_TRUE(SameState(gRand, before));
    for (const auto& wave : config.drumWaves) EXPECT_EQ(wave.mSize, 0);
}

TEST_F(BeepBoxDrumWaves, ReservationFollowsTheResolution) {
    // Get(resolution + 1) takes no step for the resolution -1, one otherwise.
    struct Case {
        int resolution;
        int whiteSteps;
        int bandSteps;
    };
    for (const Case& k : {Case{-1, 0, 0}, Case{0, 32768, 15360}, Case{7, 32768, 15360}, Case{INT_MAX, 32768, 15360}}) {
        for (int index : {1, 4}) {
            gRand.Seed(20261214);
            gRand.mResolution = k.resolution;
            KespRandom expected = gRand;
            // Builds the expected end state by stepping the generator directly, 32768 steps for
            // white noise and 15360 for band noise, so the number of steps is checked apart from
            // the values drawn.
            for (int i = 0; i < (index == 1 ? k.whiteSteps : k.bandSteps); ++i) expected.Generate();
            BeepBoxConfig eager;
            KespRandom start = gRand;
            std::vector<double> eagerSamples = Values(eager.GetDrumWave(index));
            EXPECT_TRUE(SameState(gRand, expected)) << k.resolution << " wave " << index;
            // Both paths must start from the same state and resolution, so the draws of the eager
            // wave are taken back first.
            gRand = start;
            BeepBoxConfig deferred;
            deferred.ReserveDrumWave(index);
            EXPECT_TRUE(SameState(gRand, expected)) << k.resolution << " wave " << index;
            const ReadOnlyArray<double>* wave = deferred.ReservedDrumWave(index);
            ASSERT_NE(wave, nullptr);
            // NaN samples (resolution 0) compare by their bits.
            ASSERT_EQ(wave->mSize, static_cast<int>(eagerSamples.size()));
            // NaN never equals itself, so an ordinary comparison would fail even on identical
            // samples. The size check above keeps the byte count valid for both arrays.
            EXPECT_EQ(std::memcmp(wave->mData, eagerSamples.data(), eagerSamples.size() * sizeof(double)), 0)
                << k.resolution << " wave " << index;
        }
    }
}

TEST_F(BeepBoxDrumWaves, AnUnknownIndexWritesItsLineAndChangesNothing) {
    // Wave 0 is made first, so that the end of the test can show a refused index leaves an
    // existing wave alone.
    config.GetDrumWave(0);
    ConsoleCapture console;
    ScopedHost host(&console);
    for (int index : {5, -1}) {
        // GetDrumWave returns a reference, so an unknown index is answered with an empty array and
        // callers can tell by its size.
        const ReadOnlyArray<double>& wave = config.GetDrumWave(index);
        EXPECT_EQ(wave.mSize, 0);
    }
    EXPECT_EQ(console.lines, (std::vector<std::string>{"BeepBox Error: Unrecognized Drum Index",
                                                       "BeepBox Error: Unrecognized Drum Index"}));
    EXPECT_EQ(config.drumWaves[0].mSize, 32768);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(config.drumWaves[i].mSize, 0);
}

// ---------------------------------------------------------------------------
// The transform

Array<double> ArrayOf(const std::vector<double>& values) {
    Array<double> a;
    for (double v : values) a.Add(v);
    return a;
}

TEST(BeepBoxTransform, FourEntries) {
    Array<double> x = ArrayOf({1.5, -2.0, 0.25, 3.0});
    BeepBoxConfig::InverseRealFourierTransform(x);
    // Entry 0 is the constant, entry 1 the cosine, entry 2 the alternating half-rate term and
    // entry 3 the sine. The results are -2.25, 7.25, 5.75 and -4.75, all exact in binary, hence
    // the comparison without tolerance.
    double a0 = 1.5, a1 = -2.0, a2 = 0.25, a3 = 3.0;
    EXPECT_EQ(Values(x), (std::vector<double>{a0 + a2 + 2 * a1, a0 - a2 + 2 * a3, a0 + a2 - 2 * a1, a0 - a2 - 2 * a3}));
}

TEST(BeepBoxTransform, RandomSpectraMatchTheClosedForm) {
    KespRandom random;
    // A local generator with a fixed seed makes each run use the same spectra and leaves gRand
    // untouched.
    random.Seed(48);
    for (int n = 8; n <= 1024; n *= 2) {
        std::vector<double> spectrum(n);
        for (double& v : spectrum) v = random.Get(20001) / 10000.0 - 1.0;
        Array<double> x = ArrayOf(spectrum);
        BeepBoxConfig::InverseRealFourierTransform(x);
        ASSERT_EQ(x.mSize, n);
        std::vector<double> expected(n);
        double largest = 0;
        for (int m = 0; m < n; ++m) {
            // The constant and the half-rate term stand alone: the first adds the same to each
            // sample, the second changes sign from one sample to the next.
            double v = spectrum[0] + (m % 2 ? -1 : 1) * spectrum[n / 2];
            for (int k = 1; k < n / 2; ++k) {
                double angle = 2.0 * M_PI * k * m / n;
                // The cosine part of frequency k is at index k and its sine part at n - k. For n =
                // 8, entries 1 to 3 are cosines and 7 down to 5 their sines. Each pair counts
                // twice, for the mirrored frequency that isn't stored.
                v += 2.0 * (spectrum[k] * std::cos(angle) + spectrum[n - k] * std::sin(angle));
            }
            expected[m] = v;
            largest = std::max(largest, std::fabs(v));
        }
        // The tolerance is a thousandth of the largest sample, so it grows with the spectrum and
        // doesn't demand the impossible of samples near zero.
        for (int m = 0; m < n; ++m) ASSERT_NEAR(x.mData[m], expected[m], 0.001 * largest) << "n " << n << " m " << m;
    }
}

TEST(BeepBoxTransform, ShortAndOddLengths) {
    ConsoleCapture console;
    ScopedHost host(&console);
    // Two is a power of two, so only the minimum length is reported. Three fails both checks and
    // writes both lines, and in either case the data stays as it was.
    Array<double> two = ArrayOf({1, 2});
    BeepBoxConfig::InverseRealFourierTransform(two);
    EXPECT_EQ(Values(two), (std::vector<double>{1, 2}));
    EXPECT_EQ(console.lines, (std::vector<std::string>{"BeepBox Error: FFT Array length must be at least 4!"}));
    console.lines.clear();
    Array<double> three = ArrayOf({1, 2, 3});
    BeepBoxConfig::InverseRealFourierTransform(three);
    EXPECT_EQ(Values(three), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(console.lines, (std::vector<std::string>{"BeepBox Error: Need pow^2 index!",
                                                       "BeepBox Error: FFT Array length must be at least 4!"}));
}

TEST(BeepBoxTransform, ReverseIndexBits) {
    // Three bits are reversed: 1 (001) trades places with 4 (100) and 3 (011) with 6 (110), while
    // 0, 2, 5 and 7 read the same both ways.
    Array<double> x = ArrayOf({0, 1, 2, 3, 4, 5, 6, 7});
    BeepBoxConfig::ReverseIndexBits(x);
    EXPECT_EQ(Values(x), (std::vector<double>{0, 4, 2, 6, 1, 5, 3, 7}));

    ConsoleCapture console;
    ScopedHost host(&console);
    Array<double> big;
    // 2^17 is a power of two, so it passes that check and is refused for its length alone.
    // Numbering the entries makes any move visible.
    big.GuaranteeSize(1 << 17, false);
    for (int i = 0; i < big.mSize; ++i) big.mData[i] = i;
    BeepBoxConfig::ReverseIndexBits(big);
    EXPECT_EQ(console.lines, (std::vector<std::string>{"BeepBox Error: FFT Array length must be greater than 2^16!"}));
    for (int i = 0; i < big.mSize; ++i) ASSERT_EQ(big.mData[i], i);
    console.lines.clear();
    Array<double> six = ArrayOf({0, 1, 2, 3, 4, 5});
    BeepBoxConfig::ReverseIndexBits(six);
    EXPECT_EQ(Values(six), (std::vector<double>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(console.lines, (std::vector<std::string>{"BeepBox Error: Need pow^2 index!"}));
}

TEST(BeepBoxTransform, ScaleElementsByFactor) {
    Array<double> x = ArrayOf({1, -2, 0.5});
    BeepBoxConfig::ScaleElementsByFactor(x, 0.1f);
    // 0.1f widened to double is about 1.5e-9 above 0.1, so the expected values are built from the
    // widened float.
    double f = static_cast<double>(0.1f);
    EXPECT_EQ(Values(x), (std::vector<double>{f, -2 * f, 0.5 * f}));
}

// ---------------------------------------------------------------------------
// The one instance

TEST(BeepBoxConfigInstance, ASecondSongChangesNoTable) {
    // Other tests in the same process may already have created the instance, so the pointer is
    // compared with its earlier value instead of with null.
    BeepBoxConfig* before = gBeepboxConfig;
    BeepBoxSong empty;
    EXPECT_FALSE(empty.Load(String("")));
    EXPECT_EQ(gBeepboxConfig, before) << "an empty text makes nothing";

    BeepBoxSong first;
    ASSERT_TRUE(first.Load(String("#5")));
    BeepBoxConfig* config = gBeepboxConfig;
    ASSERT_NE(config, nullptr);
    // The drum wave is made before the second song loads, so there are samples that a rebuild of
    // the tables would lose or move.
    const ReadOnlyArray<double>& drum = config->GetDrumWave(2);
    std::vector<double> drumBefore = Values(drum);
    std::vector<double> sine = Values(config->sineWave);
    std::vector<double> chip = Values(config->chipWaves.mData[8]);
    std::vector<double> keys = Values(config->keyBasePitches);

    BeepBoxSong second;
    ASSERT_TRUE(second.Load(String("#6n31")));
    EXPECT_EQ(gBeepboxConfig, config);
    // The same address shows that the array was neither remade nor moved, so references held
    // across a load stay valid; the copies then show that the contents are unchanged too.
    EXPECT_EQ(&config->GetDrumWave(2), &drum);
    EXPECT_EQ(Values(drum), drumBefore);
    EXPECT_EQ(Values(config->sineWave), sine);
    EXPECT_EQ(Values(config->chipWaves.mData[8]), chip);
    EXPECT_EQ(Values(config->keyBasePitches), keys);
}

}  // namespace
