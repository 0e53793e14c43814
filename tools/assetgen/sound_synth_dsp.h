#pragma once
// The synthesiser's building blocks: its own sine and exponential (plain
// arithmetic, so every machine makes the same samples), a seeded noise source,
// band-limited oscillators, filters and envelopes over mono buffers.

#include <cstdint>
#include <string>
#include <vector>

namespace sfx {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

// sin(2 pi * turns).
double SinTurns(double turns);
inline double CosTurns(double turns) { return SinTurns(turns + 0.25); }
double Exp(double x);
// Natural logarithm, x > 0.
double Ln(double x);
inline double Pow2(double x) { return Exp(x * 0.69314718055994530942); }
// Hz of a MIDI note number (69 = 440 Hz).
inline double NoteHz(double note) { return 440.0 * Pow2((note - 69.0) / 12.0); }
inline double Clamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }
inline double Lerp(double a, double b, double t) { return a + (b - a) * t; }
inline int Frames(double seconds) { return static_cast<int>(seconds * kRate + 0.5); }

// xorshift32 with a fixed seed per sound.
class Noise {
public:
    explicit Noise(uint32_t seed) : mState(seed ? seed : 0x9E3779B9u) {}
    uint32_t Next() {
        mState ^= mState << 13;
        mState ^= mState >> 17;
        mState ^= mState << 5;
        return mState;
    }
    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 8) / 16777216.0; }
    // Uniform in [-1, 1).
    double White() { return Unit() * 2.0 - 1.0; }

private:
    uint32_t mState;
};

uint32_t SeedOf(const std::string& text);

enum class Wave { kSine, kTriangle, kSaw, kSquare, kPulse25 };

// Phase-accumulating oscillator; saw and square are band-limited (polyBLEP).
class Osc {
public:
    explicit Osc(Wave wave = Wave::kSine, double phase = 0.0) : mWave(wave), mPhase(phase) {}
    double Next(double hz);
    double phase() const { return mPhase; }

private:
    Wave mWave;
    double mPhase;
};

// Topology-preserving state-variable filter; cutoff may change every sample.
class Svf {
public:
    struct Out {
        double low, band, high;
    };
    Out Run(double x, double cutoffHz, double q);
    double Low(double x, double hz, double q = 0.707) { return Run(x, hz, q).low; }
    double Band(double x, double hz, double q = 2.0) { return Run(x, hz, q).band; }
    double High(double x, double hz, double q = 0.707) { return Run(x, hz, q).high; }

private:
    double mIc1 = 0.0, mIc2 = 0.0;
    double mFc = -1.0, mG = 0.0;  // the last cutoff and its tan term
};

// One-pole lowpass.
class OnePole {
public:
    double Low(double x, double hz);

private:
    double mY = 0.0;
};

// Linear attack to 1, then exponential decay with time constant `decay`.
inline double AttackDecay(double t, double attack, double decay) {
    if (t < 0.0) return 0.0;
    if (t < attack) return t / attack;
    return Exp(-(t - attack) / decay);
}
// 0 → 1 → 0 over the length, raised-cosine edges of `edge` seconds.
double Window(double t, double length, double edge);

// Largest absolute sample.
double Peak(const Samples& s);
// Scales so that the peak sits at `peak` (linear).
void Normalize(Samples& s, double peak);
inline double Db(double db) { return Pow2(db / 6.0205999132796239); }
// Short fades at both ends so that a one-shot starts and ends at silence.
void FadeEnds(Samples& s, double inSeconds, double outSeconds);
// Removes a constant offset.
void RemoveDc(Samples& s);
// Adds `src` into `dst` at `offset` frames, wrapping around the end when
// `wrap` is set (loops), clipping at the end otherwise.
void MixInto(Samples& dst, const Samples& src, int offset, double gain, bool wrap);

}  // namespace sfx
