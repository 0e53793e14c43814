#include "engine/math/kesp_math.h"

#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "engine/foundation/kesp_random.h"
#include "engine/foundation/kesp_sprintf.h"

constinit Math gMath;
constinit Math3D gMath3D;
float gPrettyCloseNumber = 0.0f;

namespace {

constexpr float kTiny = std::bit_cast<float>(0x35800000u);     // 2^-20
constexpr float kEpsilon = std::bit_cast<float>(0x38D1B717u);  // 0.0001
constexpr float kPi = std::bit_cast<float>(0x40490FDAu);       // one ulp below pi
constexpr float kSqrt2 = std::bit_cast<float>(0x3FB504F7u);

}  // namespace

// ---------------------------------------------------------------------------
// Start-up and thresholds

void Math::Go() {
    mTiny = kTiny;
    mEpsilon = kEpsilon;
    mPi = kPi;
    mSqrt2 = kSqrt2;
    int i = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) mNeighbors9[i++] = IPoint(dx, dy);
    i = 0;
    for (const IPoint& p : mNeighbors9)
        if (p.x != 0 || p.y != 0) mNeighbors8[i++] = p;
    mNeighbors4[0] = IPoint(0, -1);
    mNeighbors4[1] = IPoint(-1, 0);
    mNeighbors4[2] = IPoint(1, 0);
    mNeighbors4[3] = IPoint(0, 1);
    i = 0;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) mNeighbors27[i++] = IVector(dx, dy, dz);
    gPrettyCloseNumber = kTiny;
}

void Math::SetPrettyCloseThreshold(float t) { gPrettyCloseNumber = t; }

void Math::Debug(const char* format, ...) {
    if (!format) return;
    char buffer[2048];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts longer text at 2047 characters and always terminates.
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) buffer[0] = 0;
    ConsoleOut("%s", static_cast<const char*>(buffer));
}

// ---------------------------------------------------------------------------
// Integers

int Math::NearestPowerOfTwo(int n) {
    // Doubling stops at 2^30: the next power would not fit an int.
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

bool Math::IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

int Math::GetBitPos(unsigned int v) {
    if (v == 0) return -1;
    return std::countr_zero(v);
}

int Math::Clip(int v, int lo, int hi) {
    if (v < lo) return lo;
    if (v < hi) return v;
    return hi;
}

int Math::Wrap(int v, int lo, int hi) {
    if (hi <= lo) return v;
    // 64-bit steps: the span and the distance to lo can exceed the int range.
    int64_t span = static_cast<int64_t>(hi) - lo;
    int64_t value = v;
    if (value < lo) {
        int64_t k = (static_cast<int64_t>(lo) - value - 1) / span + 1;
        value += k * span;
    }
    if (value > hi) value -= ((value - hi - 1) / span + 1) * span;
    return static_cast<int>(value);
}

float Math::Wrap(float v, float lo, float hi) {
    float span = hi - lo;
    // An empty, negative or non-finite span (or a NaN) could never bring v into
    // range: v comes back unchanged.
    if (!(span > 0.0f) || !std::isfinite(span) || !std::isfinite(v)) return v;
    while (v < lo) {
        float next = v + span;
        if (next == v) return v;  // the span vanishes against v: no progress possible
        v = next;
    }
    while (v > hi) {
        float next = v - span;
        if (next == v) return v;
        v = next;
    }
    return v;
}

// ---------------------------------------------------------------------------
// Distances and vector basics

float Math::Distance(float x1, float y1, float x2, float y2) {
    float dx = x2 - x1;
    float dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

float Math::Distance(float x1, float y1, float z1, float x2, float y2, float z2) {
    float dx = x2 - x1;
    float dy = y2 - y1;
    float dz = z2 - z1;
    return std::sqrt((dx * dx + dy * dy) + dz * dz);
}

float Math3D::DistanceSquared(const Vector& a, const Vector& b) {
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    float dz = b.z - a.z;
    return (dx * dx + dy * dy) + dz * dz;
}

float Math::Dot(const Vector& a, const Vector& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

Vector Math::Cross(const Vector& a, const Vector& b) {
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
