/*
 * Supplies the arithmetic and signal blocks that the sound recipes are built from. Oscillators and
 * filters carry state from one sample to the next, so they must be called once per frame in time
 * order, and a fresh object is needed for a fresh sound. The buffer helpers work on finished
 * sample vectors in place. SinTurns and Exp sit under nearly everything else, so a change to
 * either alters the generated sounds.
 */
#include "tools/assetgen/sound_synth_dsp.h"

#include <algorithm>
#include <cmath>

namespace sfx {

double SinTurns(double turns) {
    // Reduce to [-0.5, 0.5) turns, then to [-0.25, 0.25] by symmetry.
    double x = turns - std::floor(turns + 0.5);
    // Sine mirrors about a quarter turn: 0.4 turns becomes 0.1, which has the same sine and keeps
    // the series short.
    if (x > 0.25) x = 0.5 - x;
    if (x < -0.25) x = -0.5 - x;
    const double r = x * (2.0 * kPi);
    const double r2 = r * r;
    // Taylor series to r^15: error below 1e-12 on [-pi/2, pi/2].
    double term = r;
    double sum = r;
    for (int k = 1; k <= 7; ++k) {
        term *= -r2 / static_cast<double>((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

double Exp(double x) {
    // Both cut-offs keep the power of two within what a double can hold.
    if (x < -700.0) return 0.0;
    if (x > 700.0) x = 700.0;
    // exp(x) = 2^k * exp(r), |r| <= ln2 / 2.
    const double ln2 = 0.69314718055994530942;
    const double k = std::floor(x / ln2 + 0.5);
    const double r = x - k * ln2;
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 16; ++n) {
        term *= r / static_cast<double>(n);
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

double Ln(double x) {
    if (x <= 0.0) return -700.0;
    // x = m * 2^e with m in [sqrt(1/2), sqrt(2)); ln m = 2 atanh((m - 1) / (m + 1)).
    int e = 0;
    double m = std::frexp(x, &e);
    // frexp gives m in [0.5, 1). Doubling the low part centres m on 1, which keeps s below about
    // 0.172 in size, so twelve terms are enough.
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --e;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double term = s;
    double sum = s;
    for (int k = 1; k <= 12; ++k) {
        term *= s2;
        sum += term / static_cast<double>(2 * k + 1);
    }
    return 2.0 * sum + static_cast<double>(e) * 0.69314718055994530942;
}

uint32_t SeedOf(const std::string& text) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    // A xorshift state of zero would stay zero for good, so it is replaced.
    return h ? h : 1u;
}

namespace {

// Residual of a unit step at phase 0, spread over one sample each side.
double PolyBlep(double t, double dt) {
    if (dt <= 0.0) return 0.0;
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

}  // namespace

double Osc::Next(double hz) {
    // Capping the step below half a cycle keeps PolyBlep's two correction zones, at the start and
    // the end of the cycle, from overlapping.
    const double dt = Clamp(hz / kRate, 0.0, 0.45);
    const double t = mPhase;
    double y = 0.0;
    switch (mWave) {
        case Wave::kSine:
            y = SinTurns(t);
            break;
        case Wave::kTriangle:
            y = t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t;
            break;
        case Wave::kSaw:
            y = 2.0 * t - 1.0 - PolyBlep(t, dt);
            break;
        case Wave::kSquare:
        case Wave::kPulse25: {
            const double width = mWave == Wave::kSquare ? 0.5 : 0.25;
            y = t < width ? 1.0 : -1.0;
            y += PolyBlep(t, dt);
            // The falling edge sits at `width`, so the phase is shifted to put that edge at 0:
            // with width 0.25, t = 0.1 becomes 0.85.
            double t2 = t - width;
            if (t2 < 0.0) t2 += 1.0;
            y -= PolyBlep(t2, dt);
            // A quarter of the cycle at 1 and the rest at -1 averages -0.5. The shifted wave
            // swings from -0.5 to 1.5.
            if (mWave == Wave::kPulse25) y += 0.5;  // centre the mean
            break;
        }
    }
    // The phase moves after the sample is taken, so the first call sounds the starting phase.
    mPhase += dt;
    if (mPhase >= 1.0) mPhase -= std::floor(mPhase);
    return y;
}

Svf::Out Svf::Run(double x, double cutoffHz, double q) {
    const double fc = Clamp(cutoffHz, 10.0, kRate * 0.45);
    // The tangent is worked out again only when the cutoff moves. mFc starts at -1, which a
    // clamped cutoff cannot equal, so the first call fills mG.
    if (fc != mFc) {
        const double turns = fc / kRate * 0.5;  // tan(pi fc / rate)
        mG = SinTurns(turns) / CosTurns(turns);
        mFc = fc;
    }
    const double g = mG;
    // The floor on q limits the damping term k to 20 and avoids a division by zero.
    const double k = 1.0 / (q < 0.05 ? 0.05 : q);
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = x - mIc2;
    const double v1 = a1 * mIc1 + a2 * v3;
    const double v2 = mIc2 + a2 * mIc1 + a3 * v3;
    // The two integrator states carry over to the next sample and must be updated after v1 and v2
    // are both known.
    mIc1 = 2.0 * v1 - mIc1;
    mIc2 = 2.0 * v2 - mIc2;
    return {v2, v1, x - k * v1 - v2};
}

double OnePole::Low(double x, double hz) {
    const double a = 1.0 - Exp(-2.0 * kPi * Clamp(hz, 1.0, kRate * 0.45) / kRate);
    mY += a * (x - mY);
    return mY;
}

double Window(double t, double length, double edge) {
    if (t <= 0.0 || t >= length) return 0.0;
    if (edge <= 0.0) return 1.0;
    double w = 1.0;
    if (t < edge) w = 0.5 - 0.5 * CosTurns(0.5 * t / edge);
    // When the length is under twice the edge, the two ramps overlap and multiply, so the window
    // stays below 1.
    if (length - t < edge) w *= 0.5 - 0.5 * CosTurns(0.5 * (length - t) / edge);
    return w;
}

double Peak(const Samples& s) {
    double p = 0.0;
    for (double v : s) p = std::max(p, std::fabs(v));
    return p;
}

void Normalize(Samples& s, double peak) {
    const double p = Peak(s);
    // Silence has no peak to scale from and is left as it is.
    if (p <= 0.0) return;
    const double g = peak / p;
    for (double& v : s) v *= g;
}

void FadeEnds(Samples& s, double inSeconds, double outSeconds) {
    const int n = static_cast<int>(s.size());
    const int in = std::min(n, Frames(inSeconds));
    const int out = std::min(n, Frames(outSeconds));
    for (int i = 0; i < in; ++i) s[static_cast<size_t>(i)] *= static_cast<double>(i) / in;
    // Counting runs backwards from the last sample, which gets factor 0, as does the first sample
    // in the loop above.
    for (int i = 0; i < out; ++i) s[static_cast<size_t>(n - 1 - i)] *= static_cast<double>(i) / out;
}

void RemoveDc(Samples& s) {
    if (s.empty()) return;
    double sum = 0.0;
    for (double v : s) sum += v;
    const double mean = sum / static_cast<double>(s.size());
    for (double& v : s) v -= mean;
}

void MixInto(Samples& dst, const Samples& src, int offset, double gain, bool wrap) {
    const int n = static_cast<int>(dst.size());
    if (n == 0) return;
    for (size_t i = 0; i < src.size(); ++i) {
        int at = offset + static_cast<int>(i);
        if (wrap) {
            at %= n;
            // The remainder of a negative number is negative in C++: with n = 100, position -1
            // becomes 99.
            if (at < 0) at += n;
        } else if (at < 0 || at >= n) {
            continue;
        }
        dst[static_cast<size_t>(at)] += gain * src[i];
    }
}

}  // namespace sfx
