#pragma once
// BeepBoxConfig: the constant tables the song reader and the synthesizer
// index with a song's setting numbers, the centred chip waves, the sine table
// of the FM operators and the five drum waves of the noise channels. One
// instance, gBeepboxConfig, made by the first song load and kept until exit.
//
// The synthesizer uses the platform's single-precision math here (sinf,
// cosf, logf, powf): music need not come out bit-identical across machines,
// and nothing the simulation reads depends on it. The white and band-noise
// drums draw from gRand, the cosmetic generator, when they are reserved; their
// samples come from a copy of it when they are first used.

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_random.h"

// The single-precision pi of the music code: 0x40490FDA, one step below the
// float nearest to pi (the value gMath holds once started; tools and tests
// never start Math).
inline constexpr float kBeepBoxPi = 3.1415925f;

class BeepBoxConfig {
public:
    static constexpr int kDrumWaveCount = 5;
    static constexpr int kDrumWaveLength = 32768;

    BeepBoxConfig();
    BeepBoxConfig(const BeepBoxConfig&) = delete;
    BeepBoxConfig& operator=(const BeepBoxConfig&) = delete;

    // A copy of the wave with the mean of its samples removed.
    static Array<double> CenterWave(Array<double>& wave);
    // sineWaveLength + 1 samples of one sine period.
    Array<double> GenerateSineWave();
    // The drum wave of index 0..4, reserved (see ReserveDrumWave) and
    // generated on its first request. Any other index writes "BeepBox Error:
    // Unrecognized Drum Index" and answers an empty wave.
    const ReadOnlyArray<double>& GetDrumWave(int index);
    // Takes the draws of drum wave index 0..4 without making its samples:
    // keeps a copy of gRand and advances gRand past every step the wave's
    // generation takes, leaving it where making the wave now would. Nothing
    // for a wave already reserved, or for another index.
    void ReserveDrumWave(int index);
    // The samples of a reserved drum wave, generated from its copy of the
    // generator on the first call (gRand is not touched); null for a wave not
    // reserved.
    const ReadOnlyArray<double>* ReservedDrumWave(int index);
    // Writes bins 2^lowOctave .. 2^highOctave - 1 of a 32768-sample
    // half-complex spectrum with phases drawn from random.
    static void DrawNoiseSpectrum(Array<double>& spectrum, int lowOctave, int highOctave, int lowPower, int highPower,
                                  int overtoneExponent, KespRandom& random);
    // In place: half-complex spectrum in, unnormalised samples out.
    static void InverseRealFourierTransform(Array<double>& x);
    static void ReverseIndexBits(Array<double>& x);
    static void ScaleElementsByFactor(Array<double>& x, float factor);

    ReadOnlyArray<float> keyBasePitches;
    ReadOnlyArray<int> rhythmPartsPerBeat;
    ReadOnlyArray<float> chipWaveVolumes;
    ReadOnlyArray<float> drumWaveVolumes;
    ReadOnlyArray<float> drumWaveBasePitches;
    ReadOnlyArray<float> drumWavePitchFilterMults;
    ReadOnlyArray<bool> drumWavePitchFiltered;
    ReadOnlyArray<float> filterBaseOctaves;
    ReadOnlyArray<float> filterDecayRates;
    ReadOnlyArray<float> filterVolumes;
    ReadOnlyArray<float> effectVibratoAmplitudes;
    ReadOnlyArray<float> effectTremoloAmplitudes;
    ReadOnlyArray<float> effectVibratoDelays;
    ReadOnlyArray<float> chorusIntervals;
    ReadOnlyArray<float> chorusOffsets;
    ReadOnlyArray<float> chorusVolumes;
    ReadOnlyArray<float> chorusSigns;
    ReadOnlyArray<bool> chorusHarmonizes;
    ReadOnlyArray<float> volumeAttenuations;
    ReadOnlyArray<int> envelopeCurveTypes;
    ReadOnlyArray<ReadOnlyArray<ReadOnlyArray<int>>> algorithmModulators;  // [algorithm][operator] -> operators
    ReadOnlyArray<ReadOnlyArray<int>> algorithmAssociatedCarriers;
    ReadOnlyArray<int> algorithmCarrierCounts;
    ReadOnlyArray<float> carrierIntervals;
    ReadOnlyArray<float> operatorFrequencyRatios;
    ReadOnlyArray<float> operatorFrequencyOffsets;
    ReadOnlyArray<float> operatorAmplitudeSigns;
    ReadOnlyArray<float> envelopeSpeeds;
    ReadOnlyArray<bool> envelopeInverted;
    ReadOnlyArray<ReadOnlyArray<ReadOnlyArray<int>>> feedbackSources;  // [type][operator] -> operators
    ReadOnlyArray<ReadOnlyArray<double>> chipWaves;
    ReadOnlyArray<double> drumWaves[kDrumWaveCount];
    // Per drum wave: whether it is reserved, and the generator its samples
    // draw from.
    bool drumWaveReserved[kDrumWaveCount] = {};
    KespRandom drumWaveRandom[kDrumWaveCount];
    int sineWaveLength = 0;
    ReadOnlyArray<double> sineWave;
};

// log2 of v when v is a power of two, else "BeepBox Error: Need pow^2 index!"
// and 0.
int CountBits(int v);

// The tables; null until the first non-empty song text is loaded.
extern BeepBoxConfig* gBeepboxConfig;
