/*
 * Checks Math's 2D geometry: overlaps of circles, ellipses, triangles, quads and boxes, crossings
 * and nearest points of lines, and angular regions, with y running down the screen. Whether a
 * touch counts as a hit differs between functions, so many rows lie exactly on a border to fix
 * that choice. The sector and cone tests call gMath and therefore use the Math2D fixture, which
 * runs Go() first; the others call functions that need no object. Where a function also fills an
 * out point, the tests preset it to see what a failure leaves there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/kesp_math.h"
#include "tests/support/float_bits.h"

namespace {

class Math2D : public ::testing::Test {
protected:
    void SetUp() override { gMath.Go(); }
};

// The corners go row by row, not round the outline; a quad listed round its outline would have its
// last two corners swapped.
QuadT<KespPoint> Square(float x, float y, float size) {
    return QuadT<KespPoint>(KespPoint(x, y), KespPoint(x + size, y), KespPoint(x, y + size),
                            KespPoint(x + size, y + size));
}

// A diamond: upper-left (5, 0), upper-right (10, 5), lower-left (0, 5), lower-right (5, 10).
QuadT<KespPoint> Diamond() {
    // The box around it is the same 10 by 10 as Square(0, 0, 10), but the corners of that box are
    // empty. Points there, such as (1, 1), tell a true shape test from a mere box test.
    return QuadT<KespPoint>(KespPoint(5, 0), KespPoint(10, 5), KespPoint(0, 5), KespPoint(5, 10));
}

}  // namespace

// ---------------------------------------------------------------------------
// Circles and ellipses

TEST(Math2DCircles, TouchingCirclesAndEllipsesDoNotIntersect) {
    struct Case {
        KespPoint p1;
        float r1;
        KespPoint p2;
        float r2;
        bool hit;
    };
    // A hit needs a distance strictly below the sum of the radii. At (1.5, 1.5) the boxes around
    // the circles overlap, but the distance is about 2.12, more than 2. A circle wholly inside the
    // other counts as a hit.
    const Case circles[] = {
        {{0, 0}, 1, {2, 0}, 1, false},
        {{0, 0}, 1, {1.9f, 0}, 1, true},
        {{0, 0}, 1, {1.5f, 1.5f}, 1, false},
        {{0, 0}, 3, {1, 1}, 0.5f, true},
    };
    for (const Case& c : circles) EXPECT_EQ(Math::CircleIntersectCircle(c.p1, c.r1, c.p2, c.r2), c.hit) << c.p2.x;

    EXPECT_FALSE(Math::EllipseIntersect(KespPoint(0, 0), KespPoint(1, 1), KespPoint(2, 0), KespPoint(1, 1)));
    EXPECT_TRUE(Math::EllipseIntersect(KespPoint(0, 0), KespPoint(1, 1), KespPoint(1.9f, 0), KespPoint(1, 1)));
    // Each axis has its own radius sum: in y it is 1 + 1 = 2, so a distance of 2 only touches,
    // whereas in x it is 8 and 7.9 still overlaps.
    EXPECT_FALSE(Math::EllipseIntersect(KespPoint(0, 0), KespPoint(4, 1), KespPoint(0, 2), KespPoint(4, 1)));
    EXPECT_TRUE(Math::EllipseIntersect(KespPoint(0, 0), KespPoint(4, 1), KespPoint(7.9f, 0), KespPoint(4, 1)));
}

TEST(Math2DCircles, EllipseIntersectMultipliesByTheReciprocal) {
    // Boundary cases where dividing by the radius sum instead would answer
    // the other way (found with tools/geometry_model.py's float32 model).
    struct Case {
        KespPoint r1, r2, c2;
        bool hit;
    };
    // On paper these ellipses touch or nearly so, and the last bit decides. In the third row the
    // radii sum to 6.24 and 6.9, the scaled distances are 3.744 / 6.24 = 0.6 and 5.52 / 6.9 = 0.8,
    // and 0.36 + 0.64 is 1. Rearranging the arithmetic can therefore flip an answer.
    const Case cases[] = {
        {{0.75f, 1.5f}, {3.68f, 2.16f}, {0.0f, -3.66f}, true},
        {{4.47f, 1.0f}, {2.69f, 4.92f}, {5.118f, -4.14f}, false},
        {{4.2f, 4.61f}, {2.04f, 2.29f}, {3.744f, -5.52f}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(Math::EllipseIntersect(KespPoint(0, 0), c.r1, c.c2, c.r2), c.hit) << c.c2.x;
}

TEST(Math2DCircles, CircleInsideCircleIsStrict) {
    EXPECT_TRUE(Math::IsCircleInsideCircle(KespPoint(0, 0), 5, KespPoint(1, 0), 2));
    EXPECT_FALSE(Math::IsCircleInsideCircle(KespPoint(0, 0), 5, KespPoint(3, 0), 2));  // touching inside
    EXPECT_FALSE(Math::IsCircleInsideCircle(KespPoint(0, 0), 2, KespPoint(0, 0), 5));
}

TEST(Math2DCircles, EllipseIntersectLine) {
    const KespPoint centre(0, 0), radii(1, 1);
    struct Case {
        KespPoint p1, p2;
        bool hit;
    };
    // When no end is inside, the crossing has to be found along the line, and it must also lie
    // within the segment. From (-5, 0) to (-2, 0) the line runs through the circle, but the
    // segment ends 1 before it.
    const Case cases[] = {
        {{0.5f, 0}, {5, 5}, true},      // an end inside
        {{-1, 0}, {-5, 0}, true},       // an end on the border
        {{-3, 0.5f}, {1, 0.5f}, true},  // crosses: ends and midpoint outside
        {{-3, 1}, {1, 1}, true},        // tangent: a zero discriminant
        {{-3, 2}, {3, 2}, false},       // passes by
        {{-5, 0}, {-2, 0}, false},      // stops short
        {{2, -3}, {2, 3}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Math::EllipseIntersectLine(centre, radii, c.p1, c.p2), c.hit) << c.p1.x << "," << c.p1.y;
    // Radii per axis.
    EXPECT_TRUE(
        Math::EllipseIntersectLine(KespPoint(0, 0), KespPoint(4, 1), KespPoint(-3.5f, -3), KespPoint(-3.5f, 3)));
    // The same segment with the radii swapped: at x = -3.5 an x radius of 4 reaches it and one of
    // 1 does not.
    EXPECT_FALSE(
        Math::EllipseIntersectLine(KespPoint(0, 0), KespPoint(1, 4), KespPoint(-3.5f, -3), KespPoint(-3.5f, 3)));
}

TEST(Math2DCircles, EllipseIntersectQuad) {
    QuadT<KespPoint> square = Square(0, 0, 10);
    EXPECT_TRUE(Math::EllipseIntersectQuad(KespPoint(5, 5), KespPoint(1, 1), square));          // centre inside
    EXPECT_TRUE(Math::EllipseIntersectQuad(KespPoint(-0.5f, -0.5f), KespPoint(1, 1), square));  // a corner inside
    EXPECT_TRUE(Math::EllipseIntersectQuad(KespPoint(5, -0.5f), KespPoint(1, 1), square));      // an edge crosses
    EXPECT_FALSE(Math::EllipseIntersectQuad(KespPoint(20, 5), KespPoint(1, 1), square));        // boxes apart
    // The circle reaches exactly x = 10. The boxes must truly overlap, so this is no hit, although
    // EllipseIntersectLine() counts a tangent.
    EXPECT_FALSE(Math::EllipseIntersectQuad(KespPoint(11, 5), KespPoint(1, 1), square));        // boxes touch only
    QuadT<KespPoint> diamond = Diamond();
    // Inside the diamond's box, outside the diamond.
    EXPECT_FALSE(Math::EllipseIntersectQuad(KespPoint(0.5f, 0.5f), KespPoint(1, 1), diamond));
}

TEST(Math2DCircles, CircleIntersectTriangle) {
    const KespPoint a(0, 0), b(10, 0), c(0, 10);
    EXPECT_TRUE(Math::CircleIntersectTriangle(KespPoint(2, 2), 0.1f, a, b, c));
    EXPECT_TRUE(Math::CircleIntersectTriangle(KespPoint(5, -1), 1, a, b, c));  // distance exactly r
    EXPECT_FALSE(Math::CircleIntersectTriangle(KespPoint(5, -1.5f), 1, a, b, c));
    // (6, 6) is 2 / sqrt(2), about 1.41, from the edge x + y = 10, just within the radius.
    EXPECT_TRUE(Math::CircleIntersectTriangle(KespPoint(6, 6), 1.5f, a, b, c));  // edge b-c
    EXPECT_TRUE(Math::CircleIntersectTriangle(KespPoint(-1, 5), 1, a, b, c));    // edge c-a
}

TEST(Math2DCircles, CollideCircleCircle) {
    KespPoint out(99, 99);
    // The move (10, 0) is cut to the way that is free: 5 between the centres less the two radii
    // leaves 3.
    EXPECT_TRUE(Math::CollideCircleCircle(KespPoint(0, 0), 1, KespPoint(10, 0), KespPoint(5, 0), 1, &out));
    EXPECT_EQ(out, KespPoint(3, 0));

    out = KespPoint(99, 99);
    EXPECT_FALSE(Math::CollideCircleCircle(KespPoint(0, 0), 1, KespPoint(2, 0), KespPoint(5, 0), 1, &out));
    EXPECT_EQ(out, KespPoint(2, 0));  // out holds the move unchanged
    // Overlapping and moving apart.
    EXPECT_FALSE(Math::CollideCircleCircle(KespPoint(0, 0), 1, KespPoint(-1, 0), KespPoint(1, 0), 1, &out));
    // Passing by sideways.
    EXPECT_FALSE(Math::CollideCircleCircle(KespPoint(0, 0), 1, KespPoint(10, 0), KespPoint(5, 3), 1, nullptr));
    // Grazing: the gap is 4 - sqrt(3).
    EXPECT_TRUE(Math::CollideCircleCircle(KespPoint(0, 0), 1, KespPoint(0, 10), KespPoint(1, 4), 1, &out));
    // At contact the centres are 1 + 1 = 2 apart and 1 of that is sideways, so sqrt(4 - 1) remains
    // along the move; the centre stops at about y = 2.27.
    EXPECT_FLOAT_EQ(out.y, 4.0f - std::sqrt(3.0f));
    EXPECT_EQ(out.x, 0.0f);
    // No move at all: the zero direction gives D = 0.
    EXPECT_FALSE(Math::CollideCircleCircle(KespPoint(0, 0), 1, KespPoint(0, 0), KespPoint(1, 0), 1, &out));
}

TEST(Math2DCircles, GetLowestRootBoundsAreStrict) {
    struct Case {
        float a, b, c, maxR;
        bool found;
        float root;
    };
    // Only a root strictly between 0 and maxR is reported, and the smaller one is preferred. In
    // the fourth row a is negative, so dividing by 2a swaps the order in which the usual formula
    // gives the roots 1 and 2.
    const Case cases[] = {
        {1, -2, 0, 3, true, 2},   // roots 0 and 2: 0 is not above 0
        {1, -2, 0, 2, false, 0},  // 2 is not below maxR
        {1, -3, 2, 5, true, 1},   // roots 1 and 2
        {-1, 3, -2, 5, true, 1},  // a < 0: the smaller root still comes first
        {1, 0, 1, 5, false, 0},   // no real root
        {1, 2, 1, 5, false, 0},   // double root -1
    };
    for (const Case& c : cases) {
        // The preset shows that root is left alone when nothing is found.
        float root = -42;
        EXPECT_EQ(Math::GetLowestRoot(c.a, c.b, c.c, c.maxR, &root), c.found) << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(root, c.found ? c.root : -42.0f);
    }
}

// ---------------------------------------------------------------------------
// Orientation and triangles

TEST(Math2DTriangles, OrientationAndSigns) {
    KespPoint a(0, 0), b(10, 0), c(0, 10);
    EXPECT_TRUE(Math::IsCCW(a, b, c));  // clockwise on the screen
    EXPECT_FALSE(Math::IsCCW(a, c, b));
    KespPoint d(20, 0);
    EXPECT_FALSE(Math::IsCCW(a, b, d));  // collinear
    // The value is twice the signed area of the triangle, 10 * 10 = 100, and swapping two corners
    // flips the sign.
    EXPECT_EQ(GeoSign(&a, &b, &c), 100.0f);
    EXPECT_EQ(GeoSign(&b, &a, &c), -100.0f);
    Vector vb(10, 0, 7), vc(0, 10, -3);
    EXPECT_EQ(GeoSign2D(&a, &vb, &vc), GeoSign(&a, &b, &c));
}

TEST(Math2DTriangles, EdgePointsDependOnCornerOrder) {
    KespPoint a(0, 0), b(10, 0), c(0, 10);
    struct Case {
        KespPoint p;
        bool inAbc, inAcb;
    };
    // In these rows corner order matters only on the border: (5, 0) is inside for a, b, c and
    // outside for a, c, b, while the points clearly inside or outside come out the same both ways.
    const Case cases[] = {
        {{2, 2}, true, true},
        {{8, 8}, false, false},
        {{5, 0}, true, false},    // on edge a-b
        {{kNaN, 1}, true, true},  // every side test false
    };
    for (const Case& c0 : cases) {
        EXPECT_EQ(Math::IsPointInTriangle(c0.p, a, b, c), c0.inAbc) << c0.p.x;
        EXPECT_EQ(Math::IsPointInTriangle(c0.p, a, c, b), c0.inAcb) << c0.p.x;
        KespPoint p = c0.p;
        EXPECT_EQ(Math::IsPointInTriangle(&p, &a, &b, &c), c0.inAbc);
        Vector va(0, 0, 5), vb(10, 0, 5), vc(0, 10, 5);
        EXPECT_EQ(Math::IsPointInTriangle(c0.p, &va, &vb, &vc), c0.inAbc);
    }
}

TEST(Math2DTriangles, PreciseTestHasAMargin) {
    const KespPoint a(0, 0), b(10, 0), c(0, 10);
    EXPECT_TRUE(Math::IsPointInTrianglePrecise(KespPoint(-0.05f, 0), a, b, c, 0.1f));     // near a corner
    EXPECT_TRUE(Math::IsPointInTrianglePrecise(KespPoint(5, -0.05f), a, b, c, 0.1f));     // near a-b
    EXPECT_TRUE(Math::IsPointInTrianglePrecise(KespPoint(-0.05f, 5), a, b, c, 0.1f));     // near a-c
    EXPECT_TRUE(Math::IsPointInTrianglePrecise(KespPoint(5.05f, 5.05f), a, b, c, 0.1f));  // near b-c
    // (5.2, 5.2) is 0.4 / sqrt(2), about 0.28, beyond the edge b-c and so outside the margin of
    // 0.1; (5.05, 5.05) is only 0.07 beyond it.
    EXPECT_FALSE(Math::IsPointInTrianglePrecise(KespPoint(5.2f, 5.2f), a, b, c, 0.1f));
    EXPECT_TRUE(Math::IsPointInTrianglePrecise(KespPoint(2, 2), a, b, c, 0.1f));
    // A degenerate triangle contains nothing, not even its corners.
    EXPECT_FALSE(Math::IsPointInTrianglePrecise(KespPoint(0, 0), KespPoint(0, 0), KespPoint(1, 1), KespPoint(2, 2), 1));
}

TEST(Math2DTriangles, DegenerateAndLinear) {
    EXPECT_TRUE(Math::IsTriangleDegenerate(KespPoint(0, 0), KespPoint(1, 1), KespPoint(2, 2)));
    EXPECT_TRUE(Math::IsTriangleDegenerate(KespPoint(3, 3), KespPoint(3, 3), KespPoint(5, 1)));
    EXPECT_FALSE(Math::IsTriangleDegenerate(KespPoint(0, 0), KespPoint(10, 0), KespPoint(0, 10)));

    // The limit applies to the distance of a corner from the line through the other two. In the
    // last check c is 0.05 from a-b, within 0.06, but a from b-c and b from a-c are both about
    // 0.1, so the answer is false.
    EXPECT_TRUE(Math::IsTriangleLinear(KespPoint(0, 0.05f), KespPoint(-10, 0), KespPoint(10, 0), 0.1f));
    EXPECT_FALSE(Math::IsTriangleLinear(KespPoint(0, 5), KespPoint(-10, 0), KespPoint(10, 0), 0.1f));
    EXPECT_TRUE(Math::IsTriangleLinear(KespPoint(0, 5), KespPoint(3, 3), KespPoint(3, 3), 0.1f));  // b equals c
    // Corner c is not tested against the line a-b.
    EXPECT_FALSE(Math::IsTriangleLinear(KespPoint(0, 0), KespPoint(10, 0), KespPoint(5, 0.05f), 0.06f));
}

TEST(Math2DTriangles, PointInQuadSplitsAlongTheDiagonal) {
    QuadT<KespPoint> q = Square(0, 0, 10);
    // (5, 5) lies on both diagonals, so it falls on the edge the two triangles share. Since
    // IsPointInTriangle() takes or drops an edge by corner order, such a point could be lost
    // between them.
    EXPECT_TRUE(Math::IsPointInQuad(KespPoint(5, 5), q));
    EXPECT_TRUE(Math::IsPointInQuad(KespPoint(9, 9), q));
    EXPECT_TRUE(Math::IsPointInQuad(KespPoint(1, 1), q));
    EXPECT_FALSE(Math::IsPointInQuad(KespPoint(11, 5), q));
    QuadT<KespPoint> d = Diamond();
    EXPECT_TRUE(Math::IsPointInQuad(KespPoint(5, 5), d));
    EXPECT_FALSE(Math::IsPointInQuad(KespPoint(1, 1), d));
}

// ---------------------------------------------------------------------------
// Lines and segments

TEST(Math2DLines, SegmentCrossing) {
    struct Case {
        KespPoint a1, a2, b1, b2;
        bool hit;
    };
    // A hit needs the ends of each segment on different sides of the other, and a side value of 0
    // goes with one of the two. For the horizontal segment it goes with the upper side, so (5, 0)
    // to (5, 5) hits and (5, -5) to (5, 0) does not.
    const Case cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true}, {{0, 0}, {10, 0}, {0, 1}, {10, 1}, false},  // parallel
        {{0, 0}, {10, 0}, {5, 0}, {15, 0}, false},   // collinear overlap: all side tests zero
        {{0, 0}, {10, 0}, {5, -5}, {5, 0}, false},   // touches with an end from one side...
        {{0, 0}, {10, 0}, {5, 0}, {5, 5}, true},     // ...and from the other
        {{0, 0}, {1, 1}, {5, 0}, {6, -1}, false},    // boxes apart
        {{0, 0}, {10, 10}, {0, 10}, {4, 6}, false},  // the lines would cross beyond b2
    };
    for (const Case& c : cases)
        EXPECT_EQ(Math::DoesLineIntersectLine(c.a1, c.a2, c.b1, c.b2), c.hit) << c.b1.x << "," << c.b1.y;
}

TEST(Math2DLines, CrossingPoints) {
    KespPoint out(7, 7);
    EXPECT_TRUE(
        Math::GetLineIntersection(KespPoint(0, 0), KespPoint(10, 10), KespPoint(0, 10), KespPoint(10, 0), &out));
    EXPECT_EQ(out, KespPoint(5, 5));
    // A failure writes (0, 0), which could also be a real crossing, so only the return value tells
    // the two apart.
    out = KespPoint(7, 7);
    EXPECT_FALSE(Math::GetLineIntersection(KespPoint(0, 0), KespPoint(10, 0), KespPoint(0, 1), KespPoint(10, 1), &out));
    EXPECT_EQ(out, KespPoint(0, 0));
    out = KespPoint(7, 7);
    EXPECT_FALSE(
        Math::GetLineIntersection(KespPoint(0, 0), KespPoint(10, 10), KespPoint(0, 10), KespPoint(4, 6), &out));
    EXPECT_EQ(out, KespPoint(0, 0));

    // The lines y = x and y = 10 - x meet at (5, 5), beyond the points that define them. In
    // contrast to GetLineIntersection(), parallel lines leave out as it was.
    out = KespPoint(7, 7);
    EXPECT_TRUE(
        Math::GetInfiniteLineIntersection(KespPoint(0, 0), KespPoint(1, 1), KespPoint(0, 10), KespPoint(1, 9), &out));
    EXPECT_EQ(out, KespPoint(5, 5));
    out = KespPoint(7, 7);
    EXPECT_FALSE(
        Math::GetInfiniteLineIntersection(KespPoint(0, 0), KespPoint(10, 0), KespPoint(0, 1), KespPoint(10, 1), &out));
    EXPECT_EQ(out, KespPoint(7, 7));  // untouched
    // A null out is accepted even when there is a crossing to report.
    EXPECT_TRUE(
        Math::GetInfiniteLineIntersection(KespPoint(0, 0), KespPoint(1, 0), KespPoint(3, 1), KespPoint(3, 2), nullptr));
}

TEST(Math2DLines, ClosestPoints) {
    KespPoint a(0, 0), b(10, 0), z(3, 3);
    struct Case {
        KespPoint p, expected;
        float percent;
    };
    // The position along the line is the dot product over the squared length, held between 0 and
    // 1: for (2.5, 4) it is 25 / 100 = 0.25, and for (14, -2) the 140 / 100 is cut to 1.
    const Case cases[] = {
        {{2.5f, 4}, {2.5f, 0}, 0.25f},
        {{-3, 1}, {0, 0}, 0},
        {{14, -2}, {10, 0}, 1},
    };
    for (const Case& c : cases) {
        KespPoint p = c.p;
        EXPECT_EQ(Math::ClosestPointOnLine(p, a, b), c.expected) << c.p.x;
        EXPECT_EQ(Math::GetClosestPointOnLine(c.p, a, b), c.expected) << c.p.x;
        EXPECT_EQ(Math::GetClosestPointOnLinePercent(c.p, a, b), c.percent) << c.p.x;
    }
    KespPoint p(8, 1);
    EXPECT_EQ(Math::ClosestPointOnLine(p, z, z), z);  // zero length gives its point
    EXPECT_EQ(Math::GetClosestPointOnLine(p, z, z), z);
    EXPECT_EQ(Math::GetClosestPointOnLinePercent(p, z, z), 0.0f);

    KespPoint q(15, 3);
    EXPECT_EQ(Math::ClosestPointOnInfiniteLine(q, a, b), KespPoint(15, 0));
    KespPoint d1(0, 0), d2(10, 10), r(10, 0);
    EXPECT_EQ(Math::ClosestPointOnInfiniteLine(r, d1, d2), KespPoint(5, 5));
    // Two equal points give no direction. The infinite form then returns the point asked about,
    // whereas the segment forms return z.
    EXPECT_EQ(Math::ClosestPointOnInfiniteLine(q, z, z), q);

    EXPECT_EQ(Math::DistanceToLineSquared(KespPoint(5, 3), a, b), 9.0f);
    // Before the start of the segment the distance is measured to a: 3 * 3 + 4 * 4 = 25.
    EXPECT_EQ(Math::DistanceToLineSquared(KespPoint(-3, 4), a, b), 25.0f);
    EXPECT_EQ(Math::DistanceToLineSquared(KespPoint(13, 4), a, b), 25.0f);
    EXPECT_EQ(Math::DistanceToLineSquared(KespPoint(0, 2), a, b), 4.0f);  // t == 0 takes the corner
    EXPECT_EQ(Math::DistanceToLine(KespPoint(13, 4), a, b), 5.0f);
    EXPECT_EQ(Math::DistanceToLineSquared(KespPoint(1, 1), z, z), 8.0f);
}

TEST(Math2DLines, ClosestPointOnTriangle) {
    const KespPoint a(0, 0), b(10, 0), c(0, 10);
    EXPECT_EQ(Math::GetClosestPointOnTriangle(KespPoint(2, 2), a, b, c), KespPoint(2, 2));
    EXPECT_EQ(Math::GetClosestPointOnTriangle(KespPoint(5, -3), a, b, c), KespPoint(5, 0));
    // Dropped onto the edge x + y = 10, (8, 8) gives (5, 5). The last point, (-2, -2), is beyond
    // two edges at once and ends at their corner.
    EXPECT_EQ(Math::GetClosestPointOnTriangle(KespPoint(8, 8), a, b, c), KespPoint(5, 5));
    EXPECT_EQ(Math::GetClosestPointOnTriangle(KespPoint(-4, 6), a, b, c), KespPoint(0, 6));
    EXPECT_EQ(Math::GetClosestPointOnTriangle(KespPoint(-2, -2), a, b, c), KespPoint(0, 0));
}

// ---------------------------------------------------------------------------
// Segments against boxes and shapes

TEST(Math2DBoxes, SegmentAgainstRectangleIsInclusive) {
    const KespRect r(0, 0, 10, 10);
    struct Case {
        KespPoint p1, p2;
        bool hit;
    };
    // On the falling diagonals x + y is constant, and at the corner (10, 10) it is 20: the row
    // with 21 passes by, and the row with 20 touches, which counts. Comparing only the boxes would
    // accept both.
    const Case cases[] = {
        {{10, -5}, {10, 5}, true},                               // only touches the right edge
        {{12, -5}, {12, 5}, false},  {{5, 20}, {5, 30}, false},  // vertical inside the x span: its own y range decides
        {{5, -5}, {5, 0}, true},     {{-5, 5}, {15, 5}, true},  {{-5, 12}, {12, -5}, true},  // diagonal through the box
        {{-5, 26}, {26, -5}, false},  // diagonal past the corner (10, 10)
        {{-5, 25}, {25, -5}, true},   // diagonal touching the corner (10, 10)
        {{-10, 0}, {-5, 5}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Math::DoesLineIntersectRectangle(r, c.p1, c.p2), c.hit) << c.p1.x << "," << c.p1.y;
        // The box starts at the origin, so the same four numbers describe it whether the last two
        // are a size or a far corner. The member and the free function must agree.
        EXPECT_EQ(Math::DoesLineIntersectAABB(AABBRect(0, 0, 10, 10), c.p1, c.p2), c.hit);
        EXPECT_EQ(DoesLineIntersectAABB(AABBRect(0, 0, 10, 10), c.p1, c.p2), c.hit);
    }
}

TEST(Math2DBoxes, ClipLineToRectangle) {
    const KespRect r(0, 0, 10, 10);
    struct Case {
        KespLine in, out;
    };
    // The ends keep their order, and a miss is returned as one point twice. In the last row the
    // first end moves to x = 0, where y = 3 + 5 * 1.5 = 10.5. That is past the edge at 10, the
    // segment misses, and the moved end comes back, not the original one.
    const Case cases[] = {
        {{{-10, 0}, {-5, 5}}, {{-10, 0}, {-10, 0}}},  // entirely left
        {{{2, 3}, {7, 8}}, {{2, 3}, {7, 8}}},         // inside
        {{{-5, 5}, {15, 5}}, {{0, 5}, {10, 5}}},
        {{{-5, -5}, {15, 15}}, {{0, 0}, {10, 10}}},
        {{{5, 20}, {5, -20}}, {{5, 10}, {5, 0}}},
        {{{0, 10}, {10, 0}}, {{0, 10}, {10, 0}}},        // the border counts as inside
        {{{-5, 3}, {3, 15}}, {{0, 10.5f}, {0, 10.5f}}},  // misses after moving the first end
    };
    for (const Case& c : cases) EXPECT_EQ(Math::ClipLineToRectangle(c.in, r), c.out) << c.in.ToString();

    // A rectangle of negative height: every point is above or below, the loop still ends.
    KespLine odd = Math::ClipLineToRectangle(KespLine(KespPoint(1, -5), KespPoint(1, 5)), KespRect(0, 0, 10, -2));
    EXPECT_EQ(odd.a, odd.b);
}

TEST(Math2DBoxes, SegmentAgainstTriangleAndQuad) {
    const KespPoint a(0, 0), b(10, 0), c(0, 10);
    EXPECT_TRUE(Math::DoesLineIntersectTriangle(KespPoint(1, 1), KespPoint(50, 50), a, b, c));  // an end inside
    EXPECT_TRUE(Math::DoesLineIntersectTriangle(KespPoint(-5, 5), KespPoint(15, 5), a, b, c));  // crosses
    EXPECT_FALSE(Math::DoesLineIntersectTriangle(KespPoint(8, 8), KespPoint(20, 8), a, b, c));

    QuadT<KespPoint> square = Square(0, 0, 10);
    EXPECT_TRUE(Math::DoesLineIntersectQuad(KespPoint(5, 5), KespPoint(50, 50), square));
    EXPECT_TRUE(Math::DoesLineIntersectQuad(KespPoint(-5, 5), KespPoint(15, 5), square));
    EXPECT_FALSE(Math::DoesLineIntersectQuad(KespPoint(11, -5), KespPoint(11, 15), square));
    QuadT<KespPoint> diamond = Diamond();
    // The segment runs along x + y = 1, inside the diamond's box but well short of its edge x + y
    // = 5. In the next check both ends lie outside and the crossed edges give the hit.
    EXPECT_FALSE(Math::DoesLineIntersectQuad(KespPoint(0, 1), KespPoint(1, 0), diamond));
    EXPECT_TRUE(Math::DoesLineIntersectQuad(KespPoint(0, 0), KespPoint(10, 10), diamond));
}

TEST(Math2DBoxes, RectangleIntersectQuad) {
    QuadT<KespPoint> diamond = Diamond();
    EXPECT_TRUE(Math::RectangleIntersectQuad(KespRect(4, -1, 2, 2), diamond));  // contains c0
    EXPECT_TRUE(Math::RectangleIntersectQuad(KespRect(4, 4, 2, 2), diamond));   // its corner inside the quad
    // The diamond lies wholly within the rectangle: no edges cross and no corner of the rectangle
    // is in the quad, so the quad's corners have to be tested against the rectangle.
    EXPECT_TRUE(Math::RectangleIntersectQuad(KespRect(-1, -1, 20, 20), diamond));
    EXPECT_TRUE(Math::RectangleIntersectQuad(KespRect(1, 1, 3.5f, 3.5f), diamond));  // edges cross
    EXPECT_FALSE(Math::RectangleIntersectQuad(KespRect(0, 0, 1, 1), diamond));       // inside the box only
    // The diamond's corner (10, 5) is also a corner of this rectangle, but a shared point is not
    // an overlap.
    EXPECT_FALSE(Math::RectangleIntersectQuad(KespRect(10, 0, 5, 5), diamond));      // boxes touch only
    EXPECT_FALSE(Math::RectangleIntersectQuad(KespRect(30, 30, 5, 5), diamond));
}

// ---------------------------------------------------------------------------
// Angular regions and ranges

TEST_F(Math2D, PointInSector) {
    const KespPoint o(0, 0);
    // 0 to 90 degrees: from straight up to the right, edges included.
    EXPECT_TRUE(gMath.IsPointInSector(o, 0, 90, KespPoint(1, -1)));
    EXPECT_TRUE(gMath.IsPointInSector(o, 0, 90, KespPoint(0, -1)));
    EXPECT_FALSE(gMath.IsPointInSector(o, 0, 90, KespPoint(1, 1)));
    EXPECT_FALSE(gMath.IsPointInSector(o, 0, 90, KespPoint(-1, -1)));
    // 225 to 315 wraps through the left, where the arc tangent jumps.
    EXPECT_TRUE(gMath.IsPointInSector(o, 225, 315, KespPoint(-1, 0)));
    EXPECT_TRUE(gMath.IsPointInSector(o, 225, 315, KespPoint(-3, 1)));
    EXPECT_FALSE(gMath.IsPointInSector(o, 225, 315, KespPoint(1, 0)));
    // The angle is taken from the centre, not from the origin: the offset (1, 1) is at 135
    // degrees.
    EXPECT_TRUE(gMath.IsPointInSector(KespPoint(10, 10), 90, 180, KespPoint(11, 11)));
}

TEST_F(Math2D, PointInCone) {
    const KespPoint apex(0, 0);
    // The angle is measured from the axis to either side: (0.5, -1) is about 26.6 degrees off and
    // inside, (1, -0.5) about 63.4 and outside. Were 45 the full width, the first would fail as
    // well.
    EXPECT_TRUE(gMath.IsPointInCone(apex, KespPoint(0, -1), 45, KespPoint(0.5f, -1)));
    EXPECT_FALSE(gMath.IsPointInCone(apex, KespPoint(0, -1), 45, KespPoint(1, -0.5f)));
    EXPECT_TRUE(gMath.IsPointInCone(apex, KespPoint(0, -5), 45, KespPoint(0.5f, -1)));  // dir is normalized
    EXPECT_FALSE(gMath.IsPointInCone(apex, KespPoint(0, -1), 45, apex));                // the apex sits at about 90
    EXPECT_TRUE(gMath.IsPointInCone(apex, KespPoint(0, -1), 100, apex));
    EXPECT_FALSE(gMath.IsPointInCone(apex, KespPoint(0, -1), 180, KespPoint(0, 1)));  // exactly 180: strict
}

TEST(Math2DRanges, RangeIntersectIsInclusive) {
    // A range is a KespPoint with its low end in x and its high end in y; sharing the single value
    // 1 is enough.
    EXPECT_TRUE(Math::RangeIntersect(KespPoint(0, 1), KespPoint(1, 2)));
    EXPECT_FALSE(Math::RangeIntersect(KespPoint(0, 1), KespPoint(1.5f, 2)));
    EXPECT_TRUE(Math::RangeIntersect(KespPoint(0, 10), KespPoint(2, 3)));
    // The pair above with the arguments swapped: no end of the second range lies within the first,
    // so a test of those ends alone would miss it.
    EXPECT_TRUE(Math::RangeIntersect(KespPoint(2, 3), KespPoint(0, 10)));
}
