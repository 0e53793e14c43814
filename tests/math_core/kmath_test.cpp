/*
 * Checks Math's integer, angle, vector, random-point and noise helpers against fixed results, many
 * of them compared by bit pattern through Bits(), so that a change in rounding or in the order of
 * operations shows. The angle helpers called on gMath work from constants that Go() fills in, so
 * their tests use the MathTest fixture, which calls it first. Random draws come from the shared
 * gRand or from a local generator, and a test seeds it before drawing, because the sequence fixes
 * the expected bits. Console output is caught by a ConsoleHost that ScopedHost puts in place.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_random.h"
#include "engine/math/kesp_math.h"
#include "tests/support/float_bits.h"

namespace {

const float kInf = std::numeric_limits<float>::infinity();

class MathTest : public ::testing::Test {
protected:
    void SetUp() override { gMath.Go(); }
};

// Collects console lines.
class ConsoleHost : public HostServices {
public:
    // A null text is kept as an empty line, since a std::string cannot be built from a null
    // pointer.
    void ConsoleLine(const char* text) override { lines.push_back(text ? text : ""); }
    std::vector<std::string> lines;
};

}  // namespace

// ---------------------------------------------------------------------------
// Start-up

TEST(MathObject, BeforeGoOnlyTheSquareRootOfTwoIsSet) {
    // A separate object is needed because an earlier test may already have called Go() on gMath.
    static constexpr Math fresh;  // constructed at compile time, as gMath is
    EXPECT_EQ(Bits(fresh.mSqrt2), 0x3FB504F7u);
    EXPECT_EQ(fresh.mPi, 0.0f);
    EXPECT_EQ(fresh.mTiny, 0.0f);
    EXPECT_EQ(fresh.mEpsilon, 0.0f);
    EXPECT_EQ(fresh.mNeighbors8[0], IPoint(0, 0));
    EXPECT_EQ(fresh.mNeighbors27[0], IVector(0, 0, 0));
}

TEST_F(MathTest, GoSetsTheConstants) {
    EXPECT_EQ(Bits(gMath.mTiny), 0x35800000u);
    EXPECT_EQ(Bits(gMath.mEpsilon), 0x38D1B717u);
    // One step below the float nearest to pi, 0x40490FDB. The angle results further down carry
    // this small shortfall.
    EXPECT_EQ(Bits(gMath.mPi), 0x40490FDAu);
    EXPECT_EQ(Bits(gMath.mSqrt2), 0x3FB504F7u);
    EXPECT_EQ(gPrettyCloseNumber, std::ldexp(1.0f, -20));

    // Go() sets the threshold again, so a value given to SetPrettyCloseThreshold() lasts only
    // until the next Go().
    Math::SetPrettyCloseThreshold(0.5f);
    EXPECT_EQ(gPrettyCloseNumber, 0.5f);
    gMath.Go();  // restores the same values
    EXPECT_EQ(gPrettyCloseNumber, std::ldexp(1.0f, -20));
    EXPECT_EQ(Bits(gMath.mPi), 0x40490FDAu);
}

TEST_F(MathTest, NeighbourListsHoldTheirOrder) {
    // Row by row: x runs fastest, then y. The lists of 8 and 4 keep this order and leave out the
    // centre, the list of 4 also the corners.
    const IPoint n9[9] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    const IPoint n8[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    const IPoint n4[4] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(gMath.mNeighbors9[i], n9[i]) << i;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(gMath.mNeighbors8[i], n8[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gMath.mNeighbors4[i], n4[i]) << i;
    // The index is (x + 1) + 3 * (y + 1) + 9 * (z + 1): (-1, 0, -1) gives 0 + 3 + 0 = 3, and the
    // centre gives 1 + 3 + 9 = 13.
    EXPECT_EQ(gMath.mNeighbors27[0], IVector(-1, -1, -1));
    EXPECT_EQ(gMath.mNeighbors27[1], IVector(0, -1, -1));
    EXPECT_EQ(gMath.mNeighbors27[3], IVector(-1, 0, -1));
    EXPECT_EQ(gMath.mNeighbors27[9], IVector(-1, -1, 0));
    EXPECT_EQ(gMath.mNeighbors27[13], IVector(0, 0, 0));
    EXPECT_EQ(gMath.mNeighbors27[26], IVector(1, 1, 1));
}

TEST(MathDebug, FormatsByPrintfIntoOneLineAndCutsLongText) {
    ConsoleHost host;
    ScopedHost scoped(&host);
    Math::Debug("%d-%s %.3f %%d", 42, "x", 2.0);
    std::string longText(5000, 'a');
    Math::Debug("%s", longText.c_str());
    Math::Debug("%s", "100%s");  // the text goes out without a second formatting pass
    ASSERT_EQ(host.lines.size(), 3u);
    EXPECT_EQ(host.lines[0], "42-x 2.000 %d");
    EXPECT_EQ(host.lines[1], std::string(2047, 'a'));
    EXPECT_EQ(host.lines[2], "100%s");
}

// ---------------------------------------------------------------------------
// Integers

TEST(MathIntegers, PowersOfTwoAndBits) {
    struct Case {
        int n, expected;
    };
    // The result is rounded up, not to the closer power: 17 gives 32, although 16 is nearer. Zero
    // and negative numbers give 1.
    const Case nearest[] = {
        {0, 1},
        {1, 1},
        {-7, 1},
        {2, 2},
        {3, 4},
        {17, 32},
        {1024, 1024},
        {1025, 2048},
        {1 << 30, 1 << 30},
        // Above 2^30 the next power does not fit: the largest one stands.
        {(1 << 30) + 1, 1 << 30},
        {INT_MAX, 1 << 30},
        {INT_MIN, 1},
    };
    for (const Case& c : nearest) EXPECT_EQ(Math::NearestPowerOfTwo(c.n), c.expected) << c.n;

    EXPECT_FALSE(Math::IsPowerOfTwo(0));
    EXPECT_FALSE(Math::IsPowerOfTwo(-4));
    // INT_MIN has a single bit set, so a test of the bits alone would accept it; the sign has to
    // count too.
    EXPECT_FALSE(Math::IsPowerOfTwo(INT_MIN));
    EXPECT_FALSE(Math::IsPowerOfTwo(6));
    EXPECT_TRUE(Math::IsPowerOfTwo(1));
    EXPECT_TRUE(Math::IsPowerOfTwo(1 << 30));

    EXPECT_EQ(Math::GetBitPos(1), 0);
    // The lowest set bit is the one reported: 12 is binary 1100, so its position is 2.
    EXPECT_EQ(Math::GetBitPos(12), 2);
    EXPECT_EQ(Math::GetBitPos(0x80000000u), 31);
    EXPECT_EQ(Math::GetBitPos(0), -1);
}

TEST(MathIntegers, ClipAndWrap) {
    // With crossed bounds the lower one is tested first: 5 is below 10 and gives 10, while 20
    // passes that test, is above 0 and gives 0.
    EXPECT_EQ(Math::Clip(5, 10, 0), 10);
    EXPECT_EQ(Math::Clip(7, 0, 5), 5);
    EXPECT_EQ(Math::Clip(-1, 0, 5), 0);
    EXPECT_EQ(Math::Clip(3, 0, 5), 3);
    EXPECT_EQ(Math::Clip(20, 10, 0), 0);

    struct Case {
        int v, lo, hi, expected;
    };
    // Both ends belong to the range, so 10 stays 10 and only 11 steps back by the span of 10 to 1.
    // The rows with INT_MIN and INT_MAX guard against overflow: the span between the two is 2^32 -
    // 1, which an int cannot hold.
    const Case ints[] = {
        {10, 0, 10, 10},
        {0, 0, 10, 0},
        {11, 0, 10, 1},
        {-1, 0, 10, 9},
        {-10, 0, 10, 0},
        {-25, 0, 10, 5},
        {35, 0, 10, 5},
        {7, 5, 8, 7},
        {2, 5, 8, 5},
        {-3, -5, -2, -3},
        {INT_MIN, 0, 10, 2},
        {INT_MAX, -5, 5, -3},
        {INT_MAX, INT_MIN, INT_MAX, INT_MAX},
        // hi <= lo: no span to step by, v comes back unchanged.
        {4, 3, 3, 4},
        {-7, 5, 1, -7},
    };
    for (const Case& c : ints) EXPECT_EQ(Math::Wrap(c.v, c.lo, c.hi), c.expected) << c.v << " " << c.lo << " " << c.hi;

    struct FloatCase {
        float v, lo, hi, expected;
    };
    const FloatCase floats[] = {
        {10, 0, 10, 10},
        {0, 0, 10, 0},
        {370, 0, 360, 10},
        {-30, 0, 360, 330},
        {725, 0, 360, 5},
        {-360, 0, 360, 0},
        // Faults made safe: an empty or negative span, a NaN or an infinity return v.
        {5, 3, 3, 5},
        {-7, 1, -1, -7},
        {kInf, 0, 10, kInf},
        {-kInf, 0, 10, -kInf},
        // A span that vanishes against v cannot make progress.
        {-1e20f, 0, 1, -1e20f},
    };
    for (const FloatCase& c : floats) EXPECT_EQ(Math::Wrap(c.v, c.lo, c.hi), c.expected) << c.v;
    EXPECT_TRUE(std::isnan(Math::Wrap(kNaN, 0.0f, 10.0f)));
}

// ---------------------------------------------------------------------------
// Distances and vector basics

TEST(MathVectors, DistancesDotCross) {
    EXPECT_EQ(Math::Distance(0, 0, 3, 4), 5.0f);
    EXPECT_EQ(Math::Distance(1, 1, 1, 1), 0.0f);
    EXPECT_EQ(Bits(Math::Distance(1, 2, 4, 7)), Bits(std::sqrt(34.0f)));
    EXPECT_EQ(Math::Distance(0, 0, 0, 2, 3, 6), 7.0f);
    EXPECT_EQ(Math3D::DistanceSquared(Vector(1, 2, 3), Vector(2, 4, 6)), 14.0f);
    EXPECT_EQ(Math::Dot(Vector(1, 2, 3), Vector(4, -5, 6)), 12.0f);
    EXPECT_EQ(Math::Cross(Vector(1, 0, 0), Vector(0, 1, 0)), Vector(0, 0, 1));
    EXPECT_EQ(Math::Cross(Vector(1, 2, 3), Vector(4, 5, 6)), Vector(-3, 6, -3));
}

// ---------------------------------------------------------------------------
// Angles

TEST_F(MathTest, AngleToVectorUsesTheEnginePiAndCorrectRounding) {
    // Bits from tools/geometry_model.py (mpmath, correctly rounded).
    struct Case {
        float degrees;
        uint32_t x, y;
    };
    // Angle 0 points up, to (0, -1), and the angle grows clockwise on a screen whose y runs down.
    // The 90 degree row has y at about -7.5e-8 rather than 0 because mPi is slightly short, so a
    // quarter turn stops just before the axis.
    const Case cases[] = {
        {0, 0x00000000u, 0xBF800000u},   {90, 0x3F800000u, 0xB3A22169u},     {180, 0x34222169u, 0x3F800000u},
        {270, 0xBF800000u, 0xB24CDE2Eu}, {45, 0x3F3504F3u, 0xBF3504F4u},     {-30, 0xBEFFFFFFu, 0xBF5DB3D8u},
        {1, 0x3C8EF859u, 0xBF7FF605u},   {359.5f, 0xBC0EFCCDu, 0xBF7FFD81u},
    };
    for (const Case& c : cases) {
        KespPoint v = gMath.AngleToVector(c.degrees);
        EXPECT_EQ(Bits(v.x), c.x) << c.degrees;
        EXPECT_EQ(Bits(v.y), c.y) << c.degrees;
    }
    // A literal 0 is also a null pointer constant and could be taken for the KespRandom* form,
    // which would draw a random direction.
    EXPECT_EQ(gMath.AngleToVector(0), KespPoint(0, -1));  // an int argument takes the angle form
}

TEST_F(MathTest, RandomAngleDrawsFromTheGivenGeneratorOrGRand) {
    const uint32_t expected[2][2] = {{0x3F2FB06Au, 0xBF3A3271u}, {0xBC5A3BB7u, 0x3F7FFA30u}};
    KespRandom local;
    // Both generators get the same seed, so each pass must give the same direction from either; a
    // null pointer stands for gRand.
    local.Seed(7);
    gRand.Seed(7);
    for (const auto& e : expected) {
        KespPoint a = gMath.AngleToVector(&local);
        KespPoint b = gMath.AngleToVector(static_cast<KespRandom*>(nullptr));
        EXPECT_EQ(Bits(a.x), e[0]);
        EXPECT_EQ(Bits(a.y), e[1]);
        EXPECT_EQ(a, b);
    }
}

TEST_F(MathTest, Rotate2DTurnsClockwiseOnScreen) {
    struct Case {
        KespPoint p, centre;
        float degrees;
        uint32_t x, y;
    };
    // (10, 0) turned by 90 degrees lands at about (0, 10), below the centre on screen. In the
    // second row the offset (2, 3) from the centre is turned and the centre added back, giving
    // about (1.232, 4.598).
    const Case cases[] = {
        {{10, 0}, {0, 0}, 90, 0x354AA9C3u, 0x41200000u},
        {{3, 4}, {1, 1}, 30, 0x3F9DB3D9u, 0x40932371u},
        {{-2, 7}, {4, -1}, -135, 0x415E6454u, 0xC01A827Au},
    };
    for (const Case& c : cases) {
        KespPoint r = gMath.Rotate2D(c.p, c.centre, c.degrees);
        EXPECT_EQ(Bits(r.x), c.x) << c.degrees;
        EXPECT_EQ(Bits(r.y), c.y) << c.degrees;
    }
}

TEST(MathAngles, NormalizeAngle) {
    struct Case {
        float in;
        uint32_t out;
    };
    // The result can be 360 itself, because -1e-8 + 360 rounds to 360 in float. A negative
    // remainder is lifted by one turn: -3e9 leaves -120, which becomes 240.
    const Case cases[] = {
        {-1e-8f, 0x43B40000u},
        {-0.5f, 0x43B3C000u},
        {360, 0},
        {-360, 0},
        {725.25f, 0x40A80000u},
        {-370.5f, 0x43AEC000u},
        {359.99997f, 0x43B3FFFFu},
        {0, 0},
        {1e9f, 0x438C0000u},
        // Beyond the int range the exact remainder stands in for the integer steps.
        {-3e9f, Bits(240.0f)},
        {1e30f, Bits(std::fmod(1e30f, 360.0f))},
    };
    for (const Case& c : cases) EXPECT_EQ(Bits(Math::NormalizeAngle(c.in)), c.out) << c.in;
    EXPECT_TRUE(std::isnan(Math::NormalizeAngle(kNaN)));
    EXPECT_TRUE(std::isnan(Math::NormalizeAngle(kInf)));
}

TEST(MathAngles, GetBestRotation) {
    struct Case {
        float current, target, expected;
    };
    // The result is only a direction: 1 for rising angles, -1 for falling ones, 0 when the shorter
    // way is at most 1 degree. From 10 to 350 the way down is 20 and the way up 340, hence -1. At
    // exactly 180 both ways are equal and the sign of target - current decides.
    const Case cases[] = {
        {0, 359.5f, 0}, {10, 350, -1}, {350, 10, 1}, {0, 180, 1},   {180, 0, -1}, {0, 1, 0},       {0, 1.5f, 1},
        {90, 45, -1},   {45, 90, 1},   {-10, 20, 1}, {720, 719, 0}, {0, 359, 0},  {0, 358.5f, -1}, {kNaN, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Math::GetBestRotation(c.current, c.target), c.expected) << c.current << " -> " << c.target;
}

TEST(MathAngles, ThresholdsAndDistances) {
    // Standing still crosses nothing, even on the threshold itself; for a move, starting or ending
    // on it counts as crossing.
    EXPECT_FALSE(Math::CrossTheshold(5, 5, 5));
    EXPECT_TRUE(Math::CrossTheshold(5, 10, 5));
    EXPECT_TRUE(Math::CrossTheshold(10, 5, 5));
    EXPECT_TRUE(Math::CrossTheshold(0, 10, 10));
    EXPECT_FALSE(Math::CrossTheshold(0, 10, 10.5f));
    EXPECT_FALSE(Math::CrossTheshold(0, 10, kNaN));

    EXPECT_EQ(Math::GetDistanceBetweenAngles(10, 350), 20.0f);
    EXPECT_EQ(Math::GetDistanceBetweenAngles(350, 10), 20.0f);
    EXPECT_EQ(Math::GetDistanceBetweenAngles(0, 180), 180.0f);
    EXPECT_EQ(Math::GetDistanceBetweenAngles(30, 100), 70.0f);
}

TEST_F(MathTest, GetDifferenceBetweenAnglesGoesThroughSineCosineAndArcTangent) {
    struct Case {
        float from, to;
        uint32_t expected;
    };
    // The detour costs accuracy: 10 to 350 gives about -20.000015, and equal angles give -2^-16
    // instead of 0, so comparing the result with exactly 0 does not recognise them.
    const Case cases[] = {
        {10, 350, 0xC1A00008u}, {350, 10, 0x41A00008u}, {0, 180, 0x4333FFFFu},  {0, 0, 0xB7800000u},
        {0, 90, 0x42B3FFFFu},   {30, 45, 0x416FFFF0u},  {-720, 5, 0x409FFF60u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bits(gMath.GetDifferenceBetweenAngles(c.from, c.to)), c.expected) << c.from << " -> " << c.to;
}

// ---------------------------------------------------------------------------
// Random points and noise

TEST_F(MathTest, RandomPointsDrawInTheStatedOrder) {
    gRand.Seed(9);
    KespPoint p1 = gMath.GetRandomPoint(10);  // angle 313 first, then the distance
    KespPoint p2 = gMath.GetRandomPoint(10);  // angle 76
    EXPECT_EQ(Bits(p1.x), 0xC0D7F90Bu);
    EXPECT_EQ(Bits(p1.y), 0xC0C965DFu);
    EXPECT_EQ(Bits(p2.x), 0x40BBBC00u);
    EXPECT_EQ(Bits(p2.y), 0xBFBB3AD1u);

    gRand.Seed(11);
    KespPoint a(1, 2), b(10, 20);
    KespPoint onLine = Math::RandomPointOnLine(a, b);
    // One fraction, about 0.33, serves both coordinates: 1 + 0.33 * 9 and 2 + 0.33 * 18. The line
    // is y = 2x, so y is twice x here.
    EXPECT_EQ(Bits(onLine.x), 0x407DE83Eu);
    EXPECT_EQ(Bits(onLine.y), 0x40FDE83Eu);

    KespRandom local;
    local.Seed(13);
    gRand.Seed(99);
    // The copy keeps the state of gRand, so comparing the next value of both shows whether the
    // call drew from it.
    KespRandom before = gRand;
    KespPoint inRect = Math::RandomPointInRect(KespRect(1, 2, 30, 40), local);
    EXPECT_EQ(Bits(inRect.x), 0x419587C8u);
    EXPECT_EQ(Bits(inRect.y), 0x41A1205Cu);
    EXPECT_EQ(gRand.Get(1000), before.Get(1000));  // gRand untouched
}

TEST(MathNoise, PerlinNoiseTruncatesTowardZero) {
    struct Case {
        float x, y;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 0, 0xBE9046E8u},     {3, 4, 0x3F3A309Au},         {0.5f, 0.5f, 0xBF15B55Bu},
        {-0.5f, 0, 0xBEEB11B6u}, {-1.5f, -2.5f, 0x3CE09830u}, {10.5f, -3, 0xBD0AAA78u},
    };
    for (const Case& c : cases) EXPECT_EQ(Bits(Math::PerlinNoise(c.x, c.y)), c.expected) << c.x << "," << c.y;
    // Truncation mirrors the cells: -0.5 lies in the cell of 0 and 1 (not -1 and 0), halfway.
    EXPECT_EQ(Bits(Math::PerlinNoise(-0.5f, 0)), Bits(Math::PerlinNoise(1, 0) * 0.5f + Math::PerlinNoise(0, 0) * 0.5f));
    // Damaged coordinates stay defined.
    EXPECT_TRUE(std::isnan(Math::PerlinNoise(kNaN, 0)));
    // 3e9 does not fit a 32-bit int, so a bare cast to a cell number would be undefined here.
    EXPECT_FALSE(std::isnan(Math::PerlinNoise(3e9f, -3e9f)));
}
