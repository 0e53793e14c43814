// Checks cr_sinf, cr_cosf and cr_atan2f against MPFR, correctly rounded to
// binary32 (24 bits, the float exponent range, subnormals, round to nearest).
//
//   crmath_check --exhaustive sinf|cosf      every float argument
//   crmath_check --random atan2f --count N --seed S
//                                            N random pairs plus the hard cases
//   crmath_check --quick                     2^24 strided arguments of sinf and
//                                            cosf, the hard cases and 4M atan2f pairs
//   --every N                                with --quick: every Nth strided
//                                            argument and 1/N of the pairs (the
//                                            hard cases all), for slow builds
//   --threads T                              worker threads (default: all cores)
//
// Prints the first mismatches in detail and "N mismatches"; exits with 0 when
// there is none, 1 otherwise (2 on bad usage).

#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/math/crmath.h"

namespace {

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
float Float(uint32_t u) { return std::bit_cast<float>(u); }

// GMP's (and so MPFR's) scratch memory, recycled per thread. Every reference
// value allocates and frees a few small blocks; under the sanitizers each
// malloc and free is far dearer than the arithmetic, so freed blocks of up
// to kPooledMax bytes wait on a list per size (in 16-byte steps) and are
// taken again. The lists are plain thread-locals, valid until the thread
// ends; a guard object empties them as it goes.
constexpr size_t kPooledMax = 1024;
constexpr size_t kPoolLists = kPooledMax / 16 + 1;

struct FreeBlock {
    FreeBlock* next;
};

thread_local FreeBlock* tPool[kPoolLists];
thread_local bool tPoolClosed = false;

struct PoolGuard {
    ~PoolGuard() {
        tPoolClosed = true;
        for (FreeBlock*& head : tPool)
            while (head) {
                FreeBlock* block = head;
                head = block->next;
                std::free(block);
            }
    }
};
thread_local PoolGuard tPoolGuard;

size_t PoolList(size_t size) { return size <= kPooledMax ? (size + 15) / 16 : 0; }

void* PoolAllocate(size_t size) {
    const size_t list = PoolList(size);
    if (list != 0 && !tPoolClosed) {
        (void)&tPoolGuard;  // constructs this thread's guard
        if (FreeBlock* block = tPool[list]) {
            tPool[list] = block->next;
            return block;
        }
        size = list * 16;
    }
    void* block = std::malloc(size);
    if (!block) {
        std::fprintf(stderr, "crmath_check: out of memory\n");
        std::abort();
    }
    return block;
}

void PoolFree(void* block, size_t size) {
    const size_t list = PoolList(size);
    if (list == 0 || tPoolClosed) {
        std::free(block);
        return;
    }
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = tPool[list];
    tPool[list] = freed;
}

void* PoolReallocate(void* block, size_t oldSize, size_t newSize) {
    if (!tPoolClosed && PoolList(oldSize) == PoolList(newSize) && PoolList(newSize) != 0) return block;
    void* moved = PoolAllocate(newSize);
    std::memcpy(moved, block, std::min(oldSize, newSize));
    PoolFree(block, oldSize);
    return moved;
}

// MPFR state of one thread. The exponent range is thread-local in MPFR, so
// every worker sets it.
struct Reference {
    mpfr_t a, b, r;
    Reference() {
        mpfr_set_emin(-148);  // 2^-149 = 0.5 * 2^-148, the smallest subnormal
        mpfr_set_emax(128);
        mpfr_inits2(24, a, b, r, static_cast<mpfr_ptr>(nullptr));
    }
    ~Reference() {
        mpfr_clears(a, b, r, static_cast<mpfr_ptr>(nullptr));
        mpfr_free_cache();  // the thread's constant caches (pi and friends)
    }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    static float Finish(mpfr_t out, int inexact) {
        inexact = mpfr_check_range(out, inexact, MPFR_RNDN);
        mpfr_subnormalize(out, inexact, MPFR_RNDN);
        return mpfr_get_flt(out, MPFR_RNDN);
    }
    float Sin(float x) {
        mpfr_set_flt(a, x, MPFR_RNDN);
        return Finish(r, mpfr_sin(r, a, MPFR_RNDN));
    }
    float Cos(float x) {
        mpfr_set_flt(a, x, MPFR_RNDN);
        return Finish(r, mpfr_cos(r, a, MPFR_RNDN));
    }
    // Both at once, each correctly rounded as Sin and Cos give it: the
    // argument's reduction is shared, in a little more than half the time.
    void SinCos(float x, float& sin, float& cos) {
        mpfr_set_flt(a, x, MPFR_RNDN);
        // Each result's ternary value in two bits: 0 exact, 1 above, 2 below.
        const int both = mpfr_sin_cos(r, b, a, MPFR_RNDN);
        const auto ternary = [](int bits) { return bits == 0 ? 0 : bits == 1 ? 1 : -1; };
        sin = Finish(r, ternary(both & 3));
        cos = Finish(b, ternary((both >> 2) & 3));
    }
    float Atan2(float y, float x) {
        mpfr_set_flt(a, y, MPFR_RNDN);
        mpfr_set_flt(b, x, MPFR_RNDN);
        return Finish(r, mpfr_atan2(r, a, b, MPFR_RNDN));
    }
};

bool Same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || Bits(a) == Bits(b); }

struct Mismatch {
    std::string function;
    uint32_t y;  // first argument
    uint32_t x;  // second argument (atan2f only)
    float got;
    float expected;
};

// Counts mismatches from all threads and keeps the first few for the report.
class Tally {
public:
    void Add(Mismatch m) {
        count_.fetch_add(1, std::memory_order_relaxed);
        std::lock_guard<std::mutex> lock(mutex_);
        if (kept_.size() < 64) kept_.push_back(std::move(m));
    }
    uint64_t Count() const { return count_.load(); }

    void Print(size_t limit) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::sort(kept_.begin(), kept_.end(), [](const Mismatch& a, const Mismatch& b) {
            return std::make_pair(a.y, a.x) < std::make_pair(b.y, b.x);
        });
        for (size_t i = 0; i < kept_.size() && i < limit; i++) {
            const Mismatch& m = kept_[i];
            if (m.function == "atan2f")
                std::printf("  atan2f(%a [0x%08" PRIx32 "], %a [0x%08" PRIx32 "])", double(Float(m.y)), m.y,
                            double(Float(m.x)), m.x);
            else
                std::printf("  %s(%a [0x%08" PRIx32 "])", m.function.c_str(), double(Float(m.y)), m.y);
            std::printf(" = %a [0x%08" PRIx32 "], expected %a [0x%08" PRIx32 "]\n", double(m.got), Bits(m.got),
                        double(m.expected), Bits(m.expected));
        }
    }

private:
    std::atomic<uint64_t> count_{0};
    std::mutex mutex_;
    std::vector<Mismatch> kept_;
};

// Runs work(begin, end, reference) over [0, total) in blocks on `threads` threads.
void Parallel(uint64_t total, unsigned threads, bool progress,
              const std::function<void(uint64_t, uint64_t, Reference&)>& work) {
    const uint64_t block = 1 << 16;
    const uint64_t blocks = (total + block - 1) / block;
    std::atomic<uint64_t> next{0};
    std::atomic<uint64_t> done{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; t++) {
        pool.emplace_back([&] {
            Reference ref;
            for (uint64_t b; (b = next.fetch_add(1)) < blocks;) {
                work(b * block, std::min(total, (b + 1) * block), ref);
                uint64_t d = done.fetch_add(1) + 1;
                if (progress && d % (blocks / 64 + 1) == 0) {
                    std::fprintf(stderr, "  %3d%%\r", int(d * 100 / blocks));
                    std::fflush(stderr);
                }
            }
        });
    }
    for (std::thread& t : pool) t.join();
}

// --- sinf and cosf ---

using Unary = float (*)(float);

// Checks sinf and cosf on the arguments Float(bits) for every bits in `args`.
void CheckSinCos(const std::vector<uint32_t>& args, unsigned threads, Tally& tally) {
    Parallel(args.size(), threads, false, [&](uint64_t begin, uint64_t end, Reference& ref) {
        for (uint64_t i = begin; i < end; i++) {
            float x = Float(args[i]);
            float wantSin = 0.0f, wantCos = 0.0f;
            ref.SinCos(x, wantSin, wantCos);
            float gotSin = cr_sinf(x), gotCos = cr_cosf(x);
            if (!Same(gotSin, wantSin)) tally.Add({"sinf", args[i], 0, gotSin, wantSin});
            if (!Same(gotCos, wantCos)) tally.Add({"cosf", args[i], 0, gotCos, wantCos});
        }
    });
}

// Every float: the reference is computed once per magnitude; sin is odd and cos
// even, and rounding to nearest is symmetric, so it serves both signs.
void ExhaustiveUnary(const std::string& name, unsigned threads, Tally& tally) {
    const bool isSin = name == "sinf";
    Parallel(uint64_t(1) << 31, threads, true, [&](uint64_t begin, uint64_t end, Reference& ref) {
        for (uint64_t i = begin; i < end; i++) {
            float x = Float(uint32_t(i));
            float want = isSin ? ref.Sin(x) : ref.Cos(x);
            float wantNeg = isSin ? -want : want;
            float got = isSin ? cr_sinf(x) : cr_cosf(x);
            float gotNeg = isSin ? cr_sinf(-x) : cr_cosf(-x);
            if (!Same(got, want)) tally.Add({name, uint32_t(i), 0, got, want});
            if (!Same(gotNeg, wantNeg)) tally.Add({name, uint32_t(i) | 0x80000000u, 0, gotNeg, wantNeg});
        }
    });
}

// Arguments that deserve a look of their own: special values, the edges of the
// argument ranges inside cr_sinf and cr_cosf, floats closest to multiples of
// pi/2 (tiny results), huge arguments and values whose results lie extremely
// close to a point halfway between two floats.
std::vector<uint32_t> UnaryHardCases() {
    std::vector<uint32_t> v = {
        0x00000000, 0x00000001, 0x00000002, 0x007FFFFF, 0x00800000, 0x00800001,  // zero, subnormals
        0x397FFFFF, 0x39800000, 0x39800001,                                      // 2^-12
        0x497FFFFF, 0x49800000, 0x49800001,                                      // 2^20
        0x3F800000, 0x3FC90FDA, 0x3FC90FDB, 0x40490FDA, 0x40490FDB,              // 1, pi/2, pi
        0x3F060A91, 0x3F060A92, 0x3F490FDB, 0x40C90FDB, 0x41490FDB,              // pi/6, pi/4, 2pi, 4pi
        0x4096CBE4, 0x4116CBE4, 0x4196CBE4, 0x4216CBE4, 0x4296CBE4, 0x437CE5F1,  // closest to multiples
        0x43FCE5F1, 0x447CE5F1, 0x44FCE5F1, 0x450BE628, 0x458BE628, 0x460BE628,  // of pi/2 in their
        0x468BE628, 0x474D246F, 0x47CD246F, 0x484D246F, 0x4882665E, 0x4902665E,  // binades
        0x4982665E, 0x4A2562AE, 0x4AA562AE, 0x4B2562AE, 0x4BF3B47B, 0x4C2332E9,  //
        0x4CA332E9, 0x4D2332E9, 0x4D847661, 0x4E13D4A5, 0x4E93D4A5, 0x4F0FFD14,  //
        0x4FDBD32F, 0x507FD274, 0x50A3E87F, 0x5123E87F, 0x51A3E87F, 0x5223E87F,  //
        0x52A3E87F, 0x5323E87F, 0x6C79BE45,  // the last: closest to a multiple of pi/128 above 2^20
        0x4B800000, 0x4C000000, 0x5A000000, 0x7E800000, 0x7F000000,              // large powers of two
        0x7F7FFFFF, 0x7F7FFFFE, 0x7F800000, 0x7F800001, 0x7FC00000, 0x7FFFFFFF,  // max, inf, NaN
    };
    // Both signs.
    size_t n = v.size();
    for (size_t i = 0; i < n; i++) v.push_back(v[i] | 0x80000000u);
    return v;
}

// --- atan2f ---

uint64_t SplitMix(uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Pair number i of the random stream with this seed: a quarter of the pairs have
// arbitrary bit patterns (NaNs, infinities and wild ratios included), the rest
// have exponents at most 24 apart, where the results are not trivial.
std::pair<uint32_t, uint32_t> RandomPair(uint64_t seed, uint64_t i) {
    uint64_t h1 = SplitMix(seed * 0x2545F4914F6CDD1Dull + i);
    uint64_t h2 = SplitMix(h1);
    uint32_t y = uint32_t(h1), x = uint32_t(h1 >> 32);
    if ((h2 & 3) != 0) {
        int ex = int((x >> 23) & 0xFF);
        if (ex == 0xFF) ex = 0xFE;
        int ey = ex + int((h2 >> 2) % 49) - 24;
        ey = std::clamp(ey, 0, 0xFE);
        y = (y & 0x807FFFFFu) | (uint32_t(ey) << 23);
        x = (x & 0x807FFFFFu) | (uint32_t(ex) << 23);
    }
    return {y, x};
}

void CheckPairs(const std::vector<std::pair<uint32_t, uint32_t>>& pairs, unsigned threads, Tally& tally) {
    Parallel(pairs.size(), threads, false, [&](uint64_t begin, uint64_t end, Reference& ref) {
        for (uint64_t i = begin; i < end; i++) {
            float y = Float(pairs[i].first), x = Float(pairs[i].second);
            float want = ref.Atan2(y, x);
            float got = cr_atan2f(y, x);
            if (!Same(got, want)) tally.Add({"atan2f", pairs[i].first, pairs[i].second, got, want});
        }
    });
}

void RandomAtan2(uint64_t count, uint64_t seed, unsigned threads, bool progress, Tally& tally) {
    Parallel(count, threads, progress, [&](uint64_t begin, uint64_t end, Reference& ref) {
        for (uint64_t i = begin; i < end; i++) {
            auto [yb, xb] = RandomPair(seed, i);
            float y = Float(yb), x = Float(xb);
            float want = ref.Atan2(y, x);
            float got = cr_atan2f(y, x);
            if (!Same(got, want)) tally.Add({"atan2f", yb, xb, got, want});
        }
    });
}

// Signed zeros, infinities, NaNs, subnormals, ratios near 2^-126 and 2^126 and
// beyond, points near both axes and pairs whose results lie extremely close to
// a point halfway between two floats; each with all four sign combinations.
std::vector<std::pair<uint32_t, uint32_t>> Atan2HardCases() {
    const uint32_t zero = 0, inf = 0x7F800000, nan = 0x7FC00000, one = 0x3F800000, minSub = 1, maxSub = 0x007FFFFF,
                   minNorm = 0x00800000, maxF = 0x7F7FFFFF;
    std::vector<std::pair<uint32_t, uint32_t>> base = {
        {zero, zero},
        {zero, one},
        {one, zero},
        {zero, inf},
        {inf, zero},
        {inf, inf},
        {inf, one},
        {one, inf},
        {nan, one},
        {one, nan},
        {nan, nan},
        {nan, inf},
        {inf, nan},
        {nan, zero},
        {zero, nan},
        {minSub, one},
        {minSub, maxF},
        {maxSub, one},
        {one, minSub},
        {minSub, minSub},
        {maxSub, minNorm},
        {minNorm, maxSub},
        {minSub, maxSub},
        {maxF, minSub},
        {maxF, maxF},
        {0x00000003, 0x40000000},  // 3 * 2^-150: exactly halfway between two subnormals
        {0x00000001, 0x40000000},  // 2^-150: halfway between 0 and the smallest subnormal
        {0x00000005, 0x40000000},
        {0x00000003, 0x40800000},
        {0x00400001, 0x40000000},
        {0x00C00000, 0x40000000},
        {0x3F800000, 0x33800000},
        {0x33800000, 0x3F800000},
        {0x3F800000, 0x3F800000},
        {0x3F800001, 0x3F800000},
        {0x3F7FFFFF, 0x3F800000},
        {0x3F000000, 0x3F800000},
        {0x3C000000, 0x3F800000},
        {0x3C000001, 0x3F800000},  // k/64 edges
        {0x3BFFFFFF, 0x3F800000},
        {0x3B800000, 0x3F800000},
        {0x32FFFFFF, 0x3F800000},  // 2^-25 edge
        {0x33000000, 0x3F800000},
        {0x33000001, 0x3F800000},
    };
    // Ratios 2^-160 .. 2^-100 and 2^100 .. 2^160 for a few significands.
    const uint32_t mant[] = {0x000000, 0x000001, 0x400000, 0x7FFFFF, 0x2AAAAB, 0x5A827A};
    for (int d = -160; d <= 160; d++) {
        if (d > -100 && d < 100) continue;
        for (uint32_t my : mant) {
            for (uint32_t mx : mant) {
                int ex = d < 0 ? 200 : 20;
                int ey = ex + d;
                if (ey <= 0 || ey >= 255) continue;
                base.push_back({(uint32_t(ey) << 23) | my, (uint32_t(ex) << 23) | mx});
            }
        }
    }
    // Near both axes, with subnormal and normal magnitudes.
    for (int e = 1; e < 254; e += 7) {
        uint32_t big = (uint32_t(e) << 23) | 0x123456;
        base.push_back({big, minSub});
        base.push_back({minSub, big});
        base.push_back({big, big - 1});
        base.push_back({big - 1, big});
    }
    std::vector<std::pair<uint32_t, uint32_t>> all;
    for (auto [y, x] : base)
        for (uint32_t s = 0; s < 4; s++) all.push_back({y | (s & 1 ? 0x80000000u : 0), x | (s & 2 ? 0x80000000u : 0)});
    return all;
}

// --- command line ---

int Finish(Tally& tally, const char* what) {
    tally.Print(10);
    std::printf("%s: %" PRIu64 " mismatches\n", what, tally.Count());
    return tally.Count() == 0 ? 0 : 1;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: crmath_check --exhaustive sinf|cosf [--threads T]\n"
                 "       crmath_check --random atan2f --count N --seed S [--threads T]\n"
                 "       crmath_check --quick [--every N] [--threads T]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    mp_set_memory_functions(PoolAllocate, PoolReallocate, PoolFree);
    std::string mode, function;
    uint64_t count = 0, seed = 0, every = 1;
    bool haveCount = false, haveSeed = false, haveEvery = false;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        auto number = [&](uint64_t& out) {
            const char* v = value();
            if (!v || !*v) return false;
            char* end = nullptr;
            out = std::strtoull(v, &end, 10);
            return *end == '\0';
        };
        if (a == "--exhaustive" || a == "--random") {
            const char* v = value();
            if (!v) return Usage();
            mode = a;
            function = v;
        } else if (a == "--quick") {
            mode = a;
        } else if (a == "--count") {
            if (!number(count)) return Usage();
            haveCount = true;
        } else if (a == "--seed") {
            if (!number(seed)) return Usage();
            haveSeed = true;
        } else if (a == "--every") {
            if (!number(every) || every == 0 || every > (1u << 22)) return Usage();
            haveEvery = true;
        } else if (a == "--threads") {
            uint64_t t;
            if (!number(t) || t == 0 || t > 1024) return Usage();
            threads = unsigned(t);
        } else {
            return Usage();
        }
    }

    if (haveEvery && mode != "--quick") return Usage();
    Tally tally;
    if (mode == "--exhaustive") {
        if (function != "sinf" && function != "cosf") return Usage();
        std::printf("%s: all 2^32 arguments on %u threads\n", function.c_str(), threads);
        std::fflush(stdout);
        ExhaustiveUnary(function, threads, tally);
        return Finish(tally, function.c_str());
    }
    if (mode == "--random") {
        if (function != "atan2f" || !haveCount || !haveSeed) return Usage();
        std::vector<std::pair<uint32_t, uint32_t>> hard = Atan2HardCases();
        std::printf("atan2f: %zu hard cases and %" PRIu64 " random pairs (seed %" PRIu64 ") on %u threads\n",
                    hard.size(), count, seed, threads);
        std::fflush(stdout);
        CheckPairs(hard, threads, tally);
        RandomAtan2(count, seed, threads, true, tally);
        return Finish(tally, "atan2f");
    }
    if (mode == "--quick") {
        std::vector<uint32_t> strided;
        strided.reserve((1 << 24) / every + 1);
        // The low byte follows the sample's number, so a thinned table still
        // varies every mantissa bit.
        for (uint32_t k = 0, i = 0; i < (1u << 24); k++, i += uint32_t(every))
            strided.push_back((i << 8) | ((k * 0x9Du) & 0xFF));
        std::vector<uint32_t> hard = UnaryHardCases();
        strided.insert(strided.end(), hard.begin(), hard.end());
        const uint64_t pairs = (uint64_t(1) << 22) / every;
        std::printf("quick: sinf and cosf on %zu arguments, atan2f on hard cases and %" PRIu64
                    " random pairs, %u threads\n",
                    strided.size(), pairs, threads);
        std::fflush(stdout);
        CheckSinCos(strided, threads, tally);
        CheckPairs(Atan2HardCases(), threads, tally);
        RandomAtan2(pairs, 2, threads, false, tally);
        return Finish(tally, "quick");
    }
    return Usage();
}
