// Line3D, Triangle, Triangle3D and Triangle3DPtr.

#include <cmath>
#include <cstring>

#include "engine/foundation/containers.h"
#include "engine/math/kesp_line3d.h"
#include "geom_test_support.h"

namespace {

using Line3DTypesTest = Geom3DTest;

TEST_F(Line3DTypesTest, LineBasics) {
    // A 3-4-5 line: the squared length is 25 and the direction (3, 4, 0) / 5.
    const Line3D line(Vector(0, 0, 0), Vector(3, 4, 0));
    EXPECT_EQ(line.LengthSquared(), 25.0f);
    EXPECT_EQ(line.LenSquared(), 25.0f);
    EXPECT_EQ(line.Direction(), Vector(0.6f, 0.8f, 0));
    EXPECT_EQ(line.Dir(), line.Direction());
    EXPECT_EQ(line.GetVectorAt(0.5f), Vector(1.5f, 2, 0));
    // The fraction is not clamped: -1 goes one full length back past the origin.
    EXPECT_EQ(line.GetVectorAt(-1), Vector(-3, -4, 0));
    EXPECT_EQ(line.Span(), Vector(3, 4, 0));
    // Translate and GetPart return new lines, so they work on a const line; Reverse and the length
    // changes below modify the line itself.
    EXPECT_EQ(line.Translate(1, 2, 3), Line3D(Vector(1, 2, 3), Vector(4, 6, 3)));
    EXPECT_EQ(line.GetPart(0.5f, 1), Line3D(Vector(1.5f, 2, 0), Vector(3, 4, 0)));
    // The extent, whichever end is the origin.
    EXPECT_EQ(line.GetSize(), Vector(3, 4, 0));
    Line3D reversed = line;
    reversed.Reverse();
    EXPECT_EQ(reversed, Line3D(Vector(3, 4, 0), Vector(0, 0, 0)));
    EXPECT_EQ(reversed.GetSize(), Vector(3, 4, 0));
    // Each axis gives the absolute difference: |1 - -1| = 2, |-5 - 5| = 10 and |2 - 2| = 0.
    EXPECT_EQ(Line3D(Vector(-1, 5, 2), Vector(1, -5, 2)).GetSize(), Vector(2, 10, 0));
    // The engine's printf drops the zero decimals of whole numbers.
    EXPECT_STREQ(Line3D(Vector(1, 2.5f, -3), Vector(0.126f, 0, 7)).ToString(), "1,2.50,-3 - 0.13,0,7");
}

TEST_F(Line3DTypesTest, PercentAlongTheLine) {
    const Line3D line(Vector(0, 0, 0), Vector(10, 0, 0));
    // The result stays within 0..1 for points before or past the ends. Between them it is the
    // distance from the origin over the length: (5, 5, 0) gives sqrt(50) / 10, about 0.71, where a
    // projection would give 0.5. Use it as a position only for points on the line.
    struct Case {
        Vector p;
        float percent;
    } cases[] = {
        {Vector(-1, 3, 0), 0.0f},
        {Vector(11, -3, 0), 1.0f},
        {Vector(4, 0, 0), 0.4f},
        // Beside the segment: the distance ratio, not the projection.
        {Vector(5, 5, 0), std::sqrt(50.0f) / 10.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(line.GetPercentAt(c.p), c.percent) << c.p.x;
}

TEST_F(Line3DTypesTest, LengthChanges) {
    struct Case {
        const char* what;
        // -2 and -3 exist only in this table and choose the call below; -1, 0 and 1 are passed on
        // to SetLength. There 0 and -1 hold a, and 1 holds b.
        int which;  // -2: Expand by 1, -3: SetLength about the midpoint
        Line3D expected;
    } cases[] = {
        {"about the midpoint", -3, Line3D(Vector(3, 0, 0), Vector(7, 0, 0))},
        {"a stays", 0, Line3D(Vector(0, 0, 0), Vector(4, 0, 0))},
        {"a stays (negative)", -1, Line3D(Vector(0, 0, 0), Vector(4, 0, 0))},
        {"b stays", 1, Line3D(Vector(6, 0, 0), Vector(10, 0, 0))},
        {"expand", -2, Line3D(Vector(-1, 0, 0), Vector(11, 0, 0))},
    };
    for (const Case& c : cases) {
        // Built anew for each row, because the calls change the line. Going from length 10 to 4
        // about the midpoint 5 leaves 3 to 7; Expand(1) adds 1 at both ends and so makes the
        // length 12.
        Line3D line(Vector(0, 0, 0), Vector(10, 0, 0));
        if (c.which == -3)
            line.SetLength(4);
        else if (c.which == -2)
            line.Expand(1);
        else
            line.SetLength(4, static_cast<char>(c.which));
        EXPECT_EQ(line, c.expected) << c.what;

        // A zero-length line is left as it is.
        Line3D point(Vector(2, 2, 2), Vector(2, 2, 2));
        if (c.which == -3)
            point.SetLength(4);
        else if (c.which == -2)
            point.Expand(1);
        else
            point.SetLength(4, static_cast<char>(c.which));
        // A point has no direction to grow in. Dividing by its length of 0 would fill the ends
        // with NaN, so each variant has to return early or get a zero direction.
        EXPECT_EQ(point, Line3D(Vector(2, 2, 2), Vector(2, 2, 2))) << c.what;
    }
    EXPECT_EQ(Line3D(Vector(2, 2, 2), Vector(2, 2, 2)).Direction(), Vector(0, 0, 0));
    Line3D shorter(Vector(0, 0, 0), Vector(10, 0, 0));
    // A negative amount shortens both ends: 0 to 10 becomes 2 to 8.
    shorter.Expand(-2);
    EXPECT_EQ(shorter, Line3D(Vector(2, 0, 0), Vector(8, 0, 0)));
}

TEST_F(Line3DTypesTest, HypotenuseAndLegs) {
    // The right angle is at a, with legs 4 and 3, so the hypotenuse is bc with length 5. All three
    // triangle types must pick it.
    Vector a(0, 0, 0), b(4, 0, 0), c(0, 3, 0);
    const Triangle3D right(a, b, c);
    EXPECT_EQ(right.GetHypotenuse(), Line3D(b, c));
    Triangle3DPtr ptr(&a, &b, &c);
    EXPECT_EQ(ptr.GetHypotenuse(), Line3D(b, c));
    EXPECT_EQ(Triangle(KespPoint(0, 0), KespPoint(4, 0), KespPoint(0, 3)).GetHypotenuse(),
              KespLine(KespPoint(4, 0), KespPoint(0, 3)));

    // With order false the first leg is the one that runs into the corner opposite the hypotenuse,
    // here c to a, and the second runs out of it, a to b. With true the two change places; their
    // directions stay the same.
    struct Case {
        bool order;
        Line3D first, second;
    } cases[] = {
        {false, Line3D(c, a), Line3D(a, b)},
        {true, Line3D(a, b), Line3D(c, a)},
    };
    for (const Case& k : cases) {
        Array<Line3D> out;
        right.GetLegs(out, k.order);
        // An ASSERT, since the lines after it index the array and must not run on a short one.
        ASSERT_EQ(out.mSize, 2);
        EXPECT_EQ(out[0], k.first) << k.order;
        EXPECT_EQ(out[1], k.second) << k.order;
        Array<Line3D> viaPtr;
        ptr.GetLegs(viaPtr, k.order);
        ASSERT_EQ(viaPtr.mSize, 2);
        EXPECT_EQ(viaPtr[0], k.first) << k.order;
        EXPECT_EQ(viaPtr[1], k.second) << k.order;
    }
    // Each side in turn as the longest.
    const Triangle3D abLongest(Vector(0, 0, 0), Vector(0, 5, 0), Vector(1, 2, 0));
    // ab is 5 long, against sqrt(10) for bc and sqrt(5) for ca.
    EXPECT_EQ(abLongest.GetHypotenuse(), Line3D(Vector(0, 0, 0), Vector(0, 5, 0)));
    const Triangle3D caLongest(Vector(0, 5, 0), Vector(1, 2, 0), Vector(0, 0, 0));
    // Sides keep their cyclic direction, so ca starts at c, the point (0, 0, 0), and ends at a.
    EXPECT_EQ(caLongest.GetHypotenuse(), Line3D(Vector(0, 0, 0), Vector(0, 5, 0)));
    Array<Line3D> legs;
    caLongest.GetLegs(legs, false);
    ASSERT_EQ(legs.mSize, 2);
    // ab runs into the shared corner b, bc out of it.
    EXPECT_EQ(legs[0], Line3D(Vector(0, 5, 0), Vector(1, 2, 0)));
    EXPECT_EQ(legs[1], Line3D(Vector(1, 2, 0), Vector(0, 0, 0)));

    // Two equal longest sides: the hypotenuse is side ca and no legs are
    // written.
    const Triangle3D isosceles(Vector(0, 0, 0), Vector(2, 10, 0), Vector(4, 0, 0));
    // ab and bc are both sqrt(104) long, so neither is strictly the longest and the answer falls
    // to ca, although it measures only 4.
    EXPECT_EQ(isosceles.GetHypotenuse(), Line3D(Vector(4, 0, 0), Vector(0, 0, 0)));
    Array<Line3D> kept;
    kept.Add(Line3D(Vector(9, 9, 9), Vector(8, 8, 8)));
    isosceles.GetLegs(kept, false);
    // The earlier entry survives, so on a tie the array is neither cleared nor extended. Callers
    // cannot count on finding two legs.
    ASSERT_EQ(kept.mSize, 1);
    EXPECT_EQ(kept[0], Line3D(Vector(9, 9, 9), Vector(8, 8, 8)));
}

TEST_F(Line3DTypesTest, Degenerate) {
    Vector a(0, 0, 0), b(1, 1, 1), c(2, 2, 2), d(0, 1, 0);
    // a, b and c lie on the diagonal x = y = z and so span no area; d is off it.
    EXPECT_TRUE(Triangle3D(a, b, c).IsDegenerate());
    EXPECT_FALSE(Triangle3D(a, b, d).IsDegenerate());
    EXPECT_TRUE(Triangle3DPtr(&a, &b, &c).IsDegenerate());
    EXPECT_FALSE(Triangle3DPtr(&a, &b, &d).IsDegenerate());
    EXPECT_TRUE(Triangle(KespPoint(0, 0), KespPoint(1, 1), KespPoint(2, 2)).IsDegenerate());
    EXPECT_FALSE(Triangle(KespPoint(0, 0), KespPoint(1, 1), KespPoint(0, 2)).IsDegenerate());
}

TEST_F(Line3DTypesTest, OrthoCenter) {
    // An acute triangle: the altitudes cross inside.
    Vector a(0, 0, 0), b(4, 0, 0), c(1, 3, 0);
    // The altitude from c is the line x = 1. The one from a is perpendicular to bc, whose
    // direction is (-3, 3), so it is y = x; they cross at (1, 1).
    ExpectNear(Triangle3D(a, b, c).GetOrthoCenter(), Vector(1, 1, 0));
    ExpectNear(Triangle3DPtr(&a, &b, &c).GetOrthoCenter(), Vector(1, 1, 0));
    ExpectNear(Triangle3D(Vector(0, 0, 5), Vector(4, 0, 5), Vector(1, 3, 5)).GetOrthoCenter(), Vector(1, 1, 5));
    // An obtuse triangle: the crossing lies outside the altitude segments.
    EXPECT_EQ(Triangle3D(Vector(0, 0, 0), Vector(4, 0, 0), Vector(5, 1, 0)).GetOrthoCenter(), Vector(0, 0, 0));
}

TEST_F(Line3DTypesTest, ExpandAboutTheCentroid) {
    Triangle3D t(Vector(0, 0, 0), Vector(3, 0, 0), Vector(0, 3, 0));
    // The amount is a distance, not a factor: each corner moves that far away from the centroid.
    // Here that is (1, 1, 0), so a moves along (-1, -1, 0) / sqrt(2).
    t.Expand(1);
    ExpectNear(t.a, Vector(-0.70710678f, -0.70710678f, 0), 1e-6f);
    EXPECT_NEAR((t.b - Vector(3, 0, 0)).Length(), 1.0f, 1e-6f);
    Triangle3D same(Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1));
    // With every corner on the centroid there is no direction to move in, and the corners must
    // stay put rather than turn into NaN.
    same.Expand(5);
    EXPECT_EQ(same.a, Vector(1, 1, 1));
    EXPECT_EQ(same.b, Vector(1, 1, 1));
    EXPECT_EQ(same.c, Vector(1, 1, 1));
}

TEST_F(Line3DTypesTest, SamePoints) {
    Vector p(1, 2, 3), q(4, 5, 6), r(7, 8, 9);
    Triangle3D ppq(p, p, q), pqr(p, q, r), rqp(r, q, p);
    // Asks whether each corner of the left triangle occurs somewhere in the right one. p, p, q are
    // all in pqr, but r is missing from ppq, so the reverse fails. Order does not matter.
    EXPECT_TRUE(ppq.SamePoints(pqr));
    EXPECT_FALSE(pqr.SamePoints(ppq));  // not symmetric
    EXPECT_TRUE(pqr.SamePoints(rqp));
    Triangle3DPtr pp(&p, &p, &q), pq(&p, &q, &r);
    EXPECT_TRUE(pp.SamePoints(pq));
    EXPECT_FALSE(pq.SamePoints(pp));

    // Within gPrettyCloseNumber (2^-20) in every coordinate.
    Vector nudged(1 + 0.5f / 1048576.0f, 2, 3), pushed(1 + 4.0f / 1048576.0f, 2, 3);
    // The shifts are 2^-21 and 2^-18, either side of the tolerance, and both survive in a float
    // near 1.
    Triangle3D near(nudged, q, r), far(pushed, q, r);
    EXPECT_TRUE(near.SamePoints(pqr));
    EXPECT_FALSE(far.SamePoints(pqr));
    // Before Math::Go the tolerance is 0.
    Math::SetPrettyCloseThreshold(0.0f);
    EXPECT_FALSE(near.SamePoints(pqr));
    // Equal coordinates still match with a tolerance of 0.
    EXPECT_TRUE(rqp.SamePoints(pqr));
    // The threshold is shared state; this puts back the value the checks normally run with.
    gMath.Go();
}

TEST_F(Line3DTypesTest, BoundingShapes) {
    // The smallest coordinates are (-3, 2, -2) and the largest (2, 7, 4). KespRect and CubeT take
    // a corner and a size, hence 5, 5 and 6, while AABBRect takes both corners, hence 2 and 7.
    Vector a(1, 5, -2), b(-3, 2, 4), c(2, 7, 0);
    Triangle3DPtr t(&a, &b, &c);
    EXPECT_EQ(t.GetBoundingXYRect(), KespRect(-3, 2, 5, 5));
    EXPECT_EQ(t.GetBoundingXYRectAABB(), AABBRect(-3, 2, 2, 7));
    EXPECT_EQ(t.GetBoundingCube(), CubeT<float>(-3.0f, 2.0f, -2.0f, 5.0f, 5.0f, 6.0f));
    Vector p(1, 1, 1);
    Triangle3DPtr dot(&p, &p, &p);
    // Three equal points give a rectangle of size 0 at that point, not an empty one at the origin.
    EXPECT_EQ(dot.GetBoundingXYRect(), KespRect(1, 1, 0, 0));
}

}  // namespace
