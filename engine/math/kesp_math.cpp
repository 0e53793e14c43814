/*
 * Sets up the engine's shared constants, neighbour tables and closeness tolerance, and supplies
 * integer, angle, random and noise routines. Go must run before anything that reads mPi or the
 * tables; the static routines that take all they need as arguments do not depend on it. Angle code
 * turns degrees into radians through mPi. The random routines advance either gRand or the caller's
 * generator, so the number and order of their draws affect later results. PerlinNoise keeps no
 * state and hashes the cell coordinates instead.
 */
#include "engine/math/kesp_math.h"

#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "engine/foundation/kesp_random.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/math/crmath.h"

// constinit has both objects ready before any dynamic initialisation, so other files' start-up
// code can reach them, though mPi is still 0 then.
constinit Math gMath;
constinit Math3D gMath3D;
float gPrettyCloseNumber = 0.0f;

namespace {

constexpr float kTiny = std::bit_cast<float>(0x35800000u);     // 2^-20
constexpr float kEpsilon = std::bit_cast<float>(0x38D1B717u);  // 0.0001
constexpr float kMathPi = std::bit_cast<float>(0x40490FDAu);   // one ulp below pi
constexpr float kSqrt2 = std::bit_cast<float>(0x3FB504F7u);

}  // namespace

// ---------------------------------------------------------------------------
// Start-up and thresholds

void Math::Go() {
    mTiny = kTiny;
    mEpsilon = kEpsilon;
    mPi = kMathPi;
    mSqrt2 = kSqrt2;
    int i = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) mNeighbors9[i++] = IPoint(dx, dy);
    i = 0;
    // Reads mNeighbors9, so it has to follow the loop that fills it; skipping the centre leaves
    // exactly eight entries.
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
    // Replaces whatever SetPrettyCloseThreshold stored earlier, so a custom tolerance has to be
    // set after Go.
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
    // A negative count means formatting failed and the buffer cannot be relied on; an empty text
    // is printed instead.
    if (n < 0) buffer[0] = 0;
    // The finished text goes in as an argument, so a percent sign inside it is not read as a
    // format again.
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

// n & (n - 1) clears the lowest set bit: 8 gives 0, 12 gives 8. The sign test comes first to keep
// out 0, which would pass, and the least int, whose n - 1 would overflow.
bool Math::IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

int Math::GetBitPos(unsigned int v) {
    // countr_zero would return the bit width for 0, which could be mistaken for a position.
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
        // The number of spans needed, rounded up: -7 in [0, 5] gives 6 / 5 + 1 = 2 and lands on 3.
        int64_t k = (static_cast<int64_t>(lo) - value - 1) / span + 1;
        value += k * span;
    }
    // The same rounding from above, with hi left alone: 12 in [0, 5] loses two spans and becomes
    // 2, while 10 loses one and stays at 5.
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

// ---------------------------------------------------------------------------
// Angles and directions

namespace {

// The float nearest to pi, for the noise weights only.
constexpr float kNearestPi = std::bit_cast<float>(0x40490FDBu);

// Truncation toward zero that stays defined for NaN and out-of-range values
// (NaN gives 0, the rest clamps to the int range).
int TruncateToInt(float v) {
    if (!(v == v)) return 0;
    // The largest int has no exact float, so the upper test uses 2^31 with >=. The lower limit
    // -2^31 is exact and converts, hence the plain < below.
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v < -2147483648.0f) return INT32_MIN;
    return static_cast<int>(v);
}

}  // namespace

// Needs Go: with mPi at 0 every finite angle would give (0, -1). 90 degrees gives about (1, 0), to
// the right.
KespPoint Math::AngleToVector(float degrees) const {
    float r = (mPi * degrees) / 180.0f;
    return KespPoint(cr_sinf(r), -cr_cosf(r));
}

KespPoint Math::AngleToVector(KespRandom* rnd) const {
    // Held by reference, so the draw advances the caller's generator and not a copy.
    KespRandom& generator = rnd ? *rnd : gRand;
    float f = generator.GetFraction();
    return AngleToVector(f * 360.0f);
}

// Positive degrees turn clockwise with y pointing down: (0, -1) about the origin by 90 goes to
// about (1, 0).
KespPoint Math::Rotate2D(KespPoint p, KespPoint centre, float degrees) const {
    float r = (mPi * degrees) / 180.0f;
    float c = cr_cosf(r);
    float s = cr_sinf(r);
    float dx = p.x - centre.x;
    float dy = p.y - centre.y;
    return KespPoint(centre.x + (dx * c - dy * s), centre.y + (dy * c + dx * s));
}

float Math::NormalizeAngle(float degrees) {
    float r;
    if (std::fabs(degrees) < 2147483648.0f) {
        // The whole part is reduced in integers and the fraction added back: -725.5 gives m = -5,
        // r = -5.5 and finally 354.5.
        int i = static_cast<int>(degrees);
        int m = i - (i / 360) * 360;
        r = static_cast<float>(m) + (degrees - static_cast<float>(i));
    } else {
        // Beyond the int range every float is a whole number: the exact
        // remainder is what the integer steps would give. NaN and the
        // infinities come back as NaN.
        r = std::fmod(degrees, 360.0f);
    }
    // A tiny negative r plus 360 rounds to 360 itself, which is why the upper end is a possible
    // result.
    return r < 0.0f ? r + 360.0f : r;
}

float Math::GetBestRotation(float current, float target) {
    float c = NormalizeAngle(current);
    float t = NormalizeAngle(target);
    float d = c - t;
    // Within one degree counts as arrived, also across the 0 mark, where the plain difference is
    // near 360. Beyond that, current 350 and target 10 differ by 340, more than half a turn, so
    // the answer is +1.
    if (std::fabs(d) <= 1.0f || std::fabs(d) >= 359.0f) return 0.0f;
    if (t > c) {
        float e = t - c;
        return e <= 180.0f ? 1.0f : -1.0f;
    }
    if (c > t) return d <= 180.0f ? -1.0f : 1.0f;
    // Reached when an angle is NaN, because every comparison above is then false.
    return 0.0f;
}

bool Math::CrossTheshold(float from, float to, float t) {
    // Without movement nothing is crossed, even when both values sit on t. Otherwise both ends
    // count, so steps 1 to 2 and 2 to 3 each cross 2.
    if (from == to) return false;
    return (from <= t && t <= to) || (to <= t && t <= from);
}

float Math::GetDistanceBetweenAngles(float a, float b) {
    float hi = kesp_geom::Max(a, b);
    float lo = kesp_geom::Min(a, b);
    // Takes the shorter of the direct way and the way through 0: 350 and 10 give min(340, 20) =
    // 20. The angles are not normalised here, so they should already lie in 0 to 360.
    return kesp_geom::Min(hi - lo, (360.0f - hi) + lo);
}

float Math::GetDifferenceBetweenAngles(float from, float to) const {
    float d = to - from;
    float s = cr_sinf((mPi * d) / 180.0f);
    float c = cr_cosf((d * mPi) / 180.0f);
    // With -c the arc tangent yields about 180 - d for d between 0 and 180, and the last line
    // turns that back into a signed difference. From 350 to 10, d is -340, r about 160 and the
    // result about 20.
    float r = (cr_atan2f(s, -c) * 180.0f) / mPi;
    return r > 0.0f ? 180.0f - r : -180.0f - r;
}

// ---------------------------------------------------------------------------
// Random points

KespPoint Math::GetRandomPoint(float radius) const {
    int angle = gRand.Get(360);
    float d = gRand.GetFraction() * radius;
    float r = (mPi * static_cast<float>(angle)) / 180.0f;
    return KespPoint(cr_sinf(r) * d, d * -cr_cosf(r));
}

KespPoint Math::RandomPointOnLine(KespPoint& a, KespPoint& b) {
    float f = gRand.GetFraction();
    float g = 1.0f - f;
    return KespPoint(f * b.x + g * a.x, f * b.y + g * a.y);
}

KespPoint Math::RandomPointInRect(KespRect r, KespRandom& rnd) {
    // Two statements fix the draw order, x before y; as constructor arguments the calls could run
    // in either order.
    float fx = rnd.GetFraction();
    float fy = rnd.GetFraction();
    return KespPoint(r.x + r.w * fx, r.y + r.h * fy);
}

// ---------------------------------------------------------------------------
// Noise

namespace {

// Unsigned arithmetic wraps where int would overflow. The mask keeps 31 bits, which the last
// factor scales to 0 to 2, so the result lies in -1 to 1.
float LatticeValue(int cx, int cy) {
    uint32_t n = static_cast<uint32_t>(cx) + static_cast<uint32_t>(cy) * 57u;
    n = (n << 13) ^ n;
    uint32_t m = (n * (n * n * 60493u + 19990303u) + 1376312589u) & 0x7FFFFFFFu;
    return 1.0f - static_cast<float>(m) * std::bit_cast<float>(0x30800000u);  // 2^-30
}

}  // namespace

float Math::PerlinNoise(float x, float y) {
    int ix = TruncateToInt(x);
    int iy = TruncateToInt(y);
    // The neighbour is found through float and clamped again, because ix + 1 in int would overflow
    // at the largest int.
    int ix1 = TruncateToInt(static_cast<float>(ix) + 1.0f);
    int iy1 = TruncateToInt(static_cast<float>(iy) + 1.0f);
    // The cosine eases the weight: 0 on the cell's own lattice point, 0.5 halfway, 1 at the next,
    // with zero slope at both ends.
    float fx = (1.0f - std::cos((x - static_cast<float>(ix)) * kNearestPi)) * 0.5f;
    float fy = (1.0f - std::cos((y - static_cast<float>(iy)) * kNearestPi)) * 0.5f;
    float top = fx * LatticeValue(ix1, iy1) + (1.0f - fx) * LatticeValue(ix, iy1);
    float bottom = LatticeValue(ix1, iy) * fx + LatticeValue(ix, iy) * (1.0f - fx);
    // Rows are blended along x first and then along y; on a whole-number position both weights are
    // 0 and the lattice value itself comes out.
    return fy * top + (1.0f - fy) * bottom;
}
