// Generates engine/math/crmath_tables.inc: the constants, tables and polynomial
// coefficients of the correctly rounded sine, cosine and arc tangent.
//
//   build/tools/crmath_gen > engine/math/crmath_tables.inc
//
// Everything is computed with MPFR at 320 bits. The fast-path polynomials are
// minimax fits (Remez exchange on the relative error); the maximum error of
// each polynomial with its coefficients rounded to double is printed next to it.

#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr mpfr_prec_t kPrec = 320;

// Small RAII wrapper so the numeric code below stays readable.
struct Big {
    mpfr_t v;
    Big() { mpfr_init2(v, kPrec), mpfr_set_zero(v, 1); }
    Big(double d) { mpfr_init2(v, kPrec), mpfr_set_d(v, d, MPFR_RNDN); }
    Big(const Big& o) { mpfr_init2(v, kPrec), mpfr_set(v, o.v, MPFR_RNDN); }
    Big& operator=(const Big& o) {
        mpfr_set(v, o.v, MPFR_RNDN);
        return *this;
    }
    ~Big() { mpfr_clear(v); }
    double d() const { return mpfr_get_d(v, MPFR_RNDN); }
};

Big operator+(const Big& a, const Big& b) {
    Big r;
    mpfr_add(r.v, a.v, b.v, MPFR_RNDN);
    return r;
}
Big operator-(const Big& a, const Big& b) {
    Big r;
    mpfr_sub(r.v, a.v, b.v, MPFR_RNDN);
    return r;
}
Big operator*(const Big& a, const Big& b) {
    Big r;
    mpfr_mul(r.v, a.v, b.v, MPFR_RNDN);
    return r;
}
Big operator/(const Big& a, const Big& b) {
    Big r;
    mpfr_div(r.v, a.v, b.v, MPFR_RNDN);
    return r;
}
Big Abs(const Big& a) {
    Big r;
    mpfr_abs(r.v, a.v, MPFR_RNDN);
    return r;
}
Big Pi() {
    Big r;
    mpfr_const_pi(r.v, MPFR_RNDN);
    return r;
}
Big Sin(const Big& a) {
    Big r;
    mpfr_sin(r.v, a.v, MPFR_RNDN);
    return r;
}
Big Cos(const Big& a) {
    Big r;
    mpfr_cos(r.v, a.v, MPFR_RNDN);
    return r;
}
Big Atan(const Big& a) {
    Big r;
    mpfr_atan(r.v, a.v, MPFR_RNDN);
    return r;
}
Big Sqrt(const Big& a) {
    Big r;
    mpfr_sqrt(r.v, a.v, MPFR_RNDN);
    return r;
}
bool Less(const Big& a, const Big& b) { return mpfr_less_p(a.v, b.v) != 0; }

// a rounded to `bits` significant bits (round to nearest).
Big RoundBits(const Big& a, mpfr_prec_t bits) {
    mpfr_t t;
    mpfr_init2(t, bits);
    mpfr_set(t, a.v, MPFR_RNDN);
    Big r;
    mpfr_set(r.v, t, MPFR_RNDN);
    mpfr_clear(t);
    return r;
}

void PrintDouble(const char* name, double d) { std::printf("constexpr double %s = %a;  // %.17g\n", name, d, d); }

// hi + lo with hi the double nearest to a and lo the double nearest to the rest.
void PrintPair(const char* name, const Big& a) {
    double hi = a.d();
    double lo = (a - Big(hi)).d();
    std::printf("constexpr DoublePair %s = {%a, %a};\n", name, hi, lo);
}

using Func = std::function<Big(const Big&)>;

// Solves m * x = rhs in place by Gaussian elimination with partial pivoting.
std::vector<Big> Solve(std::vector<std::vector<Big>> m, std::vector<Big> rhs) {
    size_t n = rhs.size();
    for (size_t c = 0; c < n; c++) {
        size_t p = c;
        for (size_t r = c + 1; r < n; r++)
            if (Less(Abs(m[p][c]), Abs(m[r][c]))) p = r;
        std::swap(m[p], m[c]);
        std::swap(rhs[p], rhs[c]);
        for (size_t r = c + 1; r < n; r++) {
            Big f = m[r][c] / m[c][c];
            for (size_t k = c; k < n; k++) m[r][k] = m[r][k] - f * m[c][k];
            rhs[r] = rhs[r] - f * rhs[c];
        }
    }
    std::vector<Big> x(n);
    for (size_t c = n; c-- > 0;) {
        Big s = rhs[c];
        for (size_t k = c + 1; k < n; k++) s = s - m[c][k] * x[k];
        x[c] = s / m[c][c];
    }
    return x;
}

Big EvalPoly(const std::vector<Big>& c, const Big& w) {
    Big r;
    for (size_t i = c.size(); i-- > 0;) r = r * w + c[i];
    return r;
}

// Relative error (p(w) - f(w)) / f(w).
Big RelError(const std::vector<Big>& c, const Func& f, const Big& w) {
    Big fw = f(w);
    return (EvalPoly(c, w) - fw) / fw;
}

// Minimax polynomial of n coefficients for f on [0, top] in relative error,
// by the Remez exchange with the extrema located on a fine grid.
std::vector<Big> Remez(const Func& f, double top, size_t n) {
    const double pi = 3.14159265358979323846;
    std::vector<Big> ref(n + 1);
    for (size_t k = 0; k <= n; k++) ref[k] = Big(top * 0.5 * (1 - std::cos(pi * double(k) / double(n))));
    std::vector<Big> coef;
    const int grid = 6000;
    for (int iter = 0; iter < 40; iter++) {
        std::vector<std::vector<Big>> m(n + 1, std::vector<Big>(n + 1));
        std::vector<Big> rhs(n + 1);
        for (size_t k = 0; k <= n; k++) {
            Big fw = f(ref[k]);
            Big p(1.0);
            for (size_t i = 0; i < n; i++) {
                m[k][i] = p;
                p = p * ref[k];
            }
            m[k][n] = (k % 2 ? Big(-1.0) : Big(1.0)) * fw;
            rhs[k] = fw;
        }
        std::vector<Big> sol = Solve(m, rhs);
        coef.assign(sol.begin(), sol.begin() + long(n));
        // Local extrema of the error on the grid, endpoints included.
        std::vector<Big> ws(grid + 1), es(grid + 1);
        for (int g = 0; g <= grid; g++) {
            ws[g] = Big(top * g / grid);
            es[g] = RelError(coef, f, ws[g]);
        }
        std::vector<int> ext;
        for (int g = 0; g <= grid; g++) {
            bool left = g == 0 || !Less(Abs(es[g]), Abs(es[g - 1]));
            bool right = g == grid || !Less(Abs(es[g]), Abs(es[g + 1]));
            if (!(left && right)) continue;
            if (!ext.empty() && (mpfr_sgn(es[ext.back()].v) > 0) == (mpfr_sgn(es[g].v) > 0)) {
                if (Less(Abs(es[ext.back()]), Abs(es[g]))) ext.back() = g;
                continue;
            }
            ext.push_back(g);
        }
        while (ext.size() > n + 1) {
            // Drop the smaller end.
            if (Less(Abs(es[ext.front()]), Abs(es[ext.back()])))
                ext.erase(ext.begin());
            else
                ext.pop_back();
        }
        if (ext.size() < n + 1) break;
        Big lo = Abs(es[ext[0]]), hi = lo;
        for (int g : ext) {
            if (Less(Abs(es[g]), lo)) lo = Abs(es[g]);
            if (Less(hi, Abs(es[g]))) hi = Abs(es[g]);
        }
        for (size_t k = 0; k <= n; k++) ref[k] = ws[ext[k]];
        if ((hi / lo).d() < 1.0001) break;
    }
    return coef;
}

// Rounds the coefficients to double, prints them and the maximum relative error
// of the rounded polynomial on [0, top].
void PrintPoly(const char* name, const Func& f, double top, size_t n) {
    std::vector<Big> c = Remez(f, top, n);
    std::vector<Big> rounded;
    for (const Big& b : c) rounded.push_back(Big(b.d()));
    double worst = 0;
    for (int g = 0; g <= 20000; g++) {
        double e = std::fabs(RelError(rounded, f, Big(top * g / 20000)).d());
        if (e > worst) worst = e;
    }
    std::printf("// Maximum relative error with these coefficients: 2^%.2f.\n", std::log2(worst));
    std::printf("constexpr double %s[%zu] = {", name, n);
    for (size_t i = 0; i < n; i++) std::printf("%s%a", i ? ", " : "", rounded[i].d());
    std::printf("};\n");
}

// Splits a into `count` pieces of at most `bits` significant bits each.
void PrintChunks(const char* name, Big a, int count, mpfr_prec_t bits) {
    std::printf("constexpr double %s[%d] = {", name, count);
    for (int i = 0; i < count; i++) {
        Big c = RoundBits(a, bits);
        a = a - c;
        std::printf("%s%a", i ? ", " : "", c.d());
    }
    std::printf("};\n");
}

}  // namespace

int main() {
    Big pi = Pi();
    std::printf("// Generated by tools/crmath_gen. Do not edit.\n\n");

    // Bits of 2/pi, most significant first. Word 0 is zero so that windows
    // starting just before the binary point read leading zeros.
    {
        const int words = 8;
        std::printf("// 2/pi in binary: word k >= 1 holds the bits of weights 2^-(64k-63) to 2^-64k.\n");
        std::printf("constexpr uint64_t kTwoOverPiBits[%d] = {\n    0x0000000000000000,", words);
        mpfr_t w;
        mpfr_init2(w, 700);
        mpfr_const_pi(w, MPFR_RNDN);
        mpfr_ui_div(w, 2, w, MPFR_RNDN);
        for (int k = 1; k < words; k++) {
            mpfr_mul_2ui(w, w, 64, MPFR_RNDN);
            mpfr_t ip;
            mpfr_init2(ip, 700);
            mpfr_trunc(ip, w);
            mpfr_sub(w, w, ip, MPFR_RNDN);
            // ip < 2^64: read it as two 32-bit halves.
            mpfr_t hi;
            mpfr_init2(hi, 700);
            mpfr_div_2ui(hi, ip, 32, MPFR_RNDN);
            mpfr_trunc(hi, hi);
            unsigned long h = mpfr_get_ui(hi, MPFR_RNDN);
            mpfr_mul_2ui(hi, hi, 32, MPFR_RNDN);
            mpfr_sub(ip, ip, hi, MPFR_RNDN);
            unsigned long l = mpfr_get_ui(ip, MPFR_RNDN);
            std::printf("%s0x%08lx%08lx,", k % 3 == 0 ? "\n    " : " ", h, l);
            mpfr_clear(ip);
            mpfr_clear(hi);
        }
        mpfr_clear(w);
        std::printf("\n};\n\n");
    }

    // Sine and cosine work in cells of pi/128: x = (j + t) * pi/128, |t| <= 1/2.
    Big cells = Big(128.0) / pi;
    std::printf("// 128/pi: nearest double, and split into pieces of 29 bits whose products\n");
    std::printf("// with a float are exact.\n");
    PrintDouble("kCellsPerRadian", cells.d());
    PrintChunks("kCellsPerRadianParts", cells, 5, 29);
    {
        Big rest = cells - RoundBits(cells, 29);
        rest = rest - RoundBits(rest, 29);
        std::printf("// What the first two pieces leave, to double precision.\n");
        PrintDouble("kCellsPerRadianTail", rest.d());
    }
    PrintPair("kRadiansPerCell", pi / Big(128.0));
    std::printf("\n");

    std::printf("// sin(j * pi/128), j = 0..255, as nearest double plus the rest.\n");
    std::printf("constexpr DoublePair kSinCell[256] = {\n");
    for (int j = 0; j < 256; j++) {
        // sin(2 pi j / 256) without rounding pi first: exact zeros and ones.
        Big s;
        mpfr_sinu(s.v, Big(double(j)).v, 256, MPFR_RNDN);
        double hi = s.d();
        double lo = (s - Big(hi)).d();
        std::printf("    {%a, %a},\n", hi, lo);
    }
    std::printf("};\n\n");

    const Big c128 = pi / Big(128.0);
    const double tTop = 0.5 * (1 + std::ldexp(1.0, -16));
    std::printf("// sin(pi/128 t) = t * P(t^2) for |t| <= 1/2.\n");
    PrintPoly(
        "kSinPoly",
        [&](const Big& w) {
            if (mpfr_zero_p(w.v)) return c128;
            Big t = Sqrt(w);
            return Sin(c128 * t) / t;
        },
        tTop * tTop, 3);
    std::printf("// cos(pi/128 t) - 1 = t^2 * Q(t^2) for |t| <= 1/2.\n");
    PrintPoly(
        "kCosPoly",
        [&](const Big& w) {
            if (mpfr_zero_p(w.v)) return Big(-0.5) * c128 * c128;
            return (Cos(c128 * Sqrt(w)) - Big(1.0)) / w;
        },
        tTop * tTop, 2);
    std::printf("\n");

    std::printf("// Taylor coefficients (-1)^n / (2n+1)! and (-1)^n / (2n)!, n = 1..10.\n");
    {
        std::printf("constexpr DoublePair kSinTaylor[10] = {\n");
        Big f(1.0);
        for (int n = 1; n <= 10; n++) {
            f = f * Big(double(2 * n)) * Big(double(2 * n + 1));
            Big c = Big(n % 2 ? -1.0 : 1.0) / f;
            std::printf("    {%a, %a},\n", c.d(), (c - Big(c.d())).d());
        }
        std::printf("};\n");
        std::printf("constexpr DoublePair kCosTaylor[10] = {\n");
        f = Big(1.0);
        for (int n = 1; n <= 10; n++) {
            f = f * Big(double(2 * n - 1)) * Big(double(2 * n));
            Big c = Big(n % 2 ? -1.0 : 1.0) / f;
            std::printf("    {%a, %a},\n", c.d(), (c - Big(c.d())).d());
        }
        std::printf("};\n\n");
    }

    // Arc tangent: atan(z) = atan(k/64) + atan(u), |u| <= 1/128.
    std::printf("// atan(k/64), k = 0..64.\n");
    std::printf("constexpr DoublePair kAtanStep[65] = {\n");
    for (int k = 0; k <= 64; k++) {
        Big a = Atan(Big(double(k) / 64.0));
        double hi = a.d();
        std::printf("    {%a, %a},\n", hi, (a - Big(hi)).d());
    }
    std::printf("};\n");
    PrintPair("kHalfPi", pi / Big(2.0));
    PrintPair("kPi", pi);
    const double uTop = (1.0 / 128) * (1 + std::ldexp(1.0, -16));
    std::printf("// atan(u) = u + u^3 * R(u^2) for |u| <= 1/128.\n");
    PrintPoly(
        "kAtanPoly",
        [&](const Big& w) {
            if (mpfr_zero_p(w.v)) return Big(-1.0) / Big(3.0);
            Big u = Sqrt(w);
            return (Atan(u) / u - Big(1.0)) / w;
        },
        uTop * uTop, 3);
    std::printf("// Taylor coefficients (-1)^n / (2n+1), n = 1..10.\n");
    std::printf("constexpr DoublePair kAtanTaylor[10] = {\n");
    for (int n = 1; n <= 10; n++) {
        Big c = Big(n % 2 ? -1.0 : 1.0) / Big(double(2 * n + 1));
        std::printf("    {%a, %a},\n", c.d(), (c - Big(c.d())).d());
    }
    std::printf("};\n");
    return 0;
}
