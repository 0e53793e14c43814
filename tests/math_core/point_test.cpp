/*
 * Pins down the value types for points, vectors, colours, vertices and quads: their memory layout,
 * conversions, text forms, arithmetic and byte form. Tests that draw random numbers share the
 * global generator gRand, so each seeds it first and none depends on what ran before. Where -0.0
 * or the last bit of a float matters, results are compared through Bits() instead of ==. The byte
 * tests write through an IOBuffer, rewind it and read back in the same order, because the data
 * carries no field tags.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_random.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_point.h"
#include "tests/support/float_bits.h"

// ---------------------------------------------------------------------------
// Layouts: arrays of points and vectors are read as consecutive floats.

static_assert(sizeof(KespPoint) == 8 && std::is_trivially_copyable_v<KespPoint>);
static_assert(sizeof(IPoint) == 8 && std::is_trivially_copyable_v<IPoint>);
static_assert(sizeof(Vector) == 12 && std::is_trivially_copyable_v<Vector>);
static_assert(sizeof(VectorW) == 16 && sizeof(IVector) == 12 && sizeof(DVector) == 24);
// The offsets fix the field order as well as the size: swapping two fields of equal type would
// keep sizeof and still break code that reads these types as flat arrays.
static_assert(offsetof(Vector, z) == 8 && offsetof(VectorW, w) == 12 && offsetof(DVector, z) == 16);
static_assert(!std::is_polymorphic_v<KespPoint> && !std::is_polymorphic_v<Vector>);
// The quad has a virtual operator[], so an object carries a table pointer besides its corners and
// must not be copied as plain floats.
static_assert(std::is_polymorphic_v<QuadT<KespPoint>>);

TEST(PointLayout, ArraysAreConsecutiveFloats) {
    KespPoint points[2] = {{1, 2}, {3, 4}};
    Vector vectors[2] = {{1, 2, 3}, {4, 5, 6}};
    float flat[6];
    // Copies 16 bytes, so flat[0] to flat[3] are set and flat[2] is points[1].x. Padding inside a
    // point would move it.
    std::memcpy(flat, points, sizeof points);
    EXPECT_EQ(flat[2], 3.0f);
    // Copies 24 bytes and fills all six floats. flat[3] is vectors[1].x, directly after the three
    // floats of the first vector.
    std::memcpy(flat, vectors, sizeof vectors);
    EXPECT_EQ(flat[3], 4.0f);
    EXPECT_EQ(flat[5], 6.0f);
}

TEST(GraphicsTypes, ColorDefaultsToOpaqueWhite) {
    Color white;
    EXPECT_EQ(white, Color(1, 1, 1, 1));
    Color c(0.25f, 2.0f, -1.0f, 0.5f);  // not clamped
    EXPECT_EQ(c.r, 0.25f);
    EXPECT_EQ(c.g, 2.0f);
    EXPECT_EQ(c.b, -1.0f);
    EXPECT_EQ(c.a, 0.5f);
}

TEST(GraphicsTypes, VertexColourBytesAreRgbaInMemory) {
    Vertex2D v;
    v.color = PackVertexColor(0x11, 0x22, 0x33, 0x44);
    unsigned char bytes[sizeof(Vertex2D)];
    std::memcpy(bytes, &v, sizeof v);
    // The colour must start at byte offset 12, with red at the lowest address whatever integer
    // value the packing yields.
    EXPECT_EQ(bytes[12], 0x11);
    EXPECT_EQ(bytes[13], 0x22);
    EXPECT_EQ(bytes[14], 0x33);
    EXPECT_EQ(bytes[15], 0x44);
    Vertex2DMT mt;
    mt.u2 = 7.0f;
    float flat[8];
    // flat has room for 32 bytes, so Vertex2DMT may not outgrow that without enlarging the array.
    // Index 6 means u2 sits at byte offset 24.
    std::memcpy(flat, &mt, sizeof mt);
    EXPECT_EQ(flat[6], 7.0f);
}

// ---------------------------------------------------------------------------
// Conversions

TEST(PointConversions, FromVectorDropsZAndFromIPointRoundsToNearest) {
    Vector v(1.5f, -2.5f, 9.0f);
    KespPoint p(v);
    EXPECT_EQ(p, KespPoint(1.5f, -2.5f));
    KespPoint q(7, 7);
    // Assigning a Vector must return the assigned point itself and not a temporary, so the address
    // is compared.
    KespPoint& r = (q = v);
    EXPECT_EQ(&r, &q);
    EXPECT_EQ(q, KespPoint(1.5f, -2.5f));

    // 2^24 + 1 is not a float: the conversion takes the nearest (ties to even).
    KespPoint big(IPoint(16777217, -16777219));
    // 16777217 lies halfway between 16777216 and 16777218, and the tie goes to the even
    // significand. On the negative side -16777219 lies between -16777218 and -16777220, and there
    // the even one is -16777220.
    EXPECT_EQ(big.x, 16777216.0f);
    EXPECT_EQ(big.y, -16777220.0f);
}

// ---------------------------------------------------------------------------
// Text forms

TEST(PointText, FormatsByDecimals) {
    struct Case {
        int decimals;
        const char* expected;
    };
    const KespPoint p(1.5f, 2.0f);
    // A whole component drops its fraction at every setting, hence the bare "2". A request for 3
    // decimals gives two digits here, and values outside 0 to 3 give four.
    const Case pointCases[] = {
        {0, "2 , 2"},      {1, "1.5 , 2"},     {2, "1.50 , 2"},   {3, "1.50 , 2"},
        {4, "1.5000 , 2"}, {-1, "1.5000 , 2"}, {7, "1.5000 , 2"},
    };
    for (const Case& c : pointCases) EXPECT_STREQ(p.ToString(c.decimals), c.expected) << c.decimals;

    const Vector v(1.0f, 2.0f, 3.25f);
    // Ties round away from zero: 3.25 at one decimal becomes 3.3, where rounding to even would
    // give 3.2. Unlike KespPoint, a request for 3 gives three digits, and 9 gives six.
    const Case vectorCases[] = {
        {0, "1,2,3"}, {1, "1,2,3.3"}, {2, "1,2,3.25"}, {3, "1,2,3.250"}, {9, "1,2,3.250000"},
    };
    for (const Case& c : vectorCases) EXPECT_STREQ(v.ToString(c.decimals), c.expected) << c.decimals;

    const VectorW w(1.125f, 2.0f, 3.25f, 4.5f);
    // With no decimals 4.5 becomes 5, again a tie away from zero. At 3 the x component still
    // prints two digits while z and w print three.
    const Case vectorWCases[] = {
        {0, "1,2,3,5"},
        {1, "1.1,2,3.3,4.5"},
        {2, "1.13,2,3.25,4.50"},
        {3, "1.13,2,3.250,4.500"},
        {-5, "1.125000,2,3.250000,4.500000"},
    };
    for (const Case& c : vectorWCases) EXPECT_STREQ(w.ToString(c.decimals), c.expected) << c.decimals;

    // The integer forms have no fraction, so the decimals argument has no effect on the text.
    EXPECT_STREQ(IPoint(-3, 12).ToString(5), "-3,12");
    EXPECT_STREQ(IVector(1, -2, 3).ToString(), "1,-2,3");
}

TEST(PointText, ResultsLiveInTheDiscardableRing) {
    // The pointer refers to shared storage that later calls reuse, so callers must copy the text
    // if they keep it. The std::string copy is what the later check compares against, character by
    // character.
    const char* first = KespPoint(1, 2).ToString(0);
    std::string saved = first;
    for (int i = 0; i < 8; ++i) IPoint(i, i).ToString();
    EXPECT_EQ(saved, first);  // nine later texts leave the first in place
    EXPECT_STREQ(KespPoint(1, 2).ToString(0), "1 , 2");
}

// ---------------------------------------------------------------------------
// Randomize, RMod, MajorAxis, Bounce

TEST(PointRandomize, NonPositiveRangeSetsMinusRangeWithoutDrawing) {
    gRand.Seed(5);
    // A snapshot of the generator. Comparing it byte by byte at the end proves that no call in
    // this test advanced the sequence.
    KespRandom before = gRand;
    KespPoint p(9, 9);
    p.Randomize(0.0f, false);
    // Negating a range of 0 gives -0.0, which == would accept as 0, so the sign bit is checked
    // through the bits.
    EXPECT_EQ(Bits(p.x), 0x80000000u);  // -0.0
    EXPECT_EQ(Bits(p.y), 0x80000000u);
    Vector v(9, 9, 9);
    v.Randomize(-2.0f, false);
    // Minus the range of -2 is 2, set on each component.
    EXPECT_EQ(v, Vector(2, 2, 2));
    // normalize applies to the set value as well
    KespPoint n;
    n.Randomize(-3.0f, true);
    // The components are first set to 3 and 3, then divided by their length, which leaves the
    // square root of one half in both.
    EXPECT_EQ(n.x, n.y);
    EXPECT_FLOAT_EQ(n.x, std::sqrt(0.5f));
    EXPECT_EQ(std::memcmp(&before, &gRand, sizeof before), 0);
}

TEST(PointRandomize, DrawsOneComponentEachInFieldOrder) {
    // Values from tools/geometry_model.py (independent generator model).
    gRand.Seed(42);
    KespPoint p;
    p.Randomize(5.0f, false);
    EXPECT_EQ(Bits(p.x), 0xBF38FC50u);
    EXPECT_EQ(Bits(p.y), 0xC09FEECCu);

    gRand.Seed(42);
    Vector v;
    v.Randomize(5.0f, false);
    // The same seed gives the vector the same x and y bits as the point above, so both types draw
    // x first, then y, and the vector draws z last. Changing the draw order or count would shift
    // every later random value.
    EXPECT_EQ(Bits(v.x), 0xBF38FC50u);
    EXPECT_EQ(Bits(v.y), 0xC09FEECCu);
    EXPECT_EQ(Bits(v.z), 0xBF3872B0u);

    gRand.Seed(42);
    Vector n;
    Vector& self = n.Randomize(5.0f, true);
    EXPECT_EQ(&self, &n);
    // Normalizing happens after all three draws: the raw values, about -0.72, -5.00 and -0.72, are
    // divided by their length of about 5.10.
    EXPECT_EQ(Bits(n.x), 0xBE110EDFu);
    EXPECT_EQ(Bits(n.y), 0xBF7AD350u);
    EXPECT_EQ(Bits(n.z), 0xBE10A2F3u);
}

TEST(PointRandomize, NormalizedPointsHaveUnitLength) {
    gRand.Seed(77);
    for (int i = 0; i < 200; ++i) {
        KespPoint p;
        p.Randomize(5.0f, true);
        // Division and square root both round, so the length is only near 1 and needs a tolerance.
        EXPECT_NEAR(p.Length(), 1.0f, 1e-6f);
        EXPECT_TRUE(p.x >= -1.0f && p.x <= 1.0f);
    }
}

TEST(PointRandomize, NaNRangeDraws) {
    gRand.Seed(3);
    KespRandom before = gRand;
    KespPoint p;
    p.Randomize(kNaN, false);
    // NaN is not less than or equal to 0, so it does not take the early exit tested above. The
    // draws happen, the generator advances, and the NaN spreads into both components.
    EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.y));
    EXPECT_NE(std::memcmp(&before, &gRand, sizeof before), 0);
}

TEST(PointRMod, WrapsEachComponent) {
    struct Case {
        float v, m, expected;
    };
    // The result takes the sign of the positive divisor: -25 mod 10 is 5, not -5. Both -10 and
    // -0.0 must give +0.0, which is why the loop compares bits.
    const Case cases[] = {
        {-1, 10, 9}, {-10, 10, 0}, {23, 10, 3}, {-25, 10, 5}, {10, 10, 0}, {-0.0f, 10, 0}, {2.5f, 1, 0.5f},
    };
    for (const Case& c : cases) {
        KespPoint r = KespPoint(c.v, c.v).RMod(c.m);
        EXPECT_EQ(Bits(r.x), Bits(c.expected)) << c.v << " mod " << c.m;
        EXPECT_EQ(Bits(r.y), Bits(c.expected));
    }
    KespPoint p(-1, 23);
    // With a point as divisor each component has its own modulus: -1 mod 10 is 9 and 23 mod 7 is
    // 2.
    EXPECT_EQ(p.RMod(KespPoint(10, 7)), KespPoint(9, 2));
    EXPECT_EQ(p, KespPoint(-1, 23));  // unchanged
    EXPECT_TRUE(std::isnan(KespPoint(kNaN, 1).RMod(10).x));
}

TEST(VectorMajorAxis, PicksTheLargestComponentWithTiesInFieldOrder) {
    struct Case {
        Vector v, expected;
    };
    // Components compete by absolute value, and the result is a unit axis with the sign of the
    // winner. In (-2, 2, 1) x and y tie and x wins, giving (-1, 0, 0). The zero vector gives zero,
    // not an axis.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},   {{-2, 2, 1}, {-1, 0, 0}},  {{1, -3, 3}, {0, -1, 0}},
        {{1, 2, -5}, {0, 0, -1}}, {{0.5f, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.v.MajorAxis(), c.expected) << c.v.ToString(0);
    // Only NaN components reach the last branch: the vector comes back unchanged.
    Vector n(kNaN, kNaN, kNaN);
    EXPECT_TRUE(std::isnan(n.MajorAxis().x));
}

TEST(VectorBounce, ReflectsAtTheNormal) {
    // Here v . n is -1, so g is 2 and v + g * n is (1, -1, 0).
    EXPECT_EQ(Vector(1, 1, 0).Bounce(Vector(0, -1, 0)), Vector(1, -1, 0));
    EXPECT_EQ(Vector(3, -4, 2).Bounce(Vector(0, 0, 1)), Vector(3, -4, -2));
    // The normal is not normalized: g = -2 * (v . n) scales with it.
    EXPECT_EQ(Vector(1, 0, 0).Bounce(Vector(2, 0, 0)), Vector(-7, 0, 0));
}

// ---------------------------------------------------------------------------
// Quads

TEST(Quad, DefaultIsZeroAndCornersFollowTheRectangleOrder) {
    QuadT<KespPoint> zero;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(zero[i], KespPoint(0, 0));
    QuadT<Vector> zero3;
    EXPECT_EQ(zero3[3], Vector(0, 0, 0));

    // The quad of the rectangle (10, 20, 30, 40).
    QuadT<KespPoint> q(KespPoint(10, 20), KespPoint(40, 20), KespPoint(10, 60), KespPoint(40, 60));
    // The order is by rows, (x, y), (x+w, y), (x, y+h), (x+w, y+h), so index 2 is below index 0.
    // Walking the indices in turn does not go round the outline.
    EXPECT_EQ(q[2], KespPoint(10, 60));
    q[1].x = 41;  // a reference into the corners
    EXPECT_EQ(q.corner[1].x, 41.0f);

    // operator[] dispatches through the virtual table.
    struct Mirrored : QuadT<KespPoint> {
        KespPoint& operator[](int i) override { return corner[3 - i]; }
    };
    Mirrored m;
    m.corner[3] = KespPoint(5, 6);
    QuadT<KespPoint>& base = m;
    // The call through the base reference must reach the override, which maps index 0 to
    // corner[3].
    EXPECT_EQ(base[0], KespPoint(5, 6));
}

TEST(PointArithmetic, ComponentWise) {
    KespPoint a(1, 2), b(3, 5);
    EXPECT_EQ(a + b, KespPoint(4, 7));
    EXPECT_EQ(b - a, KespPoint(2, 3));
    EXPECT_EQ(a * 2.0f, KespPoint(2, 4));
    EXPECT_EQ(2.0f * a, KespPoint(2, 4));
    EXPECT_EQ(b / 2.0f, KespPoint(1.5f, 2.5f));
    // Multiplying two points works per component, 1 * 3 and 2 * 5. It is not a dot product.
    EXPECT_EQ(a * b, KespPoint(3, 10));
    EXPECT_EQ(-a, KespPoint(-1, -2));
    EXPECT_EQ(KespPoint(3, 4).Length(), 5.0f);
    EXPECT_EQ(KespPoint(kNaN, 0).Length(), 0.0f);  // not above 0
    EXPECT_EQ(Vector(1, 2, 2).Length(), 3.0f);
    EXPECT_EQ(Vector(1, 2, 3).Dot(Vector(4, 5, 6)), 32.0f);
}

// ---------------------------------------------------------------------------
// Byte form

TEST(PointBytes, ComponentsInFieldOrderAtNativeWidths) {
    IOBuffer buffer;
    KespPoint(1.5f, -2.0f).Write(buffer);
    Vector(1, 2, 3).Write(buffer);
    IVector(-1, 0x01020304, 7).Write(buffer);
    DVector(0.1, -2.5, 1e300).Write(buffer);
    ASSERT_EQ(buffer.mSize, 8 + 12 + 12 + 24);
    float first;
    std::memcpy(&first, buffer.mData, 4);
    EXPECT_EQ(first, 1.5f);
    // Skips the 8 bytes of the point, the 12 of the vector and the first integer, so ivec points
    // at 0x01020304.
    const unsigned char* ivec = reinterpret_cast<const unsigned char*>(buffer.mData) + 20 + 4;
    EXPECT_EQ(ivec[0], 0x04);  // little-endian
    EXPECT_EQ(ivec[3], 0x01);

    buffer.SeekBeginning();
    KespPoint p;
    Vector v;
    IVector iv;
    DVector dv;
    p.Read(buffer);
    v.Read(buffer);
    iv.Read(buffer);
    dv.Read(buffer);
    EXPECT_FALSE(buffer.mError);
    EXPECT_EQ(p, KespPoint(1.5f, -2.0f));
    EXPECT_EQ(v, Vector(1, 2, 3));
    EXPECT_EQ(iv, IVector(-1, 0x01020304, 7));
    EXPECT_EQ(dv, DVector(0.1, -2.5, 1e300));
}

TEST(PointBytes, ShortBufferLeavesMissingComponentsZero) {
    IOBuffer buffer;
    // The buffer holds six bytes for a read of twelve. The first float arrives whole, the second
    // finds only two bytes and raises the error, and the old values of 9 are overwritten with 0.
    buffer.WriteFloat(4.0f);
    buffer.WriteShort(1);  // half of the next float
    buffer.SeekBeginning();
    Vector v(9, 9, 9);
    v.Read(buffer);
    EXPECT_EQ(v, Vector(4, 0, 0));
    EXPECT_TRUE(buffer.mError);

    IOBuffer empty;
    KespPoint p(5, 5);
    p.Read(empty);  // reads at the end of the data give 0 without an error
    EXPECT_EQ(p, KespPoint(0, 0));
    EXPECT_FALSE(empty.mError);
}
