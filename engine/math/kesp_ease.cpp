// Math::Ease: twelve easing curves by code. The platform's single-precision
// cos, sin, pow, exp2 and sqrt serve here (not the correctly rounded ones),
// so the results need not agree to the bit between machines.

#include <cmath>

#include "engine/math/kesp_math.h"

namespace {

// The bounce curve, thresholds and offsets at 1, 2, 2.5 and 1.5, 2.25, 2.625
// over 2.75.
float EaseBounce(float x) {
    // The pieces are parabolas of equal steepness that meet at height 1, because 7.5625 is 2.75
    // squared: at x = 1 / 2.75 the first gives 1, and the second gives 7.5625 * 0.0331 + 0.75,
    // again 1. Changing one constant alone breaks that join.
    if (x < 0.36363637f) return 7.5625f * x * x;
    if (x < 0.72727275f) {
        float y = x - 0.54545456f;
        return 7.5625f * y * y + 0.75f;
    }
    if (x < 0.90909094f) {
        float y = x - 0.8181818f;
        return 7.5625f * y * y + 0.9375f;
    }
    float y = x - 0.95454544f;
    return 7.5625f * y * y + 0.984375f;
}

}  // namespace

float Math::Ease(char code, float t) const {
    const bool first = t < 0.5f;
    // Codes are raw values 1 to 12, not digit characters; any other, such as '1' (49), returns t
    // unchanged. t is not clamped here.
    switch (static_cast<unsigned char>(code)) {
        case 1:
            return (std::cos(t * mPi) - 1.0f) * -0.5f;
        case 2:
            return first ? t * (t + t) : std::pow(2.0f - 2.0f * t, 2.0f) * -0.5f + 1.0f;
        case 3:
            return first ? 4.0f * t * t * t : std::pow(2.0f - 2.0f * t, 3.0f) * -0.5f + 1.0f;
        case 4:
            return first ? 8.0f * t * t * t * t : std::pow(2.0f - 2.0f * t, 4.0f) * -0.5f + 1.0f;
        case 5:
            return first ? 16.0f * t * t * t * t * t : std::pow(2.0f - 2.0f * t, 5.0f) * -0.5f + 1.0f;
        case 6:
            // The ends are returned exactly because the exponential does not reach them: at t = 0
            // it would give 2^-10 * 0.5, about 0.0005.
            if (t == 0.0f) return 0.0f;
            if (t == 1.0f) return 1.0f;
            return first ? std::exp2(20.0f * t - 10.0f) * 0.5f : (2.0f - std::exp2(10.0f - 20.0f * t)) * 0.5f;
        case 7:
            return first ? (1.0f - std::sqrt(1.0f - std::pow(2.0f * t, 2.0f))) * 0.5f
                         : (std::sqrt(1.0f - std::pow(2.0f - 2.0f * t, 2.0f)) + 1.0f) * 0.5f;
        case 8: {
            // The result can leave 0 to 1: t = 0.25 gives (1.797 - 2.595) * 0.25 * 0.5, about
            // -0.1.
            if (first) return ((7.189819f * t - 2.5949094f) * std::pow(2.0f * t, 2.0f)) * 0.5f;
            float u = 2.0f * t - 2.0f;
            return ((u * 3.5949094f + 2.5949094f) * std::pow(u, 2.0f) + 2.0f) * 0.5f;
        }
        case 9: {
            if (t == 0.0f) return 0.0f;
            if (t == 1.0f) return 1.0f;
            const float omega = (mPi + mPi) / 4.5f;
            float a = (20.0f * t - 11.125f) * omega;
            if (first) return (std::sin(a) * std::exp2(20.0f * t - 10.0f)) * -0.5f;
            return (std::sin(a) * std::exp2(10.0f - 20.0f * t)) * 0.5f + 1.0f;
        }
        case 10:
            // Both halves approach the start of the bounce curve at t = 0.5, where each gives 0.5,
            // so they join without a step.
            return first ? (1.0f - EaseBounce(1.0f - 2.0f * t)) * 0.5f : (EaseBounce(2.0f * t - 1.0f) + 1.0f) * 0.5f;
        case 11:
            return 1.0f - EaseBounce(1.0f - t);
        case 12:
            return EaseBounce(t);
        default:
            return t;
    }
}
