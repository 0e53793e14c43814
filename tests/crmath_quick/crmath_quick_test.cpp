#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/math/crmath.h"

// Expected values are the floats nearest to the exact results, from MPFR at
// 24 bits in the float exponent range (and 200-bit arithmetic for the angles
// of the engine's degree conversion).

namespace {

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
float Float(uint32_t u) { return std::bit_cast<float>(u); }

// The engine's pi, one unit in the last place below the float nearest to pi.
constexpr uint32_t kEnginePi = 0x40490FDA;

float DegreesToRadians(float degrees) { return (Float(kEnginePi) * degrees) / 180.0f; }

struct UnaryCase {
    const char* what;
    uint32_t x;
    uint32_t sin;
    uint32_t cos;
};

constexpr uint32_t kNaN = 0x7FC00000;

constexpr UnaryCase kUnaryCases[] = {
    // Angles of the degree conversion.
    {"90 degrees", 0x3FC90FDA, 0x3F800000, 0x33A22169},
    {"30 degrees", 0x3F060A91, 0x3EFFFFFF, 0x3F5DB3D8},
    {"180 degrees", 0x40490FDA, 0x34222169, 0xBF800000},
    // Zeros, subnormals and the edge below which sin x rounds to x.
    {"+0", 0x00000000, 0x00000000, 0x3F800000},
    {"-0", 0x80000000, 0x80000000, 0x3F800000},
    {"smallest subnormal", 0x00000001, 0x00000001, 0x3F800000},
    {"largest negative subnormal", 0x807FFFFF, 0x807FFFFF, 0x3F800000},
    {"just below 2^-12", 0x397FFFFF, 0x397FFFFF, 0x3F800000},
    {"2^-12, cos near 1 - 2^-25", 0x39800000, 0x39800000, 0x3F800000},
    // Floats nearest to pi/2, pi, 3pi/2: tiny results.
    {"float nearest pi/2", 0x3FC90FDB, 0x3F800000, 0xB33BBD2E},
    {"float nearest pi", 0x40490FDB, 0xB3BBBD2E, 0xBF800000},
    {"near 3pi/2", 0x4096CBE4, 0xBF800000, 0x324CDE2E},
    // Large arguments.
    {"2^20", 0x49800000, 0x3EA93666, 0x3F719D6D},
    {"2^53", 0x5A000000, 0xBF595336, 0xBF074C8C},
    {"largest float", 0x7F7FFFFF, 0xBF0599B3, 0x3F5A5F96},
    {"most negative float", 0xFF7FFFFF, 0x3F0599B3, 0x3F5A5F96},
    // Infinities and NaN.
    {"+inf", 0x7F800000, kNaN, kNaN},
    {"-inf", 0xFF800000, kNaN, kNaN},
    {"NaN", 0x7FC00000, kNaN, kNaN},
    {"negative NaN with payload", 0xFFC12345, kNaN, kNaN},
};

void ExpectFloat(float got, uint32_t want, const char* what) {
    if (Bits(Float(want)) == kNaN) {
        EXPECT_TRUE(std::isnan(got)) << what;
    } else {
        EXPECT_EQ(Bits(got), want) << what << ": got " << got << ", expected " << Float(want);
    }
}

TEST(CrMath, DegreeConversionGivesTheEngineAngles) {
    EXPECT_EQ(Bits(DegreesToRadians(90)), 0x3FC90FDAu);
    EXPECT_EQ(Bits(DegreesToRadians(30)), 0x3F060A91u);
    EXPECT_EQ(Bits(DegreesToRadians(180)), 0x40490FDAu);
}

TEST(CrMath, SinAndCosOfSpecialAndEdgeArguments) {
    for (const UnaryCase& c : kUnaryCases) {
        ExpectFloat(cr_sinf(Float(c.x)), c.sin, c.what);
        ExpectFloat(cr_cosf(Float(c.x)), c.cos, c.what);
    }
}

// Arguments whose exact results lie within 2^-28 units in the last place of a
// point halfway between two floats, where double precision alone cannot tell
// the rounding.
struct HardCase {
    uint32_t x;
    uint32_t want;
};

constexpr HardCase kHardSin[] = {
    {0x73243F06, 0x3E943A84}, {0x46199998, 0xBEB1FA5D}, {0x55CAFB2A, 0xBF7E7A17},
    {0x67A9242B, 0xBF7FAB81}, {0x4371ADE3, 0x3E62DA56}, {0x5F208D82, 0x3F2C7688},
};

constexpr HardCase kHardCos[] = {
    {0x59443C0A, 0x3F425F62}, {0x6115CB11, 0x3F78142F}, {0x5F18B878, 0x3F7F14BB},
    {0x7A4B1A27, 0x3F7C54DA}, {0x3C107FE6, 0x3F7FFD74}, {0x424790CE, 0x3F6E4C01},
};

TEST(CrMath, SinAndCosOfHardToRoundArguments) {
    for (const HardCase& c : kHardSin) {
        EXPECT_EQ(Bits(cr_sinf(Float(c.x))), c.want) << std::hex << c.x;
        EXPECT_EQ(Bits(cr_sinf(-Float(c.x))), c.want ^ 0x80000000u) << std::hex << c.x;
    }
    for (const HardCase& c : kHardCos) {
        EXPECT_EQ(Bits(cr_cosf(Float(c.x))), c.want) << std::hex << c.x;
        EXPECT_EQ(Bits(cr_cosf(-Float(c.x))), c.want) << std::hex << c.x;
    }
}

struct BinaryCase {
    const char* what;
    uint32_t y;
    uint32_t x;
    uint32_t want;
};

constexpr BinaryCase kAtan2Cases[] = {
    {"atan2(0, -1) is pi", 0x00000000, 0xBF800000, 0x40490FDB},
    {"atan2(+0, +0)", 0x00000000, 0x00000000, 0x00000000},
    {"atan2(-0, +0)", 0x80000000, 0x00000000, 0x80000000},
    {"atan2(+0, -0)", 0x00000000, 0x80000000, 0x40490FDB},
    {"atan2(-0, -0)", 0x80000000, 0x80000000, 0xC0490FDB},
    {"atan2(-0, 5)", 0x80000000, 0x40A00000, 0x80000000},
    {"atan2(1, +0)", 0x3F800000, 0x00000000, 0x3FC90FDB},
    {"atan2(-1, -0)", 0xBF800000, 0x80000000, 0xBFC90FDB},
    {"atan2(+inf, +inf)", 0x7F800000, 0x7F800000, 0x3F490FDB},
    {"atan2(+inf, -inf)", 0x7F800000, 0xFF800000, 0x4016CBE4},
    {"atan2(-inf, -inf)", 0xFF800000, 0xFF800000, 0xC016CBE4},
    {"atan2(-inf, 1)", 0xFF800000, 0x3F800000, 0xBFC90FDB},
    {"atan2(1, -inf)", 0x3F800000, 0xFF800000, 0x40490FDB},
    {"atan2(-1, +inf)", 0xBF800000, 0x7F800000, 0x80000000},
    {"atan2(NaN, 1)", kNaN, 0x3F800000, kNaN},
    {"atan2(1, NaN)", 0x3F800000, kNaN, kNaN},
    {"atan2(+inf, NaN)", 0x7F800000, kNaN, kNaN},
    {"atan2(-1, -1)", 0xBF800000, 0xBF800000, 0xC016CBE4},
    {"atan2(max, max)", 0x7F7FFFFF, 0x7F7FFFFF, 0x3F490FDB},
    {"atan2(pi, -1)", 0x40490FDB, 0xBF800000, 0x3FF081F0},
    // Results near and below the smallest normal float.
    {"ratio 2^-126", 0x3F800000, 0x7E800000, 0x00800000},
    {"subnormal result", 0x00800000, 0x40400000, 0x002AAAAB},
    {"ratio exactly halfway between subnormals", 0x00000003, 0x40000000, 0x00000001},
    {"ratio exactly halfway below 2^-126", 0xBF7FFFFF, 0x7E800000, 0x807FFFFF},
    {"ratio 2^-150", 0x00000001, 0x40000000, 0x00000000},
    {"underflow keeps the sign", 0x80000001, 0x7F7FFFFF, 0x80000000},
    {"near the negative x axis", 0x00000001, 0xC0000000, 0x40490FDB},
    {"near the y axis", 0x7F7FFFFF, 0x00000001, 0x3FC90FDB},
    // Hard to round.
    {"hard 1", 0x194F6D44, 0x8DB3C5AF, 0x3FC90FDB},
    {"hard 2", 0x0487C9AF, 0x0535F3CB, 0x3EB6DB10},
    {"hard 3", 0x8009B314, 0x0012663D, 0xBEF864BD},
    {"hard 4", 0x106679F4, 0x95A2C1AA, 0x40490486},
    {"hard 5", 0xE3AF6635, 0xDDBD84E5, 0xBFC9187F},
    {"hard 6", 0x7C1BBF78, 0xFA9ED931, 0x3FD94AFB},
};

TEST(CrMath, Atan2OfSpecialEdgeAndHardArguments) {
    for (const BinaryCase& c : kAtan2Cases) ExpectFloat(cr_atan2f(Float(c.y), Float(c.x)), c.want, c.what);
}

// Correct rounding to nearest is symmetric: sin is odd, cos even and atan2 odd
// in y, bit for bit, over a spread of arguments.
TEST(CrMath, SymmetriesHoldBitForBit) {
    for (uint32_t i = 0; i < (1u << 16); i++) {
        uint32_t b = (i * 0x8001u + 0x1234u) & 0x7F7FFFFFu;
        float x = Float(b);
        ASSERT_EQ(Bits(cr_sinf(-x)), Bits(cr_sinf(x)) ^ 0x80000000u) << std::hex << b;
        ASSERT_EQ(Bits(cr_cosf(-x)), Bits(cr_cosf(x))) << std::hex << b;
        float y = Float((b * 7u + 0x00400000u) & 0x7F7FFFFFu);
        ASSERT_EQ(Bits(cr_atan2f(-y, x)), Bits(cr_atan2f(y, x)) ^ 0x80000000u) << std::hex << b;
        ASSERT_EQ(Bits(cr_atan2f(y, -x)), Bits(cr_atan2f(-y, -x)) ^ 0x80000000u) << std::hex << b;
    }
}

}  // namespace
