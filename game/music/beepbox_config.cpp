// The BeepBox tables and the wave builders.

#include "game/music/beepbox_config.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "engine/foundation/kesp_random.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/math/kesp_math.h"

// Holds the lookup tables of a BeepBox-style synthesizer and builds its sampled waves. The
// constructor fills the constant tables, centres nine chip waves around zero and samples one sine
// period. Drum waves are built on demand in two steps: a reservation copies the shared generator
// gRand and moves gRand past the draws the wave will take, and the later build draws from that
// copy. The random sequence seen by other users of gRand therefore depends on when a wave is
// reserved, not on when it is built. Band noise is drawn as a spectrum, turned into samples by an
// in-place inverse transform and then scaled.
BeepBoxConfig* gBeepboxConfig = nullptr;

namespace {

using OperatorLists = std::initializer_list<std::initializer_list<std::initializer_list<int>>>;

// Sizes the table once to its entry count (locked) and fills it in order.
template <class T, class V>
void Fill(ReadOnlyArray<T>& table, std::initializer_list<V> values) {
    table.GuaranteeSize(static_cast<int>(values.size()), true);
    int i = 0;
    for (V v : values) table.mData[i++] = static_cast<T>(v);
}

// Entries of four operator lists; each list receives its numbers by appending.
void FillLists(ReadOnlyArray<ReadOnlyArray<ReadOnlyArray<int>>>& table, OperatorLists rows) {
    table.GuaranteeSize(static_cast<int>(rows.size()), true);
    int r = 0;
    for (const auto& row : rows) {
        ReadOnlyArray<ReadOnlyArray<int>>& entry = table.mData[r++];
        entry.GuaranteeSize(4, true);
        int op = 0;
        for (const auto& list : row) {
            for (int v : list) entry.mData[op].Add(v);
            ++op;
        }
    }
}

void FillRows(ReadOnlyArray<ReadOnlyArray<int>>& table, std::initializer_list<std::initializer_list<int>> rows) {
    table.GuaranteeSize(static_cast<int>(rows.size()), true);
    int r = 0;
    for (const auto& row : rows) Fill(table.mData[r++], row);
}

// Counts the zero bits below the lowest set bit, which is the exponent only when n is a positive
// power of two: 32768 gives 15, but 12 would give 2. Callers test for a power of two first.
int Log2OfPowerOfTwo(int n) { return std::countr_zero(static_cast<unsigned>(n)); }

// The text is passed as an argument, so a percent sign in a message is printed and not read as a
// format.
void ErrorLine(const char* text) { ConsoleOut("%s", text); }

Array<double> Wave(std::initializer_list<double> values) {
    Array<double> wave;
    wave.GuaranteeSize(static_cast<int>(values.size()), false);
    int i = 0;
    for (double v : values) wave.mData[i++] = v;
    return wave;
}

// The size a fraction of the generator's resolution draws with; 0 (no step)
// for the resolution -1.
int FractionSize(const KespRandom& random) { return static_cast<int>(static_cast<uint32_t>(random.mResolution) + 1u); }

// One draw of the generator as a fraction 0..1 (single precision).
float DrawFraction(KespRandom& random) {
    int resolution = random.mResolution;
    int r = random.Get(FractionSize(random));
    return static_cast<float>(r) / static_cast<float>(resolution);
}

// The bands of the band-noise drum's spectrum.
struct NoiseBand {
    int lowOctave, highOctave, lowPower, highPower;
};
// Equal powers at both ends make a band flat. Bins 1024 to 2047 get amplitude 2 to the power 1,
// which is 2, and bins 2048 to 16383 get 2 to the power -2, which is 0.25.
constexpr NoiseBand kBandNoise[] = {{10, 11, 1, 1}, {11, 14, -2, -2}};

// The fractions drum wave index draws: one a sample for white noise, one a
// spectrum bin for band noise, none for the registers.
int DrumWaveDraws(int index) {
    if (index == 1) return BeepBoxConfig::kDrumWaveLength;
    if (index != 4) return 0;
    int draws = 0;
    for (const NoiseBand& band : kBandNoise) draws += (1 << band.highOctave) - (1 << band.lowOctave);
    return draws;
}

}  // namespace

// Returns the exponent of a power of two, not the number of set bits: 8 gives 3. The 0 returned
// after an error is also the valid result for 1.
int CountBits(int v) {
    if (Math::IsPowerOfTwo(v)) return Log2OfPowerOfTwo(v);
    ErrorLine("BeepBox Error: Need pow^2 index!");
    return 0;
}

BeepBoxConfig::BeepBoxConfig() {
    Fill(keyBasePitches, {23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12});
    Fill(rhythmPartsPerBeat, {3, 4, 6, 8});
    Fill(chipWaveVolumes, {1.0f, 0.5f, 0.5f, 0.5f, 0.65f, 0.5f, 0.4f, 0.4f, 0.94f});
    Fill(drumWaveVolumes, {0.25f, 1.0f, 0.4f, 0.3f, 1.5f});
    Fill(drumWaveBasePitches, {69, 69, 69, 69, 96});
    Fill(drumWavePitchFilterMults, {100, 8, 100, 100, 1});
    Fill(drumWavePitchFiltered, {false, true, false, false, true});
    // Tables on one subject line up by position and have equal lengths: 7 entries for filters, 6
    // for effects, 9 for chorus, 15 for envelopes and 15 for operator frequencies. An entry added
    // to one needs a partner in the others.
    Fill(filterBaseOctaves, {0.0f, 2.0f, 3.5f, 5.0f, 1.0f, 2.5f, 4.0f});
    Fill(filterDecayRates, {0, 0, 0, 0, 10, 7, 4});
    Fill(filterVolumes, {0.2f, 0.4f, 0.7f, 1.0f, 0.5f, 0.75f, 1.0f});
    Fill(effectVibratoAmplitudes, {0.0f, 0.15f, 0.3f, 0.45f, 0.0f, 0.0f});
    Fill(effectTremoloAmplitudes, {0.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.5f});
    Fill(effectVibratoDelays, {0, 0, 3, 0, 0, 0});
    Fill(chorusIntervals, {0.0f, 0.02f, 0.05f, 0.1f, 0.25f, 3.5f, 6.0f, 0.02f, 0.05f});
    Fill(chorusOffsets, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 3.5f, 6.0f, 0.0f, 0.0f});
    Fill(chorusVolumes, {0.7f, 0.8f, 1.0f, 1.0f, 0.9f, 0.9f, 0.8f, 1.0f, 1.0f});
    Fill(chorusSigns, {1, 1, 1, 1, 1, 1, 1, -1, 1});
    Fill(chorusHarmonizes, {false, false, false, false, false, false, false, false, true});
    Fill(volumeAttenuations, {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, -1.0f});
    Fill(envelopeCurveTypes, {0, 1, 2, 3, 3, 3, 4, 4, 4, 4, 4, 4, 5, 5, 5});
    // The numbers in the lists are operators counted from 1, while the list positions count from
    // 0. The three algorithm tables each have 13 rows in the same order.
    FillLists(algorithmModulators, {{{2, 3, 4}, {}, {}, {}},
                                    {{2, 3}, {}, {4}, {}},
                                    {{2}, {3, 4}, {}, {}},
                                    {{2, 3}, {4}, {4}, {}},
                                    {{2}, {3}, {4}, {}},
                                    {{3}, {4}, {}, {}},
                                    {{}, {3, 4}, {}, {}},
                                    {{}, {3}, {4}, {}},
                                    {{3}, {3}, {4}, {}},
                                    {{3, 4}, {3, 4}, {}, {}},
                                    {{}, {}, {4}, {}},
                                    {{4}, {4}, {4}, {}},
                                    {{}, {}, {}, {}}});
    FillRows(algorithmAssociatedCarriers, {{1, 1, 1, 1},
                                           {1, 1, 1, 1},
                                           {1, 1, 1, 1},
                                           {1, 1, 1, 1},
                                           {1, 1, 1, 1},
                                           {1, 2, 1, 2},
                                           {1, 2, 2, 2},
                                           {1, 2, 2, 2},
                                           {1, 2, 2, 2},
                                           {1, 2, 2, 2},
                                           {1, 2, 3, 3},
                                           {1, 2, 3, 3},
                                           {1, 2, 3, 4}});
    // Each count equals the highest carrier number in the matching row above: {1, 2, 1, 2} goes
    // with 2 and {1, 2, 3, 4} with 4.
    Fill(algorithmCarrierCounts, {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 4});
    Fill(carrierIntervals, {0.0f, 0.04f, -0.073f, 0.091f});
    Fill(operatorFrequencyRatios, {1, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 16, 20});
    Fill(operatorFrequencyOffsets,
         {0.0f, 1.5f, 0.0f, -1.3f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    Fill(operatorAmplitudeSigns, {1, -1, 1, -1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    Fill(envelopeSpeeds, {0, 0, 0, 32, 8, 2, 32, 8, 2, 32, 8, 2, 4, 2, 1});
    Fill(envelopeInverted,
         {false, false, false, false, false, false, false, false, false, true, true, true, false, false, false});
    FillLists(feedbackSources, {{{1}, {}, {}, {}},
                                {{}, {2}, {}, {}},
                                {{}, {}, {3}, {}},
                                {{}, {}, {}, {4}},
                                {{1}, {2}, {}, {}},
                                {{}, {}, {3}, {4}},
                                {{1}, {2}, {3}, {}},
                                {{}, {2}, {3}, {4}},
                                {{1}, {2}, {3}, {4}},
                                {{}, {1}, {}, {}},
                                {{}, {}, {1}, {}},
                                {{}, {}, {}, {1}},
                                {{}, {}, {2}, {}},
                                {{}, {}, {}, {2}},
                                {{}, {}, {}, {3}},
                                {{}, {}, {1}, {2}},
                                {{}, {}, {2}, {1}},
                                {{}, {1}, {2}, {3}}});

    // The chip waves before centring.
    Array<double> raw[9];
    // A triangle of 32 samples: 1/15 up to 15/15, the same values back down, then both runs
    // negated. Its mean is already zero.
    for (int k = 0; k < 8; ++k) raw[0].Add((2.0 * k + 1.0) / 15.0);
    for (int k = 0; k < 8; ++k) raw[0].Add((15.0 - 2.0 * k) / 15.0);
    // Reads the 16 samples already present while appending behind them, so the bound must stay at
    // 16.
    for (int k = 0; k < 16; ++k) raw[0].Add(-raw[0].mData[k]);
    raw[1] = Wave({1, -1});
    raw[2] = Wave({1, -1, -1, -1});
    raw[3] = Wave({1, -1, -1, -1, -1, -1, -1, -1});
    // A sawtooth of 32 samples that climbs from 1/31 to 1, drops to -1 and climbs on to -1/31.
    for (int k = 0; k < 16; ++k) raw[4].Add((2.0 * k + 1.0) / 31.0);
    for (int k = 0; k < 16; ++k) raw[4].Add(-(31.0 - 2.0 * k) / 31.0);
    raw[5] = Wave({0, -0.2, -0.4, -0.6, -0.8, -1, 1, -0.8, -0.6, -0.4, -0.2, 1, 0.8, 0.6, 0.4, 0.2});
    raw[6] = Wave({1, 1, 1, 1, 1, -1, -1, -1, 1, 1, 1, 1, -1, -1, -1, -1});
    raw[7] = Wave({1, -1, 1, -1, 1, 0});
    // A rounded, flat-topped wave of 10 + 15 + 19 + 11 + 9 = 64 samples. The top is longer than
    // the bottom, so the samples sum to 4 and centring takes 0.0625 from each.
    raw[8] = Wave({0, 0.2, 0.4, 0.5, 0.6, 0.7, 0.8, 0.85, 0.9, 0.95});
    for (int k = 0; k < 15; ++k) raw[8].Add(1);
    for (double v :
         {0.95, 0.9, 0.85, 0.8, 0.7, 0.6, 0.5, 0.4, 0.2, 0.0, -0.2, -0.4, -0.5, -0.6, -0.7, -0.8, -0.85, -0.9, -0.95})
        raw[8].Add(v);
    for (int k = 0; k < 11; ++k) raw[8].Add(-1);
    for (double v : {-0.95, -0.9, -0.85, -0.8, -0.7, -0.6, -0.5, -0.4, -0.2}) raw[8].Add(v);

    chipWaves.GuaranteeSize(9, true);
    for (int w = 0; w < 9; ++w) chipWaves.mData[w].Copy(CenterWave(raw[w]));

    // The length has to be set before the call, because GenerateSineWave reads it from the member.
    sineWaveLength = 256;
    sineWave.Copy(GenerateSineWave());
}

// Subtracts the mean so that the wave has no constant offset; the input is left unchanged. {1, -1,
// -1, -1} has the mean -0.5 and becomes {1.5, -0.5, -0.5, -0.5}. An empty wave returns early,
// before the division by its count.
Array<double> BeepBoxConfig::CenterWave(Array<double>& wave) {
    Array<double> result;
    int count = wave.mSize;
    if (count <= 0) return result;
    result.GuaranteeSize(count, false);
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        result.mData[i] = wave.mData[i];
        sum += wave.mData[i];
    }
    double mean = sum / static_cast<double>(static_cast<float>(count));
    for (int i = 0; i < count; ++i) result.mData[i] -= mean;
    return result;
}

Array<double> BeepBoxConfig::GenerateSineWave() {
    Array<double> result;
    int length = sineWaveLength;
    if (length < 0) return result;
    // One entry more than the period: with length 256, entry 256 holds the sine of a full turn,
    // close to entry 0, so reading the neighbour after entry 255 stays in range.
    result.GuaranteeSize(length + 1, false);
    for (int i = 0; i <= length; ++i) {
        float angle = ((kBeepBoxPi * static_cast<float>(i)) * 2.0f) / static_cast<float>(length);
        result.mData[i] = static_cast<double>(std::sin(angle));
    }
    return result;
}

// Reserves first if nobody has, which makes the pointer below non-null for a valid index. In that
// case the wave uses the state gRand has at this call. A bad index yields a shared empty array.
const ReadOnlyArray<double>& BeepBoxConfig::GetDrumWave(int index) {
    if (index < 0 || index >= kDrumWaveCount) {
        ErrorLine("BeepBox Error: Unrecognized Drum Index");
        static const ReadOnlyArray<double> kNoWave;
        return kNoWave;
    }
    ReserveDrumWave(index);
    return *ReservedDrumWave(index);
}

void BeepBoxConfig::ReserveDrumWave(int index) {
    // A repeated reservation does nothing, so gRand moves on at most once for each wave.
    if (index < 0 || index >= kDrumWaveCount || drumWaveReserved[index]) return;
    // The copy must be taken before the skip, so that the wave receives the very draws that gRand
    // passes over.
    drumWaveRandom[index] = gRand;
    if (FractionSize(gRand) != 0) gRand.Skip(DrumWaveDraws(index));
    drumWaveReserved[index] = true;
}

const ReadOnlyArray<double>* BeepBoxConfig::ReservedDrumWave(int index) {
    if (index < 0 || index >= kDrumWaveCount || !drumWaveReserved[index]) return nullptr;
    ReadOnlyArray<double>& wave = drumWaves[index];
    // A non-empty array marks a wave that is already built; later calls return the same storage
    // without drawing again.
    if (wave.mSize > 0) return &wave;
    KespRandom& random = drumWaveRandom[index];
    wave.GuaranteeSize(kDrumWaveLength, false);
    double* samples = wave.mData;
    // Band noise needs the zeros, since its bands leave many bins unwritten and the transform
    // reads them all.
    for (int i = 0; i < kDrumWaveLength; ++i) samples[i] = 0.0;

    unsigned reg = 1;
    switch (index) {
        // A 15-bit shift register whose two lowest bits feed the top. From 1 it goes to 16384 and
        // then halves down to 2, giving one sample of 1 and fourteen of -1. It passes through all
        // 32767 non-zero states before repeating. It can't reach zero, because state 1 feeds a bit
        // back.
        case 0:
            for (int i = 0; i < kDrumWaveLength; ++i) {
                samples[i] = (reg & 1) ? 1.0 : -1.0;
                unsigned t = (reg ^ (reg >> 1)) & 1;
                reg = (reg >> 1) | (t << 14);
            }
            break;
        case 1:
            for (int i = 0; i < kDrumWaveLength; ++i)
                samples[i] = static_cast<double>(DrawFraction(random) * 2.0f - 1.0f);
            break;
        // Feeding the bit in one place higher changes the character completely: with these taps
        // the register is back at its start after 255 steps, so the wave is a short repeating
        // pattern and not long noise.
        case 2:
            for (int i = 0; i < kDrumWaveLength; ++i) {
                samples[i] = (reg & 1) ? 1.0 : -1.0;
                unsigned t = (reg ^ (reg >> 1)) & 1;
                reg = (reg >> 1) | (t << 15);
            }
            break;
        // Here the feedback adds 40 instead of setting a top bit: 1, 40, 20, 10, 45, 62. The
        // register never exceeds 80, so it soon falls into a short cycle.
        case 3:
            for (int i = 0; i < kDrumWaveLength; ++i) {
                samples[i] = (reg & 1) ? 1.0 : -1.0;
                unsigned t = (reg ^ (reg >> 1)) & 1;
                reg = t ? (reg >> 1) + 40 : reg >> 1;
            }
            break;
        default: {
            for (const NoiseBand& band : kBandNoise)
                DrawNoiseSpectrum(wave, band.lowOctave, band.highOctave, band.lowPower, band.highPower, 0, random);
            InverseRealFourierTransform(wave);
            // The transform does not normalize its output, so the samples are scaled by one over
            // the square root of the length, about 0.0055.
            float f = 1.0f / std::sqrt(static_cast<float>(kDrumWaveLength));
            ScaleElementsByFactor(wave, f);
            break;
        }
    }
    return &wave;
}

// Fills bins from 2^lowOctave up to but not including 2^highOctave, so neighbouring bands don't
// overlap. The amplitude is set by the band and only the phase is random. Values are written over,
// not added to, what the spectrum held.
void BeepBoxConfig::DrawNoiseSpectrum(Array<double>& spectrum, int lowOctave, int highOctave, int lowPower,
                                      int highPower, int overtoneExponent, KespRandom& random) {
    int first = static_cast<int>(std::pow(2.0, lowOctave));
    int end = static_cast<int>(std::pow(2.0, highOctave));
    // Also keeps equal octaves away from the division by their difference below.
    if (first >= end) return;
    for (int i = first; i < end; ++i) {
        float log2i = std::log(static_cast<float>(i)) / 0.6931472f;
        // The power runs in a straight line over octaves, from lowPower at the low end towards
        // highPower at the high end. Powers 0 and -2 over octaves 10 to 12 would give -1 at bin
        // 2048, an amplitude of 0.5.
        float exponent = ((log2i - static_cast<float>(lowOctave)) * static_cast<float>(highPower - lowPower)) /
                             static_cast<float>(highOctave - lowOctave) +
                         static_cast<float>(lowPower);
        float amplitude = std::pow(2.0f, exponent);
        // Tilts the spectrum around bin 2048, where the factor is 1 for any exponent; an exponent
        // of 0 leaves all bins as they are.
        amplitude *= static_cast<float>(
            std::pow(static_cast<double>(static_cast<float>(i) / 2048.0f), static_cast<double>(overtoneExponent)));
        // Drawn before the range checks, so each bin costs one draw even when the spectrum is too
        // short to hold it.
        float angle = (DrawFraction(random) * kBeepBoxPi) * 2.0f;
        // The imaginary part sits at 32768 - i: the spectrum of one drum wave.
        int imaginary = kDrumWaveLength - i;
        if (i >= 0 && i < spectrum.mSize) spectrum.mData[i] = static_cast<double>(std::cos(angle) * amplitude);
        if (imaginary >= 0 && imaginary < spectrum.mSize)
            spectrum.mData[imaginary] = static_cast<double>(std::sin(angle) * amplitude);
    }
}

// Expects the real part of bin k at index k and its imaginary part at n - k, and replaces them
// with samples in place. For length 4, {0, 1, 0, 0} becomes {2, -2, 0, 0} in the last pass and {2,
// 0, -2, 0} after reordering: one cosine period of height 2.
void BeepBoxConfig::InverseRealFourierTransform(Array<double>& array) {
    int n = array.mSize;
    bool power = Math::IsPowerOfTwo(n);
    if (!power) ErrorLine("BeepBox Error: Need pow^2 index!");
    if (n < 4) {
        ErrorLine("BeepBox Error: FFT Array length must be at least 4!");
        return;
    }
    // Other lengths have no transform; the array stays as it is.
    if (!power) return;
    double* x = array.mData;
    int bits = Log2OfPowerOfTwo(n);
    // Each pass splits a block's spectrum into two of half the size, the even samples in the first
    // half and the odd ones in the second, both in the same packed layout. Blocks of 4 are left to
    // the simpler loop below.
    for (int m = bits; m >= 3; --m) {
        int size = 1 << m;
        int half = size >> 1;
        int quarter = size >> 2;
        float a = (kBeepBoxPi + kBeepBoxPi) / static_cast<float>(size);
        float c = std::cos(a);
        float s = std::sin(a);
        double twoC = static_cast<double>(c + c);
        for (int j = 0; j < n; j += size) {
            double p = x[j];
            double q = x[j + half];
            x[j] = p + q;
            x[j + half] = p - q;
            // The bin at a quarter of the block is its own mirror partner, so its sum is a plain
            // doubling and the inner loop stops short of it.
            x[j + quarter] = 2.0 * x[j + quarter];
            x[j + half + quarter] = 2.0 * x[j + half + quarter];
            double cosPrev = 1.0, sinPrev = 0.0;
            double cosK = static_cast<double>(c), sinK = static_cast<double>(s);
            for (int k = 1; k < quarter; ++k) {
                // All four values must be read before any is written, because the results go back
                // to the same four places.
                double e0 = x[j + k];
                double e1 = x[j + half - k];
                double e2 = x[j + half + k];
                double e3 = x[j + size - k];
                x[j + k] = e0 + e1;
                x[j + half - k] = e3 - e2;
                x[j + half + k] = (e0 - e1) * cosK + (e2 + e3) * sinK;
                x[j + size - k] = (e2 + e3) * cosK - (e0 - e1) * sinK;
                // Steps the angle without calling cos or sin again: cos((k+1)a) = 2 cos(a) cos(ka)
                // - cos((k-1)a), and likewise for the sine. Both previous values are needed, so
                // they restart with each block.
                double cosNext = cosK * twoC - cosPrev;
                double sinNext = sinK * twoC - sinPrev;
                cosPrev = cosK;
                sinPrev = sinK;
                cosK = cosNext;
                sinK = sinNext;
            }
        }
    }
    for (int j = 0; j < n; j += 4) {
        double p0 = x[j];
        double p1 = 2.0 * x[j + 1];
        double p2 = x[j + 2];
        double p3 = 2.0 * x[j + 3];
        x[j] = (p0 + p2) + p1;
        x[j + 1] = (p0 + p2) - p1;
        x[j + 2] = (p0 - p2) + p3;
        x[j + 3] = (p0 - p2) - p3;
    }
    // The repeated even and odd split leaves each sample at its bit-reversed index, so this must
    // come last.
    ReverseIndexBits(array);
}

void BeepBoxConfig::ReverseIndexBits(Array<double>& array) {
    int n = array.mSize;
    int bits = 0;
    if (Math::IsPowerOfTwo(n)) {
        bits = Log2OfPowerOfTwo(n);
        if (bits > 16) {
            ErrorLine("BeepBox Error: FFT Array length must be greater than 2^16!");
            return;
        }
    } else {
        ErrorLine("BeepBox Error: Need pow^2 index!");
    }
    // Covers a length of 1 as well as lengths that are no power of two; the array is left in its
    // order.
    if (bits == 0) return;
    double* x = array.mData;
    for (int i = 0; i < n; ++i) {
        // Reverses 16 bits by swapping neighbours, pairs, nibbles and bytes, then drops the unused
        // low end. With 8 elements, index 1 becomes 0x8000 and, shifted right by 13, 4. The 16-bit
        // masks are the reason for the length limit above.
        uint32_t r = i & 0xFFFF;
        r = ((r >> 1) & 0x5555) | ((r & 0x5555) << 1);
        r = ((r >> 2) & 0x3333) | ((r & 0x3333) << 2);
        r = ((r >> 4) & 0x0F0F) | ((r & 0x0F0F) << 4);
        r = ((r >> 8) & 0x00FF) | ((r & 0x00FF) << 8);
        r >>= 16 - bits;
        // Swaps a pair only from its lower index; doing it from both would undo the exchange.
        // Indices that read the same reversed stay put.
        if (static_cast<uint32_t>(i) < r) {
            double t = x[i];
            x[i] = x[r];
            x[r] = t;
        }
    }
}

void BeepBoxConfig::ScaleElementsByFactor(Array<double>& array, float factor) {
    double f = static_cast<double>(factor);
    for (int i = 0; i < array.mSize; ++i) array.mData[i] *= f;
}
