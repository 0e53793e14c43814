#include "engine/math/crmath.h"

#include <bit>
#include <cstdint>

// How it works
//
// All arithmetic is IEEE double (and integer) arithmetic written out here; no
// libm call is made. A fast path computes the result in double with a known
// relative error (below 2^-48); when the double lies so close to a point
// halfway between two floats that this error could move it across, a slow path
// recomputes the value in double-double (error below 2^-100) and rounds that.
// tools/crmath_check compares every float argument of sin and cos, and random
// and special pairs of atan2, against MPFR.
//
// Sine and cosine reduce x to x = (j + t) pi/128 with j an integer and
// |t| <= 1/2, then sin x = sin(j pi/128) cos(t pi/128) + cos(j pi/128) sin(t pi/128).
// Below 2^20 the reduction multiplies x by 32/pi split into 29-bit pieces, so
// that every product with the 24-bit x is exact. From 2^20 up it multiplies the
// 24-bit integer significand of x by a 192-bit window of the bits of 2/pi that
// starts where the bits that only add whole turns end. No float argument from
// 2^20 up lies closer than 2^-30 cells to a multiple of pi/128 (the closest is
// 0x1.f37c8ap+89), so the reduced t keeps its relative accuracy.
//
// The arc tangent works on z = min(|y|,|x|) / max(|y|,|x|) in [0, 1]:
// atan z = atan(k/64) + atan u with k = round(64 z) and
// u = (lo - k/64 hi) / (hi + k/64 lo), where both the numerator and the
// denominator are exact in double, so u carries a single rounding.

namespace {
// Short names such as Add and Mul stand in other sources of the library's
// unity batches too.
namespace crmath {

struct DoublePair {
    double hi;
    double lo;
};

#include "engine/math/crmath_tables.inc"

inline uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }
inline double Double(uint64_t u) { return std::bit_cast<double>(u); }
inline uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
inline float Float(uint32_t u) { return std::bit_cast<float>(u); }

// 2^k for a k in the normal double range.
inline double Pow2(int k) { return Double(uint64_t(1023 + k) << 52); }

// Adding and subtracting this rounds a double below 2^51 to an integer.
constexpr double kRoundToInt = 0x1.8p52;

// --- Double-double arithmetic (error-free transformations). ---

using DD = DoublePair;

inline DD TwoSum(double a, double b) {
    double s = a + b;
    double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// Needs |a| >= |b| or a == 0.
inline DD FastTwoSum(double a, double b) {
    double s = a + b;
    return {s, b - (s - a)};
}

inline DD Split(double a) {
    double c = 134217729.0 * a;  // 2^27 + 1
    double hi = c - (c - a);
    return {hi, a - hi};
}

inline DD TwoProd(double a, double b) {
    double p = a * b;
    DD as = Split(a);
    DD bs = Split(b);
    double e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
    return {p, e};
}

inline DD Add(DD a, DD b) {
    DD s = TwoSum(a.hi, b.hi);
    DD t = TwoSum(a.lo, b.lo);
    s = FastTwoSum(s.hi, s.lo + t.hi);
    return FastTwoSum(s.hi, s.lo + t.lo);
}

inline DD Add(DD a, double b) {
    DD s = TwoSum(a.hi, b);
    return FastTwoSum(s.hi, s.lo + a.lo);
}

inline DD Mul(DD a, DD b) {
    DD p = TwoProd(a.hi, b.hi);
    return FastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline DD Neg(DD a) { return {-a.hi, -a.lo}; }

// --- Rounding to float. ---

// Slack of the fast paths, in units in the last place of the double result:
// 128 ulps is a relative error of at least 2^-46, above the fast paths'
// error bound of 2^-48.
constexpr uint64_t kSlackUlps = 128;

// True when every value within kSlackUlps of y rounds to the same float as y.
// y must lie in the normal float range.
inline bool RoundingIsSafe(double y) {
    // The 29 bits below a float's last bit; 0x10000000 is the halfway point.
    return ((Bits(y) - (0x10000000u - kSlackUlps)) & 0x1FFFFFFFu) > 2 * kSlackUlps;
}

// The float nearest to hi + lo, for hi = RN(hi + lo) in the normal float range.
inline float RoundToFloat(DD v) {
    uint64_t u = Bits(v.hi);
    if ((u & 0x1FFFFFFFu) == 0x10000000u && v.lo != 0) {
        // hi is halfway between two floats: the rest decides. Moving hi by one
        // double ulp towards it keeps it between the same two floats.
        u = (v.lo > 0) == (v.hi > 0) ? u + 1 : u - 1;
    }
    return float(Double(u));
}

// --- Sine and cosine. ---

// x = (j + t) pi/128: 256 cells per turn.
constexpr int kCellBits = 8;
constexpr int kCellMask = (1 << kCellBits) - 1;
constexpr int kQuarterTurn = 1 << (kCellBits - 2);

constexpr uint32_t kTwoPow20 = 0x49800000;  // bits of 2^20f

struct Reduced {
    int j;  // cell index, any integer (used mod 256)
    DD t;   // position in the cell, |t| <= 1/2 (a hair more below 2^20)
};

// x = (j + t) pi/128 for |x| < 2^20, t to double precision.
inline Reduced ReduceSmall(double x) {
    double jd = (x * kCellsPerRadian + kRoundToInt) - kRoundToInt;
    // x * part[0] has at most 53 bits and x * part[0] - jd is exact.
    double t = ((x * kCellsPerRadianParts[0] - jd) + x * kCellsPerRadianParts[1]) + x * kCellsPerRadianTail;
    return {int(jd), {t, 0}};
}

// The same with t as a double pair accurate to about 2^-104.
inline Reduced ReduceSmallAccurate(double x) {
    double jd = (x * kCellsPerRadian + kRoundToInt) - kRoundToInt;
    DD t = TwoSum(x * kCellsPerRadianParts[0] - jd, x * kCellsPerRadianParts[1]);
    t = Add(t, x * kCellsPerRadianParts[2]);
    t = Add(t, x * kCellsPerRadianParts[3]);
    t = Add(t, x * kCellsPerRadianParts[4]);
    return {int(jd), t};
}

// For 2^20 <= |x| < 2^128 (ax is the bit pattern of |x|): the number of cells
// in |x| modulo 256, as a 192-bit fixed-point number with 8 integer bits,
// rounded to the nearest cell: |x| = (j + f) pi/128 with the signed fraction
// f = (top:mid:low) * 2^-184, top holding the sign.
struct LargeCells {
    int j;
    int64_t top;
    uint64_t mid;
    uint64_t low;
};

inline LargeCells CellsOfLarge(uint32_t ax) {
    // |x| = m * 2^e and cells = m * 2^(e+6) * 2/pi. Bit i of 2/pi (weight 2^-i)
    // contributes a multiple of 256 cells when i <= e - 2, so the window
    // starts at bit e - 1; in the table, bit i sits at position i + 63 counted
    // from the top of word 0.
    int e = int(ax >> 23) - 150;
    uint64_t m = (ax & 0x7FFFFFu) | 0x800000u;
    int pos = e + 62;
    int q = pos >> 6;
    int s = pos & 63;
    uint64_t w2 = kTwoOverPiBits[q], w1 = kTwoOverPiBits[q + 1], w0 = kTwoOverPiBits[q + 2];
    if (s != 0) {
        w2 = (w2 << s) | (w1 >> (64 - s));
        w1 = (w1 << s) | (w0 >> (64 - s));
        w0 = (w0 << s) | (kTwoOverPiBits[q + 3] >> (64 - s));
    }
    // r2:r1:r0 = m * window mod 2^192 = (cells mod 256) * 2^184.
    using U128 = unsigned __int128;
    U128 p0 = U128(m) * w0;
    U128 p1 = U128(m) * w1;
    U128 mid = (p0 >> 64) + uint64_t(p1);
    uint64_t r2 = m * w2 + uint64_t(p1 >> 64) + uint64_t(mid >> 64);
    // Round to the nearest cell: j is the top 8 bits, the fraction the rest.
    constexpr int kFracBits = 64 - kCellBits;
    r2 += uint64_t(1) << (kFracBits - 1);
    int64_t top = int64_t(r2 & ((uint64_t(1) << kFracBits) - 1)) - (int64_t(1) << (kFracBits - 1));
    return {int(r2 >> kFracBits), top, uint64_t(mid), uint64_t(p0)};
}

// x = (j + t) pi/128 for 2^20 <= |x| < 2^128, t to double precision, or
// t = 0 when t is so small that this would not be accurate (which no float
// argument reaches: |t| is above 2^-30 for all of them).
inline Reduced ReduceLarge(uint32_t ax, bool negative) {
    LargeCells c = CellsOfLarge(ax);
    double t = double(c.top) * 0x1p-56 + double(int64_t(c.mid >> 11)) * 0x1p-109;
    if (!(t > 0x1p-40 || t < -0x1p-40)) t = 0;
    return negative ? Reduced{-c.j, {-t, 0}} : Reduced{c.j, {t, 0}};
}

// The same with t as a double pair accurate to about 2^-104 relative.
Reduced ReduceLargeAccurate(uint32_t ax, bool negative) {
    LargeCells c = CellsOfLarge(ax);
    uint64_t hi = uint64_t(c.top), r1 = c.mid, r0 = c.low;
    bool fractionNegative = c.top < 0;
    if (fractionNegative) {
        r0 = ~r0 + 1;
        uint64_t carry = r0 == 0;
        r1 = ~r1 + carry;
        carry = carry && r1 == 0;
        hi = ~hi + carry;
    }
    // |t| = (hi:r1:r0) * 2^-184; normalise so that the top bit of hi is set.
    int shift = 0;
    while (hi == 0 && shift < 192) {
        hi = r1, r1 = r0, r0 = 0;
        shift += 64;
    }
    DD t{0, 0};
    if (hi != 0) {
        int lz = std::countl_zero(hi);
        if (lz != 0) {
            hi = (hi << lz) | (r1 >> (64 - lz));
            r1 = (r1 << lz) | (r0 >> (64 - lz));
        }
        shift += lz;
        // hi:r1 = hiPart * 2^75 + loPart * 2^11 + (bits dropped), times 2^(-120 - shift).
        double hiPart = double(hi >> 11);
        double loPart = double(((hi & 0x7FFu) << 53) | (r1 >> 11));
        t = FastTwoSum(hiPart * Pow2(-45 - shift), loPart * Pow2(-109 - shift));
    }
    if (fractionNegative != negative) t = Neg(t);
    return {negative ? -c.j : c.j, t};
}

// sin((j + t) pi/128) for j in [0, 256).
inline double SinCellFast(int j, double t) {
    double s = kSinCell[j].hi;
    double c = kSinCell[(j + kQuarterTurn) & kCellMask].hi;
    double w = t * t;
    double ps = t * (kSinPoly[0] + w * (kSinPoly[1] + w * kSinPoly[2]));
    double pc = w * (kCosPoly[0] + w * kCosPoly[1]);
    return s + (s * pc + c * ps);
}

// The same in double-double, with Taylor series in u = t pi/128.
DD SinCellAccurate(int j, DD t) {
    DD u = Mul(t, kRadiansPerCell);
    DD w = Mul(u, u);
    DD ps = kSinTaylor[9];
    DD pc = kCosTaylor[9];
    for (int i = 8; i >= 0; i--) {
        ps = Add(Mul(ps, w), kSinTaylor[i]);
        pc = Add(Mul(pc, w), kCosTaylor[i]);
    }
    ps = Add(u, Mul(Mul(u, w), ps));  // sin u
    pc = Mul(w, pc);                  // cos u - 1
    DD s = kSinCell[j];
    DD c = kSinCell[(j + kQuarterTurn) & kCellMask];
    return Add(s, Add(Mul(s, pc), Mul(c, ps)));
}

[[gnu::noinline]] float SinCellSlow(float x, uint32_t ax, int quarters) {
    Reduced r = ax < kTwoPow20 ? ReduceSmallAccurate(double(x)) : ReduceLargeAccurate(ax, x < 0);
    return RoundToFloat(SinCellAccurate((r.j + quarters * kQuarterTurn) & kCellMask, r.t));
}

// sin(x + quarters * pi/2) for 2^20 <= |x| < 2^128; quarters is 0 or 1.
[[gnu::noinline]] float SinCellLarge(float x, uint32_t ax, int quarters) {
    Reduced r = ReduceLarge(ax, x < 0);
    double y = SinCellFast((r.j + quarters * kQuarterTurn) & kCellMask, r.t.hi);
    if (RoundingIsSafe(y) && r.t.hi != 0) return float(y);
    return SinCellSlow(x, ax, quarters);
}

// sin(x + quarters * pi/2) for finite |x| >= 2^-12; quarters is 0 or 1.
inline float SinCell(float x, uint32_t ax, int quarters) {
    if (ax >= kTwoPow20) return SinCellLarge(x, ax, quarters);
    Reduced r = ReduceSmall(double(x));
    double y = SinCellFast((r.j + quarters * kQuarterTurn) & kCellMask, r.t.hi);
    if (RoundingIsSafe(y)) return float(y);
    return SinCellSlow(x, ax, quarters);
}

constexpr uint32_t kTwoPowMinus12 = 0x39800000;  // bits of 2^-12f
constexpr uint32_t kInfinity = 0x7F800000;

// --- Arc tangent. ---

// Result constants of the special cases, each the float nearest to the value.
constexpr uint32_t kPiF = 0x40490FDB;
constexpr uint32_t kHalfPiF = 0x3FC90FDB;
constexpr uint32_t kQuarterPiF = 0x3F490FDB;
constexpr uint32_t kThreeQuarterPiF = 0x4016CBE4;

inline float WithSign(uint32_t magnitude, uint32_t sign) { return Float(magnitude | sign); }

// atan2 where y or x is zero, infinite or NaN.
float Atan2Special(float y, float x, uint32_t ay, uint32_t ax, uint32_t sy, bool xNegative) {
    if (ay > kInfinity || ax > kInfinity) return x + y;
    if (ay == 0) return xNegative ? WithSign(kPiF, sy) : y;
    if (ax == 0) return WithSign(kHalfPiF, sy);
    if (ay == kInfinity) {
        if (ax == kInfinity) return WithSign(xNegative ? kThreeQuarterPiF : kQuarterPiF, sy);
        return WithSign(kHalfPiF, sy);
    }
    return xNegative ? WithSign(kPiF, sy) : WithSign(0, sy);  // x infinite
}

// atan(lo/hi) for positive x, |y| <= |x| and lo/hi below 2^-25. atan q is
// q(1 - d) with 0 < d < 2^-51, closer to q than any point halfway between two
// floats that q is not equal to (these also lie on the 2^-150 grid of the
// subnormals): so the result is the float nearest to q, rounded down when q
// is exactly halfway. Exact comparisons of lo with midpoint * hi decide it.
float AtanTiny(double lo, double hi, double z) {
    float r = float(z);
    uint32_t rb = Bits(r);
    double up = (double(r) + double(Float(rb + 1))) * 0.5;  // midpoints have 25 bits,
    if (lo > up * hi) return Float(rb + 1);                 // the products are exact
    if (rb != 0) {
        double down = (double(r) + double(Float(rb - 1))) * 0.5;
        if (lo <= down * hi) return Float(rb - 1);
    }
    return r;
}

struct AtanSetup {
    int k;
    double num;  // lo - k/64 hi, exact
    double den;  // hi + k/64 lo, exact
};

inline AtanSetup SetupAtan(double lo, double hi, double z) {
    int k = int(z * 64 + 0.5);
    double c = k * (1.0 / 64);
    return {k, lo - c * hi, hi + c * lo};
}

// atan2(|y|, |x|) = base + sign * atan(lo/hi), indexed by swapped * 2 + xNegative.
struct Octant {
    DD base;
    double sign;
};

constexpr Octant kOctants[4] = {{{0, 0}, 1}, {kPi, -1}, {kHalfPi, -1}, {kHalfPi, 1}};

[[gnu::noinline]] float Atan2Slow(const AtanSetup& s, const Octant& o, uint32_t sy) {
    // u = num / den as a double pair.
    double uh = s.num / s.den;
    DD p = TwoProd(uh, s.den);
    double ul = ((s.num - p.hi) - p.lo) / s.den;
    DD u = FastTwoSum(uh, ul);
    DD w = Mul(u, u);
    DD poly = kAtanTaylor[9];
    for (int i = 8; i >= 0; i--) poly = Add(Mul(poly, w), kAtanTaylor[i]);
    DD theta = Add(kAtanStep[s.k], Add(u, Mul(Mul(u, w), poly)));
    DD r = Add(o.base, o.sign < 0 ? Neg(theta) : theta);
    return Float(Bits(RoundToFloat(r)) | sy);
}

}  // namespace crmath
}  // namespace

float cr_sinf(float x) {
    using namespace crmath;
    uint32_t ax = Bits(x) & 0x7FFFFFFFu;
    // Below 2^-12, sin x = x (1 - d) with 0 <= d < 2^-26: it rounds to x.
    if (ax < kTwoPowMinus12) return x;
    if (ax >= kInfinity) return x - x;  // NaN for NaN and for the infinities
    return SinCell(x, ax, 0);
}

float cr_cosf(float x) {
    using namespace crmath;
    uint32_t ax = Bits(x) & 0x7FFFFFFFu;
    // Below 2^-12, 1 - 2^-25 < cos x <= 1: it rounds to 1.
    if (ax < kTwoPowMinus12) return 1.0f;
    if (ax >= kInfinity) return x - x;
    return SinCell(x, ax, 1);
}

float cr_atan2f(float y, float x) {
    using namespace crmath;
    uint32_t uy = Bits(y), ux = Bits(x);
    uint32_t ay = uy & 0x7FFFFFFFu, ax = ux & 0x7FFFFFFFu;
    uint32_t sy = uy & 0x80000000u;
    bool xNegative = (ux >> 31) != 0;
    if (ay - 1 >= kInfinity - 1 || ax - 1 >= kInfinity - 1) return Atan2Special(y, x, ay, ax, sy, xNegative);

    bool swapped = ay > ax;
    double lo = double(Float(swapped ? ax : ay));
    double hi = double(Float(swapped ? ay : ax));
    double z = lo / hi;
    if (!swapped && !xNegative && z < 0x1p-25) return Float(Bits(AtanTiny(lo, hi, z)) | sy);

    AtanSetup s = SetupAtan(lo, hi, z);
    double u = s.num / s.den;
    double w = u * u;
    double au = u + u * w * (kAtanPoly[0] + w * (kAtanPoly[1] + w * kAtanPoly[2]));
    const Octant& o = kOctants[(swapped ? 2 : 0) + (xNegative ? 1 : 0)];
    const DD& step = kAtanStep[s.k];
    // |base| >= |step| unless base is 0, so the fast sum is exact.
    DD b = FastTwoSum(o.base.hi, o.sign * step.hi);
    double r = b.hi + ((b.lo + (o.base.lo + o.sign * step.lo)) + o.sign * au);
    if (RoundingIsSafe(r)) return Float(Bits(float(r)) | sy);
    return Atan2Slow(s, o, sy);
}
