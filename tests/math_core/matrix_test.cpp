/*
 * Checks the engine's matrix, quaternion and vector maths by running operations on known inputs
 * and comparing the results with expected values. Where an operation must be reproducible, the raw
 * float bits are compared; elsewhere a small absolute tolerance allows for rounding. A point acts
 * as a row vector, so rows 0 to 2 hold the rotated and scaled axes, row 3 holds the translation,
 * and an operation added later applies later. Two shared matrices, one flat and one mixing
 * rotations, scale and translation, feed many of the tests. Tests that depend on the application,
 * the console or the file system install a host object for the length of a scope.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/math/kesp_math.h"
#include "engine/math/kesp_matrix.h"
#include "tests/support/float_bits.h"
#include "tests/support/temp_files.h"

namespace {

// Flattens the matrix row by row into raw bit patterns. Comparing these is stricter than comparing
// floats: 0 and -0 differ, and two NaNs with the same bits match although NaN == NaN is false.
std::vector<uint32_t> MatrixBits(const Matrix& m) {
    std::vector<uint32_t> out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.push_back(Bits(m.mData.m[r][c]));
    return out;
}

// Fills entries in row order: value 12, for example, goes to row 12 / 4 = 3, column 12 % 4 = 0,
// the x translation. At most 16 values may be given; a shorter list would leave the remaining
// entries as the constructor set them.
Matrix FromRows(std::initializer_list<float> values) {
    Matrix m;
    int i = 0;
    for (float v : values) {
        m.mData.m[i / 4][i % 4] = v;
        ++i;
    }
    return m;
}

// The tolerance is absolute and applies to each entry by itself, so it has to suit the largest
// entry compared. A failure names row and column as two digits: "entry 31" is row 3, column 1.
void ExpectNear(const Matrix& a, const Matrix& b, float tolerance) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.mData.m[r][c], b.mData.m[r][c], tolerance) << "entry " << r << c;
}

// With a tolerance of 0 this demands equal values but still accepts -0 for 0, which a comparison
// of bits would not.
void ExpectNear(const Vector& a, const Vector& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The sprite path: identity, RotateZ(30), Scale(2, 2, 1), then the caller's
// own translation.
Matrix SpriteMatrix() {
    Matrix m;
    m.RotateZ(30.0f);
    m.Scale(2.0f, 2.0f, 1.0f);
    // The offsets go straight into row 3 after the scale, so they stay 100 and 50. Had they been
    // in place when the scale was applied, they would have been doubled along with the rest.
    m.mData.m[3][0] += 100.0f;
    m.mData.m[3][1] += 50.0f;
    return m;
}

// A matrix with every kind of entry: rotations about three axes, an uneven
// scale and a translation.
Matrix MixedMatrix() {
    Matrix m;
    m.RotateZ(17.5f);
    m.Scale(1.25f, 0.75f, 3.0f);
    m.RotateX(33.0f);
    m.RotateY(-71.0f);
    // Setting the translation last leaves row 3 at exactly these three values; the rotations and
    // the scale before it never touch them. That lets tests compare the translation exactly even
    // though the block above it is rounded.
    m.SetTranslate(3.25f, -7.5f, 11.0f);
    return m;
}

class MatrixTest : public ::testing::Test {
protected:
    // Runs before the body of each test in this fixture, so no test has to start gMath itself
    // before it uses angles.
    void SetUp() override { gMath.Go(); }
};

// ---------------------------------------------------------------------------
// Construction and multiplication

TEST_F(MatrixTest, ConstructorAndResetGiveTheIdentity) {
    Matrix m;
    // 0x3f800000 is 1.0f. Comparing bits also demands that the zeros be positive.
    std::vector<uint32_t> identity = {0x3f800000, 0, 0,          0, 0, 0x3f800000, 0, 0,
                                      0,          0, 0x3f800000, 0, 0, 0,          0, 0x3f800000};
    EXPECT_EQ(MatrixBits(m), identity);
    // Fills the rotation block and the translation with other values first, so Reset has something
    // to undo.
    m = MixedMatrix();
    m.Reset();
    EXPECT_EQ(MatrixBits(m), identity);
}

TEST_F(MatrixTest, SpritePathRotatesThenScalesThenTranslates) {
    Matrix m = SpriteMatrix();
    // The float cosine and sine of 30 degrees as the engine computes them. The sine is one float
    // step below 0.5, so the bit checks below make sure the literals name exactly these values and
    // not their neighbours.
    const float c = 0.86602545f, s = 0.49999997f;
    EXPECT_EQ(Bits(c), 0x3f5db3d8u);
    EXPECT_EQ(Bits(s), 0x3effffffu);
    KespPoint p(1.0f, 0.0f);
    m.ProcessPoints(&p, 1);
    // Doubling is exact in binary floating point, so the expected value is rounded just once, in
    // the addition. For (1, 0) the result is row 0 plus row 3: (2c + 100, 2s + 50).
    EXPECT_EQ(Bits(p.x), Bits(100.0f + 2.0f * c));
    EXPECT_EQ(Bits(p.y), Bits(50.0f + 2.0f * s));
    EXPECT_EQ(MatrixBits(m), (std::vector<uint32_t>{0x3fddb3d8, 0x3f7fffff, 0, 0, 0xbf7fffff, 0x3fddb3d8, 0, 0, 0, 0,
                                                    0x3f800000, 0, 0x42c80000, 0x42480000, 0, 0x3f800000}));
}

TEST_F(MatrixTest, PositiveRotateZTurnsClockwiseOnScreen) {
    // y grows downwards: "up" (0, -1) turned by +90 degrees points right.
    Matrix m;
    m.RotateZ(90.0f);
    KespPoint pts[2] = {KespPoint(1.0f, 0.0f), KespPoint(0.0f, -1.0f)};
    m.ProcessPoints(pts, 2);
    // The angle is mPi / 2 = 1.5707963, just below the true right angle.
    EXPECT_EQ(pts[0].x, 7.54979e-8f);
    // (1, 0) becomes (cos, sin), about (0, 1), which on screen is a turn from right to down.
    EXPECT_EQ(pts[0].y, 1.0f);
    EXPECT_EQ(pts[1].x, 1.0f);
    EXPECT_EQ(pts[1].y, -7.54979e-8f);

    // A turn about the +z axis must go the same way as RotateZ. The axis form computes its entries
    // differently, so the tiny x value gets a tolerance.
    Matrix axis;
    axis.RotateAroundAxis3D(Vector(0.0f, 0.0f, 1.0f), 90.0f);
    KespPoint q(1.0f, 0.0f);
    axis.ProcessPoints(&q, 1);
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_EQ(q.y, 1.0f);
}

TEST_F(MatrixTest, MultiplyAppliesThisFirstThenTheArgument) {
    Matrix translate;
    translate.SetTranslate(10.0f, 0.0f, 0.0f);
    Matrix scale;
    scale.Scale(2.0f, 2.0f, 2.0f);

    // Both orders are tried because only the order tells them apart: starting from x = 1,
    // translating first gives (1 + 10) * 2 = 22, scaling first gives 1 * 2 + 10 = 12.
    struct Case {
        const char* name;
        Matrix first, second;
        float expectX;
    } cases[] = {
        {"translate then scale", translate, scale, 22.0f},
        {"scale then translate", scale, translate, 12.0f},
    };
    for (const Case& c : cases) {
        Matrix m = c.first;
        m.Multiply(&c.second);
        Vector v(1.0f, 0.0f, 0.0f);
        m.ProcessPoints(&v, 1);
        EXPECT_EQ(v.x, c.expectX) << c.name;
    }
}

// Float addition is not associative, so the four products of each entry must be added in a fixed
// order. Reordering the sum or fusing a multiply with an add can change the last bit and fail this
// test.
TEST_F(MatrixTest, MultiplyIsBitExactLeftToRight) {
    // Entries built as in the float32 model: (r*4+c+1)*0.1 minus 0.3 on the
    // diagonal, and ((r+1)*(c+2) % 7)*0.37 - 1.
    Matrix x, y;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // The first entries come out as x = 0.1 - 0.3 = -0.2 and y = 2 * 0.37 - 1 = -0.26.
            // Entry (0, 0) of the product is then 0.052 + 0.096 + 0.366 - 0.252 = 0.262, the first
            // expected pattern.
            x.mData.m[r][c] = (r * 4 + c + 1) * 0.1f - (r == c ? 0.3f : 0.0f);
            y.mData.m[r][c] = ((r + 1) * (c + 2) % 7) * 0.37f - 1.0f;
        }
    Matrix xy = x;
    xy.Multiply(&y);
    EXPECT_EQ(MatrixBits(xy),
              (std::vector<uint32_t>{0x3e8624df, 0x3ef7ced9, 0xbd916871, 0x3e1a9fbe, 0x3eba5e36, 0x3f6b4396, 0x3ee0418a,
                                     0x3f7e3540, 0x3eee978c, 0x4008624e, 0x3e2e147e, 0x3feae149, 0x3fac28f6, 0x40243958,
                                     0x3f2dd2f6, 0x3ff33334}));

    Matrix interpolated = x;
    // Each entry moves three tenths of the way towards y: entry (0, 0) goes from -0.2 towards
    // -0.26 and lands at -0.218.
    interpolated.Interpolate(y, 0.3f);
    EXPECT_EQ(MatrixBits(interpolated),
              (std::vector<uint32_t>{0xbe5f3b66, 0x3e3126ea, 0x3eb53f7e, 0x3f08f5c3, 0x3efced92, 0x3f1374bd, 0x3e9a1cab,
                                     0x3f17ced9, 0x3f7ef9dc, 0x3f1f3b64, 0x3f50a3d8, 0x3f26a7f0, 0x3f389375, 0x3f9e147b,
                                     0x3f78d4fd, 0x3fa353f8}));
    Matrix copy = x;
    // The Get form must return the same bits as the in-place form while leaving the matrix it is
    // called on as it was.
    EXPECT_EQ(MatrixBits(copy.GetInterpolate(y, 0.3f)), MatrixBits(interpolated));
    EXPECT_EQ(MatrixBits(copy), MatrixBits(x));
}

TEST_F(MatrixTest, MultiplyBySelfSquaresAndNullChangesNothing) {
    Matrix m = MixedMatrix();
    Matrix expected = m;
    Matrix other = m;
    expected.Multiply(&other);
    // The argument is the matrix being written. Storing a result entry before all reads of the old
    // values are done would spoil later entries, so the product is compared with one made from a
    // separate copy.
    m.Multiply(&m);
    EXPECT_EQ(MatrixBits(m), MatrixBits(expected));

    Matrix before = m;
    // A null argument is a valid call that does nothing; it does not reset the matrix.
    m.Multiply(nullptr);
    EXPECT_EQ(MatrixBits(m), MatrixBits(before));
}

TEST_F(MatrixTest, ElementaryOperationsMatchTheFloat32Model) {
    EXPECT_EQ(
        MatrixBits(MixedMatrix()),
        (std::vector<uint32_t>{0x3e8b419c, 0x3e41af2d, 0x3f95665e, 0, 0xbefb4039, 0x3f199271, 0xbe6a0e78, 0, 0xc018407c,
                               0xbfd12431, 0x3f51b2bd, 0, 0x40500000, 0xc0f00000, 0x41300000, 0x3f800000}));
    Matrix axis;
    // The axis has length sqrt(14), not 1. The expected rows still have unit length, so the
    // function has to normalize the axis before using it.
    axis.RotateAroundAxis3D(Vector(1.0f, 2.0f, 3.0f), 40.0f);
    EXPECT_EQ(MatrixBits(axis),
              (std::vector<uint32_t>{0x3f4862a8, 0x3f0c7e18, 0xbe963f3b, 0, 0xbef6c2c0, 0x3f553832, 0x3e8b4b52, 0,
                                     0x3ec99565, 0xbd927bfb, 0x3f6a9c19, 0, 0, 0, 0, 0x3f800000}));
}

TEST_F(MatrixTest, AxisRotationsTurnTheExpectedWay) {
    // Each row applies one operation to a fresh identity and follows one vector through it. The
    // RotateXYZ inputs are chosen to expose the order: (0, 1, 0) goes by X to (0, 0, 1) and then
    // by Y to (1, 0, 0), whereas Y first would leave it alone and X would end at (0, 0, 1). The
    // skews subtract the tangent of the angle, so 45 degrees shifts by -1.
    struct Case {
        const char* name;
        // The lambdas in the table capture nothing, which is what allows them to convert to this
        // plain function pointer.
        void (*apply)(Matrix&);
        Vector in, out;
    } cases[] = {
        {"RotateX", [](Matrix& m) { m.RotateX(90.0f); }, Vector(0, 1, 0), Vector(0, 0, 1)},
        {"RotateY", [](Matrix& m) { m.RotateY(90.0f); }, Vector(1, 0, 0), Vector(0, 0, -1)},
        {"RotateZ", [](Matrix& m) { m.RotateZ(90.0f); }, Vector(1, 0, 0), Vector(0, 1, 0)},
        {"RotateXYZ is X then Y", [](Matrix& m) { m.RotateXYZ(90.0f, 90.0f, 0.0f); }, Vector(0, 1, 0), Vector(1, 0, 0)},
        {"RotateXYZ then Z", [](Matrix& m) { m.RotateXYZ(0.0f, 90.0f, 90.0f); }, Vector(0, 0, 1), Vector(0, 1, 0)},
        {"axis x", [](Matrix& m) { m.RotateAroundAxis3D(Vector(2, 0, 0), 90.0f); }, Vector(0, 1, 0), Vector(0, 0, 1)},
        {"axis -y", [](Matrix& m) { m.RotateAroundAxis3D(Vector(0, -1, 0), 90.0f); }, Vector(1, 0, 0), Vector(0, 0, 1)},
        {"SkewX", [](Matrix& m) { m.SkewX(45.0f); }, Vector(0, 1, 0), Vector(-1, 1, 0)},
        {"SkewY", [](Matrix& m) { m.SkewY(45.0f); }, Vector(1, 0, 0), Vector(1, -1, 0)},
        {"SkewXZ", [](Matrix& m) { m.SkewXZ(45.0f); }, Vector(1, 0, 0), Vector(1, 0, -1)},
        {"SkewZX", [](Matrix& m) { m.SkewZX(45.0f); }, Vector(0, 0, 1), Vector(-1, 0, 1)},
        {"SkewZY", [](Matrix& m) { m.SkewZY(45.0f); }, Vector(0, 0, 1), Vector(0, -1, 1)},
    };
    for (const Case& c : cases) {
        // ExpectNear knows nothing of the table, so the trace adds the name of the case to its
        // failure messages.
        SCOPED_TRACE(c.name);
        Matrix m;
        c.apply(m);
        Vector v = c.in;
        m.ProcessPoints(&v, 1);
        ExpectNear(v, c.out, 1e-6f);
    }
}

// One third has no exact float, so the y entry may miss 1 by a rounding step. The tolerance admits
// the step just below 1, about 6e-8, but not the one just above, about 1.2e-7.
TEST_F(MatrixTest, ScaleThenInverseScaleIsNearlyTheIdentity) {
    Matrix m;
    m.Scale(2.0f, 3.0f, 4.0f);
    m.Scale(0.5f, 1.0f / 3.0f, 0.25f);
    ExpectNear(m, Matrix(), 1e-7f);
}

TEST_F(MatrixTest, SubtractTransposeAndTranslation) {
    Matrix m = MixedMatrix();
    Matrix t = m;
    t.Transpose();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(t.mData.m[r][c], m.mData.m[c][r]);
    Matrix d = m;
    d.Subtract(&m);
    // A finite value minus itself is +0, so the bit pattern must be zero in all sixteen entries.
    for (uint32_t b : MatrixBits(d)) EXPECT_EQ(b, 0u);

    EXPECT_EQ(m.GetTranslate(), Vector(3.25f, -7.5f, 11.0f));
    Vector a, b, c;
    // The vectors are the rows of the rotation block, without column 3.
    m.ToVectors(a, b, c);
    EXPECT_EQ(a, Vector(m.mData.m[0][0], m.mData.m[0][1], m.mData.m[0][2]));
    EXPECT_EQ(c, Vector(m.mData.m[2][0], m.mData.m[2][1], m.mData.m[2][2]));
    Matrix f;
    // A marker outside the 3x3 block: the 5 must still stand at the end of row 0 afterwards, which
    // shows that FromVectors writes the block and leaves column 3 alone.
    f.mData.m[0][3] = 5.0f;
    f.FromVectors(Vector(1, 2, 3), Vector(4, 5, 6), Vector(7, 8, 9));
    EXPECT_EQ(MatrixBits(f), MatrixBits(FromRows({1, 2, 3, 5, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1})));
}

// A translation counts as fractional when it is not a whole number that fits an int. That makes
// NaN, 3e9 and 2^31 fractional, while -2^31 still fits and is not. The block test asks for any
// difference from the identity in the upper 3x3 entries, and NaN differs as well.
TEST_F(MatrixTest, RotationAndTranslationTests) {
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        int row, col;
        float value;
        bool rotatedOrScaled;
        bool fractional;
    } cases[] = {
        {"identity", 0, 0, 1.0f, false, false},
        {"translation only", 3, 0, 12.0f, false, false},
        {"fractional x", 3, 0, 4.5f, false, true},
        {"negative whole y", 3, 1, -4.0f, false, false},
        {"fractional z", 3, 2, 0.25f, false, true},
        {"NaN translation", 3, 1, nan, false, true},
        {"beyond the int range", 3, 0, 3e9f, false, true},
        {"int minimum", 3, 0, -2147483648.0f, false, false},
        {"2^31", 3, 0, 2147483648.0f, false, true},
        {"scaled", 1, 1, 2.0f, true, false},
        {"sheared", 2, 0, 0.5f, true, false},
        {"NaN in the block", 0, 1, nan, true, false},
        {"column 3 is not the block", 0, 3, 7.0f, false, false},
    };
    for (const Case& c : cases) {
        Matrix m;
        // Changing a single entry of a fresh identity ties both answers to that entry alone.
        m.mData.m[c.row][c.col] = c.value;
        EXPECT_EQ(m.IsRotatedOrScaled(), c.rotatedOrScaled) << c.name;
        EXPECT_EQ(m.IsFractionalTranslate(), c.fractional) << c.name;
    }
    Matrix m;
    m.SetTranslate(3.0f, 4.5f, 0.0f);
    EXPECT_TRUE(m.IsFractionalTranslate());
    // The second call replaces the earlier translation. If it added to it, y would be 4.5 - 4 =
    // 0.5 and still fractional.
    m.SetTranslate(3.0f, -4.0f, 0.0f);
    EXPECT_FALSE(m.IsFractionalTranslate());
}

// ---------------------------------------------------------------------------
// Determinant and inverse

TEST_F(MatrixTest, InvertOfADiagonalIsExact) {
    // The diagonal holds powers of two, whose reciprocals are exact, so both the determinant 2 * 4
    // * 8 * 1 = 64 and the inverse can be checked without a tolerance.
    Matrix m = FromRows({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 0, 0, 0, 1});
    EXPECT_EQ(m.Determinant(), 64.0f);
    m.Invert();
    EXPECT_EQ(MatrixBits(m), MatrixBits(FromRows({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1})));
}

TEST_F(MatrixTest, SingularMatricesAreLeftUnchanged) {
    Matrix zero = FromRows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Row 1 is twice row 0, so the rows are dependent. The small whole numbers keep the products
    // exact, and the determinant comes out as a true 0 rather than a rounding remainder.
    Matrix rankTwo = FromRows({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 0, 1});
    // The loop variable is a copy, so Invert may work on it in place; a determinant of 0 has to
    // leave it bit for bit the same.
    for (Matrix m : {zero, rankTwo}) {
        EXPECT_EQ(m.Determinant(), 0.0f);
        Matrix before = m;
        m.Invert();
        EXPECT_EQ(MatrixBits(m), MatrixBits(before));
    }
}

TEST_F(MatrixTest, InverseUndoesAGeneralTransform) {
    Matrix m = MixedMatrix();
    m.mData.m[1][3] = 0.25f;  // projective column too
    Matrix inv = m;
    // Invert overwrites its matrix, so it runs on a copy and the original stays available for the
    // product. Rounding from both steps adds up in that product, hence the tolerance.
    inv.Invert();
    Matrix product = m;
    product.Multiply(&inv);
    ExpectNear(product, Matrix(), 2e-6f);

    // The determinant is the product of the scale factors for a rotation
    // times a scale.
    EXPECT_NEAR(MixedMatrix().Determinant(), 1.25f * 0.75f * 3.0f, 1e-5f);
    // Exchanging two rows of the identity reverses the sign of the determinant. The other
    // determinants tested here are zero or positive and would not show a lost sign.
    Matrix swap = FromRows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_EQ(swap.Determinant(), -1.0f);
}

TEST_F(MatrixTest, BridgeIsTheInverseThenTheOther) {
    Matrix a = MixedMatrix();
    Matrix b = SpriteMatrix();
    const Matrix before = a;
    // The bridge leads from the space of a to that of b. It is returned as a new matrix, and a
    // must keep its bits.
    Matrix bridge = a.GetBridgeTo(&b);
    EXPECT_EQ(MatrixBits(a), MatrixBits(before));
    // a x bridge = b
    Matrix check = a;
    check.Multiply(&bridge);
    // The tolerance is wider here because b holds a translation of 100, where neighbouring floats
    // are already about 7.6e-6 apart.
    ExpectNear(check, b, 1e-4f);
    // With no target the second factor drops out, and the result must have the same bits as
    // Invert.
    Matrix inverseOnly = a.GetBridgeTo(nullptr);
    Matrix inv = a;
    inv.Invert();
    EXPECT_EQ(MatrixBits(inverseOnly), MatrixBits(inv));
}

// ---------------------------------------------------------------------------
// Point transforms

TEST_F(MatrixTest, ProcessPointsOfPointsIsBitExact) {
    Matrix m = SpriteMatrix();
    KespPoint pts[5] = {KespPoint(1.0f, 0.0f), KespPoint(0.0f, -1.0f), KespPoint(3.5f, -2.25f),
                        KespPoint(-17.125f, 0.1f), KespPoint(1e-3f, 640.0f)};
    m.ProcessPoints(pts, 5);
    // Pairs of x and y in point order. The second point, (0, -1), shows the rounding: 100 +
    // 0.99999994 and 50 + (-1.7320509) give 0x42ca0000, which is 101, and 0x42411261, about 48.27.
    const uint32_t expected[10] = {0x42cb76cf, 0x424c0000, 0x42ca0000, 0x42411261, 0x42d89fd6,
                                   0x4246695b, 0x428c7a2e, 0x4204315d, 0xc406ffe3, 0x4490d06f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Bits(pts[i].x), expected[2 * i]) << i;
        EXPECT_EQ(Bits(pts[i].y), expected[2 * i + 1]) << i;
    }
}

TEST_F(MatrixTest, BatchesOfPointsGiveEachPointsOwnResult) {
    // The batch path works on several points at once; every point must come
    // out as it does alone, whatever its place in the batch.
    Matrix m = MixedMatrix();
    std::vector<KespPoint> batch;
    // With the two points added below, the batch has 39 points. That is no multiple of 2, 4 or 8,
    // so groups of any of those sizes would leave a remainder to handle.
    for (int i = 0; i < 37; ++i) batch.emplace_back(i * 1.37f - 20.0f, 1000.0f / (i + 1.0f));
    // Awkward inputs come last: a NaN, then a negative zero with a value too small for a normal
    // float. Comparing bits makes the NaN results comparable too.
    batch.emplace_back(std::nanf(""), 1.0f);
    batch.emplace_back(-0.0f, 1e-40f);
    // The transform works in place, so the inputs have to be copied before the batch call
    // overwrites them.
    std::vector<KespPoint> single = batch;
    m.ProcessPoints(batch.data(), static_cast<int>(batch.size()));
    for (size_t i = 0; i < single.size(); ++i) {
        m.ProcessPoints(&single[i], 1);
        EXPECT_EQ(Bits(batch[i].x), Bits(single[i].x)) << i;
        EXPECT_EQ(Bits(batch[i].y), Bits(single[i].y)) << i;
    }
    KespPoint untouched(1.0f, 2.0f);
    // A count of zero or below means no work, and the point keeps its values.
    m.ProcessPoints(&untouched, 0);
    m.ProcessPoints(&untouched, -3);
    EXPECT_EQ(untouched, KespPoint(1.0f, 2.0f));
}

TEST_F(MatrixTest, ProcessPointsOfVectorsIsBitExact) {
    Matrix m = MixedMatrix();
    Vector v[3] = {Vector(1, 2, 3), Vector(-0.5f, 0.25f, 9), Vector(100, -200, 0.001f)};
    m.ProcessPoints(v, 3);
    // Three values for each vector in the order x, y, z, so vector i starts at index 3 * i.
    const uint32_t expected[9] = {0xc09314a7, 0xc1303488, 0x4162addc, 0xc1935a4f, 0xc1b132e6,
                                  0x418dda0b, 0x4300974b, 0xc2d92170, 0x432d6f03};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Bits(v[i].x), expected[3 * i]);
        EXPECT_EQ(Bits(v[i].y), expected[3 * i + 1]);
        EXPECT_EQ(Bits(v[i].z), expected[3 * i + 2]);
    }
}

TEST_F(MatrixTest, VertexFormsTransformOnlyTheirPositionsAndNormals) {
    Matrix m = MixedMatrix();
    Vector ref(1, 2, 3);
    // The plain Vector form gives the reference, as its bits for this same input are fixed in the
    // previous test. The vertex forms must then match it exactly, with no tolerance.
    m.ProcessPoints(&ref, 1);
    const uint32_t color = 0x11223344;

    Vertex2D v2{1, 2, 3, color, 0.25f, 0.75f};
    m.ProcessPoints(&v2, 1);
    EXPECT_EQ(Vector(v2.x, v2.y, v2.z), ref);
    EXPECT_EQ(v2.color, color);
    EXPECT_EQ(v2.u, 0.25f);
    EXPECT_EQ(v2.v, 0.75f);

    Vertex2DMT mt{1, 2, 3, color, 0.25f, 0.75f, 0.5f, 0.125f};
    m.ProcessPoints(&mt, 1);
    EXPECT_EQ(Vector(mt.x, mt.y, mt.z), ref);
    EXPECT_EQ(mt.u2, 0.5f);
    EXPECT_EQ(mt.v2, 0.125f);

    // Normals: no translation, not renormalized.
    Matrix scaled;
    scaled.Scale(2.0f, 2.0f, 2.0f);
    scaled.SetTranslate(10.0f, 20.0f, 30.0f);
    Vertex2DN n{1, 1, 1, 0, 0, 1, 0.5f, 0.5f};
    // The position becomes 1 * 2 plus the translation, (12, 22, 32). The normal (0, 0, 1) is
    // scaled to length 2 and stays that long.
    scaled.ProcessPoints(&n, 1);
    EXPECT_EQ(Vector(n.x, n.y, n.z), Vector(12, 22, 32));
    EXPECT_EQ(Vector(n.nx, n.ny, n.nz), Vector(0, 0, 2));
    EXPECT_EQ(n.u, 0.5f);

    // 2D forms: z stays.
    Vertex2D flat{1, 0, 7, color, 0, 0};
    SpriteMatrix().ProcessVertexXY(&flat, 1);
    EXPECT_EQ(flat.z, 7.0f);
    KespPoint p(1, 0);
    SpriteMatrix().ProcessPoints(&p, 1);
    // The flat vertex form must agree exactly with the point form, so that a sprite lands in the
    // same place whichever one is used.
    EXPECT_EQ(flat.x, p.x);
    EXPECT_EQ(flat.y, p.y);
    Vector xy(1, 0, 7);
    EXPECT_EQ(SpriteMatrix().ProcessVectorXY(xy), Vector(p.x, p.y, 7));
    // The form with a pointer and a count changes the vector itself, whereas the call above
    // returned a new one and left xy alone.
    SpriteMatrix().ProcessVectorXY(&xy, 1);
    EXPECT_EQ(xy, Vector(p.x, p.y, 7));
}

TEST_F(MatrixTest, InOutFormsLeaveOutsOtherFields) {
    Matrix m;
    m.SetTranslate(1, 2, 3);
    Vertex2D in[2] = {{0, 0, 0, 1, 9, 9}, {1, 1, 1, 2, 9, 9}};
    // Colour and texture coordinates differ between in and out, so copying whole vertices instead
    // of positions would show up at once.
    Vertex2D out[2] = {{5, 5, 5, 7, 0.5f, 0.25f}, {5, 5, 5, 8, 0.5f, 0.25f}};
    m.ProcessPoints(in, out, 2);
    EXPECT_EQ(Vector(out[1].x, out[1].y, out[1].z), Vector(2, 3, 4));
    EXPECT_EQ(out[1].color, 8u);
    EXPECT_EQ(out[1].u, 0.5f);
    EXPECT_EQ(in[1].x, 1.0f);

    Vertex2DN nin{1, 1, 1, 0, 1, 0, 9, 9};
    Vertex2DN nout{0, 0, 0, 0, 0, 0, 0.5f, 0.25f};
    m.ProcessPoints(&nin, &nout, 1);
    EXPECT_EQ(Vector(nout.x, nout.y, nout.z), Vector(2, 3, 4));
    // The normal is replaced by the transformed one, but the translation (1, 2, 3) does not enter
    // it.
    EXPECT_EQ(Vector(nout.nx, nout.ny, nout.nz), Vector(0, 1, 0));
    EXPECT_EQ(nout.u, 0.5f);
}

TEST_F(MatrixTest, ArrayFormsGrowOutputAndRespectALockedSize) {
    Matrix m;
    m.SetTranslate(1, 0, 0);
    Array<Vertex2D> in;
    // Writing through an index past the end makes the array grow, so the loop needs no sizing
    // beforehand.
    for (int i = 0; i < 4; ++i) in[i] = Vertex2D{static_cast<float>(i), 0, 0, 0xffffffffu, 1, 1};

    // The output starts empty and has to grow to the input's size. A CleanArray gives the fields
    // that the transform does not write a known value to check.
    CleanArray<Vertex2D> grown;
    m.ProcessPoints(in, grown);
    ASSERT_EQ(grown.mSize, 4);
    EXPECT_EQ(grown[3].x, 4.0f);
    EXPECT_EQ(grown[3].color, 0u);  // new elements zero-filled, colour untouched
    EXPECT_EQ(grown[3].u, 0.0f);

    // A locked output that is smaller receives only its own elements.
    Array<Vertex2D> locked;
    // Locking at two elements stops the growth: the transform handles inputs 0 and 1, and element
    // 1 becomes 1 + 1 = 2.
    locked.GuaranteeSize(2, true);
    m.ProcessPoints(in, locked);
    ASSERT_EQ(locked.mSize, 2);
    EXPECT_EQ(locked[1].x, 2.0f);

    Array<Vertex2DN> nin, nout;
    nin[0] = Vertex2DN{0, 0, 0, 1, 0, 0, 0, 0};
    m.ProcessPoints(nin, nout);
    ASSERT_EQ(nout.mSize, 1);
    EXPECT_EQ(nout[0].x, 1.0f);
    EXPECT_EQ(nout[0].nx, 1.0f);

    Array<Vector> vin, vout;
    for (int i = 0; i < 3; ++i) vin[i] = Vector(static_cast<float>(i), 0, 0);
    m.ProcessPoints(vin, vout);
    ASSERT_EQ(vout.mSize, 3);
    EXPECT_EQ(vout[2], Vector(3, 0, 0));

    // A locked wrapping output of one element takes every result in turn.
    Array<Vector> wrap;
    wrap.GuaranteeSize(1, true);
    // The three results have x values 1, 2 and 3. Each index wraps to element 0, so the last
    // result is the one that remains.
    wrap.mFlags |= kArrayWrap;
    m.ProcessPoints(vin, wrap);
    EXPECT_EQ(wrap.mSize, 1);
    EXPECT_EQ(wrap[0], Vector(3, 0, 0));
    Array<Vector> lockedEmpty;
    // Locked and wrapping but empty: it may not grow and has no element to wrap to, so nothing is
    // stored.
    lockedEmpty.mFlags |= kArrayLocked | kArrayWrap;
    m.ProcessPoints(vin, lockedEmpty);
    EXPECT_EQ(lockedEmpty.mSize, 0);
}

TEST_F(MatrixTest, ProjectiveAndDirectionTransforms) {
    Matrix halve;
    // The divisor is the transformed fourth component. Here it is 2 for any point, so (2, 4, 6)
    // becomes (1, 2, 3).
    halve.mData.m[3][3] = 2.0f;
    EXPECT_EQ(halve.ProcessPointNormalized(Vector(2, 4, 6)), Vector(1, 2, 3));
    Matrix depth;
    // Column 3 now makes the divisor equal to z: for (2, 4, 2) it is 2 and the result is (1, 2,
    // 1).
    depth.mData.m[2][3] = 1.0f;
    depth.mData.m[3][3] = 0.0f;
    EXPECT_EQ(depth.ProcessPointNormalized(Vector(2, 4, 2)), Vector(1, 2, 1));

    // Directions: the translation is added and taken away again, so its
    // rounding stays.
    Matrix m;
    m.SetTranslate(1.0f, 5.0f, -3.0f);
    // Near 1 floats are too coarse for 1e-8: 1e-8 + 1 rounds to 1, and taking 1 away leaves 0.
    // Simply skipping the translation would return 1e-8 and fail.
    EXPECT_EQ(m.ProcessPointN(Vector(1e-8f, 2.0f, 0.5f)), Vector(0.0f, 2.0f, 0.5f));
    EXPECT_EQ(m.ProcessPointN(1e-8f, 2.0f, 0.5f), Vector(0.0f, 2.0f, 0.5f));
    Matrix r = MixedMatrix();
    // The direction (1, 0, 0) picks out row 0. Adding and removing the translation costs some low
    // bits, hence the tolerance.
    ExpectNear(r.ProcessPointN(Vector(1, 0, 0)), Vector(r.mData.m[0][0], r.mData.m[0][1], r.mData.m[0][2]), 1e-6f);
}

// ---------------------------------------------------------------------------
// Views and projections

TEST_F(MatrixTest, BillboardTransposesTheRotationBlock) {
    Matrix m = MixedMatrix();
    // Column 3 and the translation must not carry over, so this entry is made nonzero to catch a
    // copy of the whole matrix.
    m.mData.m[0][3] = 9.0f;
    const Matrix before = m;
    Matrix b = m.Billboard();
    EXPECT_EQ(MatrixBits(m), MatrixBits(before));
    for (int r = 0; r < 3; ++r) {
        // For a pure rotation the transpose is the inverse, so the result cancels the turn. With
        // the scale in this matrix it remains only a transpose.
        for (int c = 0; c < 3; ++c) EXPECT_EQ(b.mData.m[r][c], m.mData.m[c][r]);
        EXPECT_EQ(b.mData.m[r][3], 0.0f);
        EXPECT_EQ(b.mData.m[3][r], 0.0f);
    }
    EXPECT_EQ(b.mData.m[3][3], 1.0f);
}

TEST_F(MatrixTest, LookAtAndPointAt) {
    Matrix m = MixedMatrix();
    // Starts from a filled matrix to show that all sixteen entries are replaced. The forward row
    // is the direction from the first point to the second, and the last row holds the negated dot
    // products with the second point: -0, -0 and -5.
    m.LookAt(Vector(0, 0, 0), Vector(0, 0, 5), Vector(0, 1, 0));
    EXPECT_EQ(MatrixBits(m), MatrixBits(FromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.0f, -0.0f, -5, 1})));

    // A general view: orthonormal rows, translation against the second point.
    const Vector q(-2, 5, 1);
    m.LookAt(Vector(3, 1, 2), q, Vector(0, 1, 0));
    Vector r, u, f;
    m.ToVectors(r, u, f);
    EXPECT_NEAR(Math::Dot(r, u), 0.0f, 1e-6f);
    EXPECT_NEAR(Math::Dot(r, f), 0.0f, 1e-6f);
    EXPECT_NEAR(Math::Dot(f, f), 1.0f, 1e-6f);
    // The expected value is recomputed from the rows just read back, so the translation must be
    // derived from the stored, already rounded rows for the equality to hold.
    EXPECT_EQ(m.mData.m[3][0], -Math::Dot(r, q));
    EXPECT_EQ(m.mData.m[3][2], -Math::Dot(f, q));
    EXPECT_EQ(m.mData.m[3][3], 1.0f);

    Matrix p;
    // The up vector has length 2, but row 1 comes out as (0, 1, 0), so the result does not depend
    // on its length.
    p.PointAt(Vector(0, 0, -4), Vector(0, 2, 0));
    // f = -dir / |dir| = (-0, -0, 1); row 3 holds the negated dot products
    // with the origin: negative zeros.
    EXPECT_EQ(MatrixBits(p),
              MatrixBits(FromRows({1, -0.0f, 0, 0, 0, 1, 0, 0, -0.0f, -0.0f, 1, 0, -0.0f, -0.0f, -0.0f, 1})));

    // up along the direction: replaced by its perpendicular.
    p.PointAt(Vector(0, 3, 0), Vector(0, 1, 0));
    p.ToVectors(r, u, f);
    ExpectNear(f, Vector(0, -1, 0), 0.0f);
    // An up vector parallel to the direction has a zero cross product with it. The unit length
    // here shows that the right row did not collapse.
    EXPECT_NEAR(Math::Dot(r, r), 1.0f, 1e-6f);
    EXPECT_NEAR(Math::Dot(r, f), 0.0f, 1e-6f);
}

TEST_F(MatrixTest, VectorToVectorTurnsOneDirectionOntoAnother) {
    struct Case {
        Vector from, to;
    } cases[] = {
        {Vector(1, 0, 0), Vector(0, 1, 0)},
        {Vector(3, -1, 2), Vector(-1, 4, 0.5f)},
        {Vector(0, 0, 2), Vector(1, 1, 1)},
    };
    for (const Case& c : cases) {
        Matrix m;
        m.VectorToVector(c.from, c.to, true);
        // A rotation keeps lengths, so both directions are brought to unit length before they are
        // compared.
        Vector from = c.from * (1.0f / c.from.Length());
        Vector to = c.to * (1.0f / c.to.Length());
        ExpectNear(m.ProcessPointN(from), to, 1e-5f);
        // A hint on either side of the turning axis: the axis follows the
        // hint, the result still turns from onto to.
        Vector axis = Math::Cross(from, to);
        for (Vector hint : {axis, -axis}) {
            Matrix h;
            h.VectorToVector(c.from, c.to, hint);
            ExpectNear(h.ProcessPointN(from), to, 1e-5f);
        }
    }

    Matrix same = MixedMatrix();
    // Parallel directions have a zero cross product and thus give no turning axis. Both forms then
    // keep the matrix as it was, even when the lengths differ as 2 and 5 do below.
    same.VectorToVector(Vector(1, 0, 0), Vector(1, 0, 0), true);
    EXPECT_EQ(MatrixBits(same), MatrixBits(MixedMatrix()));
    same.VectorToVector(Vector(0, 2, 0), Vector(0, 5, 0), Vector(1, 0, 0));
    EXPECT_EQ(MatrixBits(same), MatrixBits(MixedMatrix()));
}

TEST_F(MatrixTest, OppositeDirectionsTurnThroughThePerpendicular) {
    // (0, 0, 1) to (0, 0, -1): two quarter turns through (1, 0, 0), both
    // about the y axis, so y stays and x flips.
    Matrix m;
    m.VectorToVector(Vector(0, 0, 1), Vector(0, 0, -1), true);
    ExpectNear(m.ProcessPointN(Vector(0, 0, 1)), Vector(0, 0, -1), 1e-6f);
    ExpectNear(m.ProcessPointN(Vector(0, 1, 0)), Vector(0, 1, 0), 1e-6f);
    ExpectNear(m.ProcessPointN(Vector(1, 0, 0)), Vector(-1, 0, 0), 1e-6f);

    // With a hint: one half turn about the perpendicular of from, exact.
    Matrix h;
    // The exact bits rule out a half turn built from the sine of a rounded pi, which would leave
    // values near 1e-7 off the diagonal.
    h.VectorToVector(Vector(0, 0, 1), Vector(0, 0, -1), Vector(-1, 0, 0));
    EXPECT_EQ(MatrixBits(h), MatrixBits(FromRows({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1})));
}

// Claims that an application exists and supplies a depth that the test can set, the two things the
// Perspective form without arguments depends on here.
class FakeGraphicsHost : public HostServices {
public:
    bool HasApp() override { return true; }
    float GraphicsZDepth() override { return mDepth; }
    float mDepth = 0.0f;
};

TEST_F(MatrixTest, PerspectiveProjections) {
    Matrix p = MixedMatrix();
    p.Perspective(90.0f, 1.0f, 1.0f, 100.0f);
    EXPECT_EQ(Bits(p.mData.m[2][3]), 0x3A83126Fu);
    EXPECT_EQ(p.mData.m[3][3], 0.0f);
    // The field angle goes into the tangent whole: tan of 1.5707963 (just
    // below a right angle) is large.
    EXPECT_NEAR(p.mData.m[0][0], 7.54979e-8f, 1e-12f);
    EXPECT_EQ(p.mData.m[1][1], p.mData.m[0][0]);
    // With limits 1 and 100 the depth entries are (100 + 1) / (100 - 1) and 2 * 1 * 100 / (1 -
    // 100). Each is a single division, so the results can be compared exactly.
    EXPECT_EQ(p.mData.m[2][2], 101.0f / 99.0f);
    EXPECT_EQ(p.mData.m[3][2], 200.0f / -99.0f);
    EXPECT_EQ(p.mData.m[0][1], 0.0f);
    EXPECT_EQ(p.mData.m[3][0], 0.0f);

    // Without an application the fixed form leaves the matrix as it is.
    Matrix unchanged = MixedMatrix();
    unchanged.Perspective();
    EXPECT_EQ(MatrixBits(unchanged), MatrixBits(MixedMatrix()));

    FakeGraphicsHost host;
    // The host is declared before the scope object and is therefore destroyed after it, so it
    // outlives its time as the active host.
    ScopedHost scope(&host);
    host.mDepth = 0.5f;
    Matrix fixed = MixedMatrix();
    fixed.Perspective();
    // The focal entry is checked with a tolerance and then reused in the exact comparison. The
    // other entries agree with the depth formulas for limits 1 and 0.5: 1.5 / -0.5 = -3 and 1 /
    // 0.5 = 2.
    const float g = fixed.mData.m[0][0];
    EXPECT_NEAR(g, 1.0f / std::tan(57.0f * 3.14159265f / 180.0f), 1e-6f);
    EXPECT_EQ(MatrixBits(fixed), MatrixBits(FromRows({g, 0, 0, 0, 0, g, 0, 0, 0, 0, -3.0f, 0.001f, 0, 0, 2.0f, 0})));
}

TEST_F(MatrixTest, ParallelAndPlainProjectionsMapTheBoxCorners) {
    Matrix o;
    // The box runs from -10 to 30 in x, from 5 down to -15 in y and from 1 to 9 in z. Opposite
    // corners must map to opposite corners of the cube from -1 to 1, with y = 5 at +1.
    o.MakeOrthographic(-10, 30, 5, -15, 1, 9);
    EXPECT_EQ(o.ProcessPointNormalized(Vector(-10, 5, 1)), Vector(-1, 1, -1));
    EXPECT_EQ(o.ProcessPointNormalized(Vector(30, -15, 9)), Vector(1, -1, 1));
    EXPECT_EQ(o.mData.m[3][3], 1.0f);
    EXPECT_EQ(o.mData.m[0][3], 0.0f);

    Matrix p;
    p.MakePerspective(-10, 30, 5, -15, 1, 9);
    EXPECT_EQ(p.mData.m[2][2], -2.0f / (-9.0f - 1.0f));
    EXPECT_EQ(p.mData.m[3][2], (9.0f - 1.0f) / (-9.0f - 1.0f));
    EXPECT_EQ(p.mData.m[3][0], -20.0f / 40.0f);
    // With 0 here and 1 in the corner, depth does not enter the fourth component, so this
    // projection does not shrink things with distance.
    EXPECT_EQ(p.mData.m[2][3], 0.0f);
    EXPECT_EQ(p.mData.m[3][3], 1.0f);
    // A far value below 1 is raised to 1.
    Matrix low, one;
    low.MakePerspective(0, 1, 1, 0, 0, 0.25f);
    one.MakePerspective(0, 1, 1, 0, 0, 1.0f);
    EXPECT_EQ(MatrixBits(low), MatrixBits(one));
}

// ---------------------------------------------------------------------------
// Quaternions and slerps

TEST_F(MatrixTest, QuaternionRoundTrips) {
    Quaternion q = Matrix().ToQuaternion();
    EXPECT_EQ(q, Quaternion(1, 0, 0, 0));
    // FromQuaternion replaces the whole matrix: the old translation must be gone as well.
    Matrix fromIdentity = MixedMatrix();
    const Quaternion unit(1, 0, 0, 0);
    fromIdentity.FromQuaternion(&unit);
    EXPECT_EQ(MatrixBits(fromIdentity), MatrixBits(Matrix()));

    // One rotation for each branch: positive trace, then x, y or z largest.
    struct Case {
        const char* name;
        Vector axis;
        float deg;
    } cases[] = {
        {"small", Vector(1, 2, 3), 40.0f},
        {"x largest", Vector(1, 0.1f, 0.2f), 170.0f},
        {"y largest", Vector(0.1f, 1, 0.2f), 170.0f},
        {"z largest", Vector(0.2f, 0.1f, 1), 170.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix m;
        m.RotateAroundAxis3D(c.axis, c.deg);
        Quaternion r = m.ToQuaternion();
        Matrix back;
        back.FromQuaternion(&r);
        // Matrices are compared rather than quaternions, since q and -q stand for the same
        // rotation.
        ExpectNear(back, m, 2e-6f);
    }

    Matrix x;
    // 200 degrees is the same as 160 the other way, with a half angle of 80: w is cos 80 = 0.1736
    // and x has the size of sin 80 = 0.9848.
    x.RotateX(200.0f);
    Quaternion qx = x.ToQuaternion();
    EXPECT_EQ(Bits(qx.w), 0x3e31d0cdu);
    EXPECT_EQ(Bits(qx.x), 0x3f7c1c5du);
    EXPECT_EQ(qx.y, 0.0f);
    // The scale in the matrix is not removed first, so the result is no unit quaternion: its y is
    // about 1.08.
    Quaternion qm = MixedMatrix().ToQuaternion();
    EXPECT_EQ(std::vector<uint32_t>({Bits(qm.w), Bits(qm.x), Bits(qm.y), Bits(qm.z)}),
              std::vector<uint32_t>({0x3f51f999, 0xbedb504c, 0x3f8a5959, 0xbe54323e}));
}

TEST_F(MatrixTest, QuaternionSlerpAndNormal) {
    // Both stand for the same rotation but have opposite signs. The slerp must flip one of them;
    // blending them as they are would pass through zero halfway.
    const Quaternion a(1, 0, 0, 0), b(-1, 0, 0, 0);
    for (float t : {0.0f, 0.25f, 0.7f, 1.0f}) {
        Quaternion r = a.GetSlerp(&b, t);
        // Written as the sum of the two weights, so the expected value carries the same rounding
        // as the blend.
        EXPECT_EQ(r, Quaternion((1.0f - t) + t, 0, 0, 0)) << t;
    }
    const Quaternion c(2, 0, 0, 0);
    // Without a target the quaternion comes back as it is, not even normalized.
    EXPECT_EQ(c.GetSlerp(nullptr, 0.5f), c);
    // A zero quaternion has no direction to normalize, so the identity rotation is returned
    // instead.
    EXPECT_EQ(Quaternion(0, 0, 0, 0).GetNormal(), Quaternion(1, 0, 0, 0));
    EXPECT_EQ(Quaternion(0, 3, 0, 4).GetNormal(), Quaternion(0, 0.6f, 0, 0.8f));

    // A quarter turn about z, halfway: an eighth turn.
    Matrix z90;
    z90.RotateZ(90.0f);
    Quaternion q0 = Matrix().ToQuaternion(), q1 = z90.ToQuaternion();
    Quaternion half = q0.GetSlerp(&q1, 0.5f);
    Matrix m;
    m.FromQuaternion(&half);
    Matrix z45;
    z45.RotateZ(45.0f);
    ExpectNear(m, z45, 1e-6f);
}

TEST_F(MatrixTest, MatrixSlerpInterpolatesRotationAndTranslation) {
    Matrix a;
    a.SetTranslate(-0.0f, 2.0f, 4.0f);
    Matrix b;
    b.RotateZ(90.0f);
    b.SetTranslate(10.0f, 2.0f, 8.0f);
    // Interpolating this entry would give (1 + 5) / 2 = 3, but the result must have 1 there.
    b.mData.m[3][3] = 5.0f;
    const Matrix before = a;
    Matrix s = a.GetSlerp(b, 0.5f);
    EXPECT_EQ(MatrixBits(a), MatrixBits(before));
    Matrix z45;
    z45.RotateZ(45.0f);
    // The translation is blended in a straight line, apart from the rotation: halfway between (0,
    // 2, 4) and (10, 2, 8) is (5, 2, 6).
    z45.SetTranslate(5.0f, 2.0f, 6.0f);
    ExpectNear(s, z45, 1e-6f);
    EXPECT_EQ(s.mData.m[3][3], 1.0f);
    a.Slerp(b, 0.0f);
    EXPECT_FALSE(std::signbit(a.mData.m[3][0]));  // + 0 turns -0 into 0
    EXPECT_EQ(a.mData.m[3][1], 2.0f);
}

TEST_F(MatrixTest, VectorSlerp) {
    // Opposite directions: a half-way turn about (0, 1, 0), right-handed.
    Vector r = Vector(1, 0, 0).Slerp(Vector(-1, 0, 0), 0.5f);
    ExpectNear(r, Vector(0, 0, -1), 1e-6f);

    // Lengths are dropped before the turn, so the results have unit length unless an input is
    // zero. A zero start gives a dot product of 0 and thus an angle of 90 degrees, so halfway the
    // end has the weight sin 45 = 0.7071.
    struct Case {
        Vector from, to;
        float t;
        Vector expect;
    } cases[] = {
        {Vector(2, 0, 0), Vector(0, 5, 0), 0.5f, Vector(0.70710677f, 0.70710677f, 0)},
        {Vector(1, 0, 0), Vector(0, 0, 3), 0.0f, Vector(1, 0, 0)},
        {Vector(1, 0, 0), Vector(0, 0, 3), 1.0f, Vector(0, 0, 1)},
        // Nearly equal directions: a straight line between the unit vectors.
        {Vector(1, 0, 0), Vector(1, 0.001f, 0), 0.5f, Vector(1.0f, 0.0005f, 0)},
        // A zero start stays zero and only the end's weight remains.
        {Vector(0, 0, 0), Vector(0, 4, 0), 0.5f, Vector(0, 0.70710677f, 0)},
    };
    for (const Case& c : cases) ExpectNear(c.from.Slerp(c.to, c.t), c.expect, 1e-6f);
}

// ---------------------------------------------------------------------------
// Text forms

class CaptureHost : public HostServices {
public:
    void ConsoleLine(const char* text) override { mLines.emplace_back(text); }
    std::vector<std::string> mLines;
};

TEST_F(MatrixTest, TextForms) {
    EXPECT_STREQ(Matrix().ToString(), "1,0,0,0 :: 0,1,0,0 :: 0,0,1,0 :: 0,0,0,1");
    Matrix m = FromRows({0.5f, -2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100.25f, 3, 0, 1});
    // Whole numbers are printed without decimals and others with six; the debug output below uses
    // four.
    EXPECT_STREQ(m.ToString(), "0.500000,-2,0,0 :: 0,1,0,0 :: 0,0,1,0 :: 100.250000,3,0,1");

    CaptureHost host;
    ScopedHost scope(&host);
    m.Debug("M: ");
    m.DebugOneLine("row ");
    // Debug writes one line for each row, each with the prefix, and DebugOneLine adds a single
    // line: 4 + 1 = 5.
    ASSERT_EQ(host.mLines.size(), 5u);
    EXPECT_EQ(host.mLines[0], "M: 0.5000,-2,0,0");
    EXPECT_EQ(host.mLines[3], "M: 100.2500,3,0,1");
    EXPECT_EQ(host.mLines[4], "row 0.5000,-2,0,0 0,1,0,0 0,0,1,0 100.2500,3,0,1");
}

TEST_F(MatrixTest, DumpMakeCommandWritesSourceThatRebuildsTheMatrix) {
    const std::filesystem::path root = std::filesystem::path(ProcessTempFolder()) / "matrix_dump";
    // Clears whatever an earlier run may have left behind, so the text read back was written by
    // this test.
    std::filesystem::remove_all(root);
    HostServices host;
    host.mRoot = root.string();
    ScopedHost scope(&host);
    auto dump = [&](const Matrix& m) {
        m.DumpMakeCommand("temp://aMat.txt");
        std::ifstream in(root / "temp" / "aMat.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };

    // Only entries that differ from the identity are written, in row order. -0 equals 0 and is
    // left out, while NaN equals nothing and is written.
    struct Case {
        const char* name;
        Matrix m;
        const char* text;
    } cases[] = {
        {"identity", Matrix(), "Matrix aMat;\r\n\r\n"},
        {"translation", FromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1}),
         "Matrix aMat;\r\naMat.mData.m[3][0]=5f;\r\n"},
        {"in storage order, NaN differs", FromRows({2.5f, 0, 0, 0, 0, 1, 0, 0, 0, -0.0f, 1, 0, 0, 0, 0, std::nanf("")}),
         "Matrix aMat;\r\naMat.mData.m[0][0]=2.500000f;aMat.mData.m[3][3]=nanf;\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(dump(c.m), c.text) << c.name;
    std::filesystem::remove_all(root);
}

// ---------------------------------------------------------------------------
// Threads

TEST_F(MatrixTest, MultiplyAndInterpolateKeepNoSharedScratch) {
    // Each thread must get its own results while the others run.
    const Matrix a = MixedMatrix(), b = SpriteMatrix();
    // The expected results are computed before the threads start, while nothing else is running.
    Matrix ab = a;
    ab.Multiply(&b);
    Matrix ba = b;
    ba.Multiply(&a);
    const Matrix half = a.GetInterpolate(b, 0.5f);
    const Matrix quarter = b.GetInterpolate(a, 0.25f);
    // One flag for each thread, so neither writes where the other does and no lock is needed.
    bool ok[2] = {true, true};
    // The two threads multiply in opposite orders and use different weights, so their correct
    // results differ. If an intermediate value were held in shared storage, one thread could pick
    // up the other's numbers and the bits would no longer match. Many rounds make such an overlap
    // likely to show.
    auto work = [&](int id) {
        for (int i = 0; i < 20000; ++i) {
            Matrix m = id ? b : a;
            m.Multiply(id ? &a : &b);
            Matrix in = id ? b.GetInterpolate(a, 0.25f) : a.GetInterpolate(b, 0.5f);
            if (MatrixBits(m) != MatrixBits(id ? ba : ab) || MatrixBits(in) != MatrixBits(id ? quarter : half))
                ok[id] = false;
        }
    };
    std::thread t0(work, 0), t1(work, 1);
    // Both threads must have finished before the flags are read and before the locals they refer
    // to go out of scope.
    t0.join();
    t1.join();
    EXPECT_TRUE(ok[0]);
    EXPECT_TRUE(ok[1]);
}

}  // namespace
