// Circles through three points, circumcircles, the ellipse step, the disc
// to square map, quadratics, crossing fractions and triangle areas.

#include <bit>
#include <cmath>
#include <cstdint>

#include "geom_test_support.h"

namespace {

using CirclesTest = Geom3DTest;

// In a right triangle the centre of the circle is the middle of the long side, which gives
// expected values simple enough for EXPECT_EQ. In the first row the long side runs from (2, 0, 0)
// to (0, 2, 0), so the centre is (1, 1, 0) and the radius sqrt(2).
TEST_F(CirclesTest, CircleThroughThreePoints) {
    struct Case {
        Vector a, b, c, centre;
        float radius;
        // The sign follows the order of the points, as in (b - a) x (c - a). The first row gives
        // (0, 0, 4), so +z; the second swaps b and c and must flip the normal while centre and
        // radius stay the same.
        Vector normal;
    } cases[] = {
        {Vector(0, 0, 0), Vector(2, 0, 0), Vector(0, 2, 0), Vector(1, 1, 0), std::sqrt(2.0f), Vector(0, 0, 1)},
        {Vector(0, 0, 0), Vector(0, 2, 0), Vector(2, 0, 0), Vector(1, 1, 0), std::sqrt(2.0f), Vector(0, 0, -1)},
        {Vector(3, 5, 1), Vector(3, 5, 5), Vector(3, 9, 1), Vector(3, 7, 3), std::sqrt(8.0f), Vector(-1, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Math::GetCircleCenter(c.a, c.b, c.c), c.centre) << c.b.y;
        EXPECT_EQ(Math::GetCircleRadius(c.a, c.b, c.c), c.radius) << c.b.y;
        EXPECT_EQ(Math::GetCircleNormal(c.a, c.b, c.c), c.normal) << c.b.y;
        Vector centre, normal;
        float radius = 0;
        EXPECT_TRUE(Math::GetCircleInfo(c.a, c.b, c.c, &centre, &radius, &normal));
        EXPECT_EQ(centre, c.centre);
        EXPECT_EQ(radius, c.radius);
        EXPECT_EQ(normal, c.normal);
        // The outputs are optional: with none wanted, the return value still tells whether a
        // circle exists.
        EXPECT_TRUE(Math::GetCircleInfo(c.a, c.b, c.c, nullptr, nullptr, nullptr));
    }
    // A tilted circle.
    const Vector a(1, 0, 0), b(0, 1, 0), c(0, 0, 1);
    // The three points are equally far apart, so the centre is their mean and the radius is
    // sqrt(4/9 + 1/9 + 1/9) = sqrt(2/3). Thirds are not exact in float, hence the tolerance.
    ExpectNear(Math::GetCircleCenter(a, b, c), Vector(1.0f / 3, 1.0f / 3, 1.0f / 3), 1e-6f);
    EXPECT_NEAR(Math::GetCircleRadius(a, b, c), std::sqrt(2.0f / 3.0f), 1e-6f);
    ExpectNear(Math::GetCircleNormal(a, b, c), Vector(1, 1, 1) / std::sqrt(3.0f), 1e-6f);

    // Collinear, and nearly so: |N|^2 below 1e-13.
    struct Flat {
        // In the last row N is (0, 0, 1e-7), so |N|^2 is 1e-14 and the points count as flat
        // although they are not quite in line.
        Vector a, b, c;
    } flats[] = {
        {Vector(0, 0, 0), Vector(1, 1, 1), Vector(2, 2, 2)},
        {Vector(5, 5, 5), Vector(5, 5, 5), Vector(1, 2, 3)},
        {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 1e-7f, 0)},
    };
    for (const Flat& f : flats) {
        // These three have no return value to spare for failure, so flat input shows up as the
        // first point, radius 0 and a zero normal.
        EXPECT_EQ(Math::GetCircleCenter(f.a, f.b, f.c), f.a);
        EXPECT_EQ(Math::GetCircleRadius(f.a, f.b, f.c), 0.0f);
        EXPECT_EQ(Math::GetCircleNormal(f.a, f.b, f.c), Vector(0, 0, 0));
        Vector centre(9, 9, 9), normal(9, 9, 9);
        float radius = 9;
        // GetCircleInfo reports flat input by its return value and leaves the outputs alone; the
        // nines would expose a write.
        EXPECT_FALSE(Math::GetCircleInfo(f.a, f.b, f.c, &centre, &radius, &normal));
        EXPECT_EQ(centre, Vector(9, 9, 9));
        EXPECT_EQ(radius, 9.0f);
        EXPECT_EQ(normal, Vector(9, 9, 9));
    }
    // The other side of the limit: 1e-6 off the line gives |N|^2 = 1e-12, which is still solved as
    // a very large circle.
    EXPECT_NE(Math::GetCircleRadius(Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 1e-6f, 0)), 0.0f);
}

TEST_F(CirclesTest, CircumCircle) {
    const KespPoint a(0, 0), b(2, 0), c(0, 2);
    EXPECT_EQ(Math::GetCircumCenter(a, b, c), KespPoint(1, 1));
    EXPECT_EQ(Math::GetCircumCenter(b, c, a), KespPoint(1, 1));
    // Points in line have no circumcentre; the first point comes back instead, as in the 3D form.
    EXPECT_EQ(Math::GetCircumCenter(KespPoint(1, 1), KespPoint(2, 2), KespPoint(4, 4)), KespPoint(1, 1));
    EXPECT_EQ(Math::GetCircumCenter(KespPoint(1, 1), KespPoint(2, 2), KespPoint(3, 3.0000001f)), KespPoint(1, 1));

    // The circle has centre (1, 1) and squared radius 2. (-0.2, 1) is outside the triangle but
    // only 1.44 away squared, so it is inside; (2, 2) and the corner (0, 0) are exactly 2 away,
    // and the rim does not count.
    struct Case {
        KespPoint p;
        bool inside;
    } cases[] = {
        {KespPoint(1, 1), true},  {KespPoint(1.5f, 1.5f), true}, {KespPoint(2, 2), false},  // on the circle
        {KespPoint(0, 0), false}, {KespPoint(3, 3), false},      {KespPoint(-0.2f, 1), true},
    };
    for (const Case& k : cases) {
        // The first call lists the corners counter-clockwise, the next two clockwise. A test based
        // on a signed area would flip with the order, so all three must agree.
        EXPECT_EQ(Math::IsPointInCircumCircle(a, b, c, k.p), k.inside) << k.p.x << "," << k.p.y;
        EXPECT_EQ(Math::IsPointInCircumCircle(a, c, b, k.p), k.inside) << k.p.x << "," << k.p.y;
        EXPECT_EQ(Math::IsPointInCircumCircle(c, b, a, k.p), k.inside) << k.p.x << "," << k.p.y;
    }
}

TEST_F(CirclesTest, AroundAnEllipse) {
    const KespPoint centre(0, 0), radii(2, 1);
    // A positive angle leads from +x towards +y, which looks clockwise only where y points down.
    ExpectNear(gMath.GetNextPointAroundEllipseCW(KespPoint(2, 0), centre, radii, 90), KespPoint(0, 1), 1e-6f);
    ExpectNear(gMath.GetNextPointAroundEllipseCW(KespPoint(2, 0), centre, radii, -90), KespPoint(0, -1), 1e-6f);
    // The step is taken in units of the radii: a plain quarter turn of (0, 1) would end at (-1,
    // 0), but the point must stay on the ellipse and so lands on (-2, 0).
    ExpectNear(gMath.GetNextPointAroundEllipseCW(KespPoint(0, 1), centre, radii, 90), KespPoint(-2, 0), 1e-6f);
    ExpectNear(gMath.GetNextPointAroundEllipseCW(KespPoint(5, 3), KespPoint(3, 3), radii, 180), KespPoint(1, 3), 1e-6f);
}

TEST_F(CirclesTest, DiscToSquare) {
    struct Case {
        KespPoint p, expected;
    } cases[] = {
        {KespPoint(0, 0), KespPoint(0, 0)},
        {KespPoint(1, 0), KespPoint(1, 0)},
        {KespPoint(0, -1), KespPoint(0, -1)},
        {KespPoint(0.70710678f, 0.70710678f), KespPoint(1, 1)},
        {KespPoint(-0.70710678f, 0.70710678f), KespPoint(-1, 1)},
        {KespPoint(0.5f, 0), KespPoint(0.5f, 0)},
    };
    // The rim point at 45 degrees has to reach the corner (1, 1). The tolerance is far wider than
    // the helper's default, so this does not pin the last digits.
    for (const Case& c : cases) ExpectNear(Math::MapCircleToSquare(c.p), c.expected, 2e-3f);
    KespPoint outside = Math::MapCircleToSquare(KespPoint(2, 2));
    // A point off the unit disc is not clamped to the square; callers have to keep the input
    // within length 1.
    EXPECT_TRUE(std::isnan(outside.x));
}

TEST_F(CirclesTest, Quadratics) {
    struct Case {
        // The root with +sqrt(b^2 - 4ac) goes to x. For -1, 3, -2 that is (-3 + 1) / -2 = 1, then
        // (-3 - 1) / -2 = 2, so dividing by a negative a reverses the order. A double root, as in
        // 1, -2, 1, is real and fills both.
        float a, b, c;
        bool real;
        KespPoint roots;
    } cases[] = {
        {1, -3, 2, true, KespPoint(2, 1)}, {-1, 3, -2, true, KespPoint(1, 2)},  // a < 0: the smaller root first
        {1, -2, 1, true, KespPoint(1, 1)}, {2, 0, -8, true, KespPoint(2, -2)}, {1, 0, 1, false, KespPoint(7, 7)},
    };
    for (const Case& k : cases) {
        // The sevens show that a negative discriminant leaves the caller's roots untouched.
        KespPoint roots(7, 7);
        EXPECT_EQ(Math::SolveQuadratic(k.a, k.b, k.c, roots), k.real) << k.a << "," << k.b << "," << k.c;
        EXPECT_EQ(roots, k.roots) << k.a << "," << k.b << "," << k.c;
    }
}

TEST_F(CirclesTest, CrossingFraction) {
    const KespPoint a1(0, 0), a2(10, 0);
    // The result is measured along the first segment: x = 5 on a length of 10 gives 0.5.
    EXPECT_FLOAT_EQ(Math::GetLineIntersectionPercent(a1, a2, KespPoint(5, -1), KespPoint(5, 1)), 0.5f);
    // The first segment is not limited.
    EXPECT_FLOAT_EQ(Math::GetLineIntersectionPercent(a1, a2, KespPoint(20, -1), KespPoint(20, 1)), 2.0f);
    EXPECT_FLOAT_EQ(Math::GetLineIntersectionPercent(a1, a2, KespPoint(-5, -1), KespPoint(-5, 1)), -0.5f);
    // The second segment's end on the line counts.
    EXPECT_FLOAT_EQ(Math::GetLineIntersectionPercent(a1, a2, KespPoint(5, 0), KespPoint(5, 1)), 0.5f);
    // Snapped to 0.00001: a third becomes 0.33333, and a crossing a hair
    // before the second segment's start snaps onto it.
    float third = Math::GetLineIntersectionPercent(KespPoint(0, 0), KespPoint(3, 0), KespPoint(1, -1), KespPoint(1, 1));
    EXPECT_NEAR(third, 0.33333f, 1e-7f);
    // Makes sure the snapping took place: 0.33333 is about 3.3e-6 below a third, more than
    // rounding alone would explain.
    EXPECT_GT(std::fabs(third - 1.0f / 3.0f), 1e-6f);
    EXPECT_FLOAT_EQ(Math::GetLineIntersectionPercent(a1, a2, KespPoint(5, 0.000001f), KespPoint(5, 1)), 0.5f);

    // Only the second segment has to reach the line, and the first two rows stop at y = 1 and y =
    // -1.
    const float misses[][4] = {{5, 1, 5, 2}, {5, -2, 5, -1}, {0, 1, 10, 1} /* parallel */};
    for (const auto& m : misses) {
        float v = Math::GetLineIntersectionPercent(a1, a2, KespPoint(m[0], m[1]), KespPoint(m[2], m[3]));
        // NaN is unequal to itself, so EXPECT_EQ on the floats would fail even for the right
        // answer; the bit patterns are compared instead.
        EXPECT_EQ(std::bit_cast<uint32_t>(v), 0x7FC00000u) << m[0] << "," << m[1];
    }
}

TEST_F(CirclesTest, TriangleArea) {
    // Heron by hand: sides 4, 5 and 3 give s = 6 and 6 * 2 * 1 * 3 = 36, whose root is exactly 6.
    EXPECT_EQ(Math::GetTriangleArea(KespPoint(0, 0), KespPoint(4, 0), KespPoint(0, 3)), 6.0f);
    EXPECT_EQ(Math::GetTriangleArea(Vector(0, 0, 7), Vector(4, 0, 7), Vector(0, 3, 7)), 6.0f);
    EXPECT_EQ(Math::GetTriangleArea(Vector(0, 0, 0), Vector(0, 4, 0), Vector(0, 0, 3)), 6.0f);
    EXPECT_EQ(Math::GetTriangleArea(KespPoint(1, 1), KespPoint(1, 1), KespPoint(1, 1)), 0.0f);

    // Flat triangles: rounding can take Heron's product below 0; the area is
    // then 0, never NaN. At least one of these goes negative in float.
    int negative = 0;
    // The corners 0, (0.1, 0.3) and (0.7, 2.1) lie on one line; scaling them by k gives forty
    // different roundings of the same flat shape.
    for (int k = 1; k <= 40; ++k) {
        KespPoint a(0, 0), b(0.1f * k, 0.3f * k), c(0.7f * k, 2.1f * k);
        float s1 = (b - a).Length(), s2 = (c - b).Length(), s3 = (a - c).Length();
        float s = ((s1 + s2) + s3) * 0.5f;
        // Keep the grouping of this product and of the sum above: another order rounds differently
        // and can change which k go negative.
        if ((s - s3) * ((s - s2) * ((s - s1) * s)) < 0.0f) ++negative;
        float area = Math::GetTriangleArea(a, b, c);
        EXPECT_FALSE(std::isnan(area)) << k;
        // Areas grow with the square of the size, so the limit does too: 0.01 at k = 1, 1 at k =
        // 10.
        EXPECT_LT(area, 0.01f * k * k) << k;
        EXPECT_FALSE(std::isnan(Math::GetTriangleArea(Vector(a, 1), Vector(b, 1), Vector(c, 1)))) << k;
    }
    // Without a single negative product the NaN checks above would prove nothing about the clamp
    // to 0.
    EXPECT_GT(negative, 0);
}

}  // namespace
